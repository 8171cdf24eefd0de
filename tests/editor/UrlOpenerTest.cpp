// Opening the product page: which addresses are handed to the opener, and that the address
// reaches it as one argument with nothing of a shell in between.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/editor/EditorTestSupport.h"
#include "platform/igraphics/IURLControl.h"
#include "platform/igraphics/UrlOpener.h"

namespace {

TEST(IsOpenableURL, TakesWebAddressesOfAtMost255Characters)
{
  const std::string longest = "https://e.com/" + std::string(255 - 14, 'a');
  const std::string tooLong = longest + "a";
  ASSERT_EQ(longest.size(), 255u);
  struct Case
  {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://www.example.com/dremolin", true},
      {"http://x", true},
      {longest.c_str(), true},
      {tooLong.c_str(), false},
      {"", false},
      {nullptr, false},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"--help http", false},  // would be read as an option
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOpenableURL(c.url), c.ok) << (c.url ? c.url : "(null)");
}

// An opener script that writes its argument count and each argument on a line of its own.
class Opener : public ::testing::Test
{
protected:
  void SetUp() override
  {
    script = dir.File("opener.sh");
    record = dir.File("args.txt");
    std::ofstream f(script);
    f << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << record
      << ".tmp'\n"
      << "mv '" << record << ".tmp' '" << record << "'\n";
    f.close();
    chmod(script.c_str(), 0755);
    setenv(kUrlOpenerEnv, script.c_str(), 1);
  }
  void TearDown() override { unsetenv(kUrlOpenerEnv); }

  // Waits for the opener to finish and be collected, then answers what it recorded.
  std::string Recorded()
  {
    for (int i = 0; i < 2000 && PendingUrlOpeners() > 0; ++i)
    {
      ReapUrlOpeners();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(PendingUrlOpeners(), 0);
    std::ifstream f(record);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  TempDir dir;
  std::string script, record;
};

TEST_F(Opener, TheAddressIsOneArgumentWhateverItContains)
{
  const std::string canary = dir.File("injected");
  const std::string url =
      "https://e.com/a b;touch " + canary + " $(touch " + canary + ")'\"`touch " + canary + "`";
  ASSERT_TRUE(OpenURL(url.c_str()));
  EXPECT_EQ(Recorded(), "1\n" + url + "\n");
  EXPECT_NE(access(canary.c_str(), F_OK), 0) << "nothing of the address was run";
}

TEST_F(Opener, ARefusedAddressStartsNothing)
{
  EXPECT_FALSE(OpenURL("mailto:someone"));
  EXPECT_EQ(PendingUrlOpeners(), 0);
  EXPECT_NE(access(record.c_str(), F_OK), 0);
}

TEST_F(Opener, AMissingOpenerIsAQuietFailure)
{
  setenv(kUrlOpenerEnv, dir.File("no-such-program").c_str(), 1);
  EXPECT_FALSE(OpenURL("https://e.com"));
  EXPECT_EQ(PendingUrlOpeners(), 0);
}

TEST_F(Opener, TheClickAreaOpensItsAddressOrElseItsBackup)
{
  RecordingPlug plug;
  IURLControl primary(&plug, IRECT(0, 0, 10, 10), "https://e.com/page");
  primary.OnMouseDown(1, 1, IMouseMod(true));
  EXPECT_EQ(Recorded(), "1\nhttps://e.com/page\n");

  IURLControl withBackup(&plug, IRECT(0, 0, 10, 10), "gopher://old", "https://e.com/backup");
  withBackup.OnMouseDown(1, 1, IMouseMod(true));
  EXPECT_EQ(Recorded(), "1\nhttps://e.com/backup\n");
  EXPECT_TRUE(plug.calls.empty()) << "no parameter is touched";
}

}  // namespace
