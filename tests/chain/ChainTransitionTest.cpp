// The chain through the built bundle across what a host or a user does while audio plays:
// the plug-in's own Bypass going off (with Process moved while bypassed), a new set-up at
// another rate, Oversample switched, one huge input sample. After each the output stays
// within the level that the same chain gives on the same input without the transition; where
// the bits are fixed (after Bypass off: those of an instance never bypassed; a set-up at the
// same rate and a sample below the guard's level: those of the plain chain) they are checked.
#include <gtest/gtest.h>

#include "tests/chain/OracleCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "tests/chain/ChainHost.h"
#include "tests/chain/ReferenceChain.h"

namespace {

using chaintest::HostedChain;
using chaintest::HostParams;
using chaintest::SameBits;
using Buffers = std::vector<std::vector<double>>;

constexpr int kBlock = 512;
// Process 1 with the de-esser at work: the tone sections and the bands far from rest.
constexpr HostParams kWorking = {1.0, 0.5, 0.5, 0, 0};
// Over the reference's peak, what rounding and the tone controls' glide may add.
constexpr double kPeakMargin = 1.1;
constexpr double kPeakFloor = 1e-3;

enum class Transition
{
  kBypassOff,  // Bypass on and Process 1 -> 0 in one block, Bypass off again 0.2 s later
  kRate,       // a new set-up at the rate `value`
  kFactor,     // Oversample set to `value` while playing
  kSample      // one input sample of `value` in the left channel
};

struct TransitionCase
{
  const char* name;
  Transition kind;
  double rate;
  double oversample;  // at the start
  double value;
  bool plainBits;  // the plain chain's bits throughout, in place of the level bound
};

void PrintTo(const TransitionCase& c, std::ostream* os)
{
  *os << c.name;
}

// The guard's level for a single input sample (+100 dBFS) and the largest double below it.
const double kBelowGuard = std::nextafter(1e5, 0.0);

const TransitionCase kCases[] = {
    {"bypass off 44.1k", Transition::kBypassOff, 44100.0, 0, 0, false},
    {"bypass off 192k", Transition::kBypassOff, 192000.0, 0, 0, false},
    {"bypass off 16x 96k", Transition::kBypassOff, 96000.0, 1, 0, false},
    {"rate 48k to 192k", Transition::kRate, 48000.0, 0, 192000.0, false},
    {"rate 44.1k to 176.4k", Transition::kRate, 44100.0, 0, 176400.0, false},
    {"rate 8k to 48k", Transition::kRate, 8000.0, 0, 48000.0, false},
    {"rate 192k to 44.1k 16x", Transition::kRate, 192000.0, 1, 44100.0, false},
    {"rate 48k to 48k", Transition::kRate, 48000.0, 0, 48000.0, true},
    {"factor 4 to 16 44.1k", Transition::kFactor, 44100.0, 0, 1, false},
    {"factor 4 to 16 96k", Transition::kFactor, 96000.0, 0, 1, false},
    {"factor 16 to 4 44.1k", Transition::kFactor, 44100.0, 1, 0, false},
    {"factor 16 to 4 96k", Transition::kFactor, 96000.0, 1, 0, false},
    {"sample 1e6", Transition::kSample, 44100.0, 0, 1e6, false},
    {"sample 1e10", Transition::kSample, 44100.0, 0, 1e10, false},
    {"sample -1e20 16x", Transition::kSample, 44100.0, 1, -1e20, false},
    {"sample 1e30", Transition::kSample, 44100.0, 0, 1e30, false},
    {"sample below the guard", Transition::kSample, 44100.0, 0, kBelowGuard, true},
};

Buffers Noise(size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.45, 0.45);
  Buffers x(2, std::vector<double>(n));
  for (auto& ch : x)
    for (double& v : ch)
      v = u(rng);
  return x;
}

size_t Frames(double seconds, double rate)
{
  return static_cast<size_t>(seconds * rate) / kBlock * kBlock;
}

double Peak(const Buffers& b, size_t from, size_t to)
{
  double p = 0.0;
  for (const auto& ch : b)
    for (size_t k = from; k < std::min(to, ch.size()); ++k)
      p = std::max(p, std::fabs(ch[k]));
  return p;
}

