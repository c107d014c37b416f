// The tovi-script command-line contract: exit codes and messages that tests and users rely on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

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

}  // namespace
