// The 44-byte state through the edit controller, as hosts save and restore it, and what a
// short, long, garbled or failing stream does.
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/plugin/PluginFixture.h"

namespace dremolin_test {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using State = PluginTest;

// Host-side bypass on through the processing call, as a host sends its bypass parameter.
void SetHostBypass(vst3host::Plugin& plugin, bool on)
{
  ASSERT_EQ(FlushChanges(plugin, {{kHostBypassId, on ? 1.0 : 0.0}}), kResultOk);
}

// One block of a test signal comes out as it went in (stereo, 32 bits).
void ExpectInputPassesUntouched(vst3host::Plugin& plugin)
{
  const auto signal = TestSignal(256, 0);
  std::vector<float> l(signal.begin(), signal.end()), r(l), outL(256), outR(256);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {outL.data(), outR.data()};
  ASSERT_EQ(plugin.process(in, out, 256), kResultOk);
  EXPECT_EQ(outL, l);
  EXPECT_EQ(outR, r);
}

TEST_F(State, RightAfterInitialisationTheStateIs44ZeroBytes)
{
  tresult r = kResultFalse;
  const auto bytes = SaveControllerState(&r);
  EXPECT_EQ(r, kResultOk);
  EXPECT_EQ(bytes, std::vector<uint8_t>(44, 0));
}

TEST_F(State, TheComponentsOwnStateCallsCarryNothing)
{
  vst3host::MemoryStream stream;
  EXPECT_EQ(plugin->component()->getState(&stream), kNotImplemented);
  EXPECT_TRUE(stream.data().empty());
  vst3host::MemoryStream in(StateBytes({1, 12, 60, 1, 1}));
  EXPECT_EQ(plugin->component()->setState(&in), kNotImplemented);
  vst3host::MemoryStream in2(StateBytes({1, 12, 60, 1, 1}));
  EXPECT_EQ(controller()->setComponentState(&in2), kNotImplemented);
  EXPECT_EQ(SaveControllerState(), std::vector<uint8_t>(44, 0));
}

TEST_F(State, SavedBytesAreTheRealValuesAndTheHostBypassFlag)
{
  Start();
  ASSERT_EQ(FlushChanges(*plugin,
                         {{kProcessId, 0.5},
                          {kOutputId, 0.25},
                          {kDeEsserId, 1.0},
                          {kBypassId, 1.0},
                          {kOversampleId, 0.7},
                          {kHostBypassId, 0.9}},
                         vst3host::Plugin::Flush::kZeroChannels),
            kResultOk);
  EXPECT_EQ(SaveControllerState(), StateBytes({0.25, -6.0, 60.0, 1.0, 1.0}, 4, 1));
}

// Restores the leading `size` bytes of a state over an instance whose values and host-side
// bypass were set first to other values.
struct TruncationRow
{
  int size;
  tresult result;
  int valuesApplied;  // leading parameters taken from the new state
  bool bypassAfter;
};

TEST_F(State, ShortAndLongStatesApplyWhatIsWhole)
{
  const std::vector<double> before = {0.5, 6.0, 30.0, 1.0, 1.0};
  const std::vector<double> next = {0.25, -6.0, 10.0, 0.0, 0.0};
  std::vector<uint8_t> nextBytes = StateBytes(next, 4, 0);
  for (int i = 0; i < 56; ++i)
    nextBytes.push_back(static_cast<uint8_t>(0xA5 ^ i));  // bytes past the state: ignored

  const TruncationRow rows[] = {
      {0, kResultFalse, 0, true}, {20, kResultFalse, 2, true}, {39, kResultFalse, 4, true},
      {40, kResultOk, 5, false},  {43, kResultFalse, 5, true}, {44, kResultOk, 5, false},
      {100, kResultOk, 5, false},
  };
  for (const TruncationRow& row : rows)
  {
    ASSERT_EQ(LoadControllerState(StateBytes(before, 4, 1)), kResultOk);
    const std::vector<uint8_t> part(nextBytes.begin(), nextBytes.begin() + row.size);
    EXPECT_EQ(LoadControllerState(part), row.result) << row.size << " bytes";
    std::vector<double> expected = before;
    for (int i = 0; i < row.valuesApplied; ++i)
      expected[i] = next[i];
    EXPECT_EQ(SaveControllerState(), StateBytes(expected, 4, row.bypassAfter ? 1 : 0))
        << row.size << " bytes";
  }
}

TEST_F(State, ValuesOutOfRangeAreLimitedAndNotANumberBecomesTheDefault)
{
  struct Row
  {
    std::vector<double> in;
    std::vector<double> stored;
  };
  const Row rows[] = {
      {{-1.0, 20.0, 61.0, 2.0, -3.0}, {0.0, 12.0, 60.0, 1.0, 0.0}},
      {{kNaN, kNaN, kNaN, kNaN, kNaN}, {0.0, 0.0, 0.0, 0.0, 0.0}},
      {{kInf, -kInf, 1e308, -1e308, 0.5}, {1.0, -12.0, 60.0, 0.0, 0.0}},
      {{0.123456789, -0.5, 59.999, 0.25, 0.75}, {0.123456789, -0.5, 59.999, 0.0, 0.0}},
  };
  for (const Row& row : rows)
  {
    ASSERT_EQ(LoadControllerState(StateBytes({0.5, 6.0, 30.0, 1.0, 1.0})), kResultOk);
    EXPECT_EQ(LoadControllerState(StateBytes(row.in, 4, 0x7F7F7F7F)), kResultOk);
    EXPECT_EQ(SaveControllerState(), StateBytes(row.stored, 4, 1));
  }
}

TEST_F(State, NullStreamsAreRefusedAndChangeNothing)
{
  ASSERT_EQ(LoadControllerState(StateBytes({0.5, 6.0, 30.0, 1.0, 1.0}, 4, 1)), kResultOk);
  EXPECT_EQ(controller()->setState(nullptr), kInvalidArgument);
  EXPECT_EQ(controller()->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(SaveControllerState(), StateBytes({0.5, 6.0, 30.0, 1.0, 1.0}, 4, 1));
}

TEST_F(State, AStreamThatRefusesTheBytesIsAFailedSave)
{
  vst3host::MemoryStream refusing;
  refusing.setRefuseWrites(true);
  EXPECT_EQ(controller()->getState(&refusing), kResultFalse);
}

TEST_F(State, AFailingFlagReadKeepsTheValuesAndTheBypass)
{
  SetHostBypass(*plugin, true);
  vst3host::MemoryStream stream(StateBytes({1.0, 12.0, 60.0, 0.0, 1.0}, 0));
  stream.setShortReadResult(kResultFalse);
  EXPECT_EQ(controller()->setState(&stream), kResultFalse);
  EXPECT_EQ(SaveControllerState(), StateBytes({1.0, 12.0, 60.0, 0.0, 1.0}, 4, 1));
}

TEST_F(State, SaveLoadSaveGivesTheSameBytesAndLoadingTwiceChangesNothing)
{
  Start(2, true);
  ASSERT_EQ(FlushChanges(*plugin, {{kProcessId, 0.37},
                                   {kOutputId, 0.61},
                                   {kDeEsserId, 0.2},
                                   {kOversampleId, 1.0},
                                   {kHostBypassId, 1.0}}),
            kResultOk);
  const vst3host::State saved = plugin->saveState();
  ASSERT_EQ(saved.controllerResult, kResultOk);
  ASSERT_EQ(saved.controller.size(), 44u);

  std::string error;
  auto other = vst3host::Plugin::createEffect(module, error);
  ASSERT_TRUE(other) << error;
  vst3host::StartOptions options;  // 32-bit this time
  ASSERT_TRUE(other->start(options, error)) << error;
  for (int pass = 0; pass < 2; ++pass)
  {
    const vst3host::LoadStateResult loaded = other->loadState(saved);
    EXPECT_EQ(loaded.controller, kResultOk);
    const vst3host::State again = other->saveState();
    EXPECT_EQ(again.controller, saved.controller) << "pass " << pass;
  }
  for (ParamID id : {ParamID(kProcessId), ParamID(kOutputId), ParamID(kDeEsserId),
                     ParamID(kBypassId), ParamID(kOversampleId), kHostBypassId})
    EXPECT_EQ(other->getNormalized(id), plugin->getNormalized(id)) << id;
}

TEST_F(State, TheHostBypassSurvivesSaveLoadAndANewSetUp)
{
  Start();
  SetHostBypass(*plugin, true);
  const vst3host::State saved = plugin->saveState();

  std::string error;
  auto other = vst3host::Plugin::createEffect(module, error);
  ASSERT_TRUE(other) << error;
  other->loadState(saved);  // before any set-up, as hosts restore a project
  vst3host::StartOptions options;
  ASSERT_TRUE(other->start(options, error)) << error;
  EXPECT_EQ(other->getNormalized(kHostBypassId), 1.0);

  // A bypassed instance hands its input on untouched.
  ExpectInputPassesUntouched(*other);

  // Another block size or rate keeps the bypass the host set and saved.
  other->stop();
  ASSERT_EQ(other->setupProcessing(96000.0, 1024, false), kResultOk);
  EXPECT_EQ(other->getNormalized(kHostBypassId), 1.0);
}

// The host-side bypass set through the edit controller, in the order of the SDK validator's
// bypass persistence check: set in the controller and sent with a block without buffers, both
// states saved as a preset file keeps them, set off the same way, the states restored.
TEST_F(State, TheHostBypassSetInTheControllerIsKeptAndRestored)
{
  Start();
  ASSERT_EQ(plugin->setParameter(kHostBypassId, 1.0), kResultOk);
  // Before any block: the controller and the state follow at once (a host may save now).
  EXPECT_EQ(plugin->getNormalized(kHostBypassId), 1.0);
  EXPECT_EQ(SaveControllerState(), StateBytes({0, 0, 0, 0, 0}, 4, 1));
  ASSERT_EQ(plugin->flush(vst3host::Plugin::Flush::kNullBuffers), kResultOk);
  const vst3host::State preset = plugin->saveState();
  ASSERT_EQ(preset.controllerResult, kResultOk);

  ASSERT_EQ(plugin->setParameter(kHostBypassId, 0.0), kResultOk);
  ASSERT_EQ(plugin->flush(vst3host::Plugin::Flush::kNullBuffers), kResultOk);
  ASSERT_EQ(plugin->getNormalized(kHostBypassId), 0.0);

  EXPECT_EQ(plugin->loadState(preset).controller, kResultOk);
  EXPECT_EQ(plugin->getNormalized(kHostBypassId), 1.0);
  EXPECT_EQ(SaveControllerState(), StateBytes({0, 0, 0, 0, 0}, 4, 1));
  // The audio follows: the input passes untouched.
  ExpectInputPassesUntouched(*plugin);
}

// A fresh instance restored from these state bytes, then 4096 frames of signal through it;
// the output of both channels, one after the other.
std::vector<float> RenderRestored(std::shared_ptr<vst3host::Module> module,
                                  const std::vector<uint8_t>& state)
{
  std::string error;
  auto p = vst3host::Plugin::createEffect(module, error);
  EXPECT_TRUE(p) << error;
  if (!p)
    return {};
  vst3host::MemoryStream stream(state);
  EXPECT_EQ(p->controller()->setState(&stream), kResultOk);
  EXPECT_TRUE(p->start(vst3host::StartOptions(), error)) << error;
  constexpr int kFrames = 4096, kBlock = 512;
  const std::vector<double> l = TestSignal(kFrames, 0), r = TestSignal(kFrames, 1);
  std::vector<float> in[2] = {{l.begin(), l.end()}, {r.begin(), r.end()}};
  std::vector<float> out(2 * kFrames);
  for (int pos = 0; pos < kFrames; pos += kBlock)
  {
    float* i[2] = {in[0].data() + pos, in[1].data() + pos};
    float* o[2] = {out.data() + pos, out.data() + kFrames + pos};
    EXPECT_EQ(p->process(i, o, kBlock), kResultOk);
  }
  return out;
}

TEST_F(State, AFractionOfAWholeNumberedParameterBecomesTheWholeNumberItActsAs)
{
  // Bypass and Oversample from a stored state: text, stored bytes and audio all take the
  // value truncated toward zero, the way the audio has always taken it.
  struct Row
  {
    double bypass, oversample;  // as stored
    double whole[2];            // as they act
  };
  const Row rows[] = {
      {0.5, 0.999, {0.0, 0.0}},
      {0.999, 0.5, {0.0, 0.0}},
      {0.25, 1.0, {0.0, 1.0}},
      {1.0, 0.75, {1.0, 0.0}},
  };
  const std::vector<double> others = {0.8, -3.0, 20.0};
  const auto signal = RenderRestored(module, StateBytes({0, 0, 0, 1.0, 0}));  // the input itself
  for (const Row& row : rows)
  {
    SCOPED_TRACE(testing::Message()
                 << "Bypass " << row.bypass << ", Oversample " << row.oversample);
    std::vector<double> stored = others, whole = others;
    stored.insert(stored.end(), {row.bypass, row.oversample});
    whole.insert(whole.end(), {row.whole[0], row.whole[1]});

    ASSERT_EQ(LoadControllerState(StateBytes(stored)), kResultOk);
    const ParamID ids[2] = {kBypassId, kOversampleId};
    for (int k = 0; k < 2; ++k)
    {
      const double n = plugin->getNormalized(ids[k]);
      EXPECT_EQ(n, row.whole[k]) << ids[k];
      EXPECT_EQ(plugin->valueText(ids[k], n), row.whole[k] == 1.0 ? "1" : "0") << ids[k];
    }
    EXPECT_EQ(SaveControllerState(), StateBytes(whole));

    const auto fromFraction = RenderRestored(module, StateBytes(stored));
    EXPECT_TRUE(fromFraction == RenderRestored(module, StateBytes(whole)))
        << "sounds as the whole numbers do";
    EXPECT_EQ(fromFraction == signal, row.whole[0] == 1.0)
        << "the input passes through only when on";
  }
}

TEST_F(State, ControllerCallsComingFirstAreKeptThroughTheComponentsCalls)
{
  // A fresh instance: the edit controller is restored and edited before the component hears
  // of the state and before any processing set-up.
  const auto bytes = StateBytes({0.64, -3.0, 12.5, 1.0, 0.0}, 4, 1);
  ASSERT_EQ(LoadControllerState(bytes), kResultOk);
  EXPECT_EQ(controller()->setParamNormalized(kOversampleId, 1.0), kResultOk);
  vst3host::MemoryStream componentState;
  EXPECT_EQ(plugin->component()->setState(&componentState), kNotImplemented);
  vst3host::MemoryStream componentState2;
  EXPECT_EQ(controller()->setComponentState(&componentState2), kNotImplemented);
  Start(1, true);
  EXPECT_EQ(SaveControllerState(), StateBytes({0.64, -3.0, 12.5, 1.0, 1.0}, 4, 1));
}

}  // namespace
}  // namespace dremolin_test
