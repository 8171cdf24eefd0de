// The plug-in class: its parameters, their definition, OnParamChange and the meter at rest
// when processing stops. Its identity is in DremolinIdentity.h, the module glue in
// DremolinModule.cpp.
#include "IPlugExamples/Dremolin/Dremolin.h"

#include <cmath>

#include "IPlugExamples/Dremolin/DremolinIdentity.h"
#include "platform/igraphics/IGraphics.h"

using namespace DremolinIdentity;

namespace {

// ---- Parameters, in the order they are defined ----
enum class ParamKind
{
  kInteger,
  kReal
};

struct ParamRow
{
  EParams index;
  const char* name;
  ParamKind kind;
  double defaultValue;
  double minValue;
  double maxValue;
  double step;  // real parameters only
  const char* label;
  double shape;  // set with SetShape after the definition (real parameters only)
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

}  // namespace

// ---- The plug-in class ----

Dremolin::Dremolin(IPlugInstanceInfo instanceInfo)
  : IPlugVST3(instanceInfo, kNumParams, kChannelIO, kNumPresets, kEffectName, kProductName,
              kMakerName, kEffectVersion, static_cast<int>(kUniqueId), static_cast<int>(kMakerId),
              kLatency, false, false, false, 0)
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
      param->InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, row.step, row.label,
                        "", 1.0);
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
    case kProcess: mProcess = value; break;
    case kOutput: mOutputGain = std::pow(10.0, value / 20.0); break;
    case kDeEsser: mDeEsser = value; break;
    case kOversample: mOversampling = static_cast<int>(value) != 0 ? 16 : 4; break;
    case kBypass:  // the chain reads the parameter itself
    default: break;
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
