// vst3host state save|load|show: plug-in states in files.

#include <cstdio>

#include "tools/vst3host/StateFile.h"
#include "tools/vst3host/cli/Command.h"

namespace vst3host {
namespace cli {

namespace {

// result < -1: not known (a state read from a file carries no result codes).
void printHex(const char* what, Steinberg::tresult result, const std::vector<uint8_t>& bytes)
{
  // Only values below -1 drop the result text, so a -1 passed in still prints as a result code.
  if (result < -1)
    std::printf("%s: %zu bytes\n", what, bytes.size());
  else
    std::printf("%s: %zu bytes (getState: %s)\n", what, bytes.size(), resultName(result).c_str());
  // Sixteen bytes go on each row, and the inner bound cuts the last one short: 20 bytes give a row
  // at 000000 and one at 000010 with four bytes. Empty data prints no rows.
  for (std::size_t i = 0; i < bytes.size(); i += 16)
  {
    std::printf("  %06zx ", i);
    for (std::size_t j = i; j < i + 16 && j < bytes.size(); ++j)
      std::printf(" %02x", bytes[j]);
    std::printf("\n");
  }
}

void printParameters(Plugin& plugin)
{
  for (const Parameter& p : plugin.parameters())
  {
    const double n = plugin.getNormalized(p.info.id);
    std::printf("  %u \"%s\" = %g normalised = \"%s\"\n", p.info.id, p.title.c_str(), n,
                plugin.valueText(p.info.id, n).c_str());
  }
}

}  // namespace

int runState(const Args& args)
{
  if (args.empty())
    return usageError("state", "wants save, load or show");
  const std::string& verb = args[0];
  std::string error;
  // Handled before the other verbs because it needs only the file; no plug-in is opened.
  if (verb == "show")
  {
    if (args.size() != 2)
      return usageError("state", "show wants FILE");
    State st;
    if (!readStateFile(args[1], st, error))
      return failure(error);
    printHex("component", -2, st.component);
    printHex("controller", -2, st.controller);
    return 0;
  }
  if (verb != "save" && verb != "load")
    return usageError("state", "unknown action '" + verb + "'");
  if (args.size() < 3)
    return usageError("state", verb + " wants BUNDLE FILE");
  const std::string& bundle = args[1];
  const std::string& file = args[2];
  std::vector<std::string> params;
  // Options start after verb, bundle and file. The extra increment consumes the value after
  // --param, so with five arguments i goes from 3 to 4 and the loop ends. A trailing --param
  // without a value is rejected, as is any extra argument to load.
  for (std::size_t i = 3; i < args.size(); ++i)
  {
    if (verb == "save" && args[i] == "--param" && i + 1 < args.size())
      params.push_back(args[++i]);
    else
      return usageError("state", "unexpected argument '" + args[i] + "'");
  }

  // Declared before the plugin so that it is destroyed after it: this reference to the module
  // outlives the instance.
  std::shared_ptr<Module> module;
  std::unique_ptr<Plugin> plugin;
  if (!openPlugin(bundle, -1, module, plugin))
    return 1;
  if (verb == "save")
  {
    // Parameters are applied before saveState so the saved state can reflect them. The first
    // failure returns before the file is written.
    for (const std::string& p : params)
      if (!applyParam(*plugin, p, error))
        return usageError("state", error);
    const State st = plugin->saveState();
    if (!writeStateFile(file, st, error))
      return failure(error);
    printHex("component", st.componentResult, st.component);
    printHex("controller", st.controllerResult, st.controller);
    return 0;
  }
  State st;
  if (!readStateFile(file, st, error))
    return failure(error);
  // The three result codes are only printed; the exit status stays 0 whatever they are.
  const LoadStateResult r = plugin->loadState(st);
  std::printf("component setState: %s\ncontroller setComponentState: %s\n"
              "controller setState: %s\nparameters:\n",
              resultName(r.component).c_str(), resultName(r.componentToController).c_str(),
              resultName(r.controller).c_str());
  // Listed after the load, so the values are those the plug-in reports with the new state.
  printParameters(*plugin);
  return 0;
}

}  // namespace cli
}  // namespace vst3host
