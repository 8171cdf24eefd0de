// The de-esser and the two dynamic EQ bands: detector, level, 4:1 gain computer, ballistics
// of the gain state, and the per-frame set-up of the two path filters.
#include "IPlugExamples/Dremolin/DynamicBand.h"

#include <emmintrin.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "Coeffs/Biquad.h"
#include "IPlugExamples/Dremolin/ChainCache.h"

// Detector inputs are rounded to single precision; samples beyond its range become
// infinities (IEC 60559 conversion), which the chain's guard then clears.
static_assert(std::numeric_limits<float>::is_iec559, "IEC 60559 single precision required");

// The rows are aligned by column.
// clang-format off
const DynamicBandRow kDynamicBandRows[kNumDynamicBands] = {
  // detector                 path filters                threshold                    release
  {kHighpass, 15000.0, 1.0,   kHighShelf, 16000.0, 1.0,   kThresholdFromDeEsser, -1.5, 1.0, 0.05},
  {kBandpass, 350.0, 2.0,     kPeak, 350.0, 3.0,          kThresholdFromProcess, -35.0, 1.5, 0.1},
  {kBandpass, 2750.0, 2.0,    kPeak, 2750.0, 3.0,         kThresholdFromProcess, -35.0, 1.5, 0.1},
};
// clang-format on

const DynamicBandIndex kDetectorSetupOrder[kNumDynamicBands] = {kDeEsserBand, kBand2750, kBand350};

DynamicBand::DynamicBand(const DynamicBandRow& row, double sampleRate, double control,
                         Biquad& detector, Biquad& filterL, Biquad& filterR, double& gain,
                         LastArguments<2>* last)
  : mRow(row), mDetector(detector), mFilterL(filterL), mFilterR(filterR), mG(gain), mLast(last)
{
  mW = std::exp(-kLevelOmega / sampleRate);
  mThrK = (control * row.thresholdFactor1) * row.thresholdFactor2;
  mThr = std::exp(mThrK / kLevelConstant);
  mAtt = std::exp(-1.0 / (sampleRate * kAttackTime));
  mRel = std::exp(-1.0 / (sampleRate * row.releaseTime));
  mDetectorFc = NormalisedFreq(row.detectorFreq, sampleRate);
  mFilterFc = NormalisedFreq(row.filterFreq, sampleRate);
  mFilterK = std::tan(3.141592653589793 * mFilterFc);
}

double DynamicBand::NormalisedFreq(double freq, double sampleRate)
{
  const double fc = freq / sampleRate;
  return fc < kMaxNormalisedFreq ? fc : kMaxNormalisedFreq;
}

void DynamicBand::SetupDetector()
{
  mDetector.setBiquad(mRow.detectorType, mDetectorFc, mRow.detectorQ, 0.0);
}

// The IEEE square root, without the library's error reporting (errno) for negative
// arguments, which the level meets on every negative half-wave: same result, a NaN there.
static inline double SquareRoot(double v)
{
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v)));
}

double DynamicBand::Level(double x, double w)
{
  // No memory between frames: the level follows the detector's positive excursions.
  const double t = (1.0 - w) * x;
  if (x > SquareRoot(t))
    return x;
  return SquareRoot(t + w * t);
}

double DynamicBand::TargetGain(double e, double thr, double thrK)
{
  // 4:1 above the threshold, in level units: (thr / e)^0.75.
  if (e > thr)
    return std::exp(((std::log(e) * kLevelConstant - thrK) * 0.25 + thrK) / kLevelConstant) / e;
  return 1.0;
}

double DynamicBand::Ballistics(double G, double g, double att, double rel)
{
  if (G > g)
  {
    const double fallen = att * G;
    return g > fallen ? g : fallen;
  }
  const double risen = G / rel;
  return risen < g ? risen : g;
}

void DynamicBand::Process(double L, double R)
{
  const double x = mDetector.processSample(static_cast<float>(L + R));
  const double e = Level(x, mW);
  const double g = TargetGain(e, mThr, mThrK);
  mG = Ballistics(mG, g, mAtt, mRel);
  ConfigurePathFilters(mG * kGainRangeDb + (-kGainRangeDb));
}

void DynamicBand::ConfigurePathFilters(double d)
{
  if (mLast && mLast->MatchesLastOrRecord({d, mFilterFc}))
    return;
  // What setBiquad(type, Fc, Q, d) does, with the tangent of this block.
  mFilterL.type = mRow.filterType;
  mFilterL.Fc = mFilterFc;
  mFilterL.Q = mRow.filterQ;
  mFilterL.peakGain = d;
  mFilterL.calcBiquad(std::pow(10.0, std::fabs(d) / 20.0), mFilterK);
  // The right filter gets the same settings, hence the same coefficients.
  mFilterR.type = mFilterL.type;
  mFilterR.Fc = mFilterL.Fc;
  mFilterR.Q = mFilterL.Q;
  mFilterR.peakGain = mFilterL.peakGain;
  mFilterR.a0 = mFilterL.a0;
  mFilterR.a1 = mFilterL.a1;
  mFilterR.a2 = mFilterL.a2;
  mFilterR.b1 = mFilterL.b1;
  mFilterR.b2 = mFilterL.b2;
}

static bool HistoryFinite(const Biquad& f)
{
  return std::isfinite(f.z1) && std::isfinite(f.z2);
}

static void ClearHistory(Biquad& f)
{
  f.z1 = 0.0;
  f.z2 = 0.0;
}

bool DynamicBand::IsFinite() const
{
  return HistoryFinite(mDetector) & HistoryFinite(mFilterL) & HistoryFinite(mFilterR) &
         std::isfinite(mG);
}

void DynamicBand::Clear(Biquad& detector, Biquad& filterL, Biquad& filterR, double& gain)
{
  for (Biquad* f : {&detector, &filterL, &filterR})
    ClearHistory(*f);
  gain = 1.0;
}

void DynamicBand::ClearDetector()
{
  ClearHistory(mDetector);
}

void DynamicBand::ClearNonFinite()
{
  for (Biquad* f : {&mDetector, &mFilterL, &mFilterR})
    if (!HistoryFinite(*f))
      ClearHistory(*f);
  if (!std::isfinite(mG))
    mG = 1.0;
}
