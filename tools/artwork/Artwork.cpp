// Draws the editor's seven filmstrips and writes them as PNG files into the folder named on
// the command line: BG (background), PRO, DES, OUT (knobs), DMET (gain-reduction meter),
// BY (Bypass switch) and OVER (Oversample switch). Every frame is stacked top to bottom.
//
// The file names, frame counts and positions are the editor's own (DremolinLayout.h): the
// background marks where each control sits.

#include <cmath>
#include <cstdio>
#include <string>

#include "IPlugExamples/Dremolin/DremolinLayout.h"
#include "tools/artwork/Canvas.h"
#include "tools/artwork/StrokeFont.h"

using namespace art;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSweep = 135.0f * kPi / 180.0f;  // knob travel: -135..+135 degrees from up

namespace layout = DremolinLayout;

constexpr int kWidth = layout::kWidth, kHeight = layout::kHeight;
// The size of a single frame is set here, while the number of frames comes from the layout. A
// strip's height is the product of the two.
constexpr int kKnobSide = 64, kKnobFrames = layout::kProcess.frames;
constexpr int kMeterW = 120, kMeterH = 16, kMeterFrames = layout::kMeter.frames;
constexpr int kBypassW = 60, kBypassH = 44;
constexpr int kOverW = 62, kOverH = 24;

const Color kAmber = Hex(0xF0A030);
const Color kText = Hex(0xC9CCD1);
const Color kTextDim = Hex(0x7E838C);

// KnobStrip uses one frame count for all three knobs, so a layout that gave one of them another
// count must fail to compile.
static_assert(layout::kDeEsser.frames == kKnobFrames && layout::kOutput.frames == kKnobFrames,
              "the knobs share one strip shape");
// TwoFrameStrip draws one frame for false and one for true, and has no room for a third.
static_assert(layout::kBypass.frames == 2 && layout::kOversample.frames == 2,
              "the switches have two frames");

// What the background needs to draw the scale round one knob. place refers to the layout entry, so
// moving a control there moves its scale too. bipolar affects only the scale here; main passes its
// own flag to KnobStrip for the lit arc, and the two must agree.
struct KnobSpot
{
  const layout::Bitmap& place;
  const char* label;
  const char* minText;
  const char* maxText;
  bool bipolar;
};

const KnobSpot kKnobs[] = {
    {layout::kDeEsser, "DE-ESSER", "0", "60", false},
    {layout::kProcess, "PROCESS", "0", "10", false},
    {layout::kOutput, "OUTPUT", "-12", "+12", true},
};

