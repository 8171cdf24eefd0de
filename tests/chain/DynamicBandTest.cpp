// The dynamic bands: frame constants, thresholds, level and gain computer, ballistics, the
// design's steady states on sines, and the frequency limit at low sample rates.
#include "IPlugExamples/Dremolin/DynamicBand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Coeffs/Biquad.h"
#include "tests/support/FilterResponse.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The three bands with storage of their own, run as the chain runs them.
struct Bands
{
  Biquad detector[kNumDynamicBands];
  Biquad filterL[kNumDynamicBands];
  Biquad filterR[kNumDynamicBands];
  double gain[kNumDynamicBands] = {1.0, 1.0, 1.0};

  DynamicBand View(int b, double sampleRate, double deEsser, double process)
  {
    const DynamicBandRow& row = kDynamicBandRows[b];
    const double control = row.thresholdControl == kThresholdFromDeEsser ? deEsser : process;
    return DynamicBand(row, sampleRate, control, detector[b], filterL[b], filterR[b], gain[b]);
  }

  // Runs n frames of a signal in both channels; calls watch after every frame.
  template <class Signal, class Watch>
  void Run(double sampleRate, double deEsser, double process, long n, Signal signal, Watch watch,
           long start = 0)
  {
    const int block = 512;
    for (long done = 0; done < n;)
    {
      DynamicBand bands[kNumDynamicBands] = {View(0, sampleRate, deEsser, process),
                                             View(1, sampleRate, deEsser, process),
                                             View(2, sampleRate, deEsser, process)};
      for (DynamicBandIndex b : kDetectorSetupOrder)
        bands[b].SetupDetector();
      for (int k = 0; k < block && done < n; ++k, ++done)
      {
        const double x = signal(start + done);
        for (DynamicBand& band : bands)
          band.Process(x, x);
        watch(*this);
      }
    }
  }
};

auto Sine(double amplitude, double freq, double sampleRate)
{
  return [=](long n) { return amplitude * std::sin(2.0 * kPi * freq * n / sampleRate); };
}

// Frame constants at 44.1 kHz: attack and release per sample.
struct RateCase
{
  DynamicBandIndex band;
  double att;
  double inverseRel;
  int samplesFromHalfToOne;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
  *os << "band " << c.band;
}

class BandRates : public ::testing::TestWithParam<RateCase>
{};

