// Where the signal chain meets the plug-in's members: the per-block set-up, the per-frame
// order of the chain and the meter step, and the reset at a set-up.
//
// Audio thread, with the framework's mutex held for the whole block; allocates nothing,
// takes no further lock and makes no system call.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "IPlugExamples/Dremolin/ChainCache.h"
#include "IPlugExamples/Dremolin/Dremolin.h"
#include "IPlugExamples/Dremolin/DynamicBand.h"
#include "IPlugExamples/Dremolin/TapeColorStage.h"
#include "platform/igraphics/IGraphics.h"

namespace {

// Rounding to single precision and back, where the chain keeps single-precision samples.
inline float Single(double x)
{
  return static_cast<float>(x);
}

// A tone section's history is within single-precision range while it holds no value that
// single precision cannot carry (the host may hand its output back in single precision). A
// value beyond that can only come from an input sample that is not finite or far outside any
// audio level; it would keep the section's output non-finite, or absurdly large, for a long
// time.
inline bool WithinSingleRange(double v)
{
  return std::fabs(v) <= FLT_MAX;
}

// H73 and A553M share their history members; the newest input and output are the only
// values a step brings in (the older ones are shifted from them), so checking those after
// every step keeps all of them checked.
template <class Section>
bool HistoryWithinSingleRange(const Section& s)
{
  return WithinSingleRange(s.x1) & WithinSingleRange(s.y1);
}

template <class Section>
void ClearHistory(Section& s)
{
  s.x0 = s.y0 = 0.0;
  s.x1 = s.x2 = s.x3 = 0.0;
  s.y1 = s.y2 = s.y3 = 0.0;
}

// The loudest input sample the chain takes as audio: +100 dBFS, 10^5 times full scale, 40 dB
// above +60 dBFS, which no real signal reaches. A louder one is handled as a sample that is
// not finite: the bass sections, whose poles lie close to 1, would carry it for seconds or
// minutes. Below it, a single sample leaves a transient of a few milliseconds.
constexpr double kLoudestSample = 1e5;

// Bypass when the value truncated toward zero is not 0. Written as a comparison so that a
// value that is not a number (bypass off) or is beyond the range of int has a defined answer.
inline bool BypassOn(double value)
{
  return std::fabs(value) >= 1.0;
}

}  // namespace

// What a block holds constant: the band views with their frame constants, the tone sections
// in their order, and the values that depend only on the sample rate and the parameters.
struct DremolinBlock
{
  DynamicBand bands[kNumDynamicBands];
  H73* treble[4];  // wet left, wet right, dry left, dry right
  A553M* bass[4];
  double SR = 0.0;
  double trebleTarget = 0.0;
  double bassTarget = 0.0;
  double bassRate = 0.0;
  double M = 0.0;  // the saturated path's gain
  double meterCoeff = 0.0;
  const IParam* bypass = nullptr;
  IGraphics* gui = nullptr;
};

void Dremolin::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  DremolinBlock block = SetUpBlock();
  if (nFrames <= 0)
    return;
  SetUpFrames(block);

  // The saturation stage depends on nothing else of the chain: it runs ahead over a run of
  // frames (both channels side by side), and the rest of the chain then takes its results
  // frame by frame.
  constexpr int kRun = 64;
  double saturatedL[kRun];
  double saturatedR[kRun];

  for (int start = 0; start < nFrames; start += kRun)
  {
    const int run = nFrames - start < kRun ? nFrames - start : kRun;
    TapeColorStage::ProcessStereo(inputs[0] + start, inputs[1] + start, saturatedL, saturatedR, run,
                                  mOversampling, mBesselL, mUpsampleL, mDownsampleL, mUpsampleR,
                                  mDownsampleR);

    for (int i = 0; i < run; ++i)
    {
      const int k = start + i;
      const double L = inputs[0][k];
      const double R = inputs[1][k];

      for (DynamicBand& band : block.bands)
        band.Process(L, R);
      StepToneSections(block);
      mSaturatedL = saturatedL[i];
      mSaturatedR = saturatedR[i];

      // Both paths run in every frame, so that their histories always fit the coefficients
      // the smoothers and the bands give them; Bypass hands out the input in their place.
      // The right input is read again after the left output is written.
      const bool bypass = BypassOn(block.bypass->Value());
      const double left = ChannelOutput<kLeft>(mSaturatedL, block.M, L);
      outputs[0][k] = bypass ? L : left;
      const double right = ChannelOutput<kRight>(mSaturatedR, block.M, inputs[1][k]);
      outputs[1][k] = bypass ? R : right;

      GuardFrame(block, L, R);

      // The meter follows the de-esser's gain reduction, whatever the bypass.
      const double v = mMeter.ProcessWithCoeff((1.0 - mDeEsserGain) * 1.5, block.meterCoeff);
      if (block.gui)
        block.gui->SetControlFromPlug(mMeterIdx, v);
    }
  }
}

