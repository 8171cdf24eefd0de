// The bass section: its design response figures, symmetry, stability and exactness.
#include "Coeffs/A553M.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/FilterResponse.h"

namespace {

using testsupport::Response;

// Builds a section and designs it in one step. The history is still zero on return, so a caller
// that runs samples starts from rest.
A553M configured(double T, double p)
{
  A553M a;
  a.Calc(T, p);
  return a;
}

// Passes the b set as numerator and the a set as denominator, with a0 left unnormalised. fs only
// places freq on the unit circle; the T given to Calc is a separate value, and the tests vary the
// two independently.
Response responseAt(const A553M& a, double freq, double fs)
{
  return testsupport::responseOf({a.b0, a.b1, a.b2, a.b3}, {a.a0, a.a1, a.a2, a.a3}, freq, fs);
}

// The gains in the tables are written to two decimals, so the computed value may differ by half of
// the last digit: 7.68 accepts 7.675 to 7.685. The extra 1e-9 keeps a value on that edge from
// failing through rounding.
constexpr double kHalfCentiDb = 0.005 + 1e-9;

struct GainCase
{
  double fs, p, freq, gainDb;
};

// At T = 16 x the sample rate, as the plug-in runs it.
TEST(A553M, GainFigures)
{
  // The gain changes sign around p = 0.5: at 100 Hz, p = 0.1 gives 7.68 dB and p = 0.6 gives -1.45
  // dB. The last two rows repeat the 100 Hz figure at other rates.
  const GainCase cases[] = {
      {44100, 0.1, 100, 7.68},   {44100, 0.1, 159, 9.32},   {44100, 0.1, 300, 6.64},
      {44100, 0.1, 1000, 1.22},  {44100, 0.35, 100, 2.22},  {44100, 0.6, 100, -1.45},
      {44100, 0.6, 159, -1.56},  {44100, 0.0, 100, 10.85},  {44100, 0.0, 159, 18.43},
      {44100, 1.0, 100, -10.85}, {44100, 1.0, 159, -18.44}, {48000, 0.1, 100, 7.68},
      {96000, 0.1, 100, 7.68},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "fs=" << c.fs << " p=" << c.p << " f=" << c.freq);
    // Calc gets 16 times the rate while the response is read at the plain rate. Using the same
    // value in both places would move the band, as PeakNearItsCentre shows.
    EXPECT_NEAR(responseAt(configured(16 * c.fs, c.p), c.freq, c.fs).gainDb, c.gainDb,
                kHalfCentiDb);
  }
}

// The curve depends on T / fs only to within 0.01 dB across the plug-in's rates.
TEST(A553M, SameCurveAtSixteenTimesEveryRate)
{
  const double ps[] = {0.0, 0.1, 0.35, 0.6, 1.0};
  const double freqs[] = {30.0, 100.0, 159.0, 300.0, 1000.0, 5000.0};
  for (double p : ps)
    for (double f : freqs)
    {
      // The 44100 Hz curve is the yardstick, so a failure at another rate means that the curve
      // moved with fs although T / fs stayed at 16.
      const double ref = responseAt(configured(16 * 44100.0, p), f, 44100).gainDb;
      for (double fs : {48000.0, 96000.0})
        EXPECT_NEAR(responseAt(configured(16 * fs, p), f, fs).gainDb, ref, 0.01)
            << "p=" << p << " f=" << f << " fs=" << fs;
    }
}

TEST(A553M, PeakNearItsCentre)
{
  struct PeakCase
  {
    double T, fs, lo, hi, centre, gainDb;
  };
  // Dropping T / fs from 16 to 1 moves the peak up by about that factor: 16 x 159 = 2544 Hz,
  // within 3 % of the 2520 Hz listed. The height stays at 9.32 dB.
  const PeakCase cases[] = {
      {705600, 44100, 60, 400, 159, 9.32},     // bass control as the plug-in runs it
      {44100, 44100, 1000, 6000, 2520, 9.32},  // same rate: the band sits 16 times higher
  };
  for (const auto& c : cases)
  {
    const A553M a = configured(c.T, 0.1);
    double bestF = c.lo, best = -1e9;
    // The scan multiplies by 1.0005, so near 159 Hz the points lie about 0.08 Hz apart, far closer
    // than the 4.77 Hz that the 3 % tolerance allows. Since best starts at -1e9, the first point
    // always replaces it.
    for (double f = c.lo; f <= c.hi; f *= 1.0005)
    {
      const double g = responseAt(a, f, c.fs).gainDb;
      if (g > best)
        best = g, bestF = f;
    }
    EXPECT_NEAR(best, c.gainDb, kHalfCentiDb) << c.T;
    EXPECT_NEAR(bestF, c.centre, 0.03 * c.centre) << c.T;
  }
}

