/*
 * Helpers for script tests: writing a program to a per-process temporary folder, pulling the
 * expected lines out of a fixture's "expect:" comment, and reading a file back whole.
 */
#include "fixture_runner.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace tovi::interpreter::testing {

// The process id in the folder name keeps concurrent test processes apart; the same name within
// one process overwrites the earlier file.
std::filesystem::path writeTemporaryScript(const std::string& name, const std::string& text) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tovi-interpreter-tests-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path path = folder / (name + ".php");
  std::ofstream(path) << text;
  return path;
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

}  // namespace tovi::interpreter::testing
