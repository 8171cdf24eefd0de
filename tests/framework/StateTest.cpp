// Parameter state and presets of the framework base: the byte layout, what a short or bad
// chunk does, and preset restores.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "tests/framework/TestPlug.h"
#include "platform/iplug/ByteChunk.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a chunk the way SerializeState lays it out: 8 bytes per value in index order, with no
// header or count.
ByteChunk ChunkOf(std::initializer_list<double> values)
{
  ByteChunk c;
  for (double v : values)
    c.PutDouble(v);
  return c;
}

TEST(ByteChunk, FieldsAreLittleEndianAndReadsNeverPassTheEnd)
{
  ByteChunk c;
  c.PutDouble(1.0);  // 0x3FF0000000000000
  c.PutInt32(-2);
  // -2 is 0xFFFFFFFE in two's complement, stored lowest byte first.
  const std::uint8_t expected[12] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xFE, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(c.Size(), 12);
  EXPECT_EQ(std::memcmp(c.GetBytes(), expected, 12), 0);

  double d = 5.0;
  std::int32_t i = 5;
  // A read returns the position after the field, which serves as the start of the next read: 8
  // after the double, 12 after the integer. A failed read returns -1 and leaves its target alone.
  EXPECT_EQ(c.GetDouble(&d, 0), 8);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(c.GetInt32(&i, 8), 12);
  EXPECT_EQ(i, -2);
  d = 5.0;
  EXPECT_EQ(c.GetDouble(&d, 5), -1);  // only 7 bytes left
  EXPECT_EQ(c.GetDouble(&d, -1), -1);
  EXPECT_EQ(c.GetDouble(&d, 13), -1);
  EXPECT_EQ(d, 5.0);
}

TEST(ParamState, SerialisesRealValuesInIndexOrder)
{
  TestPlug plug;
  plug.GetParam(TestPlug::kShaped)->Set(0.25);
  plug.GetParam(TestPlug::kLinear)->Set(-3.5);
  plug.GetParam(TestPlug::kSwitch)->Set(1.0);
  ByteChunk c;
  ASSERT_TRUE(plug.SerializeState(&c));
  const ByteChunk expected = ChunkOf({0.25, -3.5, 1.0});
  ASSERT_EQ(c.Size(), 24);
  EXPECT_EQ(std::memcmp(c.GetBytes(), expected.GetBytes(), 24), 0);
}

TEST(ParamState, RestoreLimitsValuesAndReplacesNotANumberByTheDefault)
{
  TestPlug plug;
  const ByteChunk c = ChunkOf({-1.0, kNaN, 0.5});
  // Values that are limited or replaced still take up their 8 bytes, so the position returned is
  // 24.
  EXPECT_EQ(plug.UnserializeState(&c, 0), 24);
  EXPECT_EQ(plug.GetParam(TestPlug::kShaped)->Value(), 0.0);
  EXPECT_EQ(plug.GetParam(TestPlug::kLinear)->Value(), 2.0);  // its default
  EXPECT_EQ(plug.GetParam(TestPlug::kSwitch)->Value(), 0.0);  // truncated, not rounded to the step

  // Finite or not, values beyond the range end at the nearer limit: 20 becomes 1, 1e300 becomes 10
  // and minus infinity becomes 0.
  const ByteChunk big = ChunkOf({20.0, 1e300, -std::numeric_limits<double>::infinity()});
  plug.UnserializeState(&big, 0);
  EXPECT_EQ(plug.GetParam(TestPlug::kShaped)->Value(), 1.0);
  EXPECT_EQ(plug.GetParam(TestPlug::kLinear)->Value(), 10.0);
  EXPECT_EQ(plug.GetParam(TestPlug::kSwitch)->Value(), 0.0);
  EXPECT_TRUE(plug.changes.empty()) << "restoring values alone calls no OnParamChange";
}

