// Built bundles: their structure, and that each module shows the host exactly its three
// entry points.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/RunCommand.h"

#include "tools/vst3host/Module.h"

namespace {

using host_test::run;

// Both tests below walk this list, so a bundle added here gets the layout check and the symbol
// check at once. The paths are string macros that the build has to define.
std::vector<std::string> bundles()
{
  std::vector<std::string> list = {HOST_TEST_FX_BUNDLE};
  list.push_back(DREMOLIN_BUNDLE);
  return list;
}

TEST(BuiltBundles, HaveTheLinuxLayout)
{
  for (const std::string& b : bundles())
  {
    const vst3host::BundleCheck check = vst3host::checkBundle(b);
    EXPECT_TRUE(check.ok) << b << ": " << check.error;
    struct stat st;
    EXPECT_EQ(0, stat((b + "/Contents/Resources").c_str(), &st)) << b;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << b;
  }
}

TEST(BuiltBundles, ExportExactlyTheThreeEntryPoints)
{
  for (const std::string& b : bundles())
  {
    const vst3host::BundleCheck check = vst3host::checkBundle(b);
    ASSERT_TRUE(check.ok) << b << ": " << check.error;
    int status = 0;
    // Only the dynamic symbols count, because they are what a host can look up after loading;
    // --defined-only leaves out the ones the module imports. The posix format puts the name first
    // on each line and its type second.
    const std::string out =
        run("nm -D --defined-only --format=posix '" + check.soPath + "' 2>&1", status);
    ASSERT_EQ(0, status) << out;
    std::set<std::string> names;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
      std::istringstream words(line);
      std::string name, type;
      words >> name >> type;
      if (!name.empty())
        names.insert(name);
    }
    const std::set<std::string> expected = {"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    // Comparing whole sets fails for an entry point that is absent as well as for a helper symbol
    // that leaks out.
    EXPECT_EQ(expected, names) << b << "\n" << out;
  }
}

}  // namespace
