// Script fixtures of media tabs: each program in data/ runs through `tovi-script run` with the options
// of the "args:" line of its opening comment, "@MEDIA@" standing for the folder of the test media, and
// must write exactly the lines of its "expect:" block and the diagnostics written beside its statements.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "media_files.h"
#include "support/script_fixtures.h"

namespace tovi::media {
namespace {

namespace fs = std::filesystem;
using tovi::testing::diagnosticsAsExpected;
using tovi::testing::expectedDiagnostics;
using tovi::testing::expectedLines;
using tovi::testing::readFile;

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The options on the "args:" line of the opening comment.
std::string runArguments(const std::string& source) {
  const std::size_t close = source.find("*/");
  const std::size_t at = source.find("\nargs:");
  if (at == std::string::npos || at > close) return {};
  const std::size_t start = at + 6;
  return source.substr(start, source.find('\n', start) - start);
}

// The decoder inside the player writes its own complaints while frames are dropped around seeks
// ("[h264 @ 0x55d0c8a0] no frame!"); they are not the program's diagnostics.
bool isDecoderChatter(const std::string& line) {
  static const std::regex pattern(R"(^\[[A-Za-z0-9_]+ @ 0x[0-9a-f]+\] .*)");
  return std::regex_match(line, pattern);
}

struct ToolRun {
  int exitCode = -1;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

ToolRun runTool(const std::string& arguments) {
  const fs::path errors =
      fs::temp_directory_path() / ("tovi-media-fixture-" + std::to_string(getpid()) + ".err");
  const std::string command =
      std::string(TOVI_SCRIPT_BINARY) + " run --timeout 60 " + arguments + " 2>" + errors.string();
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::string output;
  std::array<char, 4096> buffer{};
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = splitLines(output);
  for (std::string& line : splitLines(readFile(errors))) {
    if (isDecoderChatter(line)) continue;
    if (line.starts_with("tovi-script: ")) line.erase(0, 13);
    run.err.push_back(std::move(line));
  }
  fs::remove(errors);
  return run;
}

class MediaScriptFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(MediaScriptFixture, WritesTheExpectedLines) {
  // Makes the clips before the program names them.
  const std::string folder = testing::clip5().parent_path().string();
  testing::sync20();
  const std::string source =
      replaceAll(readFile(fs::path(TOVI_TEST_DATA_DIR) / (GetParam() + ".php")), "@MEDIA@", folder);
  const fs::path program =
      fs::temp_directory_path() / ("tovi-media-" + std::to_string(getpid()) + "-" + GetParam() + ".php");
  std::ofstream(program) << source;
  const ToolRun run = runTool(runArguments(source) + " " + program.string());
  fs::remove(program);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, expectedLines(source));
  EXPECT_TRUE(diagnosticsAsExpected(run.err, expectedDiagnostics(source)))
      << ::testing::PrintToString(run.err);
}

INSTANTIATE_TEST_SUITE_P(Data, MediaScriptFixture,
                         ::testing::ValuesIn(tovi::testing::fixtureNames(TOVI_TEST_DATA_DIR)),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tovi::media
