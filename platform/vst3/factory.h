/*
 * Describes the module and its classes in fixed-size records and creates instances by class
 * identifier. A host asks countClasses for the number of classes, reads one record per index, then
 * passes the chosen cid to createInstance. Each newer factory interface extends the one before it,
 * so a single object can serve them all. The records are copied as raw memory between separately
 * built binaries, which is why their constructors zero every byte and their layouts are asserted.
 */
#pragma once
// The module's class factory: what a host reads before any instance exists.

#include "platform/vst3/base.h"

namespace Steinberg {

struct PFactoryInfo
{
  enum FactoryFlags : int32
  {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    // Bit 2 (value 4) has no name here, and this value stands before kUnicode although it is
    // smaller.
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4
  };
  enum
  {
    kURLSize = 256,
    kEmailSize = 128,
    kNameSize = 64
  };

  char8 vendor[kNameSize];
  char8 url[kURLSize];
  char8 email[kEmailSize];
  int32 flags;

  // Zeroing the whole object is valid only while it holds nothing but plain arrays and integers; a
  // virtual method or a member with a constructor would be overwritten.
  PFactoryInfo() { std::memset(this, 0, sizeof(*this)); }
  PFactoryInfo(const char8* vendorText, const char8* urlText, const char8* emailText,
               int32 flagBits)
  {
    // sizeof gives the capacity because vendor is an array member, not a pointer. A text of 64
    // characters or more keeps its first 63 and the terminator; null leaves the field empty.
    copyField(vendor, sizeof(vendor), vendorText);
    copyField(url, sizeof(url), urlText);
    copyField(email, sizeof(email), emailText);
    flags = flagBits;
  }
};

struct PClassInfo
{
  enum ClassCardinality : int32
  {
    // The largest int32, meaning no practical limit on instances.
    kManyInstances = 0x7FFFFFFF
  };
  enum
  {
    kCategorySize = 32,
    kNameSize = 64
  };

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];

  PClassInfo() { std::memset(this, 0, sizeof(*this)); }
};

// The first 116 bytes match PClassInfo field for field; the additions start at classFlags.
struct PClassInfo2
{
  enum
  {
    kCategorySize = 32,
    kNameSize = 64,
    kVendorSize = 64,
    kVersionSize = 64,
    kSubCategoriesSize = 128
  };

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
  // Takes ComponentFlags bits, not the FactoryFlags of PFactoryInfo.
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];  // "|"-separated
  char8 vendor[kVendorSize];
  char8 version[kVersionSize];
  char8 sdkVersion[kVersionSize];

  PClassInfo2() { std::memset(this, 0, sizeof(*this)); }
};

// The same record with UTF-16 texts (IPluginFactory3).
struct PClassInfoW
{
  enum
  {
    kCategorySize = 32,
    kNameSize = 64,
    kVendorSize = 64,
    kVersionSize = 64,
    kSubCategoriesSize = 128
  };

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  // Holds 64 units in 128 bytes. Pass kNameSize to copyField or utf8ToField, since sizeof(name)
  // would let them write past the field.
  char16 name[kNameSize];
  uint32 classFlags;
  // Stays 8-bit, as category does, even in this record.
  char8 subCategories[kSubCategoriesSize];
  char16 vendor[kVendorSize];
  char16 version[kVersionSize];
  char16 sdkVersion[kVersionSize];

  PClassInfoW() { std::memset(this, 0, sizeof(*this)); }
};

// Threads: hosts call a factory from their main thread, one call at a time.
class IPluginFactory : public FUnknown
{
public:
  virtual tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 PLUGIN_API countClasses() = 0;
  virtual tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) = 0;
  // cid and iid point at 16-byte identifiers.
  virtual tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;

  VST3_DECLARE_IID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

// Adds its method after the inherited ones, so the earlier table slots keep their places.
// queryInterface must answer this iid as well as those of the bases.
class IPluginFactory2 : public IPluginFactory
{
public:
  virtual tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) = 0;

  VST3_DECLARE_IID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2
{
public:
  virtual tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  // The host's context for the whole module (IHostApplication, on Linux also IRunLoop).
  virtual tresult PLUGIN_API setHostContext(FUnknown* context) = 0;

  VST3_DECLARE_IID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

namespace Vst {
// Class categories and flags used in the class records of audio plug-ins.
static constexpr const char8* kVstAudioEffectClass = "Audio Module Class";
// Goes into the category field of a class record, where hosts compare it as text; its 26
// characters fit the 32-byte field.
static constexpr const char8* kVstComponentControllerClass = "Component Controller Class";
// kDistributable declares that component and controller can run apart, which does not hold for an
// object that is both, such as one built on SingleComponentEffect.
enum ComponentFlags : uint32
{
  kDistributable = 1 << 0,
  kSimpleModeSupported = 1 << 1
};
}  // namespace Vst

static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo layout");
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
                  offsetof(PFactoryInfo, flags) == 448,
              "PFactoryInfo layout");
static_assert(sizeof(PClassInfo) == 116, "PClassInfo layout");
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
                  offsetof(PClassInfo, name) == 52,
              "PClassInfo layout");
static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2 layout");
static_assert(offsetof(PClassInfo2, classFlags) == 116 &&
                  offsetof(PClassInfo2, subCategories) == 120 &&
                  offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
                  offsetof(PClassInfo2, sdkVersion) == 376,
              "PClassInfo2 layout");
// The 16-bit name takes 128 bytes from offset 52, which moves classFlags to 180, against 116 in
// PClassInfo2. The two records cannot stand in for each other.
static_assert(sizeof(PClassInfoW) == 696, "PClassInfoW layout");
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
                  offsetof(PClassInfoW, subCategories) == 184 &&
                  offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, version) == 440 &&
                  offsetof(PClassInfoW, sdkVersion) == 568,
              "PClassInfoW layout");

}  // namespace Steinberg
