// The treble section: its design response figures, symmetry, stability and exactness.
#include "Coeffs/H73.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/FilterResponse.h"

namespace {

using testsupport::Response;

// Checks a second-order filter section against listed gain and phase figures, against properties
// that must hold over a range of settings, and against exact arithmetic. configured() runs Calc
// for a rate T and control p, and responseAt() evaluates the six resulting coefficients at a
// frequency without running the filter. The later tests push samples through Process instead and
// read its history fields. Several tests compare doubles with EXPECT_EQ, so regrouping the
// arithmetic in Calc, even in an algebraically equal way, can fail them.
H73 configured(double T, double p)
{
  H73 h;
  h.Calc(T, p);
  return h;
}

Response responseAt(const H73& h, double freq, double fs)
{
  // The coefficients go in unnormalised: a0 is not 1 (it is about 0.0035 at rate 0), so it has to
  // be passed along with the others.
  return testsupport::responseOf({h.b0, h.b1, h.b2}, {h.a0, h.a1, h.a2}, freq, fs);
}

// The design figures are given to two decimals (dB) and checked to half a unit of the last digit.
constexpr double kHalfCentiDb = 0.005 + 1e-9;

struct GainCase
{
  double T, p, freq, gainDb;
};

TEST(H73, GainFigures)
{
  const double ny = 22050.0;
  // The rows for p = 0 repeat gains of p = 1 with the sign turned (12.90 and -12.90 dB at 10 kHz).
  // The last two show the same control giving slightly less at higher rates.
  const GainCase cases[] = {
      {44100, 1.0, 1000, -0.61},   {44100, 1.0, 3000, 4.26},   {44100, 1.0, 5000, 7.91},
      {44100, 1.0, 10000, 12.90},  {44100, 1.0, 16000, 15.47}, {44100, 1.0, ny, 16.19},
      {44100, 0.0, 1000, 0.61},    {44100, 0.0, 3000, -4.26},  {44100, 0.0, 10000, -12.90},
      {44100, 0.0, 16000, -15.47}, {44100, 0.0, ny, -16.19},   {44100, 0.25, 10000, -3.91},
      {44100, 0.75, 10000, 3.91},  {48000, 1.0, 10000, 12.74}, {96000, 1.0, 10000, 12.14},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "T=" << c.T << " p=" << c.p << " f=" << c.freq);
    EXPECT_NEAR(responseAt(configured(c.T, c.p), c.freq, c.T).gainDb, c.gainDb, kHalfCentiDb);
  }
}

TEST(H73, PhaseAt3kHzFullTreble)
{
  EXPECT_NEAR(responseAt(configured(44100, 1.0), 3000, 44100).phaseDeg, -131.8, 0.05 + 1e-9);
}

// At p = 0.5 the numerator is the denominator times about -0.99998: the T squared terms add up to
// -3.82010e-10 in b0 against 3.82017e-10 in a0. Poles and zeros cancel, which leaves an inversion
// and a gain of about -0.00017 dB, just inside the 0.0002 limit.
TEST(H73, FlatAndInvertingAtHalfControl)
{
  const H73 h = configured(44100, 0.5);
  for (double f = 10.0; f <= 22000.0; f *= 1.1)
  {
    const Response r = responseAt(h, f, 44100);
    EXPECT_LT(std::fabs(r.gainDb), 0.0002) << f;
    // An inversion may be reported as +180 or -180 degrees, so the magnitude is compared.
    EXPECT_NEAR(std::fabs(r.phaseDeg), 180.0, 0.01) << f;
  }
  // Impulse response: -0.99998, then (almost) nothing.
  H73 run = h;
  // With an empty history the first output is b0 / a0. After it the input and output history terms
  // cancel down to rounding residue.
  EXPECT_NEAR(run.Process(1.0), -0.99998, 5e-6);
  for (int n = 1; n < 64; ++n)
    EXPECT_LT(std::fabs(run.Process(0.0)), 1e-13) << n;
}

TEST(H73, InvertsAtZeroHertzForEveryControl)
{
  // Steps of 0.125 are exact in binary, so the loop does reach p = 1.0.
  for (double p = 0.0; p <= 1.0; p += 0.125)
  {
    const H73 h = configured(44100, p);
    // At zero hertz the response is the ratio of the coefficient sums. The T and T squared terms
    // cancel within each sum, leaving four times the constant term, so the ratio depends on
    // neither p nor T.
    const double dc = (h.b0 + h.b1 + h.b2) / (h.a0 + h.a1 + h.a2);
    EXPECT_NEAR(dc, -0.99998, 5e-6) << p;
  }
}

