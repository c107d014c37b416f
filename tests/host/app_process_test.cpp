// The application as a process: it quits at once when asked and nothing is indexing (also while a worker
// waits for the main thread), and a launch whose scripts do not parse prints the place and exits 1.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_fixture.h"

namespace tovi::host::testing {
namespace {

// A forked child of the app; pid stays -1 when no fork has been made, and output is the file that
// gets both its standard output and its standard error.
struct Process {
  pid_t pid = -1;
  std::filesystem::path output;
};

// The parent returns at once without waiting. The child truncates output.txt in the resources
// folder, points descriptors 1 and 2 at it, and execs the app binary with that folder and the
// dummy audio output. If exec fails it leaves with _exit(127), which runs none of the copied
// atexit handlers and flushes none of the copied stdio buffers.
Process start(const std::filesystem::path& resources) {
  Process process;
  process.output = resources / "output.txt";
  process.pid = fork();
  if (process.pid == 0) {
    const int fd = ::open(process.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    execl(TOVI_APP_BINARY, TOVI_APP_BINARY, "--resources", resources.c_str(), "--audio-output", "dummy",
          nullptr);
    _exit(127);
  }
  return process;
}

// Reads the whole file again on every call, so each call sees everything the child has written so
// far.
std::string outputOf(const Process& process) {
  std::ifstream in(process.output);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for the process to end; its exit status, or -1 when it is still running at the deadline.
int waitForExit(const Process& process, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls every 10 ms. A
    // child ended by a signal gives 128, which fails a test expecting 0 or 1, just as the timeout
    // value -1 does.
    if (waitpid(process.pid, &status, WNOHANG) == process.pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// Rereads the output every 20 ms until text appears in it; it returns false if the text has not
// appeared by the deadline.
bool waitForOutput(const Process& process, const std::string& text, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (outputOf(process).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(AppProcess, ClosingTheWindowQuitsWithStatusZeroAtOnce) {
  const std::filesystem::path resources = makeResources({});
  Process process = start(resources);
  // "page ready" in the output means the window and page exist, so the close request below has a
  // window to reach.
  ASSERT_TRUE(waitForOutput(process, "page ready", 30)) << outputOf(process);
  // The close request goes through the window manager, by window title, as a click on the close
  // button would.
  ASSERT_EQ(std::system("wmctrl -c 'Dezar Udedez'"), 0);
  const int status = waitForExit(process, 2);
  // A child still running after 2 seconds is killed so that it does not outlive the test; the -1
  // status then fails the expectation below.
  if (status == -1) kill(process.pid, SIGKILL);
  EXPECT_EQ(status, 0) << outputOf(process);
  std::filesystem::remove_all(resources);
}

TEST(AppProcess, QuittingWithAWorkerWaitingOnTheMainThreadStillExitsZeroAtOnce) {
  const std::filesystem::path resources = makeResources({.waitOnMain = true});
  Process process = start(resources);
  ASSERT_TRUE(waitForOutput(process, "waiting on the main thread", 30)) << outputOf(process);
  // The pause lets the worker get past the line it printed and into its wait before the close
  // arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(std::system("wmctrl -c 'Dezar Udedez'"), 0);
  const int status = waitForExit(process, 2);
  if (status == -1) kill(process.pid, SIGKILL);
  EXPECT_EQ(status, 0) << outputOf(process);
  std::filesystem::remove_all(resources);
}

TEST(AppProcess, SigtermEndsTheProcessWithStatusZeroEvenWhileIndexing) {
  const std::filesystem::path resources = makeResources({.indexing = "1"});
  Process process = start(resources);
  ASSERT_TRUE(waitForOutput(process, "page ready", 30)) << outputOf(process);
  // Unlike a window close, which the window tests show being refused while indexing, SIGTERM must
  // end the process with status 0 within 2 seconds.
  ASSERT_EQ(kill(process.pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(process, 2), 0) << outputOf(process);
  std::filesystem::remove_all(resources);
}

TEST(AppProcess, ALaunchWhoseScriptsDoNotParseSaysWhereAndExitsOne) {
  const std::filesystem::path resources = makeResources({});
  // The second line of cinema.php does not parse, so the output has to name the file and that line
  // as "cinema.php:2:".
  std::ofstream(resources / "cinema.php") << "$x = 1;\n$y = ;\n";
  Process process = start(resources);
  // There is no wait for "page ready" here, because the launch is expected to end on its own,
  // within 30 seconds.
  const int status = waitForExit(process, 30);
  if (status == -1) kill(process.pid, SIGKILL);
  EXPECT_EQ(status, 1);
  EXPECT_NE(outputOf(process).find("cinema.php:2:"), std::string::npos) << outputOf(process);
  std::filesystem::remove_all(resources);
}

}  // namespace
}  // namespace tovi::host::testing
