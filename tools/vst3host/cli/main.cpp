// vst3host: a small VST 3 host for the command line. See --help.

#include <cstdio>
#include <cstring>

#include "tools/vst3host/cli/Command.h"

using vst3host::cli::Command;
using vst3host::cli::commands;

namespace {

void printHelp(std::FILE* out)
{
  std::fprintf(out, "usage: vst3host COMMAND ARGS...\n       vst3host COMMAND --help\n\n"
                    "commands:\n");
  for (const Command& c : commands())
    std::fprintf(out, "  %-8s %s\n           %s\n", c.name, c.usage, c.summary);
}

}  // namespace

int main(int argc, char** argv)
{
  // A missing command is a usage error: help goes to stderr with status 2, while requested help
  // goes to stdout with status 0.
  if (argc < 2)
  {
    printHelp(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help")
  {
    printHelp(stdout);
    return 0;
  }
  for (const Command& c : commands())
  {
    if (name != c.name)
      continue;
    // Skips the program and command names, so args[0] is the command's own first argument; with
    // argc 2 the range is empty.
    vst3host::cli::Args args(argv + 2, argv + argc);
    // A help flag at any position wins, so "state save --help" prints the details and the command
    // never runs.
    for (const std::string& a : args)
      if (a == "--help" || a == "-h")
      {
        std::printf("usage: vst3host %s %s\n%s\n%s", c.name, c.usage, c.summary, c.details);
        return 0;
      }
    return c.run(args);
  }
  std::fprintf(stderr, "vst3host: unknown command '%s'\n\n", name.c_str());
  printHelp(stderr);
  return 2;
}
