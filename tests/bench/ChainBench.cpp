// How fast one stereo instance of the chain runs, against three yardsticks, in one process
// and in turns on the same input (a stereo vocal-like signal with sibilance, 44.1 kHz, De-Esser
// 45, Process 0.25, Output 0 dB), in blocks of 512 and of 32 frames:
//   optimised    the built bundle, through our test host, 64-bit host buffers
//   plain        the plain chain (tests/chain/ReferenceChain.h), frame by frame
//   floor        the Bessel stages' serial recursions alone (FloorKernel.h)
//   third-party  /usr/lib/vst3/ZamDynamicEQ.vst3 through the same host, 32-bit buffers (it is
//                mono: two instances, one per channel)
// and the cost of the ten seconds of digital silence that follow a loud passage against the
// steady cost. Prints figures; asserts nothing about speed. The last lines are "NAME: VALUE".
//
//   chain_bench            five turns of 2 s of audio per contender: best of the turns
//   chain_bench --quick    one short turn each (checks that it runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "IPlugExamples/Dremolin/BesselFilter.h"
#include "IPlugExamples/Dremolin/Dremolin.h"
#include "IPlugExamples/Dremolin/TapeColorStage.h"
#include "tests/bench/FloorKernel.h"
#include "tests/chain/ChainHost.h"
#include "tests/chain/ReferenceChain.h"

namespace {

constexpr double kRate = 44100.0;
constexpr const char* kThirdParty = "/usr/lib/vst3/ZamDynamicEQ.vst3";

// Normalised host values: Process 0.25 (0.5 squared), Output 0 dB, De-Esser 45.
constexpr double kProcessNorm = 0.5, kOutputNorm = 0.5, kDeEsserNorm = 0.75;

// One second of signal, looped.
struct Signal
{
  std::vector<double> left, right;
  std::vector<float> leftF, rightF;
  size_t period = 0;
};

// Something that processes frames [pos, pos + n) of the looped signal into scratch outputs.
using Contender = std::function<void(size_t at, int n)>;

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Real-time factor of one turn: frames of audio in blocks of blockSize.
double Turn(const Contender& c, const Signal& s, size_t frames, int blockSize, size_t& cursor)
{
  const auto start = std::chrono::steady_clock::now();
  size_t done = 0;
  while (done < frames)
  {
    const size_t at = cursor % s.period;
    const int n = static_cast<int>(
        std::min<size_t>({static_cast<size_t>(blockSize), s.period - at, frames - done}));
    c(at, n);
    done += n;
    cursor += n;
  }
  return static_cast<double>(frames) / kRate / Seconds(start);
}

struct Hosted
{
  chaintest::HostedChain host;
  std::vector<double> outL, outR;

  Hosted(int factor, int /*blockSize*/) : host(kRate, true, 2, 512), outL(512), outR(512)
  {
    if (host.ok())
      host.Set({kProcessNorm, kOutputNorm, kDeEsserNorm, 0.0, factor == 16 ? 1.0 : 0.0});
  }

  void Block(const double* inL, const double* inR, int n)
  {
    double* in[2] = {const_cast<double*>(inL), const_cast<double*>(inR)};
    double* out[2] = {outL.data(), outR.data()};
    host.Block(in, out, n);
  }
};

struct Plain
{
  chaintest::ReferenceChain ref{kRate};
  double sink = 0.0;

  explicit Plain(int factor)
  {
    chaintest::ReferenceParams p;
    p.process = kProcessNorm * kProcessNorm;
    p.outputDb = -12.0 + kOutputNorm * 24.0;
    p.deEsser = kDeEsserNorm * 60.0;
    p.oversample = factor == 16 ? 1.0 : 0.0;
    ref.SetParams(p);
  }

  void Block(const double* inL, const double* inR, int n)
  {
    ref.BeginBlock();
    for (int k = 0; k < n; ++k)
    {
      double l, r;
      ref.Frame(inL[k], inR[k], l, r);
      sink += l + r;
    }
  }
};

struct Floor
{
  WDL_BesselFilterCoeffs set;
  bench::FloorKernel kernel;
  std::vector<double> outL, outR;

