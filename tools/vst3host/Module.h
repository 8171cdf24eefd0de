#pragma once
// A loaded VST 3 bundle, as a host loads it.
//
//   std::string error;
//   std::shared_ptr<vst3host::Module> m = vst3host::Module::load("X.vst3", error);
//
// load checks the bundle's structure (X.vst3/Contents/<uname -m>-linux/X.so), dlopens the
// shared object, requires ModuleEntry, ModuleExit and GetPluginFactory, calls
// ModuleEntry(handle), gets the factory, reads its information and every class record, and
// gives an IPluginFactory3 the module's host context. The Module releases the factory, calls
// ModuleExit and dlcloses when the last shared_ptr goes (Plugin instances hold one, so the
// module outlives them).
//
// Threads: one thread (the host's main thread).

#include <memory>
#include <string>
#include <vector>

#include "platform/vst3/vst3.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/RunLoop.h"

namespace vst3host {

struct ClassRecord
{
  int index = 0;
  PClassInfo info;  // always read
  bool hasInfo2 = false;
  PClassInfo2 info2;  // when the factory has IPluginFactory2 and answered
  bool hasInfoW = false;
  PClassInfoW infoW;  // when the factory has IPluginFactory3 and answered
  // Convenience: texts from the richest record available (UTF-8).
  std::string cidHex, category, name, vendor, version, sdkVersion, subCategories;
  uint32 classFlags = 0;
  int32 cardinality = 0;
};

struct BundleCheck
{
  bool ok = false;
  std::string error;   // the first problem found
  std::string soPath;  // Contents/<machine>-linux/<stem>.so
};

// The structure checks alone, without loading anything.
BundleCheck checkBundle(const std::string& bundlePath);

class Module
{
public:
  static std::shared_ptr<Module> load(const std::string& bundlePath, std::string& error);
  ~Module();

  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& bundlePath() const { return mBundlePath; }
  const std::string& soPath() const { return mSoPath; }
  void* handle() const { return mHandle; }

  // The factory and its newer interfaces (null when not offered). No reference for the
  // caller.
  IPluginFactory* factory() const { return mFactory; }
  IPluginFactory2* factory2() const { return mFactory2; }
  IPluginFactory3* factory3() const { return mFactory3; }

  tresult factoryInfoResult() const { return mFactoryInfoResult; }
  const PFactoryInfo& factoryInfo() const { return mFactoryInfo; }
  const std::vector<ClassRecord>& classes() const { return mClasses; }
  // Index of the first class of this category, or -1.
  int findClassByCategory(const std::string& category) const;
  // Index of the class with this id, or -1.
  int findClassById(const TUID cid) const;

  // The context given to setHostContext and to every instance's initialize.
  HostApplication& hostApplication() { return mHost; }
  // The run loop offered through the host context.
  RunLoop& runLoop() { return mRunLoop; }

private:
  using FactoryFunc = IPluginFactory* (*)();

  Module() = default;
  // The steps of load, in order: dlopen, the three entry points and ModuleEntry; the factory,
  // its newer interfaces, the host context and the factory information; every class record
  // the factory gives (readClass: false when getClassInfo fails, and the class is left out).
  bool enter(std::string& error);
  bool openFactory(std::string& error);
  void readClasses();
  bool readClass(int32 index, ClassRecord& c) const;

  std::string mBundlePath;
  std::string mSoPath;
  void* mHandle = nullptr;
  bool mEntered = false;
  bool (*mExit)() = nullptr;
  FactoryFunc mGetFactory = nullptr;
  IPluginFactory* mFactory = nullptr;
  IPluginFactory2* mFactory2 = nullptr;
  IPluginFactory3* mFactory3 = nullptr;
  tresult mFactoryInfoResult = kResultFalse;
  PFactoryInfo mFactoryInfo;
  std::vector<ClassRecord> mClasses;
  RunLoop mRunLoop;
  HostApplication mHost;
};

}  // namespace vst3host
