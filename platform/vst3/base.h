#pragma once
// The foundation of the VST 3 binary interface as it is on Linux x86-64: fixed-size integer
// types, result codes, 16-byte interface identifiers, FUnknown, IPluginBase and the byte
// streams. Every interface is an abstract class whose only member is the pointer to its
// table of virtual functions; the order of the methods below is the order of that table and
// must never change. No interface declares a destructor (a virtual one would add entries).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Off Windows the interface methods use the ordinary C++ calling convention.
#define PLUGIN_API

namespace Steinberg {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TSize = int64;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using tchar = char16;
using CStringA = const char8*;
using CString = const char8*;
using FIDString = const char8*;  // a zero-terminated identifier, or the 16 bytes of a TUID
using TUID = char[16];

static constexpr int32 kMaxInt32 = 0x7FFFFFFF;
static constexpr uint32 kMaxInt32u = 0xFFFFFFFFu;

// Result codes as they are off Windows (no COM compatibility).
enum : int32
{
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6
};

// The 16 bytes of an identifier given as four 32-bit words: the words in order, each most
// significant byte first (the non-Windows byte order).
#define VST3_TUID_BYTES(l1, l2, l3, l4)                                                            \
  {                                                                                                \
    char(((l1) >> 24) & 0xFF), char(((l1) >> 16) & 0xFF), char(((l1) >> 8) & 0xFF),                \
        char((l1)&0xFF), char(((l2) >> 24) & 0xFF), char(((l2) >> 16) & 0xFF),                     \
        char(((l2) >> 8) & 0xFF), char((l2)&0xFF), char(((l3) >> 24) & 0xFF),                      \
        char(((l3) >> 16) & 0xFF), char(((l3) >> 8) & 0xFF), char((l3)&0xFF),                      \
        char(((l4) >> 24) & 0xFF), char(((l4) >> 16) & 0xFF), char(((l4) >> 8) & 0xFF),            \
        char((l4)&0xFF)                                                                            \
  }

// Declares the interface identifier inside an interface class: `Interface::iid`.
#define VST3_DECLARE_IID(l1, l2, l3, l4)                                                           \
  static constexpr ::Steinberg::TUID iid = VST3_TUID_BYTES(l1, l2, l3, l4)

// Writes the four words into a TUID, most significant byte first (for class identifiers built
// at run time from constants).
inline void makeTUID(TUID out, uint32 l1, uint32 l2, uint32 l3, uint32 l4)
{
  const uint32 words[4] = {l1, l2, l3, l4};
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b)
      out[w * 4 + b] = char((words[w] >> (24 - 8 * b)) & 0xFF);
}

// True when two identifiers hold the same 16 bytes. Null never equals anything.
inline bool iidEqual(const void* a, const void* b)
{
  return a != nullptr && b != nullptr && std::memcmp(a, b, sizeof(TUID)) == 0;
}

// The root of every interface.
class FUnknown
{
public:
  // Any thread. Stores the interface with one added reference in *obj and answers kResultOk,
  // or stores null and answers kNoInterface.
  virtual tresult PLUGIN_API queryInterface(const TUID iid, void** obj) = 0;
  // Any thread. Both answer the new reference count.
  virtual uint32 PLUGIN_API addRef() = 0;
  virtual uint32 PLUGIN_API release() = 0;

