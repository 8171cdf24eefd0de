// One thread processes audio with automation while another edits parameters, reads them,
// chooses the preset, runs the host's loop and saves and restores the state, as a host's
// audio and main threads do. Run under ThreadSanitizer, it must report no race.
#include <atomic>
#include <thread>

#include "tests/plugin/PluginFixture.h"

namespace dremolin_test {
namespace {

TEST(Threads, AudioAndMainThreadCallsDoNotRace)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  std::string error;
  auto plugin = vst3host::Plugin::createEffect(module, error);
  ASSERT_TRUE(plugin) << error;
  vst3host::StartOptions options;
  options.maxBlock = 256;
  ASSERT_TRUE(plugin->start(options, error)) << error;
  IEditController* controller = plugin->controller();

  constexpr int kBlocks = 400;
  std::atomic<bool> audioDone{false};
  std::thread audio([&] {
    std::vector<float> l(256), r(256), ol(256), orr(256);
    for (int k = 0; k < 256; ++k)
      l[k] = r[k] = 0.2f * static_cast<float>(std::sin(0.05 * k));
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    vst3host::ParameterChanges changes;
    for (int b = 0; b < kBlocks; ++b)
    {
      changes.clear();
      changes.add(static_cast<ParamID>(b % 5), 0, (b % 11) / 10.0);
      if (b % 50 == 0)
        changes.add(kHostBypassId, 0, (b / 50) % 2 ? 1.0 : 0.0);
      if (b % 97 == 0)
        changes.add(kPresetId, 0, 0.0);
      EXPECT_EQ(plugin->process(in, out, 256 - (b % 3) * 50, &changes), kResultOk);
    }
    audioDone = true;
  });

  int rounds = 0;
  while (!audioDone || rounds < 50)
  {
    const ParamID id = static_cast<ParamID>(rounds % 5);
    controller->setParamNormalized(id, (rounds % 7) / 6.0);
    const double v = controller->getParamNormalized(id);
    EXPECT_TRUE(v >= 0.0 && v <= 1.0);
    controller->getParamNormalized(kHostBypassId);
    // The host-side bypass and the preset chosen through the controller, and the host's run
    // loop, where the plug-in tells the host of the values it changed.
    controller->setParamNormalized(kHostBypassId, rounds % 2);
    if (rounds % 13 == 0)
      controller->setParamNormalized(kPresetId, 0.0);
    module->runLoop().runOnce(0);
    String128 text;
    controller->getParamStringByValue(id, v, text);
    vst3host::MemoryStream saved;
    EXPECT_EQ(controller->getState(&saved), kResultOk);
    EXPECT_EQ(saved.data().size(), 44u);
    saved.rewind();
    EXPECT_EQ(controller->setState(&saved), kResultOk);
    ++rounds;
  }
  audio.join();
}

}  // namespace
}  // namespace dremolin_test
