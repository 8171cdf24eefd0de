// The editor layout as the tests expect it (written out independently of the plug-in's own
// table), and the picture the editor should show for a set of control values.
#pragma once

#include <string>

#include "platform/igraphics/PixelImage.h"

enum class Kind
{
  kBackground,
  kSwitch,
  kKnob,
  kMeter,
  kUrl
};

struct ExpectedControl
{
  Kind kind;
  const char* file;  // null for the click area
  int frames;
  int x, y;
  int param;
};

constexpr int kNumEditorControls = 8;
constexpr int kMeterIndex = 5;
extern const ExpectedControl kLayout[kNumEditorControls];

// Reads imgDir/file; an empty image when that fails.
PixelImage ReadLayoutImage(const std::string& imgDir, const char* file);

// The background, then each bitmap control's frame for values[index] composited over it in
// attach order. Alpha of the result is 0xFF.
PixelImage ExpectedPicture(const std::string& imgDir, const double values[kNumEditorControls]);

// Pixels whose colour differs (alpha ignored).
int CountDifferences(const PixelImage& a, const PixelImage& b);
