#pragma once
// A 32-bit image in memory: rows top to bottom, each pixel 0xAARRGGBB (colour not
// premultiplied by alpha). Decoded bitmaps and the editor's off-screen image are both of
// this kind.

#include <cstdint>
#include <vector>

#include "platform/igraphics/IRECT.h"

class PixelImage
{
public:
  PixelImage() = default;
  PixelImage(int w, int h, std::uint32_t fill = 0xFF000000u) { Resize(w, h, fill); }

  void Resize(int w, int h, std::uint32_t fill = 0xFF000000u)
  {
    mW = w > 0 ? w : 0;
    mH = h > 0 ? h : 0;
    mPixels.assign(static_cast<std::size_t>(mW) * static_cast<std::size_t>(mH), fill);
  }

  int W() const { return mW; }
  int H() const { return mH; }
  IRECT Bounds() const { return IRECT(0, 0, mW, mH); }

  std::uint32_t* Row(int y) { return mPixels.data() + static_cast<std::size_t>(y) * mW; }
  const std::uint32_t* Row(int y) const
  {
    return mPixels.data() + static_cast<std::size_t>(y) * mW;
  }
  std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  std::uint32_t* Data() { return mPixels.data(); }
  const std::uint32_t* Data() const { return mPixels.data(); }

private:
  int mW = 0, mH = 0;
  std::vector<std::uint32_t> mPixels;
};
