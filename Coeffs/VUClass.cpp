#include "Coeffs/VUClass.h"

#include <cmath>

namespace {
constexpr double kLn001 = -4.60517018599;  // ln(0.01): 1 % of the distance left after 0.3 s
constexpr double kTime = 0.3;              // seconds
}  // namespace

VUClass::VUClass() : level(1.0) {}

double VUClass::Coeff(double sampleRate)
{
  return std::exp(kLn001 / (sampleRate * kTime));
}

double VUClass::Process(double input, double sampleRate)
{
  return ProcessWithCoeff(input, Coeff(sampleRate));
}
