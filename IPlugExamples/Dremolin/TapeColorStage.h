// One channel's oversampled tape-colour saturation for one sample frame.
#pragma once

#include "IPlugExamples/Dremolin/BesselFilter.h"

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

  // Both channels over a run of frames, as the chain runs them: for every k below frames,
  // outL[k] and outR[k] are bit for bit what Process(inL[k], factor, set, upL, downL) and
  // Process(inR[k], factor, set, upR, downR) give, frame after frame. After every frame an
  // up stage that has left single-precision range (BesselFilterState::WithinSingleRange) is
  // reset, so that a run of non-finite input cannot leave it stuck near the top of the
  // double range.
  //
  // Both channels run side by side in the two lanes of SSE2 registers, with the same
  // operations in the same order as Process; the histories live in ring buffers while the
  // run lasts and are written back in their usual order at its end. A frame's inputs are
  // read before its outputs are written, so out may be the same memory as in. Factors other
  // than 4 and 16 run through Process frame by frame.
  static void ProcessStereo(const double* inL, const double* inR, double* outL, double* outR,
                            int frames, int factor, const WDL_BesselFilterCoeffs& set,
                            BesselFilterState& upL, BesselFilterState& downL,
                            BesselFilterState& upR, BesselFilterState& downR);
};
