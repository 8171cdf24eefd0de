// Treble tone section: a second-order circuit model (two poles, two zeros, direct form I)
// whose coefficients are fixed polynomials in a rate T (hertz) and a control value p.
//
// With T equal to the sample rate the section inverts polarity (gain -0.99998 at 0 Hz),
// is flat at p = 0.5, lifts the treble above 0.5 and lowers it below.
//
// Naming: b0..b2 act on the input, a0..a2 on the output, and every output is divided by a0.
// Call Calc at least once before Process (all-zero coefficients would give 0/0).
// Nothing is validated; one thread uses an object at a time.
#pragma once

class H73
{
public:
  H73();

  // Sets a0..a2, b0..b2 from the rate T (hertz) and the control p; histories untouched.
  void Calc(double T, double p);
  // Filters one sample and advances the histories.
  double Process(double x);

  double x0;          // latest input (kept, not read)
  double y0;          // latest output (kept, not read)
  double x1, x2, x3;  // previous inputs; x3 receives the old x2 and is not read
  double y1, y2, y3;  // previous outputs; y3 stays 0
  double a0, a1, a2;  // feedback
  double b0, b1, b2;  // feed-forward
};

// Defined here so that it inlines into the caller's loop.
inline double H73::Process(double x)
{
  x0 = x;
  double s = b0 * x + b1 * x1;
  s = s + b2 * x2;
  s = s - a1 * y1;
  s = s - a2 * y2;
  const double y = s / a0;
  y0 = y;
  x3 = x2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}
