// vst3host editor BUNDLE: opens the plug-in's editor in a window of our own, embedded through
// the VST 3 view interface, and runs the host's side of the run loop until the window is
// closed. For trying the editor by hand (and for a scripted check under a virtual display).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "tools/vst3host/EditorWindow.h"
#include "tools/vst3host/cli/Command.h"

namespace vst3host {
namespace cli {

namespace {

struct EditorOptions
{
  std::string bundle;
  double seconds = -1.0;  // negative: until the window is closed
  std::string screenshot;
  bool noise = false;
  int classIndex = -1;
  std::vector<std::string> params;
};

// The editor command's options; false with a usage message.
bool parse(const Args& args, EditorOptions& opt, std::string& error)
{
  const std::vector<Option> options = {
      {"--seconds", true,
       [&opt](const std::string& v, std::string& e) {
         if (parseDouble(v, opt.seconds) && !(opt.seconds < 0))
           return true;
         e = "--seconds takes a number of seconds";
         return false;
       }},
      textOption("--screenshot", opt.screenshot),
      flagOption("--noise", opt.noise, true),
      classOption(opt.classIndex),
      paramOption(opt.params),
  };
  std::vector<std::string> positional;
  if (!parseOptions(args, options, positional, error))
    return false;
  if (positional.empty())
  {
    error = "no bundle given";
    return false;
  }
  if (positional.size() > 1)
  {
    error = "one bundle only";
    return false;
  }
  opt.bundle = positional[0];
  return true;
}

const char* editKind(HandlerCall::Kind k)
{
  switch (k)
  {
    case HandlerCall::kBeginEdit: return "beginEdit";
    case HandlerCall::kPerformEdit: return "performEdit";
    case HandlerCall::kEndEdit: return "endEdit";
    default: return nullptr;
  }
}

}  // namespace

int runEditor(const Args& args)
{
  EditorOptions opt;
  std::string parseError;
  if (!parse(args, opt, parseError))
    return usageError("editor", parseError);

  std::shared_ptr<Module> module;
  std::unique_ptr<Plugin> plugin;
  if (!openPlugin(opt.bundle, opt.classIndex, module, plugin))
    return 1;
  for (const std::string& p : opt.params)
  {
    std::string error;
    if (!applyParam(*plugin, p, error))
      return failure(error);
  }

  constexpr int kBlock = 256;
  StartOptions start;
  start.sampleRate = 48000.0;
  start.maxBlock = kBlock;
  std::string error;
  if (!plugin->start(start, error))
    return failure(opt.bundle + ": " + error);

  auto window = EditorWindow::open(*plugin, module->runLoop(), error, "vst3host editor");
  if (!window)
    return failure(opt.bundle + ": " + error);
  std::printf("editor open: %d x %d; close the window to quit\n", window->size().getWidth(),
              window->size().getHeight());
  std::fflush(stdout);

  // Audio runs on this thread in blocks, paced by the clock, so that the meter moves.
  std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  std::minstd_rand rng(1);
  std::uniform_real_distribution<float> white(-0.25f, 0.25f);
  const auto begin = std::chrono::steady_clock::now();
  long long framesDone = 0;
  std::size_t callsShown = 0;

  while (!window->closedByUser())
  {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (opt.seconds >= 0 && elapsed >= opt.seconds)
      break;
    while (framesDone + kBlock <= static_cast<long long>(elapsed * start.sampleRate))
    {
      for (int i = 0; i < kBlock; ++i)
        inL[i] = inR[i] = opt.noise ? white(rng) : 0.0f;
      plugin->process(in, out, kBlock);
      framesDone += kBlock;
    }
    window->runFor(10);
    // What the editor told the host, as it happens.
    const std::vector<HandlerCall> calls = plugin->handler().calls();
    for (; callsShown < calls.size(); ++callsShown)
    {
      const HandlerCall& c = calls[callsShown];
      if (const char* kind = editKind(c.kind))
      {
        if (c.kind == HandlerCall::kPerformEdit)
          std::printf("%s %u %.6f\n", kind, static_cast<unsigned>(c.id), c.value);
        else
          std::printf("%s %u\n", kind, static_cast<unsigned>(c.id));
      }
    }
    std::fflush(stdout);
  }

  if (!opt.screenshot.empty())
  {
    if (!window->saveScreenshot(opt.screenshot))
      return failure("cannot save the screenshot " + opt.screenshot);
    std::printf("screenshot: %s\n", opt.screenshot.c_str());
  }
  const tresult removed = window->close();
  std::printf("removed: %s\n", resultName(removed).c_str());
  window.reset();
  return removed == kResultOk ? 0 : 1;
}

}  // namespace cli
}  // namespace vst3host
