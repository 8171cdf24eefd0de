// Decoding PNG files into 32-bit images, and the process-wide store of decoded bitmaps.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/editor/EditorTestSupport.h"
#include "platform/igraphics/BitmapCache.h"
#include "platform/igraphics/PngDecode.h"

namespace {

// Writes small PNG files into temporary folders, decodes them and compares pixels as 32-bit words
// holding alpha, red, green and blue from the top byte down. This 3 by 2 image is the common
// source: it is decoded as it stands, damaged in several ways for the refusals, and loaded through
// the cache. The cache and its decode counter outlive a single test, so each cache test uses an
// identifier of its own, and counts are compared with a reading taken beforehand.
PixelImage Sample()
{
  PixelImage img(3, 2, 0);
  // The alphas run from 0 through 1, 127 and 128 to 255. In 0x01020304 the colours exceed the
  // alpha, which premultiplied storage could not hold, so a decoder that premultiplies fails here.
  const std::uint32_t px[] = {0xFF102030u, 0x80FF8000u, 0x00000000u,
                              0x01020304u, 0xFFFFFFFFu, 0x7F00FF00u};
  // Fills row by row: i = 4 lands in row 1, column 1.
  for (int i = 0; i < 6; ++i)
    img.Row(i / 3)[i % 3] = px[i];
  return img;
}

TEST(DecodePng, GivesStraightEightBitColourWithAlpha)
{
  TempDir dir;
  const PixelImage in = Sample();
  ASSERT_TRUE(WritePngFile(dir.File("a.png"), in));
  const auto out = DecodePngFile(dir.File("a.png"));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->W(), 3);
  ASSERT_EQ(out->H(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
    {
      const std::uint32_t expected = in.Pixel(x, y);
      // A fully transparent pixel's colour carries no meaning.
      if ((expected >> 24) == 0)
        EXPECT_EQ(out->Pixel(x, y) >> 24, 0u);
      else
        EXPECT_EQ(out->Pixel(x, y), expected) << x << "," << y;
    }
}

TEST(DecodePng, ReadsGreyAndPaletteImagesAsOpaqueColour)
{
  TempDir dir;
  // Grey, 8 bits: written through libpng's own grey format.
  const std::uint8_t grey[4] = {0, 85, 170, 255};
  // Zeroed first because libpng expects unused fields to be clear, and it rejects a png_image
  // whose version is not set.
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  pi.width = 4;
  pi.height = 1;
  pi.format = PNG_FORMAT_GRAY;
  ASSERT_TRUE(png_image_write_to_file(&pi, dir.File("g.png").c_str(), 0, grey, 4, nullptr));
  const auto g = DecodePngFile(dir.File("g.png"));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Pixel(0, 0), 0xFF000000u);
  // Grey 85 is 0x55, repeated in red, green and blue under full alpha.
  EXPECT_EQ(g->Pixel(1, 0), 0xFF555555u);
  EXPECT_EQ(g->Pixel(3, 0), 0xFFFFFFFFu);

  // A colour-mapped image.
  const std::uint8_t indices[2] = {0, 1};
  // Three bytes per entry: index 0 is pure red and index 1 pure blue, so swapped channels would
  // show.
  const std::uint8_t map[6] = {255, 0, 0, 0, 0, 255};
  png_image pm{};
  pm.version = PNG_IMAGE_VERSION;
  pm.width = 2;
  pm.height = 1;
  pm.format = PNG_FORMAT_RGB_COLORMAP;
  pm.colormap_entries = 2;
  ASSERT_TRUE(png_image_write_to_file(&pm, dir.File("p.png").c_str(), 0, indices, 2, map));
  const auto p = DecodePngFile(dir.File("p.png"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p->Pixel(1, 0), 0xFF0000FFu);
}

// A valid PNG whose header claims another size (the header's CRC made right again).
std::vector<std::uint8_t> WithClaimedSize(std::vector<std::uint8_t> png, std::uint32_t w,
                                          std::uint32_t h)
{
  // Signature (8), IHDR length (4), "IHDR" (4), width, height at 16 and 20, CRC at 29.
  auto put = [&](std::size_t at, std::uint32_t v) {
    // PNG stores integers with the high byte first: 1 << 20 becomes 00 10 00 00.
    png[at] = std::uint8_t(v >> 24);
    png[at + 1] = std::uint8_t(v >> 16);
    png[at + 2] = std::uint8_t(v >> 8);
    png[at + 3] = std::uint8_t(v);
  };
  put(16, w);
  put(20, h);
  // The CRC covers the chunk's type and its 13 data bytes, 17 in all from offset 12, but not the
  // length. Left stale, it would get the file refused for its checksum and the claimed size would
  // go untested.
  const uLong crc = crc32(0, png.data() + 12, 17);
  put(29, static_cast<std::uint32_t>(crc));
  return png;
}

TEST(DecodePng, RefusesWhatIsNotAWholeSaneImage)
{
  TempDir dir;
  ASSERT_TRUE(WritePngFile(dir.File("ok.png"), Sample()));
  const std::vector<std::uint8_t> good = ReadBytes(dir.File("ok.png"));
  // WithClaimedSize writes up to byte 32 without checking the length, so the file must be longer
  // than that.
  ASSERT_GT(good.size(), 40u);

  struct Case
  {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> flipped = good;
  // Inverting all eight bits changes the byte whatever it held.
  flipped[good.size() / 2] ^= 0xFF;
  // The last two claim far more than the six pixels present: 1,048,576 columns in two rows, and
  // 16384 x 16384 = 268,435,456 pixels, which is 1 GiB at four bytes each.
  const Case cases[] = {
      {"empty", {}},
      {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}},
      {"first half", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"damaged data", flipped},
      {"too wide", WithClaimedSize(good, 1u << 20, 2)},
      {"too many pixels", WithClaimedSize(good, 16384, 16384)},
  };
  for (const Case& c : cases)
  {
    WriteBytes(dir.File("bad.png"), c.bytes);
    EXPECT_EQ(DecodePngFile(dir.File("bad.png")), nullptr) << c.what;
  }
  EXPECT_EQ(DecodePngFile(dir.File("missing.png")), nullptr);
  // Linux lets a folder be opened for reading and fails only when its bytes are read, so this is a
  // different failure from the missing file.
  EXPECT_EQ(DecodePngFile(dir.Path()), nullptr) << "a folder";
}

TEST(BitmapCache, DecodesEachIdentifierOnceAndSharesTheImage)
{
  TempDir dir;
  ASSERT_TRUE(WritePngFile(dir.File("a.png"), Sample()));
  const int before = BitmapDecodeCount();
  const PixelImage* first = CachedBitmap(9001, dir.File("a.png"));
  ASSERT_NE(first, nullptr);
  // The identifier is the key: another path under the same id gives the stored image.
  EXPECT_EQ(CachedBitmap(9001, dir.File("other.png")), first);
  EXPECT_EQ(CachedBitmap(9001, dir.File("a.png")), first);
  // Three calls, one decode. As other.png was never written, going to the file would have given
  // null.
  EXPECT_EQ(BitmapDecodeCount(), before + 1);
}

TEST(BitmapCache, AFailedLoadIsTriedAgainLater)
{
  TempDir dir;
  // The failure must not be stored under the identifier, or the call after the file appears would
  // still answer null.
  EXPECT_EQ(CachedBitmap(9002, dir.File("late.png")), nullptr);
  ASSERT_TRUE(WritePngFile(dir.File("late.png"), Sample()));
  const PixelImage* img = CachedBitmap(9002, dir.File("late.png"));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->W(), 3);
}

TEST(BitmapCache, ConcurrentLoadsOfOneIdentifierDecodeOnce)
{
  TempDir dir;
  ASSERT_TRUE(WritePngFile(dir.File("c.png"), Sample()));
  const int before = BitmapDecodeCount();
  constexpr int kThreads = 8;
  // Sized before the threads start, so each writes its own element and no lock is needed; the
  // results are read only after the joins.
  std::vector<const PixelImage*> got(kThreads, nullptr);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // Holds the threads back until all are created, so that their calls overlap as much as
      // possible.
      while (!go.load())
      {}
      got[i] = CachedBitmap(9003, dir.File("c.png"));
    });
  go.store(true);
  for (auto& t : threads)
    t.join();
  for (int i = 0; i < kThreads; ++i)
    EXPECT_EQ(got[i], got[0]);
  // Eight null results would also be equal to each other, so success is checked separately.
  EXPECT_NE(got[0], nullptr);
  EXPECT_EQ(BitmapDecodeCount(), before + 1);
}

}  // namespace
