// The module glue: the module's start and end hooks, the factory with its one class, and
// instance creation.
#include <cstdint>

#include "IPlugExamples/Dremolin/Dremolin.h"
#include "IPlugExamples/Dremolin/DremolinIdentity.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/Module.h"

#ifndef DREMOLIN_MAKER_URL
#define DREMOLIN_MAKER_URL ""
#endif
#ifndef DREMOLIN_MAKER_EMAIL
#define DREMOLIN_MAKER_EMAIL ""
#endif

using namespace DremolinIdentity;

bool InitModule()
{
  return true;
}

bool DeinitModule()
{
  return true;
}

namespace {

// Allocates and constructs one instance while holding the module's creation lock, so that no
// two instances are ever constructed at once. A failure passes on to the caller with the lock
// released and the memory freed.
Dremolin* MakePlug()
{
  static WDL_Mutex sMutex;  // recursive; made once, thread-safely, destroyed at unload
  WDL_MutexLock lock(&sMutex);
  return new Dremolin(IPlugInstanceInfo());
}

// The create function of the registered class: the new instance's audio-processor interface,
// carrying its creation reference.
Steinberg::FUnknown* createInstance(void* /*context*/)
{
  Dremolin* plug = MakePlug();
  return static_cast<Steinberg::Vst::IAudioProcessor*>(plug);
}

Steinberg::PFactoryInfo MakeFactoryInfo()
{
  return Steinberg::PFactoryInfo(kMakerName, DREMOLIN_MAKER_URL, DREMOLIN_MAKER_EMAIL,
                                 Steinberg::PFactoryInfo::kUnicode);
}

Steinberg::PClassInfo2 MakeComponentClass()
{
  using Steinberg::copyField;
  Steinberg::PClassInfo2 info;  // zeroed
  Steinberg::makeTUID(info.cid, GUID_DATA1, GUID_DATA2, GUID_DATA3, GUID_DATA4);
  info.cardinality = Steinberg::PClassInfo::kManyInstances;
  copyField(info.category, sizeof(info.category), Steinberg::Vst::kVstAudioEffectClass);
  copyField(info.name, sizeof(info.name), kEffectName);
  info.classFlags = Steinberg::Vst::kSimpleModeSupported;
  copyField(info.subCategories, sizeof(info.subCategories), "Fx");
  copyField(info.vendor, sizeof(info.vendor), "");
  copyField(info.version, sizeof(info.version), kEffectVersionText);
  copyField(info.sdkVersion, sizeof(info.sdkVersion), "VST 3.6.12");
  return info;
}

}  // namespace

extern "C" VST3_MODULE_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
  using Steinberg::gPluginFactory;
  if (gPluginFactory)
  {
    gPluginFactory->addRef();
    return gPluginFactory;
  }

  static const Steinberg::PFactoryInfo factoryInfo = MakeFactoryInfo();

  Steinberg::CPluginFactory* factory = nullptr;
  try
  {
    factory = new Steinberg::CPluginFactory(factoryInfo);
  }
  catch (...)
  {
    return nullptr;  // nothing of it remains; gPluginFactory stays null
  }

  // A factory that lacks a class is not answered: it is destroyed, gPluginFactory stays null
  // and the next call starts again.
  static const Steinberg::PClassInfo2 componentClass = MakeComponentClass();
  if (!factory->registerClass(&componentClass, createInstance, nullptr))
  {
    factory->release();
    return nullptr;
  }
  gPluginFactory = factory;
  return factory;
}
