// Helpers shared by the commands.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/vst3host/cli/Command.h"

namespace vst3host {
namespace cli {

// Supplies what the commands have in common: reading options, opening the plug-in, applying
// --param settings and reporting problems. parseOptions hands each value to the matching option's
// apply, which writes straight into a variable of the command through a captured reference, so
// that variable must outlive the option list. Most helpers return false with a text in error and
// leave the printing to the caller; openPlugin prints through failure itself. Settings are only
// collected while parsing and reach the plug-in later, when the command passes them to applyParam.
int usageError(const std::string& name, const std::string& message)
{
  std::fprintf(stderr, "vst3host %s: %s\n", name.c_str(), message.c_str());
  for (const Command& c : commands())
    if (name == c.name)
      std::fprintf(stderr, "usage: vst3host %s %s\n%s", c.name, c.usage, c.details);
  return 2;
}

int failure(const std::string& message)
{
  std::fprintf(stderr, "vst3host: %s\n", message.c_str());
  return 1;
}

bool parseOptions(const Args& args, const std::vector<Option>& options,
                  std::vector<std::string>& positional, std::string& error)
{
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    const std::string& a = args[i];
    // An empty word and a lone "-" count as positional. A bare "--" has no special meaning and
    // ends as an unknown option.
    if (a.size() < 2 || a[0] != '-')
    {
      positional.push_back(a);
      continue;
    }
    const Option* option = nullptr;
    // Names must match in full: "--rate=48000" is unknown, "--rate 48000" is not.
    for (const Option& o : options)
      if (a == o.name)
        option = &o;
    if (option == nullptr)
    {
      error = "unknown option " + a;
      return false;
    }
    std::string value;
    if (option->takesValue)
    {
      if (i + 1 >= args.size())
      {
        error = a + " wants a value";
        return false;
      }
      // The next word is taken whatever it looks like, so "--class -1" reaches the option's own
      // check instead of being read as an option "-1". Advancing i keeps the loop from seeing the
      // value again.
      value = args[++i];
    }
    // Options take effect as they are read, so those before a refused one have already changed
    // their variables.
    if (!option->apply(value, error))
      return false;
  }
  return true;
}

Option classOption(int& classIndex)
{
  return {"--class", true, [&classIndex](const std::string& value, std::string& error) {
            long long n = 0;
            // Negative numbers are refused because openPlugin takes them to mean that no class was
            // chosen.
            if (!parseInt(value, n) || n < 0)
            {
              error = "--class wants a class index";
              return false;
            }
            classIndex = static_cast<int>(n);
            return true;
          }};
}

// Only stores the text: no plug-in exists yet while the words are parsed.
Option paramOption(std::vector<std::string>& settings)
{
  return {"--param", true, [&settings](const std::string& value, std::string&) {
            settings.push_back(value);
            return true;
          }};
}

Option textOption(const char* name, std::string& to)
{
  return {name, true, [&to](const std::string& value, std::string&) {
            to = value;
            return true;
          }};
}

// Two flags may share one variable, as --float and --double do in the render command; the last one
// given wins.
Option flagOption(const char* name, bool& to, bool value)
{
  return {name, false, [&to, value](const std::string&, std::string&) {
            to = value;
            return true;
          }};
}

// When creating the plug-in fails, module stays loaded and belongs to the caller.
bool openPlugin(const std::string& bundle, int classIndex, std::shared_ptr<Module>& module,
                std::unique_ptr<Plugin>& plugin)
{
  std::string error;
  module = Module::load(bundle, error);
  if (!module)
  {
    failure(bundle + ": " + error);
    return false;
  }
  plugin = classIndex < 0 ? Plugin::createEffect(module, error)
                          : Plugin::create(module, classIndex, error);
  if (!plugin)
  {
    failure(bundle + ": " + error);
    return false;
  }
  return true;
}

bool parseInt(const std::string& text, long long& value)
{
  if (text.empty())
    return false;
  // strtoll sets errno on an error but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose: "0x10" gives 16 and "010" is octal and gives 8.
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != 0)
    return false;
  value = v;
  return true;
}

