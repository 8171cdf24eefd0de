// The tape-colour saturation records and their lookup.
#include "Coeffs/tapecolor_table.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Checks the saturation records, their pointer table and ClipTableLookup, which maps a sample to a
// curve value through m / (m + 3) and linear interpolation. The curve is written out again here,
// so the stored table is first compared with that copy, and the interpolation test then computes
// from the copy instead of the table. The remaining tests pin down the edges: the linear start,
// the constant top, infinities, NaN and the loss of the sign. Comparisons are mostly exact, so the
// order of the lookup's arithmetic matters.
TEST(TapeColorTable, RecordsAndPointerTable)
{
  // 816 bytes in total leave no room for padding, so the memcmp below compares field values only.
  static_assert(sizeof(ClipTableRecord) == 4 * 4 + 200 * 4, "four header fields, 200 values");
  ASSERT_EQ(cliptable[0], &clippingtable[0]);
  ASSERT_EQ(cliptable[1], &clippingtable[1]);
  for (int k = 2; k < 6; ++k)
    EXPECT_EQ(cliptable[k], nullptr) << k;
  EXPECT_EQ(std::memcmp(&clippingtable[0], &clippingtable[1], sizeof(ClipTableRecord)), 0);

  const ClipTableRecord& r = clippingtable[0];
  EXPECT_EQ(r.offset, 0.0f);
  EXPECT_EQ(r.endValue, 0.8333206f);
  // The scale is stored as a float; widened to double it is the value that the tests below
  // multiply by.
  EXPECT_EQ(static_cast<double>(r.scale), 101.97000122070312);
  EXPECT_EQ(r.count, 100);
  // endValue repeats the last of the 200 stored values, not slot 99 where the lookup tops out.
  EXPECT_EQ(r.values[199], r.endValue);
}

// The design curve, slot by slot (the slots the lookup reads).
const float kDesignCurve[100] = {
    0.0f,         0.0051002656f, 0.010382984f, 0.015465433f, 0.020715594f, 0.025780076f,
    0.030998701f, 0.036045104f,  0.04123315f,  0.046261378f, 0.05141974f,  0.056429736f,
    0.061559256f, 0.06655097f,   0.071652435f, 0.07662585f,  0.081700005f, 0.086655095f,
    0.09170263f,  0.09663941f,   0.10166098f,  0.10657946f,  0.11157567f,  0.11647588f,
    0.1214473f,   0.12632927f,   0.13127644f,  0.13614021f,  0.14106365f,  0.14590925f,
    0.1508094f,   0.1556369f,    0.16051424f,  0.16532369f,  0.1701786f,   0.17497006f,
    0.17980295f,  0.18457647f,   0.18938772f,  0.19414334f,  0.19893329f,  0.20367108f,
    0.20844004f,  0.21316008f,   0.21790834f,  0.22261068f,  0.22733854f,  0.23202324f,
    0.23673096f,  0.24139808f,   0.24608591f,  0.2507355f,   0.25540367f,  0.26003578f,
    0.2646845f,   0.2692992f,    0.27392867f,  0.278526f,    0.28313643f,  0.28771642f,
    0.29230797f,  0.2968707f,    0.30144352f,  0.30598903f,  0.31054327f,  0.31507158f,
    0.31960738f,  0.32411852f,   0.32863605f,  0.3331301f,   0.3376294f,   0.34210634f,
    0.34658757f,  0.35104746f,   0.3555107f,   0.35995355f,  0.36439893f,  0.36882472f,
    0.37325227f,  0.37766108f,   0.3820709f,   0.38646272f,  0.39085487f,  0.39522967f,
    0.3996042f,   0.40396205f,   0.408319f,    0.41265985f,  0.41699928f,  0.42132315f,
    0.42564508f,  0.429952f,     0.43425646f,  0.43854633f,  0.44283336f,  0.4471062f,
    0.4513758f,   0.45563164f,   0.4598838f,   0.46412256f,
};

TEST(TapeColorTable, UsedSlotsAreTheDesignCurve)
{
  for (const ClipTableRecord& r : clippingtable)
    for (int k = 0; k < 100; ++k)
      EXPECT_EQ(r.values[k], kDesignCurve[k]) << k;
}

