// Our host against third-party bundles (Debian's zam-plugins): split component and
// controller, connection points, side-chain buses, parameter edits and state.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <vector>

#include "tools/vst3host/vst3host.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A bundle is a directory on Linux, and stat succeeds for directories as well as for files; each
// failure, whatever its cause, counts as absent.
bool exists(const std::string& p)
{
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

struct ZamCase
{
  // Joined to ZAM_VST3_DIR to form the path; the part before the first dot also becomes the name
  // of the test.
  const char* bundle;
  int channels;
  const char* parameter;  // a parameter to set by its plain value
  double plain;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ZamCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const ZamCase& c, std::ostream* os)
{
  *os << c.bundle;
}

class ThirdParty : public ::testing::TestWithParam<ZamCase>
{};

TEST_P(ThirdParty, LoadsProcessesAndKeepsState)
{
  const ZamCase& c = GetParam();
  const std::string path = std::string(ZAM_VST3_DIR) + "/" + c.bundle;
  // GTEST_SKIP returns from the test body, so nothing below runs on a machine without the bundle.
  if (!exists(path))
    GTEST_SKIP() << path << " is not installed (Debian package zam-plugins)";
  std::string error;
  auto m = vst3host::Module::load(path, error);
  ASSERT_TRUE(m) << error;
  auto p = vst3host::Plugin::createEffect(m, error);
  ASSERT_TRUE(p) << error;
  EXPECT_FALSE(p->isSingleComponent());
  EXPECT_TRUE(p->isConnected());

  // The value is set before the start and is looked for only at the end, in a second instance that
  // receives it through the saved state.
  vst3host::Parameter param;
  ASSERT_TRUE(p->findParameter(c.parameter, param));
  p->setParameter(param.info.id, p->toNormalized(param.info.id, c.plain));

  vst3host::StartOptions o;
  o.channels = c.channels;
  o.sampleRate = 44100;
  o.maxBlock = 256;
  ASSERT_TRUE(p->start(o, error)) << error;

  std::vector<std::vector<float>> buf(static_cast<std::size_t>(c.channels),
                                      std::vector<float>(256));
  std::vector<float*> ptr;
  for (auto& b : buf)
    ptr.push_back(b.data());
  double energy = 0;
  for (int block = 0; block < 40; ++block)
  {
    // Processing is in place, so each block overwrites its input and the buffers need refilling.
    // The phase runs on across blocks: block 1 starts at sample 256.
    for (auto& b : buf)
      for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = 0.5f * static_cast<float>(std::sin(0.05 * double(block * 256 + int(i))));
    ASSERT_EQ(kResultOk, p->process(ptr.data(), ptr.data(), 256)) << "block " << block;
    for (auto& b : buf)
      for (float v : b)
      {
        ASSERT_TRUE(std::isfinite(v));
        energy += double(v) * v;
      }
  }
  // The input alone has about 1280 per channel (40 blocks of 256 samples with a mean square of
  // 0.125), so 1.0 only tells sound from near silence.
  EXPECT_GT(energy, 1.0);
  EXPECT_EQ(kResultOk, p->flush(vst3host::Plugin::Flush::kZeroChannels));
  EXPECT_EQ(kResultOk, p->flush(vst3host::Plugin::Flush::kNullBuffers));

  const vst3host::State st = p->saveState();
  EXPECT_EQ(kResultOk, st.componentResult);
  EXPECT_FALSE(st.component.empty());
  // A fresh instance was never given the edit, so a matching value at the end has to come from the
  // loaded state.
  auto q = vst3host::Plugin::createEffect(m, error);
  ASSERT_TRUE(q) << error;
  const vst3host::LoadStateResult lr = q->loadState(st);
  EXPECT_EQ(kResultOk, lr.component);
  EXPECT_EQ(kResultOk, lr.componentToController);
  EXPECT_EQ(st.component, q->saveState().component);
  // The plain value passes through the normalised form and back, hence a tolerance and not
  // equality.
  EXPECT_NEAR(c.plain, q->toPlain(param.info.id, q->getNormalized(param.info.id)), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Zam, ThirdParty,
                         ::testing::Values(ZamCase{"ZamDynamicEQ.vst3", 1, "Threshold", -30.0},
                                           ZamCase{"ZamCompX2.vst3", 2, "Threshold", -20.0}),
                         [](const ::testing::TestParamInfo<ZamCase>& i) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "ZamCompX2.vst3" is cut at the dot to "ZamCompX2".
                           std::string n = i.param.bundle;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
