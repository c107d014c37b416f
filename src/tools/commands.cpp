/*
 * Holds the table of subcommands, which main searches by name and printHelp lists, and the shared
 * usage-error reporter that subcommands return through.
 */
#include <ostream>

#include "tools/command.h"

namespace tovi::tools {

std::span<const Command> commands() {
  // The static storage keeps the returned span valid for the whole program. The order here is the
  // order in which --help prints the commands.
  static constexpr Command table[] = {
      {"preprocess", "FILE", "print the preprocessed text of a script file", runPreprocess},
      {"tree", "FILE", "print the annotated parse tree of a script file as JSON", runTree},
      {"check", "FILE...", "check that script files parse; one diagnostic per failing file", runCheck},
      {"run",
       "[--resources DIR] [--timeout S] [--pick PATH]... [--audio-output NAME] [--window WIDTHxHEIGHT "
       "[--views]] [FILE...]",
       "run script files as one program (no FILE: the 14 files of the resource folder); each --pick "
       "answers the next file picker, with none left it is cancelled; --audio-output names the media "
       "player's audio output; --window gives the program a headless window of that content size with "
       "the content layout (\"get_layout\" returns its item), and --views prints its view tree when the "
       "run has ended",
       runRun},
  };
  return table;
}

// Always returns kExitUsage, so a caller can write `return usageError(...)`.
int usageError(std::ostream& err, std::string_view what) {
  err << "tovi-script: " << what << '\n';
  return kExitUsage;
}

}  // namespace tovi::tools
