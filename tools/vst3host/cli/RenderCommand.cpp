// vst3host render BUNDLE IN OUT [options]: an offline render through the effect.

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/vst3host/StateFile.h"
#include "tools/vst3host/cli/Command.h"

namespace vst3host {
namespace cli {

namespace {

struct SndFileCloser
{
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

struct RenderOptions
{
  std::string bundle, in, out, stateIn, stateOut;
  double rate = 0.0;
  long long block = 512;
  bool use64 = false;
  int classIndex = -1;
  std::vector<std::string> params;
};

// The value taken by an option into a text.
Option textOption(const char* name, std::string& to)
{
  return {name, true, [&to](const std::string& v, std::string&) {
            to = v;
            return true;
          }};
}

// The processing width chosen by --double / --float.
Option widthOption(const char* name, bool& use64, bool value)
{
  return {name, false, [&use64, value](const std::string&, std::string&) {
            use64 = value;
            return true;
          }};
}

bool parse(const Args& args, RenderOptions& o, std::string& error)
{
  const std::vector<Option> options = {
      {"--rate", true,
       [&o](const std::string& v, std::string& e) {
         if (parseDouble(v, o.rate) && o.rate >= 1000.0 && o.rate <= 1536000.0)
           return true;
         e = "--rate wants a sample rate in Hz (1000 to 1536000)";
         return false;
       }},
      {"--block", true,
       [&o](const std::string& v, std::string& e) {
         if (parseInt(v, o.block) && o.block >= 1 && o.block <= 65536)
           return true;
         e = "--block wants 1 to 65536 frames";
         return false;
       }},
      widthOption("--double", o.use64, true),
      widthOption("--float", o.use64, false),
      paramOption(o.params),
      textOption("--state-in", o.stateIn),
      textOption("--state-out", o.stateOut),
      classOption(o.classIndex),
  };
  std::vector<std::string> positional;
  if (!parseOptions(args, options, positional, error))
    return false;
  if (positional.size() != 3) {
    error = "wants BUNDLE IN OUT";
    return false;
  }
  o.bundle = positional[0];
  o.in = positional[1];
  o.out = positional[2];
  return true;
}

// The output's container from the file name, else the input's.
int majorFormatFor(const std::string& path, int inputFormat)
{
  struct Ext { const char* ext; int format; };
  static const Ext table[] = {
      {".wav", SF_FORMAT_WAV}, {".flac", SF_FORMAT_FLAC}, {".aiff", SF_FORMAT_AIFF},
      {".aif", SF_FORMAT_AIFF}, {".ogg", SF_FORMAT_OGG}, {".caf", SF_FORMAT_CAF},
      {".au", SF_FORMAT_AU}, {".w64", SF_FORMAT_W64},
  };
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Ext& e : table) {
    const std::size_t n = std::strlen(e.ext);
    if (lower.size() > n && lower.compare(lower.size() - n, n, e.ext) == 0)
      return e.format;
  }
  return inputFormat & SF_FORMAT_TYPEMASK;
}

// The richest sample format the container takes.
bool chooseFormat(SF_INFO& info, int major, int inputFormat)
{
  const int subtypes[] = {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_VORBIS, SF_FORMAT_PCM_16,
                          inputFormat & SF_FORMAT_SUBMASK};
  for (int sub : subtypes) {
    info.format = major | sub;
    if (sf_format_check(&info))
      return true;
  }
  return false;
}

// Processes one block of frames frames through the plug-in: in and out are per-channel
// double buffers; 32-bit processing converts on the way.
template <typename Sample>
Steinberg::tresult runBlock(Plugin& plugin, std::vector<std::vector<double>>& in,
                            std::vector<std::vector<double>>& out,
                            std::vector<std::vector<Sample>>& inS,
                            std::vector<std::vector<Sample>>& outS, int32 frames)
{
  std::vector<Sample*> ip, op;
  for (std::size_t c = 0; c < in.size(); ++c) {
    for (int32 i = 0; i < frames; ++i)
      inS[c][static_cast<std::size_t>(i)] = static_cast<Sample>(in[c][static_cast<std::size_t>(i)]);
    ip.push_back(inS[c].data());
  }
  for (auto& o : outS)
    op.push_back(o.data());
  const Steinberg::tresult r = plugin.process(ip.data(), op.data(), frames);
  for (std::size_t c = 0; c < out.size(); ++c)
    for (int32 i = 0; i < frames; ++i)
      out[c][static_cast<std::size_t>(i)] = static_cast<double>(outS[c][static_cast<std::size_t>(i)]);
  return r;
}

} // namespace

int runRender(const Args& args)
{
  RenderOptions o;
  std::string error;
  if (!parse(args, o, error))
    return usageError("render", error);

  SF_INFO inInfo;
  std::memset(&inInfo, 0, sizeof(inInfo));
  SndFile inFile(sf_open(o.in.c_str(), SFM_READ, &inInfo));
  if (!inFile)
    return failure(o.in + ": " + sf_strerror(nullptr));
  if (inInfo.channels < 1 || inInfo.channels > 2)
    return failure(o.in + ": only mono and stereo files (it has " +
                   std::to_string(inInfo.channels) + " channels)");
  const double rate = o.rate > 0.0 ? o.rate : double(inInfo.samplerate);

  std::shared_ptr<Module> module;
  std::unique_ptr<Plugin> plugin;
  if (!openPlugin(o.bundle, o.classIndex, module, plugin))
    return 1;

  if (!o.stateIn.empty()) {
    State st;
    if (!readStateFile(o.stateIn, st, error))
      return failure(error);
    const LoadStateResult lr = plugin->loadState(st);
    if (lr.component != kResultOk && lr.controller != kResultOk)
      return failure(o.stateIn + ": the plug-in took neither part of the state (component " +
                     resultName(lr.component) + ", controller " + resultName(lr.controller) + ")");
  }
  for (const std::string& p : o.params)
    if (!applyParam(*plugin, p, error))
      return usageError("render", error);

  // The input's channel count if the plug-in takes it, else the other of mono and stereo.
  const int32 fileChannels = inInfo.channels;
  int32 channels = 0;
  for (int32 c : {fileChannels, fileChannels == 1 ? 2 : 1}) {
    plugin->setMainChannels(c, c);
    if (plugin->mainInputChannels() == c && plugin->mainOutputChannels() == c) {
      channels = c;
      break;
    }
  }
  if (channels == 0)
    return failure("the plug-in takes neither mono nor stereo");
  StartOptions so;
  so.sampleRate = rate;
  so.maxBlock = static_cast<int32>(o.block);
  so.channels = channels;
  so.use64 = o.use64;
  so.processMode = Vst::kOffline;
  if (!plugin->start(so, error))
    return failure(error);
  if (!error.empty())
    std::fprintf(stderr, "vst3host: note: %s\n", error.c_str());

  SF_INFO outInfo;
  std::memset(&outInfo, 0, sizeof(outInfo));
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = channels;
  if (!chooseFormat(outInfo, majorFormatFor(o.out, inInfo.format), inInfo.format))
    return failure(o.out + ": no sample format for this kind of file");
  SndFile outFile(sf_open(o.out.c_str(), SFM_WRITE, &outInfo));
  if (!outFile)
    return failure(o.out + ": " + sf_strerror(nullptr));
  sf_command(outFile.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

  const std::size_t block = static_cast<std::size_t>(o.block);
  const sf_count_t total = inInfo.frames;
  const sf_count_t latency = plugin->processor()->getLatencySamples();
  std::vector<double> interleaved(block * static_cast<std::size_t>(std::max(fileChannels, channels)));
  std::vector<std::vector<double>> in(static_cast<std::size_t>(channels), std::vector<double>(block));
  std::vector<std::vector<double>> out(in);
  std::vector<std::vector<float>> in32(in.size(), std::vector<float>(block)), out32(in32);
  std::vector<std::vector<double>> in64(in), out64(in);
  const bool progress = isatty(STDERR_FILENO);
  sf_count_t read = 0, written = 0, toSkip = latency, nonFinite = 0;
  int lastPercent = -1;

  // Latency compensation: feed latency frames of silence after the input and drop as many
  // from the start of the output.
  while (written < total) {
    sf_count_t got = 0;
    if (read < total) {
      got = sf_readf_double(inFile.get(), interleaved.data(),
                            static_cast<sf_count_t>(std::min<sf_count_t>(block, total - read)));
      if (got <= 0)
        return failure(o.in + ": read error");
      read += got;
    }
    const sf_count_t frames = got > 0 ? got
                                      : std::min<sf_count_t>(static_cast<sf_count_t>(block),
                                                             total + latency - read);
    if (frames <= 0)
      break;
    if (got == 0)
      read += frames;   // silence after the input
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
      for (int32 c = 0; c < channels; ++c) {
        double v = 0.0;
        if (got > 0) {
          const double* f = &interleaved[i * static_cast<std::size_t>(fileChannels)];
          v = fileChannels == channels ? f[c]
                                       : fileChannels == 1 ? f[0] : 0.5 * (f[0] + f[1]);
        }
        in[static_cast<std::size_t>(c)][i] = v;
      }
    }
    const Steinberg::tresult r =
        o.use64 ? runBlock<double>(*plugin, in, out, in64, out64, static_cast<int32>(frames))
                : runBlock<float>(*plugin, in, out, in32, out32, static_cast<int32>(frames));
    if (r != kResultOk)
      return failure("process answered " + resultName(r));
    const sf_count_t skip = std::min(toSkip, frames);
    toSkip -= skip;
    const sf_count_t keep = std::min(frames - skip, total - written);
    for (sf_count_t i = 0; i < keep; ++i)
      for (int32 c = 0; c < channels; ++c) {
        const double v = out[static_cast<std::size_t>(c)][static_cast<std::size_t>(skip + i)];
        if (!std::isfinite(v))
          ++nonFinite;
        interleaved[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) +
                    static_cast<std::size_t>(c)] = v;
      }
    if (keep > 0 && sf_writef_double(outFile.get(), interleaved.data(), keep) != keep)
      return failure(o.out + ": write error");
    written += keep;
    if (progress && total > 0) {
      const int percent = static_cast<int>(100 * written / total);
      if (percent != lastPercent)
        std::fprintf(stderr, "\rrendering %3d%%", percent);
      lastPercent = percent;
    }
  }
  if (progress)
    std::fprintf(stderr, "\n");
  if (nonFinite > 0)
    std::fprintf(stderr, "vst3host: warning: %lld output samples were not finite\n",
                 static_cast<long long>(nonFinite));

  if (!o.stateOut.empty()) {
    const State st = plugin->saveState();
    if (!writeStateFile(o.stateOut, st, error))
      return failure(error);
  }
  plugin->stop();
  if (sf_close(outFile.release()) != 0)
    return failure(o.out + ": write error");
  return 0;
}

} // namespace cli
} // namespace vst3host
