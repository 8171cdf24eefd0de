// The processing call as hosts make it: parameter changes (last point, flushes without
// audio), the host-side bypass, 32 and 64 bits, mono, in place, any block length.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/plugin/PluginFixture.h"

namespace dremolin_test {
namespace {

using Process = PluginTest;

// Channel buffers of one sample type, with pointer arrays for the host calls.
template <typename T>
struct Channels
{
  // Fills data completely before taking any pointer. ptrs then points into those buffers: copying
  // the struct would leave the copy's pointers on the original, and resizing a channel could leave
  // them dangling. The signal for channel c is the same in each instance, which lets tests compare
  // separate runs.
  Channels(int channels, int frames, bool signal)
  {
    for (int c = 0; c < channels; ++c)
    {
      const auto s = TestSignal(frames, c);
      data.emplace_back(frames);
      for (int k = 0; k < frames; ++k)
        data[c][k] = signal ? static_cast<T>(s[k]) : T(0);
    }
    for (auto& ch : data)
      ptrs.push_back(ch.data());
  }
  std::vector<std::vector<T>> data;
  std::vector<T*> ptrs;
};

// Runs `frames` frames through the plug-in in blocks of the given lengths (cycled).
template <typename T>
void RunBlocks(vst3host::Plugin& plugin, Channels<T>& in, Channels<T>& out, int frames,
               const std::vector<int>& blocks)
{
  // Moves both pointer sets forward by pos and cuts the last block to what is left: 5000 frames in
  // blocks of 512 are nine full blocks and one of 392. blocks must be non-empty with positive
  // lengths, since a list of zeros would never advance. in and out may be the same object for
  // in-place runs.
  int pos = 0;
  for (std::size_t b = 0; pos < frames; ++b)
  {
    const int n = std::min(blocks[b % blocks.size()], frames - pos);
    std::vector<T*> i, o;
    for (auto* p : in.ptrs)
      i.push_back(p + pos);
    for (auto* p : out.ptrs)
      o.push_back(p + pos);
    ASSERT_EQ(plugin.process(i.data(), o.data(), n), kResultOk);
    pos += n;
  }
}

// Sets the effect to work audibly (Process half-way, a little de-essing, a gain).
void Engage(vst3host::Plugin& plugin)
{
  // Goes out as a flush without audio, so the values are in place before the first block. An
  // Output of 0.6 is -12 + 24 * 0.6 = 2.4 dB of gain.
  ASSERT_EQ(FlushChanges(plugin, {{kProcessId, 0.6}, {kDeEsserId, 0.4}, {kOutputId, 0.6}}),
            kResultOk);
}

// A processing call on one input and one output bus.
ProcessData OneBusEachWay(int32 sampleSize, int32 frames, AudioBusBuffers* in, AudioBusBuffers* out)
{
  // Zeroed first, so parameter changes, events and context stay null unless the test sets them.
  // The buses are only pointed to and must outlive the call.
  ProcessData data{};
  data.symbolicSampleSize = sampleSize;
  data.numSamples = frames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = in;
  data.outputs = out;
  return data;
}

TEST_F(Process, OnlyTheLastPointOfAQueueCountsAndBadValuesAreHandled)
{
  Start();
  vst3host::ParameterChanges changes;
  changes.add(kOutputId, 0, 0.1);
  changes.add(kOutputId, 100, 0.8);
  changes.add(kDeEsserId, 0, 1.7);
  changes.add(kProcessId, 3, 0.4);
  // The last point of the queue decides even when it is unusable: the 0.4 before it is not taken
  // instead, and Process keeps its default 0.0.
  changes.add(kProcessId, 5, std::numeric_limits<double>::quiet_NaN());
  changes.add(5, 0, 1.0);           // no such parameter
  changes.add(0x12345678, 0, 0.3);  // nor this
  Channels<float> in(2, 128, true), out(2, 128, false);
  ASSERT_EQ(plugin->process(in.ptrs.data(), out.ptrs.data(), 128, &changes), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->getNormalized(kOutputId), 0.8);
  EXPECT_EQ(plugin->getNormalized(kDeEsserId), 1.0);
  EXPECT_EQ(plugin->getNormalized(kProcessId), 0.0) << "not a number is ignored";
}

TEST_F(Process, FlushesWithoutAudioApplyTheChanges)
{
  Start();
  const vst3host::Plugin::Flush kinds[] = {vst3host::Plugin::Flush::kNullBuffers,
                                           vst3host::Plugin::Flush::kZeroChannels,
                                           vst3host::Plugin::Flush::kZeroFrames};
  // Gives each kind its own target, 0.1, 0.3 and 0.5, so a flush that did nothing would leave the
  // previous value and fail.
  double value = 0.1;
  for (auto kind : kinds)
  {
    EXPECT_EQ(FlushChanges(*plugin, {{kOutputId, value}}, kind), kResultOk);
    EXPECT_DOUBLE_EQ(plugin->getNormalized(kOutputId), value);
    value += 0.2;
  }
}

TEST_F(Process, ABlockWithoutSamplesOrChannelBuffersTouchesNoBuffer)
{
  Start(2, true);
  // Input and output share these buffers, so a changed sample on either side would replace a 7.0
  // and show at the end.
  std::vector<double> l(64, 7.0), r(64, 7.0);
  double* chans[2] = {l.data(), r.data()};
  // The braces reach the union's first member, the 32-bit pointer; the 64-bit one is assigned by
  // name afterwards.
  AudioBusBuffers inBus{2, 0, {nullptr}};
  inBus.channelBuffers64 = chans;
  AudioBusBuffers outBus{2, 0, {nullptr}};
  outBus.channelBuffers64 = chans;
  vst3host::ParameterChanges changes;
  changes.add(kDeEsserId, 0, 0.5);

  ProcessData data = OneBusEachWay(kSample64, 0, &inBus, &outBus);
  data.inputParameterChanges = &changes;
  EXPECT_EQ(plugin->processData(data), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->getNormalized(kDeEsserId), 0.5);

  // Samples announced, but no channel buffers on the output bus.
  AudioBusBuffers noBuffers{2, 0, {nullptr}};
  data.numSamples = 64;
  data.outputs = &noBuffers;
  EXPECT_EQ(plugin->processData(data), kResultOk);
  EXPECT_EQ(l, std::vector<double>(64, 7.0));
  EXPECT_EQ(r, std::vector<double>(64, 7.0));
}

TEST_F(Process, TheHostBypassPassesTheInputThroughAndItsSilence)
{
  for (bool use64 : {false, true})
    for (int channels : {1, 2})
    {
      SCOPED_TRACE(testing::Message() << (use64 ? "64" : "32") << " bits, " << channels);
      // Replaces the instance by hand so each combination starts fresh. gtest's own SetUp ran
      // before the first pass, and its TearDown after the last finds both pointers already empty,
      // which reset() accepts.
      SetUp();
      Start(channels, use64);
      Engage(*plugin);
      vst3host::ParameterChanges changes;
      // Arrives with the block it applies to and must hold from its first sample: the output is
      // compared exactly, with no fade allowed, although Engage has set a gain and de-essing.
      changes.add(kHostBypassId, 0, 1.0);
      if (use64)
      {
        Channels<double> in(channels, 300, true), out(channels, 300, false);
        ASSERT_EQ(plugin->process(in.ptrs.data(), out.ptrs.data(), 300, &changes), kResultOk);
        EXPECT_EQ(out.data, in.data);
      }
      else
      {
        Channels<float> in(channels, 300, true), out(channels, 300, false);
        ASSERT_EQ(plugin->process(in.ptrs.data(), out.ptrs.data(), 300, &changes), kResultOk);
        EXPECT_EQ(out.data, in.data);
      }
      EXPECT_EQ(plugin->getNormalized(kHostBypassId), 1.0);
      TearDown();
    }
}

TEST_F(Process, SilenceFlagsAreSetOnlyWhenTheOutputIsKnownToBeSilent)
{
  Start(2, true);
  std::vector<double> inL(32, 0.0), inR(32, 0.5), outL(32), outR(32);
  double* ins[2] = {inL.data(), inR.data()};
  double* outs[2] = {outL.data(), outR.data()};
  AudioBusBuffers inBus{2, 0x1, {nullptr}};
  inBus.channelBuffers64 = ins;
  // The output starts with both flags raised, so the zero expected below proves the plug-in
  // cleared them. Without the host-side bypass, even the flagged silent left input is not reported
  // as silent output.
  AudioBusBuffers outBus{2, 0x3, {nullptr}};
  outBus.channelBuffers64 = outs;
  ProcessData data = OneBusEachWay(kSample64, 32, &inBus, &outBus);
  ASSERT_EQ(plugin->processData(data), kResultOk);
  EXPECT_EQ(outBus.silenceFlags, 0u);

  vst3host::ParameterChanges changes;
  changes.add(kHostBypassId, 0, 1.0);
  data.inputParameterChanges = &changes;
  outBus.silenceFlags = 0;
  ASSERT_EQ(plugin->processData(data), kResultOk);
  EXPECT_EQ(outBus.silenceFlags, 0x1u) << "the silent left input stays silent";
}

TEST_F(Process, ThirtyTwoBitOutputIsTheSixtyFourBitOutputRounded)
{
  const int frames = 4096;
  Channels<double> in64(2, frames, true);
  for (auto& ch : in64.data)  // samples a float can hold exactly
    for (double& s : ch)
      s = static_cast<float>(s);
  // Built from the same signal with the same rounding to float, so both runs start from identical
  // sample values.
  Channels<float> in32(2, frames, true);
  Channels<double> out64(2, frames, false);
  Channels<float> out32(2, frames, false);

  Start(2, true);
  Engage(*plugin);
  RunBlocks(*plugin, in64, out64, frames, {512});
  // A new instance, so nothing the first run left in the plug-in reaches the second.
  TearDown();
  SetUp();
  Start(2, false);
  Engage(*plugin);
  RunBlocks(*plugin, in32, out32, frames, {512});

  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < frames; ++k)
      ASSERT_EQ(out32.data[c][k], static_cast<float>(out64.data[c][k])) << c << " " << k;
}

TEST_F(Process, BlockLengthsAndInPlaceBuffersDoNotChangeTheOutput)
{
  const int frames = 5000;
  Channels<double> in(2, frames, true);
  Start(2, true);
  Engage(*plugin);
  Channels<double> reference(2, frames, false);
  RunBlocks(*plugin, in, reference, frames, {512});

  struct Case
  {
    std::vector<int> blocks;
    bool inPlace;
  };
  // The first list adds up to 1198 frames, so it runs four times and then 1, 7, 64 and a 511 cut
  // to 136 to reach 5000. No length exceeds the 512 that Start sets up.
  const Case cases[] = {{{1, 7, 64, 511, 512, 100, 3}, false}, {{512}, true}, {{33, 480}, true}};
  for (const Case& c : cases)
  {
    TearDown();
    SetUp();
    Start(2, true);
    Engage(*plugin);
    Channels<double> out(2, frames, false);
    if (c.inPlace)
    {
      // Copies samples into channels of equal length, so their buffers stay where they are and the
      // pointers in out.ptrs remain good.
      out.data = in.data;
      RunBlocks(*plugin, out, out, frames, c.blocks);
    }
    else
    {
      RunBlocks(*plugin, in, out, frames, c.blocks);
    }
    EXPECT_EQ(out.data, reference.data) << "in place: " << c.inPlace;
  }
}

TEST_F(Process, ABlockLongerThanTheMaximumIsProcessedInFull)
{
  const int frames = 20000;  // the set-up promises at most 256
  Channels<double> in(2, frames, true);
  Start(2, true, 512);
  Engage(*plugin);
  Channels<double> reference(2, frames, false);
  RunBlocks(*plugin, in, reference, frames, {512});

  for (bool use64 : {true, false})
  {
    TearDown();
    SetUp();
    Start(2, use64, 256);
    Engage(*plugin);
    // The -9 marks samples not yet written; an output that stopped after 256 frames would still
    // hold it from there on.
    std::vector<std::vector<float>> in32(2), out32(2, std::vector<float>(frames, -9.0f));
    std::vector<std::vector<double>> out64(2, std::vector<double>(frames, -9.0));
    float* i32[2];
    float* o32[2];
    double* i64[2] = {in.ptrs[0], in.ptrs[1]};
    double* o64[2] = {out64[0].data(), out64[1].data()};
    for (int c = 0; c < 2; ++c)
    {
      // Converts to float; the pointer is taken afterwards because assign allocates the buffer.
      in32[c].assign(in.data[c].begin(), in.data[c].end());
      i32[c] = in32[c].data();
      o32[c] = out32[c].data();
    }
    AudioBusBuffers inBus{2, 0, {nullptr}};
    AudioBusBuffers outBus{2, 0, {nullptr}};
    if (use64)
    {
      inBus.channelBuffers64 = i64;
      outBus.channelBuffers64 = o64;
    }
    else
    {
      inBus.channelBuffers32 = i32;
      outBus.channelBuffers32 = o32;
    }
    ProcessData data = OneBusEachWay(use64 ? kSample64 : kSample32, frames, &inBus, &outBus);
    ASSERT_EQ(plugin->processData(data), kResultOk);
    // The 64-bit output must match the reference made in regular blocks exactly; the 32-bit one is
    // checked for being finite and written throughout.
    if (use64)
      EXPECT_EQ(out64, reference.data);
    else
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < frames; ++k)
          ASSERT_TRUE(std::isfinite(out32[c][k]) && out32[c][k] != -9.0f) << c << " " << k;
  }
}