TEST_P(BandRates, AttackAndReleaseAt44k1)
{
  const RateCase& c = GetParam();
  Bands s;
  DynamicBand band = s.View(c.band, 44100.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(band.Attack(), c.att);
  EXPECT_DOUBLE_EQ(1.0 / band.Release(), c.inverseRel);

  // Release from 0.5 back to 1.0 at the constant rate.
  double G = 0.5;
  int n = 0;
  while (G < 1.0 && n < 100000)
  {
    G = DynamicBand::Ballistics(G, 1.0, band.Attack(), band.Release());
    ++n;
  }
  EXPECT_EQ(G, 1.0);
  EXPECT_EQ(n, c.samplesFromHalfToOne);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BandRates,
    ::testing::Values(RateCase{kDeEsserBand, 0.9775794252591526, 1.0004536175925862, 1529},
                      RateCase{kBand350, 0.9775794252591526, 1.00022678308101, 3057},
                      RateCase{kBand2750, 0.9775794252591526, 1.00022678308101, 3057}));

TEST(BandRates, AttackFromOneToAnEighthIn92Samples)
{
  Bands s;
  DynamicBand band = s.View(kDeEsserBand, 44100.0, 0.0, 0.0);
  double G = 1.0;
  int n = 0;
  while (G > 0.125)
  {
    G = DynamicBand::Ballistics(G, 0.125, band.Attack(), band.Release());
    ++n;
  }
  EXPECT_EQ(n, 92);
}

TEST(BandConstants, LevelCoefficientUsesTheDecimalConstant)
{
  Bands s;
  for (double sr : {44100.0, 48000.0, 96000.0})
    EXPECT_EQ(s.View(kBand350, sr, 0.0, 0.0).LevelCoeff(), std::exp(-62.83185307 / sr));
  // The decimal constant, not 20 pi, decides the last bits.
  EXPECT_NE(std::exp(-62.83185307 / 44100.0), std::exp(-20.0 * kPi / 44100.0));
}

// Thresholds: (control x factor1) x factor2 level units, exp(thrK / K).
struct ThresholdCase
{
  DynamicBandIndex band;
  double deEsser;
  double process;
  double thr;
  double tolerance;
};

void PrintTo(const ThresholdCase& c, std::ostream* os)
{
  *os << "band " << c.band << ", De-Esser " << c.deEsser << ", Process " << c.process;
}

class BandThreshold : public ::testing::TestWithParam<ThresholdCase>
{};

TEST_P(BandThreshold, FollowsItsControl)
{
  const ThresholdCase& c = GetParam();
  Bands s;
  DynamicBand band = s.View(c.band, 44100.0, c.deEsser, c.process);
  EXPECT_NEAR(band.Threshold(), c.thr, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, BandThreshold,
    ::testing::Values(
        ThresholdCase{kDeEsserBand, 0.0, 1.0, 1.0, 0.0},
        ThresholdCase{kDeEsserBand, 60.0, 0.0, std::exp2(-15.0), 2e-8 * std::exp2(-15.0)},
        ThresholdCase{kDeEsserBand, 30.0, 0.0, std::exp2(-7.5), 2e-8 * std::exp2(-7.5)},
        ThresholdCase{kBand350, 60.0, 0.0, 1.0, 0.0},
        ThresholdCase{kBand350, 0.0, 1.0, std::exp2(-8.75), 2e-8 * std::exp2(-8.75)},
        ThresholdCase{kBand2750, 0.0, 0.25, std::exp2(-8.75 / 4), 2e-8}));

TEST(BandThreshold, ProductsInTheStatedOrder)
{
  Bands s;
  // (p * -35.0) * 1.5 and p * (-35.0 * 1.5) differ in the last bit for this p.
  const double p = 0.03;
  ASSERT_NE((p * -35.0) * 1.5, p * (-35.0 * 1.5));
  EXPECT_EQ(s.View(kBand2750, 44100.0, 0.0, p).ThresholdLevel(), (p * -35.0) * 1.5);
  EXPECT_EQ(s.View(kDeEsserBand, 44100.0, 41.3, 0.0).ThresholdLevel(), 41.3 * -1.5);
  // At 0 the threshold level is -0.0 and the threshold exactly 1.
  const double zero = s.View(kDeEsserBand, 44100.0, 0.0, 0.0).ThresholdLevel();
  EXPECT_TRUE(zero == 0.0 && std::signbit(zero));
}

TEST(BandGainComputer, FourToOneWithAHardKnee)
{
  const double thr = std::exp2(-7.5);
  const double thrK = 30.0 * -1.5;
  // 16 x threshold gives (1/16)^0.75 = 0.125.
  EXPECT_NEAR(DynamicBand::TargetGain(16.0 * thr, thr, thrK), 0.125, 1e-8);
  EXPECT_NEAR(DynamicBand::TargetGain(2.0 * thr, thr, thrK), std::pow(0.5, 0.75), 1e-8);
  EXPECT_EQ(DynamicBand::TargetGain(thr, thr, thrK), 1.0);
  EXPECT_EQ(DynamicBand::TargetGain(0.5 * thr, thr, thrK), 1.0);
  EXPECT_EQ(DynamicBand::TargetGain(kNaN, thr, thrK), 1.0);

  // From G = 1, one frame at 16 x threshold falls by the attack factor only.
  Bands s;
  DynamicBand band = s.View(kDeEsserBand, 44100.0, 30.0, 0.0);
  const double g =
      DynamicBand::TargetGain(16.0 * band.Threshold(), band.Threshold(), band.ThresholdLevel());
  EXPECT_EQ(DynamicBand::Ballistics(1.0, g, band.Attack(), band.Release()), 0.9775794252591526);
}

TEST(BandLevel, FollowsPositiveExcursionsWithoutMemory)
{
  const double w = std::exp(-62.83185307 / 44100.0);
  struct Case
  {
    double x;
    double e;
  };
  for (const Case c : {Case{0.5, 0.5}, Case{0.0015, 0.0015}, Case{0.0, 0.0}})
    EXPECT_EQ(DynamicBand::Level(c.x, w), c.e) << c.x;
  // Below 1 - w the level is sqrt(t + w t), t = (1 - w) x.
  const double x = 1e-4;
  const double t = (1.0 - w) * x;
  EXPECT_EQ(DynamicBand::Level(x, w), std::sqrt(t + w * t));
  EXPECT_LT(DynamicBand::Level(1.4e-3, w), 0.002);
  EXPECT_TRUE(std::isnan(DynamicBand::Level(-0.5, w)));
}

TEST(BandBallistics, EdgeCases)
{
  const double att = 0.9, rel = 0.99;
  EXPECT_EQ(DynamicBand::Ballistics(1.0, 0.95, att, rel), 0.95);  // reaches a near target
  EXPECT_EQ(DynamicBand::Ballistics(1.0, 0.1, att, rel), 0.9);    // limited by the attack
  EXPECT_EQ(DynamicBand::Ballistics(0.5, 1.0, att, rel), 0.5 / rel);
  EXPECT_EQ(DynamicBand::Ballistics(0.999, 1.0, att, rel), 1.0);  // stops at the target
  EXPECT_EQ(DynamicBand::Ballistics(kNaN, 0.7, att, rel), 0.7);   // a NaN state takes g
  EXPECT_TRUE(std::isnan(DynamicBand::Ballistics(0.7, kNaN, att, rel)));
}

// The design's steady states: 10 kHz at 0.1 with De-Esser 30 holds the de-esser's G at
// 0.19..0.20; 1 kHz at 0.1 with Process 1 holds both EQ bands near 0.12.
struct SteadyCase
{
  const char* name;
  double freq;
  double deEsser;
  double process;
  double lo[kNumDynamicBands];
  double hi[kNumDynamicBands];
};

void PrintTo(const SteadyCase& c, std::ostream* os)
{
  *os << c.name;
}

class BandSteadyState : public ::testing::TestWithParam<SteadyCase>
{};

TEST_P(BandSteadyState, HoldsTheGainRange)
{
  const SteadyCase& c = GetParam();
  Bands s;
  double lo[kNumDynamicBands] = {2, 2, 2}, hi[kNumDynamicBands] = {-1, -1, -1};
  long frame = 0;
  const long settle = 44100 / 2;
  s.Run(44100.0, c.deEsser, c.process, 44100, Sine(0.1, c.freq, 44100.0), [&](const Bands& b) {
    if (++frame > settle)
      for (int i = 0; i < kNumDynamicBands; ++i)
      {
        lo[i] = std::min(lo[i], b.gain[i]);
        hi[i] = std::max(hi[i], b.gain[i]);
      }
  });
  for (int i = 0; i < kNumDynamicBands; ++i)
  {
    EXPECT_GE(lo[i], c.lo[i]) << c.name << " band " << i;
    EXPECT_LE(hi[i], c.hi[i]) << c.name << " band " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sines, BandSteadyState,
    ::testing::Values(
        SteadyCase{"10k de-esser 30", 10000.0, 30.0, 0.0, {0.19, 1.0, 1.0}, {0.20, 1.0, 1.0}},
        SteadyCase{"1k process 1", 1000.0, 0.0, 1.0, {1.0, 0.11, 0.11}, {1.0, 0.13, 0.13}}));

TEST(BandPathFilters, GainIsTwentyFourDecibelsTimesGMinusOne)
{
  Bands s;
  s.gain[kDeEsserBand] = 0.5;
  DynamicBand band = s.View(kDeEsserBand, 44100.0, 60.0, 0.0);
  band.SetupDetector();
  band.Process(0.0, 0.0);  // silence: g = 1, G releases one step
  const double G = s.gain[kDeEsserBand];
  EXPECT_EQ(G, 0.5 / band.Release());
  for (const Biquad* f : {&s.filterL[kDeEsserBand], &s.filterR[kDeEsserBand]})
  {
    EXPECT_EQ(f->type, kHighShelf);
    EXPECT_EQ(f->Fc, 16000.0 / 44100.0);
    EXPECT_EQ(f->peakGain, G * 24.0 + (-24.0));
  }
  EXPECT_EQ(s.detector[kDeEsserBand].type, kHighpass);
  EXPECT_EQ(s.detector[kDeEsserBand].Fc, 15000.0 / 44100.0);
  EXPECT_EQ(s.detector[kDeEsserBand].Q, 1.0);
}

TEST(BandRows, TheTable)
{
  struct Row
  {
    int dType;
    double dFreq, dQ;
    int fType;
    double fFreq, fQ;
    double rel;
  };
  const Row expected[kNumDynamicBands] = {
      {kHighpass, 15000.0, 1.0, kHighShelf, 16000.0, 1.0, 0.05},
      {kBandpass, 350.0, 2.0, kPeak, 350.0, 3.0, 0.1},
      {kBandpass, 2750.0, 2.0, kPeak, 2750.0, 3.0, 0.1},
  };
  for (int i = 0; i < kNumDynamicBands; ++i)
  {
    const DynamicBandRow& r = kDynamicBandRows[i];
    EXPECT_EQ(r.detectorType, expected[i].dType);
    EXPECT_EQ(r.detectorFreq, expected[i].dFreq);
    EXPECT_EQ(r.detectorQ, expected[i].dQ);
    EXPECT_EQ(r.filterType, expected[i].fType);
    EXPECT_EQ(r.filterFreq, expected[i].fFreq);
    EXPECT_EQ(r.filterQ, expected[i].fQ);
    EXPECT_EQ(r.releaseTime, expected[i].rel);
  }
  EXPECT_EQ(kDetectorSetupOrder[0], kDeEsserBand);
  EXPECT_EQ(kDetectorSetupOrder[1], kBand2750);
  EXPECT_EQ(kDetectorSetupOrder[2], kBand350);
}

TEST(BandSilence, DcGivesNoLastingReduction)
{
  Bands s;
  s.Run(
      44100.0, 60.0, 1.0, 44100, [](long) { return 0.5; }, [](const Bands&) {});
  for (double g : s.gain)
    EXPECT_EQ(g, 1.0);
}

// Low sample rates: every filter frequency is held at 0.4 of the rate, which leaves every
// rate from 44.1 kHz up untouched, keeps all filters stable down to 8 kHz, and the
// de-esser still reacts to sibilance near the top of the band.
TEST(BandLowRates, FrequenciesHeldBelowHalfTheRate)
{
  for (double sr : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    for (const DynamicBandRow& r : kDynamicBandRows)
    {
      EXPECT_EQ(DynamicBand::NormalisedFreq(r.detectorFreq, sr), r.detectorFreq / sr);
      EXPECT_EQ(DynamicBand::NormalisedFreq(r.filterFreq, sr), r.filterFreq / sr);
    }
  EXPECT_EQ(DynamicBand::NormalisedFreq(15000.0, 32000.0), 0.4);
  EXPECT_EQ(DynamicBand::NormalisedFreq(16000.0, 22050.0), 0.4);
  EXPECT_EQ(DynamicBand::NormalisedFreq(2750.0, 8000.0), 2750.0 / 8000.0);
}

class BandLowRate : public ::testing::TestWithParam<double>
{};

TEST_P(BandLowRate, StableFiltersAndTheDeEsserStillActs)
{
  const double sr = GetParam();
  Bands s;
  double minGain = 1.0;
  bool finite = true;
  // Sibilance-like: a tone near 0.35 of the rate.
  s.Run(sr, 40.0, 0.0, static_cast<long>(sr / 2), Sine(0.1, 0.35 * sr, sr), [&](const Bands& b) {
    minGain = std::min(minGain, b.gain[kDeEsserBand]);
    for (int i = 0; i < kNumDynamicBands; ++i)
      finite = finite && std::isfinite(b.detector[i].z1) && std::isfinite(b.filterL[i].z1);
  });
  EXPECT_TRUE(finite);
  EXPECT_LT(minGain, 0.5);
  for (int i = 0; i < kNumDynamicBands; ++i)
  {
    const Biquad& d = s.detector[i];
    const Biquad& f = s.filterL[i];
    EXPECT_TRUE(testsupport::isStable({1.0, d.b1, d.b2})) << "detector " << i;
    EXPECT_TRUE(testsupport::isStable({1.0, f.b1, f.b2})) << "path filter " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, BandLowRate, ::testing::Values(8000.0, 11025.0, 22050.0, 32000.0));

// Non-finite input: the band's guard reports it and clears exactly what went bad.
TEST(BandGuard, ClearsNonFiniteHistoriesAndGain)
{
  for (double bad : {kNaN, kInf, -kInf, 1e300, -1e300})
  {
    Bands s;
    s.Run(44100.0, 30.0, 1.0, 2000, Sine(0.1, 9000.0, 44100.0), [](const Bands&) {});
    DynamicBand band = s.View(kDeEsserBand, 44100.0, 30.0, 1.0);
    band.SetupDetector();
    EXPECT_TRUE(band.IsFinite());
    band.Process(bad, bad);
    // Run the path filters as the chain does, so they take up whatever the gain gave them.
    s.filterL[kDeEsserBand].processSample(0.1f);
    s.filterR[kDeEsserBand].processSample(0.1f);
    EXPECT_FALSE(band.IsFinite()) << bad;
    band.ClearNonFinite();
    EXPECT_TRUE(band.IsFinite()) << bad;
    const double G = s.gain[kDeEsserBand];
    EXPECT_TRUE(G > 0.0 && G <= 1.0) << bad;
  }
}

}  // namespace
