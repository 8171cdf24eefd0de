// The host library against a bundle of our own (HostTestFx): loading, processing in every
// buffer form, parameter queues, flushes, state in the hosts' order, teardown.

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>

#include <cmath>
#include <vector>

#include "tools/vst3host/vst3host.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The fixture's gain parameter takes normalised values and the gain is twice that: 0.25 means gain
// 0.5, and 1.0 means gain 2.0. The second id is an output parameter that the plug-in itself writes
// during a block.
constexpr ParamID kGain = 7;
constexpr ParamID kPeak = 100;

// EXPECT is used since gtest's ASSERT macros need a function returning void. A failed load is
// therefore recorded here, and the null pointer still goes back to the caller.
std::shared_ptr<vst3host::Module> loadFixture()
{
  std::string error;
  auto m = vst3host::Module::load(HOST_TEST_FX_BUNDLE, error);
  EXPECT_TRUE(m) << error;
  return m;
}

// Creates and starts the plug-in in one step. Only a failed creation gives null: after a failed
// start the object is still returned, with the failure recorded. maxBlock becomes the largest
// frame count that process accepts.
std::unique_ptr<vst3host::Plugin> startFixture(const std::shared_ptr<vst3host::Module>& m,
                                               int channels, bool use64, int maxBlock = 64)
{
  std::string error;
  auto p = vst3host::Plugin::createEffect(m, error);
  EXPECT_TRUE(p) << error;
  if (!p)
    return p;
  vst3host::StartOptions o;
  o.channels = channels;
  o.use64 = use64;
  o.maxBlock = maxBlock;
  EXPECT_TRUE(p->start(o, error)) << error;
  return p;
}

TEST(HostLib, ReadsTheFactoryAndTheModuleFindsItsOwnBundle)
{
  auto m = loadFixture();
  ASSERT_TRUE(m);
  EXPECT_STREQ("Host Test", m->factoryInfo().vendor);
  char real[PATH_MAX];
  // The URL is compared with the resolved path, so a relative path or a symbolic link in the macro
  // does not upset the comparison.
  ASSERT_NE(nullptr, realpath(HOST_TEST_FX_BUNDLE, real));
  EXPECT_EQ(std::string("file://") + real, m->factoryInfo().url);
  ASSERT_EQ(1u, m->classes().size());
  const vst3host::ClassRecord& c = m->classes()[0];
  EXPECT_TRUE(c.hasInfo2);
  EXPECT_TRUE(c.hasInfoW);
  // The accented letter is one UTF-16 unit (00E9) but two UTF-8 bytes (C3 A9), so a conversion
  // that merely dropped the high bytes would fail here.
  EXPECT_EQ("HostTestFx \xC3\xA9", c.name);  // read back through the UTF-16 record
  EXPECT_EQ("Audio Module Class", c.category);
  EXPECT_EQ("Fx", c.subCategories);
  EXPECT_EQ("112233445566778899AABBCCDDEEFF00", c.cidHex);
  // The finders answer an index into classes(), with -1 for no match; 0 is a hit, so the result
  // must not be tested as a boolean.
  EXPECT_EQ(0, m->findClassByCategory("Audio Module Class"));
  EXPECT_EQ(-1, m->findClassByCategory("Component Controller Class"));
  EXPECT_EQ(0, m->findClassById(c.info.cid));
}

TEST(HostLib, CreatesASingleComponentWithItsInterfacesAndBuses)
{
  auto m = loadFixture();
  std::string error;
  auto p = vst3host::Plugin::createEffect(m, error);
  ASSERT_TRUE(p) << error;
  // With a single component there is no separate controller to connect, yet controller() must
  // still answer one.
  EXPECT_TRUE(p->isSingleComponent());
  EXPECT_FALSE(p->isConnected());
  ASSERT_NE(nullptr, p->controller());
  auto in = p->buses(kAudio, kInput);
  ASSERT_EQ(1u, in.size());
  EXPECT_EQ("In", in[0].name);
  EXPECT_EQ(kMain, in[0].info.busType);
  EXPECT_EQ(2u, m->hostApplication().refCount());  // the instance's and the factory's
  EXPECT_EQ(1u, p->handler().refCount());

  // Refused arrangements leave the plug-in's own.
  EXPECT_EQ(kResultFalse, p->setMainChannels(1, 2));
  EXPECT_EQ(kResultOk, p->setMainChannels(1, 1));
  EXPECT_EQ(1, p->mainInputChannels());
  EXPECT_EQ(1, p->mainOutputChannels());

  vst3host::StartOptions o;
  // The fixture does not accept three channels. start must then fail and say why, instead of going
  // on with the mono arrangement agreed above.
  o.channels = 3;
  EXPECT_FALSE(p->start(o, error));
  EXPECT_NE(std::string::npos, error.find("did not take 3 channels")) << error;

  // Destroying the plug-in has to give back its reference to the host application, so the count
  // falls from 2 to 1 while m keeps the module loaded.
  p.reset();
  EXPECT_EQ(1u, m->hostApplication().refCount());  // the factory's host context only
}

