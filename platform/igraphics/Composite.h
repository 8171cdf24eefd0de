#pragma once
// Drawing into a PixelImage: copying and alpha-compositing parts of one image into another,
// and plain fills. Every operation is limited to the clip rectangle and to both images'
// bounds, so any rectangle may be passed.

#include <cstdint>

#include "platform/igraphics/IRECT.h"
#include "platform/igraphics/PixelImage.h"

enum class EBlend
{
  kCopyOpaque,  // source colour copied, destination made fully opaque
  kAlpha        // source drawn over the destination with the source's alpha
};

// Draws the part of src whose top-left corner is (srcX, srcY), of the size of dest, into the
// rectangle dest of dst.
void BlitImage(PixelImage& dst, const IRECT& dest, const PixelImage& src, int srcX, int srcY,
               EBlend blend, const IRECT& clip);

// Fills rect with one opaque colour.
void FillRect(PixelImage& dst, const IRECT& rect, std::uint32_t argb, const IRECT& clip);

// One pixel drawn over another with the top pixel's alpha; the result is opaque when the
// bottom one is. Exposed for the tests of the rounding.
std::uint32_t BlendOver(std::uint32_t bottom, std::uint32_t top);
