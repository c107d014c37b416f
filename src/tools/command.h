#pragma once
// The subcommands of tovi-script. Each lives in its own command_<name>.cpp; the table in commands.cpp
// is the one list that --help, dispatch and the tests read.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace tovi::tools {

// Exit codes shared by every subcommand.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,  // the input was read but did not pass (parse failure, script error)
  kExitUsage = 2,    // unknown command or option, unreadable file, or `run` timed out
};

struct CommandContext {
  std::span<const std::string> args;  // the arguments after the subcommand name
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  std::string_view name;
  std::string_view synopsis;  // arguments, as shown by --help
  std::string_view summary;
  int (*run)(const CommandContext&);
};

std::span<const Command> commands();

int runPreprocess(const CommandContext&);
int runTree(const CommandContext&);
int runCheck(const CommandContext&);
int runRun(const CommandContext&);

// Reports an error in the common form "tovi-script: <what>" and returns kExitUsage.
int usageError(std::ostream& err, std::string_view what);

}  // namespace tovi::tools