// One buffer form to test. The name also becomes the suffix of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct ProcessCase
{
  const char* name;
  int channels;
  bool use64;
  bool inPlace;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ProcessCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const ProcessCase& c, std::ostream* os)
{
  *os << c.name;
}

class HostLibProcess : public ::testing::TestWithParam<ProcessCase>
{};

// Sends one block with three gain changes through the plug-in and checks each sample. Sample must
// match the sample size the plug-in was started with, as it selects the overload of process.
template <typename Sample>
void runGainSteps(vst3host::Plugin& p, int channels, bool inPlace)
{
  const int frames = 40;
  std::vector<std::vector<Sample>> in(static_cast<std::size_t>(channels),
                                      std::vector<Sample>(frames));
  std::vector<std::vector<Sample>> out(in);
  // At any one frame the channels differ by 0.1, and neighbouring frames by 0.01, so swapped
  // channels or a shifted buffer change the result.
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
      in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
          Sample(0.25 + 0.01 * i + 0.1 * c);
  // When processing in place the output overwrites the input, so the expected values need this
  // copy.
  const auto original = in;
  // These point into the vectors above, which must not be resized before the last comparison. In
  // place simply means that both lists hold the same addresses.
  std::vector<Sample*> ip, op;
  for (int c = 0; c < channels; ++c)
  {
    ip.push_back(in[static_cast<std::size_t>(c)].data());
    op.push_back(inPlace ? in[static_cast<std::size_t>(c)].data()
                         : out[static_cast<std::size_t>(c)].data());
  }
  // Three points in one queue: gain 0.5 from 0, 1.0 from 10, 2.0 from 25.
  vst3host::ParameterChanges changes;
  // The points are added out of order on purpose: the queue has to sort them by offset before the
  // plug-in reads it. The values are normalised, half the gains named above.
  changes.add(kGain, 25, 1.0);
  changes.add(kGain, 0, 0.25);
  changes.add(kGain, 10, 0.5);
  ASSERT_EQ(kResultOk, p.process(ip.data(), op.data(), frames, &changes));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
    {
      // A point takes effect on its own frame: frame 9 still has gain 0.5, frame 10 has 1.0, frame
      // 24 has 1.0 and frame 25 has 2.0.
      const double gain = i < 10 ? 0.5 : i < 25 ? 1.0 : 2.0;
      const Sample expected =
          Sample(double(original[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]) * gain);
      // Exact equality works because the gains are powers of two, so the multiplication does not
      // round in either sample size.
      EXPECT_EQ(expected, op[static_cast<std::size_t>(c)][i]) << "channel " << c << " frame " << i;
    }
  // The plug-in's output parameter came back.
  double peak = -1;
  ASSERT_TRUE(p.outputChanges().lastValue(kPeak, peak));
  EXPECT_GT(peak, 0.0);
}

TEST_P(HostLibProcess, DeliversBuffersAndSeveralPointsPerQueue)
{
  const ProcessCase& c = GetParam();
  auto m = loadFixture();
  auto p = startFixture(m, c.channels, c.use64);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->isActive());
  EXPECT_TRUE(p->isProcessing());
  // The template argument has to follow use64, since process refuses buffers of the other sample
  // size.
  if (c.use64)
    runGainSteps<double>(*p, c.channels, c.inPlace);
  else
    runGainSteps<float>(*p, c.channels, c.inPlace);
}

