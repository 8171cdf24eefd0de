// One channel's oversampled saturation: silence, settled constants, the impulse in its own
// frame, the small-signal slope, non-finite input, residuals and a factor switch.
#include "IPlugExamples/Dremolin/TapeColorStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Coeffs/tapecolor_table.h"
#include "tests/support/FilterResponse.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Channel
{
  explicit Channel(int factor) : factor(factor) { set.Calc(TapeColorStage::Alpha(factor)); }
  double Process(double x) { return TapeColorStage::Process(x, factor, set, up, down); }
  bool HistoriesFinite() const
  {
    for (int k = 0; k < kBesselHistory; ++k)
      if (!std::isfinite(up.mHist[k]) || !std::isfinite(down.mHist[k]))
        return false;
    return true;
  }
  int factor;
  WDL_BesselFilterCoeffs set;
  BesselFilterState up, down;
};

class TapeColorAtFactor : public ::testing::TestWithParam<int>
{};

TEST_P(TapeColorAtFactor, SilenceGivesPositiveZeroEverywhere)
{
  Channel ch(GetParam());
  for (int n = 0; n < 64; ++n)
  {
    const double out = ch.Process(0.0);
    ASSERT_TRUE(out == 0.0 && !std::signbit(out));
  }
  for (int k = 0; k < kBesselHistory; ++k)
  {
    EXPECT_TRUE(ch.up.mHist[k] == 0.0 && !std::signbit(ch.up.mHist[k]));
    EXPECT_TRUE(ch.down.mHist[k] == 0.0 && !std::signbit(ch.down.mHist[k]));
  }
}

TEST_P(TapeColorAtFactor, ConstantSettlesOnTheCurveWithReversedSign)
{
  struct Case
  {
    double in;
    double approx;
  };
  for (const Case c : {Case{1.0, -0.128766}, Case{-1.0, 0.128766}, Case{0.1, -0.0169846},
                       Case{10.0, -0.375185}, Case{-3.0, 0.250666}})
  {
    Channel ch(GetParam());
    double out = 0.0;
    for (int n = 0; n < 3000; ++n)
      out = ch.Process(c.in);
    const double curve = -std::copysign(ClipTableLookup(c.in), c.in);
    EXPECT_NEAR(out, curve, std::fabs(curve) * 1e-5) << "input " << c.in;
    EXPECT_NEAR(out, c.approx, std::fabs(c.approx) * 1e-5) << "input " << c.in;
  }
}

TEST_P(TapeColorAtFactor, SmallSineComesOutAtTheCurvesSlopeInverted)
{
  Channel ch(GetParam());
  testsupport::SineMeasure how;
  how.amplitude = 1e-4;
  const auto r =
      testsupport::measureResponse([&](double x) { return ch.Process(x); }, 1000.0, 44100.0, how);
  EXPECT_NEAR(r.magnitude, 0.172, 0.0015);
  // Small signals pass linearly: the curve's slope with the sign reversed, through both
  // stages at the raised rate.
  const int factor = GetParam();
  std::vector<double> den = {1.0};
  for (double c : ch.set.mCoeffs)
    den.push_back(-c);
  const auto stage = testsupport::responseOf({ch.set.mGain}, den, 1000.0, 44100.0 * factor);
  double expectedPhase = 180.0 + 2.0 * stage.phaseDeg;
  EXPECT_NEAR(r.phaseDeg, expectedPhase, 0.05);
  const double slope = 0.0051002656 * 101.97000122070312 / 3.0;
  EXPECT_NEAR(r.magnitude, slope * stage.magnitude * stage.magnitude, 2e-4);
}

TEST_P(TapeColorAtFactor, NonFiniteInputLeavesEverythingFinite)
{
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300, -1e300})
  {
    Channel ch(GetParam());
    for (int n = 0; n < 100; ++n)
      ch.Process(0.3 * std::sin(n * 0.1));
    for (int n = 0; n < 10; ++n)
      EXPECT_TRUE(std::isfinite(ch.Process(bad)));
    EXPECT_TRUE(ch.HistoriesFinite());
    double out = 0.0;
    for (int n = 0; n < 3000; ++n)
      out = ch.Process(1.0);
    EXPECT_NEAR(out, -0.128766, 1e-5);
  }
}

