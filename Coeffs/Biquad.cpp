/*
 * Computes the five coefficients of a second-order filter from its type, frequency, Q and gain.
 * The setters store their values and then run the full design, which derives V and K and passes
 * them to the overload that fills in the coefficients for the current type. Each design costs a
 * pow and a tan, even when only one setting changed.
 */
#include "Coeffs/Biquad.h"

#include <cmath>

static_assert(sizeof(int) == 4, "Biquad::type is a 32-bit signed integer");

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2 = 1.4142135623730951;
}  // namespace

// The stored settings do not describe this unity filter: the first setter call replaces it with a
// design from all four, so setFc(0.1) alone gives a low-pass with Q 0.707.
Biquad::Biquad()
  : type(kLowpass), a0(1.0), a1(0.0), a2(0.0), b1(0.0), b2(0.0), Fc(0.5), Q(0.707), peakGain(0.0),
    z1(0.0), z2(0.0)
{}

// The coefficients start as a pass-through so that a type outside 0..6, for which
// calcBiquad sets nothing, still leaves a defined (unity) filter.
Biquad::Biquad(int type_, double Fc_, double Q_, double peakGain_)
  : type(type_), a0(1.0), a1(0.0), a2(0.0), b1(0.0), b2(0.0), Fc(Fc_), Q(Q_), peakGain(peakGain_),
    z1(0.0), z2(0.0)
{
  calcBiquad();
  z1 = 0.0;
  z2 = 0.0;
}

Biquad::~Biquad() {}

void Biquad::setType(int type_)
{
  type = type_;
  calcBiquad();
}

void Biquad::setQ(double Q_)
{
  Q = Q_;
  calcBiquad();
}

void Biquad::setFc(double Fc_)
{
  Fc = Fc_;
  calcBiquad();
}

void Biquad::setPeakGain(double peakGain_)
{
  peakGain = peakGain_;
  calcBiquad();
}

// All four values are stored before the single design, so no coefficients are computed from a mix
// of old and new settings.
void Biquad::setBiquad(int type_, double Fc_, double Q_, double peakGain_)
{
  type = type_;
  Fc = Fc_;
  Q = Q_;
  peakGain = peakGain_;
  calcBiquad();
}

// Every bracket is summed left to right and multiplied by the normaliser once; a doubling
// is written as x + x. Results are meant to agree to the bit, so keep the grouping.
void Biquad::calcBiquad()
{
  // V ignores the sign of the gain: +6 and -6 dB both give about 1.995, and the sign selects the
  // boost or cut form later.
  const double V = std::pow(10.0, std::fabs(peakGain) / 20.0);
  // K is 1 at Fc = 0.25 and grows steeply as Fc nears 0.5.
  const double K = std::tan(kPi * Fc);
  calcBiquad(V, K);
}