// Every block, also one without frames: the three band views with their frame constants,
// the detectors in their set-up order, then the oversampling filters' design.
inline DremolinBlock Dremolin::SetUpBlock()
{
  const double SR = GetSampleRate();
  DremolinChainCache& cache = mChainCache;
  auto control = [this](DynamicBandIndex b) {
    return kDynamicBandRows[b].thresholdControl == kThresholdFromDeEsser ? mDeEsser : mProcess;
  };
  DremolinBlock block{
      {
          DynamicBand(kDynamicBandRows[kDeEsserBand], SR, control(kDeEsserBand), mDeEsserDetector,
                      mDeEsserShelfL, mDeEsserShelfR, mDeEsserGain,
                      &cache.pathFilters[kDeEsserBand]),
          DynamicBand(kDynamicBandRows[kBand350], SR, control(kBand350), mBand350Detector,
                      mPeak350L, mPeak350R, mBand350Gain, &cache.pathFilters[kBand350]),
          DynamicBand(kDynamicBandRows[kBand2750], SR, control(kBand2750), mBand2750Detector,
                      mPeak2750L, mPeak2750R, mBand2750Gain, &cache.pathFilters[kBand2750]),
      },
      {&mH73WetL, &mH73WetR, &mH73DryL, &mH73DryR},
      {&mA553MWetL, &mA553MWetR, &mA553MDryL, &mA553MDryR},
  };
  block.SR = SR;
  for (DynamicBandIndex b : kDetectorSetupOrder)
    block.bands[b].SetupDetector();

  // Both channels' sets are designed alike; the design for a factor is made once.
  const double alpha = TapeColorStage::Alpha(mOversampling);
  if (mOversampling == 4 || mOversampling == 16)
  {
    mBesselL = cache.bessel.Design(mOversampling == 4 ? 0 : 1, alpha);
    mBesselR = mBesselL;
  }
  else
  {
    mBesselL.Calc(alpha);
    mBesselR.Calc(alpha);
  }
  return block;
}

// A block with frames: the oversampling stages after a change of factor, then the values
// that depend only on the sample rate and the parameters.
inline void Dremolin::SetUpFrames(DremolinBlock& block)
{
  // The 16x recursion, whose feedback is far larger, turns histories made with the 4x design
  // into a click far above full scale: its stages start afresh. From 16x to 4x they go on.
  if (mStageFactor == 4 && mOversampling == 16)
    ResetStages();
  mStageFactor = mOversampling;

  const double SR = block.SR;
  mTrebleSmoother.SetFreq(1.0, SR);  // b = exp((1.0 / SR) * -2 pi), a = 1 - b
  mBassSmoother.SetFreq(1.0, SR);
  block.trebleTarget = (mProcess * 0.5) + 0.5;
  block.bassTarget = 1.0 - ((mProcess * 0.5) + 0.4);
  block.bassRate = SR * 16.0;
  block.M = std::pow(10.0, ((mProcess * 0.5) * 10.0) / 20.0);
  block.meterCoeff = VUClass::Coeff(SR);
  block.bypass = GetParam(kBypass);
  block.gui = GetGUI();
}

// One channel's output for one frame: the saturated path through the bands' filters and its
// tone sections, the direct path through its own, then the two added (both arrive in phase).
template <Dremolin::Channel kChannel>
inline double Dremolin::ChannelOutput(double saturated, double M, double in)
{
  constexpr bool left = kChannel == kLeft;
  Biquad& shelf = left ? mDeEsserShelfL : mDeEsserShelfR;
  Biquad& peak350 = left ? mPeak350L : mPeak350R;
  Biquad& peak2750 = left ? mPeak2750L : mPeak2750R;
  H73& trebleWet = left ? mH73WetL : mH73WetR;
  A553M& bassWet = left ? mA553MWetL : mA553MWetR;
  H73& trebleDry = left ? mH73DryL : mH73DryR;
  A553M& bassDry = left ? mA553MDryL : mA553MDryR;

  const float afterShelf = shelf.processSample(Single(saturated * M));
  const float after350 = peak350.processSample(afterShelf);
  const float after2750 = peak2750.processSample(after350);
  const double P = bassWet.Process(trebleWet.Process(after2750));
  const double W = bassDry.Process(trebleDry.Process(in * mDeEsserGain));
  return -((W - P) * mOutputGain);
}

