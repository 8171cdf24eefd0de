// What the chain remembers between frames and blocks so that it can skip work whose result
// it already holds: a recomputation is skipped only while its inputs are bit for bit those
// of the last one, so the chain's output does not change by a single bit.
//
// Owned by the plug-in instance; touched only on the audio thread inside the block call
// (and the oversampling designs also by the block set-up, on the same thread).
#pragma once

#include <cstdint>
#include <cstring>

#include "IPlugExamples/Dremolin/BesselFilter.h"

inline uint64_t DoubleBits(double v)
{
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// The last arguments of a recomputation, compared bit for bit.
template <int kArgs>
struct LastArguments
{
  bool valid = false;
  uint64_t bits[kArgs] = {};

  // True when the arguments equal the recorded ones; otherwise records them and answers false.
  bool MatchesLastOrRecord(const double (&args)[kArgs])
  {
    bool same = valid;
    for (int i = 0; i < kArgs; ++i)
      same &= bits[i] == DoubleBits(args[i]);
    if (same)
      return true;
    for (int i = 0; i < kArgs; ++i)
      bits[i] = DoubleBits(args[i]);
    valid = true;
    return false;
  }
};

// The oversampling filters' design depends on the factor alone (alpha = 0.2 / factor): one
// design per factor, made the first time that factor runs.
struct BesselDesignCache
{
  LastArguments<1> alpha[2];
  WDL_BesselFilterCoeffs set[2];

  const WDL_BesselFilterCoeffs& Design(int slot, double a)
  {
    if (!alpha[slot].MatchesLastOrRecord({a}))
      set[slot].Calc(a);
    return set[slot];
  }
};

struct DremolinChainCache
{
  // Per dynamic band (de-esser, 350 Hz, 2750 Hz): the gain and frequency its path filters
  // were last designed for.
  LastArguments<2> pathFilters[3];
  // Per tone section (wet left, wet right, dry left, dry right): rate and control of the
  // last Calc.
  LastArguments<2> treble[4];
  LastArguments<2> bass[4];
  BesselDesignCache bessel;
};
