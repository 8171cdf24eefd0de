// The tape-colour saturation records and their lookup.
#include "Coeffs/tapecolor_table.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(TapeColorTable, RecordsAndPointerTable) {
  static_assert(sizeof(ClipTableRecord) == 4 * 4 + 200 * 4, "four header fields, 200 values");
  ASSERT_EQ(cliptable[0], &clippingtable[0]);
  ASSERT_EQ(cliptable[1], &clippingtable[1]);
  for (int k = 2; k < 6; ++k) EXPECT_EQ(cliptable[k], nullptr) << k;
  EXPECT_EQ(std::memcmp(&clippingtable[0], &clippingtable[1], sizeof(ClipTableRecord)), 0);

  const ClipTableRecord& r = clippingtable[0];
  EXPECT_EQ(r.offset, 0.0f);
  EXPECT_EQ(r.endValue, 0.8333206f);
  EXPECT_EQ(static_cast<double>(r.scale), 101.97000122070312);
  EXPECT_EQ(r.count, 100);
  EXPECT_EQ(r.values[199], r.endValue);
}

TEST(TapeColorTable, CurveStartsAtZeroAndRisesStrictly) {
  const ClipTableRecord& r = clippingtable[0];
  EXPECT_EQ(r.values[0], 0.0f);
  EXPECT_EQ(r.values[1], 0.0051002656f);
  EXPECT_EQ(r.values[50], 0.24608591f);
  EXPECT_EQ(r.values[99], 0.46412256f);
  EXPECT_EQ(r.values[100], 0.46835732f);
  for (int k = 1; k < 200; ++k) EXPECT_GT(r.values[k], r.values[k - 1]) << k;
}

TEST(TapeColorTable, ListedLookups) {
  const double top = 0.46412256360054016;  // slot 99 widened
  struct Case {
    double x, want;
  };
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
  for (const auto& c : cases) EXPECT_EQ(ClipTableLookup(c.x), c.want) << c.x;
}

// Below position 1 only slots 0 (= 0) and 1 take part: the result is values[1] * pos exactly.
TEST(TapeColorTable, LinearStartWithSlopeAbout0point1734) {
  const double scale = 101.97000122070312, v1 = 0.0051002656f;
  for (double m : {1e-300, 1e-12, 1e-6, 0.001, 0.01, 0.0296}) {
    const double pos = scale * (m / (m + 3.0));
    ASSERT_LT(pos, 1.0);
    EXPECT_EQ(ClipTableLookup(m), v1 * pos) << m;
    EXPECT_EQ(ClipTableLookup(-m), v1 * pos) << m;
  }
  EXPECT_NEAR(ClipTableLookup(1e-9) / 1e-9, 0.1734, 5e-5);
}

// Positions from 99 up (m from about 99.99996) give slot 99; just below they still
// interpolate towards it.
TEST(TapeColorTable, TopOfTheTable) {
  const double top = 0.46412256360054016;
  EXPECT_EQ(ClipTableLookup(99.99997), top);
  EXPECT_LT(ClipTableLookup(99.9999), top);
  EXPECT_GT(ClipTableLookup(99.9999), static_cast<double>(clippingtable[0].values[98]));
}

TEST(TapeColorTable, SymmetricAndNeverDecreasing) {
  double prev = 0.0;
  for (int k = 0; k <= 200000; ++k) {
    const double m = k * 0.001;  // 0 .. 200
    const double y = ClipTableLookup(m);
    ASSERT_EQ(ClipTableLookup(-m), y) << m;
    ASSERT_GE(y, prev) << m;
    ASSERT_GE(y, 0.0);
    prev = y;
  }
}

}  // namespace
