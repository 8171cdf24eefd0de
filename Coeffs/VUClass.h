// Meter ballistics: follows the magnitude of its input with an exponential movement that
// covers 99 % of the distance to its target in 0.3 s, rising and falling at the same rate.
// The target sits 1.25 % above the input while the input is above the level and 1.25 %
// below it otherwise, so a steady input keeps the level swinging just around it.
//
// A new meter starts full (1.0) and falls. No sample rate is stored; it comes with each step.
#ifndef COEFFS_VUCLASS_H
#define COEFFS_VUCLASS_H

class VUClass {
public:
  VUClass();

  // One step towards |input|; returns the new level.
  double Process(double input, double sampleRate);

  double level;  // the smoothed level, also the last value returned
};

#endif  // COEFFS_VUCLASS_H
