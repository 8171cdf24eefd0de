#pragma once
// The module's class factory: a list of class records, each with the function that creates
// an instance of it.
//
// Threads: the host calls the factory from its main thread, one call at a time; only the
// reference count may change from several threads at once.

#include <vector>

#include "platform/vst3/FUnknownImpl.h"
#include "platform/vst3/factory.h"

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
  // Creates one instance and answers it with its creation reference, or null.
  using CreateFunc = FUnknown* (*)(void* context);

  // Copies info. The new factory holds one reference, for its creator.
  explicit CPluginFactory(const PFactoryInfo& info);
  // Clears gPluginFactory when it points at this factory.
  virtual ~CPluginFactory();

  // Copies the record and remembers createFunc and context for it. Answers false (and
  // registers nothing) for a null record or function, or when memory runs out.
  bool registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context = nullptr);

  // The context given by setHostContext (no reference for the caller), or null. Main thread.
  FUnknown* getHostContext() const { return mHostContext; }

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // IPluginFactory
  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
  int32 PLUGIN_API countClasses() override;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
  // Finds the class whose 16 bytes equal cid, calls its create function with its context,
  // asks the new object for iid and releases the object once. Answers kResultOk with the
  // interface in *obj; otherwise null in *obj and kNoInterface (unknown class, or the object
  // lacks the interface, in which case it is destroyed), kOutOfMemory (the create function
  // gave nothing or ran out of memory), kInternalError (it failed otherwise), or
  // kInvalidArgument (a null argument).
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override;

  // IPluginFactory2
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;

  // IPluginFactory3
  // The 8-bit texts of the record read as UTF-8.
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  // Keeps context with a reference (null clears it), releasing the previous one.
  tresult PLUGIN_API setHostContext(FUnknown* context) override;

private:
  struct ClassEntry
  {
    PClassInfo2 info;
    CreateFunc create;
    void* context;
  };

  const ClassEntry* entry(int32 index) const;

  RefCount mRefCount{1};
  PFactoryInfo mFactoryInfo;
  std::vector<ClassEntry> mClasses;
  FUnknown* mHostContext = nullptr;
};

// The module's live factory, or null while none exists.
extern CPluginFactory* gPluginFactory;

}  // namespace Steinberg
