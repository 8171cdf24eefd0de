// The stock controls through their own mouse handlers, and the hand-over of values from the
// plug-in side.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/editor/EditorTestSupport.h"
#include "platform/igraphics/IKnobMultiControl.h"
#include "platform/igraphics/ISwitchControl.h"

namespace {

// A filmstrip in memory: n frames of w x h.
struct Strip
{
  // The frames are stacked downwards, so the image is h * n high. image is declared before bitmap
  // so that it exists when its address is passed on.
  Strip(int w, int h, int n) : image(w, h * n, 0xFF000000u), bitmap(&image, w, h * n, n) {}
  PixelImage image;
  IBitmap bitmap;
};

class Knob : public ::testing::Test
{
protected:
  // knob is built from the addresses of plug and strip, so it is declared after them and destroyed
  // before them.
  Knob() : strip(64, 64, 61), knob(&plug, 10, 20, RecordingPlug::kKnobParam, &strip.bitmap) {}

  // Pushing only publishes a value; the control adopts it in TakeValueFromPlug. The first Start on
  // a knob also sets its double-click value. Recorded calls are dropped so that a test sees only
  // its own.
  void Start(double v)
  {
    knob.SetValueFromPlug(v);
    knob.TakeValueFromPlug();
    plug.calls.clear();
  }

