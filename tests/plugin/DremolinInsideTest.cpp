// The plug-in class from the inside: the values OnParamChange derives, before and after the
// framework's initialisation, and which indices change nothing.
#include <cmath>

#include <gtest/gtest.h>

#include "IPlugExamples/Dremolin/Dremolin.h"
#include "platform/vst3/Module.h"

// Reads the plug-in's derived members (a friend of Dremolin).
struct DremolinInspector
{
  struct Derived
  {
    double process, outputGain, deEsser;
    int oversampling;
    // Exact comparison with no tolerance: the tests use it to show that nothing was recomputed or
    // touched.
    bool operator==(const Derived& o) const
    {
      return process == o.process && outputGain == o.outputGain && deEsser == o.deEsser &&
             oversampling == o.oversampling;
    }
  };
  // Returns a copy, so a result taken earlier keeps its values while the plug-in changes and can
  // serve as the "before" of a comparison.
  static Derived Read(const Dremolin& d)
  {
    return {d.mProcess, d.mOutputGain, d.mDeEsser, d.mOversampling};
  }
  static int MeterIndex(const Dremolin& d) { return d.mMeterIdx; }
};

namespace {

using Steinberg::Vst::IEditController;

// One instance, released (not deleted) when the test ends, as a host does.
class DremolinInside : public ::testing::Test
{
protected:
  // Only constructs the plug-in. A test that needs the initialised state calls initialize()
  // itself, and terminate() before it ends.
  void SetUp() override { plug = new Dremolin(IPlugInstanceInfo()); }
  // The count must reach 0 here, so a test may not leave behind a reference of its own.
  void TearDown() override { EXPECT_EQ(plug->release(), 0u); }

  DremolinInspector::Derived Derived() const { return DremolinInspector::Read(*plug); }

  // Sets a real value as the framework does and reports it to the plug-in.
  void Change(int idx, double real)
  {
    // The mutex is held over both steps, so the stored value and the values derived from it change
    // together for whoever else takes it.
    WDL_MutexLock lock(&plug->mMutex);
    plug->GetParam(idx)->Set(real);
    plug->OnParamChange(idx);
  }

