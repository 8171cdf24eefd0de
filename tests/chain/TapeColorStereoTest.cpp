// Both channels side by side (TapeColorStage::ProcessStereo) against the one-channel frame
// step (TapeColorStage::Process, plus the reset of an up stage beyond single-precision range
// after each frame): the same bits in every frame and the same eleven history values in all
// four stages after every run, for runs of any length, on audio, silence, huge and
// non-finite samples.
#include <gtest/gtest.h>

#include "tests/chain/SameBits.h"

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "IPlugExamples/Dremolin/TapeColorStage.h"

namespace {

using chaintest::SameBits;

struct StereoCase
{
  const char* name;
  int factor;
  double special;  // 0: none; else every 37th left sample and a run of 20 right samples
};

void PrintTo(const StereoCase& c, std::ostream* os)
{
  *os << c.name;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const StereoCase kCases[] = {
    {"4x audio", 4, 0.0},    {"16x audio", 16, 0.0}, {"2x audio (frame by frame)", 2, 0.0},
    {"4x NaN", 4, kNaN},     {"16x NaN", 16, kNaN},  {"4x +inf", 4, kInf},
    {"16x -inf", 16, -kInf}, {"4x 1e300", 4, 1e300}, {"16x -1e300", 16, -1e300},
    {"16x 1e30", 16, 1e30},
};

class TapeColorStereo : public ::testing::TestWithParam<StereoCase>
{};

TEST_P(TapeColorStereo, SameBitsAsOneChannelAtATime)
{
  const StereoCase& c = GetParam();
  WDL_BesselFilterCoeffs set;
  set.Calc(TapeColorStage::Alpha(c.factor));

  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 0.3);
  const size_t n = 3000;
  std::vector<double> in[2] = {std::vector<double>(n), std::vector<double>(n)};
  for (size_t k = 0; k < n; ++k)
  {
    // Audio, then a stretch of digital silence (the stages keep ringing) and audio again.
    const bool quiet = k >= 1200 && k < 2000;
    in[0][k] = quiet ? 0.0 : noise(rng) + 0.4 * std::sin(0.05 * k);
    in[1][k] = quiet ? 0.0 : 3.0 * noise(rng);
    if (c.special != 0.0 || std::isnan(c.special))
    {
      if (k % 37 == 5 && k < 1000)
        in[0][k] = c.special;
      if (k >= 500 && k < 520)
        in[1][k] = c.special;
    }
  }

  BesselFilterState up[2], down[2];    // one channel at a time
  BesselFilterState sUp[2], sDown[2];  // side by side
  std::vector<double> out[2] = {std::vector<double>(n), std::vector<double>(n)};
  const int runs[] = {1, 2, 3, 5, 64, 17, 4, 100, 31};
  size_t pos = 0;
  for (int r = 0; pos < n; ++r)
  {
    const int len = static_cast<int>(std::min<size_t>(runs[r % 9], n - pos));
    TapeColorStage::ProcessStereo(&in[0][pos], &in[1][pos], &out[0][pos], &out[1][pos], len,
                                  c.factor, set, sUp[0], sDown[0], sUp[1], sDown[1]);
    for (int k = 0; k < len; ++k)
      for (int ch = 0; ch < 2; ++ch)
      {
        const double expected =
            TapeColorStage::Process(in[ch][pos + k], c.factor, set, up[ch], down[ch]);
        if (!up[ch].WithinSingleRange())
          up[ch].Reset();
        ASSERT_TRUE(SameBits(out[ch][pos + k], expected))
            << c.name << " channel " << ch << " frame " << pos + k << ": " << out[ch][pos + k]
            << " vs " << expected;
      }
    for (int ch = 0; ch < 2; ++ch)
      for (int h = 0; h < kBesselHistory; ++h)
      {
        ASSERT_TRUE(SameBits(sUp[ch].mHist[h], up[ch].mHist[h]))
            << c.name << " up " << ch << " h" << h << " after " << pos + len;
        ASSERT_TRUE(SameBits(sDown[ch].mHist[h], down[ch].mHist[h]))
            << c.name << " down " << ch << " h" << h;
      }
    pos += len;
  }
}

// An up stage near the top of the double range: u times the factor overflows, and the
// lookup of an infinite value gives the curve's first value.
TEST(TapeColorStereoHuge, OverflowingSubSamplesAsOneChannelAtATime)
{
  for (int factor : {4, 16})
  {
    WDL_BesselFilterCoeffs set;
    set.Calc(TapeColorStage::Alpha(factor));
    BesselFilterState up[2], down[2], sUp[2], sDown[2];
    for (int ch = 0; ch < 2; ++ch)
    {
      up[ch].mHist[0] = sUp[ch].mHist[0] = (ch ? -1.5e307 : 1.6e307) / set.mCoeffs[0];
      up[ch].mHist[3] = sUp[ch].mHist[3] = 1e300;
    }
    const double in[2][4] = {{0.1, 0.2, -0.3, 0.0}, {0.0, 1e308, -0.5, 0.25}};
    double out[2][4];
    TapeColorStage::ProcessStereo(in[0], in[1], out[0], out[1], 4, factor, set, sUp[0], sDown[0],
                                  sUp[1], sDown[1]);
    for (int k = 0; k < 4; ++k)
      for (int ch = 0; ch < 2; ++ch)
      {
        const double expected = TapeColorStage::Process(in[ch][k], factor, set, up[ch], down[ch]);
        if (!up[ch].WithinSingleRange())
          up[ch].Reset();
        ASSERT_TRUE(SameBits(out[ch][k], expected))
            << factor << "x channel " << ch << " frame " << k;
      }
    for (int ch = 0; ch < 2; ++ch)
      for (int h = 0; h < kBesselHistory; ++h)
        ASSERT_TRUE(SameBits(sDown[ch].mHist[h], down[ch].mHist[h]))
            << factor << "x down " << ch << " h" << h;
  }
}

// In place: the outputs may be the input buffers.
TEST(TapeColorStereoInPlace, SameAsSeparateBuffers)
{
  WDL_BesselFilterCoeffs set;
  set.Calc(TapeColorStage::Alpha(16));
  std::vector<double> l(300), r(300);
  for (size_t k = 0; k < l.size(); ++k)
  {
    l[k] = std::sin(0.1 * k);
    r[k] = std::cos(0.37 * k);
  }
  std::vector<double> ol(300), orr(300);
  BesselFilterState a[4], b[4];
  TapeColorStage::ProcessStereo(l.data(), r.data(), ol.data(), orr.data(), 300, 16, set, a[0], a[1],
                                a[2], a[3]);
  TapeColorStage::ProcessStereo(l.data(), r.data(), l.data(), r.data(), 300, 16, set, b[0], b[1],
                                b[2], b[3]);
  for (size_t k = 0; k < l.size(); ++k)
  {
    ASSERT_TRUE(SameBits(l[k], ol[k])) << k;
    ASSERT_TRUE(SameBits(r[k], orr[k])) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, TapeColorStereo, ::testing::ValuesIn(kCases));

}  // namespace