TEST_F(Process, MonoIsTheLeftChannelOfStereoWithASilentRight)
{
  const int frames = 3000;
  Channels<float> mono(1, frames, true), monoOut(1, frames, false);
  Channels<float> stereo(2, frames, true), stereoOut(2, frames, false);
  std::fill(stereo.data[1].begin(), stereo.data[1].end(), 0.0f);

  Start(1);
  EXPECT_EQ(plugin->mainInputChannels(), 1);
  EXPECT_EQ(plugin->mainOutputChannels(), 1);
  Engage(*plugin);
  RunBlocks(*plugin, mono, monoOut, frames, {256});
  TearDown();
  SetUp();
  Start(2);
  Engage(*plugin);
  RunBlocks(*plugin, stereo, stereoOut, frames, {256});
  EXPECT_EQ(monoOut.data[0], stereoOut.data[0]);
}

TEST_F(Process, APresetChangeFromTheHostRestoresThePreset)
{
  Start();
  Engage(*plugin);
  // Shows that the values have left their defaults; otherwise the restore below would prove
  // nothing.
  EXPECT_DOUBLE_EQ(plugin->getNormalized(kOutputId), 0.6);
  // One preset: every value selects it.
  ASSERT_EQ(FlushChanges(*plugin, {{kPresetId, 1.0}}), kResultOk);
  EXPECT_EQ(plugin->getNormalized(kOutputId), 0.5);
  EXPECT_EQ(plugin->getNormalized(kProcessId), 0.0);
  EXPECT_EQ(plugin->getNormalized(kPresetId), 0.0);
}