// The tone sections' coefficients for one frame: a fresh smoother step before each section;
// a section's coefficients are computed again only when its control differs from the last
// (once the smoother has settled, never).
inline void Dremolin::StepToneSections(DremolinBlock& block)
{
  DremolinChainCache& cache = mChainCache;
  for (int s = 0; s < 4; ++s)
  {
    const double p = mTrebleSmoother.Process(block.trebleTarget);
    if (!cache.treble[s].MatchesLastOrRecord({block.SR, p}))
      block.treble[s]->Calc(block.SR, p);
  }
  for (int s = 0; s < 4; ++s)
  {
    const double p = mBassSmoother.Process(block.bassTarget);
    if (!cache.bass[s].MatchesLastOrRecord({block.bassRate, p}))
      block.bass[s]->Calc(block.bassRate, p);
  }
}

// Guard: a sample that is not finite, or louder than kLoudestSample, must not leave any
// history of the chain beyond single-precision range, or not finite, for good. One cheap test
// per frame; when it trips, what went bad is cleared. (The saturation stage has done the same
// for its up stages after each of its frames; there a loud sample only drives the curve to
// its end for a few frames.)
inline void Dremolin::GuardFrame(DremolinBlock& block, double L, double R)
{
  bool within = !(std::max(std::fabs(L), std::fabs(R)) > kLoudestSample);
  within &= block.bands[0].IsFinite() & block.bands[1].IsFinite() & block.bands[2].IsFinite();
  for (const H73* section : block.treble)
    within &= HistoryWithinSingleRange(*section);
  for (const A553M* section : block.bass)
    within &= HistoryWithinSingleRange(*section);
  within &= std::isfinite(mTrebleSmoother.z) & std::isfinite(mBassSmoother.z);
  if (!within)
    ClearAfterFault(block, L, R);
}

void Dremolin::ClearAfterFault(DremolinBlock& block, double L, double R)
{
  const bool loudL = std::fabs(L) > kLoudestSample;
  const bool loudR = std::fabs(R) > kLoudestSample;
  for (DynamicBand& band : block.bands)
  {
    band.ClearNonFinite();
    if (loudL | loudR)
      band.ClearDetector();
  }
  // A loud sample is cleared from where it went in unscaled: the detectors (above) and the
  // direct path's sections of its channel.
  if (loudL)
  {
    ClearHistory(mH73DryL);
    ClearHistory(mA553MDryL);
  }
  if (loudR)
  {
    ClearHistory(mH73DryR);
    ClearHistory(mA553MDryR);
  }
  for (H73* section : block.treble)
    if (!HistoryWithinSingleRange(*section))
      ClearHistory(*section);
  for (A553M* section : block.bass)
    if (!HistoryWithinSingleRange(*section))
      ClearHistory(*section);
  if (!std::isfinite(mTrebleSmoother.z))
    mTrebleSmoother.z = 0.0;
  if (!std::isfinite(mBassSmoother.z))
    mBassSmoother.z = 0.0;
}

void Dremolin::ResetStages()
{
  mUpsampleL.Reset();
  mDownsampleL.Reset();
  mUpsampleR.Reset();
  mDownsampleR.Reset();
  mStageFactor = 0;
}

void Dremolin::Reset()
{
  WDL_MutexLock lock(&mMutex);
  ResetStages();

  // The tone sections', detectors' and path filters' histories fit the coefficients of the
  // rate they were made at; at another rate they would ring for seconds (the bass sections
  // run at sixteen times the rate). The band gains go with their detectors. The smoothers
  // hold control values, which mean the same at any rate, and the meter only displays.
  const double rate = GetSampleRate();
  if (rate == mHistoryRate)
    return;
  mHistoryRate = rate;
  DynamicBand::Clear(mDeEsserDetector, mDeEsserShelfL, mDeEsserShelfR, mDeEsserGain);
  DynamicBand::Clear(mBand350Detector, mPeak350L, mPeak350R, mBand350Gain);
  DynamicBand::Clear(mBand2750Detector, mPeak2750L, mPeak2750R, mBand2750Gain);
  for (H73* section : {&mH73WetL, &mH73WetR, &mH73DryL, &mH73DryR})
    ClearHistory(*section);
  for (A553M* section : {&mA553MWetL, &mA553MWetR, &mA553MDryL, &mA553MDryR})
    ClearHistory(*section);
}
