#pragma once
// A small stroke font of our own for the artwork's lettering: capitals, digits, a few signs
// and a lower-case x, each glyph a set of polylines on a 4 by 6 grid (6 = cap height).

#include <string>

#include "tools/artwork/Canvas.h"

namespace art {

enum class Align
{
  kLeft,
  kCenter,
  kRight
};

struct TextStyle
{
  float capHeight = 8.0f;  // pixels
  float stroke = 1.3f;     // pixels
  float tracking = 1.6f;   // extra space between glyphs, in grid units
  Color color;
};

// Width in pixels of text set in style.
float TextWidth(const std::string& text, const TextStyle& style);

// Draws text with its cap line at y; x is its left edge, centre or right edge by align.
void DrawText(Canvas& c, const std::string& text, float x, float y, Align align,
              const TextStyle& style);

}  // namespace art
