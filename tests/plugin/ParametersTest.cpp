// The parameters the host sees: their order and descriptions, texts both ways, plain values,
// the edit controller's store-only setParamNormalized, and the program list of the presets.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/plugin/PluginFixture.h"
#include "tools/vst3host/Strings.h"

namespace dremolin_test {
namespace {

// Holds the loaded plug-in's answers about its parameters against fixed tables: descriptions,
// texts, plain values, stored values and the program list. The fixture's SetUp gives each test a
// new instance and none calls Start, so everything here must work before any processing set-up.
// The tables are walked row by row, and stored values are read back through getNormalized. Rows of
// one test share the instance, so what an earlier row stored is still there for the next.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct InfoRow
{
  ParamID id;
  const char* title;
  const char* units;
  int32 stepCount;
  double defaultNormalized;
  int32 flags;
};

// The row order is the contract: row i is compared with the host's parameter i. Two rows share the
// title Bypass and differ in id and in kIsBypass. Output defaults to 0.5 because its range runs
// from -12 to 12 dB, which puts 0 dB in the middle.
const InfoRow kInfoRows[] = {
    {kPresetId, "Preset", "", 0, 0.0, ParameterInfo::kIsProgramChange | ParameterInfo::kIsList},
    {kHostBypassId, "Bypass", "", 1, 0.0,
     ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass | ParameterInfo::kIsList},
    {kProcessId, "Process", "%", 0, 0.0, ParameterInfo::kCanAutomate},
    {kOutputId, "Output", "dB", 0, 0.5, ParameterInfo::kCanAutomate},
    {kDeEsserId, "De-Esser", "%", 0, 0.0, ParameterInfo::kCanAutomate},
    {kBypassId, "Bypass", "", 1, 0.0, ParameterInfo::kCanAutomate},
    {kOversampleId, "Oversample", "", 1, 0.0, ParameterInfo::kCanAutomate},
};

using Parameters = PluginTest;

TEST_F(Parameters, TheHostSeesSevenParametersInOrder)
{
  const auto params = plugin->parameters();
  // Fatal, because the loop below takes its bound from params and a longer list would index past
  // the end of kInfoRows.
  ASSERT_EQ(params.size(), std::size(kInfoRows));
  for (std::size_t i = 0; i < params.size(); ++i)
  {
    const InfoRow& row = kInfoRows[i];
    const auto& p = params[i];
    EXPECT_EQ(p.info.id, row.id) << i;
    EXPECT_EQ(p.title, row.title) << i;
    EXPECT_EQ(p.units, row.units) << i;
    EXPECT_EQ(p.info.stepCount, row.stepCount) << i;
    EXPECT_DOUBLE_EQ(p.info.defaultNormalizedValue, row.defaultNormalized) << i;
    EXPECT_EQ(p.info.flags, row.flags) << i;
    EXPECT_EQ(p.info.unitId, kRootUnitId) << i;
  }
  ParameterInfo info;
  EXPECT_NE(controller()->getParameterInfo(-1, info), kResultOk);
  EXPECT_NE(controller()->getParameterInfo(7, info), kResultOk);
}

TEST_F(Parameters, AfterInitialisationEveryValueIsItsDefault)
{
  for (const InfoRow& row : kInfoRows)
    EXPECT_DOUBLE_EQ(plugin->getNormalized(row.id), row.defaultNormalized) << row.title;
}

struct TextRow
{
  ParamID id;
  double normalized;
  const char* text;
};

TEST_F(Parameters, TextsOfValues)
{
  // Output is -12 + 24 * n and De-Esser 60 * n, so 0.123 reads 7.38; the Process rows fit n
  // squared, 0.5 giving 0.25. At 0.5 the two bypasses part: kBypassId is already on, kHostBypassId
  // still off. Output at 1.7 and -3.0 shows that values out of range are limited to the ends.
  const TextRow rows[] = {
      {kProcessId, 0.5, "0.25"},   {kProcessId, 1.0, "1.00"},   {kOutputId, 0.0, "-12.00"},
      {kOutputId, 0.5, "0.00"},    {kOutputId, 1.0, "12.00"},   {kDeEsserId, 0.5, "30.00"},
      {kDeEsserId, 0.123, "7.38"}, {kBypassId, 0.0, "0"},       {kBypassId, 0.5, "1"},
      {kOversampleId, 1.0, "1"},   {kHostBypassId, 0.0, "off"}, {kHostBypassId, 1.0, "on"},
      {kHostBypassId, 0.5, "off"}, {kPresetId, 0.0, "-"},       {kPresetId, 1.0, "-"},
      {kOutputId, 1.7, "12.00"},   {kOutputId, -3.0, "-12.00"},
  };
  for (const TextRow& row : rows)
  {
    tresult r = kResultFalse;
    EXPECT_EQ(plugin->valueText(row.id, row.normalized, &r), row.text)
        << row.id << " " << row.normalized;
    EXPECT_EQ(r, kResultOk);
  }
  for (ParamID id : {ParamID(5), ParamID(99), ParamID(0xFFFFFFFF)})
  {
    tresult r = kResultOk;
    plugin->valueText(id, 0.5, &r);
    EXPECT_EQ(r, kResultFalse) << id;
  }
  tresult r = kResultOk;
  plugin->valueText(kOutputId, kNaN, &r);
  EXPECT_EQ(r, kResultFalse);
}

struct ParseRow
{
  ParamID id;
  const char* text;
  bool ok;
  double normalized;
};

TEST_F(Parameters, ValuesOfTexts)
{
  // The way back: 6 dB is (6 + 12) / 24 = 0.75, 15 % is 15 / 60 = 0.25, and -30 is limited to the
  // lower end. A trailing unit is accepted, but empty text, unknown words, "nan" and preset number
  // 7 are refused.
  const ParseRow rows[] = {
      {kOutputId, "0.00", true, 0.5},     {kOutputId, "6", true, 0.75},
      {kOutputId, "-30", true, 0.0},      {kProcessId, "0.25", true, 0.5},
      {kDeEsserId, "15 %", true, 0.25},   {kBypassId, "1", true, 1.0},
      {kHostBypassId, "on", true, 1.0},   {kHostBypassId, "off", true, 0.0},
      {kHostBypassId, "1", true, 1.0},    {kPresetId, "-", true, 0.0},
      {kPresetId, "0", true, 0.0},        {kOutputId, "loud", false, 0},
      {kOutputId, "", false, 0},          {kOutputId, "nan", false, 0},
      {kHostBypassId, "maybe", false, 0}, {kPresetId, "7", false, 0},
      {kPresetId, "Jazz", false, 0},      {99, "1", false, 0},
  };
  for (const ParseRow& row : rows)
  {
    double n = -1.0;
    EXPECT_EQ(plugin->valueFromText(row.id, row.text, n), row.ok) << row.id << " " << row.text;
    if (row.ok)
    {
      EXPECT_DOUBLE_EQ(n, row.normalized) << row.id << " " << row.text;
    }
  }
  // Parsing stores nothing.
  EXPECT_EQ(plugin->getNormalized(kOutputId), 0.5);
  // Rows above turned texts of both ids into other values, 0.75 and 1.0, so a parser that stored
  // its result would show here.
  EXPECT_EQ(plugin->getNormalized(kHostBypassId), 0.0);
}

TEST_F(Parameters, AHostTextIsReadToItsHundredAndTwentyEighthUnitAndNoFurther)
{
  // Host buffers are String128: 128 units on the heap, here without a terminating zero.
  struct Row
  {
    const char* name;
    std::u16string text;  // padded with blanks to 128 units
    tresult result;
    double normalized;
  };
  // Rows two and four put the deciding character in unit 128: missing it would lose the number or
  // accept a "6" followed by junk. The euro sign takes three bytes in UTF-8, so the third row
  // grows to 384 bytes in that encoding.
  const Row rows[] = {
      {"number first", u"6", kResultOk, 0.75},
      {"number in the last unit", std::u16string(127, u' ') + u"6", kResultOk, 0.75},
      {"three-byte characters throughout", std::u16string(128, u'\u20AC'), kResultFalse, 0},
      {"not a number in the last unit", u"6" + std::u16string(126, u' ') + u"x", kResultFalse, 0},
  };
  for (const Row& row : rows)
  {
    // Exactly 128 units with nothing after them, so reading on would leave the allocation; the row
    // texts must not be longer than that either.
    std::vector<char16_t> buffer(128, u' ');
    std::copy(row.text.begin(), row.text.end(), buffer.begin());
    double n = -1.0;
    EXPECT_EQ(controller()->getParamValueByString(kOutputId, buffer.data(), n), row.result)
        << row.name;
    if (row.result == kResultOk)
    {
      EXPECT_EQ(n, row.normalized) << row.name;
    }
  }
}

TEST_F(Parameters, PlainValuesAreRealValues)
{
  struct Row
  {
    ParamID id;
    double normalized;
    double plain;
  };
  const Row rows[] = {{kProcessId, 0.5, 0.25}, {kOutputId, 0.25, -6.0},   {kDeEsserId, 1.0, 60.0},
                      {kBypassId, 0.5, 1.0},   {kHostBypassId, 1.0, 1.0}, {kHostBypassId, 0.0, 0.0},
                      {kPresetId, 0.7, 0.0}};
  for (const Row& row : rows)
  {
    EXPECT_DOUBLE_EQ(plugin->toPlain(row.id, row.normalized), row.plain) << row.id;
    // These two lose information on the way to plain: 0.5 becomes 1.0 and 0.7 becomes 0.0, so the
    // old normalized value can't come back.
    if (row.id != kBypassId && row.id != kPresetId)
    {
      EXPECT_DOUBLE_EQ(plugin->toNormalized(row.id, row.plain), row.normalized) << row.id;
    }
  }
  EXPECT_DOUBLE_EQ(plugin->toNormalized(kOutputId, 40.0), 1.0);
  EXPECT_TRUE(std::isfinite(plugin->toPlain(kOutputId, kNaN)));
  EXPECT_TRUE(std::isfinite(plugin->toNormalized(kOutputId, kNaN)));
}

TEST_F(Parameters, SetParamNormalizedOnlyStores)
{
  plugin->handler().clear();
  EXPECT_EQ(controller()->setParamNormalized(kOutputId, 0.75), kResultOk);
  EXPECT_EQ(plugin->getNormalized(kOutputId), 0.75);
  EXPECT_EQ(controller()->setParamNormalized(kDeEsserId, 3.0), kResultOk);
  EXPECT_EQ(plugin->getNormalized(kDeEsserId), 1.0);
  EXPECT_EQ(controller()->setParamNormalized(kProcessId, -1.0), kResultOk);
  EXPECT_EQ(plugin->getNormalized(kProcessId), 0.0);
  // Not a number is answered with kResultOk yet leaves the 0.75 from above in place.
  EXPECT_EQ(controller()->setParamNormalized(kOutputId, kNaN), kResultOk);
  EXPECT_EQ(plugin->getNormalized(kOutputId), 0.75);

  // The host-side bypass is stored at once as well.
  struct BypassRow
  {
    double value;
    double after;
  };
  // The order matters, since each row starts from what the last one stored: NaN expects 1.0
  // because the first row switched the bypass on. The switch point lies between 0.5, still off,
  // and 0.51, on.
  const BypassRow bypassRows[] = {{1.0, 1.0}, {kNaN, 1.0}, {0.5, 0.0}, {0.51, 1.0}, {-2.0, 0.0}};
  for (const BypassRow& row : bypassRows)
  {
    EXPECT_EQ(controller()->setParamNormalized(kHostBypassId, row.value), kResultOk) << row.value;
    EXPECT_EQ(plugin->getNormalized(kHostBypassId), row.after) << row.value;
  }

  for (ParamID id : {ParamID(5), ParamID(1000)})
    EXPECT_EQ(controller()->setParamNormalized(id, 1.0), kResultFalse) << id;
  EXPECT_TRUE(plugin->handler().calls().empty()) << "never calls back into the host";
}

TEST_F(Parameters, ThePresetsAreOneProgramListOfTheRootUnit)
{
  IUnitInfo* units = queryInterfaceOf<IUnitInfo>(plugin->component());
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo unit;
  ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, kRootUnitId);
  EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
  EXPECT_NE(unit.programListId, kNoProgramListId);
  // The refused call gets the same struct, and its programListId is compared with the list's id
  // below, so the refusal must leave that field as it was.
  EXPECT_NE(units->getUnitInfo(1, unit), kResultOk);

  ASSERT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo list;
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.programCount, 1);
  EXPECT_EQ(list.id, unit.programListId);
  String128 name;
  ASSERT_EQ(units->getProgramName(list.id, 0, name), kResultOk);
  EXPECT_EQ(vst3host::toUtf8(name, 128), "-");
  EXPECT_NE(units->getProgramName(list.id, 1, name), kResultOk);
  EXPECT_NE(units->getProgramName(list.id + 1, 0, name), kResultOk);
  units->release();
}

}  // namespace
}  // namespace dremolin_test
