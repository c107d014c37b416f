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
  return *collected;
}

ScriptRun runFile(const std::filesystem::path& path, interpreter::RunOptions options) {
  options.files = {path};
  return runCollecting(std::move(options));
}

std::filesystem::path writeTemporaryScript(const std::string& name, const std::string& text) {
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

std::vector<std::string> expectedLines(const std::string& source) {
  std::vector<std::string> lines;
  const std::size_t marker = source.find("expect:");
  if (marker == std::string::npos) return lines;
  const std::size_t start = source.find('\n', marker);
  const std::size_t end = source.find("*/", marker);
  if (start == std::string::npos || end == std::string::npos || end < start) return lines;
  std::istringstream block(source.substr(start + 1, end - start - 1));
  for (std::string line; std::getline(block, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fixtureNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".php") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace tovi::testing
