// The chain from inside the plug-in class: what the meter hands to the editor, the bands and
// the meter under the plug-in's own Bypass, a block of no frames, the reset, the guard
// against non-finite input, and the plain oracle (ReferenceChain) against the real chain.
#include <gtest/gtest.h>

#include "tests/chain/SameBits.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "IPlugExamples/Dremolin/Dremolin.h"
#include "IPlugExamples/Dremolin/TapeColorStage.h"
#include "platform/igraphics/IGraphics.h"
#include "tests/chain/ReferenceChain.h"

// Reads and sets what the tests need of the plug-in's inside.
struct DremolinInspector
{
  static void SetSampleRate(Dremolin& d, double sr) { d.SetSampleRate(sr); }
  static double DeEsserGain(const Dremolin& d) { return d.mDeEsserGain; }
  static double Band350Gain(const Dremolin& d) { return d.mBand350Gain; }
  static double Band2750Gain(const Dremolin& d) { return d.mBand2750Gain; }
  static double MeterLevel(const Dremolin& d) { return d.mMeter.level; }
  static int MeterIdx(const Dremolin& d) { return d.mMeterIdx; }
  static int Oversampling(const Dremolin& d) { return d.mOversampling; }
  static const WDL_BesselFilterCoeffs& BesselL(const Dremolin& d) { return d.mBesselL; }
  static const WDL_BesselFilterCoeffs& BesselR(const Dremolin& d) { return d.mBesselR; }
  static const Biquad& DeEsserDetector(const Dremolin& d) { return d.mDeEsserDetector; }
  static const Biquad& Band350Detector(const Dremolin& d) { return d.mBand350Detector; }
  static const Biquad& Band2750Detector(const Dremolin& d) { return d.mBand2750Detector; }
  static double TrebleZ(const Dremolin& d) { return d.mTrebleSmoother.z; }
  static double SaturatedL(const Dremolin& d) { return d.mSaturatedL; }

  static BesselFilterState* Stages(Dremolin& d, int i)
  {
    BesselFilterState* s[4] = {&d.mUpsampleL, &d.mDownsampleL, &d.mUpsampleR, &d.mDownsampleR};
    return s[i];
  }

  // Every double the chain carries from frame to frame, other than the oversampling stages.
  static std::vector<double> Histories(const Dremolin& d)
  {
    std::vector<double> v = {d.mDeEsserGain, d.mBand350Gain,      d.mBand2750Gain,
                             d.mMeter.level, d.mTrebleSmoother.z, d.mBassSmoother.z};
    for (const Biquad* b :
         {&d.mDeEsserDetector, &d.mDeEsserShelfL, &d.mDeEsserShelfR, &d.mBand350Detector,
          &d.mBand2750Detector, &d.mPeak350L, &d.mPeak350R, &d.mPeak2750L, &d.mPeak2750R})
    {
      v.push_back(b->z1);
      v.push_back(b->z2);
    }
    for (const H73* h : {&d.mH73WetL, &d.mH73WetR, &d.mH73DryL, &d.mH73DryR})
      for (double x : {h->x0, h->y0, h->x1, h->x2, h->x3, h->y1, h->y2, h->y3})
        v.push_back(x);
    for (const A553M* a : {&d.mA553MWetL, &d.mA553MWetR, &d.mA553MDryL, &d.mA553MDryR})
      for (double x : {a->x0, a->y0, a->x1, a->x2, a->x3, a->y1, a->y2, a->y3})
        v.push_back(x);
    return v;
  }
};

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An editor that records what the audio side hands to its controls.
class RecordingEditor : public IGraphics
{
public:
  explicit RecordingEditor(IPlugBase* plug) : IGraphics(plug, 762, 161) { values.reserve(1 << 16); }
  void SetParameterFromPlug(int, double, bool) override {}
  void SetControlFromPlug(int controlIdx, double value) override
  {
    lastIdx = controlIdx;
    if (values.size() < values.capacity())
      values.push_back(value);
  }
  Steinberg::IPlugView* CreatePlugView() override { return nullptr; }

  int lastIdx = -1;
  std::vector<double> values;
};

// A plug-in instance set up as a host sets it up: parameters restored, rate stored, reset.
struct Instance
{
  explicit Instance(double sampleRate = 44100.0)
    : plug(std::make_unique<Dremolin>(IPlugInstanceInfo()))
  {
    plug->RestorePreset(0);
    DremolinInspector::SetSampleRate(*plug, sampleRate);
    plug->Reset();
  }

