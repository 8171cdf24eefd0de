// The chain through the built bundle gives the plain chain's bits (ReferenceChain.h) over
// seconds of a vocal-like signal: both oversampling factors, the plug-in's own Bypass, the
// bands idle and at work, 44.1, 48 and 96 kHz, blocks of 32 and 512 frames. Seconds matter:
// the tone controls settle after about 1.1 s, from when on their coefficients are no longer
// recomputed, and the bands' path filters keep their designs while a gain holds still.
#include <gtest/gtest.h>

#include "tests/chain/OracleCompare.h"

#include <cstring>

#include "tests/chain/ChainHost.h"
#include "tests/chain/ReferenceChain.h"

namespace {

using chaintest::HostedChain;
using chaintest::HostParams;
using Buffers = std::vector<std::vector<double>>;

using chaintest::SameBits;

using chaintest::RealValues;

// Normalised settings: {process, output, deEsser, bypass, oversample}.
constexpr HostParams kIdle4 = {0.0, 0.5, 0.0, 0, 0};     // thresholds at 1.0: bands idle
constexpr HostParams kActive4 = {1.0, 0.5, 0.75, 0, 0};  // all three bands at work
constexpr HostParams kMid4 = {0.5, 0.75, 0.5, 0, 0};
constexpr HostParams kIdle16 = {0.0, 0.5, 0.0, 0, 1};
constexpr HostParams kActive16 = {1.0, 0.25, 0.75, 0, 1};
constexpr HostParams kBypass4 = {1.0, 0.5, 0.75, 1, 0};
constexpr HostParams kBypass16 = {0.5, 0.5, 0.5, 1, 1};

struct BitCase
{
  const char* name;
  double sampleRate;
  int blockSize;
  double seconds;
  HostParams first, second;  // second from two thirds of the run on
};

void PrintTo(const BitCase& c, std::ostream* os)
{
  *os << c.name;
}

const BitCase kCases[] = {
    {"4x idle 44.1k 512", 44100.0, 512, 3.0, kIdle4, kIdle4},
    {"4x active 44.1k 32", 44100.0, 32, 3.0, kActive4, kActive4},
    {"4x active 48k 512", 48000.0, 512, 3.0, kActive4, kActive4},
    {"4x idle then active 96k 32", 96000.0, 32, 2.0, kIdle4, kActive4},
    {"4x mid 96k 512", 96000.0, 512, 2.0, kMid4, kMid4},
    {"4x bypass on then off 48k 32", 48000.0, 32, 2.0, kBypass4, kActive4},
    {"16x idle 48k 32", 48000.0, 32, 2.0, kIdle16, kIdle16},
    {"16x active 44.1k 512", 44100.0, 512, 2.0, kActive16, kActive16},
    {"16x active to 4x 96k 512", 96000.0, 512, 1.5, kActive16, kActive4},
    {"4x to 16x bypass 44.1k 32", 44100.0, 32, 1.5, kMid4, kBypass16},
};

class ChainBitExact : public ::testing::TestWithParam<BitCase>
{};

TEST_P(ChainBitExact, BundleGivesThePlainChainsBits)
{
  const BitCase& c = GetParam();
  HostedChain host(c.sampleRate, true, 2, c.blockSize);
  ASSERT_TRUE(host.ok()) << host.error();

  const size_t n = static_cast<size_t>(c.seconds * c.sampleRate);
  const size_t change = n / 3 * 2 / c.blockSize * c.blockSize;
  const Buffers in = {chaintest::Voice(n, c.sampleRate, 0.6, 31),
                      chaintest::Voice(n, c.sampleRate, 0.45, 32)};
  Buffers out;
  ASSERT_TRUE(host.Run(in, out, c.blockSize, [&](size_t pos) {
    if (pos == 0)
      host.Set(c.first);
    else if (pos == change)
      host.Set(c.second);
  }));

  chaintest::ReferenceChain ref(c.sampleRate);
  for (size_t pos = 0; pos < n; pos += c.blockSize)
  {
    ref.SetParams(RealValues(pos < change ? c.first : c.second));
    ref.BeginBlock();
    const size_t end = std::min(n, pos + c.blockSize);
    for (size_t k = pos; k < end; ++k)
    {
      double l, r;
      ref.Frame(in[0][k], in[1][k], l, r);
      ASSERT_TRUE(SameBits(out[0][k], l))
          << c.name << ", left, frame " << k << ": " << out[0][k] << " vs " << l;
      ASSERT_TRUE(SameBits(out[1][k], r))
          << c.name << ", right, frame " << k << ": " << out[1][k] << " vs " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ChainBitExact, ::testing::ValuesIn(kCases));

}  // namespace
