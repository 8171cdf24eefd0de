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

bool parseNumber(const std::string& text, double& value)
{
  return parseDouble(text, value);
}
bool parseNumber(const std::string& text, long long& value)
{
  return parseInt(text, value);
}

// A number from lo to hi; message otherwise.
template <typename T>
Option rangeOption(const char* name, T& to, T lo, T hi, const char* message)
{
  return {name, true, [&to, lo, hi, message](const std::string& v, std::string& e) {
            if (parseNumber(v, to) && to >= lo && to <= hi)
              return true;
            e = message;
            return false;
          }};
}

bool parse(const Args& args, RenderOptions& o, std::string& error)
{
  const std::vector<Option> options = {
      rangeOption("--rate", o.rate, 1000.0, 1536000.0,
                  "--rate wants a sample rate in Hz (1000 to 1536000)"),
      rangeOption("--block", o.block, 1ll, 65536ll, "--block wants 1 to 65536 frames"),
      flagOption("--double", o.use64, true),
      flagOption("--float", o.use64, false),
      paramOption(o.params),
      textOption("--state-in", o.stateIn),
      textOption("--state-out", o.stateOut),
      classOption(o.classIndex),
  };
  std::vector<std::string> positional;
  if (!parseOptions(args, options, positional, error))
    return false;
  if (positional.size() != 3)
  {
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
  struct Ext
  {
    const char* ext;
    int format;
  };
  static const Ext table[] = {
      {".wav", SF_FORMAT_WAV},  {".flac", SF_FORMAT_FLAC}, {".aiff", SF_FORMAT_AIFF},
      {".aif", SF_FORMAT_AIFF}, {".ogg", SF_FORMAT_OGG},   {".caf", SF_FORMAT_CAF},
      {".au", SF_FORMAT_AU},    {".w64", SF_FORMAT_W64},
  };
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Ext& e : table)
  {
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
  for (int sub : subtypes)
  {
    info.format = major | sub;
    if (sf_format_check(&info))
      return true;
  }
  return false;
}

struct InputFile
{
  SndFile file;
  SF_INFO info;
};

// Opens the input, which must be mono or stereo. Answers the exit status (0: go on).
int openInput(const std::string& path, InputFile& in)
{
  std::memset(&in.info, 0, sizeof(in.info));
  in.file.reset(sf_open(path.c_str(), SFM_READ, &in.info));
  if (!in.file)
    return failure(path + ": " + sf_strerror(nullptr));
  if (in.info.channels < 1 || in.info.channels > 2)
    return failure(path + ": only mono and stereo files (it has " +
                   std::to_string(in.info.channels) + " channels)");
  return 0;
}

// Loads the state file given with --state-in, then applies every --param in order. Answers
// the exit status (0: go on).
int applySettings(Plugin& plugin, const RenderOptions& o)
{
  std::string error;
  if (!o.stateIn.empty())
  {
    State st;
    if (!readStateFile(o.stateIn, st, error))
      return failure(error);
    const LoadStateResult lr = plugin.loadState(st);
    if (lr.component != kResultOk && lr.controller != kResultOk)
      return failure(o.stateIn + ": the plug-in took neither part of the state (component " +
                     resultName(lr.component) + ", controller " + resultName(lr.controller) + ")");
  }
  for (const std::string& p : o.params)
    if (!applyParam(plugin, p, error))
      return usageError("render", error);
  return 0;
}

// The input's channel count if the plug-in takes it, else the other of mono and stereo; 0
// when it takes neither.
int32 chooseChannels(Plugin& plugin, int32 fileChannels)
{
  for (int32 c : {fileChannels, fileChannels == 1 ? 2 : 1})
  {
    plugin.setMainChannels(c, c);
    if (plugin.mainInputChannels() == c && plugin.mainOutputChannels() == c)
      return c;
  }
  return 0;
}

// Starts offline processing. Answers the exit status (0: go on).
int startPlugin(Plugin& plugin, const RenderOptions& o, double rate, int32 channels)
{
  StartOptions so;
  so.sampleRate = rate;
  so.maxBlock = static_cast<int32>(o.block);
  so.channels = channels;
  so.use64 = o.use64;
  so.processMode = Vst::kOffline;
  std::string error;
  if (!plugin.start(so, error))
    return failure(error);
  if (!error.empty())
    std::fprintf(stderr, "vst3host: note: %s\n", error.c_str());
  return 0;
}

// Opens the output with the input's rate, channels channels and the richest sample format its
// container takes, clipping on. Answers the exit status (0: go on).
int openOutput(const std::string& path, const SF_INFO& inInfo, int32 channels, SndFile& out)
{
  SF_INFO outInfo;
  std::memset(&outInfo, 0, sizeof(outInfo));
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = channels;
  if (!chooseFormat(outInfo, majorFormatFor(path, inInfo.format), inInfo.format))
    return failure(path + ": no sample format for this kind of file");
  out.reset(sf_open(path.c_str(), SFM_WRITE, &outInfo));
  if (!out)
    return failure(path + ": " + sf_strerror(nullptr));
  sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return 0;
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
  for (std::size_t c = 0; c < in.size(); ++c)
  {
    for (int32 i = 0; i < frames; ++i)
      inS[c][static_cast<std::size_t>(i)] = static_cast<Sample>(in[c][static_cast<std::size_t>(i)]);
    ip.push_back(inS[c].data());
  }
  for (auto& o : outS)
    op.push_back(o.data());
  const Steinberg::tresult r = plugin.process(ip.data(), op.data(), frames);
  for (std::size_t c = 0; c < out.size(); ++c)
    for (int32 i = 0; i < frames; ++i)
      out[c][static_cast<std::size_t>(i)] =
          static_cast<double>(outS[c][static_cast<std::size_t>(i)]);
  return r;
}

// The render loop: the input block by block through the plug-in into the output, with the
// latency compensated (latency frames of silence fed after the input, as many dropped from the
// start of the output), a progress line on a terminal and a count of samples not finite.
class RenderLoop
{
public:
  RenderLoop(Plugin& plugin, const RenderOptions& o, const InputFile& in, SNDFILE* out,
             int32 channels)
    : mPlugin(plugin), mOptions(o), mIn(in.file.get()), mOut(out), mFileChannels(in.info.channels),
      mChannels(channels), mBlock(static_cast<std::size_t>(o.block)), mTotal(in.info.frames),
      mLatency(plugin.processor()->getLatencySamples()), mToSkip(mLatency),
      mInterleaved(mBlock * static_cast<std::size_t>(std::max(mFileChannels, channels))),
      mInput(static_cast<std::size_t>(channels), std::vector<double>(mBlock)), mOutput(mInput),
      mIn32(mInput.size(), std::vector<float>(mBlock)), mOut32(mIn32), mIn64(mInput),
      mOut64(mInput), mProgress(isatty(STDERR_FILENO))
  {}

  // Answers the exit status.
  int run()
  {
    while (mWritten < mTotal)
    {
      sf_count_t frames = 0;
      if (!readBlock(frames))
        return failure(mOptions.in + ": read error");
      if (frames == 0)
        break;
      const Steinberg::tresult r = processBlock(frames);
      if (r != kResultOk)
        return failure("process answered " + resultName(r));
      if (!writeBlock(frames))
        return failure(mOptions.out + ": write error");
      showProgress();
    }
    if (mProgress)
      std::fprintf(stderr, "\n");
    if (mNonFinite > 0)
      std::fprintf(stderr, "vst3host: warning: %lld output samples were not finite\n",
                   static_cast<long long>(mNonFinite));
    return 0;
  }

private:
  // Fills the plug-in's input with the next block: frames of the file while it lasts, then
  // silence for the latency. False on a read error; frames 0 when nothing is left.
  bool readBlock(sf_count_t& frames)
  {
    sf_count_t got = 0;
    if (mRead < mTotal)
    {
      got = sf_readf_double(mIn, mInterleaved.data(),
                            static_cast<sf_count_t>(std::min<sf_count_t>(mBlock, mTotal - mRead)));
      if (got <= 0)
        return false;
      mRead += got;
    }
    frames = got > 0
                 ? got
                 : std::min<sf_count_t>(static_cast<sf_count_t>(mBlock), mTotal + mLatency - mRead);
    if (frames <= 0)
    {
      frames = 0;
      return true;
    }
    if (got == 0)
      mRead += frames;  // silence after the input
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i)
      for (int32 c = 0; c < mChannels; ++c)
        mInput[static_cast<std::size_t>(c)][i] = got > 0 ? fileSample(i, c) : 0.0;
    return true;
  }

  // Channel c of frame i of the file's block, as the plug-in's channels take it: the channel
  // itself, mono spread to both, or stereo mixed to one.
  double fileSample(std::size_t i, int32 c) const
  {
    const double* f = &mInterleaved[i * static_cast<std::size_t>(mFileChannels)];
    return mFileChannels == mChannels ? f[c] : mFileChannels == 1 ? f[0] : 0.5 * (f[0] + f[1]);
  }

  Steinberg::tresult processBlock(sf_count_t frames)
  {
    const int32 n = static_cast<int32>(frames);
    return mOptions.use64 ? runBlock<double>(mPlugin, mInput, mOutput, mIn64, mOut64, n)
                          : runBlock<float>(mPlugin, mInput, mOutput, mIn32, mOut32, n);
  }

  // Writes what the block has after the latency still to skip, up to the input's length.
  // False on a write error.
  bool writeBlock(sf_count_t frames)
  {
    const sf_count_t skip = std::min(mToSkip, frames);
    mToSkip -= skip;
    const sf_count_t keep = std::min(frames - skip, mTotal - mWritten);
    for (sf_count_t i = 0; i < keep; ++i)
      for (int32 c = 0; c < mChannels; ++c)
      {
        const double v = mOutput[static_cast<std::size_t>(c)][static_cast<std::size_t>(skip + i)];
        if (!std::isfinite(v))
          ++mNonFinite;
        mInterleaved[static_cast<std::size_t>(i) * static_cast<std::size_t>(mChannels) +
                     static_cast<std::size_t>(c)] = v;
      }
    if (keep > 0 && sf_writef_double(mOut, mInterleaved.data(), keep) != keep)
      return false;
    mWritten += keep;
    return true;
  }

  void showProgress()
  {
    if (!mProgress || mTotal <= 0)
      return;
    const int percent = static_cast<int>(100 * mWritten / mTotal);
    if (percent != mLastPercent)
      std::fprintf(stderr, "\rrendering %3d%%", percent);
    mLastPercent = percent;
  }

  Plugin& mPlugin;
  const RenderOptions& mOptions;
  SNDFILE* mIn;
  SNDFILE* mOut;
  const int32 mFileChannels;
  const int32 mChannels;
  const std::size_t mBlock;
  const sf_count_t mTotal;
  const sf_count_t mLatency;
  sf_count_t mToSkip;
  std::vector<double> mInterleaved;
  std::vector<std::vector<double>> mInput, mOutput;
  std::vector<std::vector<float>> mIn32, mOut32;
  std::vector<std::vector<double>> mIn64, mOut64;
  const bool mProgress;
  sf_count_t mRead = 0, mWritten = 0, mNonFinite = 0;
  int mLastPercent = -1;
};

}  // namespace

