/*
 * Keeps a list of class records, each paired with a create function, and answers questions about
 * them by index or creates an object by class id. Records are stored in one form, PClassInfo2, and
 * the other forms are derived from it on request. Index lookups go through entry, which does the
 * range check, while createInstance searches in order of registration. Classes have to be
 * registered before the host can count or create them.
 */
#include "platform/vst3/CPluginFactory.h"

#include <cstring>
#include <new>

namespace Steinberg {

namespace {

// Starts a record of the older kinds (PClassInfo, PClassInfoW) from zero with the fields they
// share with the stored one: class id, cardinality and category.
template <typename Record>
void copyCommonFields(Record& to, const PClassInfo2& from)
{
  to = Record();
  std::memcpy(to.cid, from.cid, sizeof(TUID));
  to.cardinality = from.cardinality;
  std::memcpy(to.category, from.category, sizeof(to.category));
}

}  // namespace

CPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  // Another factory may have taken over the global pointer by now; only the factory it names
  // clears it.
  if (gPluginFactory == this)
    gPluginFactory = nullptr;
  if (mHostContext)
    mHostContext->release();
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context)
{
  if (info == nullptr || createFunc == nullptr)
    return false;
  try
  {
    // When the vector cannot grow, push_back leaves the list as it was, so earlier classes stay
    // usable.
    mClasses.push_back(ClassEntry{*info, createFunc, context});
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  return true;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
  IPluginFactory3* self = this;
  return queryInterfaceIn({{FUnknown::iid, self},
                           {IPluginFactory::iid, self},
                           {IPluginFactory2::iid, self},
                           {IPluginFactory3::iid, self}},
                          iid, obj);
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
  return mRefCount.add();
}

uint32 PLUGIN_API CPluginFactory::release()
{
  return mRefCount.release(this);
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (info == nullptr)
    return kInvalidArgument;
  *info = mFactoryInfo;
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
  return static_cast<int32>(mClasses.size());
}

const CPluginFactory::ClassEntry* CPluginFactory::entry(int32 index) const
{
  // With two classes, 0 and 1 pass while -1 and 2 give null. The pointer answered goes stale when
  // a later registerClass makes the vector grow.
  if (index < 0 || static_cast<std::size_t>(index) >= mClasses.size())
    return nullptr;
  return &mClasses[static_cast<std::size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  const ClassEntry* e = entry(index);
  if (info == nullptr || e == nullptr)
    return kInvalidArgument;
  copyCommonFields(*info, e->info);
  std::memcpy(info->name, e->info.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const ClassEntry* e = entry(index);
  if (info == nullptr || e == nullptr)
    return kInvalidArgument;
  *info = e->info;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const ClassEntry* e = entry(index);
  if (info == nullptr || e == nullptr)
    return kInvalidArgument;
  copyCommonFields(*info, e->info);
  // The records are filled from zero-terminated texts; a field without a terminator is read
  // only up to its end.
  char8 text[PClassInfo2::kSubCategoriesSize + 1];
  // All calls share one buffer, so each text must be converted before the next call overwrites it.
  // A field may be at most kSubCategoriesSize bytes, which leaves the last byte for the
  // terminator.
  auto terminated = [&text](const char8* field, std::size_t size) {
    std::memcpy(text, field, size);
    text[size] = 0;
    return text;
  };
  utf8ToField(info->name, PClassInfoW::kNameSize, terminated(e->info.name, sizeof(e->info.name)));
  info->classFlags = e->info.classFlags;
  std::memcpy(info->subCategories, e->info.subCategories, sizeof(info->subCategories));
  utf8ToField(info->vendor, PClassInfoW::kVendorSize,
              terminated(e->info.vendor, sizeof(e->info.vendor)));
  utf8ToField(info->version, PClassInfoW::kVersionSize,
              terminated(e->info.version, sizeof(e->info.version)));
  utf8ToField(info->sdkVersion, PClassInfoW::kVersionSize,
              terminated(e->info.sdkVersion, sizeof(e->info.sdkVersion)));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (obj == nullptr)
    return kInvalidArgument;
  *obj = nullptr;
  if (cid == nullptr || iid == nullptr)
    return kInvalidArgument;
  for (const ClassEntry& e : mClasses)
  {
    // The first match decides: with two classes under one id, the later one is never created.
    if (!iidEqual(e.info.cid, cid))
      continue;
    // No exception may cross into the host.
    FUnknown* instance = nullptr;
    try
    {
      instance = e.create(e.context);
    }
    catch (const std::bad_alloc&)
    {
      return kOutOfMemory;
    }
    catch (...)
    {
      return kInternalError;
    }
    if (instance == nullptr)
      return kOutOfMemory;
    // The object arrives with one reference. A successful query makes it two and the release
    // leaves one for the host; after a failed query the release drops it to zero.
    const tresult result = instance->queryInterface(iid, obj);
    instance->release();
    if (result != kResultOk || *obj == nullptr)
    {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
  // The new reference is taken before the old one is released. A context with a count of 1 that is
  // given again goes to 2 and back to 1 instead of reaching 0.
  if (context)
    context->addRef();
  if (mHostContext)
    mHostContext->release();
  mHostContext = context;
  return kResultOk;
}

}  // namespace Steinberg
