#pragma once
// Running a script program to its end, as `tovi-script run`, the tests and the benchmarks do: load and
// parse the files (in parallel, on the interpretation queue), hand the joined program tree to a new
// interpretation, start it, and let the calling thread serve the main queue until nothing of the run
// is queued, running, blocked or waiting on a timer any more.
//
//   RunOutcome outcome = runScriptProgram({.files = {"a.php", "b.php"}});
//   if (outcome.status == RunStatus::completed) ...

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/native_global.h"

namespace tovi::interpreter {

class PHPInterpretation;

enum class RunStatus {
  completed,     // the last statement finished and nothing is pending
  timedOut,      // the time limit ended the wait (the run is abandoned, not stopped)
  loadFailed,    // a file is missing, unreadable or does not parse
  notCompleted,  // nothing is pending but the program's last statement never finished
};

struct RunOptions {
  // The files of the program, in order; empty: the application's 14 files in `resources`.
  std::vector<std::filesystem::path> files;
  std::filesystem::path resources;
  std::optional<std::chrono::steady_clock::duration> timeout;
  unsigned workers = 0;
  std::function<void(std::string_view line)> logSink;         // default: standard output
  std::function<void(std::string_view line)> diagnosticSink;  // default: standard error
  // The interpretation's native globals (library::nativeGlobals gives the library's); empty: the
  // interpreter's minimal "object".
  std::vector<NativeGlobal> nativeGlobals;
  // Called with the interpretation after its program is set and before it starts (tests publish
  // native objects here), and after the run has ended, before it is disposed (tests inspect it).
  std::function<void(PHPInterpretation&)> beforeStart;
  std::function<void(PHPInterpretation&)> afterEnd;
};

struct RunOutcome {
  RunStatus status = RunStatus::completed;
  std::string message;  // what failed, for loadFailed and notCompleted
};

RunOutcome runScriptProgram(const RunOptions& options);

}  // namespace tovi::interpreter