  static WDL_BesselFilterCoeffs Design(int factor)
  {
    WDL_BesselFilterCoeffs s;
    s.Calc(TapeColorStage::Alpha(factor));
    return s;
  }
  explicit Floor(int factor) : set(Design(factor)), kernel(factor, set), outL(512), outR(512) {}

  void Block(const double* inL, const double* inR, int n)
  {
    kernel.Run(inL, inR, outL.data(), outR.data(), n);
  }
};

// The third-party plug-in is mono: two instances make the stereo pair.
struct ThirdParty
{
  std::shared_ptr<vst3host::Module> module;
  std::unique_ptr<vst3host::Plugin> plugin[2];
  std::vector<float> out[2];
  std::string error;

  ThirdParty()
  {
    module = vst3host::Module::load(kThirdParty, error);
    if (!module)
      return;
    for (int c = 0; c < 2; ++c)
    {
      out[c].resize(512);
      plugin[c] = vst3host::Plugin::createEffect(module, error);
      if (!plugin[c])
        return;
      vst3host::StartOptions opt;
      opt.sampleRate = kRate;
      opt.maxBlock = 512;
      opt.channels = 1;
      opt.use64 = false;
      if (!plugin[c]->start(opt, error))
        plugin[c].reset();
    }
  }

  bool ok() const { return plugin[0] && plugin[1]; }

  void Block(const float* inL, const float* inR, int n)
  {
    const float* in[2] = {inL, inR};
    for (int c = 0; c < 2; ++c)
    {
      float* i[1] = {const_cast<float*>(in[c])};
      float* o[1] = {out[c].data()};
      plugin[c]->process(i, o, n);
    }
  }
};

void Figure(std::vector<std::pair<std::string, double>>& figures, const std::string& name, double v)
{
  figures.emplace_back(name, v);
}

}  // namespace

