// Tenth-order Bessel low-pass used for up- and down-sampling around the saturation.
//
// WDL_BesselFilterCoeffs holds one designed coefficient set (all-pole, unity gain at DC);
// BesselFilterState is one recursive stage run with such a set. Both are plain values that
// allocate nothing; they may be used on any thread, one thread at a time.
#pragma once

#include <cfloat>
#include <cmath>

// Number of poles of the design and number of stored past outputs of a stage.
constexpr int kBesselOrder = 10;
constexpr int kBesselHistory = kBesselOrder + 1;

struct WDL_BesselFilterCoeffs
{
  // g: gain applied to the stage's input sample.
  double mGain = 0.0;
  // c[0] .. c[9]: feedback coefficients, c[k] weights the stage output k+1 steps back.
  double mCoeffs[kBesselOrder] = {};

  // The upper-half-plane poles of the 10th-order continuous-time Bessel prototype,
  // normalised to -3 dB at 1 rad/s, as {real, imaginary}; the other five are their conjugates.
  static const double mPoles[kBesselOrder / 2][2];

  // Designs the set for a cut-off of alpha times the rate at which the stage runs
  // (matched-z mapping of the prototype's poles, then normalised to gain 1 at DC).
  void Calc(double alpha);
};

struct BesselFilterState
{
  // h[0] .. h[10]: past outputs, newest first. h[0] to h[9] enter the sum; h[10] only
  // receives the value shifted out of h[9].
  double mHist[kBesselHistory] = {};

  // One step: returns the new output, already flushed (see Flush).
  double Process(double x, const WDL_BesselFilterCoeffs& set);

  // Clears all eleven history values to 0.0.
  void Reset();

  // True while every value held lies within single-precision range. The flush keeps the
  // history finite, but not always within that range: at high factors the recursion's gain
  // is so large that outputs flushed to zero in a row (a run of non-finite input) make the
  // history grow until it overflows, and the flushed overflows then keep it near the top of
  // the double range for good. The owner resets a stage that has left the range.
  bool WithinSingleRange() const
  {
    bool within = true;
    for (double h : mHist)
      within &= std::fabs(h) <= FLT_MAX;
    return within;
  }

  // Keeps y when its magnitude is at least 2^-54 and finite; turns both zeros, smaller
  // magnitudes (subnormals included), infinities and NaNs into +0.0.
  static double Flush(double y);
};