TEST_F(Process, OutputStaysFiniteAcrossSuspendResumeAndRateChanges)
{
  for (double rate : {1000.0, 8000.0, 44100.0, 192000.0, 4000000.0})
  {
    SCOPED_TRACE(rate);
    Start(2, false, 512, rate);
    Engage(*plugin);
    // The second round runs on what the suspend and resume at the end of the first left behind.
    for (int round = 0; round < 2; ++round)
    {
      Channels<float> in(2, 2048, true), out(2, 2048, false);
      RunBlocks(*plugin, in, out, 2048, {512});
      for (const auto& ch : out.data)
        for (float s : ch)
          ASSERT_TRUE(std::isfinite(s));
      ASSERT_EQ(plugin->setProcessing(false), kResultOk);
      ASSERT_EQ(plugin->setActive(false), kResultOk);
      ASSERT_EQ(plugin->setActive(true), kResultOk);
      ASSERT_EQ(plugin->setProcessing(true), kResultOk);
    }
    // The next Start sets another sample rate, which VST 3 allows only while the component is
    // inactive.
    plugin->stop();
  }
}

TEST_F(Process, ProcessingStoppedAndStartedAgainGoesOnBitForBit)
{
  // One instance stops and starts processing between two blocks, another runs straight on.
  std::string error;
  auto straight = vst3host::Plugin::createEffect(module, error);
  ASSERT_TRUE(straight) << error;
  vst3host::StartOptions options;
  options.use64 = true;
  ASSERT_TRUE(straight->start(options, error)) << error;
  Start(2, true);
  Engage(*plugin);
  Engage(*straight);
  Channels<double> in(2, 4096, true), out(2, 4096, false), expected(2, 4096, false);
  RunBlocks(*straight, in, expected, 4096, {512});
  RunBlocks(*plugin, in, out, 2048, {512});
  ASSERT_EQ(plugin->setProcessing(false), kResultOk);
  ASSERT_EQ(plugin->setActive(false), kResultOk);
  ASSERT_EQ(plugin->setActive(true), kResultOk);
  ASSERT_EQ(plugin->setProcessing(true), kResultOk);
  // Empty buffers whose pointers are turned to frame 2048 of the real ones, so RunBlocks carries
  // on with the second half; it reads nothing but ptrs.
  Channels<double> in2(2, 0, true), out2(2, 0, false);
  for (int c = 0; c < 2; ++c)
  {
    in2.ptrs[c] = in.data[c].data() + 2048;
    out2.ptrs[c] = out.data[c].data() + 2048;
  }
  RunBlocks(*plugin, in2, out2, 2048, {512});
  // All 4096 frames must match, so whatever the effect carries from block to block has to survive
  // deactivation.
  EXPECT_EQ(out.data, expected.data);
}

TEST(ProcessBeforeSetUp, DoesNotCrash)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  std::string error;
  auto plugin = vst3host::Plugin::createEffect(module, error);
  ASSERT_TRUE(plugin) << error;
  std::vector<float> l(1000, 0.25f), r(1000, -0.25f);
  float* chans[2] = {l.data(), r.data()};
  AudioBusBuffers bus{2, 0, {nullptr}};
  bus.channelBuffers32 = chans;
  // The same bus goes both ways, so this is also an in-place call, with no block size or rate
  // agreed beforehand.
  ProcessData data = OneBusEachWay(kSample32, 1000, &bus, &bus);
  EXPECT_EQ(plugin->processData(data), kResultOk);
  for (float s : l)
    ASSERT_TRUE(std::isfinite(s));
}

}  // namespace
}  // namespace dremolin_test
