#pragma once
// A filmstrip bitmap as the controls use it: the shared decoded image and how it divides
// into frames. A copy is cheap; the image belongs to the process-wide store.

#include "platform/igraphics/PixelImage.h"

struct IBitmap
{
  const PixelImage* mData = nullptr;  // null when the image could not be loaded
  int W = 0, H = 0;                   // the whole strip, in pixels
  int N = 1;                          // frame count
  bool mFramesAreHorizontal = false;  // frames side by side instead of top to bottom

  IBitmap() = default;
  IBitmap(const PixelImage* data, int w, int h, int n = 1, bool horizontal = false)
    : mData(data), W(w), H(h), N(n < 1 ? 1 : n), mFramesAreHorizontal(horizontal)
  {}

  int FrameW() const { return mFramesAreHorizontal ? W / N : W; }
  int FrameH() const { return mFramesAreHorizontal ? H : H / N; }
};
