// Ardour's VST 3 scanner on our bundles: what a real host makes of them. (Not under the
// sanitizers: the scanner is an ordinary binary that cannot load instrumented modules.)

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/host/RunCommand.h"

namespace {

using host_test::removeTree;
using host_test::run;
using host_test::scannerCommand;

// Runs the scanner on bundle with a cache folder of its own; answers its output.
std::string scan(const std::string& bundle, int& status)
{
  const std::string scanner = ARDOUR_VST3_SCANNER;
  char tmpl[] = "/tmp/ardour-scan-XXXXXX";
  if (mkdtemp(tmpl) == nullptr)
  {
    status = -1;
    return "mkdtemp failed";
  }
  const std::string cmd = "HOME='" + std::string(tmpl) + "' XDG_CACHE_HOME='" + tmpl + "/cache' " +
                          scannerCommand(scanner, "-v -f '" + bundle + "'") + " 2>&1";
  const std::string out = run(cmd, status);
  removeTree(tmpl);
  return out;
}

bool scannerPresent()
{
  struct stat st;
  return std::string(ARDOUR_VST3_SCANNER).size() > 0 && stat(ARDOUR_VST3_SCANNER, &st) == 0;
}

void expectContains(const std::string& out, const std::string& what)
{
  EXPECT_NE(std::string::npos, out.find(what)) << "missing: " << what << "\n" << out;
}

TEST(ArdourScanner, FindsOurTestEffect)
{
  if (!scannerPresent())
    GTEST_SKIP() << "Ardour's VST 3 scanner is not installed (Debian package ardour)";
  int status = 0;
  const std::string out = scan(HOST_TEST_FX_BUNDLE, status);
  EXPECT_EQ(0, status) << out;
  expectContains(out, "Found Plugin: HostTestFx");
  expectContains(out, "category=\"Fx\"");
  expectContains(out, "n_inputs=\"2\" n_outputs=\"2\"");
}

TEST(ArdourScanner, FindsDremolinWithItsIdentityAndOneBusEachWay)
{
  if (!scannerPresent())
    GTEST_SKIP() << "Ardour's VST 3 scanner is not installed (Debian package ardour)";
  int status = 0;
  const std::string out = scan(DREMOLIN_BUNDLE, status);
  std::printf("%s", out.c_str());  // kept in the test log for the record
  EXPECT_EQ(0, status) << out;
  expectContains(out, "Found Plugin: Dremolin");
  expectContains(out, "name=\"Dremolin\"");
  expectContains(out, "vendor=\"Tarnwheel\"");
  expectContains(out, "category=\"Fx\"");
  expectContains(out, "media: kAudio dir: kInput type: kMain n_busses: 1");
  expectContains(out, "media: kAudio dir: kOutput type: kMain n_busses: 1");
  expectContains(out, "n_aux_inputs=\"0\" n_aux_outputs=\"0\"");
}

}  // namespace
