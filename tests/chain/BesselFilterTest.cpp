// The tenth-order Bessel design and its stage: coefficients, DC gain, corner frequencies,
// the flush of tiny and non-finite outputs, and the stage's sum and shift.
#include "IPlugExamples/Dremolin/BesselFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/support/FilterResponse.h"

namespace {

// One row of the design table: the alpha given to Calc and the gain and coefficients expected
// back.
struct DesignCase
{
  double alpha;
  double gain;
  double coeffs[kBesselOrder];
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in failure
// messages instead of dumping its bytes.
void PrintTo(const DesignCase& c, std::ostream* os)
{
  *os << "alpha " << c.alpha;
}

// The design values of the two coefficient sets (gain, c[0] .. c[9]), to 5 significant digits.
const DesignCase kDesigns[] = {
    {0.05,
     0.0015785,
     {5.5417, -14.253, 22.334, -23.549, 17.418, -9.1346, 3.3479, -0.81947, 0.1208, -0.0081339}},
    {0.0125,
     8.9969e-09,
     {8.8127, -34.999, 82.482, -127.74, 135.84, -100.45, 51.0, -17.014, 3.3676, -0.30031}},
};

// The stage computes y = g x + c[0] h[0] + ..., with the feedback added. Moving those terms to the
// output's side turns their signs, so the denominator is 1, -c[0], -c[1] and so on.
std::vector<double> Denominator(const WDL_BesselFilterCoeffs& set)
{
  std::vector<double> den = {1.0};
  for (double c : set.mCoeffs)
    den.push_back(-c);
  return den;
}

// With a sample rate of 1.0, relFreq is a fraction of the rate the filter itself runs at, which is
// the oversampled one.
double Magnitude(const WDL_BesselFilterCoeffs& set, double relFreq)
{
  return testsupport::responseOf({set.mGain}, Denominator(set), relFreq, 1.0).magnitude;
}

class BesselDesign : public ::testing::TestWithParam<DesignCase>
{};

TEST_P(BesselDesign, CoefficientsMatchTheDesignFigures)
{
  const DesignCase& c = GetParam();
  WDL_BesselFilterCoeffs set;
  set.Calc(c.alpha);
  // Figures rounded to five significant digits are off by at most 5e-5 of their value, the worst
  // case being a leading 1. The tolerance is therefore relative: a fixed one that suits 135.84
  // would accept anything for a gain near 9e-9.
  EXPECT_NEAR(set.mGain, c.gain, std::fabs(c.gain) * 5e-5);
  for (int k = 0; k < kBesselOrder; ++k)
    EXPECT_NEAR(set.mCoeffs[k], c.coeffs[k], std::fabs(c.coeffs[k]) * 5e-5) << "c[" << k << "]";
}

TEST_P(BesselDesign, StableWithUnityGainAtDc)
{
  WDL_BesselFilterCoeffs set;
  set.Calc(GetParam().alpha);
  // Checked apart from the gain, because a magnitude response can look right even when a pole lies
  // outside the unit circle.
  EXPECT_TRUE(testsupport::isStable(Denominator(set)));
  // At DC the gain is mGain / (1 - sum of c). For alpha 0.0125 that denominator is about 9e-9,
  // left over from coefficients above 100, so rounding is magnified and the tolerance has to allow
  // for it.
  EXPECT_NEAR(Magnitude(set, 0.0), 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Alphas, BesselDesign, ::testing::ValuesIn(kDesigns));

// The matched-z mapping moves the corner: -3 dB at about 0.2127 x SR at factor 4 and
// 0.2007 x SR at factor 16; 20.2 dB and 22.3 dB down at SR / 2.
struct CornerCase
{
  int factor;
  double corner;         // -3 dB point relative to the host rate
  double nyquistLossDb;  // loss at half the host rate
};

void PrintTo(const CornerCase& c, std::ostream* os)
{
  *os << c.factor << "x";
}

class BesselCorner : public ::testing::TestWithParam<CornerCase>
{};

TEST_P(BesselCorner, CornerAndLossAtHalfTheHostRate)
{
  const CornerCase& c = GetParam();
  WDL_BesselFilterCoeffs set;
  // Gives 0.05 for factor 4 and 0.0125 for factor 16, the same two alphas as in kDesigns.
  set.Calc(0.2 / c.factor);
  // The corner is stated relative to the host rate and Magnitude expects the oversampled rate,
  // hence the division: 0.2127 / 4 is about 0.0532.
  const double dbAtCorner = 20.0 * std::log10(Magnitude(set, c.corner / c.factor));
  EXPECT_NEAR(dbAtCorner, -3.0103, 0.02);
  const double dbAtHalf = 20.0 * std::log10(Magnitude(set, 0.5 / c.factor));
  EXPECT_NEAR(dbAtHalf, -c.nyquistLossDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Factors, BesselCorner,
                         ::testing::Values(CornerCase{4, 0.2127, 20.2},
                                           CornerCase{16, 0.2007, 22.3}));

TEST(BesselDesign, PrototypeIsThreeDecibelsDownAtOneRadian)
{
  // H(s) = prod(-p) / prod(s - p) over the ten poles, at s = j.
  std::complex<double> num = 1.0, den = 1.0;
  // A row holds the real and imaginary part of one pole; the sign loop below adds its conjugate.
  for (const auto& row : WDL_BesselFilterCoeffs::mPoles)
  {
    // A pole with a negative real part lies in the stable half of the s-plane.
    EXPECT_LT(row[0], 0.0);
    for (double sign : {1.0, -1.0})
    {
      const std::complex<double> p(row[0], sign * row[1]);
      num *= -p;
      den *= std::complex<double>(0.0, 1.0) - p;
    }
  }
  EXPECT_NEAR(20.0 * std::log10(std::abs(num / den)), -3.0103, 1e-3);
  // Each conjugate pair contributes |p| squared, so the product must be real up to rounding.
  EXPECT_NEAR(num.imag(), 0.0, 1e-9 * std::abs(num));
}

// Copies the bits unchanged, which makes exact exponents and NaN patterns possible that a literal
// cannot express.
double FromBits(uint64_t bits)
{
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

struct FlushCase
{
  const char* name;
  double in;
  bool passes;
};

void PrintTo(const FlushCase& c, std::ostream* os)
{
  *os << c.name;
}

// The cases close in on the threshold from both sides: 2^-54 has biased exponent 1023 - 54 = 969
// and passes, while the next smaller double has 968 and flushes.
const FlushCase kFlushCases[] = {
    {"one", 1.0, true},
    {"minus one", -1.0, true},
    {"2^-54", std::ldexp(1.0, -54), true},
    {"-2^-54", -std::ldexp(1.0, -54), true},
    {"just below 2^-54", std::nextafter(std::ldexp(1.0, -54), 0.0), false},
    {"2^-55", std::ldexp(1.0, -55), false},
    {"1e-300", 1e-300, false},
    {"smallest subnormal", std::numeric_limits<double>::denorm_min(), false},
    {"-smallest subnormal", -std::numeric_limits<double>::denorm_min(), false},
    {"+0", 0.0, false},
    {"-0", -0.0, false},
    {"largest finite", std::numeric_limits<double>::max(), true},
    {"-largest finite", -std::numeric_limits<double>::max(), true},
    {"+inf", std::numeric_limits<double>::infinity(), false},
    {"-inf", -std::numeric_limits<double>::infinity(), false},
    {"quiet NaN", std::numeric_limits<double>::quiet_NaN(), false},
    {"negative NaN", FromBits(0xFFF8000000000001ull), false},
    {"exponent 969 lowest mantissa", FromBits(0x3C90000000000000ull), true},
    {"exponent 968 highest mantissa", FromBits(0x3C8FFFFFFFFFFFFFull), false},
};

class BesselFlush : public ::testing::TestWithParam<FlushCase>
{};

TEST_P(BesselFlush, PassesOrBecomesPositiveZero)
{
  const FlushCase& c = GetParam();
  const double out = BesselFilterState::Flush(c.in);
  if (c.passes)
  {
    // Compares bits, so a changed sign or last digit fails.
    EXPECT_EQ(std::memcmp(&out, &c.in, sizeof out), 0) << c.name;
  }
  else
  {
    EXPECT_EQ(out, 0.0) << c.name;
    // Needed besides the comparison above, since -0.0 == 0.0 is true.
    EXPECT_FALSE(std::signbit(out)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, BesselFlush, ::testing::ValuesIn(kFlushCases));

// Every biased exponent: 969..2046 pass, all others flush, for both signs.
TEST(BesselFlushExponents, ThresholdHoldsForEveryExponent)
{
  for (uint64_t e = 0; e <= 2047; ++e)
    for (uint64_t sign : {0ull, 1ull})
    {
      // The fixed non-zero mantissa makes exponent 0 a subnormal and exponent 2047 a NaN; zeros
      // and infinities are covered by kFlushCases.
      const double y = FromBits((sign << 63) | (e << 52) | 0x123456789ull);
      const double out = BesselFilterState::Flush(y);
      const bool passes = e >= 969 && e <= 2046;
      if (passes)
        EXPECT_EQ(std::memcmp(&out, &y, sizeof out), 0) << "exponent " << e;
      else
        EXPECT_TRUE(out == 0.0 && !std::signbit(out)) << "exponent " << e;
    }
}

TEST(BesselStage, SumsLeftToRightAndShiftsTheHistory)
{
  WDL_BesselFilterCoeffs set;
  set.Calc(0.05);
  BesselFilterState stage;
  // Histories whose sum loses bits when added in any other order.
  for (int k = 0; k < kBesselHistory; ++k)
    stage.mHist[k] = (k % 2 ? -1.0 : 1.0) * (1.0 + k * 1e-3) * std::pow(10.0, (k % 3) * 4);
  // Process shifts the history in place, so the old values are saved to compute the expected sum.
  double before[kBesselHistory];
  std::memcpy(before, stage.mHist, sizeof before);

  const double x = 0.375;
  // Repeats the stage's order, gain term first and then c[0] upwards. The magnitudes are near 1,
  // 1e4 and 1e8 with alternating signs, so another order would round differently and fail the
  // exact comparison.
  double expected = set.mGain * x;
  for (int k = 0; k < kBesselOrder; ++k)
    expected = expected + set.mCoeffs[k] * before[k];

  const double out = stage.Process(x, set);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(stage.mHist[0], expected);
  // Each value moves one place towards the end, and the last one drops out.
  for (int k = 1; k < kBesselHistory; ++k)
    EXPECT_EQ(stage.mHist[k], before[k - 1]) << "h[" << k << "]";
}

TEST(BesselStage, OldestHistoryIsNeverRead)
{
  WDL_BesselFilterCoeffs set;
  set.Calc(0.0125);
  BesselFilterState a, b;
  for (int k = 0; k < kBesselHistory; ++k)
    a.mHist[k] = b.mHist[k] = 0.01 * (k + 1);
  // If the last slot entered the sum, the NaN would spread to the result and be flushed to zero,
  // and b would no longer match a.
  b.mHist[kBesselHistory - 1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(a.Process(0.5, set), b.Process(0.5, set));
}

TEST(BesselStage, ResetClearsAllElevenValues)
{
  BesselFilterState stage;
  for (double& h : stage.mHist)
    h = 3.0;
  stage.Reset();
  // The sign is tested as well, because a negative zero would pass the comparison alone.
  for (double h : stage.mHist)
    EXPECT_TRUE(h == 0.0 && !std::signbit(h));
}

TEST(BesselStage, NonFiniteInputLeavesFiniteHistory)
{
  WDL_BesselFilterCoeffs set;
  set.Calc(0.05);
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()})
  {
    BesselFilterState stage;
    // Fills the history with a real output first, so the bad input meets a running filter rather
    // than a cleared one.
    stage.Process(0.5, set);
    // The flushed zero, not the NaN or infinity, is what enters the history. Otherwise the
    // recursion would feed it back into every later output.
    EXPECT_EQ(stage.Process(bad, set), 0.0);
    for (double h : stage.mHist)
      EXPECT_TRUE(std::isfinite(h));
  }
}

}  // namespace
