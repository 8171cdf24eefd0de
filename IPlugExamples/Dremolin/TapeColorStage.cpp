// One channel's oversampled tape-colour saturation for one sample frame.
#include "TapeColorStage.h"

#include <cmath>

#include "Coeffs/tapecolor_table.h"

double TapeColorStage::Alpha(int factor)
{
  return 0.2 / static_cast<double>(factor);
}

double TapeColorStage::Process(double x, int factor, const WDL_BesselFilterCoeffs& set,
                               BesselFilterState& up, BesselFilterState& down)
{
  const double gain = static_cast<double>(factor);
  double result = 0.0;
  for (int j = 0; j < factor; ++j)
  {
    // Zero-stuffing: sub-sample 0 carries the input, the others are zeros.
    const double u = up.Process(j == 0 ? x : 0.0, set);
    const double a = u * gain;
    const double t = ClipTableLookup(a);
    // The curve with its sign reversed: a positive a gives a non-positive s.
    const double s = std::copysign(std::fabs(t), -a);
    const double v = down.Process(s, set);
    // Decimation keeps the sub-sample that carries the input.
    if (j == 0)
      result = v;
  }
  return result;
}