INSTANTIATE_TEST_SUITE_P(Forms, HostLibProcess,
                         ::testing::Values(ProcessCase{"mono32", 1, false, false},
                                           ProcessCase{"stereo32", 2, false, false},
                                           ProcessCase{"mono64", 1, true, false},
                                           ProcessCase{"stereo64", 2, true, false},
                                           ProcessCase{"stereo32inplace", 2, false, true},
                                           ProcessCase{"stereo64inplace", 2, true, true}),
                         [](const ::testing::TestParamInfo<ProcessCase>& i) {
                           // Gives readable names that can be filtered, such as
                           // Forms/HostLibProcess.DeliversBuffersAndSeveralPointsPerQueue/mono32,
                           // instead of plain numbers.
                           return std::string(i.param.name);
                         });

TEST(HostLib, RefusesBuffersThatDoNotMatchTheSetUp)
{
  auto m = loadFixture();
  auto p = startFixture(m, 1, false, 16);
  ASSERT_TRUE(p);
  // The arrays are longer than the refused block of 17 frames, so a wrongly accepted call would
  // still stay inside them.
  float f[32] = {};
  double d[32] = {};
  float* fp[1] = {f};
  double* dp[1] = {d};
  EXPECT_EQ(kInvalidArgument, p->process(dp, dp, 8));   // 64-bit buffers, 32-bit set-up
  EXPECT_EQ(kInvalidArgument, p->process(fp, fp, 17));  // above the maximum block
  EXPECT_EQ(kInvalidArgument, p->process(fp, fp, -1));
  EXPECT_EQ(kInvalidArgument, p->process(static_cast<float* const*>(nullptr), fp, 8));
  // The limit is inclusive: a block of exactly maxBlock frames is accepted.
  EXPECT_EQ(kResultOk, p->process(fp, fp, 16));
}

TEST(HostLib, FlushesDeliverParameterChangesWithoutAudio)
{
  using Flush = vst3host::Plugin::Flush;
  // Each kind of flush gets a new plug-in, so a gain delivered by an earlier round cannot make a
  // later one pass.
  for (Flush kind : {Flush::kNullBuffers, Flush::kZeroChannels, Flush::kZeroFrames})
  {
    auto m = loadFixture();
    auto p = startFixture(m, 2, true);
    ASSERT_TRUE(p);
    p->setParameter(kGain, 0.125);  // gain 0.25, queued for the next block
    EXPECT_DOUBLE_EQ(0.125, p->getNormalized(kGain));
    ASSERT_EQ(kResultOk, p->flush(kind));
    // The flush must use up the queue. Otherwise the next block would deliver the change again and
    // hide a flush that did nothing.
    EXPECT_EQ(0, p->pendingChanges().getParameterCount());
    double l[4] = {1, 1, 1, 1}, r[4] = {2, 2, 2, 2};
    double* io[2] = {l, r};
    // This block carries no changes, so the gain of 0.25 can only have come from the flush: 1
    // becomes 0.25 and 2 becomes 0.5.
    ASSERT_EQ(kResultOk, p->process(io, io, 4));
    EXPECT_EQ(0.25, l[3]) << static_cast<int>(kind);
    EXPECT_EQ(0.5, r[0]) << static_cast<int>(kind);
  }
}

TEST(HostLib, StateTravelsInTheHostsOrderAndToTheRightCalls)
{
  auto m = loadFixture();
  auto a = startFixture(m, 1, true);
  ASSERT_TRUE(a);
  a->setParameter(kGain, 0.75);  // controller 1.5 now, processor 1.5 after a flush
  ASSERT_EQ(kResultOk, a->flush(vst3host::Plugin::Flush::kNullBuffers));
  const vst3host::State st = a->saveState();
  EXPECT_EQ(kResultOk, st.componentResult);
  EXPECT_EQ(kResultOk, st.controllerResult);
  // Each part is a four-letter tag and eight more bytes. The tags differ, which is how the fixture
  // notices a part that reaches the wrong call.
  ASSERT_EQ(12u, st.component.size());
  ASSERT_EQ(12u, st.controller.size());
  EXPECT_EQ(0, std::memcmp(st.component.data(), "COMP", 4));
  EXPECT_EQ(0, std::memcmp(st.controller.data(), "CTRL", 4));

  std::string error;
  // The second plug-in is created but not started, so the state has to load without an active
  // set-up.
  auto b = vst3host::Plugin::createEffect(m, error);
  ASSERT_TRUE(b) << error;
  const vst3host::LoadStateResult r = b->loadState(st);
  // The component part is delivered twice, to the component and to the controller, and the
  // controller part once. Each call has its own result.
  EXPECT_EQ(kResultOk, r.component);
  EXPECT_EQ(kResultOk, r.componentToController);
  EXPECT_EQ(kResultOk, r.controller);
  EXPECT_DOUBLE_EQ(0.75, b->getNormalized(kGain));
  // Saving again must give the same bytes, which proves that both sides took the values and not
  // only that they answered success.
  EXPECT_EQ(st.controller, b->saveState().controller);
  EXPECT_EQ(st.component, b->saveState().component);

  // Swapped parts are refused by the fixture's tags.
  vst3host::State swapped = st;
  std::swap(swapped.component, swapped.controller);
  const vst3host::LoadStateResult bad = b->loadState(swapped);
  EXPECT_EQ(kResultFalse, bad.component);
  EXPECT_EQ(kResultFalse, bad.componentToController);
  EXPECT_EQ(kResultFalse, bad.controller);
}

