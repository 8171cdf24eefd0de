// A small plug-in on the framework base for the unit tests: three parameters (a real one with
// a shape, a linear real one and a switch), two presets, and a record of what the framework
// called.
#pragma once

#include <string>
#include <vector>

#include "platform/igraphics/IGraphics.h"
#include "platform/iplug/IPlugBase.h"

// An editor that records what the plug-in pushes to it.
class RecordingGraphics : public IGraphics
{
public:
  explicit RecordingGraphics(bool* destroyed = nullptr) : mDestroyed(destroyed) {}
  ~RecordingGraphics() override
  {
    if (mDestroyed)
      *mDestroyed = true;
  }
  void SetParameterFromPlug(int paramIdx, double value, bool normalized) override
  {
    params.push_back({paramIdx, value, normalized});
  }
  void SetControlFromPlug(int controlIdx, double value) override
  {
    controls.push_back({controlIdx, value, true});
  }
  Steinberg::IPlugView* CreatePlugView() override { return nullptr; }

  struct Call
  {
    int idx;
    double value;
    bool normalized;
  };
  std::vector<Call> params;
  std::vector<Call> controls;

private:
  bool* mDestroyed;
};

class TestPlug : public IPlugBase
{
public:
  enum
  {
    kShaped = 0,
    kLinear,
    kSwitch,
    kNumTestParams
  };

  TestPlug()
    : IPlugBase(kNumTestParams, "1-1 2-2", 2, "Test", "", "Maker", 0x10203, 1, 2, 0, false, false,
                false, 0)
  {
    GetParam(kShaped)->InitDouble("Shaped", 0.0, 0.0, 1.0, 0.01, "%", "", 1.0);
    GetParam(kShaped)->SetShape(2.0);
    GetParam(kLinear)->InitDouble("Linear", 2.0, -10.0, 10.0, 0.1, "dB");
    GetParam(kSwitch)->InitInt("Switch", 0, 0, 1);
  }

  void OnParamChange(int idx) override { changes.push_back(idx); }

  void InformHostOfParamChange(int idx, double value) override
  {
    informed.push_back({idx, value, true});
  }

  // Block glue, opened for the tests.
  using IPlugBase::ProcessBlock;
  using IPlugBase::SetBlockSize;
  using IPlugBase::SetBypassed;

  std::vector<int> changes;
  std::vector<RecordingGraphics::Call> informed;
};
