// The second-order section: design targets of every type, exact coefficient relations,
// the boost/cut inverse, state carried across re-tuning, and out-of-range types.
#include "Coeffs/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/FilterResponse.h"

namespace {

using testsupport::Response;

// In this class the a set is the numerator and the b set the denominator, whose leading 1 is not
// stored. That is the reverse of the naming in A553M. The sample rate is 1, so fc is a fraction of
// it and 0.5 is Nyquist.
Response responseAt(const Biquad& f, double fc)
{
  return testsupport::responseOf({f.a0, f.a1, f.a2}, {1.0, f.b1, f.b2}, fc, 1.0);
}

// A snapshot of the coefficients without settings or state. Equality is exact, with no tolerance,
// so it detects a change in a single bit, though +0 and -0 compare equal. The field order matters
// to the braced returns below.
struct Coeffs5
{
  double a0, a1, a2, b1, b2;
  bool operator==(const Coeffs5& o) const
  {
    return a0 == o.a0 && a1 == o.a1 && a2 == o.a2 && b1 == o.b1 && b2 == o.b2;
  }
};
Coeffs5 coeffsOf(const Biquad& f)
{
  return {f.a0, f.a1, f.a2, f.b1, f.b2};
}

// The ends lie close to 0 and to Nyquist, where tan(pi * Fc) becomes very small or very large and
// rounding weighs most.
const double kFcs[] = {0.0001, 0.003, 0.0226757, 0.1, 0.25, 0.3333, 0.45, 0.49};
const double kQs[] = {0.1, 0.5, 0.707, 1.0, 2.5, 10.0};
const double kGains[] = {-24.0, -6.0, -0.5, 0.0, 0.5, 3.0, 12.0, 24.0};

TEST(Biquad, DefaultConstructedIsAPassThrough)
{
  Biquad f;
  EXPECT_EQ(f.type, kLowpass);
  EXPECT_EQ(f.a0, 1.0);
  EXPECT_EQ(f.a1, 0.0);
  EXPECT_EQ(f.a2, 0.0);
  EXPECT_EQ(f.b1, 0.0);
  EXPECT_EQ(f.b2, 0.0);
  EXPECT_EQ(f.Fc, 0.5);
  EXPECT_EQ(f.Q, 0.707);
  EXPECT_EQ(f.peakGain, 0.0);
  // Extreme and subnormal floats must come back unchanged. The products with zero coefficients
  // leave both state values at zero, so no input influences the next.
  const float inputs[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -0.3f,
                          1e-40f /* subnormal */,
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::min(),
                          12345.678f};
  for (float x : inputs)
  {
    EXPECT_EQ(f.processSample(x), x);
    EXPECT_EQ(f.z1, 0.0);
    EXPECT_EQ(f.z2, 0.0);
  }
}

// Where each design must land: gain at Fc and at the ends of the band.
TEST(Biquad, DesignTargets)
{
  struct Case
  {
    const char* name;
    int type;
    double Q, gain;
    double atFc, atDc, atNyquist;  // dB; NAN = not checked
  };
  // At Fc the gain of the low-pass and the high-pass equals Q itself, so 0.707 gives about -3.01
  // dB and Q = 4 gives about +12.04 dB.
  const double q3dB = 20.0 * std::log10(0.707);
  // The fixed-slope shelves pass sqrt((1 + V^2) / 2) at Fc, V being the linear shelf gain.
  const double V6 = std::pow(10.0, 6.0 / 20.0);
  // For 6 dB, V is about 1.995 and the result about 3.96 dB, so the gain at Fc is not half of the
  // shelf gain. The cut rows use the same figure negated.
  const double shelfAtFc = 10.0 * std::log10((1.0 + V6 * V6) / 2.0);
  const Case cases[] = {
      {"lowpass", kLowpass, 0.707, 0.0, q3dB, 0.0, NAN},
      {"lowpass Q 4", kLowpass, 4.0, 0.0, 20.0 * std::log10(4.0), 0.0, NAN},
      {"highpass", kHighpass, 0.707, 0.0, q3dB, NAN, 0.0},
      {"bandpass", kBandpass, 2.0, 0.0, 0.0, NAN, NAN},
      {"peak boost", kPeak, 1.5, 9.0, 9.0, 0.0, 0.0},
      {"peak cut", kPeak, 1.5, -9.0, -9.0, 0.0, 0.0},
      {"low shelf boost", kLowShelf, 0.707, 6.0, shelfAtFc, 6.0, 0.0},
      {"low shelf cut", kLowShelf, 0.707, -6.0, -shelfAtFc, -6.0, 0.0},
      {"high shelf boost", kHighShelf, 0.707, 6.0, shelfAtFc, 0.0, 6.0},
      {"high shelf cut", kHighShelf, 0.707, -6.0, -shelfAtFc, 0.0, -6.0},
  };
  for (const auto& c : cases)
    for (double fc : {0.01, 0.1, 0.3})
    {
      SCOPED_TRACE(testing::Message() << c.name << " Fc=" << fc);
      const Biquad f(c.type, fc, c.Q, c.gain);
      EXPECT_NEAR(responseAt(f, fc).gainDb, c.atFc, 1e-9);
      // NAN never compares equal, even to itself, so skipped entries have to be found with isnan.
      if (!std::isnan(c.atDc))
      {
        EXPECT_NEAR(responseAt(f, 0.0).gainDb, c.atDc, 1e-9);
      }
      if (!std::isnan(c.atNyquist))
      {
        EXPECT_NEAR(responseAt(f, 0.5).gainDb, c.atNyquist, 1e-9);
      }
      EXPECT_TRUE(testsupport::isStable({1.0, f.b1, f.b2}));
    }
  // The notch removes its centre frequency; low-pass and band-pass close the ends.
  for (double fc : {0.01, 0.1, 0.3})
  {
    // Zeros of the response are checked as magnitudes because their level in dB would run towards
    // minus infinity.
    EXPECT_LT(responseAt(Biquad(kNotch, fc, 1.0, 0.0), fc).magnitude, 1e-12);
    EXPECT_NEAR(responseAt(Biquad(kNotch, fc, 1.0, 0.0), 0.0).gainDb, 0.0, 1e-12);
    EXPECT_LT(responseAt(Biquad(kLowpass, fc, 0.707, 0.0), 0.5).magnitude, 1e-12);
    EXPECT_LT(responseAt(Biquad(kHighpass, fc, 0.707, 0.0), 0.0).magnitude, 1e-12);
    EXPECT_LT(responseAt(Biquad(kBandpass, fc, 0.707, 0.0), 0.0).magnitude, 1e-12);
    EXPECT_LT(responseAt(Biquad(kBandpass, fc, 0.707, 0.0), 0.5).magnitude, 1e-12);
  }
}

TEST(Biquad, ExactRelationsOfEachType)
{
  for (double fc : kFcs)
    for (double q : kQs)
      for (double g : {-12.0, 0.0, 7.0})
      {
        SCOPED_TRACE(testing::Message() << "Fc=" << fc << " Q=" << q << " gain=" << g);
        const Biquad lp(kLowpass, fc, q, g);
        // Doubling is exact in binary floating point, so these relations hold to the last bit even
        // though a0 itself is rounded.
        EXPECT_EQ(lp.a1, 2.0 * lp.a0);
        EXPECT_EQ(lp.a2, lp.a0);
        const Biquad hp(kHighpass, fc, q, g);
        EXPECT_EQ(hp.a2, hp.a0);
        EXPECT_EQ(hp.a1, -2.0 * hp.a0);
        // a0 is n itself: 1 / (1 + K/Q + K^2)
        const double K = std::tan(3.141592653589793 * fc);
        // The high-pass numerator is 1, -2, 1 before scaling, so its a0 exposes the normalising
        // factor directly. The sum keeps the order of the implementation, since equality is exact.
        EXPECT_EQ(hp.a0, 1.0 / (1.0 + K / q + K * K));
        const Biquad bp(kBandpass, fc, q, g);
        EXPECT_EQ(bp.a1, 0.0);
        EXPECT_EQ(bp.a2, -bp.a0);
        const Biquad no(kNotch, fc, q, g);
        EXPECT_EQ(no.a2, no.a0);
        // The middle terms of the notch's numerator and denominator are both 2 * (K^2 - 1) * n,
        // and the peak shares this property.
        EXPECT_EQ(no.b1, no.a1);
        const Biquad pk(kPeak, fc, q, g);
        EXPECT_EQ(pk.b1, pk.a1);
        // All of types 0..3 share one denominator.
        for (const Biquad* f : {&hp, &bp, &no})
        {
          EXPECT_EQ(f->b1, lp.b1);
          EXPECT_EQ(f->b2, lp.b2);
        }
      }
}

TEST(Biquad, UnusedSettingsDoNotMatter)
{
  for (double fc : kFcs)
  {
    // The shelves have a fixed slope, so Q must leave no trace in their coefficients, not even in
    // the last bit.
    for (int type : {kLowShelf, kHighShelf})
      for (double g : kGains)
      {
        const Coeffs5 ref = coeffsOf(Biquad(type, fc, 0.707, g));
        for (double q : kQs)
          EXPECT_TRUE(coeffsOf(Biquad(type, fc, q, g)) == ref) << type << " " << q;
      }
    // These four types have no gain term. A gain left over from another type must not alter them.
    for (int type : {kLowpass, kHighpass, kBandpass, kNotch})
      for (double q : kQs)
      {
        const Coeffs5 ref = coeffsOf(Biquad(type, fc, q, 0.0));
        for (double g : kGains)
          EXPECT_TRUE(coeffsOf(Biquad(type, fc, q, g)) == ref) << type << " " << g;
      }
  }
}

TEST(Biquad, ZeroGainPassesThrough)
{
  for (int type : {kPeak, kLowShelf, kHighShelf})
    for (double zero : {0.0, -0.0})
      for (double fc : kFcs)
        for (double q : kQs)
        {
          SCOPED_TRACE(testing::Message() << type << " Fc=" << fc << " Q=" << q << " " << zero);
          const Biquad f(type, fc, q, zero);
          // At zero gain V is 1, so the numerator and the denominator are the same expressions and
          // their scaled terms match exactly. a0 is a value times its own rounded reciprocal,
          // which can miss 1 by the last bit, hence the small tolerance.
          EXPECT_EQ(f.a1, f.b1);
          EXPECT_EQ(f.a2, f.b2);
          EXPECT_NEAR(f.a0, 1.0, 2.3e-16);
        }
}

// -0 takes the boost form: the same coefficients as +0.
TEST(Biquad, NegativeZeroGainIsTheBoostForm)
{
  // Negative zero is not less than zero, so a test on the sign of the gain by comparison selects
  // the boost branch.
  for (int type : {kPeak, kLowShelf, kHighShelf})
    EXPECT_TRUE(coeffsOf(Biquad(type, 0.1, 0.9, -0.0)) == coeffsOf(Biquad(type, 0.1, 0.9, 0.0)));
}

// The cut form at -g is the reciprocal of the boost form at +g: its numerator is the boost's
// denominator and the other way round.
TEST(Biquad, CutUndoesEqualBoost)
{
  for (int type : {kPeak, kLowShelf, kHighShelf})
    for (double g : {0.5, 3.0, 12.0, 24.0})
      for (double fc : {0.003, 0.05, 0.2, 0.45})
      {
        SCOPED_TRACE(testing::Message() << type << " gain=" << g << " Fc=" << fc);
        // Both filters share type, Fc and Q and differ only in the sign of the gain, which is what
        // makes the two responses reciprocal.
        const Biquad boost(type, fc, 1.3, g), cut(type, fc, 1.3, -g);
        // Normalised to a leading 1, the cut's numerator equals the boost's denominator.
        EXPECT_NEAR(cut.a1 / cut.a0, boost.b1, 1e-12 * (1 + std::fabs(boost.b1)));
        EXPECT_NEAR(cut.a2 / cut.a0, boost.b2, 1e-12);
        EXPECT_NEAR(cut.b1, boost.a1 / boost.a0, 1e-12 * (1 + std::fabs(cut.b1)));
        EXPECT_NEAR(cut.b2, boost.a2 / boost.a0, 1e-12);
        // Each a0 is one leading term divided by the other, and the roles swap between boost and
        // cut, so the product is 1 apart from rounding.
        EXPECT_NEAR(cut.a0 * boost.a0, 1.0, 1e-13);
        for (double f : {0.0, fc / 3.0, fc, 0.49})
          EXPECT_NEAR(responseAt(boost, f).gainDb + responseAt(cut, f).gainDb, 0.0, 1e-9) << f;

        // In series the pair gives the input back, to within single-precision rounding.
        Biquad b = boost, c = cut;
        // Both sections start from rest, so the output must follow the input from the first
        // sample, with no settling time.
        for (int n = 0; n < 2000; ++n)
        {
          // The phase grows with n squared, so the tone sweeps through many frequencies, and the
          // small sawtooth adds steps. The peak stays within 0.8.
          const float x = static_cast<float>(0.5 * std::sin(0.0123 * n * n) + 0.1 * ((n % 7) - 3));
          const float y = c.processSample(b.processSample(x));
          ASSERT_NEAR(y, x, 2e-5f) << n;
        }
      }
}

// The coefficients in the order of operations Biquad::calcBiquad keeps (Coeffs/Biquad.cpp):
// every bracket summed left to right and multiplied by n once, K^2 = K*K, V*K^2 = (V*K)*K,
// doublings as x + x, and the peak's Q-term as (1/Q)*K or (V/Q)*K.
Coeffs5 reference(int type, double Fc, double Q, double g)
{
  // V uses the magnitude of the gain, so +6 and -6 dB both give about 1.995. The sign only decides
  // which side of the fraction receives V.
  const double V = std::pow(10.0, std::fabs(g) / 20.0);
  const double K = std::tan(3.141592653589793 * Fc);
  const double KK = K * K;
  const double S = 1.4142135623730951;
  const double W = std::sqrt(2.0 * V);
  const double VKK = (V * K) * K;
  auto twice = [](double x) { return x + x; };
  const double qa = K / Q;
  // (1 / Q) * K rounds twice and K / Q once, so pa and qa can differ in the last bit. Using one
  // for the other would break the exact comparison for the peak.
  const double pa = (1.0 / Q) * K, pv = (V / Q) * K;
  const bool cut = g < 0.0;
  double n;
  switch (type)
  {
    case kLowpass:
      n = 1.0 / ((1.0 + qa) + KK);
      return {KK * n, twice(KK * n), KK * n, twice(KK - 1.0) * n, ((1.0 - qa) + KK) * n};
    case kHighpass:
      n = 1.0 / ((1.0 + qa) + KK);
      return {n, -2.0 * n, n, twice(KK - 1.0) * n, ((1.0 - qa) + KK) * n};
    case kBandpass:
      n = 1.0 / ((1.0 + qa) + KK);
      return {qa * n, 0.0, -(qa * n), twice(KK - 1.0) * n, ((1.0 - qa) + KK) * n};
    case kNotch:
      n = 1.0 / ((1.0 + qa) + KK);
      return {(1.0 + KK) * n, twice(KK - 1.0) * n, (1.0 + KK) * n, twice(KK - 1.0) * n,
              ((1.0 - qa) + KK) * n};
    case kPeak:
    {
      // Boost places the V term in the numerator and cut places it in the denominator. At Fc the
      // remaining terms cancel and the ratio num / den is left: V for a boost, 1 / V for a cut.
      const double num = cut ? pa : pv, den = cut ? pv : pa;
      n = 1.0 / ((1.0 + den) + KK);
      return {((1.0 + num) + KK) * n, twice(KK - 1.0) * n, ((1.0 - num) + KK) * n,
              twice(KK - 1.0) * n, ((1.0 - den) + KK) * n};
    }
    case kLowShelf:
    {
      // The s terms form the plain polynomial and the v terms the one weighted by V. For a boost
      // at 0 Hz the v terms sum to 4 * V * K^2 and the s terms to 4 * K^2, which leaves the gain
      // V.
      const double s0 = (1.0 + S * K) + KK, s1 = twice(KK - 1.0), s2 = (1.0 - S * K) + KK;
      const double v0 = (1.0 + W * K) + VKK, v1 = twice(VKK - 1.0), v2 = (1.0 - W * K) + VKK;
      if (!cut)
      {
        n = 1.0 / s0;
        return {v0 * n, v1 * n, v2 * n, s1 * n, s2 * n};
      }
      // For a cut the two polynomials change places, so the normalising factor must come from v0
      // in order to keep the leading denominator term at 1.
      n = 1.0 / v0;
      return {s0 * n, s1 * n, s2 * n, v1 * n, v2 * n};
    }
    case kHighShelf:
    {
      const double s0 = (1.0 + S * K) + KK, s1 = twice(KK - 1.0), s2 = (1.0 - S * K) + KK;
      // Here V weights the constant terms instead of K^2. At 0 Hz the V parts cancel and the gain
      // is 1, while at Nyquist the alternating sums are 4 * V and 4, which gives V.
      const double v0 = (V + W * K) + KK, v1 = twice(KK - V), v2 = (V - W * K) + KK;
      if (!cut)
      {
        n = 1.0 / s0;
        return {v0 * n, v1 * n, v2 * n, s1 * n, s2 * n};
      }
      n = 1.0 / v0;
      return {s0 * n, s1 * n, s2 * n, v1 * n, v2 * n};
    }
  }
  // Zeros for a type outside the switch. Biquad behaves differently there and keeps its
  // coefficients, so this function serves as a reference only for the listed types.
  return {};
}

TEST(Biquad, CoefficientsBitForBit)
{
  // The plug-in's own settings (15 kHz, 16 kHz, 350 Hz, 2750 Hz at common rates) and a grid.
  std::vector<double> fcs = {15000.0 / 44100.0, 16000.0 / 48000.0, 350.0 / 96000.0,
                             2750.0 / 44100.0, 2750.0 / 88200.0};
  fcs.insert(fcs.end(), std::begin(kFcs), std::end(kFcs));
  // Stepping through the types as integers relies on the enumerators being consecutive from
  // kLowpass to kHighShelf. A new type added after the last one needs this bound moved.
  for (int type = kLowpass; type <= kHighShelf; ++type)
    for (double fc : fcs)
      for (double q : {0.3, 0.707, 1.41, 3.7})
        for (double g : {-17.3, -4.0, 0.0, 2.2, 9.9})
        {
          const Coeffs5 want = reference(type, fc, q, g);
          const Biquad f(type, fc, q, g);
          // The same design is reached in two ways, by the four-argument constructor and by
          // setBiquad on a default object. Both must give identical coefficients.
          Biquad set;
          set.setBiquad(type, fc, q, g);
          SCOPED_TRACE(testing::Message() << type << " Fc=" << fc << " Q=" << q << " g=" << g);
          EXPECT_EQ(f.a0, want.a0);
          EXPECT_EQ(f.a1, want.a1);
          EXPECT_EQ(f.a2, want.a2);
          EXPECT_EQ(f.b1, want.b1);
          EXPECT_EQ(f.b2, want.b2);
          EXPECT_TRUE(coeffsOf(set) == want);
        }
}

// Transposed direct form II with exact small numbers: out = x*a0 + z1;
// z1 = x*a1 + z2 - b1*out; z2 = x*a2 - b2*out.
TEST(Biquad, ProcessSampleStepsAndKeepsDoubleState)
{
  // Setting the fields directly avoids the design step. The first input of 1 gives out = 0.5, z1 =
  // 0.25 + 0 + 0.25 = 0.5 and z2 = -1 - 0.0625 = -1.0625.
  Biquad f;
  f.a0 = 0.5;
  f.a1 = 0.25;
  f.a2 = -1.0;
  f.b1 = -0.5;
  f.b2 = 0.125;
  const float xs[] = {1.0f, 0.0f, 2.0f, -4.0f, 0.5f};
  double z1 = 0.0, z2 = 0.0;
  for (float xf : xs)
  {
    const double x = xf;
    const double out = x * 0.5 + z1;
    // The new z1 needs the old z2, so it is computed before z2 is overwritten on the next line.
    const double nz1 = x * 0.25 + z2 + 0.5 * out;
    z2 = -x - 0.125 * out;
    z1 = nz1;
    EXPECT_EQ(f.processSample(xf), static_cast<float>(out));
    EXPECT_EQ(f.z1, z1);
    EXPECT_EQ(f.z2, z2);
  }
  // The state keeps the unrounded double result while the output is single precision.
  Biquad g;
  g.a0 = 1.0 / 3.0;
  g.b1 = -1.0;  // z1 = x*a1 + z2 - b1*out = out
  const float y = g.processSample(1.0f);
  EXPECT_EQ(y, static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(g.z1, 1.0 / 3.0);
  // One third has different nearest values in float and double. If the state were fed from the
  // rounded output, the two would be equal.
  EXPECT_NE(static_cast<double>(y), g.z1);
}

// A real filter over a varied signal, against the per-sample step in the order
// Biquad::processSample writes it (Coeffs/Biquad.h): each product rounded, then summed left
// to right.
TEST(Biquad, ProcessSampleBitForBit)
{
  for (int type = kLowpass; type <= kHighShelf; ++type)
  {
    // The peak runs as a cut and the two shelves as boosts; the remaining types do not use the
    // gain.
    Biquad f(type, 0.0731, 1.7, type == kPeak ? -7.5 : 5.25);
    double z1 = 0.0, z2 = 0.0;
    for (int n = 0; n < 3000; ++n)
    {
      const float xf = static_cast<float>(0.7 * std::sin(0.0271 * n) + 0.2 * std::cos(1.3 * n * n));
      const double x = xf;
      const double out = x * f.a0 + z1;
      // t holds the sum that uses the old z2, and out has already used the old z1, so both state
      // values can then be replaced. The subtraction comes last, as a separate rounding.
      const double t = x * f.a1 + z2;
      z1 = t - f.b1 * out;
      z2 = x * f.a2 - f.b2 * out;
      ASSERT_EQ(f.processSample(xf), static_cast<float>(out)) << type << " " << n;
      ASSERT_EQ(f.z1, z1) << type << " " << n;
      ASSERT_EQ(f.z2, z2) << type << " " << n;
    }
  }
}

TEST(Biquad, RetuningKeepsTheState)
{
  Biquad running(kPeak, 0.05, 1.0, 6.0);
  for (int n = 0; n < 50; ++n)
    running.processSample(static_cast<float>(std::sin(0.3 * n)));
  const double z1 = running.z1, z2 = running.z2;
  // With a zero state the checks below would also pass for a setter that clears it.
  ASSERT_NE(z1, 0.0);

  // Each setter recomputes the coefficients and leaves z1, z2 alone.
  Biquad a = running, b = running, c = running, d = running, e = running;
  a.setBiquad(kHighShelf, 0.2, 0.5, -3.0);
  b.setType(kLowpass);
  c.setFc(0.11);
  d.setQ(4.0);
  e.setPeakGain(-9.0);
  // Each expected filter is built from scratch with the one changed setting and the other values
  // of the original: Fc 0.05, Q 1, gain 6. A setter must therefore combine its argument with the
  // stored settings.
  const struct
  {
    Biquad* f;
    Biquad want;
  } cases[] = {{&a, Biquad(kHighShelf, 0.2, 0.5, -3.0)},
               {&b, Biquad(kLowpass, 0.05, 1.0, 6.0)},
               {&c, Biquad(kPeak, 0.11, 1.0, 6.0)},
               {&d, Biquad(kPeak, 0.05, 4.0, 6.0)},
               {&e, Biquad(kPeak, 0.05, 1.0, -9.0)}};
  for (const auto& k : cases)
  {
    EXPECT_EQ(k.f->z1, z1);
    EXPECT_EQ(k.f->z2, z2);
    EXPECT_TRUE(coeffsOf(*k.f) == coeffsOf(k.want));
    EXPECT_EQ(k.f->type, k.want.type);
    EXPECT_EQ(k.f->Fc, k.want.Fc);
    EXPECT_EQ(k.f->Q, k.want.Q);
    EXPECT_EQ(k.f->peakGain, k.want.peakGain);
    // The next sample uses the new coefficients on the old state.
    Biquad fresh = k.want;
    EXPECT_EQ(fresh.z1, 0.0);  // the four-argument constructor starts from rest
    // Giving the new filter the old state makes it equivalent to the retuned one, so the next
    // output must match exactly.
    fresh.z1 = z1;
    fresh.z2 = z2;
    EXPECT_EQ(k.f->processSample(0.25f), fresh.processSample(0.25f));
  }
}

TEST(Biquad, TypeOutsideTheTableLeavesTheCoefficients)
{
  // 7 is the first value past the last type, and the others cover negative and extreme integers.
  for (int bad : {7, -1, 100, std::numeric_limits<int>::min()})
  {
    SCOPED_TRACE(bad);
    Biquad plain;
    plain.setBiquad(bad, 0.1, 2.0, 6.0);
    // The settings are stored even though no coefficients are computed from them, so a later
    // switch to a valid type would find them in place.
    EXPECT_EQ(plain.type, bad);
    EXPECT_EQ(plain.Fc, 0.1);
    EXPECT_EQ(plain.Q, 2.0);
    EXPECT_EQ(plain.peakGain, 6.0);
    EXPECT_TRUE(coeffsOf(plain) == (Coeffs5{1.0, 0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(plain.processSample(0.75f), 0.75f);

    Biquad tuned(kPeak, 0.1, 2.0, 6.0);
    const Coeffs5 before = coeffsOf(tuned);
    tuned.setType(bad);
    EXPECT_EQ(tuned.type, bad);
    EXPECT_TRUE(coeffsOf(tuned) == before);
    // Changing Fc while the type is out of range stores the value but still leaves the old design
    // active.
    tuned.setFc(0.3);
    EXPECT_TRUE(coeffsOf(tuned) == before);

    // Built with such a type the filter is a defined pass-through, not uninitialised.
    Biquad built(bad, 0.1, 2.0, 6.0);
    EXPECT_TRUE(coeffsOf(built) == (Coeffs5{1.0, 0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(built.z1, 0.0);
    EXPECT_EQ(built.z2, 0.0);
  }
}

TEST(Biquad, NonFiniteInputStaysInTheState)
{
  Biquad f(kLowpass, 0.1, 0.707, 0.0);
  EXPECT_TRUE(std::isnan(f.processSample(std::numeric_limits<float>::quiet_NaN())));
  // Eight zero inputs exceed the two stored values, so the NaN survives through the output that is
  // fed back into z1 and z2.
  for (int n = 0; n < 8; ++n)
    EXPECT_TRUE(std::isnan(f.processSample(0.0f))) << n;
  EXPECT_TRUE(std::isnan(f.z1));
  EXPECT_TRUE(std::isnan(f.z2));
}

TEST(Biquad, SineThroughTheFilterMatchesItsCoefficients)
{
  Biquad f(kPeak, 2750.0 / 44100.0, 1.0, 8.0);
  for (double hz : {300.0, 2750.0, 9000.0})
  {
    // The expected response comes from the coefficients alone. Running samples changes only the
    // state, so the three frequencies test the same design.
    const Response want = responseAt(f, hz / 44100.0);
    const Response got = testsupport::measureResponse(
        [&](double x) { return static_cast<double>(f.processSample(static_cast<float>(x))); }, hz,
        44100.0);
    EXPECT_NEAR(got.gainDb, want.gainDb, 1e-4) << hz;
    EXPECT_NEAR(got.phaseDeg, want.phaseDeg, 1e-2) << hz;
  }
}

}  // namespace
