#include "Coeffs/VUClass.h"

#include <cmath>

namespace {
constexpr double kLn001 = -4.60517018599;  // ln(0.01): 1 % of the distance left after 0.3 s
constexpr double kTime = 0.3;              // seconds
constexpr double kRiseTarget = 1.0125;
constexpr double kFallTarget = 0.9875;
}  // namespace

VUClass::VUClass() : level(1.0) {}

double VUClass::Process(double input, double sampleRate) {
  const double c = std::exp(kLn001 / (sampleRate * kTime));
  const double x = std::fabs(input);
  // An input equal to the level, or a NaN on either side, takes the falling target.
  const double t = (x > level) ? x * kRiseTarget : x * kFallTarget;
  level = c * (level - t) + t;
  return level;
}
