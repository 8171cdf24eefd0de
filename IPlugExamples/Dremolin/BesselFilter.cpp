// Tenth-order Bessel low-pass: design by matched-z mapping of the prototype's poles, and
// the recursive all-pole stage with its flush of tiny and non-finite outputs.
#include "IPlugExamples/Dremolin/BesselFilter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

const double WDL_BesselFilterCoeffs::mPoles[kBesselOrder / 2][2] = {
    {-1.927619691324482, 0.2416234709451774},  {-1.8421962445659017, 0.7272575977534836},
    {-1.6618102413500957, 1.221100218591516},  {-1.3606922783857325, 1.73350574265843},
    {-0.8657569017089488, 2.2926048309837426},
};

namespace {

// A complex value with the products and sums written out, so that every rounding is fixed.
struct Complex
{
  double re;
  double im;
};

Complex Mul(const Complex& u, const Complex& v)
{
  return {u.re * v.re - u.im * v.im, u.re * v.im + u.im * v.re};
}

Complex Add(const Complex& u, const Complex& v)
{
  return {u.re + v.re, u.im + v.im};
}

}  // namespace

void WDL_BesselFilterCoeffs::Calc(double alpha)
{
  const double w = alpha * 6.283185307179586;

  // The z-plane poles: each s-plane pole p becomes exp(p * 2 pi alpha), in conjugate pairs.
  Complex poles[kBesselOrder];
  for (int i = 0; i < kBesselOrder / 2; ++i)
  {
    const double r = std::exp(mPoles[i][0] * w);
    const double theta = mPoles[i][1] * w;
    const double c = std::cos(theta);
    poles[2 * i] = {r * c, r * std::sin(theta)};
    poles[2 * i + 1] = {r * c, r * std::sin(-theta)};
  }

  // Expand the product of (x - q) over the poles: A[k] is the coefficient of x^k.
  Complex A[kBesselOrder + 1];
  A[0] = {1.0, 0.0};
  for (int k = 1; k <= kBesselOrder; ++k)
    A[k] = {0.0, 0.0};
  for (int i = 0; i < kBesselOrder; ++i)
  {
    const Complex minusQ = {-poles[i].re, -poles[i].im};
    for (int k = kBesselOrder; k >= 1; --k)
      A[k] = Add(Mul(A[k], minusQ), A[k - 1]);
    A[0] = Mul(A[0], minusQ);
  }

  // Denominator in powers of z^-1: a[m] = A[10 - m]. Its value at z = 1 sets the DC gain.
  Complex S = A[kBesselOrder];
  for (int m = 1; m <= kBesselOrder; ++m)
    S = Add(S, A[kBesselOrder - m]);
  const double d = S.im * S.im + S.re * S.re;
  mGain = 1.0 / std::hypot(S.re / d, -S.im / d);

  const double a0 = A[kBesselOrder].re;
  for (int k = 0; k < kBesselOrder; ++k)
    mCoeffs[k] = -(A[kBesselOrder - (k + 1)].re / a0);
}

double BesselFilterState::Flush(double y)
{
  uint64_t bits;
  std::memcpy(&bits, &y, sizeof bits);
  const uint32_t hi = static_cast<uint32_t>(bits >> 32);
  // Biased exponent 969..2046 passes: magnitudes from 2^-54 up, finite.
  if (((hi + 0x100000u) & 0x7FE00000u) >= 0x3CA00000u)
    return y;
  return 0.0;
}

double BesselFilterState::Process(double x, const WDL_BesselFilterCoeffs& set)
{
  double y = set.mGain * x;
  for (int k = 0; k < kBesselOrder; ++k)
    y = y + set.mCoeffs[k] * mHist[k];
  for (int k = kBesselHistory - 1; k >= 1; --k)
    mHist[k] = mHist[k - 1];
  mHist[0] = Flush(y);
  return mHist[0];
}

void BesselFilterState::Reset()
{
  for (double& h : mHist)
    h = 0.0;
}