TEST_P(TapeColorAtFactor, ResidualAfterSignalHasNoSubnormals)
{
  Channel ch(GetParam());
  for (int n = 0; n < 500; ++n)
    ch.Process(0.5 * std::sin(2.0 * kPi * 440.0 * n / 44100.0));
  double out = 1.0;
  for (int n = 0; n < 20000; ++n)
  {
    out = ch.Process(0.0);
    ASSERT_NE(std::fpclassify(out), FP_SUBNORMAL);
  }
  // It sinks to a tiny residual that sustains itself, never to a subnormal.
  EXPECT_LT(std::fabs(out), GetParam() == 4 ? 1e-13 : 1e-8);
  for (int k = 0; k < kBesselHistory; ++k)
  {
    EXPECT_NE(std::fpclassify(ch.up.mHist[k]), FP_SUBNORMAL);
    EXPECT_NE(std::fpclassify(ch.down.mHist[k]), FP_SUBNORMAL);
  }
}

INSTANTIATE_TEST_SUITE_P(Factors, TapeColorAtFactor, ::testing::Values(4, 16));

// A unit impulse reaches the output in its own frame through sub-sample 0.
TEST(TapeColorStage, ImpulseInItsOwnFrame)
{
  struct Case
  {
    int factor;
    double expected;
    double tolerance;
  };
  for (const Case c : {Case{4, -1.72e-06, 0.01e-06}, Case{16, -2.2e-16, 0.1e-16}})
  {
    Channel ch(c.factor);
    EXPECT_NEAR(ch.Process(1.0), c.expected, c.tolerance) << "factor " << c.factor;
  }
}

// The factor enters as sub-sample count, gain after the up stage, and alpha; a switch keeps
// the histories and runs the new set and count from the next frame.
TEST(TapeColorStage, FactorSwitchKeepsHistories)
{
  Channel a(4);
  for (int n = 0; n < 200; ++n)
    a.Process(0.2 * std::sin(n * 0.05));

  Channel b(16);
  b.up = a.up;
  b.down = a.down;
  const BesselFilterState upBefore = a.up, downBefore = a.down;

  // By hand: the first frame after the switch, with the 16x set from a's histories.
  BesselFilterState up = upBefore, down = downBefore;
  double expected = 0.0;
  for (int j = 0; j < 16; ++j)
  {
    const double u = up.Process(j == 0 ? 0.25 : 0.0, b.set);
    const double s = std::copysign(std::fabs(ClipTableLookup(u * 16.0)), -(u * 16.0));
    const double v = down.Process(s, b.set);
    if (j == 0)
      expected = v;
  }
  EXPECT_EQ(b.Process(0.25), expected);
  for (int k = 0; k < kBesselHistory; ++k)
  {
    EXPECT_EQ(b.up.mHist[k], up.mHist[k]);
    EXPECT_EQ(b.down.mHist[k], down.mHist[k]);
  }
}

// The flush keeps the stages finite, but a run of non-finite input at 16x makes the up
// stage's history grow (each flushed output acts like a kick of the recursion, whose gain is
// about 1 / g = 1.1e8) until it overflows; the flushed overflows then keep it at the top of
// the double range for good. WithinSingleRange tells; a reset recovers. At 4x the same run
// decays.
TEST(TapeColorStage, RunOfNonFiniteInputCanLeaveSingleRange)
{
  struct Case
  {
    int factor;
    bool withinAfterRun;
  };
  for (const Case c : {Case{4, true}, Case{16, false}})
  {
    Channel ch(c.factor);
    for (int n = 0; n < 2000; ++n)
      ch.Process(0.5 * std::sin(n * 0.07));
    for (int n = 0; n < 64; ++n)
      ch.Process(std::numeric_limits<double>::quiet_NaN());
    for (int n = 0; n < 44100; ++n)
      ch.Process(0.0);
    EXPECT_TRUE(ch.HistoriesFinite());
    EXPECT_EQ(ch.up.WithinSingleRange(), c.withinAfterRun) << "factor " << c.factor;
    EXPECT_TRUE(ch.down.WithinSingleRange());
    if (!ch.up.WithinSingleRange())
      ch.up.Reset();
    double out = 0.0;
    for (int n = 0; n < 3000; ++n)
      out = ch.Process(1.0);
    EXPECT_NEAR(out, -0.128766, 1e-5) << "factor " << c.factor;
  }
}

TEST(TapeColorStage, FactorBelowOneRunsNothing)
{
  WDL_BesselFilterCoeffs set;
  set.Calc(0.05);
  BesselFilterState up, down;
  up.mHist[0] = 0.5;
  EXPECT_EQ(TapeColorStage::Process(1.0, 0, set, up, down), 0.0);
  EXPECT_EQ(up.mHist[0], 0.5);
}

}  // namespace