  RecordingPlug plug;
  Strip strip;
  IKnobMultiControl knob;
};

TEST_F(Knob, RectangleIsCornerPlusOneFrame)
{
  // The size comes from one 64 by 64 frame, not from the whole strip, which is 61 frames high.
  EXPECT_EQ(knob.GetRECT(), IRECT(10, 20, 74, 84));
}

// The full range takes 4 * 64 = 256 pixels of travel. With Control or Shift, 64 pixels count for
// 0.25 / 10 = 0.025.
TEST_F(Knob, DragMovesByDistanceOverFourFrameHeights)
{
  struct Case
  {
    double start;
    int dY;
    IMouseMod mod;
    double expected;
  };
  // The third flag is Shift and the fourth is Control.
  const IMouseMod plain, ctrl(true, false, false, true), shift(true, false, true, false);
  const Case cases[] = {
      {0.5, -64, plain, 0.75},   // up raises: 64 / (64 * 4)
      {0.5, 32, plain, 0.375},   // down lowers
      {0.5, -64, ctrl, 0.525},   // ten times finer with Control
      {0.5, -64, shift, 0.525},  // ... or Shift
      {0.9, -256, plain, 1.0},   // held at the ends
      {0.1, 256, plain, 0.0},
  };
  for (const Case& c : cases)
  {
    Start(c.start);
    knob.OnMouseDrag(0, 0, 0, c.dY, c.mod);
    EXPECT_NEAR(knob.GetValue(), c.expected, 1e-12) << "dY " << c.dY;
    // One drag step makes one report, also when the value was held at an end, and it carries the
    // limited value.
    ASSERT_EQ(plug.calls.size(), 1u);
    EXPECT_EQ(plug.calls[0].kind, 'p');
    EXPECT_NEAR(plug.calls[0].value, c.expected, 1e-12);
  }
}

TEST_F(Knob, HorizontalDragIsIgnoredByAVerticalKnob)
{
  Start(0.5);
  knob.OnMouseDrag(0, 0, 40, 0, IMouseMod());
  EXPECT_DOUBLE_EQ(knob.GetValue(), 0.5);
}

TEST_F(Knob, WheelStepsByOneHundredthOrOneThousandth)
{
  struct Case
  {
    double d;
    bool fine;
    double expected;
  };
  // The distance scales the step: three notches at once move the value by 0.03.
  const Case cases[] = {{1, false, 0.51}, {-1, false, 0.49}, {1, true, 0.501}, {3, false, 0.53}};
  for (const Case& c : cases)
  {
    Start(0.5);
    knob.OnMouseWheel(0, 0, IMouseMod(false, false, false, c.fine), c.d);
    EXPECT_NEAR(knob.GetValue(), c.expected, 1e-12);
  }
}

TEST_F(Knob, DoubleClickRestoresTheFirstValuePushed)
{
  Start(0.25);                 // the first value: the double-click value
  knob.SetValueFromPlug(0.8);  // a later one (a restored state, say) does not change it
  knob.TakeValueFromPlug();
  // Moves the knob away from both pushed values, so that the return to 0.25 is visible.
  knob.OnMouseDrag(0, 0, 0, -10, IMouseMod());
  plug.calls.clear();
  knob.OnMouseDblClick(0, 0, IMouseMod());
  EXPECT_DOUBLE_EQ(knob.GetValue(), 0.25);
  ASSERT_EQ(plug.calls.size(), 1u);
  EXPECT_DOUBLE_EQ(plug.calls[0].value, 0.25);
}

TEST_F(Knob, DoubleClickWithoutAnyPushedValueChangesNothing)
{
  // These locals hide the fixture's members of the same names. This knob has had no value pushed,
  // so there is nothing to return to.
  RecordingPlug plug;
  Strip strip(64, 64, 61);
  IKnobMultiControl knob(&plug, 0, 0, 0, &strip.bitmap);
  knob.OnMouseDblClick(0, 0, IMouseMod());
  EXPECT_DOUBLE_EQ(knob.GetValue(), 0.0);
  EXPECT_TRUE(plug.calls.empty());
}

// Frame k of n, counted from 0, stands for k / (n - 1): three frames give 0, 0.5 and 1, and a
// click on the last goes back to 0.
TEST(Switch, EachClickStepsOneFrameAndWrapsPastTheLast)
{
  struct Case
  {
    int frames;
    std::vector<double> values;  // after each click
  };
  const Case cases[] = {
      {2, {1.0, 0.0, 1.0}},
      {3, {0.5, 1.0, 0.0}},
      {4, {1.0 / 3, 2.0 / 3, 1.0, 0.0}},
  };
  for (const Case& c : cases)
  {
    RecordingPlug plug;
    Strip strip(30, 20, c.frames);
    ISwitchControl sw(&plug, 0, 0, RecordingPlug::kSwitchParam, &strip.bitmap);
    for (std::size_t i = 0; i < c.values.size(); ++i)
    {
      // Clicks and double-clicks step alike.
      if (i % 2)
        sw.OnMouseDblClick(0, 0, IMouseMod());
      else
        sw.OnMouseDown(0, 0, IMouseMod());
      EXPECT_NEAR(sw.GetValue(), c.values[i], 1e-12) << c.frames << " frames, click " << i;
      // CurrentFrame counts from 1: value 0.5 with three frames is 0.5 * 2 + 1 = 2. Rounding
      // absorbs the inexact thirds.
      EXPECT_EQ(sw.CurrentFrame(), static_cast<int>(std::lround(c.values[i] * (c.frames - 1))) + 1);
    }
    EXPECT_EQ(plug.calls.size(), c.values.size());
  }
}

TEST(ValueFromPlug, FirstValueIsTheDefaultLaterOnesAreLimited)
{
  RecordingPlug plug;
  Strip strip(10, 10, 61);
  IBitmapControl c(&plug, 0, 0, -1, &strip.bitmap);
  // -1 lies outside the 0 to 1 range and marks that no value has arrived yet.
  EXPECT_DOUBLE_EQ(c.GetDefaultValue(), -1.0);
  EXPECT_FALSE(c.TakeValueFromPlug()) << "nothing published yet";

  struct Step
  {
    double pushed;
    bool changed;
    double value;
  };
  // The steps build on each other. A repeated value reports no change, values outside 0 to 1 are
  // limited, and NaN leaves the previous 0.0 standing.
  const Step steps[] = {
      {0.3, true, 0.3},  {0.3, false, 0.3},          {1.7, true, 1.0},
      {-4.0, true, 0.0}, {std::nan(""), false, 0.0},  // not a number: ignored
      {0.6, true, 0.6},
  };
  for (const Step& s : steps)
  {
    c.SetValueFromPlug(s.pushed);
    EXPECT_EQ(c.TakeValueFromPlug(), s.changed) << s.pushed;
    EXPECT_DOUBLE_EQ(c.GetValue(), s.value);
  }
  EXPECT_DOUBLE_EQ(c.GetDefaultValue(), 0.3);
  EXPECT_TRUE(plug.calls.empty()) << "values from the plug-in are not sent back to the host";
}

TEST(ValueFromPlug, OnlyTheLatestOfManyValuesIsTakenOver)
{
  Strip strip(10, 10, 61);
  // There is no plug-in object here, and taking over a value works without one.
  IBitmapControl c(nullptr, 0, 0, -1, &strip.bitmap);
  for (int i = 0; i <= 1000; ++i)
    c.SetValueFromPlug(i / 1000.0);
  // The 1001 pushes leave one pending value, not a queue: the first take returns the last push and
  // the second finds nothing.
  EXPECT_TRUE(c.TakeValueFromPlug());
  EXPECT_DOUBLE_EQ(c.GetValue(), 1.0);
  EXPECT_FALSE(c.TakeValueFromPlug());
  EXPECT_EQ(c.CurrentFrame(), 61);
}

TEST(BitmapControl, IgnoresTheMouse)
{
  RecordingPlug plug;
  Strip strip(10, 10, 61);
  // The control is bound to a real parameter, so the missing calls below come from its handlers
  // and not from a missing binding.
  IBitmapControl c(&plug, 0, 0, RecordingPlug::kKnobParam, &strip.bitmap);
  c.OnMouseDown(1, 1, IMouseMod());
  c.OnMouseDrag(1, 1, 0, -50, IMouseMod());
  c.OnMouseDblClick(1, 1, IMouseMod());
  c.OnMouseWheel(1, 1, IMouseMod(), 1);
  EXPECT_DOUBLE_EQ(c.GetValue(), 0.0);
  EXPECT_TRUE(plug.calls.empty());
}

}  // namespace
