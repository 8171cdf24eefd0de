// Checks of the measurement helpers against filters whose response is known in closed form.
#include "tests/support/FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using testsupport::Response;

namespace {

constexpr double kPi = 3.14159265358979323846;

// One filter, the frequency to evaluate it at, and the gain and phase expected there. The
// coefficients run from the lowest power of z^-1 upwards.
struct CoefficientCase
{
  const char* name;
  std::vector<double> num, den;
  double freq, fs;
  double gainDb, phaseDeg;
};

TEST(FilterResponse, FromCoefficientsMatchesClosedForms)
{
  // The expected values follow by hand. At fs/4, z^-1 is -j, so the two-point average gives 0.5 -
  // 0.5j: magnitude sqrt(0.5), phase -45 degrees.
  const CoefficientCase cases[] = {
      {"unit", {1.0}, {1.0}, 1000.0, 48000.0, 0.0, 0.0},
      {"inverting gain", {-2.0}, {1.0}, 1000.0, 48000.0, 20.0 * std::log10(2.0), 180.0},
      {"one-sample delay at fs/4", {0.0, 1.0}, {1.0}, 12000.0, 48000.0, 0.0, -90.0},
      {"one-sample delay at fs/8", {0.0, 1.0}, {1.0}, 6000.0, 48000.0, 0.0, -45.0},
      {"one-pole at DC", {1.0}, {1.0, -0.5}, 0.0, 48000.0, 20.0 * std::log10(2.0), 0.0},
      {"one-pole at Nyquist",
       {1.0},
       {1.0, -0.5},
       24000.0,
       48000.0,
       20.0 * std::log10(1.0 / 1.5),
       0.0},
      {"unnormalised denominator", {3.0}, {2.0, -1.0}, 0.0, 48000.0, 20.0 * std::log10(3.0), 0.0},
      {"two-point average at fs/4",
       {0.5, 0.5},
       {1.0},
       12000.0,
       48000.0,
       20.0 * std::log10(std::sqrt(0.5)),
       -45.0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Response r = testsupport::responseOf(c.num, c.den, c.freq, c.fs);
    EXPECT_NEAR(r.gainDb, c.gainDb, 1e-12);
    EXPECT_NEAR(r.phaseDeg, c.phaseDeg, 1e-9);
    EXPECT_NEAR(r.magnitude, std::pow(10.0, c.gainDb / 20.0), 1e-12);
  }
}

// A one-pole low-pass y = (1-g) x + g y[-1] run sample by sample, a DC offset on its output
// and a mild second harmonic: the sine fit must see only the linear response at f.
TEST(FilterResponse, SineFitMatchesCoefficientsDespiteOffsetAndHarmonics)
{
  const double fs = 44100.0, g = 0.9;
  // Each default window holds whole periods: 20 Hz gets 44100 samples for its 20 periods, and 440
  // Hz gets 11025 samples, which are 110 periods.
  const double freqs[] = {20.0, 440.0, 5000.0, 21000.0};
  for (double f : freqs)
  {
    SCOPED_TRACE(f);
    // The filter state starts from zero for each frequency, as the lambda holds it by reference.
    double y = 0.0;
    auto lowpass = [&](double x) {
      y = (1.0 - g) * x + g * y;
      // The offset and the square are added to the returned value only. The state y stays linear,
      // so the closed form for the one-pole still applies.
      return y + 0.25 + 0.01 * y * y;
    };
    const Response fit = testsupport::measureResponse(lowpass, f, fs);
    const Response ref = testsupport::responseOf({1.0 - g}, {1.0, -g}, f, fs);
    EXPECT_NEAR(fit.gainDb, ref.gainDb, 1e-3);
    EXPECT_NEAR(fit.phaseDeg, ref.phaseDeg, 1e-2);
  }
}

// At 6000 Hz and 48000 Hz one sample is an eighth of a period, so the delay turns the phase by -45
// degrees and the inversion adds 180, giving 135.
TEST(FilterResponse, SineFitOfDelayAndInversion)
{
  double last = 0.0;
  auto delayInvert = [&](double x) {
    const double out = -last;
    last = x;
    return out;
  };
  testsupport::SineMeasure how;
  how.amplitude = 0.5;
  // The process remembers a single sample, so a short settling run is enough. The 4000 fitted
  // samples are 500 periods of 8 samples.
  how.settleSamples = 10;
  how.measureSamples = 4000;
  const Response r = testsupport::measureResponse(delayInvert, 6000.0, 48000.0, how);
  EXPECT_NEAR(r.gainDb, 0.0, 1e-9);
  EXPECT_NEAR(r.phaseDeg, 180.0 - 45.0, 1e-7);
}

TEST(FilterResponse, SineFitRefusesFrequenciesOutsideTheBand)
{
  auto pass = [](double x) { return x; };
  // Both ends of the band are excluded as well as values beyond them, and NaN must be caught by
  // the same check.
  for (double f : {0.0, -1.0, 24000.0, 30000.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(testsupport::measureResponse(pass, f, 48000.0), std::invalid_argument) << f;
}

// An empty root list gives infinity, which fails any tolerance.
double nearestDistance(const std::vector<std::complex<double>>& roots, std::complex<double> z)
{
  double best = std::numeric_limits<double>::infinity();
  for (const auto& r : roots)
    best = std::min(best, std::abs(r - z));
  return best;
}

TEST(FilterResponse, PolynomialRoots)
{
  struct Case
  {
    std::vector<double> coeffs;  // highest power first
    std::vector<std::complex<double>> roots;
  };
  const Case cases[] = {
      {{1.0, -3.0, 2.0}, {1.0, 2.0}},
      {{2.0, 0.0, 2.0}, {{0.0, 1.0}, {0.0, -1.0}}},
      {{1.0, 0.0, -7.0, 6.0}, {1.0, 2.0, -3.0}},  // (x-1)(x-2)(x+3)
      {{1.0, -1.8, 0.81 + 0.01}, {{0.9, 0.1}, {0.9, -0.1}}},
      {{4.0, -2.0}, {0.5}},
  };
  for (const auto& c : cases)
  {
    const auto roots = testsupport::polynomialRoots(c.coeffs);
    // The roots come in no set order, so each expected one is matched to its nearest. The size
    // check rules out surplus roots, which that search would not notice.
    ASSERT_EQ(roots.size(), c.roots.size());
    for (const auto& want : c.roots)
      EXPECT_LT(nearestDistance(roots, want), 1e-10) << want;
  }
  EXPECT_THROW(testsupport::polynomialRoots({0.0, 1.0}), std::invalid_argument);
}

TEST(FilterResponse, StabilityAgreesWithPoleRadius)
{
  struct Case
  {
    const char* name;
    std::vector<double> den;  // powers of z^-1
    bool stable;
  };
  // Rounding errors near 1e-16 in the coefficients move a triple root by about their cube root,
  // some 5e-6. That is well within the 1e-4 left between this radius and the circle.
  const double r = 0.9999;  // poles this close to z = 1 are typical of audio filters
  const Case cases[] = {
      {"constant", {1.0}, true},
      {"one pole at 0.5", {1.0, -0.5}, true},
      {"one pole on the circle", {1.0, -1.0}, false},
      {"one pole at -1.01", {1.0, 1.01}, false},
      {"double pole at 0.9", {1.0, -1.8, 0.81}, true},
      {"complex pair radius sqrt(1.01)", {1.0, -2.0 * 0.5, 1.01}, false},
      {"triple pole at 0.9999", {1.0, -3.0 * r, 3.0 * r * r, -r * r * r}, true},
      {"unnormalised, poles 0.5 and 2", {2.0, -5.0, 2.0}, false},
      {"poles at +-0.999i", {1.0, 0.0, 0.998001}, true},
      {"trailing zero", {1.0, -0.5, 0.0}, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testsupport::isStable(c.den), c.stable);
    // The root finder must reach the same verdict as the recursion. For {2, -5, 2} the recursion
    // stops at once, since the normalised last coefficient, the product of the poles 0.5 and 2, is
    // 1.
    EXPECT_EQ(testsupport::maxPoleRadius(c.den) < 1.0, c.stable);
  }
  // The leading zero is tried on isStable alone, because maxPoleRadius would pass it to
  // polynomialRoots, which throws.
  EXPECT_FALSE(testsupport::isStable({0.0, 1.0}));
  EXPECT_FALSE(testsupport::isStable({1.0, std::numeric_limits<double>::quiet_NaN()}));
  EXPECT_FALSE(testsupport::isStable({}));
  EXPECT_DOUBLE_EQ(testsupport::maxPoleRadius({1.0, -0.5}), 0.5);
  // A constant has no poles, so the radius keeps its starting value of 0.
  EXPECT_EQ(testsupport::maxPoleRadius({3.0}), 0.0);
}

}  // namespace
