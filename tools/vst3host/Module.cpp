/*
 * Checks a bundle folder on disk, loads the shared object in it and collects what its factory
 * tells about its classes. Module::load runs the steps in a fixed order: checkBundle finds the
 * path, enter loads and starts the object, openFactory takes the factory references and
 * readClasses fills the records. Each step relies on what the one before it stored. A failing step
 * returns with a message and cleans up nothing itself, because the destructor undoes what the
 * members show as done.
 */
#include "tools/vst3host/Module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include "tools/vst3host/Strings.h"

namespace vst3host {

namespace {

bool isDirectory(const std::string& p)
{
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p)
{
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names the architecture as the kernel reports it; if uname fails, the check goes on with x86_64
// instead of stopping.
std::string machineName()
{
  struct utsname u;
  if (uname(&u) != 0)
    return "x86_64";
  return u.machine;
}

}  // namespace

BundleCheck checkBundle(const std::string& bundlePathIn)
{
  BundleCheck r;
  std::string bundle = bundlePathIn;
  // "/tmp/X.vst3/" becomes "/tmp/X.vst3", which gives name "X.vst3", stem "X" and the object X.so.
  // Untrimmed, the name after the last slash would be empty. A lone "/" is kept.
  while (bundle.size() > 1 && bundle.back() == '/')
    bundle.pop_back();
  if (!isDirectory(bundle))
  {
    r.error = "not a folder: " + bundle;
    return r;
  }
  const std::size_t slash = bundle.rfind('/');
  const std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  const std::string suffix = ".vst3";
  // The size test keeps the subtraction from wrapping around for short names, and also rejects a
  // folder called just ".vst3", whose stem would be empty.
  if (name.size() <= suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
  {
    r.error = "bundle name does not end in .vst3: " + name;
    return r;
  }
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const std::string contents = bundle + "/Contents";
  if (!isDirectory(contents))
  {
    r.error = "no Contents folder in " + bundle;
    return r;
  }
  const std::string archDir = contents + "/" + machineName() + "-linux";
  if (!isDirectory(archDir))
  {
    r.error = "no " + machineName() + "-linux folder in " + contents;
    return r;
  }
  r.soPath = archDir + "/" + stem + ".so";
  if (!isFile(r.soPath))
  {
    r.error = "no shared object named after the bundle: " + r.soPath;
    return r;
  }
  r.ok = true;
  return r;
}

std::shared_ptr<Module> Module::load(const std::string& bundlePath, std::string& error)
{
  const BundleCheck check = checkBundle(bundlePath);
  if (!check.ok)
  {
    error = check.error;
    return nullptr;
  }
  std::shared_ptr<Module> m(new Module());
  m->mBundlePath = bundlePath;
  m->mSoPath = check.soPath;
  // Set before enter, so the host context already has its run loop when the bundle's code first
  // runs.
  m->mHost.setRunLoop(&m->mRunLoop);
  if (!m->enter(error) || !m->openFactory(error))
    return nullptr;
  m->readClasses();
  return m;
}

bool Module::enter(std::string& error)
{
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps this
  // bundle's symbols out of the lookups of libraries loaded after it.
  mHandle = dlopen(mSoPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mHandle == nullptr)
  {
    const char* e = dlerror();
    error = std::string("dlopen failed: ") + (e ? e : "?");
    return false;
  }
  using EntryFunc = bool (*)(void*);
  using ExitFunc = bool (*)();
  auto entry = reinterpret_cast<EntryFunc>(dlsym(mHandle, "ModuleEntry"));
  auto exitFn = reinterpret_cast<ExitFunc>(dlsym(mHandle, "ModuleExit"));
  mGetFactory = reinterpret_cast<FactoryFunc>(dlsym(mHandle, "GetPluginFactory"));
  if (entry == nullptr || exitFn == nullptr || mGetFactory == nullptr)
  {
    error = std::string("missing entry point:") + (entry ? "" : " ModuleEntry") +
            (exitFn ? "" : " ModuleExit") + (mGetFactory ? "" : " GetPluginFactory");
    return false;
  }
  if (!entry(mHandle))
  {
    error = "ModuleEntry answered false";
    return false;
  }
  mEntered = true;
  mExit = exitFn;
  return true;
}

bool Module::openFactory(std::string& error)
{
  mFactory = mGetFactory();
  if (mFactory == nullptr)
  {
    error = "GetPluginFactory answered null";
    return false;
  }
  mFactory2 = queryInterfaceOf<IPluginFactory2>(mFactory);
  mFactory3 = queryInterfaceOf<IPluginFactory3>(mFactory);
  // Given before readClasses runs, so the factory has its context by the time it is asked for
  // classes.
  if (mFactory3)
    mFactory3->setHostContext(static_cast<Vst::IHostApplication*>(&mHost));
  mFactoryInfoResult = mFactory->getFactoryInfo(&mFactoryInfo);
  return true;
}

void Module::readClasses()
{
  const int32 count = mFactory->countClasses();
  // A class that cannot be read leaves no gap: if index 1 of three fails, mClasses holds indexes 0
  // and 2 at positions 0 and 1. The find methods therefore return the stored index, not the
  // position.
  for (int32 i = 0; i < count; ++i)
  {
    ClassRecord c;
    if (readClass(i, c))
      mClasses.push_back(c);
  }
}

bool Module::readClass(int32 index, ClassRecord& c) const
{
  c.index = index;
  if (mFactory->getClassInfo(index, &c.info) != kResultOk)
    return false;
  c.cidHex = tuidHex(c.info.cid);
  c.category = fieldString(c.info.category, sizeof(c.info.category));
  c.name = fieldString(c.info.name, sizeof(c.info.name));
  c.cardinality = c.info.cardinality;
  // Each richer record overwrites the texts of the poorer one, so the Unicode record wins when it
  // is there. Category and cardinality come from the basic record alone.
  if (mFactory2 && mFactory2->getClassInfo2(index, &c.info2) == kResultOk)
  {
    c.hasInfo2 = true;
    c.name = fieldString(c.info2.name, sizeof(c.info2.name));
    c.vendor = fieldString(c.info2.vendor, sizeof(c.info2.vendor));
    c.version = fieldString(c.info2.version, sizeof(c.info2.version));
    c.sdkVersion = fieldString(c.info2.sdkVersion, sizeof(c.info2.sdkVersion));
    c.subCategories = fieldString(c.info2.subCategories, sizeof(c.info2.subCategories));
    c.classFlags = c.info2.classFlags;
  }
  if (mFactory3 && mFactory3->getClassInfoUnicode(index, &c.infoW) == kResultOk)
  {
    c.hasInfoW = true;
    c.name = toUtf8(c.infoW.name, PClassInfoW::kNameSize);
    c.vendor = toUtf8(c.infoW.vendor, PClassInfoW::kVendorSize);
    c.version = toUtf8(c.infoW.version, PClassInfoW::kVersionSize);
    c.sdkVersion = toUtf8(c.infoW.sdkVersion, PClassInfoW::kVersionSize);
    c.subCategories = fieldString(c.infoW.subCategories, sizeof(c.infoW.subCategories));
    c.classFlags = c.infoW.classFlags;
  }
  return true;
}

// The order is fixed: the release calls and ModuleExit run code inside the library, so dlclose
// comes last. mHost and mRunLoop are destroyed after this body and so outlive the factory that was
// given them.
Module::~Module()
{
  if (mFactory3)
    mFactory3->release();
  if (mFactory2)
    mFactory2->release();
  if (mFactory)
    mFactory->release();
  if (mEntered && mExit)
    mExit();
  if (mHandle)
    dlclose(mHandle);
}

int Module::findClassByCategory(const std::string& category) const
{
  for (const ClassRecord& c : mClasses)
    if (c.category == category)
      return c.index;
  return -1;
}

int Module::findClassById(const TUID cid) const
{
  for (const ClassRecord& c : mClasses)
    if (iidEqual(c.info.cid, cid))
      return c.index;
  return -1;
}

}  // namespace vst3host
