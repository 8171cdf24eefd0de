// How many times faster than real time one stereo instance of the built bundle runs: 44.1 kHz,
// 512-frame blocks, a vocal-like signal with sibilance that keeps the de-esser working, at 4
// and 16 times oversampling, with 32-bit and 64-bit host buffers. Prints figures; asserts
// nothing about speed.
//
//   chain_bench            five runs of 4 s of audio per configuration: best and median
//   chain_bench --quick    a fraction of a second each (checks that it runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/chain/ChainHost.h"

int main(int argc, char** argv)
{
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const double sr = 44100.0;
  const int block = 512;
  const double seconds = quick ? 0.25 : 4.0;
  const int runs = quick ? 1 : 5;
  const size_t frames = static_cast<size_t>(seconds * sr) / block * block;

  // One period of signal, reused (its generation is not part of the measurement).
  const size_t period = static_cast<size_t>(sr);  // 1 s
  const auto left = chaintest::Voice(period, sr, 0.5, 41);
  const auto right = chaintest::Voice(period, sr, 0.5, 42);

  std::printf("Dremolin chain, one stereo instance, %.0f Hz, %d-frame blocks, De-Esser 45, Process 0.25\n",
              sr, block);
  int status = 0;
  for (bool use64 : {false, true})
    for (int factor : {4, 16})
    {
      chaintest::HostedChain host(sr, use64, 2, block);
      if (!host.ok())
      {
        std::fprintf(stderr, "cannot start the bundle: %s\n", host.error().c_str());
        return 1;
      }
      host.Set({0.5, 0.5, 0.75, 0.0, factor == 16 ? 1.0 : 0.0});
      std::vector<double> outL(block), outR(block);
      double peak = 0.0;
      auto runBlock = [&](size_t pos) {
        const size_t at = pos % period;
        const size_t n = std::min<size_t>(block, period - at);
        double* in[2] = {const_cast<double*>(&left[at]), const_cast<double*>(&right[at])};
        double* out[2] = {outL.data(), outR.data()};
        host.Block(in, out, static_cast<int>(n));
        peak = std::max(peak, std::fabs(outL[0]));
        return n;
      };
      // Warm-up: a few blocks (settles the tone controls' glide and the caches).
      for (size_t pos = 0; pos < 20 * block;)
        pos += runBlock(pos);
      std::vector<double> speeds;
      for (int run = 0; run < runs; ++run)
      {
        const auto start = std::chrono::steady_clock::now();
        size_t done = 0;
        while (done < frames)
          done += runBlock(done);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        speeds.push_back(done / sr / elapsed);
      }
      std::sort(speeds.begin(), speeds.end());
      const double best = speeds.back(), median = speeds[speeds.size() / 2];
      std::printf("  %2dx oversampling, %s host buffers: %7.1f x real time (median %.1f; %.1f us per %d-frame block)\n",
                  factor, use64 ? "64-bit" : "32-bit", best, median, 1e6 * block / sr / best, block);
      if (!(peak < 100.0))
        status = 1;
    }
  return status;
}
