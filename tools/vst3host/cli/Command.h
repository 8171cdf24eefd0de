#pragma once
// The vst3host command line: one command per source file, all listed in Commands.cpp.
// A command gets the words after its name and answers the exit status (0 done, 1 failed,
// 2 wrong usage).

#include <functional>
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
  const char* usage;    // the arguments, e.g. "BUNDLE IN.wav OUT.wav [options]"
  const char* summary;  // one line
  const char* details;  // the options, one per line (may be empty)
  int (*run)(const Args& args);
};

// The command table.
const std::vector<Command>& commands();

// Prints "vst3host NAME: message" and the command's usage to stderr; answers 2.
int usageError(const std::string& name, const std::string& message);
// Prints "vst3host: message" to stderr; answers 1.
int failure(const std::string& message);

// One option of a command: "--name" alone (a flag) or "--name VALUE".
struct Option
{
  const char* name;
  bool takesValue;
  // Takes the value (empty for a flag); false with a usage message in error when it is not
  // acceptable.
  std::function<bool(const std::string& value, std::string& error)> apply;
};

// Reads a command's words: every word that starts with '-' and is longer than one character
// is an option of the table, the others go to positional in order. False with a usage
// message in error for an unknown option, an option without its value, or a value that the
// option refuses.
bool parseOptions(const Args& args, const std::vector<Option>& options,
                  std::vector<std::string>& positional, std::string& error);

// The options that several commands share: --class N (a class index, at least 0) and
// --param SETTING (repeatable, kept in order for applyParam).
Option classOption(int& classIndex);
Option paramOption(std::vector<std::string>& settings);
// An option that stores its value as text, and a flag that sets to to value.
Option textOption(const char* name, std::string& to);
Option flagOption(const char* name, bool& to, bool value);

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

}  // namespace cli
}  // namespace vst3host
