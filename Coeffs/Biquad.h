// Second-order filter section: seven types designed by the bilinear transform with
// frequency prewarping, run in transposed direct form II.
//
// Coefficient naming: a0, a1, a2 act on the input, b1, b2 on the output, and the leading
// feedback coefficient is always 1:
//     H(z) = (a0 + a1 z^-1 + a2 z^-2) / (1 + b1 z^-1 + b2 z^-2)
//
// Samples go in and out in single precision; the arithmetic and the state are double.
// Nothing is validated: Fc (hertz / sample rate), Q and peakGain (dB) are used as given.
// The formulas describe a stable filter for 0 < Fc < 0.5 and Q > 0.
//
// Not thread-safe by itself: one thread configures and runs an object at a time.
#pragma once

enum BiquadType
{
  kLowpass = 0,
  kHighpass = 1,
  kBandpass = 2,
  kNotch = 3,
  kPeak = 4,       // peakGain dB at Fc
  kLowShelf = 5,   // peakGain dB below Fc, fixed slope (Q unused)
  kHighShelf = 6,  // peakGain dB above Fc, fixed slope (Q unused)
};

class Biquad
{
public:
  // Pass-through: unit a0, zero state, no coefficients computed from the settings.
  Biquad();
  // Stores the settings, computes the coefficients, starts from zero state.
  Biquad(int type, double Fc, double Q, double peakGain);
  ~Biquad();

  // Each setter stores its setting(s) and recomputes the coefficients; the state (z1, z2)
  // carries over, so a filter may be re-tuned between any two samples.
  void setType(int type);
  void setQ(double Q);
  void setFc(double Fc);
  void setPeakGain(double peakGain);
  void setBiquad(int type, double Fc, double Q, double peakGain);

  // One sample through the filter. Defined here so that it inlines into the caller's loop.
  float processSample(float in);

  // Recomputes a0..b2 from type, Fc, Q and peakGain. A type outside 0..6 changes nothing.
  // For kPeak, kLowShelf and kHighShelf a negative peakGain selects the cut form, whose
  // transfer function is the reciprocal of the boost form's at +|peakGain|.
  void calcBiquad();
  // The same computation with V = 10^(|peakGain|/20) and K = tan(pi Fc) already evaluated
  // (by those expressions), for callers that keep K while only the gain changes.
  void calcBiquad(double V, double K);

  int type;  // a BiquadType value
  double a0;
  double a1;
  double a2;
  double b1;
  double b2;
  double Fc;  // normalised frequency: hertz / sample rate
  double Q;
  double peakGain;  // dB
  double z1;
  double z2;
};

inline float Biquad::processSample(float in)
{
  const double x = in;
  const double out = x * a0 + z1;
  z1 = x * a1 + z2 - b1 * out;
  z2 = x * a2 - b2 * out;
  return static_cast<float>(out);
}
