// Meter ballistics (VUClass) and the one-pole control smoother (ParamSmoother).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Coeffs/NumSmooth.h"
#include "Coeffs/Smooth.h"
#include "Coeffs/VUClass.h"

namespace {

// The per-step factor: 99 % of the way in 0.3 s.
double vuFactor(double sampleRate)
{
  // 4.60517 is ln 100, so sampleRate * 0.3 steps multiply the remaining gap by 1/100. At 44100 Hz
  // that is 13230 steps.
  return std::exp(-4.60517018599 / (sampleRate * 0.3));
}

TEST(VUClass, StartsFullAndDecaysToOnePercentIn300ms)
{
  struct Case
  {
    double rate;
    int steps;  // 0.3 s worth
  };
  const Case cases[] = {{44100.0, 13230},  {48000.0, 14400}, {96000.0, 28800}, {8000.0, 2400},
                        {22050.0, 6615},   {32000.0, 9600},  {88200.0, 26460}, {176400.0, 52920},
                        {192000.0, 57600}, {16000.0, 4800}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.rate);
    VUClass vu;
    EXPECT_EQ(vu.level, 1.0);
    const double k = vuFactor(c.rate);
    // With zero input the target is zero and the step reduces to level * k. Starting from 1.0, the
    // first result is k itself, without rounding.
    EXPECT_EQ(vu.Process(0.0, c.rate), k);  // 1.0 * k exactly
    double prev = k;
    for (int n = 2; n <= c.steps; ++n)
    {
      const double l = vu.Process(0.0, c.rate);
      ASSERT_LT(l, prev);
      prev = l;
    }
    // The tolerance covers the rounding gathered over thousands of multiplications and the
    // shortened logarithm in the factor.
    EXPECT_NEAR(vu.level, 0.01, 1e-11);
  }
}

TEST(VUClass, TargetsAboveWhileRisingAndBelowOtherwise)
{
  const double rate = 44100.0, k = vuFactor(rate);
  struct Case
  {
    double level, input, target;
  };
  // The direction comes from comparing the magnitude of the input with the level before the step.
  // From 0.2 with input 0.5 the target is 0.50625; from 0.5 with input 0.2 it is 0.1975.
  const Case cases[] = {
      {0.2, 0.5, 0.5 * 1.0125},   // rising
      {0.2, -0.5, 0.5 * 1.0125},  // the magnitude counts
      {0.5, 0.2, 0.2 * 0.9875},   // falling
      {0.5, 0.5, 0.5 * 0.9875},   // equal: falls
      {0.5, -0.5, 0.5 * 0.9875}, {0.0, 0.0, 0.0},
  };
  for (const auto& c : cases)
  {
    VUClass vu;
    vu.level = c.level;
    EXPECT_EQ(vu.Process(c.input, rate), k * (c.level - c.target) + c.target)
        << c.level << " " << c.input;
  }
  VUClass at;
  // At equality the target is 0.49375, so the meter moves down although the input matches the
  // level.
  at.level = 0.5;
  EXPECT_LT(at.Process(0.5, rate), 0.5);
}

TEST(VUClass, NegativeInputActsLikeItsMagnitude)
{
  VUClass pos, neg;
  for (int n = 0; n < 5000; ++n)
  {
    const double x = 0.8 * std::sin(0.01 * n) * std::exp(-0.0005 * n);
    ASSERT_EQ(pos.Process(std::fabs(x), 48000.0), neg.Process(-std::fabs(x), 48000.0)) << n;
  }
}

TEST(VUClass, SteadyInputKeepsSwingingAroundIt)
{
  const double rate = 44100.0, x = 0.3;
  VUClass vu;
  // Three seconds is ten spans of 0.3 s, enough for the starting level of 1.0 to fade and for the
  // meter to reach its swing around the input.
  for (int n = 0; n < 3 * 44100; ++n)
    vu.Process(x, rate);
  // The target lies 1.25 % beyond the input, so a step that crosses it overshoots by less than (1
  // - k) times that distance. Here this is about 1.3e-6.
  const double step = (1.0 - vuFactor(rate)) * 0.0125 * x;
  double prevSide = vu.level - x;
  for (int n = 0; n < 200; ++n)
  {
    const double l = vu.Process(x, rate);
    ASSERT_NE(l, x);
    ASSERT_LT(std::fabs(l - x), step) << n;
    // A negative product means that this sample and the previous one lie on opposite sides of the
    // input.
    ASSERT_LT((l - x) * prevSide, 0.0) << n;  // alternately above and below
    prevSide = l - x;
  }
}

