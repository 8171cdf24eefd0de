// The platform-neutral editor: bitmaps, the control list, redrawing at each tick and the
// routing of mouse gestures.
#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"
#include "platform/igraphics/IGraphics.h"
#include "platform/igraphics/IKnobMultiControl.h"
#include "platform/igraphics/ISwitchControl.h"

namespace {

// Provides the view factory with a null result, so the tests can drive the editor by calling it
// directly, without a window.
class TestGraphics : public IGraphics
{
public:
  TestGraphics(IPlugBase* plug, int w, int h, int fps = 0) : IGraphics(plug, w, h, fps) {}
  Steinberg::IPlugView* CreatePlugView() override { return nullptr; }
};

// Writes an n-frame strip of w x h frames, frame k filled with colour(k).
void WriteStrip(const std::string& path, int w, int h, int n, std::uint32_t (*colour)(int))
{
  PixelImage img(w, h * n);
  for (int k = 0; k < n; ++k)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        img.Row(k * h + y)[x] = colour(k);
  // A failed ASSERT leaves only this helper. The calling SetUp carries on with its next step.
  ASSERT_TRUE(WritePngFile(path, img));
}

// Puts the frame number in red, so a pixel tells which frame was drawn: Opaque(7) is 0xFF070040.
std::uint32_t Opaque(int k)
{
  return 0xFF000000u | std::uint32_t(k) << 16 | 0x40u;
}
// Puts the frame number in green, which Opaque leaves at 0, so the two can be told apart after
// blending. Over Opaque(7), frame 0 gives 0xFF0300A0 and frame 1 gives 0xFF0301A0.
std::uint32_t HalfAlpha(int k)
{
  return 0x80000000u | std::uint32_t(k) << 8 | 0xFFu;
}
std::uint32_t Grey(int)
{
  return 0xFF202020u;
}

// Each test gets a new folder holding three strips: a plain background, an 11-frame knob with 20 x
// 10 frames and a half-transparent two-frame glass with 30 x 30 frames.
class Graphics : public ::testing::Test
{
protected:
  void SetUp() override
  {
    WriteStrip(dir.File("bg.png"), 100, 50, 1, Grey);
    WriteStrip(dir.File("knob.png"), 20, 10, 11, Opaque);
    WriteStrip(dir.File("glass.png"), 30, 30, 2, HalfAlpha);
    g.SetResourceDir(dir.Path());
  }

  // Ids unique to this file: the bitmap store is shared by the whole process.
  IBitmap Load(int id, const char* name, int n) { return g.LoadIBitmap(id, name, n); }