// Type, Q and the sign of peakGain still come from the members, so they must be up to date before
// a direct call; Fc is not read.
void Biquad::calcBiquad(double V, double K)
{
  if (type < kLowpass || type > kHighShelf)
    return;

  const double KK = K * K;
  const double KKm1 = KK - 1.0;
  const double twoKKm1 = KKm1 + KKm1;
  // A gain of 0 takes the boost form with V = 1, where numerator and denominator coincide and the
  // filter is unity.
  const bool boost = peakGain >= 0.0;
  double n;

  switch (type)
  {
    case kLowpass:
    {
      // With K = 1 and Q = 0.707, n is about 0.293, giving a0 = 0.293, a1 = 0.586, b1 = 0 and b2 =
      // 0.172, so the gain at 0 Hz is 1.
      const double KQ = K / Q;
      n = 1.0 / (1.0 + KQ + KK);
      a0 = KK * n;
      a1 = a0 + a0;
      a2 = a0;
      b1 = twoKKm1 * n;
      b2 = (1.0 - KQ + KK) * n;
      break;
    }
    case kHighpass:
    {
      const double KQ = K / Q;
      n = 1.0 / (1.0 + KQ + KK);
      a0 = n;
      a1 = -(n + n);
      a2 = n;
      b1 = twoKKm1 * n;
      b2 = (1.0 - KQ + KK) * n;
      break;
    }
    case kBandpass:
    {
      const double KQ = K / Q;
      n = 1.0 / (1.0 + KQ + KK);
      a0 = KQ * n;
      a1 = 0.0;
      a2 = -a0;
      b1 = twoKKm1 * n;
      b2 = (1.0 - KQ + KK) * n;
      break;
    }
    case kNotch:
    {
      const double KQ = K / Q;
      n = 1.0 / (1.0 + KQ + KK);
      a0 = (1.0 + KK) * n;
      a1 = twoKKm1 * n;
      a2 = a0;
      b1 = a1;
      b2 = (1.0 - KQ + KK) * n;
      break;
    }
    case kPeak:
    {
      // Their ratio is V, which is the gain at Fc; the cut branch swaps the two to get 1/V.
      const double plainK = (1.0 / Q) * K;  // 1/Q times K
      const double gainK = (V / Q) * K;     // V/Q times K
      if (boost)
      {
        n = 1.0 / (1.0 + plainK + KK);
        a0 = (1.0 + gainK + KK) * n;
        a1 = twoKKm1 * n;
        a2 = (1.0 - gainK + KK) * n;
        b1 = a1;
        b2 = (1.0 - plainK + KK) * n;
      }
      else
      {
        n = 1.0 / (1.0 + gainK + KK);
        a0 = (1.0 + plainK + KK) * n;
        a1 = twoKKm1 * n;
        a2 = (1.0 - plainK + KK) * n;
        b1 = a1;
        b2 = (1.0 - gainK + KK) * n;
      }
      break;
    }
    case kLowShelf:
    {
      const double W = std::sqrt(V + V);
      const double SK = kSqrt2 * K;
      const double WK = W * K;
      const double VKK = (V * K) * K;
      const double VKKm1 = VKK - 1.0;
      if (boost)
      {
        n = 1.0 / (1.0 + SK + KK);
        a0 = (1.0 + WK + VKK) * n;
        a1 = (VKKm1 + VKKm1) * n;
        a2 = (1.0 - WK + VKK) * n;
        b1 = twoKKm1 * n;
        b2 = (1.0 - SK + KK) * n;
      }
      else
      {
        // Cutting swaps numerator and denominator, so the gain at 0 Hz becomes 1/V, about 0.501
        // for -6 dB.
        n = 1.0 / (1.0 + WK + VKK);
        a0 = (1.0 + SK + KK) * n;
        a1 = twoKKm1 * n;
        a2 = (1.0 - SK + KK) * n;
        b1 = (VKKm1 + VKKm1) * n;
        b2 = (1.0 - WK + VKK) * n;
      }
      break;
    }
    case kHighShelf:
    {
      const double W = std::sqrt(V + V);
      const double SK = kSqrt2 * K;
      const double WK = W * K;
      const double KKmV = KK - V;
      if (boost)
      {
        n = 1.0 / (1.0 + SK + KK);
        a0 = (V + WK + KK) * n;
        a1 = (KKmV + KKmV) * n;
        a2 = (V - WK + KK) * n;
        b1 = twoKKm1 * n;
        b2 = (1.0 - SK + KK) * n;
      }
      else
      {
        // The denominator now leads with V instead of 1, so n must include V to keep the leading
        // feedback coefficient at 1.
        n = 1.0 / (V + WK + KK);
        a0 = (1.0 + SK + KK) * n;
        a1 = twoKKm1 * n;
        a2 = (1.0 - SK + KK) * n;
        b1 = (KKmV + KKmV) * n;
        b2 = (V - WK + KK) * n;
      }
      break;
    }
    default: break;
  }
}
