// Meter ballistics: follows the magnitude of its input with an exponential movement that
// covers 99 % of the distance to its target in 0.3 s, rising and falling at the same rate.
// The target sits 1.25 % above the input while the input is above the level and 1.25 %
// below it otherwise, so a steady input keeps the level swinging just around it.
//
// A new meter starts full (1.0) and falls. No sample rate is stored; it comes with each step.
#pragma once

#include <cmath>

class VUClass
{
public:
  VUClass();

  // One step towards |input|; returns the new level.
  double Process(double input, double sampleRate);

  // The step's coefficient for a sample rate, and one step with it: Process(input, rate)
  // is ProcessWithCoeff(input, Coeff(rate)), so a caller may evaluate Coeff once per block.
  static double Coeff(double sampleRate);
  double ProcessWithCoeff(double input, double c)
  {
    const double x = std::fabs(input);
    // An input equal to the level, or a NaN on either side, takes the falling target.
    const double t = (x > level) ? x * 1.0125 : x * 0.9875;
    level = c * (level - t) + t;
    return level;
  }

  double level;  // the smoothed level, also the last value returned
};