Paint VerticalGradient(float y0, float y1, Color top, Color bottom)
{
  // The colours and limits are captured by value because the returned paint is used after this
  // call has ended. y0 and y1 must differ, as their distance is the divisor.
  return [=](float, float y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// ---- Knob ----

Canvas KnobFrame(float value, bool bipolar)
{
  Canvas c(kKnobSide, kKnobSide);
  const float cx = kKnobSide * 0.5f, cy = kKnobSide * 0.5f;
  const Box all{0, 0, float(kKnobSide), float(kKnobSide)};
  // A value of 0 points to -135 degrees, 0.5 straight up and 1 to +135 degrees.
  const float angle = -kSweep + 2.0f * kSweep * value;

  // Value track and lit arc.
  c.Fill(Arc(cx, cy, 28.5f, 3.2f, -kSweep, kSweep), all, Hex(0x0C0D0F));
  // A bipolar knob lights its arc from the top, others from the lower left end. Below the middle
  // of a bipolar knob, angle is less than from, so Arc gets its angles in descending order.
  const float from = bipolar ? 0.0f : -kSweep;
  // At rest the arc would have no length, so nothing is lit within 0.01 radian, about 0.6 degrees,
  // of its start.
  if (std::fabs(angle - from) > 0.01f)
  {
    // The wide, faint glow goes down first so that the solid arc lies on top of it.
    c.Fill(Arc(cx, cy, 28.5f, 3.0f, from, angle), all, Hex(0xF0A030, 0.35f), 3.0f);
    c.Fill(Arc(cx, cy, 28.5f, 2.2f, from, angle), all, kAmber);
  }

  // Shadow, body, bevel.
  c.Fill(Circle(cx + 1.0f, cy + 2.0f, 23.0f), all, Hex(0x000000, 0.6f), 5.0f);
  c.Fill(Circle(cx, cy, 23.5f), all,
         VerticalGradient(cy - 24, cy + 24, Hex(0x60656E), Hex(0x1F2226)));
  // The rim fades from a light upper edge to a dark lower one, which makes the body look lit from
  // above. The 46 is the height from cy - 23 to cy + 23.
  c.Fill(Ring(cx, cy, 22.9f, 1.2f), all, [=](float, float y) {
    return Mix(Hex(0xFFFFFF, 0.28f), Hex(0x000000, 0.35f), (y - (cy - 23)) / 46.0f);
  });

  // Cap with a fine concentric grain.
  c.Fill(Circle(cx, cy, 18.0f), all,
         VerticalGradient(cy - 18, cy + 18, Hex(0x3A3E45), Hex(0x4A4F57)));
  c.Modulate(all, [=](float x, float y) {
    const float r = std::hypot(x - cx, y - cy);
    if (r > 17.5f)
      return 1.0f;
    // The noise depends only on the radius in quarter pixels, so points at the same distance from
    // the centre get the same shade and the grain forms circles. The pointer is drawn later and
    // keeps its plain colour.
    return 1.0f + 0.05f * Noise(int(r * 4.0f), 0, 7);
  });
  c.Fill(Ring(cx, cy, 18.0f, 0.9f), all, Hex(0x15171A, 0.8f));

  // Pointer with its shadow.
  const float sx = std::sin(angle), sy = -std::cos(angle);
  // The pointer runs from radius 7 to 16, inside the cap's 18. Its shadow is the same line moved
  // right and down, and is drawn first to stay beneath it.
  c.Fill(Capsule(cx + sx * 7 + 0.6f, cy + sy * 7 + 1.0f, cx + sx * 16 + 0.6f, cy + sy * 16 + 1.0f,
                 3.0f),
         all, Hex(0x000000, 0.5f), 1.6f);
  c.Fill(Capsule(cx + sx * 7, cy + sy * 7, cx + sx * 16, cy + sy * 16, 2.6f), all, Hex(0xF2E8D8));
  return c;
}

Canvas KnobStrip(bool bipolar)
{
  Canvas strip(kKnobSide, kKnobSide * kKnobFrames);
  // Dividing by one less than the frame count makes the first frame exactly 0 and the last exactly
  // 1. It needs at least two frames; three would show 0, 0.5 and 1.
  for (int k = 0; k < kKnobFrames; ++k)
    strip.Draw(KnobFrame(float(k) / (kKnobFrames - 1), bipolar), 0, k * kKnobSide);
  return strip;
}

// ---- Gain-reduction meter ----

constexpr int kSegments = 19;
// The 19 segments span 19 * 6 - 1 = 113 pixels, since the last one has no gap after it. They run
// from x = 3 to x = 116 in a frame 120 wide.
constexpr float kSegX0 = 3.0f, kSegW = 5.0f, kSegPitch = 6.0f;

Canvas MeterFrame(float level)
{
  Canvas c(kMeterW, kMeterH);
  const Box all{0, 0, float(kMeterW), float(kMeterH)};
  c.Fill(RoundRect(0, 0, kMeterW, kMeterH, 3.0f), all, Hex(0x2E3238));
  c.Fill(RoundRect(1, 1, kMeterW - 1, kMeterH - 1, 2.5f), all, Hex(0x0A0B0D));
  // Background repeats this scale to place the dB figures, so a change here must be made there as
  // well.
  const float litTo = level * (kSegments * kSegPitch - 1.0f);
  for (int s = 0; s < kSegments; ++s)
  {
    const float x0 = kSegX0 + s * kSegPitch;
    // The segment at the edge is lit in part, which gives a finer reading than whole segments. At
    // level 0.5, litTo is 56.5: segment 8 is full, segment 9 starts at 54 and is half lit, and
    // segment 10 stays dark.
    const float lit = std::fmin(std::fmax((litTo - s * kSegPitch) / kSegW, 0.0f), 1.0f);
    // The colour depends on the segment's place and not on the level, so a segment keeps its hue
    // from frame to frame.
    const Color on = Mix(Hex(0xF2B33D), Hex(0xF0452B), float(s) / (kSegments - 1));
    const Color off = Hex(0x231F1B);
    const Box seg{x0 - 1, 2, x0 + kSegW + 1, float(kMeterH) - 2};
    c.Fill(RoundRect(x0, 4, x0 + kSegW, kMeterH - 4, 1.0f), seg, Mix(off, on, lit));
    if (lit > 0.0f)
      c.Fill(RoundRect(x0 + 1, 5, x0 + kSegW - 1, 7, 0.8f), seg, Hex(0xFFFFFF, 0.25f * lit));
  }
  return c;
}

Canvas MeterStrip()
{
  Canvas strip(kMeterW, kMeterH * kMeterFrames);
  // The first frame has level 0 and shows every segment dark; the last has level 1 and shows every
  // segment fully lit.
  for (int k = 0; k < kMeterFrames; ++k)
    strip.Draw(MeterFrame(float(k) / (kMeterFrames - 1)), 0, k * kMeterH);
  return strip;
}

// ---- Switches ----

Canvas BypassFrame(bool on)
{
  Canvas c(kBypassW, kBypassH);
  const Box all{0, 0, float(kBypassW), float(kBypassH)};
  c.Fill(RoundRect(3, 4, kBypassW - 1, kBypassH - 0.5f, 6), all, Hex(0x000000, 0.55f), 4.0f);
  c.Fill(RoundRect(2, 2, kBypassW - 2, kBypassH - 2, 5), all, Hex(0x101114));
  c.Fill(RoundRect(3, 3, kBypassW - 3, kBypassH - 3, 4.5f), all,
         VerticalGradient(3, kBypassH - 3, on ? Hex(0x555A62) : Hex(0x4A4E55), Hex(0x272A2F)));
  c.Fill(RoundRect(3.5f, 3.5f, kBypassW - 3.5f, 5.5f, 1.0f), all, Hex(0xFFFFFF, 0.12f));
  const float lx = kBypassW * 0.5f, ly = 15.0f;
  if (on)
  {
    // The halo is painted first, then the lamp, then a small highlight up and to the left of its
    // centre.
    c.Fill(Circle(lx, ly, 6.5f), all, Hex(0xFF3B2F, 0.55f), 6.0f);
    c.Fill(Circle(lx, ly, 4.5f), all, Hex(0xFF4A3A));
    c.Fill(Circle(lx - 1.2f, ly - 1.4f, 1.6f), all, Hex(0xFFD8D0, 0.8f), 1.5f);
  }
  else
  {
    c.Fill(Circle(lx, ly, 4.8f), all, Hex(0x111214));
    c.Fill(Circle(lx, ly, 4.0f), all, Hex(0x3A1D1B));
    c.Fill(Circle(lx - 1.2f, ly - 1.4f, 1.3f), all, Hex(0xFFFFFF, 0.15f), 1.5f);
  }
  TextStyle t;
  t.capHeight = 7.0f;
  t.stroke = 1.3f;
  t.color = on ? Hex(0xF2E8D8) : kTextDim;
  DrawText(c, on ? "ON" : "OFF", lx, 26.0f, Align::kCenter, t);
  return c;
}

Canvas OversampleFrame(bool sixteen)
{
  Canvas c(kOverW, kOverH);
  const Box all{0, 0, float(kOverW), float(kOverH)};
  const float mid = kOverW * 0.5f;
  c.Fill(RoundRect(1, 1, kOverW - 1, kOverH - 1, 4), all, Hex(0x3A3E45));
  c.Fill(RoundRect(2, 2, kOverW - 2, kOverH - 2, 3.5f), all, Hex(0x121316));
  const Box half =
      sixteen ? Box{mid, 0, float(kOverW), float(kOverH)} : Box{0, 0, mid, float(kOverH)};
  // Taking the larger of two shape functions keeps the area inside both, here the rounded body and
  // one side of the switch. Each side stops half a pixel short of the middle, at 31.5 or 30.5, and
  // the divider drawn afterwards covers the gap.
  const Shape lit = sixteen ? Shape([=](float x, float y) {
    return std::max(RoundRect(2, 2, kOverW - 2, kOverH - 2, 3.5f)(x, y), mid + 0.5f - x);
  })
                            : Shape([=](float x, float y) {
                                return std::max(RoundRect(2, 2, kOverW - 2, kOverH - 2, 3.5f)(x, y),
                                                x - (mid - 0.5f));
                              });
  c.Fill(lit, half, VerticalGradient(2, kOverH - 2, Hex(0xF4B04A), Hex(0xB86E12)));
  c.Fill(Capsule(mid, 3, mid, kOverH - 3, 1.0f), all, Hex(0x3A3E45));
  TextStyle t;
  t.capHeight = 8.0f;
  t.stroke = 1.5f;
  t.tracking = 1.0f;
  // The lit half carries dark text and the other half dim text, so the two colours swap with the
  // state.
  t.color = sixteen ? kTextDim : Hex(0x1A1408);
  DrawText(c, "4x", mid * 0.5f + 0.5f, 8.0f, Align::kCenter, t);
  t.color = sixteen ? Hex(0x1A1408) : kTextDim;
  DrawText(c, "16x", mid * 1.5f - 0.5f, 8.0f, Align::kCenter, t);
  return c;
}

// The frame for false is on top and the one for true below it. w and h must be the size of the
// canvas that frame returns, or the second picture would not start where the first ends.
Canvas TwoFrameStrip(Canvas (*frame)(bool), int w, int h)
{
  Canvas strip(w, h * 2);
  strip.Draw(frame(false), 0, 0);
  strip.Draw(frame(true), 0, h);
  return strip;
}

// ---- Background ----

void Screw(Canvas& c, float x, float y)
{
  const Box b = Around(x, y, 6);
  c.Fill(Circle(x + 0.5f, y + 1.0f, 4.0f), b, Hex(0x000000, 0.5f), 2.0f);
  c.Fill(Circle(x, y, 4.0f), b, VerticalGradient(y - 4, y + 4, Hex(0x8A8F97), Hex(0x3C4046)));
  c.Fill(Capsule(x - 2.6f, y + 1.5f, x + 2.6f, y - 1.5f, 1.1f), b, Hex(0x1A1C1F));
}

void Groove(Canvas& c, float x0, float y0, float x1, float y1)
{
  // The exact comparison works because the callers pass the same value for both ends of a vertical
  // line. Any other line is treated as horizontal.
  const bool vertical = x0 == x1;
  const Box b{std::fmin(x0, x1) - 2, std::fmin(y0, y1) - 2, std::fmax(x0, x1) + 2,
              std::fmax(y0, y1) + 2};
  c.Fill(Capsule(x0, y0, x1, y1, 1.0f), b, Hex(0x0B0C0E, 0.9f));
  // A light line one pixel to the right of the dark one, or below it, makes the pair look like a
  // cut in the panel.
  if (vertical)
    c.Fill(Capsule(x0 + 1, y0, x1 + 1, y1, 1.0f), b, Hex(0x4A4F57, 0.6f));
  else
    c.Fill(Capsule(x0, y0 + 1, x1, y1 + 1, 1.0f), b, Hex(0x4A4F57, 0.6f));
}

void KnobScale(Canvas& c, const KnobSpot& k)
{
  // The centre is that of the knob frame placed at the layout position, so the scale stays
  // concentric with the knob drawn over it.
  const float cx = k.place.x + kKnobSide * 0.5f, cy = k.place.y + kKnobSide * 0.5f;
  const Box b = Around(cx, cy, 40);
  // A dark well the knob sits in.
  c.Fill(Circle(cx, cy, 31.5f), b, Hex(0x000000, 0.35f), 3.0f);
  for (int i = 0; i <= 10; ++i)
  {
    // Eleven ticks divide the 270 degrees of travel into steps of 27. Tick 5 is at the top, the
    // centre of a bipolar range, and is emphasised only there.
    const float a = -kSweep + 2.0f * kSweep * i / 10.0f;
    const bool major = i == 0 || i == 10 || (k.bipolar && i == 5);
    const float r0 = 33.5f, r1 = major ? 38.0f : 36.0f;
    const float sx = std::sin(a), sy = -std::cos(a);
    c.Fill(Capsule(cx + sx * r0, cy + sy * r0, cx + sx * r1, cy + sy * r1, major ? 1.4f : 1.0f), b,
           major ? kText : kTextDim);
  }
  TextStyle small;
  small.capHeight = 5.0f;
  small.stroke = 1.0f;
  small.tracking = 1.2f;
  small.color = kTextDim;
  // At 135 degrees the sine is positive and the cosine negative, so both offsets are about 25.5
  // pixels: the end labels sit to the lower left and lower right of the knob.
  const float ex = std::sin(kSweep) * 36.0f, ey = -std::cos(kSweep) * 36.0f;
  DrawText(c, k.minText, cx - ex - 3.0f, cy + ey + 1.0f, Align::kRight, small);
  DrawText(c, k.maxText, cx + ex + 3.0f, cy + ey + 1.0f, Align::kLeft, small);

  TextStyle label;
  label.capHeight = 7.0f;
  label.stroke = 1.35f;
  label.color = kText;
  // The label's height is fixed and does not follow place.y, unlike the rest of the scale.
  DrawText(c, k.label, cx, 104.0f, Align::kCenter, label);
}

Canvas Background()
{
  Canvas c(kWidth, kHeight);
  const Box all{0, 0, float(kWidth), float(kHeight)};
  // The panel lies above this height and the bottom strip below it. The grooves and the lower
  // screws are placed from it too.
  const float split = 127.0f;

  // Panel and bottom strip, with a horizontal brushed grain.
  c.Fill(RoundRect(-10, -10, kWidth + 10, kHeight + 10, 0), all,
         VerticalGradient(0, split, Hex(0x353940), Hex(0x22252A)));
  c.Fill(RoundRect(-10, split, kWidth + 10, kHeight + 10, 0),
         Box{0, split, float(kWidth), float(kHeight)},
         VerticalGradient(split, kHeight, Hex(0x1B1D21), Hex(0x141619)));
  c.Modulate(all, [](float x, float y) {
    // Integer division by 37 gives the coarse noise cells 37 pixels wide and one high, which read
    // as horizontal brush strokes. The second term adds a weaker grain per pixel. This runs before
    // lines and text are drawn, so they stay even.
    return 1.0f + 0.035f * Noise(int(x) / 37, int(y), 11) + 0.02f * Noise(int(x), int(y), 12);
  });
  c.Fill(Capsule(0, 0.5f, kWidth, 0.5f, 1.0f), all, Hex(0x5A5F68, 0.8f));
  Groove(c, 0, split - 1, kWidth, split - 1);
  Groove(c, 137, 10, 137, split - 10);
  Groove(c, 600, 10, 600, split - 10);

  for (float sx : {9.0f, kWidth - 9.0f})
    for (float sy : {9.0f, split - 10.0f})
      Screw(c, sx, sy);

  // Product name.
  TextStyle title;
  title.capHeight = 16.0f;
  title.stroke = 2.6f;
  title.tracking = 1.5f;
  title.color = kAmber;
  DrawText(c, "DREMOLIN", 70.0f, 36.0f, Align::kCenter, title);
  TextStyle sub;
  sub.capHeight = 5.5f;
  sub.stroke = 1.05f;
  sub.tracking = 1.8f;
  sub.color = kTextDim;
  DrawText(c, "VOCAL PROCESSOR", 70.0f, 60.0f, Align::kCenter, sub);
  c.Fill(Capsule(24, 72, 116, 72, 1.0f), all, Hex(0xF0A030, 0.45f));

  // The scales come from the same layout entries as the knobs, so no position is repeated here.
  for (const KnobSpot& k : kKnobs)
    KnobScale(c, k);

  // Meter legend: what the meter strip shows, and where 3, 6 and 9 dB of reduction
  // fall on it (the meter reads 1.5 x (1 - gain)).
  TextStyle small;
  small.capHeight = 5.0f;
  small.stroke = 1.0f;
  small.tracking = 1.2f;
  small.color = kTextDim;
  const float meterX = layout::kMeter.x;
  DrawText(c, "GR", meterX - 4.0f, 9.5f, Align::kRight, small);
  for (int db : {3, 6, 9})
  {
    const float gain = std::pow(10.0f, -db / 20.0f);
    // 3 dB of reduction is a gain of 0.708, so v is 0.438 and the figure stands 49.5 pixels along
    // the 113 of the segments. 9 dB gives 0.968, close to the right end; the meter is full at a
    // gain of 1/3, about 9.5 dB.
    const float v = 1.5f * (1.0f - gain);
    const float x = meterX + kSegX0 + v * (kSegments * kSegPitch - 1.0f);
    DrawText(c, std::to_string(db), x, 22.0f, Align::kCenter, small);
  }
  DrawText(c, "DB", meterX + kMeterW + 4.0f, 9.5f, Align::kLeft, small);

  // Bypass.
  TextStyle label;
  label.capHeight = 7.0f;
  label.stroke = 1.35f;
  label.color = kText;
  DrawText(c, "BYPASS", layout::kBypass.x + kBypassW * 0.5f, 92.0f, Align::kCenter, label);

  // Bottom strip: the Oversample switch's label beside it; the product page area at the right.
  TextStyle strip;
  strip.capHeight = 6.0f;
  strip.stroke = 1.15f;
  strip.tracking = 1.6f;
  strip.color = kTextDim;
  DrawText(c, "OVERSAMPLE", layout::kOversample.x + kOverW + 8.0f, 143.0f, Align::kLeft, strip);
  const layout::Area& page = layout::kProductPage;
  c.Fill(Circle(page.left + 13.0f, page.top + 13.0f, 3.0f), all, kAmber);
  // The style is shared with the Oversample label above, so only the colour changes for the
  // brighter name.
  strip.color = kText;
  DrawText(c, "TARNWHEEL", page.right - 13.0f, 143.0f, Align::kRight, strip);
  return c;
}

// Reports the path and size on standard output when the file is written, or the path on standard
// error when it is not. The result lets main carry on and still return a failure.
bool Write(const Canvas& c, const std::string& dir, const char* name)
{
  const std::string path = dir + "/" + name;
  if (!c.WritePng(path))
  {
    std::fprintf(stderr, "artwork: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s %dx%d\n", path.c_str(), c.W(), c.H());
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  // &= does not short-circuit, so a strip that cannot be written does not keep the later ones from
  // being tried. One failure is enough to make the exit code 1; wrong usage gives 2.
  ok &= Write(Background(), dir, layout::kBackground.file);
  ok &= Write(KnobStrip(false), dir, layout::kProcess.file);
  ok &= Write(KnobStrip(false), dir, layout::kDeEsser.file);
  // Only this strip lights its arc from the middle, in line with the bipolar OUTPUT entry in
  // kKnobs. The two strips before it hold the same pictures under different names.
  ok &= Write(KnobStrip(true), dir, layout::kOutput.file);
  ok &= Write(MeterStrip(), dir, layout::kMeter.file);
  ok &= Write(TwoFrameStrip(BypassFrame, kBypassW, kBypassH), dir, layout::kBypass.file);
  ok &= Write(TwoFrameStrip(OversampleFrame, kOverW, kOverH), dir, layout::kOversample.file);
  return ok ? 0 : 1;
}