  void Set(int idx, double value)
  {
    plug->GetParam(idx)->Set(value);
    plug->OnParamChange(idx);
  }

  void Set(const chaintest::ReferenceParams& p)
  {
    Set(kProcess, p.process);
    Set(kOutput, p.outputDb);
    Set(kDeEsser, p.deEsser);
    Set(kBypass, p.bypass);
    Set(kOversample, p.oversample);
  }

  // Runs the whole of in (both channels) through the chain in blocks of blockSize.
  void Run(const std::vector<double>& inL, const std::vector<double>& inR,
           std::vector<double>& outL, std::vector<double>& outR, int blockSize = 512)
  {
    outL.assign(inL.size(), 0.0);
    outR.assign(inR.size(), 0.0);
    for (size_t pos = 0; pos < inL.size(); pos += blockSize)
    {
      const int n = static_cast<int>(std::min<size_t>(blockSize, inL.size() - pos));
      double* in[2] = {const_cast<double*>(inL.data() + pos),
                       const_cast<double*>(inR.data() + pos)};
      double* out[2] = {outL.data() + pos, outR.data() + pos};
      plug->ProcessDoubleReplacing(in, out, n);
    }
  }

  std::unique_ptr<Dremolin> plug;
};

// A vocal-like test signal: a tone with harmonics and bursts of noise above 5 kHz.
std::vector<double> Voice(size_t n, double sampleRate, double level, unsigned seed)
{
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> x(n);
  double hp1 = 0.0, hp2 = 0.0, prev = 0.0;
  for (size_t i = 0; i < n; ++i)
  {
    const double t = i / sampleRate;
    double v = 0.5 * std::sin(2 * kPi * 220.0 * t) + 0.2 * std::sin(2 * kPi * 660.0 * t) +
               0.1 * std::sin(2 * kPi * 2750.0 * t);
    // Crude high-pass of white noise for the sibilance, on for 60 ms of every 200 ms.
    const double w = noise(rng);
    hp1 = 0.3 * hp1 + (w - prev);
    prev = w;
    hp2 = 0.3 * hp2 + hp1;
    if (std::fmod(t, 0.2) < 0.06)
      v += 0.6 * hp2;
    x[i] = level * v;
  }
  return x;
}

using chaintest::SameBits;

// ---- The meter ----

TEST(ChainMeter, SteppedOncePerFrameAndHandedToTheEditor)
{
  Instance inst;
  auto* editor = new RecordingEditor(inst.plug.get());
  inst.plug->AttachGraphics(editor);
  inst.Set(kDeEsser, 40.0);
  const auto in = Voice(4096, 44100.0, 0.5, 1);
  std::vector<double> outL, outR;

  // Frame by frame, beside an independent meter fed (1 - G) * 1.5.
  VUClass meter;
  std::vector<double> expected;
  for (size_t i = 0; i < in.size(); ++i)
  {
    double* inp[2] = {const_cast<double*>(&in[i]), const_cast<double*>(&in[i])};
    double o[2];
    double* out[2] = {&o[0], &o[1]};
    inst.plug->ProcessDoubleReplacing(inp, out, 1);
    expected.push_back(
        meter.Process((1.0 - DremolinInspector::DeEsserGain(*inst.plug)) * 1.5, 44100.0));
  }
  ASSERT_EQ(editor->values.size(), in.size());
  EXPECT_EQ(editor->lastIdx, DremolinInspector::MeterIdx(*inst.plug));
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_TRUE(SameBits(editor->values[i], expected[i])) << "frame " << i;
  // Idle, the meter would have fallen from 1.0 to about 0.24 by now; the de-esser's work on
  // this signal holds it up.
  EXPECT_GT(expected.back(), 0.5);
  EXPECT_LT(DremolinInspector::DeEsserGain(*inst.plug), 0.9);
}

TEST(ChainMeter, BallisticsRunWithoutAnEditor)
{
  Instance inst;
  inst.plug->AttachGraphics(nullptr);
  ASSERT_EQ(inst.plug->GetGUI(), nullptr);
  const std::vector<double> silence(2000, 0.0);
  std::vector<double> outL, outR;
  inst.Run(silence, silence, outL, outR);
  VUClass meter;
  for (int i = 0; i < 2000; ++i)
    meter.Process(0.0, 44100.0);
  EXPECT_EQ(DremolinInspector::MeterLevel(*inst.plug), meter.level);
}

// ---- The plug-in's own Bypass ----

