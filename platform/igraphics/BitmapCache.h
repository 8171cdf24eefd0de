#pragma once
// The process-wide store of decoded bitmaps, keyed by resource identifier. Each identifier is
// decoded once per process and kept until the module unloads; every editor of every instance
// shares the images. Safe to call from several threads at once.

#include <string>

#include "platform/igraphics/PixelImage.h"

// The image for id: from the store, or decoded from path on the first successful load. Null
// when the file cannot be read or decoded; a failure is not remembered, so a later load tries
// the file again.
const PixelImage* CachedBitmap(int id, const std::string& path);

// How many images this process has decoded successfully (for tests of the sharing).
int BitmapDecodeCount();
