/*
 * Rasterises distance-function shapes into a float pixel buffer and turns the result into 8-bit
 * PNG data. Fill samples a shape at pixel centres, converts the distance to coverage and passes
 * the paint's straight colour to Blend, which stores it premultiplied. Modulate and Draw work
 * directly on the premultiplied values, and PixelRGBA divides alpha back out for WritePng. The
 * shape functions return closures holding copies of their parameters, so shapes can be combined
 * and kept after the call that built them.
 */
#include "tools/artwork/Canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace art {

namespace {

float Clamp01(float v)
{
  return std::min(std::max(v, 0.0f), 1.0f);
}

}  // namespace

Color Hex(std::uint32_t rgb, float a)
{
  return Color{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
               a};
}

Color Mix(const Color& x, const Color& y, float t)
{
  // Clamping t keeps the result between x and y; the channels are mixed as straight values, before
  // any premultiplying.
  t = Clamp01(t);
  return Color{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
               x.a + (y.a - x.a) * t};
}

Canvas::Canvas(int w, int h) : mW(w), mH(h), mPx(static_cast<std::size_t>(w) * h, Px{0, 0, 0, 0}) {}

// Source-over on premultiplied values. There is no bounds check here: Fill clips x and y first.
// Opaque red at coverage 0.5 over an empty pixel stores r = 0.5, a = 0.5, which PixelRGBA reads
// back as full red at half alpha.
void Canvas::Blend(int x, int y, const Color& c, float coverage)
{
  const float a = Clamp01(c.a * coverage);
  if (a <= 0.0f)
    return;
  Px& p = mPx[static_cast<std::size_t>(y) * mW + x];
  p.r = c.r * a + p.r * (1.0f - a);
  p.g = c.g * a + p.g * (1.0f - a);
  p.b = c.b * a + p.b * (1.0f - a);
  p.a = a + p.a * (1.0f - a);
}

void Canvas::Fill(const Shape& shape, const Box& box, const Paint& paint, float softness)
{
  // Floor and ceil take in partly covered border pixels, and the clamps keep Blend's index inside
  // the buffer.
  const int x0 = std::max(0, static_cast<int>(std::floor(box.x0))),
            y0 = std::max(0, static_cast<int>(std::floor(box.y0)));
  const int x1 = std::min(mW, static_cast<int>(std::ceil(box.x1))),
            y1 = std::min(mH, static_cast<int>(std::ceil(box.y1)));
  // The floor of 0.01 avoids dividing by zero and gives a practically hard edge.
  const float s = std::max(softness, 0.01f);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
    {
      const float px = x + 0.5f, py = y + 0.5f;
      // Coverage falls from 1 to 0 across a band s wide centred on the edge: with s = 1, distance
      // -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0. The box must therefore reach s / 2 beyond the
      // shape or the fade is cut off.
      const float cov = Clamp01(0.5f - shape(px, py) / s);
      if (cov > 0.0f)
        Blend(x, y, paint(px, py), cov);
    }
}

void Canvas::Fill(const Shape& shape, const Box& box, const Color& color, float softness)
{
  Fill(
      shape, box, [color](float, float) { return color; }, softness);
}

void Canvas::Modulate(const Box& box, const std::function<float(float, float)>& factor)
{
  const int x0 = std::max(0, static_cast<int>(box.x0)), y0 = std::max(0, static_cast<int>(box.y0));
  const int x1 = std::min(mW, static_cast<int>(box.x1)),
            y1 = std::min(mH, static_cast<int>(box.y1));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
    {
      Px& p = mPx[static_cast<std::size_t>(y) * mW + x];
      const float f = factor(x + 0.5f, y + 0.5f);
      // Capping at alpha keeps the premultiplied rule that no channel exceeds p.a, so a
      // brightening factor saturates at full colour.
      p.r = std::min(p.r * f, p.a);
      p.g = std::min(p.g * f, p.a);
      p.b = std::min(p.b * f, p.a);
    }
}

void Canvas::Draw(const Canvas& src, int dx, int dy)
{
  for (int y = 0; y < src.mH; ++y)
    for (int x = 0; x < src.mW; ++x)
    {
      const int tx = x + dx, ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= mW || ty >= mH)
        continue;
      const Px& s = src.mPx[static_cast<std::size_t>(y) * src.mW + x];
      Px& d = mPx[static_cast<std::size_t>(ty) * mW + tx];
      // Source values are already premultiplied, so they are added without another multiplication
      // by s.a.
      d.r = s.r + d.r * (1.0f - s.a);
      d.g = s.g + d.g * (1.0f - s.a);
      d.b = s.b + d.b * (1.0f - s.a);
      d.a = s.a + d.a * (1.0f - s.a);
    }
}

