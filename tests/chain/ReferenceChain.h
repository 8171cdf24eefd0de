// A plain transcription of the per-frame chain for the tests: every frame computes all of its
// values afresh (smoother weights, band constants, saturated-path gain), in the order of
// operations the plug-in promises, with nothing hoisted and no guard against non-finite
// values. The plug-in, which computes the block-constant values once per block and guards
// its histories, must give the same bits on ordinary audio.
//
// It reuses the building blocks (Coeffs, the Bessel stage) and writes the bands' steps out
// on their own, so that the plug-in's band code is checked as well.
#pragma once

#include <cmath>
#include <initializer_list>

#include "Coeffs/A553M.h"
#include "Coeffs/Biquad.h"
#include "Coeffs/H73.h"
#include "Coeffs/Smooth.h"
#include "Coeffs/VUClass.h"
#include "Coeffs/tapecolor_table.h"
#include "IPlugExamples/Dremolin/BesselFilter.h"

namespace chaintest {

struct ReferenceParams
{
  double process = 0.0;   // real value 0..1
  double outputDb = 0.0;  // -12..12
  double deEsser = 0.0;   // 0..60
  double bypass = 0.0;    // 0 or 1
  double oversample = 0.0;
};

class ReferenceChain
{
public:
  explicit ReferenceChain(double sampleRate) : SR(sampleRate) {}

  // Applies the parameters as the plug-in's parameter handler does (between blocks).
  void SetParams(const ReferenceParams& p)
  {
    params = p;
    outputGain = std::pow(10.0, p.outputDb / 20.0);
    const int newFactor = static_cast<int>(p.oversample) != 0 ? 16 : 4;
    // From 4x to 16x the oversampling stages start afresh.
    if (factor == 4 && newFactor == 16)
      for (BesselFilterState* s : {&upL, &downL, &upR, &downR})
        s->Reset();
    factor = newFactor;
  }

  // The per-block set-up: detectors (de-esser, 2750 Hz, 350 Hz), then the Bessel design.
  void BeginBlock()
  {
    deEsser.detector.setBiquad(kHighpass, 15000.0 / SR, 1.0, 0.0);
    band2750.detector.setBiquad(kBandpass, 2750.0 / SR, 2.0, 0.0);
    band350.detector.setBiquad(kBandpass, 350.0 / SR, 2.0, 0.0);
    const double alpha = 0.2 / static_cast<double>(factor);
    besselL.Calc(alpha);
    besselR.Calc(alpha);
  }

  // One frame; writes the two outputs.
  void Frame(double L, double R, double& outL, double& outR)
  {
    // 1. Smoother weights at 1 Hz.
    const double u = std::exp((1.0 / SR) * (-6.283185307179586));
    trebleSmoother.b = u;
    trebleSmoother.a = 1.0 - u;
    bassSmoother.b = u;
    bassSmoother.a = 1.0 - u;

    // 2. The bands: de-esser, 350 Hz, 2750 Hz.
    RunBand(deEsser, L, R, params.deEsser * (-1.5), 0.05, kHighShelf, 16000.0, 1.0);
    RunBand(band350, L, R, (params.process * (-35.0)) * 1.5, 0.1, kPeak, 350.0, 3.0);
    RunBand(band2750, L, R, (params.process * (-35.0)) * 1.5, 0.1, kPeak, 2750.0, 3.0);

    // 3. Tone-section coefficients, a smoother step before each.
    H73* treble[4] = {&h73WetL, &h73WetR, &h73DryL, &h73DryR};
    for (H73* s : treble)
      s->Calc(SR, trebleSmoother.Process((params.process * 0.5) + 0.5));
    A553M* bass[4] = {&a553mWetL, &a553mWetR, &a553mDryL, &a553mDryR};
    for (A553M* s : bass)
      s->Calc(SR * 16.0, bassSmoother.Process(1.0 - ((params.process * 0.5) + 0.4)));

    // 4. Oversampled saturation.
    saturatedL = Saturate(L, besselL, upL, downL);
    saturatedR = Saturate(R, besselR, upR, downR);

    // 5. Saturated-path gain.
    const double M = std::pow(10.0, ((params.process * 0.5) * 10.0) / 20.0);

    // 6. and 7. The paths run in every frame; Bypass hands out the input in their place.
    outL = Paths(saturatedL, M, L, deEsser.filterL, band350.filterL, band2750.filterL, h73WetL,
                 a553mWetL, h73DryL, a553mDryL);
    outR = Paths(saturatedR, M, R, deEsser.filterR, band350.filterR, band2750.filterR, h73WetR,
                 a553mWetR, h73DryR, a553mDryR);
    if (static_cast<int>(params.bypass) == 1)
    {
      outL = L;
      outR = R;
    }

    // 8. Meter.
    meterValue = meter.Process((1.0 - deEsser.G) * 1.5, SR);
  }