bool parseDouble(const std::string& text, double& value)
{
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // "1e999" is refused as out of range, but "inf" and "nan" are valid to strtod and pass;
  // applyParam rejects them itself.
  if (errno == ERANGE || end == text.c_str() || *end != 0)
    return false;
  value = v;
  return true;
}

bool applyParam(Plugin& plugin, const std::string& setting, std::string& error)
{
  // The last '=' separates, so a title may contain one: "A=B=0.5" sets the parameter titled "A=B"
  // to 0.5.
  const std::size_t eq = setting.rfind('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == setting.size())
  {
    error = "--param wants ID=VALUE or NAME=VALUE, not '" + setting + "'";
    return false;
  }
  const std::string key = setting.substr(0, eq);
  double value = 0.0;
  if (!parseDouble(setting.substr(eq + 1), value) || !std::isfinite(value))
  {
    error = "not a number in --param " + setting;
    return false;
  }
  long long id = 0;
  Parameter p;
  double normalized;
  // A key that reads as a whole number is taken as an id, even if some parameter has that number
  // as its title.
  if (parseInt(key, id))
  {
    // Ids are 32-bit unsigned. Without this check the cast below would turn 4294967296 into id 0.
    if (id < 0 || id > 0xFFFFFFFFll)
    {
      error = "parameter id out of range in --param " + setting;
      return false;
    }
    bool known = false;
    for (const Parameter& q : plugin.parameters())
      known = known || q.info.id == static_cast<Vst::ParamID>(id);
    if (!known)
    {
      error = "no parameter with id " + key;
      return false;
    }
    if (value < 0.0 || value > 1.0)
    {
      error = "a normalised value is 0 to 1 in --param " + setting;
      return false;
    }
    p.info.id = static_cast<Vst::ParamID>(id);
    normalized = value;
  }
  else
  {
    std::string ids;
    int matches = 0;
    // Goes through the whole list even after a match, so that the message for an ambiguous title
    // can name every id.
    for (const Parameter& q : plugin.parameters())
      if (q.title == key)
      {
        if (matches++ == 0)
          p = q;
        ids += (ids.empty() ? "" : ", ") + std::to_string(q.info.id);
      }
    if (matches == 0)
    {
      error = "no parameter titled '" + key + "'";
      return false;
    }
    if (matches > 1)
    {
      error = "several parameters are titled '" + key + "' (ids " + ids + "): use ID=VALUE";
      return false;
    }
    normalized = plugin.toNormalized(p.info.id, value);
    // NaN is caught before clamping. A plain value beyond the range is not refused here, unlike a
    // normalised value given by id.
    if (std::isnan(normalized))
    {
      error = "the plug-in gives no normalised value for --param " + setting;
      return false;
    }
    normalized = clampNormalized(normalized);
  }
  plugin.setParameter(p.info.id, normalized);
  return true;
}

std::string resultName(Steinberg::tresult r)
{
  // kResultTrue has the same value as kResultOk and so prints as "kResultOk". Codes without a name
  // come out as a decimal number.
  switch (r)
  {
    case Steinberg::kNoInterface: return "kNoInterface";
    case Steinberg::kResultOk: return "kResultOk";
    case Steinberg::kResultFalse: return "kResultFalse";
    case Steinberg::kInvalidArgument: return "kInvalidArgument";
    case Steinberg::kNotImplemented: return "kNotImplemented";
    case Steinberg::kInternalError: return "kInternalError";
    case Steinberg::kNotInitialized: return "kNotInitialized";
    case Steinberg::kOutOfMemory: return "kOutOfMemory";
    default: return std::to_string(r);
  }
}

}  // namespace cli
}  // namespace vst3host
