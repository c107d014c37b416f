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
// The "log" lines a fixture must write: those of the "expect:" block in the comment that opens it (up
// to its "*/"), then those written next to the statements that print them, `... /* expect: text */`.
std::vector<std::string> expectedLines(const std::string& source);
// The diagnostics a fixture must write, one `... /* diagnostic: text */` per diagnostic line, next to the
// statement that writes it; the text is a part of the line.
std::vector<std::string> expectedDiagnostics(const std::string& source);
// True when there are as many diagnostics as expected texts and each text is in one of them.
bool diagnosticsAsExpected(const std::vector<std::string>& diagnostics,
                           const std::vector<std::string>& expected);
// The names (without ".php") of the fixture programs in a folder, sorted.
std::vector<std::string> fixtureNames(const std::filesystem::path& folder);

// True when some line contains the text.
bool anyContains(const std::vector<std::string>& lines, const std::string& text);

}  // namespace tovi::testing
