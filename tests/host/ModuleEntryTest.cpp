// ModuleEntry / ModuleExit with start and end hooks that the test controls.

#include <gtest/gtest.h>

#include "platform/vst3/Module.h"

namespace {
int gInitCalls = 0;
int gDeinitCalls = 0;
bool gInitAnswer = true;
bool gDeinitAnswer = true;
}  // namespace

bool InitModule()
{
  ++gInitCalls;
  return gInitAnswer;
}

bool DeinitModule()
{
  ++gDeinitCalls;
  return gDeinitAnswer;
}

namespace {

class ModuleEntryExit : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gInitCalls = gDeinitCalls = 0;
    gInitAnswer = gDeinitAnswer = true;
  }
};

TEST_F(ModuleEntryExit, FirstEntryAndLastExitCallTheHooksOnce)
{
  int handle = 0;
  EXPECT_FALSE(ModuleExit());  // an exit without an entry
  EXPECT_EQ(0, gDeinitCalls);
  EXPECT_TRUE(ModuleEntry(&handle));
  EXPECT_EQ(&handle, Steinberg::ModuleHandle());
  EXPECT_TRUE(ModuleEntry(&handle));
  EXPECT_EQ(1, gInitCalls);
  EXPECT_TRUE(ModuleExit());
  EXPECT_EQ(0, gDeinitCalls);
  EXPECT_TRUE(ModuleExit());
  EXPECT_EQ(1, gDeinitCalls);
  EXPECT_EQ(nullptr, Steinberg::ModuleHandle());
  EXPECT_FALSE(ModuleExit());
  EXPECT_EQ(1, gDeinitCalls);
}

TEST_F(ModuleEntryExit, RefusedStartLeavesTheModuleUnentered)
{
  gInitAnswer = false;
  EXPECT_FALSE(ModuleEntry(nullptr));
  EXPECT_FALSE(ModuleExit());
  EXPECT_EQ(0, gDeinitCalls);
  gInitAnswer = true;
  EXPECT_TRUE(ModuleEntry(nullptr));
  EXPECT_EQ(2, gInitCalls);
  EXPECT_TRUE(ModuleExit());
}

TEST_F(ModuleEntryExit, RefusedEndKeepsTheModuleEntered)
{
  ASSERT_TRUE(ModuleEntry(nullptr));
  gDeinitAnswer = false;
  EXPECT_FALSE(ModuleExit());
  EXPECT_EQ(1, gDeinitCalls);
  gDeinitAnswer = true;
  EXPECT_TRUE(ModuleExit());  // still entered, so this exit ends it
  EXPECT_EQ(2, gDeinitCalls);
  EXPECT_FALSE(ModuleExit());
}

TEST(ModuleBundlePath, IsEmptyOutsideABundle)
{
  // A test executable is not at Contents/<machine>-linux/ of a bundle.
  EXPECT_EQ("", Steinberg::ModuleBundlePath());
}

}  // namespace
