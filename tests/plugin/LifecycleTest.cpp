// Buses, sample sizes, processing set-up and the instance's life with the host: what a
// validator checks before any audio flows.
#include <cmath>
#include <limits>

#include "tests/plugin/PluginFixture.h"
#include "tools/vst3host/Strings.h"

namespace dremolin_test {
namespace {

using Lifecycle = PluginTest;

TEST_F(Lifecycle, OneMainAudioInputAndOutputNoEventBuses)
{
  IComponent* c = plugin->component();
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
  // Both directions are treated alike: index 0 of the audio buses works, while index 1 and the
  // event buses are refused.
  for (BusDirection dir : {kInput, kOutput})
  {
    BusInfo info{};
    ASSERT_EQ(c->getBusInfo(kAudio, dir, 0, info), kResultOk);
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(info.direction, dir);
    // Stereo is the arrangement before a host sets another one.
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags, uint32(BusInfo::kDefaultActive));
    EXPECT_EQ(vst3host::toUtf8(info.name, 128), dir == kInput ? "Input" : "Output");
    EXPECT_NE(c->getBusInfo(kAudio, dir, 1, info), kResultOk);
    EXPECT_NE(c->getBusInfo(kEvent, dir, 0, info), kResultOk);
    EXPECT_EQ(c->activateBus(kAudio, dir, 0, true), kResultOk);
    EXPECT_NE(c->activateBus(kAudio, dir, 1, true), kResultOk);
  }
}

TEST_F(Lifecycle, ArrangementsMustBeMonoOrStereoOnBothSides)
{
  IAudioProcessor* p = plugin->processor();
  struct Row
  {
    std::vector<SpeakerArrangement> ins, outs;
    tresult result;
  };
  const SpeakerArrangement m = SpeakerArr::kMono, s = SpeakerArr::kStereo;
  const SpeakerArrangement surround = 0x3F;  // six speakers
  // What counts is the number of speakers: one or two per bus, the same on both sides, with
  // exactly one bus each. A single left speaker therefore passes as mono.
  const Row rows[] = {
      {{m}, {m}, kResultOk},
      {{s}, {s}, kResultOk},
      {{kSpeakerL}, {kSpeakerL}, kResultOk},  // one channel, whatever the speaker
      {{m}, {s}, kResultFalse},
      {{s}, {m}, kResultFalse},
      {{}, {}, kResultFalse},
      {{s, s}, {s}, kResultFalse},
      {{surround}, {surround}, kResultFalse},
      {{SpeakerArr::kEmpty}, {SpeakerArr::kEmpty}, kResultFalse},
  };
  // Start from mono, so that a refusal visibly keeps it.
  SpeakerArrangement mono[1] = {m};
  SpeakerArrangement mono2[1] = {m};
  ASSERT_EQ(p->setBusArrangements(mono, 1, mono2, 1), kResultOk);
  // The arrangement expected at the moment. It moves only with accepted rows, so after each
  // refusal the queries below must still give the last accepted one.
  SpeakerArrangement currentIn = m, currentOut = m;
  for (const Row& row : rows)
  {
    // Copies, because the call takes pointers to non-const data and the rows are const.
    auto ins = row.ins;
    auto outs = row.outs;
    // Empty lists are passed as null with a count of 0, so the plug-in has to look at the count
    // before the pointer.
    EXPECT_EQ(p->setBusArrangements(ins.empty() ? nullptr : ins.data(), int32(ins.size()),
                                    outs.empty() ? nullptr : outs.data(), int32(outs.size())),
              row.result)
        << ins.size() << " " << outs.size();
    if (row.result == kResultOk)
    {
      currentIn = row.ins[0];
      currentOut = row.outs[0];
    }
    SpeakerArrangement a = 0;
    ASSERT_EQ(p->getBusArrangement(kInput, 0, a), kResultOk);
    EXPECT_EQ(a, currentIn);
    ASSERT_EQ(p->getBusArrangement(kOutput, 0, a), kResultOk);
    EXPECT_EQ(a, currentOut);
  }
  SpeakerArrangement a = 0;
  EXPECT_NE(p->getBusArrangement(kInput, 1, a), kResultOk);
}

TEST_F(Lifecycle, SampleSizesAndRatesOfTheSetUp)
{
  IAudioProcessor* p = plugin->processor();
  EXPECT_EQ(p->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(p->canProcessSampleSize(kSample64), kResultTrue);
  // One past the two defined sizes.
  EXPECT_EQ(p->canProcessSampleSize(2), kResultFalse);
  EXPECT_EQ(p->getLatencySamples(), 0u);

  struct Row
  {
    int32 sampleSize;
    double rate;
    int32 maxBlock;
    tresult result;
  };
  // An unknown sample size gives kResultFalse and a bad rate gives kInvalidArgument. Each refused
  // row has just one fault, so its result does not depend on which check comes first. A maximum
  // block of 0 is accepted.
  const Row rows[] = {
      {kSample32, 44100.0, 512, kResultOk},
      {kSample64, 96000.0, 64, kResultOk},
      {kSample64, 48000.0, 0, kResultOk},
      {kSample32, 48000.0, 1 << 30,
       kResultOk},  // the scratch stays small: long blocks go in pieces
      {2, 48000.0, 512, kResultFalse},
      {kSample32, 0.0, 512, kInvalidArgument},
      {kSample32, -48000.0, 512, kInvalidArgument},
      {kSample32, std::numeric_limits<double>::quiet_NaN(), 512, kInvalidArgument},
      {kSample32, std::numeric_limits<double>::infinity(), 512, kInvalidArgument},
  };
  for (const Row& row : rows)
  {
    // The structure takes mode, sample size, block and then rate, an order that differs from the
    // row's.
    ProcessSetup setup{kRealtime, row.sampleSize, row.maxBlock, row.rate};
    EXPECT_EQ(p->setupProcessing(setup), row.result) << row.sampleSize << " " << row.rate;
  }
}

// The accepted rates run from 1 kHz to 4 MHz, edges included; the rest are refused.
constexpr double kLowestRate = 1000.0;
constexpr double kHighestRate = 4000000.0;

// All are finite and above zero, so a test for those two properties alone would let them through.
// The second and third are the doubles directly next to the limits, which pins the comparison at
// both edges.
const double kRefusedRates[] = {
    std::numeric_limits<double>::denorm_min(), std::nextafter(kLowestRate, 0.0),
    std::nextafter(kHighestRate, 1e300),       1e106,
    std::numeric_limits<double>::max(),
};

TEST_F(Lifecycle, RatesFromOneKilohertzToFourMegahertzAreAccepted)
{
  IAudioProcessor* p = plugin->processor();
  for (double rate : kRefusedRates)
  {
    ProcessSetup setup{kRealtime, kSample32, 512, rate};
    EXPECT_EQ(p->setupProcessing(setup), kInvalidArgument) << rate;
  }
  // The limits themselves and their inner neighbours, with usual rates in between: together with
  // the refused list this shows that both ends are inclusive.
  for (double rate : {kLowestRate, std::nextafter(kLowestRate, 1e300), 8000.0, 768000.0, 1.2e6,
                      std::nextafter(kHighestRate, 0.0), kHighestRate})
  {
    ProcessSetup setup{kRealtime, kSample32, 512, rate};
    EXPECT_EQ(p->setupProcessing(setup), kResultOk) << rate;
  }
}

// One instance as a host runs it: set up at 48 kHz, 4096 frames of signal, suspended and
// resumed with (refused) a new set-up in between, 4096 frames more.
std::vector<float> RunAroundASetUp(vst3host::Plugin& plugin, double newRate, tresult expected)
{
  vst3host::StartOptions options;
  options.sampleRate = 48000.0;
  std::string error;
  EXPECT_TRUE(plugin.start(options, error)) << error;
  // Values away from the defaults, given in a flush before the first block, so that the whole
  // signal is processed with them.
  EXPECT_EQ(FlushChanges(plugin, {{kProcessId, 0.8}, {kDeEsserId, 0.4}, {kOversampleId, 1.0}}),
            kResultOk);
  // Sixteen blocks; the interruption falls at position 4096, just before the ninth.
  constexpr int kFrames = 8192, kBlock = 512;
  const std::vector<double> l = TestSignal(kFrames, 0), r = TestSignal(kFrames, 1);
  std::vector<float> in[2] = {{l.begin(), l.end()}, {r.begin(), r.end()}};
  std::vector<float> out[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
  for (int pos = 0; pos < kFrames; pos += kBlock)
  {
    if (pos == kFrames / 2)
    {
      // Processing is stopped before the component is deactivated, since VST 3 allows a new set-up
      // only while it is inactive. The way back is in the reverse order.
      EXPECT_EQ(plugin.setProcessing(false), kResultOk);
      EXPECT_EQ(plugin.setActive(false), kResultOk);
      // A rate of 0 leaves out the set-up but not the suspension, so the reference run differs
      // from the others in nothing but the call under test.
      if (newRate > 0.0)
      {
        EXPECT_EQ(plugin.setupProcessing(newRate, kBlock, false), expected) << newRate;
      }
      EXPECT_EQ(plugin.setActive(true), kResultOk);
      EXPECT_EQ(plugin.setProcessing(true), kResultOk);
    }
    float* i[2] = {in[0].data() + pos, in[1].data() + pos};
    float* o[2] = {out[0].data() + pos, out[1].data() + pos};
    EXPECT_EQ(plugin.process(i, o, kBlock), kResultOk);
  }
  // Appends the right channel to the left, so one vector comparison covers both.
  out[0].insert(out[0].end(), out[1].begin(), out[1].end());
  return out[0];
}

TEST_F(Lifecycle, ARefusedRateKeepsThePreviousSetUp)
{
  std::string error;
  // The reference run, with a suspension but no set-up call. The expected result is not used at
  // rate 0.
  const std::vector<float> untouched = RunAroundASetUp(*plugin, 0.0, kResultOk);
  for (double rate : kRefusedRates)
  {
    // A new instance for each rate: one that had already run would carry its history into the
    // output.
    auto other = vst3host::Plugin::createEffect(module, error);
    ASSERT_TRUE(other) << error;
    const std::vector<float> out = RunAroundASetUp(*other, rate, kInvalidArgument);
    // Sample for sample, with no tolerance, which needs two fresh instances to give identical
    // output for identical input.
    EXPECT_TRUE(out == untouched) << rate << ": the output differs from the kept set-up's";
  }
  // An accepted rate does take effect, so the comparison above would see one.
  auto accepted = vst3host::Plugin::createEffect(module, error);
  ASSERT_TRUE(accepted) << error;
  EXPECT_FALSE(RunAroundASetUp(*accepted, kLowestRate, kResultOk) == untouched);
}

TEST_F(Lifecycle, TerminateAndInitialiseAgain)
{
  Start();
  vst3host::ParameterChanges changes;
  // Moves Output away from its default, so that the check after the second initialisation can tell
  // a reset from a leftover.
  changes.add(kOutputId, 0, 0.9);
  ASSERT_EQ(plugin->flush(vst3host::Plugin::Flush::kNullBuffers, &changes), kResultOk);
  // Processing ends before terminate().
  plugin->stop();
  IComponent* c = plugin->component();
  // A second initialize() without terminate() in between is refused, and the instance stays
  // usable.
  EXPECT_EQ(c->initialize(static_cast<Vst::IHostApplication*>(&module->hostApplication())),
            kResultFalse)
      << "already initialised";
  ASSERT_EQ(c->terminate(), kResultOk);
  ASSERT_EQ(c->initialize(static_cast<Vst::IHostApplication*>(&module->hostApplication())),
            kResultOk);
  // This sequence calls the component directly and not through the host's Plugin class, so the
  // handler has to be set again by hand.
  ASSERT_EQ(controller()->setComponentHandler(&plugin->handler()), kResultOk);
  EXPECT_EQ(controller()->getParameterCount(), 7);
  // The 0.9 is gone; 0.5 is the middle of -12 to 12 dB, which is the default of 0 dB.
  EXPECT_EQ(plugin->getNormalized(kOutputId), 0.5) << "initialisation restores preset 0";
  Start();
  std::vector<float> l(256, 0.1f), r(256, 0.1f), ol(256), orr(256);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  EXPECT_EQ(plugin->process(in, out, 256), kResultOk);
}

TEST_F(Lifecycle, ViewsAreOnlyMadeForTheEditor)
{
  EXPECT_EQ(controller()->createView("other"), nullptr);
  EXPECT_EQ(controller()->createView(nullptr), nullptr);
  // The test accepts a null editor, so only a view that was really made is asked for its size and
  // released.
  if (IPlugView* view = controller()->createView("editor"))
  {
    ViewRect r;
    EXPECT_EQ(view->getSize(&r), kResultOk);
    view->release();
  }
}

}  // namespace
}  // namespace dremolin_test
