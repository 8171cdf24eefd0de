// Bass tone section: a third-order circuit model (three poles, three zeros, direct form I)
// whose coefficients are fixed polynomials in a rate T (hertz) and a control value p.
//
// Flat at p = 0.5; below 0.5 it lifts a broad band, above 0.5 it lowers it. The band sits
// near 2.5 kHz when T equals the sample rate and moves down in frequency as T grows: at
// T = 16 x the sample rate it is centred near 159 Hz. Gain at 0 Hz is -0.0833 for every p, T.
//
// Naming: b0..b3 act on the input, a0..a3 on the output, and every output is divided by a0.
// Call Calc at least once before Process (all-zero coefficients would give 0/0).
// Nothing is validated; one thread uses an object at a time.
#pragma once

class A553M
{
public:
  A553M();

  // Sets a0..a3, b0..b3 from the rate T (hertz) and the control p; histories untouched.
  void Calc(double T, double p);
  // Filters one sample and advances the histories.
  double Process(double x);

  double x0;              // latest input (kept, not read)
  double y0;              // latest output (kept, not read)
  double x1, x2, x3;      // previous inputs, most recent first
  double y1, y2, y3;      // previous outputs, most recent first
  double a0, a1, a2, a3;  // feedback
  double b0, b1, b2, b3;  // feed-forward
};

// Defined here so that it inlines into the caller's loop.
inline double A553M::Process(double x)
{
  x0 = x;
  double s = b0 * x + b1 * x1;
  s = s + b2 * x2;
  s = s + b3 * x3;
  s = s - a1 * y1;
  s = s - a2 * y2;
  s = s - a3 * y3;
  const double y = s / a0;
  y0 = y;
  x3 = x2;
  x2 = x1;
  x1 = x;
  y3 = y2;
  y2 = y1;
  y1 = y;
  return y;
}