// Over a sweep of magnitudes, the lookup is the interpolation Coeffs/tapecolor_table.h
// describes: u = m / (m + 3),
// pos = scale * (u - offset), i = trunc(pos), f = pos - i,
// result = values[i + 1] * f + (1 - f) * values[i].
TEST(TapeColorTable, InterpolationBitForBit)
{
  const double scale = 101.97000122070312;
  for (int k = 1; k < 40000; ++k)
  {
    // The small k % 13 term moves the magnitudes off an even grid, which varies the fractions.
    const double m = 0.0025 * k + 1e-7 * (k % 13);  // 0 .. 100
    // For m = 3 the position is 101.97 * 0.5 = 50.985, so slots 50 and 51 are mixed with f = 0.985
    // and give about 0.25067.
    const double pos = scale * (m / (m + 3.0) - 0.0);
    const int i = static_cast<int>(pos);
    // Slot i + 1 has to stay within the 100 listed values, so 98 is the highest usable i.
    if (i >= 99)
      break;
    const double f = pos - i;
    const double want = static_cast<double>(kDesignCurve[i + 1]) * f +
                        (1.0 - f) * static_cast<double>(kDesignCurve[i]);
    ASSERT_EQ(ClipTableLookup(m), want) << m;
    // A negative input gives the same positive result: the lookup returns a magnitude and leaves
    // the sign to its caller.
    ASSERT_EQ(ClipTableLookup(-m), want) << m;
  }
}

TEST(TapeColorTable, CurveStartsAtZeroAndRisesStrictly)
{
  const ClipTableRecord& r = clippingtable[0];
  EXPECT_EQ(r.values[0], 0.0f);
  EXPECT_EQ(r.values[1], 0.0051002656f);
  EXPECT_EQ(r.values[50], 0.24608591f);
  EXPECT_EQ(r.values[99], 0.46412256f);
  EXPECT_EQ(r.values[100], 0.46835732f);
  // This runs over all 200 stored values, including those past slot 99 that the lookup does not
  // use.
  for (int k = 1; k < 200; ++k)
    EXPECT_GT(r.values[k], r.values[k - 1]) << k;
}

TEST(TapeColorTable, ListedLookups)
{
  const double top = 0.46412256360054016;  // slot 99 widened
  struct Case
  {
    double x, want;
  };
  // For infinity m / (m + 3) is NaN and the result is 0, as for a NaN input. DBL_MAX is still
  // finite, gives a ratio of 1 and a position near 102, and so lands on the top value.
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, 0.0},
      {-0.0, 0.0},
      {1.0, 0.12876575602319917},
      {-1.0, 0.12876575602319917},
      {3.0, 0.25066575065920915},
      {10.0, 0.37518536885391557},
      {-10.0, 0.37518536885391557},
      {100.0, top},
      {-100.0, top},
      {1e6, top},
      {DBL_MAX, top},
      {-DBL_MAX, top},
      {inf, 0.0},
      {-inf, 0.0},
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
      {-std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClipTableLookup(c.x), c.want) << c.x;
}

// Below position 1 only slots 0 (= 0) and 1 take part: the result is values[1] * pos exactly.
TEST(TapeColorTable, LinearStartWithSlopeAbout0point1734)
{
  const double scale = 101.97000122070312, v1 = 0.0051002656f;
  // Position 1 is reached at m = 3 / 100.97, about 0.0297, so 0.0296 is close to the end of the
  // linear part.
  for (double m : {1e-300, 1e-12, 1e-6, 0.001, 0.01, 0.0296})
  {
    const double pos = scale * (m / (m + 3.0));
    ASSERT_LT(pos, 1.0);
    EXPECT_EQ(ClipTableLookup(m), v1 * pos) << m;
    EXPECT_EQ(ClipTableLookup(-m), v1 * pos) << m;
  }
  // For tiny m the slope is 0.0051002656 * 101.97 / 3, about 0.17336.
  EXPECT_NEAR(ClipTableLookup(1e-9) / 1e-9, 0.1734, 5e-5);
}

// Positions from 99 up (m from about 99.99996) give slot 99; just below they still
// interpolate towards it.
TEST(TapeColorTable, TopOfTheTable)
{
  const double top = 0.46412256360054016;
  EXPECT_EQ(ClipTableLookup(99.99997), top);
  EXPECT_LT(ClipTableLookup(99.9999), top);
  EXPECT_GT(ClipTableLookup(99.9999), static_cast<double>(clippingtable[0].values[98]));
}

TEST(TapeColorTable, SymmetricAndNeverDecreasing)
{
  double prev = 0.0;
  // The sweep crosses the linear start, the interpolated part and the constant top beyond m = 100.
  // Neighbouring results are equal up there, so the check allows equality.
  for (int k = 0; k <= 200000; ++k)
  {
    const double m = k * 0.001;  // 0 .. 200
    const double y = ClipTableLookup(m);
    ASSERT_EQ(ClipTableLookup(-m), y) << m;
    ASSERT_GE(y, prev) << m;
    ASSERT_GE(y, 0.0);
    prev = y;
  }
}

}  // namespace
