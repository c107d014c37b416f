#include "support/script_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace tovi::testing {

ScriptRun runCollecting(interpreter::RunOptions options) {
  // Sinks are called from interpretation workers, possibly after a timed-out run returned.
  auto collected = std::make_shared<ScriptRun>();
  // Both sinks and the final copy lock this one mutex, so no line is appended while the result is
  // being copied.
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
  const interpreter::RunOutcome outcome = interpreter::runScriptProgram(options);
  std::lock_guard lock(*mutex);
  collected->outcome = outcome;
  // The result is copied while the lock is held; lines written afterwards go only into the shared
  // object.
  return *collected;
}

ScriptRun runFile(const std::filesystem::path& path, interpreter::RunOptions options) {
  options.files = {path};
  return runCollecting(std::move(options));
}

std::filesystem::path writeTemporaryScript(const std::string& name, const std::string& text) {
  // The atomic counter gives each call in the process its own file: the name "loop" yields
  // loop-0.php, then loop-1.php.
  static std::atomic<int> counter{0};
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tovi-script-tests-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / (name + "-" + std::to_string(counter++) + ".php");
  std::ofstream(path) << text;
  return path;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// The texts of the "/* <marker> text */" comments that end lines, in file order, from `from` on.
std::vector<std::string> trailingComments(const std::string& source, std::size_t from,
                                          std::string_view marker) {
  std::vector<std::string> found;
  const std::string opening = "/* " + std::string(marker);
  std::istringstream rest(source.substr(from));
  for (std::string line; std::getline(rest, line);) {
    const std::size_t at = line.find(opening);
    const std::size_t close = line.rfind("*/");
    if (at == std::string::npos || close == std::string::npos || close < at + opening.size()) continue;
    std::string text = line.substr(at + opening.size(), close - at - opening.size());
    if (text.starts_with(' ')) text.erase(0, 1);
    if (text.ends_with(' ')) text.pop_back();
    found.push_back(std::move(text));
  }
  return found;
}

// Where the comment that opens the file ends (after its "*/"), or 0 when the file opens with none.
std::size_t leadingCommentEnd(const std::string& source) {
  const std::size_t open = source.find_first_not_of(" \t\r\n");
  if (open == std::string::npos || source.compare(open, 2, "/*") != 0) return 0;
  const std::size_t end = source.find("*/", open);
  return end == std::string::npos ? 0 : end + 2;
}

}  // namespace

std::vector<std::string> expectedLines(const std::string& source) {
  std::vector<std::string> lines;
  const std::size_t blockEnd = leadingCommentEnd(source);
  // Only the first "expect:" in the file is looked for, and it must lie inside the opening comment
  // for the block to be read.
  const std::size_t marker = source.find("expect:");
  if (blockEnd > 0 && marker != std::string::npos && marker < blockEnd) {
    const std::size_t start = source.find('\n', marker);
    const std::size_t end = blockEnd - 2;
    if (start != std::string::npos && start < end) {
      std::istringstream block(source.substr(start + 1, end - start - 1));
      for (std::string line; std::getline(block, line);) lines.push_back(line);
    }
  }
  for (std::string& line : trailingComments(source, blockEnd, "expect:")) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> expectedDiagnostics(const std::string& source) {
  return trailingComments(source, leadingCommentEnd(source), "diagnostic:");
}

bool diagnosticsAsExpected(const std::vector<std::string>& diagnostics,
                           const std::vector<std::string>& expected) {
  // One diagnostic may hold several expected texts: diagnostics ["x: a b", "y"] with expected
  // ["a", "b"] pass, because both texts are in the first.
  if (diagnostics.size() != expected.size()) return false;
  for (const std::string& text : expected) {
    if (!anyContains(diagnostics, text)) return false;
  }
  return true;
}

std::vector<std::string> fixtureNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".php") names.push_back(entry.path().stem().string());
  }
  // Sorting makes the order independent of the order in which the directory is iterated.
  std::sort(names.begin(), names.end());
  return names;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace tovi::testing
