#pragma once
// Reads a PNG file into a 32-bit image with alpha.

#include <memory>
#include <string>

#include "platform/igraphics/PixelImage.h"

// Larger images are refused rather than decoded (a damaged header must not make us
// allocate gigabytes).
constexpr int kMaxDecodedSide = 16384;
constexpr long long kMaxDecodedPixels = 32LL * 1024 * 1024;

// The decoded image, or null when the file is missing, not a PNG, damaged or too large.
// Any PNG colour type and bit depth is accepted; the result is 8 bits per channel, not
// premultiplied.
std::unique_ptr<PixelImage> DecodePngFile(const std::string& path);
