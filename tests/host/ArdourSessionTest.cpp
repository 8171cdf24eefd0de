// A whole Ardour session, headless (ardour-lua on the dummy audio backend): a track with
// Dremolin, settings changed, saved, and loaded again in a new process. Checks that the
// settings travel in the plug-in state Ardour keeps (its edit-controller part) and come
// back from it, not from Ardour's own copy of the parameter values; that the host-side bypass
// switched on while no block runs is in the saved state; and that Ardour's factory preset
// "-" puts Ardour's copy of the values and the plug-in's state back to the defaults.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/RunCommand.h"

namespace {

using host_test::removeTree;
using host_test::run;
using host_test::scannerCommand;

bool writeFile(const std::string& path, const std::string& text)
{
  std::ofstream f(path);
  f << text;
  return bool(f);
}

std::string readFile(const std::string& path)
{
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// xml with the value of every <Port id="ID" value="..."/> element set to value.
std::string setPortValue(std::string xml, const std::string& id, const std::string& value)
{
  const std::string head = "<Port id=\"" + id + "\" value=\"";
  for (std::size_t at = xml.find(head); at != std::string::npos; at = xml.find(head, at + 1))
  {
    const std::size_t from = at + head.size();
    const std::size_t end = xml.find('"', from);
    if (end == std::string::npos)
      break;
    if (xml.compare(end, 3, "\"/>") == 0)
      xml.replace(from, end - from, value);
  }
  return xml;
}

std::vector<unsigned char> base64(const std::string& text)
{
  std::vector<unsigned char> out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text)
  {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    value = (value << 6) | unsigned(v);
    bits += 6;
    if (bits >= 8)
    {
      bits -= 8;
      out.push_back(static_cast<unsigned char>(value >> bits));
    }
  }
  return out;
}

template <typename T>
T readLE(const std::vector<unsigned char>& b, std::size_t at)
{
  T v{};
  if (at + sizeof(T) <= b.size())
    std::memcpy(&v, b.data() + at, sizeof(T));
  return v;
}

// The chunk list of a saved VST 3 state ("VST3", version, class id, list offset; "List",
// count, then id / offset / size per entry): the bytes of entry id, or empty.
std::vector<unsigned char> chunkEntry(const std::vector<unsigned char>& blob, const char* id)
{
  if (blob.size() < 48 || std::memcmp(blob.data(), "VST3", 4) != 0)
    return {};
  const auto list = static_cast<std::size_t>(readLE<int64_t>(blob, 40));
  if (list + 8 > blob.size() || std::memcmp(blob.data() + list, "List", 4) != 0)
    return {};
  const int32_t count = readLE<int32_t>(blob, list + 4);
  for (int32_t i = 0; i < count; ++i)
  {
    const std::size_t e = list + 8 + std::size_t(i) * 20;
    if (e + 20 > blob.size())
      break;
    if (std::memcmp(blob.data() + e, id, 4) != 0)
      continue;
    const auto off = static_cast<std::size_t>(readLE<int64_t>(blob, e + 4));
    const auto size = static_cast<std::size_t>(readLE<int64_t>(blob, e + 12));
    if (off + size > blob.size())
      return {};
    return std::vector<unsigned char>(blob.begin() + long(off), blob.begin() + long(off + size));
  }
  return {};
}

// Every script starts with this: the dummy backend, and show (which prints
// "VALUE <label>=<plain value>" for every parameter of an insert, as Ardour reports them).
const char* const kPrelude = R"lua(
for b in AudioEngine:available_backends():iter() do end
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
local function show(pi)
  local plug = pi:plugin(0)
  for i = 0, plug:parameter_count() - 1 do
    print("VALUE " .. plug:parameter_label(i) .. "=" ..
          tostring(ARDOUR.LuaAPI.get_plugin_insert_param(pi, i, false)))
  end
end
)lua";

// A new session with Dremolin on a track: pi (the insert), plug (the plug-in), set (plain
// values by parameter label) and save (prints SAVED).
const char* const kNewSession = R"lua(
assert(create_session("@SESSION@", "s", 48000), "cannot create the session")
local tr = Session:new_audio_track(2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order,
                                   ARDOUR.TrackMode.Normal, true):front()