std::uint32_t Canvas::PixelRGBA(int x, int y) const
{
  const Px& p = mPx[static_cast<std::size_t>(y) * mW + x];
  const float a = Clamp01(p.a);
  auto ch = [a](float v) {
    const float straight = a > 0.0f ? v / a : 0.0f;
    return static_cast<std::uint32_t>(std::lround(Clamp01(straight) * 255.0f));
  };
  const std::uint32_t a8 = static_cast<std::uint32_t>(std::lround(a * 255.0f));
  if (a8 == 0)
    return 0;
  // Red goes in the lowest byte, the reverse of Hex's order: opaque red is 0xFF0000FF.
  return ch(p.r) | ch(p.g) << 8 | ch(p.b) << 16 | a8 << 24;
}

bool Canvas::WritePng(const std::string& path) const
{
  std::vector<std::uint32_t> rgba(static_cast<std::size_t>(mW) * mH);
  for (int y = 0; y < mH; ++y)
    for (int x = 0; x < mW; ++x)
      rgba[static_cast<std::size_t>(y) * mW + x] = PixelRGBA(x, y);
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(mW);
  img.height = static_cast<png_uint_32>(mH);
  img.format = PNG_FORMAT_RGBA;  // bytes R, G, B, A: one little-endian word as built above
  // The stride counts 8-bit components, four per pixel, with no padding between rows.
  const int ok = png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), mW * 4, nullptr);
  png_image_free(&img);
  return ok != 0;
}

Shape Circle(float cx, float cy, float r)
{
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape Ring(float cx, float cy, float r, float w)
{
  return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - w * 0.5f; };
}

Shape Capsule(float ax, float ay, float bx, float by, float w)
{
  return [=](float x, float y) {
    const float vx = bx - ax, vy = by - ay;
    const float len2 = vx * vx + vy * vy;
    // Projects the point on the segment; clamping t then yields the round ends. When both ends
    // coincide t is 0 and the shape is a dot of diameter w.
    float t = len2 > 0.0f ? ((x - ax) * vx + (y - ay) * vy) / len2 : 0.0f;
    t = Clamp01(t);
    return std::hypot(x - (ax + t * vx), y - (ay + t * vy)) - w * 0.5f;
  };
}

Shape RoundRect(float x0, float y0, float x1, float y1, float radius)
{
  return [=](float x, float y) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // Half extents of the inner box, which is then grown by radius. For a 0..10 square with radius
    // 2 they are 3: the centre gives -3 - 2 = -5, and the corner (10, 10) gives hypot(2, 2) - 2,
    // about 0.83, so it lies outside.
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    const float inside = std::min(std::max(qx, qy), 0.0f);
    return outside + inside - radius;
  };
}

Shape Arc(float cx, float cy, float r, float w, float from, float to)
{
  if (to < from)
    std::swap(from, to);
  return [=](float x, float y) {
    // Angle clockwise from straight up, in -pi..pi.
    const float ang = std::atan2(x - cx, -(y - cy));
    // The angle is compared directly, so from and to belong in -pi..pi. Outside the span the
    // nearer end point decides, which makes the round ends.
    if (ang >= from && ang <= to)
      return std::fabs(std::hypot(x - cx, y - cy) - r) - w * 0.5f;
    const float ex1 = cx + r * std::sin(from), ey1 = cy - r * std::cos(from);
    const float ex2 = cx + r * std::sin(to), ey2 = cy - r * std::cos(to);
    return std::min(std::hypot(x - ex1, y - ey1), std::hypot(x - ex2, y - ey2)) - w * 0.5f;
  };
}

Shape Subtract(const Shape& a, const Shape& b)
{
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Box Around(float cx, float cy, float r)
{
  // The margin of 2 pixels holds the whole outer fade for a softness of up to 4.
  return Box{cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2};
}

float Noise(int x, int y, std::uint32_t seed)
{
  // Unsigned arithmetic wraps, so negative coordinates and large products are well defined.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFF) / 32767.5f - 1.0f;
}

}  // namespace art
