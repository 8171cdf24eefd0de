// The main of the editor tests that need X: runs the tests against a private Xvfb.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/editor/PrivateXServer.h"

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests))
    return RUN_ALL_TESTS();
  PrivateXServer server;
  if (!server.ok())
  {
    std::fprintf(stderr, "editor tests: %s\n", server.error().c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
