#pragma once
// Runs the tovi-script program as a user would, with standard output and standard error kept apart.

#include <filesystem>
#include <string>
#include <vector>

namespace tovi::resources::testing {

struct ToolRun {
  int exitCode = -1;  // -1 when the program could not be started or did not exit normally
  std::string output;
  std::string errors;
};

// environment: "NAME=value" entries added to (or replacing those of) this process's environment.
ToolRun runScriptTool(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

// The lines of a text, without their line breaks (a last line without one counts).
std::vector<std::string> linesOf(const std::string& text);

// The bundled resource folder of the source tree and its toolkit files, in loading order.
std::filesystem::path bundledResources();
std::vector<std::string> toolkitFiles();
// The 14 files of the program, in loading order.
std::vector<std::string> programFiles();

}  // namespace tovi::resources::testing
