// What passes between the framework and its editor: the values pushed when the editor is
// attached, edits made in the editor, and the editor's lifetime.
#include <limits>

#include <gtest/gtest.h>

#include "tests/framework/TestPlug.h"

namespace {

TEST(EditorHandoff, AttachPushesEveryNormalisedValueAndThePlugDeletesTheEditor)
{
  // Declared outside the block because the editor's destructor writes to it while plug is being
  // destroyed.
  bool destroyed = false;
  {
    TestPlug plug;
    plug.GetParam(TestPlug::kShaped)->Set(0.25);
    auto* gui = new RecordingGraphics(&destroyed);
    plug.AttachGraphics(gui);
    EXPECT_EQ(plug.GetGUI(), gui);
    ASSERT_EQ(gui->params.size(), 3u);
    EXPECT_EQ(gui->params[0].idx, 0);
    EXPECT_DOUBLE_EQ(gui->params[0].value, 0.5);  // sqrt of 0.25
    EXPECT_DOUBLE_EQ(gui->params[1].value, 0.6);  // 2 dB on -10..10
    EXPECT_DOUBLE_EQ(gui->params[2].value, 0.0);
    for (const auto& call : gui->params)
      EXPECT_TRUE(call.normalized);
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
}

TEST(EditorHandoff, AnEditStoresInformsTheHostAndCallsOnParamChange)
{
  TestPlug plug;
  // 0.75 of the way along -10..10 is -10 + 0.75 * 20 = 5. The parameter stores the real 5, while
  // the host is told the normalised 0.75.
  plug.SetParameterFromGUI(TestPlug::kLinear, 0.75);
  EXPECT_DOUBLE_EQ(plug.GetParam(TestPlug::kLinear)->Value(), 5.0);
  ASSERT_EQ(plug.informed.size(), 1u);
  EXPECT_EQ(plug.informed[0].idx, TestPlug::kLinear);
  EXPECT_EQ(plug.informed[0].value, 0.75);
  EXPECT_EQ(plug.changes, std::vector<int>{TestPlug::kLinear});
}

TEST(EditorHandoff, EditsOutsideTheRangeAreLimitedAndBadOnesIgnored)
{
  TestPlug plug;
  plug.SetParameterFromGUI(TestPlug::kShaped, 1.5);
  EXPECT_EQ(plug.GetParam(TestPlug::kShaped)->Value(), 1.0);
  ASSERT_EQ(plug.informed.size(), 1u);
  // The host receives the limited value, not the 1.5 that was asked for, so both sides agree.
  EXPECT_EQ(plug.informed[0].value, 1.0);

  // NaN and the two indices just outside 0..2 must leave no trace: both counts stay at 1 from the
  // edit above.
  plug.SetParameterFromGUI(TestPlug::kShaped, std::numeric_limits<double>::quiet_NaN());
  plug.SetParameterFromGUI(-1, 0.5);
  plug.SetParameterFromGUI(TestPlug::kNumTestParams, 0.5);
  EXPECT_EQ(plug.informed.size(), 1u);
  EXPECT_EQ(plug.changes.size(), 1u);
  EXPECT_EQ(plug.GetParam(TestPlug::kShaped)->Value(), 1.0);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  EXPECT_EQ(plug.GetParam(TestPlug::kNumTestParams), nullptr);
}

TEST(EditorHandoff, RedrawWithoutAnEditorDoesNothing)
{
  TestPlug plug;
  // The editor pointer is null here, so the redraw has to return without following it.
  plug.RedrawParamControls();
  EXPECT_EQ(plug.GetGUI(), nullptr);
}

}  // namespace