local p = ARDOUR.LuaAPI.new_plugin(Session, "Dremolin", ARDOUR.PluginType.VST3, "")
assert(not p:isnil(), "Ardour does not know Dremolin")
assert(tr:add_processor_by_index(p, 0, nil, true) == 0, "cannot add the plug-in")
local pi = p:to_insert()
local plug = pi:plugin(0)
local function set(wanted)
  for i = 0, plug:parameter_count() - 1 do
    local v = wanted[plug:parameter_label(i)]
    if v then assert(ARDOUR.LuaAPI.set_plugin_insert_param(pi, i, v)) end
  end
end
local function save()
  assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save")
  print("SAVED")
end
)lua";

const char* const kCreate = R"lua(
set({ ["Output"] = -6.5, ["De-Esser"] = 30, ["Oversample"] = 1 })
save()
close_session()
)lua";

const char* const kLoad = R"lua(
assert(load_session("@SESSION@", "s"), "cannot load the session")
for r in Session:get_routes():iter() do
  local proc = r:nth_plugin(0)
  if not proc:isnil() then show(proc:to_insert()) end
end
close_session()
)lua";

const char* const kBypassWithoutABlock = R"lua(
-- No block runs from here on: the user switches the plug-in off (Ardour sets the host-side
-- bypass parameter) and saves.
AudioEngine:stop(false)
assert(not AudioEngine:running(), "the engine still runs")
pi:enable(false)
save()
close_session()
)lua";

const char* const kPresetDash = R"lua(
set({ ["Process"] = 0.5, ["De-Esser"] = 40 })
ARDOUR.LuaAPI.usleep(300000)  -- blocks run: the plug-in takes the values
local preset = plug:preset_by_label("-")
assert(preset and preset.valid, "no factory preset \"-\"")
print("LOADED " .. tostring(plug:load_preset(preset)))
ARDOUR.LuaAPI.usleep(300000)  -- blocks run
show(pi)
save()
close_session()
)lua";

// A private home with the bundle in ~/.vst3, the dummy backend shown and a fresh plug-in
// cache made by Ardour's own scanner; Lua scripts run in it with Ardour's session tool.
class ArdourSession : public ::testing::Test
{
protected:
  void SetUp() override
  {
    struct stat st;
    if (std::string(ARDOUR_LUA).empty() || stat(ARDOUR_LUA, &st) != 0 ||
        std::string(ARDOUR_VST3_SCANNER).empty())
      GTEST_SKIP() << "Ardour's Lua tool or scanner is not installed (Debian package ardour)";

    char tmpl[] = "/tmp/ardour-session-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    home = tmpl;
    session = home + "/session";
    int status = 0;
    run("mkdir -p '" + home + "/.vst3' '" + home + "/.config/ardour7' '" + home +
            "/.config/ardour8' && cp -r '" DREMOLIN_BUNDLE "' '" + home + "/.vst3/' && find '" +
            home + "/.vst3' -exec touch -d '1 hour ago' {} +",
        status);
    ASSERT_EQ(0, status);
    const std::string config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour><Config>"
                               "<Option name=\"hide-dummy-backend\" value=\"0\"/>"
                               "</Config></Ardour>\n";
    ASSERT_TRUE(writeFile(home + "/.config/ardour7/config", config));
    ASSERT_TRUE(writeFile(home + "/.config/ardour8/config", config));
    env = "env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME='" + home + "' ";
    const std::string scanner = ARDOUR_VST3_SCANNER;
    const std::string out = run(
        env + scannerCommand(scanner, "-q '" + home + "/.vst3/Dremolin.vst3'") + " 2>&1", status);
    ASSERT_EQ(0, status) << out;
  }

  void TearDown() override
  {
    if (!home.empty())
      removeTree(home);
  }

  // Runs a script (after the prelude, with @SESSION@ replaced) and answers what it printed;
  // status: its wait status.
  std::string Lua(const std::string& body, const std::string& name, int& status)
  {
    const std::string script = home + "/" + name + ".lua";
    EXPECT_TRUE(writeFile(script, replaceAll(kPrelude + body, "@SESSION@", session)));
    return run(env + "timeout 120 '" ARDOUR_LUA "' '" + script + "' 2>&1", status);
  }

  // The saved session file, and the edit controller's part of the plug-in state in it.
  std::string SessionXml() { return readFile(session + "/s.ardour"); }
  static std::vector<unsigned char> ControllerState(const std::string& xml)
  {
    const std::size_t c0 = xml.find("<chunk>"), c1 = xml.find("</chunk>");
    if (c0 == std::string::npos || c1 == std::string::npos)
      return {};
    return chunkEntry(base64(xml.substr(c0 + 7, c1 - c0 - 7)), "Cont");
  }

  std::string home, session, env;
};

