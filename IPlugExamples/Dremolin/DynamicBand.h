// The programme-dependent gain stages of the chain: the de-esser and the dynamic EQ bands at
// 350 Hz and 2750 Hz share one design. A band listens to the sum of both input channels
// through its detector, turns the detector output into a level, runs a 4:1 hard-knee gain
// computer against its threshold, moves its gain state G with a 1 ms attack and a constant
// release rate, and sets its two path filters (left and right) to 24 * (G - 1) dB.
//
// A DynamicBand is a view over storage its owner keeps (detector, path filters, G) plus its
// row's constants; it is made once per block on the stack, allocates nothing and runs on the
// audio thread only.
#pragma once

#include <cstdint>

class Biquad;
template <int kArgs>
struct LastArguments;

enum DynamicBandIndex
{
  kDeEsserBand = 0,
  kBand350,
  kBand2750,
  kNumDynamicBands
};

// Which control sets a band's threshold.
enum BandThresholdControl
{
  kThresholdFromDeEsser,  // the "De-Esser" value, 0 to 60
  kThresholdFromProcess   // the "Process" value, 0 to 1
};

// One band's fixed constants.
struct DynamicBandRow
{
  int detectorType;     // BiquadType of the detector
  double detectorFreq;  // Hz
  double detectorQ;
  int filterType;     // BiquadType of the two path filters
  double filterFreq;  // Hz
  double filterQ;
  BandThresholdControl thresholdControl;
  double thresholdFactor1;  // threshold level thrK = (control * factor1) * factor2
  double thresholdFactor2;
  double releaseTime;  // seconds
};

// Rows in DynamicBandIndex order: de-esser, 350 Hz, 2750 Hz.
extern const DynamicBandRow kDynamicBandRows[kNumDynamicBands];
// The order in which the detectors are configured at the start of a block.
extern const DynamicBandIndex kDetectorSetupOrder[kNumDynamicBands];

class DynamicBand
{
public:
  // Level constant K: 6 level units make a factor of 2.
  static constexpr double kLevelConstant = 8.65617025;
  // 2 pi * 10 Hz for the level function's one-pole coefficient, written as this decimal.
  static constexpr double kLevelOmega = 62.83185307;
  static constexpr double kAttackTime = 0.001;
  // Path filter gain in dB is G * kGainRangeDb + (-kGainRangeDb).
  static constexpr double kGainRangeDb = 24.0;
  // Normalised frequencies are held at or below this fraction of the sample rate, so that
  // the filters stay stable at low rates (no effect on any filter at 44.1 kHz and above).
  static constexpr double kMaxNormalisedFreq = 0.4;

  // control: the value of the row's threshold control; sampleRate in Hz. With last, the
  // path filters are designed only when their gain or frequency differs from the one last
  // recorded there (the filters then already hold that design); the left filter's design is
  // copied to the right one, which would be designed alike.
  DynamicBand(const DynamicBandRow& row, double sampleRate, double control, Biquad& detector,
              Biquad& filterL, Biquad& filterR, double& gain, LastArguments<2>* last = nullptr);

  // Configures the detector for this block (its history carries over).
  void SetupDetector();

  // One sample frame: updates G and reconfigures both path filters.
  void Process(double L, double R);

  // The band's storage as constructed: the detector's and the path filters' histories
  // cleared and G back to 1.0 (no reduction).
  static void Clear(Biquad& detector, Biquad& filterL, Biquad& filterR, double& gain);

  // Clears the detector's history (after an input sample far beyond any audio level).
  void ClearDetector();

  // True when the detector, the path filters and G hold only finite values.
  bool IsFinite() const;
  // Clears what holds non-finite values: the detector's history, the path filters' histories
  // and G (back to 1.0, no reduction); leaves finite parts alone.
  void ClearNonFinite();

  // The frame constants, computed once per block.
  double LevelCoeff() const { return mW; }
  double Threshold() const { return mThr; }
  double ThresholdLevel() const { return mThrK; }
  double Attack() const { return mAtt; }
  double Release() const { return mRel; }

  // A frequency in Hz as handed to a filter: normalised, held at kMaxNormalisedFreq.
  static double NormalisedFreq(double freq, double sampleRate);

  // The level and gain computer and the ballistics, separately usable.
  static double Level(double x, double w);
  static double TargetGain(double e, double thr, double thrK);
  static double Ballistics(double G, double g, double att, double rel);

private:
  const DynamicBandRow& mRow;
  Biquad& mDetector;
  Biquad& mFilterL;
  Biquad& mFilterR;
  double& mG;
  LastArguments<2>* mLast;
  double mW, mThrK, mThr, mAtt, mRel;
  double mDetectorFc, mFilterFc;
  double mFilterK;  // tan(pi * mFilterFc), as the filter design evaluates it

  void ConfigurePathFilters(double d);
};
