// The host learns of every value the plug-in changes on its own (a preset chosen through the
// controller or the processing call, a state restore that replaces or limits values): after
// each, the host's record of every parameter (what our test host shows and would save) equals
// what the controller reports. The plug-in tells it with restartComponent(kParamValuesChanged)
// on the main thread only, never from inside setParamNormalized; a host without a run loop
// still learns a preset restored by the processing call from its output parameter changes.
#include <limits>
#include <thread>

#include "tests/plugin/PluginFixture.h"

namespace dremolin_test {
namespace {

const ParamID kAllIds[] = {kPresetId,  kHostBypassId, kProcessId,   kOutputId,
                           kDeEsserId, kBypassId,     kOversampleId};

enum class Cause
{
  kPresetThroughController,  // setParamNormalized only
  kPresetThroughProcessing,  // the processing call on another thread, as an audio thread
  kStateLimited,             // values outside their ranges and not numbers
  kStateReplaced,            // plain values
};

struct CauseRow
{
  Cause cause;
  const char* name;
  bool audioThread;  // the change happens on another thread than the host's main
};

const CauseRow kCauses[] = {
    {Cause::kPresetThroughController, "preset through the controller", false},
    {Cause::kPresetThroughProcessing, "preset through the processing call", true},
    {Cause::kStateLimited, "state with values limited or replaced", false},
    {Cause::kStateReplaced, "state with plain values", false},
};

class HostInStep : public PluginTest
{
protected:
  // Host edits that the causes then undo (the host records them as it makes them).
  void Edit()
  {
    for (const ParamChange& c : {ParamChange{kProcessId, 0.5}, ParamChange{kDeEsserId, 0.75},
                                 ParamChange{kOutputId, 0.25}, ParamChange{kOversampleId, 1.0}})
      ASSERT_EQ(plugin->setParameter(c.id, c.value), kResultOk);
    ASSERT_EQ(plugin->flush(vst3host::Plugin::Flush::kNullBuffers), kResultOk);
  }

  void Make(Cause cause)
  {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    switch (cause)
    {
      case Cause::kPresetThroughController:
        ASSERT_EQ(controller()->setParamNormalized(kPresetId, 0.0), kResultOk);
        break;
      case Cause::kPresetThroughProcessing:
      {
        std::thread audio([&] { EXPECT_EQ(FlushChanges(*plugin, {{kPresetId, 0.0}}), kResultOk); });
        audio.join();
        break;
      }
      case Cause::kStateLimited:
        ASSERT_EQ(LoadControllerState(StateBytes({-1.0, 20.0, nan, 2.0, 0.0}, 4, 1)), kResultOk);
        break;
      case Cause::kStateReplaced:
        ASSERT_EQ(LoadControllerState(StateBytes({0.25, -6.0, 15.0, 0.0, 0.0})), kResultOk);
        break;
    }
  }

  void ExpectRecordIsTheControllers(const char* when)
  {
    const auto record = plugin->handler().record();
    for (ParamID id : kAllIds)
    {
      const auto it = record.find(id);
      ASSERT_NE(it, record.end()) << when << ": " << id;
      EXPECT_EQ(it->second, plugin->getNormalized(id)) << when << ": " << id;
    }
  }

  // Restarts asked for so far; every one on this thread and for values only.
  int Restarts()
  {
    int n = 0;
    for (const vst3host::HandlerCall& c : plugin->handler().calls())
      if (c.kind == vst3host::HandlerCall::kRestartComponent)
      {
        EXPECT_EQ(c.thread, std::this_thread::get_id());
        EXPECT_EQ(c.flags, kParamValuesChanged);
        ++n;
      }
    return n;
  }
};

TEST_F(HostInStep, EveryChangeOfThePlugInsOwnReachesTheHostsRecord)
{
  Start();
  for (const CauseRow& row : kCauses)
  {
    SCOPED_TRACE(row.name);
    Edit();
    ExpectRecordIsTheControllers("after the host's edits");
    plugin->handler().clear();
    Make(row.cause);
    if (row.cause == Cause::kPresetThroughController)
    {
      EXPECT_EQ(plugin->getNormalized(kOutputId), 0.5) << "the preset applies at once";
      EXPECT_EQ(Restarts(), 0) << "nothing is called back from inside setParamNormalized";
    }
    // The host's main thread runs its loop until it hears of the change.
    for (int i = 0; i < 200 && Restarts() == 0; ++i)
      module->runLoop().runFor(25);
    EXPECT_EQ(Restarts(), 1);
    ExpectRecordIsTheControllers("after the change");
    // Nothing more comes once the host knows.
    module->runLoop().runFor(200);
    EXPECT_EQ(Restarts(), 1);
  }
}

TEST(HostInStepWithoutRunLoop, APresetTheProcessingCallRestoresComesWithItsOutput)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  module->hostApplication().setRunLoop(nullptr);
  std::string error;
  auto plugin = vst3host::Plugin::createEffect(module, error);
  ASSERT_TRUE(plugin) << error;
  vst3host::StartOptions options;
  ASSERT_TRUE(plugin->start(options, error)) << error;
  EXPECT_EQ(module->runLoop().timerCount(), 0);

  ASSERT_EQ(plugin->setParameter(kDeEsserId, 0.75), kResultOk);
  ASSERT_EQ(plugin->flush(vst3host::Plugin::Flush::kNullBuffers), kResultOk);
  // The host chooses the preset as hosts do: the controller and the next block.
  ASSERT_EQ(plugin->setParameter(kPresetId, 0.0), kResultOk);
  ASSERT_EQ(plugin->flush(vst3host::Plugin::Flush::kZeroChannels), kResultOk);
  double value = -1.0;
  ASSERT_TRUE(plugin->outputChanges().lastValue(kDeEsserId, value));
  EXPECT_EQ(value, 0.0);
  const auto record = plugin->handler().record();
  for (ParamID id : kAllIds)
    EXPECT_EQ(record.at(id), plugin->getNormalized(id)) << id;
  EXPECT_EQ(plugin->handler().count(vst3host::HandlerCall::kRestartComponent), 0);
  module->hostApplication().setRunLoop(&module->runLoop());
}

}  // namespace
}  // namespace dremolin_test
