// The floor of the oversampled saturation: the two Bessel stages' serial recursions of both
// channels and nothing else. For each frame and sub-sample, the up and the down stage each
// form eleven products and add them in the fixed order (g x first, then c[0] h[0] to
// c[9] h[9]), and no stage step can start before the one before it has finished. No
// bit-exact implementation of the stage can go below this on one core; the chain's own
// figures are measured against it.
//
// Both channels run side by side in SSE2 lanes; the histories are ring buffers with the
// newest value held in a register, so only the dependent additions set the pace. The down
// stage is fed the up stage's output (no lookup), one sub-sample behind.
#pragma once

#include <emmintrin.h>

#include "IPlugExamples/Dremolin/BesselFilter.h"

namespace bench {

class FloorKernel
{
public:
  FloorKernel(int factor, const WDL_BesselFilterCoeffs& set) : mFactor(factor)
  {
    mG = _mm_set1_pd(set.mGain);
    for (int k = 0; k < kBesselOrder; ++k)
      mC[k] = _mm_set1_pd(set.mCoeffs[k]);
    for (auto& h : mUp.h)
      h = _mm_setzero_pd();
    for (auto& h : mDown.h)
      h = _mm_setzero_pd();
    mUp.newest = mDown.newest = _mm_setzero_pd();
  }

  void Run(const double* inL, const double* inR, double* outL, double* outR, int frames)
  {
    if (mFactor == 16)
      RunN<16>(inL, inR, outL, outR, frames);
    else
      RunN<4>(inL, inR, outL, outR, frames);
  }

private:
  struct History
  {
    __m128d h[2 * kBesselHistory];
    __m128d newest;
    int p = 0;
  };

  inline __m128d Step(History& s, __m128d x) const
  {
    const __m128d* h = s.h + s.p;
    __m128d y = _mm_add_pd(_mm_mul_pd(mG, x), _mm_mul_pd(mC[0], s.newest));
    for (int k = 1; k < kBesselOrder; ++k)
      y = _mm_add_pd(y, _mm_mul_pd(mC[k], h[k]));
    s.p = s.p == 0 ? kBesselHistory - 1 : s.p - 1;
    s.h[s.p] = y;
    s.h[s.p + kBesselHistory] = y;
    s.newest = y;
    return y;
  }

  template <int N>
  void RunN(const double* inL, const double* inR, double* outL, double* outR, int frames)
  {
    History up = mUp, down = mDown;
    const __m128d zero = _mm_setzero_pd();
    for (int k = 0; k < frames; ++k)
    {
      __m128d u = Step(up, _mm_set_pd(inR[k], inL[k]));
      __m128d result = zero;
#pragma GCC unroll 16
      for (int j = 1; j < N; ++j)
      {
        const __m128d next = Step(up, zero);
        const __m128d v = Step(down, u);
        if (j == 1)
          result = v;
        u = next;
      }
      Step(down, u);
      _mm_storel_pd(&outL[k], result);
      _mm_storeh_pd(&outR[k], result);
    }
    mUp = up;
    mDown = down;
  }

  int mFactor;
  __m128d mG;
  __m128d mC[kBesselOrder];
  History mUp, mDown;
};

}  // namespace bench