TEST(ChainBypass, BandsAndMeterMoveAsWithoutBypass)
{
  Instance on, off;
  for (Instance* i : {&on, &off})
  {
    i->Set(kDeEsser, 45.0);
    i->Set(kProcess, 0.8);
  }
  on.Set(kBypass, 1.0);
  const auto inL = Voice(8192, 44100.0, 0.4, 2);
  const auto inR = Voice(8192, 44100.0, 0.3, 3);
  std::vector<double> onL, onR, offL, offR;
  on.Run(inL, inR, onL, onR);
  off.Run(inL, inR, offL, offR);
  for (size_t i = 0; i < inL.size(); ++i)
  {
    ASSERT_TRUE(SameBits(onL[i], inL[i]));
    ASSERT_TRUE(SameBits(onR[i], inR[i]));
  }
  EXPECT_EQ(DremolinInspector::DeEsserGain(*on.plug), DremolinInspector::DeEsserGain(*off.plug));
  EXPECT_EQ(DremolinInspector::Band350Gain(*on.plug), DremolinInspector::Band350Gain(*off.plug));
  EXPECT_EQ(DremolinInspector::Band2750Gain(*on.plug), DremolinInspector::Band2750Gain(*off.plug));
  EXPECT_EQ(DremolinInspector::MeterLevel(*on.plug), DremolinInspector::MeterLevel(*off.plug));
  EXPECT_EQ(DremolinInspector::TrebleZ(*on.plug), DremolinInspector::TrebleZ(*off.plug));
  EXPECT_EQ(DremolinInspector::SaturatedL(*on.plug), DremolinInspector::SaturatedL(*off.plug));
  EXPECT_LT(DremolinInspector::Band2750Gain(*on.plug), 1.0);
}

// The Bypass value is truncated toward zero: fractional values (a restored state may hold
// them) process, 1 bypasses.
TEST(ChainBypass, FractionalValuesProcess)
{
  struct Case
  {
    double value;
    bool on;
  };
  for (const Case c : {Case{0.0, false}, Case{0.5, false}, Case{0.999, false}, Case{1.0, true}})
  {
    Instance inst;
    inst.plug->GetParam(kBypass)->Set(c.value);
    const std::vector<double> in(256, 0.25);
    std::vector<double> outL, outR;
    inst.Run(in, in, outL, outR);
    EXPECT_EQ(outL.back() == 0.25 && outR.back() == 0.25, c.on) << c.value;
  }
}

// ---- A block of no frames ----

TEST(ChainBlock, NoFramesSetsUpButWritesNothing)
{
  Instance inst(48000.0);
  inst.Set(kOversample, 1.0);
  double in[2] = {0.5, 0.5}, out[2] = {7.0, 7.0};
  double* inp[2] = {&in[0], &in[1]};
  double* outp[2] = {&out[0], &out[1]};
  for (int n : {0, -5})
  {
    inst.plug->ProcessDoubleReplacing(inp, outp, n);
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(out[1], 7.0);
  }
  WDL_BesselFilterCoeffs expected;
  expected.Calc(0.2 / 16.0);
  for (const WDL_BesselFilterCoeffs* set :
       {&DremolinInspector::BesselL(*inst.plug), &DremolinInspector::BesselR(*inst.plug)})
  {
    EXPECT_EQ(set->mGain, expected.mGain);
    for (int k = 0; k < kBesselOrder; ++k)
      EXPECT_EQ(set->mCoeffs[k], expected.mCoeffs[k]);
  }
  const Biquad& d = DremolinInspector::DeEsserDetector(*inst.plug);
  EXPECT_EQ(d.type, kHighpass);
  EXPECT_EQ(d.Fc, 15000.0 / 48000.0);
  EXPECT_EQ(DremolinInspector::Band350Detector(*inst.plug).Fc, 350.0 / 48000.0);
  EXPECT_EQ(DremolinInspector::Band2750Detector(*inst.plug).Fc, 2750.0 / 48000.0);
  EXPECT_EQ(DremolinInspector::Band2750Detector(*inst.plug).type, kBandpass);
  // Nothing ran: the histories are as constructed.
  EXPECT_EQ(d.z1, 0.0);
  EXPECT_EQ(DremolinInspector::DeEsserGain(*inst.plug), 1.0);
}

// ---- Reset ----

