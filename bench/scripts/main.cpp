// Script programs on our engine beside the same programs on php-cli. Each run is a process of its own
// (ours: a fork that runs the program in-process, as `tovi-script run` does; PHP: php-cli), so the
// figures cover start-up and parsing too: CPU time (user + system, all threads) from start to exit,
// which a busy machine disturbs least, wall time, and the peak resident memory of that process.
//
// The programs carry their size as "__N__". Ours run at a size where start-up is a small part of the
// run; php-cli runs about ten times the work, so that its work, not its start-up, dominates. The ratio
// compares CPU time per unit of work with each side's start-up (the "startup" program) subtracted.
// The outputs are compared at our size. Best of RUNS runs (3 unless given). Prints a table; never fails.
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

// The program with its size written in, as a file of its own.
std::filesystem::path sized(const std::filesystem::path& program, long size) {
  FILE* in = std::fopen(program.c_str(), "rb");
  std::string text;
  if (in) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  for (std::size_t at; (at = text.find("__N__")) != std::string::npos;)
    text.replace(at, 5, std::to_string(size));
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("bench-scripts-" + std::to_string(getpid()) + "-" + program.parent_path().filename().string() + "-" +
       program.stem().string() + "-" + std::to_string(size) + ".php");
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  return file;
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

struct Program {
  const char* name;
  long ourSize;
  long phpSize;
  double ourWork;  // units of work at each size (loop rounds, calls)
  double phpWork;
};

// Calls made by fib(n): 2 fib(n + 1) - 1.
double fibCalls(int n) {
  double a = 0, b = 1;
  for (int i = 0; i < n + 1; ++i) {
    const double next = a + b;
    a = b;
    b = next;
  }
  return 2 * a - 1;
}

template <typename Run>
Measurement bestOf(int runs, Run run) {
  std::vector<Measurement> measured;
  for (int i = 0; i < runs; ++i) measured.push_back(run());
  return best(measured);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::filesystem::path folder = std::filesystem::path(TOVI_SOURCE_DIR) / "bench" / "scripts";
  const Program programs[] = {
      {"integer_loop", 1000000, 10000000, 1e6, 1e7},
      {"recursive_fib", 25, 30, fibCalls(25), fibCalls(30)},
      {"list_foreach", 100000, 1000000, 1e5, 1e6},
      {"method_calls", 100000, 1000000, 1e5, 1e6},
      // php-cli copies the whole text on "$s = $s . 'ab'" (quadratic): it runs our size here.
      {"string_building", 10000, 10000, 1e4, 1e4},
      {"string_building", 100000, 100000, 1e5, 1e5},
  };
  std::vector<std::filesystem::path> made;
  auto file = [&](const char* side, const char* name, long size) {
    made.push_back(sized(folder / side / (std::string(name) + ".php"), size));
    return made.back();
  };

  // Start-up: a program that does nothing, what every other row pays before its workload.
  const Measurement ourStart = bestOf(runs, [&] { return runOurs(folder / "tovi" / "startup.php"); });
  const Measurement phpStart = bestOf(runs, [&] { return runPhp(folder / "php" / "startup.php"); });
  std::printf("%-24s %12s %12s %10s %12s %12s %8s\n", "program (our size)", "ours CPU ms", "php CPU ms",
              "php size", "ratio/unit", "our peak MB", "same out");
  std::printf("%-24s %12.1f %12.1f %10s %12.2f %12.1f %8s\n", "startup", ourStart.cpuMilliseconds,
              phpStart.cpuMilliseconds, "-",
              phpStart.cpuMilliseconds > 0 ? ourStart.cpuMilliseconds / phpStart.cpuMilliseconds : 0.0,
              ourStart.peakKilobytes / 1024.0, ourStart.output == phpStart.output ? "yes" : "NO");
  for (const Program& program : programs) {
    const std::filesystem::path ourFile = file("tovi", program.name, program.ourSize);
    const std::filesystem::path phpSame = file("php", program.name, program.ourSize);
    const std::filesystem::path phpLarge = file("php", program.name, program.phpSize);
    const Measurement our = bestOf(runs, [&] { return runOurs(ourFile); });
    const Measurement their = bestOf(runs, [&] { return runPhp(phpLarge); });
    const Measurement theirSame = runPhp(phpSame);
    const double ourPerUnit = std::max(0.0, our.cpuMilliseconds - ourStart.cpuMilliseconds) / program.ourWork;
    const double phpPerUnit =
        std::max(0.0, their.cpuMilliseconds - phpStart.cpuMilliseconds) / program.phpWork;
    const std::string label = std::string(program.name) + " " + std::to_string(program.ourSize);
    std::printf("%-24s %12.1f %12.1f %10ld %12.1f %12.1f %8s\n", label.c_str(), our.cpuMilliseconds,
                their.cpuMilliseconds, program.phpSize, phpPerUnit > 0 ? ourPerUnit / phpPerUnit : 0.0,
                our.peakKilobytes / 1024.0,
                our.ok && theirSame.ok && our.output == theirSame.output ? "yes" : "NO");
    if (our.output != theirSame.output)
      std::printf("  ours: %s  php: %s", our.output.c_str(), theirSame.output.c_str());
  }
  for (const std::filesystem::path& path : made) std::filesystem::remove(path);
  return 0;
}
