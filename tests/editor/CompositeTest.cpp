// Compositing into the off-screen image: the blend's rounding and the clipping of blits.
#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"
#include "platform/igraphics/Composite.h"

namespace {

// Checks the pixel operations on 32-bit images with alpha in the top byte: blending one pixel over
// another, copying part of an image, and filling a rectangle. The blend is compared with
// ReferenceOver over a large sweep, then with values worked out by hand. The blit and fill tests
// compute which pixels may change and check that the others keep their old colour.
TEST(BlendOver, MatchesExactRoundingForEveryChannelValueAndAlpha)
{
  // Every 8-bit source, destination and alpha, on one channel, over an opaque bottom.
  int mismatches = 0;
  // Destinations go in steps of 3, which still includes both 0 and 255 and cuts the work to about
  // 5.6 million blends.
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t s = 0; s < 256; ++s)
      for (std::uint32_t d = 0; d < 256; d += 3)
      {
        // The colour is not multiplied by alpha beforehand, so s may be larger than a.
        const std::uint32_t top = a << 24 | s << 8;
        const std::uint32_t bottom = 0xFF000000u | d << 8;
        if (BlendOver(bottom, top) != ReferenceOver(bottom, top))
          ++mismatches;
      }
  EXPECT_EQ(mismatches, 0);
}

TEST(BlendOver, KeepsChannelsApartAndTheBottomOpaque)
{
  EXPECT_EQ(BlendOver(0xFF102030u, 0x00FFFFFFu), 0xFF102030u);
  EXPECT_EQ(BlendOver(0xFF102030u, 0xFFA0B0C0u), 0xFFA0B0C0u);
  EXPECT_EQ(BlendOver(0xFF000000u, 0x80FF0000u), 0xFF800000u);
  // Alpha 0x80 is 128 of 255: green becomes 128 (0x80) and blue keeps 127 (0x7F).
  EXPECT_EQ(BlendOver(0xFF0000FFu, 0x8000FF00u), 0xFF00807Fu);
}

// A source whose pixels name their own coordinates.
PixelImage CoordinateImage(int w, int h)
{
  // Green holds x and blue holds y. Alpha is full, so an alpha blit copies these pixels unchanged.
  PixelImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.Row(y)[x] = 0xFF000000u | std::uint32_t(x) << 8 | std::uint32_t(y);
  return img;
}

TEST(BlitImage, CopiesTheRequestedSourcePartInsideDestClipAndBounds)
{
  const PixelImage src = CoordinateImage(20, 20);
  struct Case
  {
    // Right and bottom edges are exclusive: IRECT(2, 3, 6, 8) covers 4 by 5 pixels.
    IRECT dest;
    int sx, sy;
    IRECT clip;
    IRECT expectWritten;
  };
  const Case cases[] = {
      {IRECT(2, 3, 6, 8), 5, 7, IRECT(0, 0, 10, 10), IRECT(2, 3, 6, 8)},
      {IRECT(2, 3, 6, 8), 5, 7, IRECT(4, 0, 10, 5), IRECT(4, 3, 6, 5)},         // clipped
      {IRECT(-3, -2, 4, 4), 0, 0, IRECT(0, 0, 10, 10), IRECT(0, 0, 4, 4)},      // off the top left
      {IRECT(7, 7, 15, 15), 0, 0, IRECT(0, 0, 100, 100), IRECT(7, 7, 10, 10)},  // off the image
      {IRECT(0, 0, 10, 10), 16, 16, IRECT(0, 0, 10, 10), IRECT(0, 0, 4, 4)},    // past the source
      {IRECT(0, 0, 5, 5), 0, 0, IRECT(5, 5, 9, 9), IRECT()},                    // clip elsewhere
  };
  for (const Case& c : cases)
  {
    PixelImage dst(10, 10, 0xFFFFFFFFu);
    BlitImage(dst, c.dest, src, c.sx, c.sy, EBlend::kAlpha, c.clip);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
      {
        const bool inside = c.expectWritten.Contains(x, y);
        // The source offset counts from the corner of dest, even where clipping cuts that corner
        // off. In the second case pixel (4, 3) must show source (4 - 2 + 5, 3 - 3 + 7) = (7, 7).
        const std::uint32_t expected =
            inside ? (0xFF000000u | std::uint32_t(x - c.dest.L + c.sx) << 8 |
                      std::uint32_t(y - c.dest.T + c.sy))
                   : 0xFFFFFFFFu;
        ASSERT_EQ(dst.Pixel(x, y), expected)
            << "at " << x << "," << y << " dest " << c.dest.L << "," << c.dest.T;
      }
  }
}

TEST(BlitImage, OpaqueCopyIgnoresAlphaAndBlendUsesIt)
{
  PixelImage src(1, 1, 0x40FF0000u);
  PixelImage a(1, 1, 0xFF0000FFu), b(1, 1, 0xFF0000FFu);
  BlitImage(a, IRECT(0, 0, 1, 1), src, 0, 0, EBlend::kCopyOpaque, a.Bounds());
  BlitImage(b, IRECT(0, 0, 1, 1), src, 0, 0, EBlend::kAlpha, b.Bounds());
  // The opaque copy also replaces the source alpha 0x40 with 0xFF.
  EXPECT_EQ(a.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(b.Pixel(0, 0), ReferenceOver(0xFF0000FFu, 0x40FF0000u));
}

TEST(FillRect, StaysInsideTheClipAndTheImage)
{
  PixelImage img(8, 8, 0xFF000000u);
  FillRect(img, IRECT(-5, 2, 20, 4), 0xFF00FF00u, IRECT(1, 0, 7, 8));
  int filled = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      filled += img.Pixel(x, y) == 0xFF00FF00u;
  // Columns 1 to 6 come from the clip and rows 2 and 3 from the rectangle.
  EXPECT_EQ(filled, 6 * 2);
  EXPECT_EQ(img.Pixel(0, 2), 0xFF000000u);
  EXPECT_EQ(img.Pixel(1, 3), 0xFF00FF00u);
}

}  // namespace
