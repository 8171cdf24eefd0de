// The command table. A new command: one source file defining its run function, declared
// and listed here.

#include "tools/vst3host/cli/Command.h"

namespace vst3host {
namespace cli {

// Ties the word that names a command to the function that carries it out and to the texts that
// explain it. The run functions are only declared here, so a row whose function has no definition
// fails at link time. A command that dislikes its arguments calls usageError with its own name as
// text, and usageError searches this table for that name to print the usage, so the two spellings
// must match.
int runInfo(const Args& args);
int runRender(const Args& args);
int runState(const Args& args);
int runEditor(const Args& args);

// The table is built on the first call and lives until the program ends, so the reference and the
// rows behind it stay valid.
const std::vector<Command>& commands()
{
  // The values follow the field order of Command. Four of them are plain strings, so swapping two
  // still compiles and prints the wrong text. The details end in a newline because usageError adds
  // none after them.
  static const std::vector<Command> table = {
      {"info", "BUNDLE [--class N]",
       "print the factory, its classes, and the buses and parameters of the effect",
       "  --class N        the class to describe (default: the first \"Audio Module Class\")\n",
       runInfo},
      {"render", "BUNDLE IN OUT [options]",
       "process an audio file (any format libsndfile reads) through the effect",
       "  --rate HZ        sample rate told to the plug-in (default: the input's; no resampling)\n"
       "  --block N        frames per block (default 512)\n"
       "  --float          32-bit processing (default)\n"
       "  --double         64-bit processing\n"
       "  --param ID=V     set parameter ID (decimal or 0x hex) to normalised value V\n"
       "  --param NAME=V   set the parameter titled NAME to plain value V (repeatable)\n"
       "  --state-in FILE  load a state saved by --state-out or 'state save' first\n"
       "  --state-out FILE save the state after rendering\n"
       "  --class N        the class to use (default: the first \"Audio Module Class\")\n"
       "  The output has the input's channel count when the plug-in takes it (mono, stereo),\n"
       "  the input's length and rate, and is delayed by nothing: the plug-in's latency is\n"
       "  compensated.\n",
       runRender},
      {"state", "save BUNDLE FILE [--param ...] | load BUNDLE FILE | show FILE",
       "save a plug-in's state to a file, load one into a new instance, or show one",
       "  save: the state of a new instance after the --param settings\n"
       "  load: loads FILE into a new instance and prints the result codes and parameters\n"
       "  show: prints both parts of FILE in hex\n",
       runState},
      {"editor", "BUNDLE [options]",
       "open the effect's editor in a window and run until the window is closed",
       "  --seconds S      close by itself after S seconds\n"
       "  --screenshot F   save the editor's pixels to the PNG file F before closing\n"
       "  --noise          process white noise at 48 kHz (else silence), so that meters move\n"
       "  --param ID=V     a host edit before opening, as for render (repeatable)\n"
       "  --class N        the class to use (default: the first \"Audio Module Class\")\n"
       "  Prints the edits the editor reports (beginEdit, performEdit, endEdit).\n",
       runEditor},
  };
  return table;
}

}  // namespace cli
}  // namespace vst3host
