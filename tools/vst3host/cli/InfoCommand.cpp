// vst3host info BUNDLE: what a host learns about a bundle.

#include <cstdio>

#include "tools/vst3host/Strings.h"
#include "tools/vst3host/cli/Command.h"

namespace vst3host {
namespace cli {

namespace {

// Prints what a host can learn from a bundle without processing audio. runInfo works from the
// outside in: the factory and its class list come from the loaded module, then one class is
// instantiated and asked for its buses, sample sizes, latency and parameters. What is already
// printed therefore still helps when creating the instance fails. The small text functions turn
// flag words and speaker arrangements into names for the printing functions.
std::string factoryFlags(int32 f)
{
  std::string s;
  // Puts '|' before every name but the first, as in "ClassesDiscardable|Unicode".
  auto add = [&s](const char* n) { s += s.empty() ? n : std::string("|") + n; };
  if (f & PFactoryInfo::kClassesDiscardable)
    add("ClassesDiscardable");
  if (f & PFactoryInfo::kLicenseCheck)
    add("LicenseCheck");
  if (f & PFactoryInfo::kComponentNonDiscardable)
    add("ComponentNonDiscardable");
  if (f & PFactoryInfo::kUnicode)
    add("Unicode");
  // Bits without a name here also end as "none"; runInfo prints the raw number beside the text, so
  // they can still be seen.
  return s.empty() ? "none" : s;
}

std::string parameterFlags(int32 f)
{
  struct Name
  {
    int32 bit;
    const char* name;
  };
  // The row order is the order in the output. A bit without a row is not shown at all, because the
  // caller prints only this text.
  static const Name names[] = {
      {Vst::ParameterInfo::kCanAutomate, "CanAutomate"},
      {Vst::ParameterInfo::kIsReadOnly, "IsReadOnly"},
      {Vst::ParameterInfo::kIsWrapAround, "IsWrapAround"},
      {Vst::ParameterInfo::kIsList, "IsList"},
      {Vst::ParameterInfo::kIsHidden, "IsHidden"},
      {Vst::ParameterInfo::kIsProgramChange, "IsProgramChange"},
      {Vst::ParameterInfo::kIsBypass, "IsBypass"},
  };
  std::string s;
  for (const Name& n : names)
    if (f & n.bit)
      s += s.empty() ? n.name : std::string("|") + n.name;
  return s.empty() ? "none" : s;
}

// Names only the two arrangements that the render command works with; others appear as their
// speaker bit mask in hex.
std::string speakerText(Vst::SpeakerArrangement a)
{
  if (a == Vst::SpeakerArr::kMono)
    return "mono";
  if (a == Vst::SpeakerArr::kStereo)
    return "stereo";
  char buf[64];
  // The cast makes the 64-bit mask match %llx whatever type the platform uses for it. The longest
  // text is "0x" and 16 digits, well within the buffer.
  std::snprintf(buf, sizeof(buf), "0x%llx", static_cast<unsigned long long>(a));
  return buf;
}

void printBuses(Plugin& plugin, Vst::MediaType type, Vst::BusDirection dir, const char* what)
{
  const auto list = plugin.buses(type, dir);
  std::printf("  %s buses: %zu\n", what, list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    const BusDescription& b = list[i];
    // A stereo main input could read: [0] "Main" main, 2 channel(s), stereo, default active. Only
    // audio buses have a speaker arrangement, so event buses leave that part out. The temporary
    // strings behind c_str() live until the printf call is over.
    std::printf("    [%zu] \"%s\" %s, %d channel(s)%s%s%s\n", i, b.name.c_str(),
                b.info.busType == Vst::kMain ? "main" : "aux", b.channels,
                type == Vst::kAudio ? (", " + speakerText(b.arrangement)).c_str() : "",
                (b.info.flags & Vst::BusInfo::kDefaultActive) ? ", default active" : "",
                (b.info.flags & Vst::BusInfo::kIsControlVoltage) ? ", control voltage" : "");
  }
}

void printParameters(Plugin& plugin)
{
  const auto params = plugin.parameters();
  std::printf("  parameters: %zu\n", params.size());
  for (const Parameter& p : params)
  {
    const Vst::ParamID id = p.info.id;
    const double def = p.info.defaultNormalizedValue;
    std::printf("    id %u (0x%08X) \"%s\"", id, id, p.title.c_str());
    if (!p.shortTitle.empty() && p.shortTitle != p.title)
      std::printf(" short \"%s\"", p.shortTitle.c_str());
    if (!p.units.empty())
      std::printf(" units \"%s\"", p.units.c_str());
    std::printf("\n      steps %d, unit %d, flags %s\n", p.info.stepCount, p.info.unitId,
                parameterFlags(p.info.flags).c_str());
    // The plain range is found by converting the normalised ends 0 and 1, so a parameter that
    // falls as its normalised value rises shows its larger number first.
    std::printf("      range %g .. %g (plain), default %g normalised = %g plain = \"%s\"\n",
                plugin.toPlain(id, 0.0), plugin.toPlain(id, 1.0), def, plugin.toPlain(id, def),
                plugin.valueText(id, def).c_str());
    // Asks the plug-in for its present value, which need not be the default printed above.
    std::printf("      now %g normalised = \"%s\"\n", plugin.getNormalized(id),
                plugin.valueText(id, plugin.getNormalized(id)).c_str());
    // A step count of 0 means a continuous parameter, which has no values to list and would make
    // the division below divide by zero. The limit of 32 steps keeps the list to 33 texts at most.
    if (p.info.stepCount > 0 && p.info.stepCount <= 32)
    {
      std::printf("      values:");
      // The upper end is included because n steps lie between n + 1 values: a step count of 3
      // gives 0, 1/3, 2/3 and 1.
      for (int32 s = 0; s <= p.info.stepCount; ++s)
      {
        // Both operands are converted first, since integer division would give 0 for every step
        // but the last.
        const double n = double(s) / double(p.info.stepCount);
        std::printf("%s \"%s\"", s ? "," : "", plugin.valueText(id, n).c_str());
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int runInfo(const Args& args)
{
  int classIndex = -1;
  std::vector<std::string> positional;
  std::string parseError;
  if (!parseOptions(args, {classOption(classIndex)}, positional, parseError))
    return usageError("info", parseError);
  if (positional.empty())
    return usageError("info", "no bundle given");
  if (positional.size() > 1)
    return usageError("info", "unexpected argument '" + positional[1] + "'");
  const std::string& bundle = positional[0];

  std::string error;
  // Loads the module directly instead of through openPlugin, so that the factory and classes can
  // be printed before an instance is tried.
  auto module = Module::load(bundle, error);
  if (!module)
    return failure(bundle + ": " + error);

  const PFactoryInfo& fi = module->factoryInfo();
  std::printf("bundle: %s\nmodule: %s\n", module->bundlePath().c_str(), module->soPath().c_str());
  // The result code stands beside the fields because they are printed even when getFactoryInfo did
  // not succeed. The fields are fixed arrays, so fieldString gets each size and does not rely on a
  // closing zero.
  std::printf("factory (getFactoryInfo %s):\n  vendor \"%s\"\n  url \"%s\"\n  email \"%s\"\n"
              "  flags %d (%s)\n  interfaces: IPluginFactory%s%s\n",
              resultName(module->factoryInfoResult()).c_str(),
              fieldString(fi.vendor, sizeof(fi.vendor)).c_str(),
              fieldString(fi.url, sizeof(fi.url)).c_str(),
              fieldString(fi.email, sizeof(fi.email)).c_str(), fi.flags,
              factoryFlags(fi.flags).c_str(), module->factory2() ? ", IPluginFactory2" : "",
              module->factory3() ? ", IPluginFactory3" : "");
  std::printf("classes: %zu\n", module->classes().size());
  for (const ClassRecord& c : module->classes())
  {
    std::printf("  [%d] \"%s\"\n      cid %s\n      category \"%s\"\n", c.index, c.name.c_str(),
                c.cidHex.c_str(), c.category.c_str());
    // The basic class record of the first factory interface has none of these fields; they come
    // with the extended records of IPluginFactory2 and 3.
    if (c.hasInfo2 || c.hasInfoW)
      std::printf("      sub-categories \"%s\"\n      vendor \"%s\"\n      version \"%s\"\n"
                  "      sdk \"%s\"\n      class flags %u\n",
                  c.subCategories.c_str(), c.vendor.c_str(), c.version.c_str(),
                  c.sdkVersion.c_str(), c.classFlags);
    std::printf("      cardinality %d\n", c.cardinality);
  }

  // A bundle without an audio effect is no error when no class was asked for: the listing is
  // complete and the status is 0. With --class N the instance is tried regardless.
  if (classIndex < 0 && module->findClassByCategory(Vst::kVstAudioEffectClass) < 0)
    return 0;
  auto plugin = classIndex < 0 ? Plugin::createEffect(module, error)
                               : Plugin::create(module, classIndex, error);
  if (!plugin)
    return failure(error);
  const ClassRecord& c = plugin->classRecord();
  // The single component case is tested first, because there the controller is the component
  // itself and a connection between two objects does not arise.
  std::printf(
      "instance of [%d] \"%s\":\n  %s\n", c.index, c.name.c_str(),
      plugin->isSingleComponent() ? "single component (component and edit controller in one object)"
      : plugin->controller()      ? (plugin->isConnected() ? "separate edit controller, connected"
                                                           : "separate edit controller, not connected")
                                  : "no edit controller");
  printBuses(*plugin, Vst::kAudio, Vst::kInput, "audio input");
  printBuses(*plugin, Vst::kAudio, Vst::kOutput, "audio output");
  printBuses(*plugin, Vst::kEvent, Vst::kInput, "event input");
  printBuses(*plugin, Vst::kEvent, Vst::kOutput, "event output");
  Vst::IAudioProcessor* proc = plugin->processor();
  // Any answer but kResultTrue counts as "no", including an error code.
  std::printf("  32-bit samples: %s, 64-bit samples: %s\n",
              proc->canProcessSampleSize(Vst::kSample32) == kResultTrue ? "yes" : "no",
              proc->canProcessSampleSize(Vst::kSample64) == kResultTrue ? "yes" : "no");
  // Read from an instance that was not started, while the render command reads the latency after
  // start, so the figures can differ in a plug-in whose latency depends on the sample rate.
  std::printf("  latency %u samples, tail %u samples\n", proc->getLatencySamples(),
              proc->getTailSamples());
  printParameters(*plugin);
  return 0;
}

}  // namespace cli
}  // namespace vst3host