TEST(ChainReset, ClearsTheOversamplingStagesAndNothingElse)
{
  Instance inst;
  inst.Set(kDeEsser, 30.0);
  const auto in = Voice(3000, 44100.0, 0.5, 4);
  std::vector<double> outL, outR;
  inst.Run(in, in, outL, outR);
  const auto before = DremolinInspector::Histories(*inst.plug);
  const double saturated = DremolinInspector::SaturatedL(*inst.plug);
  const WDL_BesselFilterCoeffs set = DremolinInspector::BesselL(*inst.plug);
  inst.plug->Reset();
  for (int s = 0; s < 4; ++s)
    for (double h : DremolinInspector::Stages(*inst.plug, s)->mHist)
      EXPECT_TRUE(h == 0.0 && !std::signbit(h));
  const auto after = DremolinInspector::Histories(*inst.plug);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(SameBits(before[i], after[i])) << "history " << i;
  EXPECT_EQ(DremolinInspector::SaturatedL(*inst.plug), saturated);
  EXPECT_EQ(DremolinInspector::BesselL(*inst.plug).mGain, set.mGain);
  EXPECT_EQ(DremolinInspector::Oversampling(*inst.plug), 4);
}

// ---- The plain oracle ----

struct OracleCase
{
  const char* name;
  double sampleRate;
  chaintest::ReferenceParams first, second;  // second applies from the middle block on
  int blockSize;
};

void PrintTo(const OracleCase& c, std::ostream* os)
{
  *os << c.name;
}

const OracleCase kOracleCases[] = {
    {"defaults", 44100.0, {}, {}, 512},
    {"process 1, 16x", 44100.0, {1.0, 0.0, 0.0, 0.0, 1.0}, {1.0, 0.0, 0.0, 0.0, 1.0}, 333},
    {"de-esser and output", 48000.0, {0.3, -6.0, 45.0, 0.0, 0.0}, {0.3, 7.5, 45.0, 0.0, 0.0}, 64},
    {"bypass on then off", 44100.0, {0.6, 3.0, 30.0, 1.0, 0.0}, {0.6, 3.0, 30.0, 0.0, 0.0}, 256},
    {"factor switch 4 to 16", 96000.0, {0.5, 0.0, 20.0, 0.0, 0.0}, {0.5, 0.0, 20.0, 0.0, 1.0}, 512},
    {"factor switch 16 to 4", 44100.0, {0.9, 0.0, 60.0, 0.0, 1.0}, {0.2, 0.0, 10.0, 0.0, 0.0}, 100},
    {"low rate 22.05k", 22050.0, {0.5, 0.0, 40.0, 0.0, 0.0}, {0.5, 0.0, 40.0, 0.0, 0.0}, 512},
};

class ChainOracle : public ::testing::TestWithParam<OracleCase>
{};

TEST_P(ChainOracle, RealChainGivesTheOraclesBits)
{
  const OracleCase& c = GetParam();
  Instance inst(c.sampleRate);
  chaintest::ReferenceChain ref(c.sampleRate);
  const size_t n = 12000;
  const auto inL = Voice(n, c.sampleRate, 0.6, 5);
  const auto inR = Voice(n, c.sampleRate, 0.45, 6);
  // The low-rate case is the one rate where the plug-in holds the de-esser's frequencies
  // below half the rate; the oracle does not, so compare only up to where they part.
  const bool lowRate = c.sampleRate < 44100.0;

  std::vector<double> out[2] = {std::vector<double>(n), std::vector<double>(n)};
  size_t pos = 0;
  int block = 0;
  while (pos < n)
  {
    const auto& p = pos < n / 2 ? c.first : c.second;
    inst.Set(p);
    ref.SetParams(p);
    const int frames = static_cast<int>(std::min<size_t>(c.blockSize, n - pos));
    double* in[2] = {const_cast<double*>(&inL[pos]), const_cast<double*>(&inR[pos])};
    double* o[2] = {&out[0][pos], &out[1][pos]};
    inst.plug->ProcessDoubleReplacing(in, o, frames);
    ref.BeginBlock();
    for (int k = 0; k < frames; ++k)
    {
      double rl, rr;
      ref.Frame(inL[pos + k], inR[pos + k], rl, rr);
      if (!lowRate)
      {
        ASSERT_TRUE(SameBits(out[0][pos + k], rl))
            << c.name << " frame " << pos + k << ": " << out[0][pos + k] << " vs " << rl;
        ASSERT_TRUE(SameBits(out[1][pos + k], rr)) << c.name << " frame " << pos + k;
      }
    }
    pos += frames;
    ++block;
  }
  if (lowRate)
  {
    // The de-esser's filters differ; both stay bounded, and the oracle's would not at 22.05k
    // in the long run. Here just check the plug-in's output stayed finite and bounded.
    for (const auto& o : out)
      for (double v : o)
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 10.0);
  }
  else
  {
    EXPECT_TRUE(SameBits(DremolinInspector::MeterLevel(*inst.plug), ref.meter.level));
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ChainOracle, ::testing::ValuesIn(kOracleCases));

