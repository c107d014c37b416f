// Script programs on our engine beside the same programs on php-cli. Each run is a process of its own
// (ours: a fork that runs the program in-process, as `tovi-script run` does; PHP: php-cli), so the
// figures cover start-up and parsing too: CPU time (user + system, all threads) from start to exit,
// which a busy machine disturbs least, wall time, and the peak resident memory of that process. The
// ratio compares CPU times. Best of three runs. Prints a table; never fails.
//
//   bench_scripts [RUNS]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/script_runner.h"

namespace {

struct Measurement {
  double milliseconds = 0;     // wall time
  double cpuMilliseconds = 0;  // user + system time
  long peakKilobytes = 0;
  std::string output;
  bool ok = false;
};

// Runs `child` in a forked process with its standard output captured.
template <typename Child>
Measurement measure(Child child) {
  Measurement result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  // The child must not inherit (and write again) what this process has buffered.
  std::fflush(stdout);
  std::cout.flush();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[1]);
    _exit(child());
  }
  close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  result.peakKilobytes = usage.ru_maxrss;
  auto toMilliseconds = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  result.cpuMilliseconds = toMilliseconds(usage.ru_utime) + toMilliseconds(usage.ru_stime);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

Measurement runOurs(const std::filesystem::path& file) {
  return measure([&] {
    tovi::interpreter::RunOptions options;
    options.files = {file};
    options.logSink = [](std::string_view line) { std::cout << line << '\n'; };
    const auto outcome = tovi::interpreter::runScriptProgram(options);
    std::cout.flush();
    return outcome.status == tovi::interpreter::RunStatus::completed ? 0 : 1;
  });
}

Measurement runPhp(const std::filesystem::path& file) {
  return measure([&] {
    execlp("php", "php", "-n", file.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

Measurement best(const std::vector<Measurement>& runs) {
  Measurement result = runs.front();
  for (const Measurement& run : runs) {
    result.milliseconds = std::min(result.milliseconds, run.milliseconds);
    result.cpuMilliseconds = std::min(result.cpuMilliseconds, run.cpuMilliseconds);
    result.peakKilobytes = std::max(result.peakKilobytes, run.peakKilobytes);
    result.ok = result.ok && run.ok;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::filesystem::path folder = std::filesystem::path(TOVI_SOURCE_DIR) / "bench" / "scripts";
  // "startup" runs a program that does nothing: what every other row pays before its workload.
  const char* programs[] = {"startup",         "integer_loop", "recursive_fib",
                            "string_building", "list_foreach", "method_calls"};

  std::printf("%-16s %14s %14s %8s %14s %14s %12s %8s\n", "program", "ours CPU ms", "php CPU ms", "ratio",
              "ours wall ms", "php wall ms", "our peak MB", "same out");
  for (const char* name : programs) {
    std::vector<Measurement> ours;
    std::vector<Measurement> php;
    for (int i = 0; i < runs; ++i) {
      ours.push_back(runOurs(folder / "tovi" / (std::string(name) + ".php")));
      php.push_back(runPhp(folder / "php" / (std::string(name) + ".php")));
    }
    const Measurement our = best(ours);
    const Measurement their = best(php);
    std::printf("%-16s %14.1f %14.1f %8.1f %14.1f %14.1f %12.1f %8s\n", name, our.cpuMilliseconds,
                their.cpuMilliseconds,
                their.ok && their.cpuMilliseconds > 0 ? our.cpuMilliseconds / their.cpuMilliseconds : 0.0,
                our.milliseconds, their.milliseconds, our.peakKilobytes / 1024.0,
                our.ok && their.ok && our.output == their.output ? "yes" : "NO");
    if (our.output != their.output)
      std::printf("  ours: %s  php: %s", our.output.c_str(), their.output.c_str());
  }
  return 0;
}
