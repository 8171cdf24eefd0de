#include "Coeffs/H73.h"

namespace {

// One coefficient's polynomial
//     c = kT2p2*T^2*p^2 + kT2p*T^2*p + kT2*T^2 + kT*T + k1
// The constants are the circuit model's own figures; the near-multiples between rows are
// not exact, so none is derived from another.
struct H73Poly
{
  double kT2p2;
  double kT2p;
  double kT2;
  double kT;  // zero (absent) for a1 and b1
  double k1;
};

constexpr H73Poly kA0 = {-6.81161234068896e-10, 3.71429601811122e-10, 3.66592877326021e-10,
                         2.42319969529262e-06, 0.00351839480407488};
constexpr H73Poly kA1 = {1.36232246813779e-09, -7.42859203622244e-10, -7.33185754652041e-10, 0.0,
                         0.00703678960814975};
constexpr H73Poly kA2 = {-6.81161234068896e-10, 3.71429601811122e-10, 3.66592877326021e-10,
                         -2.42319969529262e-06, 0.00351839480407488};
constexpr H73Poly kB0 = {6.81147611116674e-10, -9.90879243374448e-10, -5.68570106117114e-11,
                         -2.42315123226797e-06, -0.00351832443758613};
constexpr H73Poly kB1 = {-1.36229522223335e-09, 1.9817584867489e-09, 1.13714021223423e-10, 0.0,
                         -0.00703664887517225};
constexpr H73Poly kB2 = {6.81147611116674e-10, -9.90879243374448e-10, -5.68570106117114e-11,
                         2.42315123226797e-06, -0.00351832443758613};

// p-dependent part and constant term, shared by both shapes below.
inline double finish(const H73Poly& c, double R, double S, double p)
{
  return (R + p * (c.kT2p * S + (c.kT2p2 * p) * S)) + c.k1;
}

// Rows with a T term: R = (kT2*T + kT)*T.
inline double withT(const H73Poly& c, double T, double S, double p)
{
  return finish(c, (c.kT2 * T + c.kT) * T, S, p);
}

// Rows without a T term (a1, b1): R = kT2*S.
inline double withoutT(const H73Poly& c, double S, double p)
{
  return finish(c, c.kT2 * S, S, p);
}

}  // namespace

H73::H73()
  : x0(0.0), y0(0.0), x1(0.0), x2(0.0), x3(0.0), y1(0.0), y2(0.0), y3(0.0), a0(0.0), a1(0.0),
    a2(0.0), b0(0.0), b1(0.0), b2(0.0)
{}

void H73::Calc(double T, double p)
{
  const double S = T * T;
  a0 = withT(kA0, T, S, p);
  a1 = withoutT(kA1, S, p);
  a2 = withT(kA2, T, S, p);
  b0 = withT(kB0, T, S, p);
  b1 = withoutT(kB1, S, p);
  b2 = withT(kB2, T, S, p);
}
