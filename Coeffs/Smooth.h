// One-pole low-pass for control values. SetFreq sets the pole from a corner frequency;
// each Process step closes the fraction a of the gap between the state and the input, so a
// step input is followed with the time constant 1 / (2 pi f) when stepped once per sample.
//
// A new smoother passes its input straight through until SetFreq is called. Nothing resets
// the state; SetFreq may be called at any time and leaves the state alone.
#pragma once

#include <cmath>

class ParamSmoother
{
public:
  ParamSmoother() : a(1.0), b(0.0), z(0.0) {}

  // Corner frequency and sample rate in hertz.
  void SetFreq(double freq, double sampleRate)
  {
    b = std::exp((freq / sampleRate) * -6.283185307179586);
    a = 1.0 - b;
  }

  // One step towards the input; returns the new state.
  double Process(double in)
  {
    z = z * b + in * a;
    return z;
  }

  double a;  // weight of the input
  double b;  // weight of the previous output (the pole)
  double z;  // state: the last output
};