TEST(VUClass, NotANumberSticks)
{
  // The level feeds the next step, so one NaN persists through valid input until level is assigned
  // again.
  VUClass vu;
  EXPECT_TRUE(std::isnan(vu.Process(std::numeric_limits<double>::quiet_NaN(), 44100.0)));
  for (int n = 0; n < 10; ++n)
    EXPECT_TRUE(std::isnan(vu.Process(0.5, 44100.0)));
}

TEST(ParamSmoother, NewSmootherPassesInputThrough)
{
  ParamSmoother s;
  EXPECT_EQ(s.a, 1.0);
  EXPECT_EQ(s.b, 0.0);
  EXPECT_EQ(s.z, 0.0);
  // With a = 1 and b = 0 the old state is multiplied away, so even 1e300 leaves no trace in the
  // 1e-310 that follows it.
  for (double x : {0.5, -3.25, 1e300, 1e-310, 0.0, 0.7})
  {
    EXPECT_EQ(s.Process(x), x);
    EXPECT_EQ(s.z, x);
  }
}

TEST(ParamSmoother, SetFreqWeights)
{
  struct Case
  {
    double freq, rate;
  };
  const Case cases[] = {{1.0, 44100.0},  {1.0, 48000.0},  {1.0, 88200.0}, {1.0, 96000.0},
                        {1.0, 176400.0}, {1.0, 192000.0}, {1.0, 22050.0}, {1.0, 11025.0},
                        {3.0, 44100.0},  {7.0, 48000.0},  {50.0, 8000.0}, {0.0, 44100.0}};
  for (const auto& c : cases)
  {
    ParamSmoother s;
    s.z = 0.123;
    s.SetFreq(c.freq, c.rate);
    // The frequency is divided by the rate before the multiplication. The exact comparison depends
    // on that grouping.
    EXPECT_EQ(s.b, std::exp((c.freq / c.rate) * -6.283185307179586));
    // The weights sum to one, so a constant input is approached at its own value, without gain.
    EXPECT_EQ(s.a, 1.0 - s.b);
    EXPECT_EQ(s.z, 0.123);  // never touched
  }
  ParamSmoother hold;
  // A frequency of zero gives b = exp(0) = 1 and a = 0: the smoother ignores its input and holds
  // z.
  hold.SetFreq(0.0, 44100.0);
  EXPECT_EQ(hold.b, 1.0);
  EXPECT_EQ(hold.a, 0.0);
  hold.z = 0.4;
  for (int n = 0; n < 100; ++n)
    EXPECT_EQ(hold.Process(0.9), 0.4);
}

TEST(ParamSmoother, StepResponseFollowsOneMinusBToTheN)
{
  const double rate = 44100.0, v = 0.75;
  ParamSmoother s;
  s.SetFreq(1.0, rate);
  for (int n = 1; n <= 44100; ++n)
  {
    const double z = s.Process(v);
    if (n % 997 == 0 || n == 1)
    {
      // Starting from zero, the gap to v shrinks by b on each step, which gives v * (1 - b^n). The
      // sparse check still reaches far into the second of samples.
      ASSERT_NEAR(z, v * (1.0 - std::pow(s.b, n)), 1e-12) << n;
    }
  }
  // One time constant, 1 / (2 pi) s at 1 Hz, leaves 1/e of the gap.
  ParamSmoother t;
  t.SetFreq(1.0, rate);
  // 44100 / 6.2832 rounds to 7019 samples, close enough to one time constant for the 1e-4
  // tolerance.
  const int tau = static_cast<int>(std::lround(rate / 6.283185307179586));
  double z = 0.0;
  for (int n = 0; n < tau; ++n)
    z = t.Process(1.0);
  EXPECT_NEAR(z, 1.0 - std::exp(-1.0), 1e-4);
}

TEST(ParamSmoother, RetuningWhileRunningContinuesFromTheState)
{
  ParamSmoother s;
  s.SetFreq(1.0, 44100.0);
  for (int n = 0; n < 1000; ++n)
    s.Process(1.0);
  const double z = s.z;
  s.SetFreq(10.0, 44100.0);
  EXPECT_EQ(s.z, z);
  // The old state is weighted with the new b, so the output carries on from where it was instead
  // of restarting at zero.
  EXPECT_EQ(s.Process(0.25), z * s.b + 0.25 * s.a);
}

TEST(ParamSmoother, NotANumberSticks)
{
  ParamSmoother s;
  s.SetFreq(1.0, 44100.0);
  // The NaN enters z, and b is not zero here, so each later step carries it forward.
  s.Process(std::numeric_limits<double>::quiet_NaN());
  for (int n = 0; n < 10; ++n)
    EXPECT_TRUE(std::isnan(s.Process(0.5)));
}

}  // namespace