TEST(ParamState, ValuesWhoseBytesAreMissingKeepTheirCurrentValue)
{
  const ByteChunk full = ChunkOf({0.5, 7.0, 1.0});
  for (int size = 0; size <= 24; ++size)
  {
    TestPlug plug;
    plug.GetParam(TestPlug::kShaped)->Set(0.1);
    plug.GetParam(TestPlug::kLinear)->Set(-1.0);
    plug.GetParam(TestPlug::kSwitch)->Set(0.0);
    ByteChunk part;
    part.PutBytes(full.GetBytes(), size);
    // Counts whole doubles. A size of 15 holds one, so the call returns 8, the first parameter
    // changes, and the 7 bytes left over are ignored.
    const int complete = size / 8;
    EXPECT_EQ(plug.UnserializeState(&part, 0), complete * 8) << size;
    EXPECT_EQ(plug.GetParam(TestPlug::kShaped)->Value(), complete > 0 ? 0.5 : 0.1) << size;
    EXPECT_EQ(plug.GetParam(TestPlug::kLinear)->Value(), complete > 1 ? 7.0 : -1.0) << size;
    EXPECT_EQ(plug.GetParam(TestPlug::kSwitch)->Value(), complete > 2 ? 1.0 : 0.0) << size;
  }
}

TEST(ParamState, BadChunkArgumentsChangeNothing)
{
  TestPlug plug;
  const ByteChunk c = ChunkOf({0.5});
  EXPECT_EQ(plug.UnserializeState(nullptr, 0), -1);
  EXPECT_EQ(plug.UnserializeState(&c, -1), -1);
  // A start equal to the size is no error, as the pass with size 0 above shows; 9 in a chunk of 8
  // bytes lies past the end.
  EXPECT_EQ(plug.UnserializeState(&c, 9), -1);
  EXPECT_EQ(plug.GetParam(TestPlug::kShaped)->Value(), 0.0);
  EXPECT_FALSE(plug.SerializeState(nullptr));
}

TEST(Presets, DefaultPresetsHoldTheCurrentValuesAndRestoreInOrder)
{
  TestPlug plug;
  // MakeDefaultPreset captures the values of the moment, so changing Linear between the two calls
  // makes the presets differ.
  plug.GetParam(TestPlug::kLinear)->Set(4.0);
  ASSERT_TRUE(plug.MakeDefaultPreset("first", 1));
  plug.GetParam(TestPlug::kLinear)->Set(-4.0);
  // A null name is stored as "Empty".
  ASSERT_TRUE(plug.MakeDefaultPreset(nullptr, 1));
  EXPECT_FALSE(plug.MakeDefaultPreset("third", 1)) << "only two presets exist";
  EXPECT_STREQ(plug.GetPresetName(0), "first");
  EXPECT_STREQ(plug.GetPresetName(1), "Empty");
  EXPECT_EQ(plug.GetPresetName(2), nullptr);

  auto* gui = new RecordingGraphics();
  plug.AttachGraphics(gui);
  // Attaching has already pushed three values; they are cleared so that the count below belongs to
  // the restore.
  gui->params.clear();

  ASSERT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.GetParam(TestPlug::kLinear)->Value(), 4.0);
  // Restoring a preset calls OnParamChange for each parameter in index order, whether or not its
  // value changed; UnserializeState alone does not.
  EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
  ASSERT_EQ(gui->params.size(), 3u);
  EXPECT_DOUBLE_EQ(gui->params[1].value, 0.7);  // 4 dB on -10..10
  EXPECT_TRUE(gui->params[1].normalized);

  ASSERT_TRUE(plug.RestorePreset(1));
  EXPECT_EQ(plug.GetParam(TestPlug::kLinear)->Value(), -4.0);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
}

TEST(Presets, UnknownOrUninitialisedPresetsChangeNothing)
{
  TestPlug plug;
  // TestPlug has two preset slots, so 0 and 1 exist but hold nothing yet, while -1 and 2 are out
  // of range.
  for (int idx : {-1, 0, 1, 2})
    EXPECT_FALSE(plug.RestorePreset(idx)) << idx;  // none initialised yet
  ASSERT_TRUE(plug.MakeDefaultPreset("only", 1));
  // The one preset made went into slot 0, so slot 1 is still uninitialised and is refused.
  EXPECT_FALSE(plug.RestorePreset(1));
  EXPECT_FALSE(plug.RestorePreset(2));
  EXPECT_TRUE(plug.changes.empty());
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
}

}  // namespace
