// A virtual X server (Xvfb) of the test's own on a free display, for editor tests that need
// a real X connection. Xvfb picks the display itself (-displayfd), so tests running in
// parallel never collide; DISPLAY is set for the whole process while it runs.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateXServer
{
public:
  PrivateXServer();
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool ok() const { return mPid > 0 && !mDisplay.empty(); }
  // Ends the server at once, as a crash does (SIGKILL), and waits for it to be gone.
  void Kill();
  const std::string& display() const { return mDisplay; }
  const std::string& error() const { return mError; }

private:
  pid_t mPid = -1;
  std::string mDisplay;
  std::string mError;
};
