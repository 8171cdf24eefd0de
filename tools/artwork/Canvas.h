#pragma once
// A small anti-aliased drawing surface for making the editor's artwork: float RGBA pixels
// (premultiplied by alpha), shapes given as signed distance functions, paints given as
// colour functions, and PNG output.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Color
{
  float r = 0, g = 0, b = 0, a = 1;  // straight (not premultiplied), 0..1
};

// 0xRRGGBB with an alpha of 0..1.
Color Hex(std::uint32_t rgb, float a = 1.0f);
Color Mix(const Color& x, const Color& y, float t);

// Signed distance in pixels from a point to a shape: negative inside.
using Shape = std::function<float(float x, float y)>;
using Paint = std::function<Color(float x, float y)>;

struct Box
{
  float x0, y0, x1, y1;
};

class Canvas
{
public:
  Canvas(int w, int h);

  int W() const { return mW; }
  int H() const { return mH; }

  // Draws paint over the canvas where shape covers, within box (pixel centres at +0.5).
  // softness widens the edge (1: one-pixel anti-aliasing; larger: a blurred edge, for
  // shadows and glows).
  void Fill(const Shape& shape, const Box& box, const Paint& paint, float softness = 1.0f);
  void Fill(const Shape& shape, const Box& box, const Color& color, float softness = 1.0f);

  // Multiplies every pixel's colour by a factor of (x, y) (brushed textures, shading).
  void Modulate(const Box& box, const std::function<float(float x, float y)>& factor);

  // Copies another canvas in at (dx, dy), over what is there.
  void Draw(const Canvas& src, int dx, int dy);

  // The straight 8-bit RGBA value of a pixel.
  std::uint32_t PixelRGBA(int x, int y) const;

  bool WritePng(const std::string& path) const;

private:
  struct Px
  {
    float r, g, b, a;  // premultiplied
  };
  void Blend(int x, int y, const Color& c, float coverage);

  int mW, mH;
  std::vector<Px> mPx;
};

// Shapes.
Shape Circle(float cx, float cy, float r);
// A ring of centre radius r and thickness w.
Shape Ring(float cx, float cy, float r, float w);
// A line from a to b with round ends, w thick.
Shape Capsule(float ax, float ay, float bx, float by, float w);
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
// The part of a ring of centre radius r and thickness w between two angles (radians,
// clockwise from straight up), with round ends.
Shape Arc(float cx, float cy, float r, float w, float from, float to);
// Everything a covers that b does not.
Shape Subtract(const Shape& a, const Shape& b);

Box Around(float cx, float cy, float r);

// Deterministic noise in -1..1 for a pixel and a seed.
float Noise(int x, int y, std::uint32_t seed);

}  // namespace art
