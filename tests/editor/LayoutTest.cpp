// The plug-in's editor from the inside: the control list the constructor builds, the meter's
// place in it, the off-screen picture for several parameter states, and the sharing of
// decoded bitmaps between instances.
//
// This executable lives inside a folder shaped like a bundle (LayoutTest.vst3/Contents/
// <machine>-linux/) with the editor's images in Contents/Resources/, so the editor finds its
// bitmaps exactly as it does inside the real bundle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/ExpectedLayout.h"
#include "IPlugExamples/Dremolin/Dremolin.h"
#include "IPlugExamples/Dremolin/DremolinEditor.h"
#include "platform/igraphics/BitmapCache.h"
#include "platform/igraphics/IGraphicsLinux.h"
#include "platform/igraphics/IKnobMultiControl.h"
#include "platform/igraphics/ISwitchControl.h"
#include "platform/igraphics/IURLControl.h"

namespace {

// Checks a live plug-in's editor by reading back what its graphics object holds: control types,
// rectangles, frames, hit areas and rendered pixels, set against the expected layout and the image
// files. State gets in by three routes: mouse calls, audio blocks, and values pushed from the
// plug-in side. Audio results and pushed values are read only after a Tick, which brings them to
// the controls. Control indices follow the order of attachment, so reordering the constructor's
// controls shifts the numbers used throughout. Tests that compare or destroy instances create
// their own instead of using the fixture.
PixelImage ReadImage(const char* file)
{
  PixelImage img = ReadLayoutImage(EDITOR_IMG_DIR, file);
  EXPECT_GT(img.W(), 0) << file;
  return img;
}

// GoogleTest builds a new fixture for each test, so a turned knob or a moved meter cannot carry
// over into the next one.
class EditorLayout : public ::testing::Test
{
protected:
  EditorLayout() : plug(std::make_unique<Dremolin>(IPlugInstanceInfo{})) {}
  // Dereferences without a check: the plug-in's constructor must already have made its graphics
  // object.
  IGraphics& Gui() { return *plug->GetGUI(); }

  std::unique_ptr<Dremolin> plug;
};

TEST_F(EditorLayout, ImagesAreFoundInTheBundleHoldingTheModule)
{
  // Checked first because two empty paths would also compare equal below, and the test would then
  // prove nothing about the bundle.
  ASSERT_FALSE(IGraphicsLinux::BundleResourceDir().empty())
      << "the test must run from its bundle folder";
  EXPECT_EQ(Gui().GetResourceDir(), IGraphicsLinux::BundleResourceDir());
  EXPECT_EQ(Gui().GetBundleID(), "com.Tarnwheel.vst3.Dremolin");
  EXPECT_EQ(Gui().Width(), 762);
  EXPECT_EQ(Gui().Height(), 161);
  EXPECT_EQ(Gui().FPS(), 25);
}

TEST_F(EditorLayout, ControlsAreAttachedInTheirOrderWithTheirCornersAndParameters)
{
  ASSERT_EQ(Gui().NControls(), 8);
  for (int i = 0; i < 8; ++i)
  {
    const ExpectedControl& e = kLayout[i];
    IControl* c = Gui().GetControl(i);
    SCOPED_TRACE("control " + std::to_string(i));
    EXPECT_EQ(c->ParamIdx(), e.param);
    switch (e.kind)
    {
      case Kind::kKnob: EXPECT_NE(dynamic_cast<IKnobMultiControl*>(c), nullptr); break;
      case Kind::kSwitch: EXPECT_NE(dynamic_cast<ISwitchControl*>(c), nullptr); break;
      case Kind::kBackground:
      case Kind::kMeter:
        // A knob or switch would pass the bitmap cast too, as the shared checks after the switch
        // rely on, so the two negative casts are what pin these down as plain bitmaps.
        EXPECT_NE(dynamic_cast<IBitmapControl*>(c), nullptr);
        EXPECT_EQ(dynamic_cast<IKnobMultiControl*>(c), nullptr);
        EXPECT_EQ(dynamic_cast<ISwitchControl*>(c), nullptr);
        break;
      case Kind::kUrl:
      {
        auto* url = dynamic_cast<IURLControl*>(c);
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->GetURL(), DREMOLIN_PRODUCT_URL);
        // The area is 100 by 100 and runs past the window's right and bottom edges.
        EXPECT_EQ(c->GetRECT(), IRECT(665, 133, 765, 233));
        // Continues the for loop, not the switch: this control has no image to measure.
        continue;
      }
    }
    // Bitmap controls: corner plus one frame of the image.
    const PixelImage img = ReadImage(e.file);
    const auto* bc = dynamic_cast<IBitmapControl*>(c);
    EXPECT_EQ(bc->GetBitmap().N, e.frames);
    // The height below uses integer division, which would silently drop leftover rows if the strip
    // did not divide evenly.
    EXPECT_EQ(img.H() % e.frames, 0) << "frames stack evenly";
    EXPECT_EQ(c->GetRECT(), IRECT(e.x, e.y, e.x + img.W(), e.y + img.H() / e.frames));
  }
}