TEST(A553M, FlatAtHalfControl)
{
  // At p = 0.5 the response is only nearly flat, hence limits on both gain and phase instead of
  // equality. The sweep starts at 1 Hz because the gain drops below that, which
  // LowEndForEveryControl measures.
  const A553M a = configured(705600, 0.5);
  for (double f = 1.0; f <= 22000.0; f *= 1.1)
  {
    const Response r = responseAt(a, f, 44100);
    EXPECT_LT(std::fabs(r.gainDb), 0.02) << f;
    EXPECT_LT(std::fabs(r.phaseDeg), 3.4) << f;
  }
}

TEST(A553M, FlatAboveThreeKilohertzAtFullBass)
{
  const A553M a = configured(705600, 0.1);
  for (double f = 3000.0; f <= 22000.0; f *= 1.05)
    EXPECT_LT(std::fabs(responseAt(a, f, 44100).gainDb), 0.15) << f;
}

TEST(A553M, MirrorSymmetryAboutHalfControl)
{
  // Only controls below the middle are listed, since each is paired with 1 - p: 0.1 is compared
  // with 0.9. The gains in dB must cancel at each frequency, up to half the sample rate.
  for (double p : {0.0, 0.1, 0.25, 0.4})
  {
    const A553M lo = configured(705600, p), hi = configured(705600, 1.0 - p);
    for (double f = 25.0; f <= 22050.0; f *= 1.2)
      EXPECT_NEAR(responseAt(lo, f, 44100).gainDb, -responseAt(hi, f, 44100).gainDb, 0.01)
          << "p=" << p << " f=" << f;
  }
}

TEST(A553M, LowEndForEveryControl)
{
  // 0.125 is an exact binary fraction, so the sum reaches 1.0 without rounding and the loop covers
  // nine controls, both ends included.
  for (double p = 0.0; p <= 1.0; p += 0.125)
  {
    const A553M a = configured(705600, p);
    SCOPED_TRACE(p);
    // At 0 Hz each delay contributes a factor of 1, so the gain is the ratio of the coefficient
    // sums. Taking it directly keeps the sign, which a figure in dB would lose: the section
    // inverts at 0 Hz.
    const double dc = (a.b0 + a.b1 + a.b2 + a.b3) / (a.a0 + a.a1 + a.a2 + a.a3);
    EXPECT_NEAR(dc, -0.0833, 5e-5);
    // The change from the 0 Hz gain, about -21.6 dB in magnitude, happens far below the audible
    // band: by 0.1 Hz the loss is 1.1 dB, and by 1 Hz it is under 0.03 dB.
    EXPECT_NEAR(responseAt(a, 0.1, 44100).gainDb, -1.1, 0.05);
    EXPECT_LT(std::fabs(responseAt(a, 1.0, 44100).gainDb), 0.03);
  }
  // The 0 Hz gain does not depend on T either.
  for (double T : {44100.0, 768000.0, 3072000.0})
  {
    const A553M a = configured(T, 0.3);
    EXPECT_NEAR((a.b0 + a.b1 + a.b2 + a.b3) / (a.a0 + a.a1 + a.a2 + a.a3), -0.0833, 5e-5) << T;
  }
}

TEST(A553M, StableWithA0AboveItsConstantTermOverRatesAndControls)
{
  const double rates[] = {1.0,      100.0,    8000.0,    44100.0,   96000.0,   192000.0,
                          705600.0, 768000.0, 1411200.0, 1536000.0, 3072000.0, 6144000.0};
  for (double T : rates)
    for (int k = 0; k <= 20; ++k)
    {
      // Dividing an integer count avoids the drift of repeatedly adding 0.05, so k = 20 gives
      // exactly 1.0.
      const double p = k / 20.0;
      const A553M a = configured(T, p);
      SCOPED_TRACE(testing::Message() << "T=" << T << " p=" << p);
      EXPECT_TRUE(testsupport::isStable({a.a0, a.a1, a.a2, a.a3}));
      // a0 is the divisor in the difference equation. Keeping it at or above this positive
      // constant rules out a division by zero or a change of sign.
      EXPECT_GE(a.a0, 9.76063114946011e-07);
    }
}