  Dremolin* plug = nullptr;
};

// The constructor leaves values that do not match the parameters: process is 1 and the gain is 0.
// initialize() brings them into line with the defaults: process 0, an output of 0 dB giving a gain
// of 10^0 = 1, and oversampling 4 for a switch at 0.
TEST_F(DremolinInside, InitialisationSetsTheDerivedValuesForTheFirstTime)
{
  const DremolinInspector::Derived constructed = Derived();
  EXPECT_EQ(constructed.process, 1.0);
  EXPECT_EQ(constructed.outputGain, 0.0);
  EXPECT_EQ(constructed.deEsser, 0.0);

  ASSERT_EQ(plug->initialize(nullptr), Steinberg::kResultOk);
  const DremolinInspector::Derived initialised = Derived();
  EXPECT_EQ(initialised.process, 0.0);
  EXPECT_EQ(initialised.outputGain, 1.0);
  EXPECT_EQ(initialised.deEsser, 0.0);
  EXPECT_EQ(initialised.oversampling, 4);
  plug->terminate();
}

TEST_F(DremolinInside, TheParametersAreDefinedAsTabled)
{
  struct Row
  {
    int idx;
    const char* name;
    // True for the on/off parameters, whose range is 0 to 1 in steps of 1.
    bool integer;
    double min, max, step, shape;
    const char* label;
  };
  // The shape bends the way from normalised to real value: with 2.0 the half-way position of
  // Process is 0.25, while 1.0 is linear. NormalisedHalfValues checks the effect.
  const Row rows[] = {
      {kProcess, "Process", false, 0, 1, 0.01, 2.0, "%"},
      {kOutput, "Output", false, -12, 12, 0.01, 1.0, "dB"},
      {kDeEsser, "De-Esser", false, 0, 60, 0.01, 1.0, "%"},
      {kBypass, "Bypass", true, 0, 1, 1, 1.0, ""},
      {kOversample, "Oversample", true, 0, 1, 1, 1.0, ""},
  };
  ASSERT_EQ(plug->NParams(), 5);
  for (const Row& row : rows)
  {
    const IParam* p = plug->GetParam(row.idx);
    EXPECT_STREQ(p->GetNameForHost(), row.name);
    EXPECT_EQ(p->IsInteger(), row.integer) << row.name;
    EXPECT_EQ(p->GetMin(), row.min) << row.name;
    EXPECT_EQ(p->GetMax(), row.max) << row.name;
    EXPECT_EQ(p->GetStep(), row.step) << row.name;
    EXPECT_EQ(p->GetShape(), row.shape) << row.name;
    EXPECT_STREQ(p->GetLabelForHost(), row.label);
    EXPECT_STREQ(p->GetParamGroupForHost(), "");
    // Every default is 0, which for Output is the middle of its range and not the minimum.
    EXPECT_EQ(p->Value(), 0.0) << row.name;
  }
  EXPECT_EQ(plug->NPresets(), 1);
  EXPECT_STREQ(plug->GetPresetName(0), "-");
  EXPECT_STREQ(plug->GetEffectName(), "Dremolin");
  EXPECT_STREQ(plug->GetMfrName(), "Tarnwheel");
  EXPECT_EQ(plug->GetEffectVersion(), 0x30000);
  EXPECT_EQ(static_cast<unsigned>(plug->GetUniqueID()), 0x444D5231u);  // "DMR1"
  EXPECT_EQ(static_cast<unsigned>(plug->GetMfrID()), 0x5461726Eu);     // "Tarn"
  // One or two channels are legal, but the input and output counts have to agree.
  EXPECT_TRUE(plug->LegalIO(1, 1));
  EXPECT_TRUE(plug->LegalIO(2, 2));
  EXPECT_FALSE(plug->LegalIO(1, 2));
}

TEST_F(DremolinInside, OutputGainIsTenToTheValueOverTwenty)
{
  struct Row
  {
    double dB, gain;
  };
  const Row rows[] = {{-12.0, 0.251188643150958}, {0.0, 1.0}, {12.0, 3.98107170553497}};
  for (const Row& row : rows)
  {
    Change(kOutput, row.dB);
    // Equality holds only while the plug-in computes the same expression in double precision. The
    // next check compares with a written-out number, so an error shared by both expressions would
    // still show: -12 dB is 10^-0.6, about 0.2512.
    EXPECT_EQ(Derived().outputGain, std::pow(10.0, row.dB / 20.0)) << row.dB;
    EXPECT_NEAR(Derived().outputGain, row.gain, 1e-14) << row.dB;
  }
}

// Only a full 1 selects 16; 0.999 becomes 0 and selects 4, where rounding would select 16. The row
// with 1.0 comes first, so the 4 of the next row has to be a real change.
TEST_F(DremolinInside, OversampleTruncatesTowardZero)
{
  const struct
  {
    double value;
    int factor;
  } rows[] = {{1.0, 16}, {0.0, 4}, {0.5, 4}, {0.999, 4}};
  for (const auto& row : rows)
  {
    Change(kOversample, row.value);
    EXPECT_EQ(Derived().oversampling, row.factor) << row.value;
  }
}

// No scaling takes place: 42.5 percent is stored as 42.5 and not as 0.425.
TEST_F(DremolinInside, ProcessAndDeEsserAreTakenAsTheyAre)
{
  Change(kProcess, 0.25);
  Change(kDeEsser, 42.5);
  EXPECT_EQ(Derived().process, 0.25);
  EXPECT_EQ(Derived().deEsser, 42.5);
}

TEST_F(DremolinInside, OtherIndicesChangeNothing)
{
  ASSERT_EQ(plug->initialize(nullptr), Steinberg::kResultOk);
  // Moves the gain and the factor away from their initialised values, so that a reset to the
  // defaults would show as well as a recomputation.
  Change(kOutput, 6.0);
  Change(kOversample, 1.0);
  const DremolinInspector::Derived before = Derived();
  {
    // Change() cannot be used here, because it would also look up the parameter for indices that
    // have none: with five parameters, 5 is the first past the end and -1 lies before the start.
    WDL_MutexLock lock(&plug->mMutex);
    plug->GetParam(kBypass)->Set(1.0);
    for (int idx : {3, 5, -1, 1000})
      plug->OnParamChange(idx);
  }
  EXPECT_TRUE(Derived() == before);
  plug->terminate();
}

// Half of each range as the parameters map it: Process 0.5 squared = 0.25, Output -12 + 0.5 * 24 =
// 0, De-Esser 30. The two switches round 0.5 up to 1.
TEST_F(DremolinInside, NormalisedHalfValues)
{
  // The cast selects the interface through which a host would make the call.
  auto* controller = static_cast<IEditController*>(plug);
  for (int idx = 0; idx < kNumParams; ++idx)
    controller->setParamNormalized(idx, 0.5);
  EXPECT_EQ(plug->GetParam(kProcess)->Value(), 0.25);
  EXPECT_EQ(plug->GetParam(kOutput)->Value(), 0.0);
  EXPECT_EQ(plug->GetParam(kDeEsser)->Value(), 30.0);
  EXPECT_EQ(plug->GetParam(kBypass)->Value(), 1.0);
  EXPECT_EQ(plug->GetParam(kOversample)->Value(), 1.0);
  // setParamNormalized alone does not reach the derived values.
  EXPECT_EQ(Derived().process, 1.0);
}

}  // namespace
