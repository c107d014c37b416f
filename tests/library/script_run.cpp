#include "script_run.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

#include "library/headless_host.h"
#include "library/native_globals.h"

namespace tovi::library::testing {

ScriptRun runScriptFile(const std::filesystem::path& path, std::shared_ptr<HostInterface> host,
                        interpreter::RunOptions options) {
  installNativeGlobals(host ? std::move(host) : std::make_shared<HeadlessHost>());
  auto collected = std::make_shared<ScriptRun>();
  auto mutex = std::make_shared<std::mutex>();
  options.files = {path};
  options.logSink = [collected, mutex](std::string_view line) {
    std::lock_guard lock(*mutex);
    collected->lines.emplace_back(line);
  };
  options.diagnosticSink = [collected, mutex](std::string_view line) {
    std::lock_guard lock(*mutex);
    collected->diagnostics.emplace_back(line);
  };
  if (!options.timeout) options.timeout = std::chrono::minutes(2);
  collected->outcome = interpreter::runScriptProgram(options);
  std::lock_guard lock(*mutex);
  return *collected;
}

ScriptRun runScript(const std::string& name, const std::string& source, std::shared_ptr<HostInterface> host) {
  static std::atomic<int> counter{0};
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tovi-library-tests-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / (name + "-" + std::to_string(counter++) + ".php");
  std::ofstream(path) << source;
  return runScriptFile(path, std::move(host));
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

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tovi::library::testing