  VST3_DECLARE_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

// Asks obj for interface I. Answers the interface with one reference for the caller, or null.
template <typename I>
inline I* queryInterfaceOf(FUnknown* obj)
{
  if (obj == nullptr)
    return nullptr;
  void* p = nullptr;
  if (obj->queryInterface(I::iid, &p) != kResultOk)
    return nullptr;
  return static_cast<I*>(p);
}

// Holds one reference to an interface and releases it when it goes.
template <typename I>
class IPtr
{
public:
  IPtr() = default;
  // Takes over a reference the caller already owns.
  static IPtr adopt(I* p)
  {
    IPtr r;
    r.mPtr = p;
    return r;
  }
  // Adds a reference of its own.
  static IPtr share(I* p)
  {
    if (p)
      p->addRef();
    return adopt(p);
  }
  IPtr(const IPtr& o) : mPtr(o.mPtr)
  {
    if (mPtr)
      mPtr->addRef();
  }
  IPtr(IPtr&& o) noexcept : mPtr(o.mPtr) { o.mPtr = nullptr; }
  IPtr& operator=(IPtr o) noexcept
  {
    I* t = mPtr;
    mPtr = o.mPtr;
    o.mPtr = t;
    return *this;
  }
  ~IPtr() { reset(); }
  void reset()
  {
    if (mPtr)
      mPtr->release();
    mPtr = nullptr;
  }
  // Gives up the reference without releasing it.
  I* detach()
  {
    I* p = mPtr;
    mPtr = nullptr;
    return p;
  }
  I* get() const { return mPtr; }
  I* operator->() const { return mPtr; }
  explicit operator bool() const { return mPtr != nullptr; }

private:
  I* mPtr = nullptr;
};

// Start and end of a plug-in object's life with the host.
class IPluginBase : public FUnknown
{
public:
  // Main thread, once after creation: context is the host's (IHostApplication and others).
  virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
  // Main thread, once before the last release.
  virtual tresult PLUGIN_API terminate() = 0;

  VST3_DECLARE_IID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

// A byte stream given by the host for state.
class IBStream : public FUnknown
{
public:
  enum IStreamSeekMode
  {
    kIBSeekSet = 0,
    kIBSeekCur,
    kIBSeekEnd
  };

  // numBytesRead / numBytesWritten may be null.
  virtual tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
  virtual tresult PLUGIN_API write(void* buffer, int32 numBytes,
                                   int32* numBytesWritten = nullptr) = 0;
  virtual tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result = nullptr) = 0;
  virtual tresult PLUGIN_API tell(int64* pos) = 0;

  VST3_DECLARE_IID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

class ISizeableStream : public FUnknown
{
public:
  virtual tresult PLUGIN_API getStreamSize(int64& size) = 0;
  virtual tresult PLUGIN_API setStreamSize(int64 size) = 0;

  VST3_DECLARE_IID(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
};

// A normalised value (a parameter's, a control's) brought into 0..1. NaN stays NaN: a caller
// that must refuse it tests for it first.
inline double clampNormalized(double v)
{
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Copies a zero-terminated 8-bit text into a fixed field: truncated to fit, always terminated,
// the rest of the field zeroed.
inline void copyField(char8* dst, std::size_t dstSize, const char8* src)
{
  std::memset(dst, 0, dstSize);
  if (src == nullptr || dstSize == 0)
    return;
  std::size_t n = 0;
  while (n + 1 < dstSize && src[n] != 0)
    ++n;
  std::memcpy(dst, src, n);
}

// The same for 16-bit texts.
inline void copyField(char16* dst, std::size_t dstCount, const char16* src)
{
  for (std::size_t i = 0; i < dstCount; ++i)
    dst[i] = 0;
  if (src == nullptr || dstCount == 0)
    return;
  for (std::size_t i = 0; i + 1 < dstCount && src[i] != 0; ++i)
    dst[i] = src[i];
}

// Converts UTF-8 to UTF-16 into a fixed field of dstCount units: truncated to fit (never in
// the middle of a surrogate pair), always terminated, the rest zeroed. Malformed bytes become
// U+FFFD.
void utf8ToField(char16* dst, std::size_t dstCount, const char8* src);

// Converts a zero-terminated UTF-16 text to UTF-8 into a fixed field of dstSize bytes:
// truncated to fit on a character boundary, always terminated, the rest zeroed. Unpaired
// surrogates become U+FFFD.
void utf16ToField(char8* dst, std::size_t dstSize, const char16* src);
// The same for a text in a buffer of srcCount units: reads up to the first zero or the end of
// the buffer, whichever comes first, and never past it (a pair split by the end counts as an
// unpaired surrogate).
void utf16ToField(char8* dst, std::size_t dstSize, const char16* src, std::size_t srcCount);

}  // namespace Steinberg