int main(int argc, char** argv)
{
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int turns = quick ? 1 : 5;
  const size_t turnFrames = static_cast<size_t>((quick ? 0.1 : 2.0) * kRate);
  const size_t warmFrames =
      static_cast<size_t>((quick ? 0.1 : 1.5) * kRate);  // the tone controls settle
  const size_t silenceFrames = static_cast<size_t>((quick ? 0.5 : 10.0) * kRate);

  Signal s;
  s.period = static_cast<size_t>(kRate);
  s.left = chaintest::Voice(s.period, kRate, 0.5, 41);
  s.right = chaintest::Voice(s.period, kRate, 0.5, 42);
  s.leftF.assign(s.left.begin(), s.left.end());
  s.rightF.assign(s.right.begin(), s.right.end());

  std::printf(
      "Dremolin chain, one stereo instance, %.0f Hz, De-Esser 45, Process 0.25, Output 0 dB\n",
      kRate);
  std::printf("instance size: %zu bytes\n", sizeof(Dremolin));

  ThirdParty zam;
  if (!zam.ok())
    std::printf("third-party plug-in unavailable (%s): %s\n", kThirdParty, zam.error.c_str());

  std::vector<std::pair<std::string, double>> figures;
  std::map<std::string, double> best;
  int status = 0;

  for (int factor : {4, 16})
    for (int block : {512, 32})
    {
      Hosted opt(factor, block);
      if (!opt.host.ok())
      {
        std::fprintf(stderr, "cannot start the bundle: %s\n", opt.host.error().c_str());
        return 1;
      }
      Plain plain(factor);
      Floor floor(factor);
      std::vector<std::pair<std::string, Contender>> contenders = {
          {"optimised", [&](size_t at, int n) { opt.Block(&s.left[at], &s.right[at], n); }},
          {"plain", [&](size_t at, int n) { plain.Block(&s.left[at], &s.right[at], n); }},
          {"floor", [&](size_t at, int n) { floor.Block(&s.left[at], &s.right[at], n); }},
      };
      if (zam.ok() && factor == 4)
        contenders.push_back(
            {"third-party", [&](size_t at, int n) { zam.Block(&s.leftF[at], &s.rightF[at], n); }});

      std::vector<size_t> cursor(contenders.size(), 0);
      for (size_t i = 0; i < contenders.size(); ++i)
        Turn(contenders[i].second, s, warmFrames, block, cursor[i]);
      std::vector<double> top(contenders.size(), 0.0);
      for (int t = 0; t < turns; ++t)
        for (size_t i = 0; i < contenders.size(); ++i)
          top[i] = std::max(top[i], Turn(contenders[i].second, s, turnFrames, block, cursor[i]));

      std::printf("%2dx, %3d-frame blocks:", factor, block);
      for (size_t i = 0; i < contenders.size(); ++i)
      {
        std::printf("  %s %.1f", contenders[i].first.c_str(), top[i]);
        const std::string key =
            contenders[i].first == "third-party"
                ? "third-party " + std::to_string(block)
                : std::to_string(factor) + "x " + contenders[i].first + " " + std::to_string(block);
        best[key] = top[i];
      }
      std::printf("  (x real time)\n");
      if (!(std::fabs(opt.outL[0]) < 100.0))
        status = 1;
    }

  // Silence after audio: a loud passage, then ten seconds of digital silence, in 512-frame
  // blocks; time per sample of the silence against that of the steady passage.
  std::map<int, double> silenceRatio;
  {
    const std::vector<double> zeros(512, 0.0);
    for (int factor : {4, 16})
    {
      Hosted opt(factor, 512);
      std::vector<double> loudL(s.left), loudR(s.right);
      for (double& v : loudL)
        v *= 1.8;
      for (double& v : loudR)
        v *= 1.8;
      Signal loud = s;
      loud.left = loudL;
      loud.right = loudR;
      size_t cursor = 0;
      const Contender audio = [&](size_t at, int n) {
        opt.Block(&loud.left[at], &loud.right[at], n);
      };
      Turn(audio, loud, warmFrames, 512, cursor);
      const double steady = Turn(audio, loud, 2 * turnFrames, 512, cursor);
      Signal silent = s;
      silent.left.assign(s.period, 0.0);
      silent.right.assign(s.period, 0.0);
      size_t quiet = 0;
      const double silence =
          Turn([&](size_t at, int n) { opt.Block(&silent.left[at], &silent.right[at], n); }, silent,
               silenceFrames, 512, quiet);
      silenceRatio[factor] = steady / silence;  // time per sample, silence over steady
      std::printf(
          "%2dx silence after audio: steady %.1f, following 10 s of silence %.1f (x real time)\n",
          factor, steady, silence);
    }
  }

  for (int factor : {4, 16})
  {
    const std::string f = std::to_string(factor) + "x ";
    for (const char* who : {"optimised", "plain", "floor"})
      Figure(figures, f + who + " real-time factor", best[f + who + " 512"]);
    Figure(figures, f + "optimised real-time factor 32-frame blocks", best[f + "optimised 32"]);
    Figure(figures, f + "optimised/plain", best[f + "optimised 512"] / best[f + "plain 512"]);
    Figure(figures, f + "optimised/floor", best[f + "optimised 512"] / best[f + "floor 512"]);
    if (best.count("third-party 512"))
      Figure(figures, f + "optimised/third-party",
             best[f + "optimised 512"] / best["third-party 512"]);
    // Per-sample time of 32-frame blocks over that of 512-frame blocks (1.10 is 10 % slower).
    Figure(figures, f + "32-frame/512-frame time per sample",
           best[f + "optimised 512"] / best[f + "optimised 32"]);
    Figure(figures, f + "silence/steady time per sample", silenceRatio[factor]);
  }
  if (best.count("third-party 512"))
    Figure(figures, "third-party real-time factor", best["third-party 512"]);
  Figure(figures, "instance size bytes", static_cast<double>(sizeof(Dremolin)));

  std::printf("\n");
  for (const auto& fig : figures)
    std::printf("%s: %.2f\n", fig.first.c_str(), fig.second);
  return status;
}
