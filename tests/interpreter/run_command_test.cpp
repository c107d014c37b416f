// `tovi-script run`: the log lines on standard output, and the exit codes scripts and tests rely on
// (0 completed, 1 a file missing or not parsing, 2 timed out).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/script_fixtures.h"

namespace tovi::interpreter::testing {
namespace {

using namespace tovi::testing;

// exitCode stays -1 when the pipe cannot be opened or the process does not exit normally.
struct ToolOutcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the binary through the shell with the arguments pasted in unquoted; stdout comes through
// the pipe, and stderr goes to a fixed temporary file that each call overwrites and then reads
// back.
ToolOutcome runTool(const std::string& arguments) {
  const std::string errPath =
      (std::filesystem::temp_directory_path() / "tovi-run-command-stderr.txt").string();
  const std::string command = std::string(TOVI_SCRIPT_BINARY) + " run " + arguments + " 2>" + errPath;
  ToolOutcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  std::array<char, 4096> buffer{};
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  // WEXITSTATUS is only meaningful after a normal exit, so a signal-terminated run reports -1.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.err = readFile(errPath);
  return outcome;
}

// 1/4 prints 0.25, true prints 1, maps and lists print as JSON, an unset variable prints
// undefined, a function prints "function", and typeof(NULL) is expected to give "number".
TEST(RunCommand, PrintsOneLinePerLogCallInTheLanguagesTextForms) {
  const auto script = writeTemporaryScript("log_forms", R"(
$object->log('text as it is');
$object->log(1 / 4);
$object->log(7 / 2);
$object->log(true);
$object->log(['a' => 1]);
$object->log([1, 'two']);
$object->log($nothing);
$object->log(function() { return 1; });
$object->log($object->typeof(NULL));
)");
  const ToolOutcome outcome = runTool(script.string());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "text as it is\n0.25\n3.5\n1\n{\"a\":1}\n[1,\"two\"]\nundefined\nfunction\nnumber\n");
}

// The second file reads $shared set by the first, so the files share one global scope and run in
// argument order.
TEST(RunCommand, JoinsFilesInTheGivenOrder) {
  const auto first = writeTemporaryScript("first_file", "$shared = 'from first';\n");
  const auto second = writeTemporaryScript("second_file", "$object->log($shared);\n");
  const ToolOutcome outcome = runTool(first.string() + " " + second.string());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "from first\n");
}

TEST(RunCommand, TakesThePlayersAudioOutput) {
  const auto script = writeTemporaryScript("audio_output", "$object->log('ran');\n");
  const ToolOutcome outcome = runTool("--audio-output dummy " + script.string());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "ran\n");
}

// A timeout gives 2, while a parse error or a missing file gives 1 and names the path; an unknown
// flag, a bad timeout value and a missing option value also exit 2, naming the offending text.
TEST(RunCommand, ExitCodes) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string named;  // a text the diagnostic must contain
  };
  const auto endless = writeTemporaryScript("endless", "$i = 0;\nwhile (1) {\n  $i++;\n}\n");
  const auto broken = writeTemporaryScript("broken", "$x = ;\n");
  const std::string missing = (std::filesystem::temp_directory_path() / "tovi-no-such-script.php").string();
  for (const Case& c :
       {Case{"--timeout 0.5 " + endless.string(), 2, "timed out"}, Case{broken.string(), 1, broken.string()},
        Case{missing, 1, missing}, Case{"--frobnicate", 2, "--frobnicate"},
        Case{"--timeout soon x.php", 2, "soon"}, Case{"--audio-output", 2, "--audio-output"}}) {
    const ToolOutcome outcome = runTool(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.err;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << c.arguments << "\n" << outcome.err;
  }
}

}  // namespace
}  // namespace tovi::interpreter::testing
