#pragma once
// Runs a script program the way `tovi-script run` does and collects what it writes.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "interpreter/script_runner.h"

namespace tovi::interpreter::testing {

struct CollectedRun {
  RunOutcome outcome;
  std::vector<std::string> lines;        // "log" lines in the order written
  std::vector<std::string> diagnostics;  // the engine's diagnostics
};

inline CollectedRun runCollecting(RunOptions options) {
  auto collected = std::make_shared<CollectedRun>();
  auto mutex = std::make_shared<std::mutex>();
  options.logSink = [collected, mutex](std::string_view line) {
    std::lock_guard lock(*mutex);
    collected->lines.emplace_back(line);
  };
  options.diagnosticSink = [collected, mutex](std::string_view line) {
    std::lock_guard lock(*mutex);
    collected->diagnostics.emplace_back(line);
  };
  if (!options.timeout) options.timeout = std::chrono::minutes(2);
  collected->outcome = runScriptProgram(options);
  std::lock_guard lock(*mutex);
  return *collected;
}

inline CollectedRun runFile(const std::filesystem::path& path, RunOptions options = {}) {
  options.files = {path};
  return runCollecting(std::move(options));
}

// Writes a program to a fresh temporary file and returns its path.
std::filesystem::path writeTemporaryScript(const std::string& name, const std::string& text);

// The lines of the "expect:" block of a fixture: from the line after "expect:" up to the "*/" that
// closes the comment.
std::vector<std::string> expectedLines(const std::string& source);

std::string readFile(const std::filesystem::path& path);

}  // namespace tovi::interpreter::testing
