/*
 * Decodes with libpng's simplified API: the header is read first, the size checked, and only then
 * is the pixel memory allocated and filled. A refused size or failed read still reaches the shared
 * clean-up.
 */
#include "platform/igraphics/PngDecode.h"

#include <png.h>

#include <cstdio>
#include <cstring>

std::unique_ptr<PixelImage> DecodePngFile(const std::string& path)
{
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return nullptr;

  png_image img;
  // libpng requires the structure to be zeroed, apart from version, before the first read call.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  std::unique_ptr<PixelImage> out;

  if (png_image_begin_read_from_stdio(&img, f))
  {
    const bool sizeOk = img.width > 0 && img.height > 0 && img.width <= kMaxDecodedSide &&
                        img.height <= kMaxDecodedSide &&
                        static_cast<long long>(img.width) * img.height <= kMaxDecodedPixels;
    if (sizeOk)
    {
      // Bytes B, G, R, A in memory: one little-endian 0xAARRGGBB word per pixel.
      img.format = PNG_FORMAT_BGRA;
      auto pixels = std::make_unique<PixelImage>(static_cast<int>(img.width),
                                                 static_cast<int>(img.height), 0u);
      const png_int_32 stride = static_cast<png_int_32>(img.width) * 4;
      // The result is set only after a complete read, so a damaged file yields null, not a partial
      // picture.
      if (png_image_finish_read(&img, nullptr, pixels->Data(), stride, nullptr))
        out = std::move(pixels);
    }
  }
  png_image_free(&img);
  std::fclose(f);
  return out;
}
