#pragma once
// Runs script programs with the native library installed, the way `tovi-script run` does, and
// collects what they write: "log" lines and the log of diagnostics.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/script_runner.h"
#include "library/host_interface.h"

namespace tovi::library::testing {

struct ScriptRun {
  interpreter::RunOutcome outcome;
  std::vector<std::string> lines;        // "log" lines in the order written
  std::vector<std::string> diagnostics;  // the log: engine diagnostics and the library's notes
};

// Installs the library with host (the headless host when null) and runs the program file.
ScriptRun runScriptFile(const std::filesystem::path& path, std::shared_ptr<HostInterface> host = nullptr,
                        interpreter::RunOptions options = {});
// Writes source to a fresh temporary file and runs it.
ScriptRun runScript(const std::string& name, const std::string& source,
                    std::shared_ptr<HostInterface> host = nullptr);

// The lines of the "expect:" block of a fixture, up to the "*/" that closes the comment.
std::vector<std::string> expectedLines(const std::string& source);
std::string readFile(const std::filesystem::path& path);

// True when some diagnostic contains the text.
bool anyContains(const std::vector<std::string>& lines, const std::string& text);

}  // namespace tovi::library::testing