TEST(H73, MirrorSymmetryAboutHalfControl)
{
  const double ps[] = {0.0, 0.1, 0.25, 0.4};
  for (double p : ps)
  {
    const H73 lo = configured(44100, p), hi = configured(44100, 1.0 - p);
    for (double f = 10.0; f <= 22050.0; f *= 1.25)
      EXPECT_NEAR(responseAt(lo, f, 44100).gainDb, -responseAt(hi, f, 44100).gainDb, 0.001)
          << "p=" << p << " f=" << f;
  }
}

TEST(H73, StableWithA0AboveItsConstantTermOverRatesAndControls)
{
  const double rates[] = {1.0,     100.0,   8000.0,   22050.0,  44100.0,  48000.0,
                          88200.0, 96000.0, 176400.0, 192000.0, 384000.0, 768000.0};
  for (double T : rates)
  {
    for (int k = 0; k <= 20; ++k)
    {
      const double p = k / 20.0;
      const H73 h = configured(T, p);
      SCOPED_TRACE(testing::Message() << "T=" << T << " p=" << p);
      EXPECT_TRUE(testsupport::isStable({h.a0, h.a1, h.a2}));
      // The bound is the value of a0 at rate 0. The filter equation divides by a0, so the rate
      // terms must not pull it towards zero.
      EXPECT_GE(h.a0, 0.00351839480407488);
    }
  }
}

// At T = 0 every polynomial collapses to its constant term, exactly, whatever p.
TEST(H73, ZeroRateGivesTheConstantTerms)
{
  // -3.0 and 7.25 lie outside the 0 to 1 control range and drop out too, because both p terms are
  // multiplied by T squared.
  for (double p : {0.0, 0.5, 1.0, -3.0, 7.25})
  {
    const H73 h = configured(0.0, p);
    EXPECT_EQ(h.a0, 0.00351839480407488);
    EXPECT_EQ(h.a1, 0.00703678960814975);
    EXPECT_EQ(h.a2, 0.00351839480407488);
    EXPECT_EQ(h.b0, -0.00351832443758613);
    EXPECT_EQ(h.b1, -0.00703664887517225);
    EXPECT_EQ(h.b2, -0.00351832443758613);
  }
}

// The coefficients, evaluated from the constants in the grouping Coeffs/H73.cpp keeps:
//   S = T*T;  c = (R + p*(kT2p*S + (kT2p2*p)*S)) + k1
//   R = (kT2*T + kT)*T, or R = kT2*S for the rows without a T term (a1, b1).
struct H73Row
{
  double kT2p2, kT2p, kT2, kT, k1;
  // Selects the grouping, which matters even where kT is 0: (kT2 * T) * T can round differently
  // from kT2 * (T * T).
  bool hasT;
};
// The order is a0, a1, a2, b0, b1, b2, the same as got[] in the test below. Rows 0 and 2 differ
// only in the sign of kT, and so do rows 3 and 5.
const H73Row kRows[6] = {
    {-6.81161234068896e-10, 3.71429601811122e-10, 3.66592877326021e-10, 2.42319969529262e-06,
     0.00351839480407488, true},
    {1.36232246813779e-09, -7.42859203622244e-10, -7.33185754652041e-10, 0.0, 0.00703678960814975,
     false},
    {-6.81161234068896e-10, 3.71429601811122e-10, 3.66592877326021e-10, -2.42319969529262e-06,
     0.00351839480407488, true},
    {6.81147611116674e-10, -9.90879243374448e-10, -5.68570106117114e-11, -2.42315123226797e-06,
     -0.00351832443758613, true},
    {-1.36229522223335e-09, 1.9817584867489e-09, 1.13714021223423e-10, 0.0, -0.00703664887517225,
     false},
    {6.81147611116674e-10, -9.90879243374448e-10, -5.68570106117114e-11, 2.42315123226797e-06,
     -0.00351832443758613, true},
};

// Written one operation at a time so that the order of rounding is plain. Merging or reordering
// steps may change the last bit.
double reference(const H73Row& c, double T, double p)
{
  const double S = T * T;
  double R;
  if (c.hasT)
  {
    R = c.kT2 * T;
    R = R + c.kT;
    R = R * T;
  }
  else
  {
    R = c.kT2 * S;
  }
  double q = c.kT2p2 * p;
  q = q * S;
  double inner = c.kT2p * S;
  inner = inner + q;
  double c0 = p * inner;
  c0 = R + c0;
  return c0 + c.k1;
}

