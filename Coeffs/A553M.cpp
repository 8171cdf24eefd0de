/*
 * Turns a rate and a control position into the eight coefficients of a third-order filter section.
 * Each coefficient has its own row of constants; Calc runs one shared polynomial evaluator over
 * the rows and stores the results in the object. A change of either argument takes effect only
 * through another Calc.
 */
#include "Coeffs/A553M.h"

namespace {

// One coefficient's polynomial
//     c = kT3*T^3 + kT2p2*T^2*p^2 + kT2p*T^2*p + kT2*T^2 + kTp2*T*p^2 + kTp*T*p + kT*T + k1
// The constants are the circuit model's own figures; the near-multiples between rows are
// not exact, so none is derived from another.
struct A553MPoly
{
  // The rows below fill these fields by position, so reordering them would silently attach
  // constants to the wrong powers.
  double kT3;
  double kT2p2;
  double kT2p;
  double kT2;
  double kTp2;
  double kTp;
  double kT;
  double k1;
};

// Across kA0 to kA3 the signs and sizes make each T-dependent column sum to about zero, as with
// kT3 in the ratio 1, -3, 3, -1. At 0 Hz the four coefficients add up, so only the k1 sum, about
// 7.81e-6, remains.
constexpr A553MPoly kA0 = {5.58302603544311e-15, -2.79145718979582e-10, 4.18715533309788e-10,
                           1.9001829081179e-11,  -7.61305756552751e-10, 1.52260390020654e-09,
                           3.57938069936691e-07, 9.76063114946011e-07};
constexpr A553MPoly kA1 = {-1.67490781063293e-14, 2.79145718979582e-10,  -4.18715533309788e-10,
                           -1.9001829081179e-11,  -7.61305756552751e-10, 1.52260390020654e-09,
                           3.57938069936691e-07,  2.92818934483803e-06};
constexpr A553MPoly kA2 = {1.67490781063293e-14,  2.79145718979582e-10, -4.18715533309788e-10,
                           -1.9001829081179e-11,  7.61305756552751e-10, -1.52260390020654e-09,
                           -3.57938069936691e-07, 2.92818934483803e-06};
constexpr A553MPoly kA3 = {-5.58302603544311e-15, -2.79145718979582e-10, 4.18715533309788e-10,
                           1.9001829081179e-11,   7.61305756552751e-10,  -1.52260390020654e-09,
                           -3.57938069936691e-07, 9.76063114946011e-07};
constexpr A553MPoly kB0 = {5.58279257320823e-15, -2.79139628660412e-10, 1.39569814330206e-10,
                           1.5855004026262e-10,  6.34408246955481e-11,  -1.26881649391096e-10,
                           3.5786700481932e-07,  -8.13343906353181e-08};
constexpr A553MPoly kB1 = {-1.67483777196247e-14, 2.79139628660412e-10, -1.39569814330206e-10,
                           -1.5855004026262e-10,  6.34408246955481e-11, -1.26881649391096e-10,
                           3.5786700481932e-07,   -2.44003171905954e-07};
constexpr A553MPoly kB2 = {1.67483777196247e-14, 2.79139628660412e-10,  -1.39569814330206e-10,
                           -1.5855004026262e-10, -6.34408246955481e-11, 1.26881649391096e-10,
                           -3.5786700481932e-07, -2.44003171905954e-07};
constexpr A553MPoly kB3 = {-5.58279257320823e-15, -2.79139628660412e-10, 1.39569814330206e-10,
                           1.5855004026262e-10,   -6.34408246955481e-11, 1.26881649391096e-10,
                           -3.5786700481932e-07,  -8.13343906353181e-08};

// Horner-style grouping in T, with the p-dependent part added before the constant term.
inline double eval(const A553MPoly& c, double T, double U, double p)
{
  // For kA0 at T = 48000 these terms are about 0.617, 0.044 and 0.017 against a k1 near 1e-6, so
  // the small constant needs double precision to survive.
  const double H = ((c.kT3 * T + c.kT2) * T + c.kT) * T;
  return (H + p * ((c.kTp + c.kT2p * T) * T + (c.kTp2 + c.kT2p2 * T) * U)) + c.k1;
}

}  // namespace

A553M::A553M()
  : x0(0.0), y0(0.0), x1(0.0), x2(0.0), x3(0.0), y1(0.0), y2(0.0), y3(0.0), a0(0.0), a1(0.0),
    a2(0.0), a3(0.0), b0(0.0), b1(0.0), b2(0.0), b3(0.0)
{}

void A553M::Calc(double T, double p)
{
  const double U = T * p;
  a0 = eval(kA0, T, U, p);
  a1 = eval(kA1, T, U, p);
  a2 = eval(kA2, T, U, p);
  a3 = eval(kA3, T, U, p);
  b0 = eval(kB0, T, U, p);
  b1 = eval(kB1, T, U, p);
  b2 = eval(kB2, T, U, p);
  b3 = eval(kB3, T, U, p);
}
