#pragma once
// The vst3host command line: one command per source file, all listed in Commands.cpp.
// A command gets the words after its name and answers the exit status (0 done, 1 failed,
// 2 wrong usage).

#include <memory>
#include <string>
#include <vector>

#include "tools/vst3host/Module.h"
#include "tools/vst3host/Plugin.h"

namespace vst3host {
namespace cli {

using Args = std::vector<std::string>;

struct Command
{
  const char* name;
  const char* usage;     // the arguments, e.g. "BUNDLE IN.wav OUT.wav [options]"
  const char* summary;   // one line
  const char* details;   // the options, one per line (may be empty)
  int (*run)(const Args& args);
};

// The command table.
const std::vector<Command>& commands();

// Prints "vst3host NAME: message" and the command's usage to stderr; answers 2.
int usageError(const std::string& name, const std::string& message);
// Prints "vst3host: message" to stderr; answers 1.
int failure(const std::string& message);

// Loads bundle and creates class classIndex (-1: the first "Audio Module Class"); prints the
// problem and answers false when something fails.
bool openPlugin(const std::string& bundle, int classIndex, std::shared_ptr<Module>& module,
                std::unique_ptr<Plugin>& plugin);

// One --param setting: "ID=VALUE" (decimal or 0x hex id, normalised value) or
// "NAME=VALUE" (parameter title, plain value). Applies it as a host edit.
bool applyParam(Plugin& plugin, const std::string& setting, std::string& error);

// Parses a whole number / a number; false when text is not entirely one.
bool parseInt(const std::string& text, long long& value);
bool parseDouble(const std::string& text, double& value);

// The name of a result code ("kResultOk", ...).
std::string resultName(Steinberg::tresult r);

} // namespace cli
} // namespace vst3host
