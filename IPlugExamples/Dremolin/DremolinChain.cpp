// Where the signal chain meets the plug-in's members: the per-block set-up, the per-frame
// order of the chain and the meter step, and the reset of the oversampling stages.
#include "Dremolin.h"

void Dremolin::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  for (int k = 0; k < nFrames; ++k)
  {
    const double L = inputs[0][k];
    const double R = inputs[1][k];
    outputs[0][k] = L;
    outputs[1][k] = R;
  }
}

void Dremolin::Reset()
{
  WDL_MutexLock lock(&mMutex);
  mUpsampleL.Reset();
  mDownsampleL.Reset();
  mUpsampleR.Reset();
  mDownsampleR.Reset();
}
