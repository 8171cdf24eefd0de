// One channel's oversampled tape-colour saturation for one sample frame.
#pragma once

#include "BesselFilter.h"

struct TapeColorStage
{
  // Raises the rate by factor (the sample followed by factor-1 zeros through the up stage),
  // saturates every sub-sample with the tape-colour curve with its sign reversed, low-passes
  // the result with the down stage and returns sub-sample 0. Both stages run with the same
  // coefficient set, designed for alpha = 0.2 / factor. Keeps no state of its own.
  // A factor below 1 runs no sub-sample, leaves both stages as they are and returns 0.0.
  static double Process(double x, int factor, const WDL_BesselFilterCoeffs& set,
                        BesselFilterState& up, BesselFilterState& down);

  // The design's cut-off relative to the raised rate: 0.2 / factor.
  static double Alpha(int factor);
};
