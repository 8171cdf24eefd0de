// Which filmstrip frame a value shows, and where that frame starts in the strip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/igraphics/IControl.h"

namespace {

struct FrameCase
{
  double value;
  int frames;
  int expected;
};

TEST(FrameForValue, PicksTheNearestFrameAndStaysInTheStrip)
{
  const double inf = std::numeric_limits<double>::infinity();
  const FrameCase cases[] = {
      // The boundaries of a 61-frame strip (knobs and meter).
      {0.008, 61, 1},
      {0.0084, 61, 2},
      {0.9916, 61, 60},
      {0.9917, 61, 61},
      {0.0, 61, 1},
      {0.5, 61, 31},
      {1.0, 61, 61},
      {1.2, 61, 61},
      {-0.001, 61, 1},
      {-5.0, 61, 1},
      {1e300, 61, 61},
      {-1e300, 61, 1},
      {inf, 61, 61},
      {-inf, 61, 1},
      // Two-frame switches.
      {0.0, 2, 1},
      {0.49, 2, 1},
      {0.5, 2, 2},
      {1.0, 2, 2},
      // A single frame is always frame 1.
      {0.7, 1, 1},
  };
  for (const FrameCase& c : cases)
    EXPECT_EQ(FrameForValue(c.value, c.frames), c.expected) << "v=" << c.value << " n=" << c.frames;
}

TEST(FrameForValue, NotANumberShowsTheFirstFrame)
{
  EXPECT_EQ(FrameForValue(std::nan(""), 61), 1);
}

struct OffsetCase
{
  int frame, extent, frames, expected;
};

TEST(FrameOffset, RoundsToTheNearestPixel)
{
  const OffsetCase cases[] = {
      {1, 3904, 61, 0}, {2, 3904, 61, 64}, {61, 3904, 61, 3840}, {2, 100, 3, 33},  // 33.33
      {3, 100, 3, 67},  // 66.67: rounded, not truncated
      {2, 88, 2, 44},   {1, 161, 1, 0},
  };
  for (const OffsetCase& c : cases)
    EXPECT_EQ(FrameOffset(c.frame, c.extent, c.frames), c.expected)
        << "frame " << c.frame << " of " << c.frames << " in " << c.extent;
}

}  // namespace