TEST(H73, CoefficientsBitForBit)
{
  // The square of a whole-number rate is exact in a double; 12345.678 adds a case where T * T
  // itself rounds.
  const double Ts[] = {44100.0, 48000.0, 96000.0, 192000.0, 22050.0, 12345.678};
  const double ps[] = {0.0, 0.5, 0.5123456789, 0.75, 1.0, 0.987654321, 0.1};
  for (double T : Ts)
    for (double p : ps)
    {
      const H73 h = configured(T, p);
      const double got[6] = {h.a0, h.a1, h.a2, h.b0, h.b1, h.b2};
      for (int k = 0; k < 6; ++k)
        EXPECT_EQ(got[k], reference(kRows[k], T, p)) << "row " << k << " T=" << T << " p=" << p;
    }
}

// With small integer coefficients every step is exact, so the difference equation and the
// history moves can be checked exactly: y[n] = (b0 x[n] + b1 x[n-1] + b2 x[n-2]
// - a1 y[n-1] - a2 y[n-2]) / a0, x3 receiving the old x2 and y3 staying 0.
TEST(H73, ProcessIsDirectFormOneWithHistoryMoves)
{
  H73 h;
  h.a0 = 2.0;
  h.a1 = 1.0;
  h.a2 = -0.5;
  h.b0 = 3.0;
  h.b1 = -2.0;
  h.b2 = 5.0;
  const double xs[] = {1.0, 4.0, -2.0, 0.5, 8.0, -1.0, 0.0, 2.0};
  std::vector<double> x, y;
  auto at = [](const std::vector<double>& v, int k) { return k < 0 ? 0.0 : v[k]; };
  for (int n = 0; n < 8; ++n)
  {
    x.push_back(xs[n]);
    // For n = 0 this gives 3 * 1 / 2 = 1.5, and for n = 1 (12 - 2 - 1.5) / 2 = 4.25. The y[n-2]
    // term is added because a2 is -0.5.
    const double want = (3.0 * at(x, n) - 2.0 * at(x, n - 1) + 5.0 * at(x, n - 2) -
                         1.0 * at(y, n - 1) + 0.5 * at(y, n - 2)) /
                        2.0;
    y.push_back(want);
    EXPECT_EQ(h.Process(xs[n]), want) << n;
    EXPECT_EQ(h.x0, xs[n]);
    EXPECT_EQ(h.y0, want);
    // Process has already shifted the history when it returns, so x1 holds the current sample and
    // not the one before.
    EXPECT_EQ(h.x1, at(x, n));
    EXPECT_EQ(h.x2, at(x, n - 1));
    EXPECT_EQ(h.x3, at(x, n - 2));
    EXPECT_EQ(h.y1, at(y, n));
    EXPECT_EQ(h.y2, at(y, n - 1));
    EXPECT_EQ(h.y3, 0.0);
  }
}

TEST(H73, RunningMatchesTheCoefficientResponse)
{
  H73 h = configured(44100, 0.9);
  for (double f : {100.0, 3000.0, 12000.0})
  {
    const Response want = responseAt(h, f, 44100);
    // The lambda captures h by reference, so a single section keeps running and carries its
    // history from one frequency to the next.
    const Response got =
        testsupport::measureResponse([&](double x) { return h.Process(x); }, f, 44100);
    EXPECT_NEAR(got.gainDb, want.gainDb, 1e-6) << f;
    EXPECT_NEAR(got.phaseDeg, want.phaseDeg, 1e-5) << f;
  }
}

TEST(H73, ConstructorZeroesAndCalcTouchesOnlyCoefficients)
{
  H73 h;
  // The walk needs x0 to be the first of 14 adjacent doubles: eight history values followed by six
  // coefficients.
  const double* all = &h.x0;
  for (int k = 0; k < 14; ++k)
    EXPECT_EQ(all[k], 0.0) << k;

  // Samples run first to fill the history with non-zero values; otherwise a Calc that cleared it
  // would go unnoticed.
  h.Calc(44100, 0.8);
  for (double x : {0.3, -0.1, 0.7})
    h.Process(x);
  const H73 before = h;
  h.Calc(48000, 0.2);
  EXPECT_EQ(std::memcmp(&h.x0, &before.x0, 8 * sizeof(double)), 0);  // x0..y3 untouched

  // Repeating Calc with the same arguments must leave the same bytes, so its result cannot build
  // on earlier coefficients.
  const H73 once = h;
  h.Calc(48000, 0.2);
  EXPECT_EQ(std::memcmp(&h, &once, sizeof(H73)), 0);
}

TEST(H73, NonFiniteInputStaysInTheHistory)
{
  H73 h = configured(44100, 0.7);
  // The NaN leaves the input history after two more samples, but by then it is in the outputs,
  // which feed back into each later one.
  h.Process(NAN);
  for (int n = 0; n < 8; ++n)
    EXPECT_TRUE(std::isnan(h.Process(0.0))) << n;
}

}  // namespace
