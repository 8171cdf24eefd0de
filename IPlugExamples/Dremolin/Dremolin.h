// The Dremolin vocal effect: de-esser, dynamic EQ bands, circuit-model tone sections and
// oversampled tape-colour saturation, as one plug-in class of the framework.
//
// Threads: the constructor runs on the thread that creates the instance (one at a time,
// see MakePlug); OnParamChange on the audio thread (automation) and the main thread
// (editor edits, state and preset restores), always with mMutex held by the caller;
// ProcessDoubleReplacing on the audio thread under mMutex; Reset from setupProcessing;
// OnProcessingStopped from setActive / setProcessing under mMutex.
#pragma once

#include "Coeffs/A553M.h"
#include "Coeffs/Biquad.h"
#include "Coeffs/H73.h"
#include "Coeffs/Smooth.h"
#include "Coeffs/VUClass.h"
#include "IPlugExamples/Dremolin/BesselFilter.h"
#include "IPlugExamples/Dremolin/ChainCache.h"
#include "platform/iplug/IPlugVST3.h"

// What one block of the chain holds constant (DremolinChain.cpp).
struct DremolinBlock;

// Parameter indices; they are also the parameter ids the host sees.
enum EParams
{
  kProcess = 0,
  kOutput,
  kDeEsser,
  kBypass,
  kOversample,
  kNumParams
};

class Dremolin : public IPlugVST3
{
public:
  explicit Dremolin(IPlugInstanceInfo instanceInfo);
  ~Dremolin() override;

  // Clears the four oversampling filter stages. At a sample rate other than the one the
  // chain's histories were made at, also clears those histories (tone sections, detectors,
  // path filters) and the band gains, which would not fit the new rate's coefficients; the
  // smoothed tone controls and the meter keep their values.
  void Reset() override;
  // Updates the DSP value that parameter paramIdx drives (takes mMutex).
  void OnParamChange(int paramIdx) override;
  // The per-sample signal chain on two input and two output channels.
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
  // The meter falls to rest (no gain reduction shown while no audio runs).
  void OnProcessingStopped() override;

private:
  friend struct DremolinInspector;  // unit tests read the derived values

  // The editor section of the constructor: the editor, its bitmaps and controls.
  void CreateEditor();
  // Clears the four oversampling filter stages.
  void ResetStages();

  // The steps of ProcessDoubleReplacing (DremolinChain.cpp): the set-up of every block, that
  // of a block with frames, the tone sections' coefficients for a frame, one channel's output
  // for a frame, the guard after it.
  enum Channel
  {
    kLeft,
    kRight
  };
  DremolinBlock SetUpBlock();
  void SetUpFrames(DremolinBlock& block);
  void StepToneSections(DremolinBlock& block);
  template <Channel kChannel>
  double ChannelOutput(double saturated, double M, double in);
  void GuardFrame(DremolinBlock& block, double L, double R);
  void ClearAfterFault(DremolinBlock& block, double L, double R);

  ParamSmoother mBassSmoother;
  ParamSmoother mTrebleSmoother;
  double mProcess = 1.0;
  double mOutputGain = 0.0;
  double mDeEsser = 0.0;
  double mDeEsserGain = 1.0;
  double mBand350Gain = 1.0;
  double mBand2750Gain = 1.0;
  int mMeterIdx = -1;
  Biquad mDeEsserDetector;
  Biquad mDeEsserShelfL;
  Biquad mDeEsserShelfR;
  Biquad mBand350Detector;
  Biquad mBand2750Detector;
  Biquad mPeak350L;
  Biquad mPeak350R;
  Biquad mPeak2750L;
  Biquad mPeak2750R;
  VUClass mMeter;
  H73 mH73WetL;
  H73 mH73WetR;
  H73 mH73DryL;
  H73 mH73DryR;
  A553M mA553MWetL;
  A553M mA553MWetR;
  A553M mA553MDryL;
  A553M mA553MDryR;
  int mOversampling = 4;
  WDL_BesselFilterCoeffs mBesselL;
  WDL_BesselFilterCoeffs mBesselR;
  BesselFilterState mUpsampleL;
  BesselFilterState mDownsampleL;
  BesselFilterState mUpsampleR;
  BesselFilterState mDownsampleR;
  double mSaturatedL = 0.0;
  double mSaturatedR = 0.0;
  DremolinChainCache mChainCache;
  double mHistoryRate = 0.0;  // the sample rate of the last Reset (0: none yet)
  int mStageFactor = 0;       // the factor the stages last ran with (0: none since ResetStages)
};