  struct Band
  {
    Biquad detector, filterL, filterR;
    double G = 1.0;
  };

  double SR;
  ReferenceParams params;
  double outputGain = 1.0;
  int factor = 4;
  ParamSmoother bassSmoother, trebleSmoother;
  Band deEsser, band350, band2750;
  VUClass meter;
  double meterValue = 0.0;
  H73 h73WetL, h73WetR, h73DryL, h73DryR;
  A553M a553mWetL, a553mWetR, a553mDryL, a553mDryR;
  WDL_BesselFilterCoeffs besselL, besselR;
  BesselFilterState upL, downL, upR, downR;
  double saturatedL = 0.0, saturatedR = 0.0;

private:
  void RunBand(Band& b, double L, double R, double thrK, double T, int filterType, double freq,
               double Q)
  {
    const double K = 8.65617025;
    const double w = std::exp(-62.83185307 / SR);
    const double thr = std::exp(thrK / K);
    const double att = std::exp(-1.0 / (SR * 0.001));
    const double rel = std::exp(-1.0 / (SR * T));
    const double x = b.detector.processSample(static_cast<float>(L + R));
    const double t = (1 - w) * x;
    double e;
    if (x > std::sqrt(t))
      e = x;
    else
      e = std::sqrt(t + w * t);
    double g = 1.0;
    if (e > thr)
      g = std::exp(((std::log(e) * K - thrK) * 0.25 + thrK) / K) / e;
    if (b.G > g)
      b.G = (g > att * b.G) ? g : att * b.G;
    else
      b.G = (b.G / rel < g) ? b.G / rel : g;
    const double d = b.G * 24.0 + (-24.0);
    b.filterL.setBiquad(filterType, freq / SR, Q, d);
    b.filterR.setBiquad(filterType, freq / SR, Q, d);
  }

  double Saturate(double x, const WDL_BesselFilterCoeffs& set, BesselFilterState& up,
                  BesselFilterState& down)
  {
    double result = 0.0;
    for (int j = 0; j < factor; ++j)
    {
      const double uj = up.Process(j == 0 ? x : 0.0, set);
      const double a = uj * static_cast<double>(factor);
      const double t = ClipTableLookup(a);
      const double s = std::copysign(std::fabs(t), -a);
      const double v = down.Process(s, set);
      if (j == 0)
        result = v;
    }
    return result;
  }

  double Paths(double saturated, double M, double in, Biquad& shelf, Biquad& peak350,
               Biquad& peak2750, H73& h73Wet, A553M& a553mWet, H73& h73Dry, A553M& a553mDry)
  {
    const float x = static_cast<float>(saturated * M);
    const float s1 = shelf.processSample(x);
    const float s2 = peak350.processSample(static_cast<float>(s1));
    const float s3 = peak2750.processSample(static_cast<float>(s2));
    const double P = a553mWet.Process(h73Wet.Process(static_cast<double>(static_cast<float>(s3))));
    const double W = a553mDry.Process(h73Dry.Process(in * deEsser.G));
    return -((W - P) * outputGain);
  }
};

}  // namespace chaintest