int runRender(const Args& args)
{
  RenderOptions o;
  std::string error;
  if (!parse(args, o, error))
    return usageError("render", error);

  InputFile in;
  if (const int status = openInput(o.in, in))
    return status;
  const double rate = o.rate > 0.0 ? o.rate : double(in.info.samplerate);

  std::shared_ptr<Module> module;
  std::unique_ptr<Plugin> plugin;
  if (!openPlugin(o.bundle, o.classIndex, module, plugin))
    return 1;
  if (const int status = applySettings(*plugin, o))
    return status;

  const int32 channels = chooseChannels(*plugin, in.info.channels);
  if (channels == 0)
    return failure("the plug-in takes neither mono nor stereo");
  if (const int status = startPlugin(*plugin, o, rate, channels))
    return status;

  SndFile outFile;
  if (const int status = openOutput(o.out, in.info, channels, outFile))
    return status;
  if (const int status = RenderLoop(*plugin, o, in, outFile.get(), channels).run())
    return status;

  if (!o.stateOut.empty())
  {
    const State st = plugin->saveState();
    if (!writeStateFile(o.stateOut, st, error))
      return failure(error);
  }
  plugin->stop();
  if (sf_close(outFile.release()) != 0)
    return failure(o.out + ": write error");
  return 0;
}

}  // namespace cli
}  // namespace vst3host
