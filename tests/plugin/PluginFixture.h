// Loads the built Dremolin bundle through our test host, as a host does, for the tests of
// the plug-in as a whole.
#pragma once

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/Plugin.h"

namespace dremolin_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kPresetId = 0x70727374;
constexpr ParamID kHostBypassId = 0x62706173;
enum : ParamID
{
  kProcessId = 0,
  kOutputId,
  kDeEsserId,
  kBypassId,
  kOversampleId
};

inline std::shared_ptr<vst3host::Module> LoadBundle()
{
  std::string error;
  auto module = vst3host::Module::load(DREMOLIN_BUNDLE, error);
  EXPECT_TRUE(module) << error;
  return module;
}

// A created and initialised instance (not yet set up for processing).
class PluginTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    module = LoadBundle();
    ASSERT_TRUE(module);
    std::string error;
    plugin = vst3host::Plugin::createEffect(module, error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->controller());
  }
  void TearDown() override
  {
    plugin.reset();
    module.reset();
  }

  // Set up, activated and processing.
  void Start(int channels = 2, bool use64 = false, int maxBlock = 512, double rate = 48000.0)
  {
    vst3host::StartOptions options;
    options.channels = channels;
    options.use64 = use64;
    options.maxBlock = maxBlock;
    options.sampleRate = rate;
    std::string error;
    ASSERT_TRUE(plugin->start(options, error)) << error;
  }

  IEditController* controller() const { return plugin->controller(); }

  // The edit controller's state, as raw bytes.
  std::vector<uint8_t> SaveControllerState(tresult* result = nullptr)
  {
    vst3host::MemoryStream stream;
    const tresult r = controller()->getState(&stream);
    if (result)
      *result = r;
    return stream.data();
  }

  tresult LoadControllerState(const std::vector<uint8_t>& bytes)
  {
    vst3host::MemoryStream stream(bytes);
    return controller()->setState(&stream);
  }

  std::shared_ptr<vst3host::Module> module;
  std::unique_ptr<vst3host::Plugin> plugin;
};

// A parameter change as a host sends it: one point at sample offset 0.
struct ParamChange
{
  ParamID id;
  double value;
};

// Sends the changes in a processing call without audio (kind: which form of it), as hosts
// flush parameters; answers the call's result.
inline tresult FlushChanges(vst3host::Plugin& plugin, std::initializer_list<ParamChange> changes,
                            vst3host::Plugin::Flush kind = vst3host::Plugin::Flush::kNullBuffers)
{
  vst3host::ParameterChanges queue;
  for (const ParamChange& c : changes)
    queue.add(c.id, 0, c.value);
  return plugin.flush(kind, &queue);
}

// Little-endian state bytes: five doubles and an optional 32-bit flag.
inline std::vector<uint8_t> StateBytes(const std::vector<double>& values, int flagBytes = 4,
                                       int32_t flag = 0)
{
  std::vector<uint8_t> out;
  for (double v : values)
  {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
      out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  for (int i = 0; i < flagBytes; ++i)
    out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(flag) >> (8 * i)));
  return out;
}

// A test signal: a few sines and a little noise, the same on every call.
inline std::vector<double> TestSignal(int frames, int channel, double amplitude = 0.3)
{
  std::vector<double> s(frames);
  uint32_t seed = 12345u + 777u * static_cast<uint32_t>(channel);
  for (int k = 0; k < frames; ++k)
  {
    seed = seed * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
    s[k] = amplitude * (std::sin(0.031 * k + channel) + 0.5 * std::sin(0.61 * k)) + noise;
  }
  return s;
}

}  // namespace dremolin_test