TEST(HostLib, MemoryStreamMisbehavesOnRequest)
{
  auto m = loadFixture();
  std::string error;
  auto p = vst3host::Plugin::createEffect(m, error);
  ASSERT_TRUE(p) << error;

  vst3host::MemoryStream refusing;
  refusing.setRefuseWrites(true);
  // The plug-in must pass on the stream's failure instead of reporting a state that was never
  // written.
  EXPECT_EQ(kResultFalse, p->component()->getState(&refusing));
  EXPECT_TRUE(refusing.data().empty());

  vst3host::MemoryStream good;
  ASSERT_EQ(kResultOk, p->component()->getState(&good));
  // limit is how many bytes the stream hands out, with -1 for no limit; shortResult is what a read
  // that falls short reports.
  struct Case
  {
    const char* name;
    int64 limit;
    tresult shortResult;
    tresult expected;
  };
  // The second row is the telling one: the stream reports success but gives 5 of 12 bytes, so the
  // plug-in has to compare the byte count and not just the result.
  const Case cases[] = {
      {"whole", -1, kResultOk, kResultOk},
      {"5 bytes, short reads succeed", 5, kResultOk, kResultFalse},
      {"5 bytes, short reads fail", 5, kResultFalse, kResultFalse},
      {"nothing", 0, kResultOk, kResultFalse},
  };
  for (const Case& c : cases)
  {
    vst3host::MemoryStream s(good.data());
    s.setReadLimit(c.limit);
    s.setShortReadResult(c.shortResult);
    EXPECT_EQ(c.expected, p->component()->setState(&s)) << c.name;
    // The fixture asks for its state in one read and does not try again after a short one.
    EXPECT_EQ(1, s.readCalls()) << c.name;
  }
}

TEST(MemoryStream, ReadsWritesSeeksAndTells)
{
  vst3host::MemoryStream s;
  char abc[] = "abcdef";
  int32 n = -1;
  ASSERT_EQ(kResultOk, s.write(abc, 6, &n));
  EXPECT_EQ(6, n);
  int64 pos = -1;
  // Writing left the position at 6. From 2, three bytes give "cde" and leave it at 5; the zeroed
  // buffer supplies the terminator for the string comparison.
  ASSERT_EQ(kResultOk, s.seek(2, IBStream::kIBSeekSet, &pos));
  EXPECT_EQ(2, pos);
  char buf[8] = {};
  ASSERT_EQ(kResultOk, s.read(buf, 3, &n));
  EXPECT_EQ(3, n);
  EXPECT_STREQ("cde", buf);
  ASSERT_EQ(kResultOk, s.seek(-1, IBStream::kIBSeekEnd, &pos));
  EXPECT_EQ(5, pos);
  EXPECT_EQ(kResultOk, s.read(buf, 4, &n));  // short read, reported as success by default
  EXPECT_EQ(1, n);
  // The size is 6, so -7 from the end would be position -1. The next call uses 3, which is none of
  // the three seek modes.
  EXPECT_EQ(kInvalidArgument, s.seek(-7, IBStream::kIBSeekEnd, &pos));
  EXPECT_EQ(kInvalidArgument, s.seek(0, 3, &pos));
  EXPECT_EQ(kInvalidArgument, s.read(nullptr, 1, &n));
  EXPECT_EQ(kInvalidArgument, s.write(abc, -1, &n));
  // A write past the end fills the gap with zeros.
  ASSERT_EQ(kResultOk, s.seek(8, IBStream::kIBSeekSet, nullptr));
  // The seek to 8 did not change the size. This write adds zeros at 6 and 7 and the letter at 8,
  // which makes nine bytes.
  ASSERT_EQ(kResultOk, s.write(abc, 1, nullptr));
  EXPECT_EQ(9u, s.data().size());
  EXPECT_EQ(0, s.data()[7]);
  EXPECT_EQ('a', s.data()[8]);
  // A runaway seek cannot make it allocate the world.
  ASSERT_EQ(kResultOk, s.seek(int64(1) << 40, IBStream::kIBSeekSet, nullptr));
  // The position is now 1 TiB. Seeking there is allowed, but the write is refused and the size
  // stays at 9.
  EXPECT_EQ(kOutOfMemory, s.write(abc, 1, nullptr));
  int64 size = 0;
  EXPECT_EQ(kResultOk, s.getStreamSize(size));
  EXPECT_EQ(9, size);
}

