// The plug-in class (identity, parameters, OnParamChange, the meter at rest when processing
// stops) and the module glue (module hooks, the factory with its one class, instance
// creation).
#include "IPlugExamples/Dremolin/Dremolin.h"

#include <cmath>
#include <cstdint>

#include "platform/igraphics/IGraphics.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/Module.h"

#ifndef DREMOLIN_MAKER_URL
#define DREMOLIN_MAKER_URL ""
#endif
#ifndef DREMOLIN_MAKER_EMAIL
#define DREMOLIN_MAKER_EMAIL ""
#endif

namespace {

// A four-character code as a 32-bit integer, its first character in the most significant byte.
constexpr std::uint32_t FourCharCode(const char (&code)[5])
{
  return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// ---- Identity ----
constexpr const char* kEffectName = "Dremolin";
constexpr const char* kProductName = "";
constexpr const char* kMakerName = "Tarnwheel";
constexpr const char* kChannelIO = "1-1 2-2";
constexpr int kNumPresets = 1;
constexpr int kEffectVersion = 0x30000;  // 3.0.0: major << 16 | minor << 8 | fix
constexpr const char* kEffectVersionText = "3.0.0";
constexpr std::uint32_t kUniqueId = FourCharCode("DMR1");
constexpr std::uint32_t kMakerId = FourCharCode("Tarn");
constexpr int kLatency = 0;

// ---- The class identifier: four words, each written most significant byte first ----
constexpr std::uint32_t GUID_DATA1 = 0xF2AEE70D;
constexpr std::uint32_t GUID_DATA2 = 0x00DE4F4E;
constexpr std::uint32_t GUID_DATA3 = kMakerId;
constexpr std::uint32_t GUID_DATA4 = kUniqueId;

// ---- Parameters, in the order they are defined ----
enum class ParamKind { kInteger, kReal };

struct ParamRow
{
  EParams index;
  const char* name;
  ParamKind kind;
  double defaultValue;
  double minValue;
  double maxValue;
  double step;        // real parameters only
  const char* label;
  double shape;       // set with SetShape after the definition (real parameters only)
};

constexpr ParamRow kParamRows[] = {
    {kBypass, "Bypass", ParamKind::kInteger, 0, 0, 1, 1, "", 1.0},
    {kOversample, "Oversample", ParamKind::kInteger, 0, 0, 1, 1, "", 1.0},
    {kProcess, "Process", ParamKind::kReal, 0, 0, 1, 0.01, "%", 2.0},
    {kDeEsser, "De-Esser", ParamKind::kReal, 0, 0, 60, 0.01, "%", 1.0},
    {kOutput, "Output", ParamKind::kReal, 0, -12, 12, 0.01, "dB", 1.0},
};
static_assert(sizeof(kParamRows) / sizeof(kParamRows[0]) == kNumParams,
              "every parameter has one row");

} // namespace

// ---- The plug-in class ----

Dremolin::Dremolin(IPlugInstanceInfo instanceInfo)
  : IPlugVST3(instanceInfo, kNumParams, kChannelIO, kNumPresets, kEffectName, kProductName,
              kMakerName, kEffectVersion, static_cast<int>(kUniqueId),
              static_cast<int>(kMakerId), kLatency, false, false, false, 0)
{
  for (const ParamRow& row : kParamRows)
  {
    IParam* param = GetParam(row.index);
    if (row.kind == ParamKind::kInteger)
    {
      param->InitInt(row.name, static_cast<int>(row.defaultValue), static_cast<int>(row.minValue),
                     static_cast<int>(row.maxValue), row.label, "");
    }
    else
    {
      param->InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, row.step,
                        row.label, "", 1.0);
      param->SetShape(row.shape);
    }
  }

  CreateEditor();

  MakeDefaultPreset("-", kNumPresets);
}

Dremolin::~Dremolin() = default;

void Dremolin::OnParamChange(int paramIdx)
{
  WDL_MutexLock lock(&mMutex);
  const IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  const double value = param->Value();
  switch (paramIdx)
  {
    case kProcess:
      mProcess = value;
      break;
    case kOutput:
      mOutputGain = std::pow(10.0, value / 20.0);
      break;
    case kDeEsser:
      mDeEsser = value;
      break;
    case kOversample:
      mOversampling = static_cast<int>(value) != 0 ? 16 : 4;
      break;
    case kBypass:  // the chain reads the parameter itself
    default:
      break;
  }
}

void Dremolin::OnProcessingStopped()
{
  // The level silence leads the meter to; nothing of the chain changes, so the next block
  // gives what it would have given.
  mMeter.level = 0.0;
  if (IGraphics* gui = GetGUI())
    gui->SetControlFromPlug(mMeterIdx, mMeter.level);
}

// ---- The module ----

bool InitModule() { return true; }

bool DeinitModule() { return true; }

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
  const std::uint32_t words[4] = {GUID_DATA1, GUID_DATA2, GUID_DATA3, GUID_DATA4};
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b)
      info.cid[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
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

} // namespace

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
  gPluginFactory = factory;

  static const Steinberg::PClassInfo2 componentClass = MakeComponentClass();
  factory->registerClass(&componentClass, createInstance, nullptr);
  return factory;
}