TEST(A553M, ZeroRateGivesTheConstantTerms)
{
  // With T = 0 each term that carries T vanishes and the constant is left unrounded, hence the
  // exact comparison. The control then has no effect, even at -2.0 or 9.5, outside the 0 to 1
  // range.
  for (double p : {0.0, 0.5, 1.0, -2.0, 9.5})
  {
    const A553M a = configured(0.0, p);
    EXPECT_EQ(a.a0, 9.76063114946011e-07);
    EXPECT_EQ(a.a1, 2.92818934483803e-06);
    EXPECT_EQ(a.a2, 2.92818934483803e-06);
    EXPECT_EQ(a.a3, 9.76063114946011e-07);
    EXPECT_EQ(a.b0, -8.13343906353181e-08);
    EXPECT_EQ(a.b1, -2.44003171905954e-07);
    EXPECT_EQ(a.b2, -2.44003171905954e-07);
    EXPECT_EQ(a.b3, -8.13343906353181e-08);
  }
}

// The coefficients, evaluated from the constants in the grouping Coeffs/A553M.cpp keeps:
//   U = T*p;  H = ((kT3*T + kT2)*T + kT)*T
//   c = (H + p*((kTp + kT2p*T)*T + (kTp2 + kT2p2*T)*U)) + k1
struct A553MRow
{
  // Each field is named after the powers it multiplies: kT2p2 goes with T^2 * p^2, kTp with T * p,
  // and k1 stands alone. The rows below are filled by position, so the order here must match them.
  double kT3, kT2p2, kT2p, kT2, kTp2, kTp, kT, k1;
};
// Rows run a0 to a3, then b0 to b3, the order of got[] in CoefficientsBitForBit. Within each group
// of four, the columns other than k1 cancel when summed, which is why the 0 Hz gain depends on
// neither T nor p.
const A553MRow kRows[8] = {
    {5.58302603544311e-15, -2.79145718979582e-10, 4.18715533309788e-10, 1.9001829081179e-11,
     -7.61305756552751e-10, 1.52260390020654e-09, 3.57938069936691e-07, 9.76063114946011e-07},
    {-1.67490781063293e-14, 2.79145718979582e-10, -4.18715533309788e-10, -1.9001829081179e-11,
     -7.61305756552751e-10, 1.52260390020654e-09, 3.57938069936691e-07, 2.92818934483803e-06},
    {1.67490781063293e-14, 2.79145718979582e-10, -4.18715533309788e-10, -1.9001829081179e-11,
     7.61305756552751e-10, -1.52260390020654e-09, -3.57938069936691e-07, 2.92818934483803e-06},
    {-5.58302603544311e-15, -2.79145718979582e-10, 4.18715533309788e-10, 1.9001829081179e-11,
     7.61305756552751e-10, -1.52260390020654e-09, -3.57938069936691e-07, 9.76063114946011e-07},
    {5.58279257320823e-15, -2.79139628660412e-10, 1.39569814330206e-10, 1.5855004026262e-10,
     6.34408246955481e-11, -1.26881649391096e-10, 3.5786700481932e-07, -8.13343906353181e-08},
    {-1.67483777196247e-14, 2.79139628660412e-10, -1.39569814330206e-10, -1.5855004026262e-10,
     6.34408246955481e-11, -1.26881649391096e-10, 3.5786700481932e-07, -2.44003171905954e-07},
    {1.67483777196247e-14, 2.79139628660412e-10, -1.39569814330206e-10, -1.5855004026262e-10,
     -6.34408246955481e-11, 1.26881649391096e-10, -3.5786700481932e-07, -2.44003171905954e-07},
    {-5.58279257320823e-15, -2.79139628660412e-10, 1.39569814330206e-10, 1.5855004026262e-10,
     -6.34408246955481e-11, 1.26881649391096e-10, -3.5786700481932e-07, -8.13343906353181e-08},
};

// Performs one operation per statement so that the rounding order is explicit. Regrouping the
// terms is equal in algebra but can change the last bit, and the caller compares with EXPECT_EQ.
double reference(const A553MRow& c, double T, double p)
{
  const double U = T * p;
  double H = c.kT3 * T;
  H = H + c.kT2;
  H = H * T;
  H = H + c.kT;
  H = H * T;
  double linear = c.kT2p * T;
  linear = c.kTp + linear;
  linear = linear * T;
  double square = c.kT2p2 * T;
  square = c.kTp2 + square;
  square = square * U;
  double v = linear + square;
  v = p * v;
  v = H + v;
  return v + c.k1;
}

TEST(A553M, CoefficientsBitForBit)
{
  // The last rate and the last two controls are not round numbers, so their products need rounding
  // and a changed order of operations is more likely to show.
  const double Ts[] = {705600.0, 768000.0, 1536000.0, 3072000.0, 44100.0, 123456.789};
  const double ps[] = {0.0, 0.1, 0.35, 0.5, 0.6, 1.0, 0.123456789, 0.987654321};
  for (double T : Ts)
    for (double p : ps)
    {
      const A553M a = configured(T, p);
      const double got[8] = {a.a0, a.a1, a.a2, a.a3, a.b0, a.b1, a.b2, a.b3};
      for (int k = 0; k < 8; ++k)
        EXPECT_EQ(got[k], reference(kRows[k], T, p)) << "row " << k << " T=" << T << " p=" << p;
    }
}