// ---- Non-finite input ----

struct BurstCase
{
  const char* name;
  double value;
};

void PrintTo(const BurstCase& c, std::ostream* os)
{
  *os << c.name;
}

const BurstCase kBursts[] = {
    {"NaN", kNaN},        {"+inf", kInf},
    {"-inf", -kInf},      {"+1e300", 1e300},
    {"-1e300", -1e300},   {"-largest double", -std::numeric_limits<double>::max()},
    {"alternating", 0.0},  // NaN, +inf, -1e300, ... in turn
};

class ChainGuard : public ::testing::TestWithParam<BurstCase>
{};

double BurstSample(const BurstCase& c, int i)
{
  if (c.value != 0.0 || std::isnan(c.value))
    return c.value;
  const double cycle[] = {kNaN, kInf, -1e300, -kInf, 1e300};
  return cycle[i % 5];
}

TEST_P(ChainGuard, HistoriesStayFiniteAndBandsActAgainAsFresh)
{
  const BurstCase& c = GetParam();
  for (double factor : {0.0, 1.0})
  {
    Instance hit, fresh;
    for (Instance* i : {&hit, &fresh})
    {
      i->Set(kDeEsser, 40.0);
      i->Set(kProcess, 1.0);
      i->Set(kOversample, factor);
    }
    // Some audio, a burst of bad samples in one channel, then silence long enough for every
    // gain state to release fully.
    std::vector<double> outL, outR;
    const auto pre = Voice(4000, 44100.0, 0.5, 7);
    hit.Run(pre, pre, outL, outR);
    std::vector<double> burstL(64), burstR(64, 0.1);
    for (int i = 0; i < 64; ++i)
      burstL[i] = BurstSample(c, i);
    hit.Run(burstL, burstR, outL, outR);
    for (double h : DremolinInspector::Histories(*hit.plug))
      ASSERT_TRUE(std::isfinite(h)) << c.name;

    const std::vector<double> silence(44100, 0.0);
    hit.Run(silence, silence, outL, outR);
    // Finite again within a few milliseconds of ordinary audio.
    for (size_t i = 44; i < outL.size(); ++i)
      ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << c.name << " frame " << i;
    for (double h : DremolinInspector::Histories(*hit.plug))
      ASSERT_TRUE(std::isfinite(h)) << c.name;

    // The bands now follow a signal exactly as a fresh instance's do.
    const auto voice = Voice(20000, 44100.0, 0.6, 8);
    std::vector<double> fL, fR;
    fresh.Run(silence, silence, fL, fR);
    double minG = 1.0, energyHit = 0.0, energyFresh = 0.0;
    for (size_t pos = 0; pos < voice.size(); pos += 256)
    {
      std::vector<double> chunk(voice.begin() + pos,
                                voice.begin() + std::min(voice.size(), pos + 256));
      hit.Run(chunk, chunk, outL, outR);
      fresh.Run(chunk, chunk, fL, fR);
      ASSERT_EQ(DremolinInspector::DeEsserGain(*hit.plug),
                DremolinInspector::DeEsserGain(*fresh.plug))
          << c.name;
      ASSERT_EQ(DremolinInspector::Band350Gain(*hit.plug),
                DremolinInspector::Band350Gain(*fresh.plug))
          << c.name;
      ASSERT_EQ(DremolinInspector::Band2750Gain(*hit.plug),
                DremolinInspector::Band2750Gain(*fresh.plug))
          << c.name;
      minG = std::min(minG, DremolinInspector::DeEsserGain(*hit.plug));
      for (size_t i = 0; i < outL.size(); ++i)
      {
        energyHit += outL[i] * outL[i];
        energyFresh += fL[i] * fL[i];
      }
    }
    EXPECT_LT(minG, 0.5) << c.name;
    // The tone sections still carry slowly decaying traces of the earlier audio; the output
    // is the fresh instance's but for those.
    EXPECT_NEAR(energyHit / energyFresh, 1.0, 0.01) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Bursts, ChainGuard, ::testing::ValuesIn(kBursts));

}  // namespace
