// The tovi-script command-line contract: exit codes and messages that tests and users rely on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

struct Outcome {
  int exitCode;
  std::string output;  // standard output and standard error together
};

Outcome runScriptTool(const std::string& arguments) {
  std::string command = std::string(TOVI_SCRIPT_BINARY) + " " + arguments + " 2>&1";
  Outcome outcome{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
  int status = pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(ScriptToolCli, HelpAndVersion) {
  auto help = runScriptTool("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"preprocess", "tree", "check", "run"}) {
    EXPECT_NE(help.output.find(command), std::string::npos) << command;
  }
  auto version = runScriptTool("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output.rfind("tovi-script ", 0), 0u) << version.output;
}

TEST(ScriptToolCli, UsageErrorsExitTwoAndNameTheCulprit) {
  struct Case {
    std::string arguments;
    std::string named;
  };
  const std::string missing = (std::filesystem::temp_directory_path() / "tovi-no-such-file.php").string();
  const std::string folder = std::filesystem::temp_directory_path().string();
  for (const Case& c : {Case{"frobnicate", "frobnicate"}, Case{"", "usage"},
                        Case{"preprocess " + missing, missing}, Case{"tree " + missing, missing},
                        Case{"check " + missing, missing}, Case{"preprocess " + folder, folder}}) {
    auto outcome = runScriptTool(c.arguments);
    EXPECT_EQ(outcome.exitCode, 2) << c.arguments << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.named), std::string::npos) << c.arguments << "\n" << outcome.output;
  }
}

// A line the program logged is on standard output at once, even when that is a pipe: a run that is
// killed (or crashes) afterwards loses nothing it wrote. The program logs a line, then leaves a marker
// file and loops until the test kills it.
TEST(ScriptToolCli, LogLinesReachAPipeBeforeTheRunEnds) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::filesystem::path marker = folder / ("tovi-logged-" + std::to_string(getpid()));
  const std::filesystem::path script = folder / ("tovi-log-then-loop-" + std::to_string(getpid()) + ".php");
  std::filesystem::remove(marker);
  {
    std::ofstream out(script);
    out << "$object->log('first line');\n$files->write_to_file('" << marker.string()
        << "', 'logged');\n$i = 0;\nwhile ($i < 1) {\n  $j = $i;\n}\n";
  }
  // The shell reports its process id and becomes the tool, so the test can kill it.
  const std::string command = "sh -c 'echo $$; exec " + std::string(TOVI_SCRIPT_BINARY) +
                              " run --timeout 60 " + script.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 256> line{};
  ASSERT_NE(fgets(line.data(), line.size(), pipe), nullptr);
  const pid_t tool = static_cast<pid_t>(std::stol(line.data()));
  while (!std::filesystem::exists(marker) && kill(tool, 0) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(tool, SIGKILL);
  std::string output;
  while (size_t n = fread(line.data(), 1, line.size(), pipe)) output.append(line.data(), n);
  pclose(pipe);
  std::filesystem::remove(marker);
  std::filesystem::remove(script);
  EXPECT_EQ(output, "first line\n");
}

}  // namespace