TEST_F(EditorLayout, ArtworkFitsTheWindowWithoutOverlaps)
{
  // The bitmap controls (not the background) lie inside the window and apart from each other.
  for (int i = 1; i < 7; ++i)
  {
    // An intersection with the window equals the rectangle itself only when no part sticks out.
    // Index 0 is left out as the background, index 7 as the click area that does stick out.
    const IRECT a = Gui().GetControl(i)->GetRECT();
    EXPECT_EQ(a.Intersect(IRECT(0, 0, 762, 161)), a) << "control " << i;
    // Starting at i + 1 tests each of the 15 pairs once and never a control against itself.
    for (int j = i + 1; j < 7; ++j)
      EXPECT_FALSE(a.Intersects(Gui().GetControl(j)->GetRECT())) << i << " and " << j;
  }
}

TEST_F(EditorLayout, TheMeterIsControlFiveAndFollowsTheDeEsser)
{
  IControl* meter = Gui().GetControl(kMeterIndex);
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->GetRECT().L, 180);
  EXPECT_EQ(meter->GetRECT().T, 4);
  Gui().Tick();
  EXPECT_EQ(static_cast<IBitmapControl*>(meter)->CurrentFrame(), 1) << "before any audio";

  // The ballistics start at full scale; with silence (no reduction) the meter falls back
  // to frame 1 within about 0.31 s of audio.
  std::vector<double> l(64, 0.0), r(64, 0.0);
  double* in[2] = {l.data(), r.data()};
  // Input and output share the same buffers, so the blocks are processed in place.
  double* out[2] = {l.data(), r.data()};
  // A single sample is enough to publish a meter value while the ballistics have hardly begun to
  // fall, hence the last of the 61 frames.
  plug->ProcessDoubleReplacing(in, out, 1);
  Gui().Tick();
  EXPECT_EQ(static_cast<IBitmapControl*>(meter)->CurrentFrame(), 61);
  // Leaves a margin over the fall time. At 48 kHz this is about 16,800 samples; with one already
  // processed, the loop runs 263 blocks of 64.
  const int frames = static_cast<int>(0.35 * plug->GetSampleRate());
  for (int done = 1; done < frames; done += 64)
    plug->ProcessDoubleReplacing(in, out, 64);
  Gui().Tick();
  EXPECT_EQ(static_cast<IBitmapControl*>(meter)->CurrentFrame(), 1);
}