// Small integer coefficients make every step exact: checks the difference equation
// y[n] = (sum b_k x[n-k] - sum_{k>0} a_k y[n-k]) / a0 and every history move.
TEST(A553M, ProcessIsDirectFormOneWithHistoryMoves)
{
  // The coefficients are set directly, without Calc. With a0 = 4 the division is exact too: the
  // first output is 3 / 4 = 0.75 and the second is (6 - 1 - 0.75) / 4 = 1.0625.
  A553M a;
  a.a0 = 4.0;
  a.a1 = 1.0;
  a.a2 = -2.0;
  a.a3 = 0.5;
  a.b0 = 3.0;
  a.b1 = -1.0;
  a.b2 = 2.0;
  a.b3 = -4.0;
  const double xs[] = {1.0, 2.0, -3.0, 0.5, 4.0, -1.0, 0.0, 8.0, 1.0};
  std::vector<double> x, y;
  // Indices before the first sample read as zero, matching the cleared history of a new object.
  auto at = [](const std::vector<double>& v, int k) { return k < 0 ? 0.0 : v[k]; };
  for (int n = 0; n < 9; ++n)
  {
    x.push_back(xs[n]);
    const double want =
        (3.0 * at(x, n) - 1.0 * at(x, n - 1) + 2.0 * at(x, n - 2) - 4.0 * at(x, n - 3) -
         1.0 * at(y, n - 1) + 2.0 * at(y, n - 2) - 0.5 * at(y, n - 3)) /
        4.0;
    y.push_back(want);
    EXPECT_EQ(a.Process(xs[n]), want) << n;
    // After the call, x0 and x1 both hold the newest input, and y0 and y1 the newest output. The
    // moves therefore take place after the output is computed, inside the same call.
    EXPECT_EQ(a.x0, xs[n]);
    EXPECT_EQ(a.y0, want);
    EXPECT_EQ(a.x1, at(x, n));
    EXPECT_EQ(a.x2, at(x, n - 1));
    EXPECT_EQ(a.x3, at(x, n - 2));
    EXPECT_EQ(a.y1, at(y, n));
    EXPECT_EQ(a.y2, at(y, n - 1));
    EXPECT_EQ(a.y3, at(y, n - 2));
  }
}

TEST(A553M, RunningMatchesTheCoefficientResponse)
{
  A553M a = configured(705600, 0.1);
  for (double f : {100.0, 159.0, 1000.0})
  {
    const Response want = responseAt(a, f, 44100);
    testsupport::SineMeasure how;
    // One second at 44100 Hz. The history is not cleared between frequencies, so this also lets
    // the remains of the previous tone die away.
    how.settleSamples = 44100;  // the low band rings for a while
    const Response got =
        testsupport::measureResponse([&](double x) { return a.Process(x); }, f, 44100, how);
    EXPECT_NEAR(got.gainDb, want.gainDb, 1e-4) << f;
    EXPECT_NEAR(got.phaseDeg, want.phaseDeg, 1e-3) << f;
  }
}

TEST(A553M, ConstructorZeroesAndCalcTouchesOnlyCoefficients)
{
  A553M a;
  // Walks sixteen doubles from x0: eight of history and eight coefficients. This and the memcmp
  // below depend on the order in which the class declares them.
  const double* all = &a.x0;
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(all[k], 0.0) << k;

  a.Calc(705600, 0.3);
  for (double x : {0.3, -0.1, 0.7, 0.2})
    a.Process(x);
  // The copy is taken after real samples have run, so the history is not zero and an accidental
  // reset by Calc would be noticed.
  const A553M before = a;
  a.Calc(768000, 0.8);
  EXPECT_EQ(std::memcmp(&a.x0, &before.x0, 8 * sizeof(double)), 0);  // x0..y3 untouched

  // Repeating Calc with the same arguments must give the same bytes, so the design cannot build on
  // its previous coefficients.
  const A553M once = a;
  a.Calc(768000, 0.8);
  EXPECT_EQ(std::memcmp(&a, &once, sizeof(A553M)), 0);
}

TEST(A553M, NonFiniteInputStaysInTheHistory)
{
  // Eight zeros outlast the three input delays, so the later results stay non-finite through the
  // fed-back outputs. Only resetting the history would recover the section.
  A553M a = configured(705600, 0.4);
  a.Process(INFINITY);
  for (int n = 0; n < 8; ++n)
    EXPECT_FALSE(std::isfinite(a.Process(0.0))) << n;
}

}  // namespace
