#pragma once
// Shared by the test programs that run scripts the way `tovi-script run` does: running a program while
// collecting what it writes, and reading fixture programs, whose leading comment holds an "expect:"
// block with the "log" lines they must write.

#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/script_runner.h"

namespace tovi::testing {

struct ScriptRun {
  interpreter::RunOutcome outcome;
  std::vector<std::string> lines;        // "log" lines in the order written
  std::vector<std::string> diagnostics;  // engine diagnostics (and the library's notes, when installed)
};

// Runs the program the options name, collecting its lines; without a timeout, two minutes.
ScriptRun runCollecting(interpreter::RunOptions options);
ScriptRun runFile(const std::filesystem::path& path, interpreter::RunOptions options = {});

// Writes a program to a fresh file in this process's temporary folder and returns its path.
std::filesystem::path writeTemporaryScript(const std::string& name, const std::string& text);

std::string readFile(const std::filesystem::path& path);
// The lines of the "expect:" block of a fixture, up to the "*/" that closes the comment.
std::vector<std::string> expectedLines(const std::string& source);
// The names (without ".php") of the fixture programs in a folder, sorted.
std::vector<std::string> fixtureNames(const std::filesystem::path& folder);

// True when some line contains the text.
bool anyContains(const std::vector<std::string>& lines, const std::string& text);

}  // namespace tovi::testing