  TempDir dir;
  RecordingPlug plug;
  // Declared last because it takes plug's address: it is built after plug and destroyed before it.
  TestGraphics g{&plug, 100, 50};
};

TEST_F(Graphics, ResourcePathUsesTheLastNameComponentWithoutExtension)
{
  EXPECT_EQ(g.ResourcePath("resources/img/PRO.png"), dir.Path() + "/PRO.png");
  EXPECT_EQ(g.ResourcePath("BG"), dir.Path() + "/BG.png");
  // A name whose last component is empty or only dots yields an empty path, not one leading to a
  // folder.
  EXPECT_EQ(g.ResourcePath("a/b/"), "");
  EXPECT_EQ(g.ResourcePath(nullptr), "");
  EXPECT_EQ(g.ResourcePath("../.."), "");
}

TEST_F(Graphics, LoadedBitmapsCarryTheirSizeAndFrames)
{
  const IBitmap b = Load(7001, "resources/img/knob.png", 11);
  ASSERT_NE(b.mData, nullptr);
  EXPECT_EQ(b.W, 20);
  EXPECT_EQ(b.H, 110);
  EXPECT_EQ(b.N, 11);
  EXPECT_EQ(b.FrameH(), 10);
}

TEST_F(Graphics, AMissingBitmapBecomesAPlaceholderThatStillWorks)
{
  const IBitmap b = Load(7002, "resources/img/none.png", 61);
  EXPECT_EQ(b.mData, nullptr);
  EXPECT_EQ(b.FrameW(), kMissingBitmapSide);
  EXPECT_EQ(b.FrameH(), kMissingBitmapSide);
  const int idx = g.AttachControl(new IKnobMultiControl(&plug, 10, 5, 0, &b));
  g.Tick();
  const IRECT r = g.GetControl(idx)->GetRECT();
  EXPECT_EQ(r, IRECT(10, 5, 10 + kMissingBitmapSide, 5 + kMissingBitmapSide));
  EXPECT_EQ(g.GetOffscreen().Pixel(r.L, r.T), kPlaceholderEdge);
  EXPECT_EQ(g.GetOffscreen().Pixel(r.L + 3, r.T + 10), kPlaceholderFill);
  // Still turns.
  g.OnMouseDown(15, 10, IMouseMod(true));
  // Moving up 10 pixels raises the value, as y grows downwards.
  g.OnMouseDrag(15, 0, IMouseMod(true));
  g.OnMouseUp(15, 0, IMouseMod(true));
  EXPECT_GT(g.GetControl(idx)->GetValue(), 0.0);
}

TEST_F(Graphics, BackgroundGoesToIndexZeroAndIsDrawnOpaque)
{
  const IBitmap k = Load(7003, "knob.png", 11);
  EXPECT_EQ(g.AttachControl(new IBitmapControl(&plug, 0, 0, -1, &k)), 0);
  // The knob was attached first and held index 0. The background is inserted before it and moves
  // it to index 1.
  EXPECT_EQ(g.AttachBackground(7004, "bg.png"), 0);
  EXPECT_EQ(g.NControls(), 2);
  EXPECT_EQ(g.GetControl(0)->GetRECT(), IRECT(0, 0, 100, 50));
  g.Tick();
  EXPECT_EQ(g.GetOffscreen().Pixel(50, 40), 0xFF202020u);
  EXPECT_EQ(g.GetOffscreen().Pixel(5, 5), Opaque(0)) << "the control lies over the background";
}

TEST_F(Graphics, AMissingBackgroundFillsTheWholeEditor)
{
  g.AttachBackground(7005, "nothing.png");
  // Unlike other missing bitmaps, which get a square of kMissingBitmapSide, the background's
  // placeholder takes the editor's full size.
  EXPECT_EQ(g.GetControl(0)->GetRECT(), IRECT(0, 0, 100, 50));
  g.Tick();
  EXPECT_EQ(g.GetOffscreen().Pixel(50, 5), kPlaceholderFill);
  EXPECT_EQ(g.GetOffscreen().Pixel(0, 0), kPlaceholderEdge);
}

TEST_F(Graphics, TickRedrawsOnlyTheChangedControlsInAttachOrder)
{
  g.AttachBackground(7006, "bg.png");
  const IBitmap k = Load(7007, "knob.png", 11);
  const IBitmap glass = Load(7008, "glass.png", 2);
  const int knob = g.AttachControl(new IKnobMultiControl(&plug, 10, 10, 0, &k));
  const int cover = g.AttachControl(new IBitmapControl(&plug, 20, 5, -1, &glass));
  EXPECT_EQ(g.Tick(), IRECT(0, 0, 100, 50)) << "everything is new";
  EXPECT_TRUE(g.Tick().Empty()) << "nothing changed";

  // Of 11 frames, 0.7 picks 1 + 0.7 * 10 = 8. Colours count from 0, so that frame is Opaque(7).
  g.SetParameterFromPlug(0, 0.7, true);  // the knob (frame 8) lies partly under the glass
  EXPECT_EQ(g.Tick(), IRECT(10, 10, 30, 20));
  const PixelImage& off = g.GetOffscreen();
  // Left of the glass, which starts at x = 20, the knob shows unblended.
  EXPECT_EQ(off.Pixel(12, 12), Opaque(7));
  EXPECT_EQ(off.Pixel(25, 12), ReferenceOver(Opaque(7), HalfAlpha(0)))
      << "the later control covers it";
  // Only the glass covers this pixel, and it lies below the redrawn area. A second blend of the
  // glass over its own earlier result would change the colour.
  EXPECT_EQ(off.Pixel(25, 30), ReferenceOver(0xFF202020u, HalfAlpha(0)));

  // The glass has no parameter, so it is addressed by control index. A value of 1.0 picks the
  // second of its two frames.
  g.SetControlFromPlug(cover, 1.0);
  EXPECT_EQ(g.Tick(), IRECT(20, 5, 50, 35));
  // The knob did not change, yet it has to be drawn again under the glass, or the new frame would
  // be blended over the old one.
  EXPECT_EQ(off.Pixel(25, 12), ReferenceOver(Opaque(7), HalfAlpha(1)));
  EXPECT_EQ(g.GetControl(knob)->GetValue(), 0.7);
}

TEST_F(Graphics, ValuesFromThePlugInAreMatchedToControlsByParameter)
{
  const IBitmap k = Load(7009, "knob.png", 11);
  // Two knobs share one parameter, and a single value from the plug-in must reach both.
  const int a = g.AttachControl(new IKnobMultiControl(&plug, 0, 0, RecordingPlug::kKnobParam, &k));
  const int b = g.AttachControl(new IKnobMultiControl(&plug, 30, 0, RecordingPlug::kKnobParam, &k));
  const int s = g.AttachControl(new ISwitchControl(&plug, 60, 0, RecordingPlug::kSwitchParam, &k));
  // The last argument tells whether the value is already normalized to 0..1. With false it is in
  // the parameter's own range.
  g.SetParameterFromPlug(RecordingPlug::kKnobParam, 0.4, true);
  g.SetParameterFromPlug(RecordingPlug::kSwitchParam, 1.0, false);  // real value 1 of 0..1
  g.SetParameterFromPlug(5, 0.9, false);                            // no such parameter
  // The indexes just below and just above the valid range must be ignored.
  g.SetControlFromPlug(-1, 0.5);
  g.SetControlFromPlug(g.NControls(), 0.5);
  g.Tick();
  EXPECT_DOUBLE_EQ(g.GetControl(a)->GetValue(), 0.4);
  EXPECT_DOUBLE_EQ(g.GetControl(b)->GetValue(), 0.4);
  EXPECT_DOUBLE_EQ(g.GetControl(s)->GetValue(), 1.0);
}

TEST_F(Graphics, TheMouseGoesToTheLastAttachedControlUnderIt)
{
  const IBitmap k = Load(7010, "knob.png", 11);
  const int under =
      g.AttachControl(new ISwitchControl(&plug, 0, 0, RecordingPlug::kSwitchParam, &k));
  const int over =
      g.AttachControl(new IKnobMultiControl(&plug, 10, 0, RecordingPlug::kKnobParam, &k));
  // The switch spans x 0 to 20 and the knob 10 to 30, so x = 5 hits the switch alone and x = 15
  // lies on both.
  EXPECT_EQ(g.ControlIndexAt(5, 5), under);
  EXPECT_EQ(g.ControlIndexAt(15, 5), over);
  EXPECT_EQ(g.ControlIndexAt(35, 5), -1);
  EXPECT_EQ(g.ControlIndexAt(-1, 5), -1);
  EXPECT_EQ(g.ControlIndexAt(100, 5), -1) << "outside the editor";
}

TEST_F(Graphics, AGestureIsFramedByBeginAndEndOfAnEdit)
{
  const IBitmap k = Load(7011, "knob.png", 11);
  g.AttachControl(new IKnobMultiControl(&plug, 0, 0, RecordingPlug::kKnobParam, &k));
  g.AttachControl(new ISwitchControl(&plug, 40, 0, RecordingPlug::kSwitchParam, &k));
  g.AttachControl(new IBitmapControl(&plug, 70, 0, -1, &k));
  g.SetParameterFromPlug(RecordingPlug::kKnobParam, 0.5, true);  // the double-click value
  g.Tick();

  struct Case
  {
    const char* what;
    void (*gesture)(IGraphics&);
    const char* trace;
  };
  // The cases run in order on the same editor, so each starts from the control values the earlier
  // ones left. Only the calls and the mouse capture are compared.
  const Case cases[] = {
      {"drag",
       [](IGraphics& gr) {
         // The press alone reports b0. Each drag that moves adds a p0, even far outside the
         // editor, and the release adds e0.
         gr.OnMouseDown(5, 5, IMouseMod(true));
         gr.OnMouseDrag(5, 3, IMouseMod(true));
         gr.OnMouseDrag(90, -40, IMouseMod(true));  // anywhere once captured
         gr.OnMouseDrag(90, -40, IMouseMod(true));  // no movement: nothing
         gr.OnMouseUp(90, -40, IMouseMod(true));
       },
       "b0 p0 p0 e0"},
      {"switch click",
       [](IGraphics& gr) {
         gr.OnMouseDown(45, 5, IMouseMod(true));
         gr.OnMouseUp(45, 5, IMouseMod(true));
       },
       "b1 p1 e1"},
      {"double-click",
       [](IGraphics& gr) {
         gr.OnMouseDblClick(5, 5, IMouseMod(true));
         gr.OnMouseUp(5, 5, IMouseMod(true));
       },
       "b0 p0 e0"},
      {"wheel", [](IGraphics& gr) { gr.OnMouseWheel(5, 5, IMouseMod(), 1.0); }, "b0 p0 e0"},
      {"no parameter",
       [](IGraphics& gr) {
         // This control has no parameter, so the whole gesture passes without a word to the host.
         gr.OnMouseDown(75, 5, IMouseMod(true));
         gr.OnMouseDrag(75, 0, IMouseMod(true));
         gr.OnMouseUp(75, 0, IMouseMod(true));
       },
       ""},
      {"outside",
       [](IGraphics& gr) {
         // The press hits no control, so nothing is captured and dragging onto the knob afterwards
         // starts no edit.
         gr.OnMouseDown(99, 49, IMouseMod(true));
         gr.OnMouseDrag(5, 5, IMouseMod(true));
         gr.OnMouseUp(5, 5, IMouseMod(true));
       },
       ""},
      {"second press ignored",
       [](IGraphics& gr) {
         gr.OnMouseDown(5, 5, IMouseMod(true));
         // Lands on the switch while the knob holds the mouse. A b1 here would open a second edit
         // inside the first.
         gr.OnMouseDown(45, 5, IMouseMod(false, true));
         gr.OnMouseUp(5, 5, IMouseMod(true));
       },
       "b0 e0"},
      {"cancelled",
       [](IGraphics& gr) {
         gr.OnMouseDown(5, 5, IMouseMod(true));
         // Cancelling closes the edit itself, so the release that follows must not send a second
         // e0.
         gr.CancelMouseGesture();
         gr.OnMouseUp(5, 5, IMouseMod(true));
       },
       "b0 e0"},
  };
  for (const Case& c : cases)
  {
    // Without this the trace would still hold the calls of the earlier cases.
    plug.calls.clear();
    c.gesture(g);
    EXPECT_EQ(plug.Trace(), c.trace) << c.what;
    // A capture left behind would send the next case's mouse events to the wrong control.
    EXPECT_EQ(g.MouseCaptureIndex(), -1) << c.what;
  }
}

TEST_F(Graphics, DuringAGestureValuesComingBackFromTheHostAreIgnored)
{
  const IBitmap k = Load(7012, "knob.png", 11);
  const int idx =
      g.AttachControl(new IKnobMultiControl(&plug, 0, 0, RecordingPlug::kKnobParam, &k));
  g.SetParameterFromPlug(RecordingPlug::kKnobParam, 0.5, true);
  g.Tick();
  g.OnMouseDown(5, 5, IMouseMod(true));
  // Four pixels up add 4 / 40 = 0.1, taking the knob from 0.5 to 0.6.
  g.OnMouseDrag(5, 1, IMouseMod(true));                          // +4 / 40
  g.SetParameterFromPlug(RecordingPlug::kKnobParam, 0.5, true);  // an older value echoed back
  g.Tick();
  EXPECT_DOUBLE_EQ(g.GetControl(idx)->GetValue(), 0.6);
  // Another four pixels up add 0.1 again. Had the echoed 0.5 been accepted, the result would be
  // 0.6 instead of 0.7.
  g.OnMouseDrag(5, -3, IMouseMod(true));
  EXPECT_DOUBLE_EQ(g.GetControl(idx)->GetValue(), 0.7) << "the drag goes on from where it was";
  g.OnMouseUp(5, -3, IMouseMod(true));
  // The release has ended the gesture, so this value is taken.
  g.SetParameterFromPlug(RecordingPlug::kKnobParam, 0.2, true);
  g.Tick();
  EXPECT_DOUBLE_EQ(g.GetControl(idx)->GetValue(), 0.2)
      << "after the gesture the host is followed again";
}

TEST_F(Graphics, ZeroFramesPerSecondMeansTwentyFive)
{
  // Only the frame rate is read from these editors, so they get by with a null plug-in.
  struct G : IGraphics
  {
    G(int fps) : IGraphics(nullptr, 10, 10, fps) {}
    Steinberg::IPlugView* CreatePlugView() override { return nullptr; }
  };
  EXPECT_EQ(G(0).FPS(), 25);
  EXPECT_EQ(G(-3).FPS(), 25);
  EXPECT_EQ(G(60).FPS(), 60);
}

}  // namespace