// Seconds from `from` to the last sample above full scale.
double SecondsAboveFullScale(const Buffers& b, size_t from, double rate)
{
  size_t last = from;
  for (const auto& ch : b)
    for (size_t k = from; k < ch.size(); ++k)
      if (std::fabs(ch[k]) > 1.0)
        last = std::max(last, k);
  return static_cast<double>(last - from) / rate;
}

HostParams WithFactor(HostParams p, double oversample)
{
  p.oversample = oversample;
  return p;
}

// Runs in from the start with `first`, `change` queued for the block at `at`.
bool RunWithChange(HostedChain& host, const Buffers& in, Buffers& out, const HostParams& first,
                   size_t at, const HostParams& change)
{
  return host.Run(in, out, kBlock, [&](size_t pos) {
    if (pos == 0)
      host.Set(first);
    else if (pos == at)
      host.Set(change);
  });
}

// The plain chain's bits over in, with the oversampling stages cleared at `resetAt` (a set-up).
void ExpectPlainBits(const Buffers& in, const Buffers& out, double rate, const HostParams& p,
                     size_t resetAt)
{
  chaintest::ReferenceChain ref(rate);
  ref.SetParams(chaintest::RealValues(p));
  for (size_t pos = 0; pos < in[0].size(); pos += kBlock)
  {
    if (pos == resetAt)
      for (BesselFilterState* s : {&ref.upL, &ref.downL, &ref.upR, &ref.downR})
        s->Reset();
    ref.BeginBlock();
    for (size_t k = pos; k < std::min(in[0].size(), pos + kBlock); ++k)
    {
      double l, r;
      ref.Frame(in[0][k], in[1][k], l, r);
      ASSERT_TRUE(SameBits(out[0][k], l) && SameBits(out[1][k], r)) << "frame " << k;
    }
  }
}

class ChainTransition : public ::testing::TestWithParam<TransitionCase>
{};

