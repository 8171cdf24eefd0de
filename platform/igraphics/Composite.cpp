/*
 * Combines 32-bit pixels with alpha in the top byte. BlitImage clips the area once, then copies
 * each row or passes its pixels to BlendOver, which rounds through MulDiv255. FillRect clips
 * likewise but stores its colour unblended.
 */
#include "platform/igraphics/Composite.h"

namespace {

// x * a / 255 rounded to nearest, exact for all 8-bit x and a.
inline std::uint32_t MulDiv255(std::uint32_t x)
{
  // For x = 20000 this gives 20128, then (20128 + 78) >> 8 = 78, the rounding of 78.43.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

}  // namespace

std::uint32_t BlendOver(std::uint32_t bottom, std::uint32_t top)
{
  const std::uint32_t a = top >> 24;
  if (a == 255)
    return top;
  if (a == 0)
    return bottom;
  const std::uint32_t na = 255 - a;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
  {
    const std::uint32_t s = (top >> shift) & 0xFF;
    const std::uint32_t d = (bottom >> shift) & 0xFF;
    // The weights a and na add up to 255, so each result fits its own 8 bits and cannot spill into
    // the next channel.
    out |= MulDiv255(s * a + d * na) << shift;
  }
  const std::uint32_t da = bottom >> 24;
  const std::uint32_t oa = a + MulDiv255(da * na);
  return out | (oa << 24);
}

void BlitImage(PixelImage& dst, const IRECT& dest, const PixelImage& src, int srcX, int srcY,
               EBlend blend, const IRECT& clip)
{
  // Where dest lies in the source image, then cut down to both images and the clip.
  IRECT area = dest.Intersect(clip).Intersect(dst.Bounds());
  // With dest.L = 10, srcX = 64 and a source 128 wide, this spans x from -54 up to 74;
  // intersecting with it keeps row reads inside src.
  const IRECT srcInDst(dest.L - srcX, dest.T - srcY, dest.L - srcX + src.W(),
                       dest.T - srcY + src.H());
  area = area.Intersect(srcInDst);
  if (area.Empty())
    return;
  const int offX = srcX - dest.L, offY = srcY - dest.T;
  for (int y = area.T; y < area.B; ++y)
  {
    std::uint32_t* d = dst.Row(y) + area.L;
    const std::uint32_t* s = src.Row(y + offY) + area.L + offX;
    const int n = area.W();
    if (blend == EBlend::kCopyOpaque)
    {
      for (int i = 0; i < n; ++i)
        d[i] = s[i] | 0xFF000000u;
    }
    else
    {
      for (int i = 0; i < n; ++i)
        d[i] = BlendOver(d[i], s[i]);
    }
  }
}

void FillRect(PixelImage& dst, const IRECT& rect, std::uint32_t argb, const IRECT& clip)
{
  const IRECT area = rect.Intersect(clip).Intersect(dst.Bounds());
  for (int y = area.T; y < area.B; ++y)
  {
    std::uint32_t* d = dst.Row(y);
    for (int x = area.L; x < area.R; ++x)
      d[x] = argb;
  }
}