TEST_F(EditorLayout, KnobsDoubleClickBackToTheirConstructionValues)
{
  // These are control positions from 0 to 1, not parameter units: Output rests at mid-travel,
  // which is 0 dB.
  const struct
  {
    int index;
    double value;
  } cases[] = {{2, 0.0}, {3, 0.5}, {4, 0.0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(Gui().GetControl(c.index)->GetDefaultValue(), c.value) << c.index;

  // Turn Output, then double-click it: back to 0 dB, also in the parameter.
  Gui().Tick();
  Gui().OnMouseDown(519, 60, IMouseMod(true));
  // Window y grows downwards, so going from 60 to 20 is an upward drag and raises the value.
  Gui().OnMouseDrag(519, 20, IMouseMod(true));
  Gui().OnMouseUp(519, 20, IMouseMod(true));
  EXPECT_NEAR(plug->GetParam(kOutput)->Value(), 3.75, 1e-9)
      << "40 px of 4 x 64 px: +24 dB x 40 / 256";
  Gui().OnMouseDblClick(519, 60, IMouseMod(true));
  Gui().OnMouseUp(519, 60, IMouseMod(true));
  EXPECT_DOUBLE_EQ(plug->GetParam(kOutput)->Value(), 0.0);
}

TEST_F(EditorLayout, TheClickAreaIsReachableOnlyInsideTheWindow)
{
  // The first two points are the area's top left corner and the window's last pixel, as a 762 by
  // 161 window ends at (761, 160). One pixel left of the area the background answers. Beyond the
  // window nothing does, although the control's rectangle continues there.
  EXPECT_EQ(Gui().ControlIndexAt(665, 133), 7);
  EXPECT_EQ(Gui().ControlIndexAt(761, 160), 7);
  EXPECT_EQ(Gui().ControlIndexAt(664, 150), 0);
  EXPECT_EQ(Gui().ControlIndexAt(762, 150), -1);
  EXPECT_EQ(Gui().ControlIndexAt(700, 161), -1);
}

TEST_F(EditorLayout, OffscreenPictureShowsTheFramesOfEachState)
{
  struct State
  {
    const char* what;
    // Positions from 0 to 1, in an order that differs from the control indices; the values array
    // below rearranges them.
    double process, output, deesser, bypass, oversample, meter;
  };
  // The boundary row straddles half steps of a 61-frame strip, which has 60 steps: 0.5 / 60 is
  // about 0.00833, between 0.008 and 0.0084, and 59.5 / 60 is about 0.99167, between 0.9916 and
  // 0.9917.
  const State states[] = {
      {"as constructed", 0.0, 0.5, 0.0, 0.0, 0.0, 0.0},
      {"everything up", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
      {"frame boundaries", 0.0084, 0.9917, 0.9916, 0.0, 1.0, 0.008},
      {"middle", 0.5, 0.25, 0.75, 1.0, 0.0, 0.5},
  };
  for (const State& s : states)
  {
    Gui().SetParameterFromPlug(kProcess, s.process, true);
    Gui().SetParameterFromPlug(kOutput, s.output, true);
    Gui().SetParameterFromPlug(kDeEsser, s.deesser, true);
    Gui().SetParameterFromPlug(kBypass, s.bypass, true);
    Gui().SetParameterFromPlug(kOversample, s.oversample, true);
    Gui().SetControlFromPlug(kMeterIndex, s.meter);
    // One Tick takes over all six values; without it the picture would still show the previous
    // state.
    Gui().Tick();
    // By index: background, Bypass, Process, Output, De-Esser, meter, Oversample.
    const double values[8] = {0,         s.bypass, s.process,    s.output,
                              s.deesser, s.meter,  s.oversample, 0};
    // The states run one after another on the same editor, so pixels left over from an earlier
    // state count as differences too.
    EXPECT_EQ(CountDifferences(Gui().GetOffscreen(), ExpectedPicture(EDITOR_IMG_DIR, values)), 0)
        << s.what;
  }
}

TEST(EditorInstances, TwoInstancesShareTheDecodedImages)
{
  auto first = std::make_unique<Dremolin>(IPlugInstanceInfo{});
  const int afterFirst = BitmapDecodeCount();
  // The counter covers the whole process and earlier tests may have added to it, so only a lower
  // bound holds here.
  EXPECT_GE(afterFirst, 7);
  auto second = std::make_unique<Dremolin>(IPlugInstanceInfo{});
  EXPECT_EQ(BitmapDecodeCount(), afterFirst) << "the second instance decodes nothing";
  for (int i = 0; i < 7; ++i)
  {
    auto* a = dynamic_cast<IBitmapControl*>(first->GetGUI()->GetControl(i));
    auto* b = dynamic_cast<IBitmapControl*>(second->GetGUI()->GetControl(i));
    ASSERT_TRUE(a && b);
    // Two missing images would also compare equal, so null is ruled out first.
    EXPECT_NE(a->GetBitmap().mData, nullptr);
    EXPECT_EQ(a->GetBitmap().mData, b->GetBitmap().mData) << "control " << i;
  }
  // Destroying one leaves the other's images intact.
  first.reset();
  // Marking everything dirty makes the Tick redraw from the shared images after their first user
  // is gone. The returned area is clipped to the window, though the click area reaches further.
  second->GetGUI()->SetAllControlsDirty();
  EXPECT_EQ(second->GetGUI()->Tick(), IRECT(0, 0, 762, 161));
}

TEST(EditorInstances, MakeGraphicsGivesAnEmptyEditorOfTheAskedSize)
{
  auto plug = std::make_unique<Dremolin>(IPlugInstanceInfo{});
  // Declared after plug and therefore destroyed before it, so the graphics object never outlives
  // the plug-in it was given.
  std::unique_ptr<IGraphics> g(MakeGraphics(plug.get(), 300, 200, 30));
  EXPECT_EQ(g->Width(), 300);
  EXPECT_EQ(g->Height(), 200);
  EXPECT_EQ(g->FPS(), 30);
  EXPECT_EQ(g->GetBundleID(), "com.Tarnwheel.vst3.Dremolin");
  // The controls come from the plug-in's constructor, not from MakeGraphics.
  EXPECT_EQ(g->NControls(), 0);
}

}  // namespace
