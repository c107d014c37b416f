/*
 * Entry point of tovi-script. It raises the open-files limit, then reads the first argument as a
 * help or version request, or as a subcommand name looked up in commands(). A matching command
 * runs with the remaining arguments, standard output and standard error.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/open_files_limit.h"
#include "tools/command.h"

namespace {

void printHelp(std::ostream& out) {
  out << "usage: tovi-script COMMAND [ARGS...]\n"
         "       tovi-script --help | --version\n\n"
         "The Tovi script engine without a window.\n\ncommands:\n";
  for (const auto& command : tovi::tools::commands()) {
    std::string head = "  " + std::string(command.name) + " " + std::string(command.synopsis);
    out << head << '\n' << "      " << command.summary << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovi::tools;
  tovi::platform::raiseOpenFilesLimit();  // each WebSocket client is a socket
  std::vector<std::string> args(argv + 1, argv + argc);
  // With no arguments the help goes to stderr and the exit is a usage error, unlike an explicit
  // --help.
  if (args.empty()) {
    printHelp(std::cerr);
    return kExitUsage;
  }
  const std::string& name = args.front();
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp(std::cout);
    return kExitOk;
  }
  if (name == "--version") {
    std::cout << "tovi-script " << TOVI_VERSION << '\n';
    return kExitOk;
  }
  for (const auto& command : commands()) {
    if (command.name == name) {
      // The subspan drops the command name, so a subcommand's args[0] is its own first argument.
      CommandContext context{std::span<const std::string>(args).subspan(1), std::cout, std::cerr};
      return command.run(context);
    }
  }
  usageError(std::cerr, "unknown command '" + name + "' (see tovi-script --help)");
  return kExitUsage;
}
