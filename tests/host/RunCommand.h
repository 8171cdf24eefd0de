// Shell commands for the host tests: Ardour's tools, nm, cp / rm on folders the tests made
// themselves.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace host_test {

// Runs cmd and answers what it printed on its standard output. status: the wait status from
// pclose, or -1 when the command could not be started.
inline std::string run(const std::string& cmd, int& status)
{
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr)
  {
    status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  status = pclose(p);
  return out;
}

// The command line that starts Ardour's VST 3 scanner at path scanner with args: the scanner
// finds Ardour's private libraries only through LD_LIBRARY_PATH (its own folder).
inline std::string scannerCommand(const std::string& scanner, const std::string& args)
{
  return "LD_LIBRARY_PATH='" + scanner.substr(0, scanner.rfind('/')) + "' '" + scanner + "' " +
         args;
}

// Removes a folder the test made (e.g. with mkdtemp) and everything in it.
inline void removeTree(const std::string& dir)
{
  int ignored;
  run("rm -rf '" + dir + "'", ignored);
}

}  // namespace host_test