// "VALUE <label>=<plain value>" per parameter in what a script printed (the first one with
// that label), or -1e9.
double PrintedValue(const std::string& printed, const std::string& label)
{
  const std::string key = "VALUE " + label + "=";
  const std::size_t at = printed.find(key);
  return at == std::string::npos ? -1e9 : std::strtod(printed.c_str() + at + key.size(), nullptr);
}

TEST_F(ArdourSession, KeepsDremolinsSettingsInTheControllerState)
{
  int status = 0;
  const std::string created = Lua(std::string(kNewSession) + kCreate, "create", status);
  ASSERT_EQ(0, status) << created;
  ASSERT_NE(std::string::npos, created.find("SAVED")) << created;

  // The saved state: Ardour's chunk list with the controller's 44 bytes.
  std::string xml = SessionXml();
  ASSERT_NE(std::string::npos, xml.find("<chunk>")) << "no plug-in state in the session";
  const std::vector<unsigned char> controller = ControllerState(xml);
  ASSERT_EQ(44u, controller.size());
  EXPECT_NEAR(-6.5, readLE<double>(controller, 8), 1e-5);   // Output (Ardour sends floats)
  EXPECT_NEAR(30.0, readLE<double>(controller, 16), 1e-5);  // De-Esser
  EXPECT_EQ(1.0, readLE<double>(controller, 32));           // Oversample

  // Ardour's own copy of the values says otherwise now; the state must win.
  const std::string tampered = setPortValue(setPortValue(xml, "1", "3"), "2", "10");
  ASSERT_NE(std::string::npos, tampered.find("<Port id=\"1\" value=\"3\"/>")) << xml;
  ASSERT_NE(std::string::npos, tampered.find("<Port id=\"2\" value=\"10\"/>")) << xml;
  ASSERT_TRUE(writeFile(session + "/s.ardour", tampered));

  const std::string loaded = Lua(kLoad, "load", status);
  ASSERT_EQ(0, status) << loaded;
  EXPECT_NEAR(-6.5, PrintedValue(loaded, "Output"), 1e-4) << loaded;
  EXPECT_NEAR(30.0, PrintedValue(loaded, "De-Esser"), 1e-4) << loaded;
  EXPECT_NEAR(1.0, PrintedValue(loaded, "Oversample"), 1e-4) << loaded;
}

TEST_F(ArdourSession, AHostBypassSetWithoutABlockIsInTheSavedStateAndComesBack)
{
  int status = 0;
  const std::string created =
      Lua(std::string(kNewSession) + kBypassWithoutABlock, "bypass", status);
  ASSERT_EQ(0, status) << created;
  ASSERT_NE(std::string::npos, created.find("SAVED")) << created;
  const std::string xml = SessionXml();
  // Ardour's copy and the plug-in's state agree: bypassed.
  EXPECT_NE(std::string::npos, xml.find("<Port id=\"1651532147\" value=\"1\"/>")) << xml;
  const std::vector<unsigned char> controller = ControllerState(xml);
  ASSERT_EQ(44u, controller.size());
  EXPECT_EQ(1, readLE<int32_t>(controller, 40)) << "the host-side bypass flag";

  // Reopened (blocks run now), the plug-in is bypassed as Ardour shows it.
  const std::string loaded = Lua(kLoad, "load", status);
  ASSERT_EQ(0, status) << loaded;
  EXPECT_EQ(1.0, PrintedValue(loaded, "Bypass")) << loaded;  // the host-side one comes first
}

TEST_F(ArdourSession, ThePresetDashPutsArdoursValuesAndTheStateBackToTheDefaults)
{
  int status = 0;
  const std::string out = Lua(std::string(kNewSession) + kPresetDash, "preset", status);
  ASSERT_EQ(0, status) << out;
  ASSERT_NE(std::string::npos, out.find("LOADED true")) << out;
  ASSERT_NE(std::string::npos, out.find("SAVED")) << out;
  // What Ardour reports and saves as its own copy of the values...
  EXPECT_EQ(0.0, PrintedValue(out, "Process")) << out;
  EXPECT_EQ(0.0, PrintedValue(out, "De-Esser")) << out;
  const std::string xml = SessionXml();
  EXPECT_NE(std::string::npos, xml.find("<Port id=\"0\" value=\"0\"/>")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<Port id=\"2\" value=\"0\"/>")) << xml;
  // ... and the plug-in's state: preset "-" holds every default.
  EXPECT_EQ(std::vector<unsigned char>(44, 0), ControllerState(xml));
}

}  // namespace
