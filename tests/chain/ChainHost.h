// The built bundle driven as a host drives it, for the chain's tests and benchmark.
#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/vst3host/Module.h"
#include "tools/vst3host/Plugin.h"

namespace chaintest {

constexpr double kPi = 3.141592653589793;

// Normalised host values that map to exact real values in every parameter.
struct HostParams
{
  double process = 0.0;  // normalised: 0, 0.5 (real 0.25) or 1
  double output = 0.5;   // normalised: 0.5 is 0 dB, 0.25 -6 dB, 0.75 +6 dB
  double deEsser = 0.0;  // normalised: real = 60 x this
  double bypass = 0.0;
  double oversample = 0.0;
};

inline std::shared_ptr<vst3host::Module> LoadBundle(std::string& error)
{
  static std::shared_ptr<vst3host::Module> module = vst3host::Module::load(DREMOLIN_BUNDLE, error);
  return module;
}

// One started instance with stereo or mono buses, 32- or 64-bit samples.
class HostedChain
{
public:
  HostedChain(double sampleRate, bool use64, int channels = 2, int maxBlock = 512)
    : mUse64(use64), mChannels(channels), mMaxBlock(maxBlock)
  {
    auto module = LoadBundle(mError);
    if (!module)
      return;
    mPlugin = vst3host::Plugin::createEffect(module, mError);
    if (!mPlugin)
      return;
    vst3host::StartOptions opt;
    opt.sampleRate = sampleRate;
    opt.maxBlock = maxBlock;
    opt.channels = channels;
    opt.use64 = use64;
    if (!mPlugin->start(opt, mError))
      mPlugin.reset();
    m32[0].resize(maxBlock);
    m32[1].resize(maxBlock);
    m32[2].resize(maxBlock);
    m32[3].resize(maxBlock);
  }

  bool ok() const { return mPlugin != nullptr; }
  const std::string& error() const { return mError; }
  vst3host::Plugin& plugin() { return *mPlugin; }

  // A new set-up as a host makes one: processing and activation off, setupProcessing at
  // sampleRate, then both on again.
  bool Restart(double sampleRate)
  {
    mPlugin->stop();
    if (mPlugin->setupProcessing(sampleRate, mMaxBlock, mUse64) != Steinberg::kResultOk ||
        mPlugin->setActive(true) != Steinberg::kResultOk)
      return false;
    const Steinberg::tresult r = mPlugin->setProcessing(true);
    return r == Steinberg::kResultOk || r == Steinberg::kNotImplemented;
  }

  // Queued for the next block, applied at its start.
  void Set(const HostParams& p)
  {
    mPlugin->setParameter(0, p.process);
    mPlugin->setParameter(1, p.output);
    mPlugin->setParameter(2, p.deEsser);
    mPlugin->setParameter(3, p.bypass);
    mPlugin->setParameter(4, p.oversample);
  }

  // One block. in and out hold mChannels pointers each; for 64-bit they are the host's
  // buffers (in may equal out), for 32-bit the samples are converted around the call.
  bool Block(double* const* in, double* const* out, int frames)
  {
    if (mUse64)
      return mPlugin->process(in, out, frames) == Steinberg::kResultOk;
    float* fin[2] = {m32[0].data(), m32[1].data()};
    float* fout[2] = {m32[2].data(), m32[3].data()};
    for (int c = 0; c < mChannels; ++c)
      for (int k = 0; k < frames; ++k)
        fin[c][k] = static_cast<float>(in[c][k]);
    const bool ok = mPlugin->process(fin, fout, frames) == Steinberg::kResultOk;
    for (int c = 0; c < mChannels; ++c)
      for (int k = 0; k < frames; ++k)
        out[c][k] = fout[c][k];
    return ok;
  }

  // Runs whole buffers (mChannels of them) in blocks of blockSize; before each block
  // beforeBlock(position) may queue parameter changes. inPlace copies the input to the output
  // first and processes there (64-bit only).
  template <class BeforeBlock>
  bool Run(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
           int blockSize, BeforeBlock beforeBlock, bool inPlace = false)
  {
    const size_t n = in[0].size();
    out.resize(mChannels);
    for (int c = 0; c < mChannels; ++c)
    {
      if (inPlace)
        out[c] = in[c];
      else
        out[c].assign(n, 0.0);
    }
    for (size_t pos = 0; pos < n; pos += blockSize)
    {
      beforeBlock(pos);
      const int frames = static_cast<int>(std::min<size_t>(blockSize, n - pos));
      double* ip[2];
      double* op[2];
      for (int c = 0; c < mChannels; ++c)
      {
        ip[c] = inPlace ? &out[c][pos] : const_cast<double*>(&in[c][pos]);
        op[c] = &out[c][pos];
      }
      if (!Block(ip, op, frames))
        return false;
    }
    return true;
  }

  bool Run(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
           int blockSize = 512)
  {
    return Run(in, out, blockSize, [](size_t) {});
  }

private:
  bool mUse64;
  int mChannels;
  int mMaxBlock;
  std::string mError;
  std::unique_ptr<vst3host::Plugin> mPlugin;
  std::vector<float> m32[4];
};

// A vocal-like test signal: a tone with harmonics and, for 60 ms of every 200 ms, noise
// above about 5 kHz (sibilance).
inline std::vector<double> Voice(size_t n, double sampleRate, double level, unsigned seed)
{
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> x(n);
  // Fourth-order high-pass at 5 kHz (two identical second-order sections).
  const double w = std::tan(kPi * std::min(5000.0 / sampleRate, 0.45));
  const double q = 0.7071, norm = 1.0 / (1.0 + w / q + w * w);
  const double b0 = norm, b1 = -2.0 * norm, a1 = 2.0 * (w * w - 1.0) * norm,
               a2 = (1.0 - w / q + w * w) * norm;
  double s[2][4] = {};
  for (size_t i = 0; i < n; ++i)
  {
    const double t = i / sampleRate;
    double v = 0.5 * std::sin(2 * kPi * 220.0 * t) + 0.2 * std::sin(2 * kPi * 660.0 * t) +
               0.1 * std::sin(2 * kPi * 2750.0 * t);
    double h = noise(rng);
    for (auto& st : s)
    {
      // x1, x2, y1, y2
      const double y = b0 * h + b1 * st[0] + b0 * st[1] - a1 * st[2] - a2 * st[3];
      st[1] = st[0];
      st[0] = h;
      st[3] = st[2];
      st[2] = y;
      h = y;
    }
    if (std::fmod(t, 0.2) < 0.06)
      v += 0.5 * h;
    x[i] = level * v;
  }
  return x;
}

}  // namespace chaintest
