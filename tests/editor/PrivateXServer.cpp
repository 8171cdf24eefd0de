/*
 * Starts Xvfb as a child process, learns its display number through a pipe and exports that as
 * DISPLAY. The constructor does all of this and reports failure through mError instead of
 * throwing, so a caller checks ok() first. A positive mPid means a child still to be reaped; the
 * destructor and Kill both signal it and then wait for it.
 */
#include "tests/editor/PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

PrivateXServer::PrivateXServer()
{
  int fds[2];
  if (pipe(fds) != 0)
  {
    mError = "pipe failed";
    return;
  }
  const std::string fdText = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb",        "-displayfd", fdText, "-screen", "0",
                                   "1024x768x24", "-nolisten",  "tcp",  "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, an Xvfb that exits early gives end of file at once instead of
  // the 20 second timeout.
  close(fds[1]);
  if (rc != 0)
  {
    mPid = -1;
    close(fds[0]);
    mError = "cannot start Xvfb (package xvfb)";
    return;
  }

  // Xvfb writes the display number and a newline once it accepts connections.
  std::string number;
  for (;;)
  {
    pollfd p{fds[0], POLLIN, 0};
    // The timeout applies to each character, not to the whole number.
    if (poll(&p, 1, 20000) <= 0)
      break;
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n')
      break;
    number += c;
  }
  close(fds[0]);
  if (number.empty())
  {
    mError = "Xvfb gave no display";
    return;
  }
  mDisplay = ":" + number;
  setenv("DISPLAY", mDisplay.c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
  if (mPid > 0)
  {
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
  }
}

void PrivateXServer::Kill()
{
  if (mPid <= 0)
    return;
  kill(mPid, SIGKILL);
  int status = 0;
  waitpid(mPid, &status, 0);
  // Keeps the destructor from signalling a pid that has already been reaped.
  mPid = -1;
}