TEST_P(ChainTransition, OutputWithinTheLevelWithoutIt)
{
  const TransitionCase& c = GetParam();
  const HostParams start = WithFactor(kWorking, c.oversample);
  HostedChain host(c.rate, true, 2, kBlock);
  ASSERT_TRUE(host.ok()) << host.error();

  Buffers out, expected;  // after the transition: this instance, and the same without it
  size_t firstDifference = SIZE_MAX;  // where out leaves the bits it must have
  size_t silentFrom = SIZE_MAX;       // bounded on its own from here, when set
  size_t from = 0;                    // where the bound starts
  double rate = c.rate;               // after the transition
  switch (c.kind)
  {
    case Transition::kBypassOff:
    {
      // Noise with Process 1, then silence: Bypass on and Process 0 in one block, off 0.2 s
      // later. The instance never bypassed gets the same input and Process change.
      const size_t on = Frames(0.5, rate), off = on + Frames(0.2, rate);
      Buffers in = Noise(off + Frames(0.8, rate), 1);
      for (auto& ch : in)
        std::fill(ch.begin() + on, ch.end(), 0.0);
      HostParams bypassed = start, moved = start;
      bypassed.bypass = 1;
      bypassed.process = moved.process = 0.0;
      ASSERT_TRUE(host.Run(in, out, kBlock, [&](size_t pos) {
        if (pos == 0)
          host.Set(start);
        else if (pos == on)
          host.Set(bypassed);
        else if (pos == off)
          host.Set(moved);
      }));
      HostedChain never(rate, true, 2, kBlock);
      ASSERT_TRUE(RunWithChange(never, in, expected, start, on, moved));
      from = off;
      // Bypassed: the input; then the bits of the instance never bypassed.
      for (int ch = 0; ch < 2; ++ch)
        for (size_t k = on; k < in[ch].size(); ++k)
          if (!SameBits(out[ch][k], k < off ? in[ch][k] : expected[ch][k]))
            firstDifference = std::min(firstDifference, k);
      break;
    }
    case Transition::kRate:
    {
      // Noise, a new set-up, then noise and silence at the new rate; beside an instance set
      // up at the new rate that has been idle (its tone controls settled, as here). Bounded
      // over all of it and over the silence alone.
      Buffers before;
      ASSERT_TRUE(host.Run(Noise(Frames(0.5, c.rate), 2), before, kBlock, [&](size_t pos) {
        if (pos == 0)
          host.Set(start);
      }));
      rate = c.value;
      ASSERT_TRUE(host.Restart(rate));
      const size_t idle = Frames(0.5, rate);
      Buffers in = Noise(idle + Frames(1.0, rate), 3);
      silentFrom = idle + Frames(0.3, rate);
      for (auto& ch : in)
      {
        std::fill(ch.begin(), ch.begin() + idle, 0.0);
        std::fill(ch.begin() + Frames(0.25, rate) + idle, ch.end(), 0.0);
      }
      HostedChain settled(rate, true, 2, kBlock);
      settled.Set(start);
      ASSERT_TRUE(settled.Run(in, expected));
      for (auto& ch : in)
        ch.erase(ch.begin(), ch.begin() + idle);
      for (auto& ch : expected)
        ch.erase(ch.begin(), ch.begin() + idle);
      silentFrom -= idle;
      ASSERT_TRUE(host.Run(in, out));
      if (c.plainBits)
      {
        Buffers all = Noise(Frames(0.5, c.rate), 2), outAll = before;
        for (int ch = 0; ch < 2; ++ch)
        {
          all[ch].insert(all[ch].end(), in[ch].begin(), in[ch].end());
          outAll[ch].insert(outAll[ch].end(), out[ch].begin(), out[ch].end());
        }
        ExpectPlainBits(all, outAll, rate, start, before[0].size());
      }
      break;
    }
    case Transition::kFactor:
    {
      // Noise, Oversample switched half-way; beside the same chain at either factor. The
      // bound covers the 50 ms after the switch.
      const size_t at = Frames(0.5, rate);
      const Buffers in = Noise(at + Frames(0.5, rate), 4);
      ASSERT_TRUE(RunWithChange(host, in, out, start, at, WithFactor(start, c.value)));
      double peak = 0.0;
      for (double factor : {0.0, 1.0})
      {
        HostedChain fixed(rate, true, 2, kBlock);
        ASSERT_TRUE(RunWithChange(fixed, in, expected, WithFactor(start, factor), at,
                                  WithFactor(start, factor)));
        peak = std::max(peak, Peak(expected, at, at + Frames(0.05, rate)));
      }
      from = at;
      const double got = Peak(out, at, at + Frames(0.05, rate));
      std::printf("[ transition ] %s: peak %.4g, either factor %.4g\n", c.name, got, peak);
      EXPECT_LE(got, kPeakMargin * peak) << c.name;
      return;
    }
    case Transition::kSample:
    {
      // Noise with one huge sample; beside the same noise without it. The bound starts 5 ms
      // later: the sample's own frame passes what came in (as a non-finite one does), then
      // the sections it went into start again from rest.
      const size_t at = Frames(0.3, rate) + 100;
      Buffers in = Noise(Frames(1.5, rate), 5);
      ASSERT_TRUE(RunWithChange(host, in, expected, start, 0, start));
      in[0][at] = c.value;
      HostedChain hit(rate, true, 2, kBlock);
      ASSERT_TRUE(RunWithChange(hit, in, out, start, 0, start));
      if (c.plainBits)
        ExpectPlainBits(in, out, rate, start, in[0].size());
      from = at + static_cast<size_t>(0.005 * rate);
      break;
    }
  }

  EXPECT_EQ(firstDifference, SIZE_MAX) << c.name;
  for (size_t at : {from, silentFrom})
  {
    if (at >= out[0].size())
      continue;
    const double got = Peak(out, at, out[0].size());
    const double without = Peak(expected, at, expected[0].size());
    std::printf("[ transition ] %s, from %.3f s: peak %.4g (without %.4g), %.3f s above 1.0\n",
                c.name, at / rate, got, without, SecondsAboveFullScale(out, at, rate));
    if (!c.plainBits)
    {
      EXPECT_LE(got, kPeakMargin * without + kPeakFloor) << c.name << " from " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transitions, ChainTransition, ::testing::ValuesIn(kCases));

}  // namespace
