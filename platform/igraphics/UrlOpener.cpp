/*
 * Starts the desktop's opener as a child process for an address and keeps its pid in a
 * mutex-guarded list until the child has been collected. Nothing here waits for a child to end:
 * OpenURL first collects those that have finished, then checks the address and spawns, so a true
 * result means the opener was started, not that a page was shown.
 */
#include "platform/igraphics/UrlOpener.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern char** environ;

namespace {

std::mutex& PidMutex()
{
  static std::mutex sMutex;
  return sMutex;
}

std::vector<pid_t>& Pids()
{
  static std::vector<pid_t> sPids;
  return sPids;
}

const char* OpenerProgram()
{
  const char* env = std::getenv(kUrlOpenerEnv);
  return (env && *env) ? env : "xdg-open";
}

}  // namespace

bool IsOpenableURL(const char* url)
{
  // A leading dash could be read by the opener as an option rather than an address.
  if (!url || !*url || url[0] == '-')
    return false;
  // Looks at most one byte past the limit, so an overlong string is refused without being scanned
  // to its end.
  const std::size_t n = strnlen(url, kMaxURLLength + 1);
  if (n > kMaxURLLength)
    return false;
  return std::strstr(url, "http") != nullptr;
}

bool OpenURL(const char* url)
{
  ReapUrlOpeners();
  if (!IsOpenableURL(url))
    return false;

  const char* program = OpenerProgram();
  // posix_spawnp takes non-const argument strings; it does not change them.
  std::vector<char> prog(program, program + std::strlen(program) + 1);
  std::vector<char> addr(url, url + std::strlen(url) + 1);
  char* argv[] = {prog.data(), addr.data(), nullptr};

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0)
    return false;
  // The host may block or ignore signals on its main thread; the browser should not inherit
  // that.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The host's own descriptors (audio devices, sockets, its X connection) stay with the host.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    return false;

  std::lock_guard<std::mutex> lock(PidMutex());
  // Without this entry the ended child could stay a zombie, as ReapUrlOpeners waits for listed
  // pids only.
  Pids().push_back(pid);
  return true;
}

void ReapUrlOpeners()
{
  std::lock_guard<std::mutex> lock(PidMutex());
  auto& pids = Pids();
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) {
                              int status = 0;
                              // WNOHANG answers 0 for a child still running, which keeps its pid
                              // in the list for a later call.
                              const pid_t r = waitpid(pid, &status, WNOHANG);
                              // Finished, or already collected by the host (ECHILD): done.
                              return r == pid || (r < 0 && errno != EINTR);
                            }),
             pids.end());
}

// Counts without reaping, so ended children are included until the next ReapUrlOpeners.
int PendingUrlOpeners()
{
  std::lock_guard<std::mutex> lock(PidMutex());
  return static_cast<int>(Pids().size());
}
