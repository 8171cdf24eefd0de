/*
 * Sets text by turning each character into polylines and filling them on a Canvas as capsules.
 * GlyphFor supplies the lines in grid units, and DrawText scales them to pixels, joins a glyph's
 * segments into one shape and fills it once. TextWidth uses the same scale and advance as
 * DrawText, which relies on it for centred and right alignment, so the two must change together.
 */
#include "tools/artwork/StrokeFont.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace art {

namespace {

// A point in grid units, with y growing downwards: 0 is the cap line and 6 the baseline.
struct Pt
{
  float x, y;
};
using Line = std::vector<Pt>;
using Glyph = std::vector<Line>;

// Closed by repeating the first point, since DrawText only joins consecutive points. O, Q and 0
// share it.
const Line kO = {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}};
// The bowl ends back on the stem at (0, 3); R adds its leg to the same outline.
const Line kP = {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}};

// The glyph of one character; an empty one for a character the font lacks (and the space).
Glyph GlyphFor(char ch)
{
  // Matching is case-sensitive: apart from x, lower-case letters fall through to the empty glyph.
  switch (ch)
  {
    // The bar's ends lie on the legs: at y = 4 the left leg is at x of about 0.67.
    case 'A': return {{{0, 6}, {2, 0}, {4, 6}}, {{0.7f, 4}, {3.3f, 4}}};
    case 'B':
      return {
          {{0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}}};
    case 'C': return {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}};
    case 'D': return {{{0, 0}, {0, 6}, {2.5f, 6}, {4, 4.5f}, {4, 1.5f}, {2.5f, 0}, {0, 0}}};
    case 'E': return {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}};
    case 'F': return {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}};
    case 'G':
      return {{{4, 1},
               {3, 0},
               {1, 0},
               {0, 1},
               {0, 5},
               {1, 6},
               {3, 6},
               {4, 5},
               {4, 3.5f},
               {2.5f, 3.5f}}};
    case 'H': return {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}};
    case 'I': return {{{1, 0}, {3, 0}}, {{2, 0}, {2, 6}}, {{1, 6}, {3, 6}}};
    case 'J': return {{{4, 0}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}};
    case 'K': return {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.6f}}, {{1.4f, 2.6f}, {4, 6}}};
    case 'L': return {{{0, 0}, {0, 6}, {4, 6}}};
    case 'M': return {{{0, 6}, {0, 0}, {2, 3.5f}, {4, 0}, {4, 6}}};
    case 'N': return {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}};
    case 'O': return {kO};
    case 'P': return {kP};
    // The tail drops below the baseline to 6.3, which is why DrawText's box reaches to 6.5 grid
    // units.
    case 'Q': return {kO, {{2.5f, 4.5f}, {4, 6.3f}}};
    case 'R': return {kP, {{2, 3}, {4, 6}}};
    case 'S':
      return {{{4, 1},
               {3, 0},
               {1, 0},
               {0, 1},
               {0, 2},
               {1, 3},
               {3, 3},
               {4, 4},
               {4, 5},
               {3, 6},
               {1, 6},
               {0, 5}}};
    case 'T': return {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}};
    case 'U': return {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}};
    case 'V': return {{{0, 0}, {2, 6}, {4, 0}}};
    case 'W': return {{{0, 0}, {1, 6}, {2, 2.5f}, {3, 6}, {4, 0}}};
    case 'X': return {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}};
    case 'Y': return {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}};
    case 'Z': return {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}};
    // The slash tells zero from the letter O.
    case '0': return {kO, {{0.6f, 5}, {3.4f, 1}}};
    case '1': return {{{1, 1}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}};
    case '2': return {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {0, 6}, {4, 6}}};
    case '3':
      return {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1.5f, 3}},
              {{3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}};
    case '4': return {{{3, 6}, {3, 0}, {0, 4.2f}, {4, 4.2f}}};
    case '5':
      return {{{4, 0}, {0, 0}, {0, 2.7f}, {3, 2.7f}, {4, 3.7f}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}};
    case '6':
      return {
          {{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}}};
    case '7': return {{{0, 0}, {4, 0}, {1.5f, 6}}};
    case '8':
      return {{{1, 3},
               {0, 2},
               {0, 1},
               {1, 0},
               {3, 0},
               {4, 1},
               {4, 2},
               {3, 3},
               {1, 3},
               {0, 4},
               {0, 5},
               {1, 6},
               {3, 6},
               {4, 5},
               {4, 4},
               {3, 3}}};
    case '9':
      return {
          {{4, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}};
    case '-': return {{{0.5f, 3}, {3.5f, 3}}};
    case '+': return {{{0.5f, 3}, {3.5f, 3}}, {{2, 1.5f}, {2, 4.5f}}};
    // Two equal points are needed: a single point would make no segment in DrawText, while this
    // pair becomes a zero-length capsule, drawn as a round dot as wide as the stroke.
    case '.': return {{{2, 6}, {2, 6}}};
    case 'x': return {{{0.6f, 2.6f}, {3.4f, 6}}, {{3.4f, 2.6f}, {0.6f, 6}}};
    default: return {};
  }
}

constexpr float kGlyphWidth = 4.0f;
constexpr float kGridHeight = 6.0f;

}  // namespace

float TextWidth(const std::string& text, const TextStyle& style)
{
  // Must come first, as size() - 1 would wrap round for an empty string.
  if (text.empty())
    return 0.0f;
  const float scale = style.capHeight / kGridHeight;
  // Tracking lies only between glyphs. With the default style, two characters take 2 * 4 + 1.6 =
  // 9.6 units, and at a scale of 8 / 6 that is 12.8 pixels. The stroke's overhang at either side
  // is not counted.
  const float units = text.size() * kGlyphWidth + (text.size() - 1) * style.tracking;
  return units * scale;
}

void DrawText(Canvas& c, const std::string& text, float x, float y, Align align,
              const TextStyle& style)
{
  const float scale = style.capHeight / kGridHeight;
  const float width = TextWidth(text, style);
  // Alignment moves only the left edge; the glyph loop below is the same for all three cases.
  float left = x;
  if (align == Align::kCenter)
    left = x - width * 0.5f;
  else if (align == Align::kRight)
    left = x - width;
  // Room for the half stroke that sticks out of the grid plus the anti-aliased edge, so the box
  // does not clip the outline.
  const float pad = style.stroke + 2.0f;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    // Computed from the index, so a space or unknown character still takes up its full advance
    // although nothing is drawn. The default style steps 5.6 units, about 7.47 pixels.
    const float gx = left + i * (kGlyphWidth + style.tracking) * scale;
    // One shape per glyph (the union of its strokes), so that joints are not drawn twice.
    std::vector<Shape> strokes;
    for (const Line& line : GlyphFor(text[i]))
      for (std::size_t k = 0; k + 1 < line.size(); ++k)
        strokes.push_back(Capsule(gx + line[k].x * scale, y + line[k].y * scale,
                                  gx + line[k + 1].x * scale, y + line[k + 1].y * scale,
                                  style.stroke));
    if (strokes.empty())
      continue;
    // The smallest distance to any stroke is the distance to their union. Filling strokes one by
    // one would blend overlaps twice, which shows as darker joints with a translucent colour. The
    // strokes are captured by value, so the shape owns them.
    const Shape glyph = [strokes](float px, float py) {
      float d = 1e9f;
      for (const Shape& s : strokes)
        d = std::min(d, s(px, py));
      return d;
    };
    const Box box{gx - pad, y - pad, gx + kGlyphWidth * scale + pad, y + 6.5f * scale + pad};
    c.Fill(glyph, box, style.color);
  }
}

}  // namespace art