TEST(ParameterChanges, KeepsPointsInOrderAndOneQueuePerParameter)
{
  vst3host::ParameterChanges c;
  c.add(3, 10, 0.5);
  c.add(3, 2, 0.1);
  c.add(4, 0, 1.0);
  c.add(3, 10, 0.7);  // same offset: replaced
  ASSERT_EQ(2, c.getParameterCount());
  // Queues stand in the order in which their parameters were first added, so index 0 is parameter
  // 3.
  IParamValueQueue* q = c.getParameterData(0);
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(3u, q->getParameterId());
  // Parameter 3 was added three times but at two offsets, 10 and 2, so two points remain, sorted
  // by offset.
  ASSERT_EQ(2, q->getPointCount());
  int32 offset = -1;
  ParamValue v = -1;
  ASSERT_EQ(kResultOk, q->getPoint(0, offset, v));
  EXPECT_EQ(2, offset);
  EXPECT_EQ(0.1, v);
  ASSERT_EQ(kResultOk, q->getPoint(1, offset, v));
  EXPECT_EQ(10, offset);
  EXPECT_EQ(0.7, v);
  // A bad point index gives an error code, while a bad queue index gives a null pointer.
  EXPECT_EQ(kInvalidArgument, q->getPoint(2, offset, v));
  EXPECT_EQ(kInvalidArgument, q->getPoint(-1, offset, v));
  EXPECT_EQ(nullptr, c.getParameterData(2));
  EXPECT_EQ(nullptr, c.getParameterData(-1));
}

TEST(BundleCheck, RefusesMalformedBundles)
{
  char tmpl[] = "/tmp/vst3host-bundle-XXXXXX";
  // mkdtemp replaces the X characters in place, so the template has to be a writable array and not
  // a string literal.
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string root = tmpl;
  // ASSERT inside the lambda leaves only the lambda, so after a failed command the test itself
  // continues.
  auto sh = [](const std::string& cmd) { ASSERT_EQ(0, std::system(cmd.c_str())) << cmd; };
  const std::string arch = std::string("/Contents/") + VST3_ARCH_DIR;
  sh("mkdir -p " + root + "/NoContents.vst3 " + root + "/NoArch.vst3/Contents " + root +
     "/WrongName.vst3" + arch + " " + root + "/NoEntry.vst3" + arch + " " + root + "/NotABundle");
  sh("touch " + root + "/WrongName.vst3" + arch + "/Other.so");
  // zlib is a real shared library without the plug-in entry points, so this case passes the folder
  // and name checks and fails only at the symbol lookup.
  sh("cp " + std::string(ZLIB_SO) + " " + root + "/NoEntry.vst3" + arch + "/NoEntry.so");
  struct Case
  {
    const char* name;
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {"missing", root + "/Missing.vst3", "not a folder"},
      {"not .vst3", root + "/NotABundle", "does not end in .vst3"},
      {"no Contents", root + "/NoContents.vst3", "no Contents"},
      {"no arch folder", root + "/NoArch.vst3", "-linux folder"},
      {"so named otherwise", root + "/WrongName.vst3", "named after the bundle"},
      {"no entry points", root + "/NoEntry.vst3",
       "missing entry point: ModuleEntry ModuleExit GetPluginFactory"},
  };
  for (const Case& c : cases)
  {
    std::string error;
    EXPECT_FALSE(vst3host::Module::load(c.path, error)) << c.name;
    // Only a part of the message is compared, so the text around it may change freely.
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.name << ": " << error;
  }
  // The loop above uses EXPECT only, so a failing case does not skip this clean-up.
  sh("rm -rf " + root);
}

}  // namespace
