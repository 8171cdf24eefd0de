// The whole chain through the built bundle, loaded and driven as a host does: its bits
// against the plain oracle (64-bit, in place, 32-bit, mono, parameter changes between
// blocks), the small-signal response, the plug-in's own Bypass, non-finite input and the
// range of sample rates.
#include <gtest/gtest.h>

#include "tests/chain/OracleCompare.h"

#include <complex>
#include <cstring>
#include <limits>

#include "Coeffs/A553M.h"
#include "Coeffs/H73.h"
#include "IPlugExamples/Dremolin/BesselFilter.h"
#include "tests/chain/ChainHost.h"
#include "tests/chain/ReferenceChain.h"
#include "tests/support/FilterResponse.h"

namespace {

using chaintest::HostedChain;
using chaintest::HostParams;
using chaintest::Voice;
using Buffers = std::vector<std::vector<double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using chaintest::SameBits;

using chaintest::RealValues;

// ---- Bits against the oracle ----

enum class Buffering
{
  k64Separate,
  k64InPlace,
  k32,
  // The one case with a single channel; use64 below is derived as anything but k32, so this case
  // also runs with 64-bit samples.
  kMono64
};

struct OracleCase
{
  const char* name;
  Buffering buffering;
  double sampleRate;
  HostParams first, second;  // second from the middle of the run on
  int blockSize;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name; without it a
// failing case would show as raw bytes.
void PrintTo(const OracleCase& c, std::ostream* os)
{
  *os << c.name;
}

// Empty braces take HostParams' own defaults: process 0, output 0.5 (0 dB), de-esser, bypass and
// factor switch 0. Rows whose two settings are equal test a steady chain, the others a change in
// mid-run.
const OracleCase kOracleCases[] = {
    {"64-bit, defaults", Buffering::k64Separate, 44100.0, {}, {}, 512},
    {"64-bit in place, de-esser, 16x",
     Buffering::k64InPlace,
     48000.0,
     {0.5, 0.75, 0.75, 0, 1},
     {0.5, 0.75, 0.75, 0, 1},
     480},
    {"32-bit, process 1",
     Buffering::k32,
     44100.0,
     {1.0, 0.25, 0.5, 0, 0},
     {1.0, 0.25, 0.5, 0, 0},
     512},
    {"64-bit, bypass on then off",
     Buffering::k64Separate,
     44100.0,
     {1.0, 0.5, 0.5, 1, 0},
     {1.0, 0.5, 0.5, 0, 0},
     256},
    {"64-bit, factor 4 to 16",
     Buffering::k64Separate,
     96000.0,
     {0.5, 0.5, 0.25, 0, 0},
     {0.5, 0.5, 0.25, 0, 1},
     512},
    {"64-bit in place, factor 16 to 4",
     Buffering::k64InPlace,
     44100.0,
     {1.0, 0.5, 1.0, 0, 1},
     {0.5, 0.5, 0.5, 0, 0},
     128},
    {"mono 64-bit", Buffering::kMono64, 44100.0, {0.5, 0.5, 0.5, 0, 0}, {0.5, 0.5, 0.5, 0, 0}, 512},
};

class BundleOracle : public ::testing::TestWithParam<OracleCase>
{};

// Renders the entire signal through the bundle first, then steps the reference chain over the same
// input with the same block boundaries and compares frame by frame. The boundaries have to match
// because parameters take effect only at the start of a block.
TEST_P(BundleOracle, SameBitsAsTheOracle)
{
  const OracleCase& c = GetParam();
  const bool use64 = c.buffering != Buffering::k32;
  const int channels = c.buffering == Buffering::kMono64 ? 1 : 2;
  HostedChain host(c.sampleRate, use64, channels);
  ASSERT_TRUE(host.ok()) << host.error();

  // Not a multiple of most block sizes, so the run usually ends in a short block: with 512 there
  // are 31 full blocks (15872 frames) and one of 128.
  const size_t n = 16000;
  Buffers in = {Voice(n, c.sampleRate, 0.6, 11)};
  if (channels == 2)
    in.push_back(Voice(n, c.sampleRate, 0.45, 12));
  // Rounded before both chains see it, so the reference works on exactly the values the bundle
  // receives.
  if (!use64)
    for (auto& ch : in)
      for (double& v : ch)
        v = static_cast<float>(v);  // what a 32-bit host can hand over

  Buffers out;
  ASSERT_TRUE(host.Run(
      in, out, c.blockSize,
      [&](size_t pos) {
        // Each setting is queued once. The upper bound limits the second one to a single block,
        // the first that starts at or after frame 8000: with 512 frames that is position 8192.
        if (pos == 0)
          host.Set(c.first);
        else if (pos >= n / 2 && pos < n / 2 + c.blockSize)
          host.Set(c.second);
      },
      c.buffering == Buffering::k64InPlace));

  chaintest::ReferenceChain ref(c.sampleRate);
  for (size_t pos = 0; pos < n; pos += c.blockSize)
  {
    // Changes at the same block as the host does: with 512 frames, position 7680 still has the
    // first settings and 8192 has the second.
    ref.SetParams(RealValues(pos < n / 2 ? c.first : c.second));
    ref.BeginBlock();
    const size_t end = std::min(n, pos + c.blockSize);
    for (size_t k = pos; k < end; ++k)
    {
      double l, r;
      // In mono the reference gets silence on the right, and its right output is not compared.
      ref.Frame(in[0][k], channels == 2 ? in[1][k] : 0.0, l, r);
      // Block widens the bundle's float output back to double, so the reference result needs the
      // same rounding to float before its bits can match.
      if (!use64)
      {
        l = static_cast<float>(l);
        r = static_cast<float>(r);
      }
      ASSERT_TRUE(SameBits(out[0][k], l))
          << c.name << " left, frame " << k << ": " << out[0][k] << " vs " << l;
      if (channels == 2)
      {
        ASSERT_TRUE(SameBits(out[1][k], r)) << c.name << " right, frame " << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Buffers, BundleOracle, ::testing::ValuesIn(kOracleCases));

// In place and separate buffers give the same bits.
TEST(BundleBuffers, InPlaceEqualsSeparate)
{
  const size_t n = 8192;
  const Buffers in = {Voice(n, 44100.0, 0.5, 13), Voice(n, 44100.0, 0.5, 14)};
  Buffers separate, inPlace;
  for (bool place : {false, true})
  {
    // A new instance for each pass, so that no filter or de-esser state from the first run reaches
    // the second.
    HostedChain host(44100.0, true);
    ASSERT_TRUE(host.ok()) << host.error();
    host.Set({0.5, 0.5, 0.5, 0, 1});
    // Blocks of 300 do not divide 8192: the last one holds 92 frames, so a short block is
    // processed in place too.
    ASSERT_TRUE(host.Run(
        in, place ? inPlace : separate, 300, [](size_t) {}, place));
  }
  for (int c = 0; c < 2; ++c)
    for (size_t k = 0; k < n; ++k)
      ASSERT_TRUE(SameBits(separate[c][k], inPlace[c][k])) << c << " " << k;
}

// ---- The plug-in's own Bypass ----

TEST(BundleBypass, InputBitForBit)
{
  for (bool use64 : {true, false})
  {
    HostedChain host(44100.0, use64);
    ASSERT_TRUE(host.ok()) << host.error();
    // Every other control is at its top value, so processing that leaked past the bypass would
    // change the samples.
    host.Set({1.0, 1.0, 1.0, 1, 1});
    Buffers in = {Voice(5000, 44100.0, 0.7, 15), Voice(5000, 44100.0, 0.2, 16)};
    // Set before the rounding below: in the 32-bit pass this value becomes zero, as the smallest
    // float subnormal is about 1.4e-45, while the negative zero keeps its sign in both passes.
    in[0][100] = 1e-310;  // a subnormal, untouched too
    in[1][200] = -0.0;
    if (!use64)
      for (auto& ch : in)
        for (double& v : ch)
          v = static_cast<float>(v);
    Buffers out;
    ASSERT_TRUE(host.Run(in, out));
    for (int c = 0; c < 2; ++c)
      for (size_t k = 0; k < in[c].size(); ++k)
        ASSERT_TRUE(SameBits(out[c][k], in[c][k])) << (use64 ? "64" : "32") << " " << c << " " << k;
  }
}

// ---- Small-signal response ----

// The chain is linear for small levels: out = A(f) T(f) (M S(f) - 1), with T and A the
// settled treble and bass sections, M the saturated-path gain and S the saturation stage:
// the curve's slope, reversed, through both Bessel stages, with the aliases that the
// decimation folds back.
std::complex<double> ExpectedResponse(double f, double sr, double process, int factor)
{
  // Process 0 gives the treble 0.5 and the bass 0.6, Process 1 gives them 1.0 and 0.1. The bass is
  // designed with sr * 16, yet both sections are evaluated at sr.
  H73 treble;
  treble.Calc(sr, process * 0.5 + 0.5);
  A553M bass;
  bass.Calc(sr * 16.0, 1.0 - (process * 0.5 + 0.4));
  auto at = [&](const std::vector<double>& num, const std::vector<double>& den) {
    return testsupport::transferAt(num, den, f, sr);
  };
  const auto T = at({treble.b0, treble.b1, treble.b2}, {treble.a0, treble.a1, treble.a2});
  const auto A = at({bass.b0, bass.b1, bass.b2, bass.b3}, {bass.a0, bass.a1, bass.a2, bass.a3});

  WDL_BesselFilterCoeffs set;
  set.Calc(0.2 / factor);
  std::vector<double> den = {1.0};
  // The coefficients are feedback terms that are added to the output, so they change sign when
  // moved into the denominator, after the leading 1.
  for (double c : set.mCoeffs)
    den.push_back(-c);
  std::complex<double> folded = 0.0;
  // Every frequency that lands on f after decimation contributes. For f = 1000, sr = 44100 and
  // factor 4 these are 1000, -43100, -87200 and -131300 Hz, evaluated at 176400 Hz. The square
  // stands for the two equal Bessel stages.
  for (int k = 0; k < factor; ++k)
  {
    const auto h = testsupport::transferAt({set.mGain}, den, f - k * sr, sr * factor);
    folded += h * h;
  }
  // About 0.173, the gain of the saturation curve near zero.
  const double slope = 0.0051002656 * 101.97000122070312 / 3.0;
  const std::complex<double> S = -slope * folded;
  // Process 0 gives 0 dB, a factor of 1; Process 1 gives 5 dB, about 1.778. With folded taken as
  // 1, the bracket below is then about -1.17 or -1.31: the two paths add up, they do not cancel.
  const double M = std::pow(10.0, ((process * 0.5) * 10.0) / 20.0);
  return A * T * (M * S - 1.0);
}

struct ResponseCase
{
  double freq;
  double process;  // real value
  int factor;
  double designGain;  // the design's gain and phase (degrees) to three digits; 0: none given
  double designPhase;
};

void PrintTo(const ResponseCase& c, std::ostream* os)
{
  *os << c.freq << " Hz, Process " << c.process << ", " << c.factor << "x";
}

const ResponseCase kResponses[] = {
    {1000.0, 0.0, 4, 1.105, 0.4}, {1000.0, 1.0, 4, 1.372, -4.2},  {5000.0, 0.0, 4, 0.894, -4.9},
    {5000.0, 1.0, 4, 0.0, 0.0},   {1000.0, 0.0, 16, 1.086, -1.4}, {1000.0, 1.0, 16, 1.337, -7.2},
    {5000.0, 0.0, 16, 0.0, 0.0},  {5000.0, 1.0, 16, 0.0, 0.0},
};

class BundleResponse : public ::testing::TestWithParam<ResponseCase>
{};

TEST_P(BundleResponse, SmallSignalGainAndPhase)
{
  const ResponseCase& c = GetParam();
  const double sr = 44100.0;
  HostedChain host(sr, true);
  ASSERT_TRUE(host.ok()) << host.error();
  // The table holds real values, and the parameter's real value is the square of the normalised
  // one (0.5 gives 0.25), hence the root.
  host.Set({std::sqrt(c.process), 0.5, 0.0, 0, c.factor == 16 ? 1.0 : 0.0});

  testsupport::SineMeasure how;
  how.amplitude = 0.001;
  how.settleSamples = static_cast<long>(sr / 2);  // the tone controls glide for ~40 ms
  how.measureSamples = static_cast<long>(sr / 4);
  // 22050 frames to settle and 11025 to measure, 33075 in all.
  const size_t n = how.settleSamples + how.measureSamples;
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = how.amplitude * std::sin(2.0 * chaintest::kPi * c.freq * static_cast<double>(i) / sr);
  Buffers out;
  ASSERT_TRUE(host.Run({x, x}, out));

  for (int ch = 0; ch < 2; ++ch)
  {
    size_t i = 0;
    // The bundle has already run, so the callback ignores the stimulus it is offered and replays
    // the recorded output. This works only while x above is the same sine, in amplitude, frequency
    // and starting phase, as the one the measurement assumes. The index starts again for each
    // channel.
    const auto r =
        testsupport::measureResponse([&](double) { return out[ch][i++]; }, c.freq, sr, how);
    const auto e = ExpectedResponse(c.freq, sr, c.process, c.factor);
    EXPECT_NEAR(r.magnitude, std::abs(e), 2e-4 * std::abs(e));
    EXPECT_NEAR(r.phaseDeg, std::arg(e) * 180.0 / chaintest::kPi, 0.02);
    // In phase with the input, not inverted.
    EXPECT_LT(std::fabs(r.phaseDeg), 90.0);
    // The tolerances here are wider than those above because the table's values are rounded. Rows
    // with 0 are checked against the computed response alone.
    if (c.designGain > 0.0)
    {
      EXPECT_NEAR(r.magnitude, c.designGain, 0.0015);
      EXPECT_NEAR(r.phaseDeg, c.designPhase, 0.1);
    }
    std::printf("[ response ] %5.0f Hz, Process %.0f, %2dx: gain %.5f, phase %+.3f deg\n", c.freq,
                c.process, c.factor, r.magnitude, r.phaseDeg);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BundleResponse, ::testing::ValuesIn(kResponses));

// ---- Non-finite input ----

struct BurstCase
{
  const char* name;
  double value;
  bool use64;
};

void PrintTo(const BurstCase& c, std::ostream* os)
{
  *os << c.name;
}

// The 1e300 cases exist only in 64-bit, since a float ends at about 3.4e38.
const BurstCase kBursts[] = {
    {"NaN 64", kNaN, true},     {"+inf 64", kInf, true},     {"-inf 64", -kInf, true},
    {"+1e300 64", 1e300, true}, {"-1e300 64", -1e300, true}, {"NaN 32", kNaN, false},
    {"+inf 32", kInf, false},   {"-inf 32", -kInf, false},
};

class BundleBurst : public ::testing::TestWithParam<BurstCase>
{};

TEST_P(BundleBurst, OutputFiniteAgainWithinMilliseconds)
{
  const BurstCase& c = GetParam();
  for (double factor : {0.0, 1.0})
  {
    HostedChain host(44100.0, c.use64);
    ASSERT_TRUE(host.ok()) << host.error();
    host.Set({1.0, 0.5, 0.75, 0, factor});
    Buffers in = {Voice(44100, 44100.0, 0.5, 17), Voice(44100, 44100.0, 0.5, 18)};
    // Frames 10000 to 10440. The right channel stays clean, but both outputs are checked.
    for (size_t k = 10000; k < 10000 + 441; ++k)  // 10 ms of bad samples, left channel
      in[0][k] = c.value;
    Buffers out;
    ASSERT_TRUE(host.Run(in, out));
    // Frame 10573. The default blocks of 512 put the burst's end and this frame in the same block
    // (10240 to 10751), so the chain has to recover within a block, without waiting for the next
    // one to begin.
    const size_t settled = 10000 + 441 + 3 * 44;  // 3 ms later
    for (int ch = 0; ch < 2; ++ch)
      for (size_t k = settled; k < out[ch].size(); ++k)
        ASSERT_TRUE(std::isfinite(out[ch][k]) && std::fabs(out[ch][k]) < 10.0)
            << c.name << " factor " << factor << " channel " << ch << " frame " << k << ": "
            << out[ch][k];
    // Bypass still hands the input back untouched.
    HostedChain bypassed(44100.0, c.use64);
    bypassed.Set({1.0, 0.5, 0.75, 1, factor});
    Buffers through;
    ASSERT_TRUE(bypassed.Run(in, through));
    // Compared as bits because a NaN never equals itself. For 32-bit the expected value takes the
    // same trip through float as Block gives the samples.
    for (size_t k = 0; k < in[0].size(); ++k)
      ASSERT_TRUE(SameBits(through[0][k],
                           c.use64 ? in[0][k] : static_cast<double>(static_cast<float>(in[0][k]))));
  }
}

INSTANTIATE_TEST_SUITE_P(Values, BundleBurst, ::testing::ValuesIn(kBursts));

// ---- Sample rates ----

double HighBandEnergy(const std::vector<double>& x, size_t from)
{
  // Second difference: a crude high-pass that weights the sibilance.
  double e = 0.0;
  // Starts two samples in, so that the difference never reads before from.
  for (size_t k = from + 2; k < x.size(); ++k)
  {
    // A constant or a straight ramp gives zero. At 44.1 kHz the gain is about 0.001 at 220 Hz,
    // 0.69 at 6 kHz and 4 at half the rate, so the voice's low tones hardly count.
    const double d = x[k] - 2.0 * x[k - 1] + x[k - 2];
    e += d * d;
  }
  return e;
}

class BundleRate : public ::testing::TestWithParam<double>
{};

TEST_P(BundleRate, BoundedOutputAtEveryRate)
{
  const double sr = GetParam();
  for (double factor : {0.0, 1.0})
  {
    HostedChain host(sr, true);
    ASSERT_TRUE(host.ok()) << host.error();
    host.Set({1.0, 1.0, 1.0, 0, factor});  // the most gain and the hardest bands
    // One second of signal at any rate, so the number of frames grows with the rate.
    const size_t n = static_cast<size_t>(sr);
    const Buffers in = {Voice(n, sr, 0.9, 19), Voice(n, sr, 0.9, 20)};
    Buffers out;
    ASSERT_TRUE(host.Run(in, out));
    for (int ch = 0; ch < 2; ++ch)
      for (size_t k = 0; k < n; ++k)
        ASSERT_TRUE(std::isfinite(out[ch][k]) && std::fabs(out[ch][k]) < 50.0)
            << sr << " " << k << " " << out[ch][k];
  }
}

// Applies to every test of the BundleRate suite, including the one defined below. At 8000 and
// 11025 Hz, Voice lowers its 5 kHz noise filter to 0.45 of the rate (3600 Hz at 8000), so there is
// still sibilance to work on.
INSTANTIATE_TEST_SUITE_P(Rates, BundleRate,
                         ::testing::Values(8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0,
                                           48000.0, 88200.0, 96000.0, 176400.0, 192000.0));

// Where the de-esser's frequencies are held below half the rate, it still takes the edge
// off sibilance.
TEST_P(BundleRate, DeEsserActsOnSibilance)
{
  const double sr = GetParam();
  const size_t n = static_cast<size_t>(sr);
  const Buffers in = {Voice(n, sr, 0.5, 21), Voice(n, sr, 0.5, 22)};
  double energy[2];
  for (int i = 0; i < 2; ++i)
  {
    HostedChain host(sr, true);
    ASSERT_TRUE(host.ok()) << host.error();
    // The two runs differ in the de-esser alone, and each has a fresh instance: energy[0] is the
    // reference with it at 0, energy[1] the result with it at full.
    host.Set({0.0, 0.5, i == 0 ? 0.0 : 1.0, 0, 0});
    Buffers out;
    ASSERT_TRUE(host.Run(in, out));
    // Skips the first 100 ms, and with it the first noise burst (0 to 60 ms); the four bursts from
    // 0.2 s on are measured.
    energy[i] = HighBandEnergy(out[0], n / 10);
  }
  // At least 3 dB less top end with the de-esser at full threshold.
  EXPECT_LT(energy[1], 0.5 * energy[0]) << sr;
}

}  // namespace
