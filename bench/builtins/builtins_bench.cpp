// Native built-ins as scripts use them: calls per second of "strings"->"strlen" from a script loop
// (with the loop's own cost measured apart), the native callback alone, and the time to sort 2000
// texts with a script comparator and with the native "compare". Prints figures; asserts nothing.
//
//   bench_builtins [iterations]
//
// Each figure is taken with one worker ("one core") and with the default pool (one worker per
// hardware thread; 0 below).

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "interpreter/interpretation.h"
#include "interpreter/script_runner.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "values/script_function.h"
#include "values/value_list.h"

namespace {

using Clock = std::chrono::steady_clock;

// User plus system CPU of the whole process with all its threads, so work spread over a pool of
// workers adds up.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
  double wall = 0;
  double cpu = 0;
  std::string lastLine;
};

// Runs the program once (after a warm-up run) and measures it.
Timing runProgram(const std::string& name, const std::string& source, unsigned workers) {
  // The pid and the name in the file name keep concurrent benchmarks and programs apart; the file
  // is removed after the run.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("tovi-bench-" + std::to_string(getpid()) + "-" + name + ".php");
  std::ofstream(path) << source;
  Timing timing;
  tovi::interpreter::RunOptions options;
  options.files = {path};
  // 0 asks for the default pool, as the opening comment says.
  options.workers = workers;
  options.nativeGlobals = tovi::library::nativeGlobals(tovi::library::HeadlessHost::services());
  // Only the last logged line is kept; loop logs $n once at the end, so this holds the final
  // value.
  options.logSink = [&timing](std::string_view line) { timing.lastLine = std::string(line); };
  options.diagnosticSink = [](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  };
  const double cpuBefore = processCpuSeconds();
  const Clock::time_point before = Clock::now();
  // The figures cover the whole run, including the interpreter's start, which is why
  // scriptLoopFigures subtracts a loop that only stores a constant.
  const tovi::interpreter::RunOutcome outcome = tovi::interpreter::runScriptProgram(options);
  timing.wall = std::chrono::duration<double>(Clock::now() - before).count();
  timing.cpu = processCpuSeconds() - cpuBefore;
  if (outcome.status != tovi::interpreter::RunStatus::completed) {
    std::fprintf(stderr, "%s did not complete: %s\n", name.c_str(), outcome.message.c_str());
  }
  std::filesystem::remove(path);
  return timing;
}

// For example, loop(2, "$n = 3;") gives a for loop of two passes followed by $object->log($n).
std::string loop(long iterations, const std::string& body) {
  return "$n = 0;\nfor ($i = 0; $i < " + std::to_string(iterations) + "; $i++) {\n" + body +
         "\n}\n$object->log($n);\n";
}

void scriptLoopFigures(long iterations, unsigned workers) {
  // A warm-up run of 1000 calls whose figures are discarded.
  runProgram("warmup", loop(1000, "$n = $object->strings->strlen('abc');"), workers);
  const Timing empty = runProgram("empty_loop", loop(iterations, "$n = 3;"), workers);
  const Timing calls =
      runProgram("strlen_loop", loop(iterations, "$n = $object->strings->strlen('abc');"), workers);
  const double n = static_cast<double>(iterations);
  std::printf("script loop on %u worker(s), %ld iterations of $n = $object->strings->strlen('abc'):\n",
              workers, iterations);
  std::printf("  wall %.3f s, CPU %.3f s: %.0f calls/s wall, %.0f calls/s per CPU second\n", calls.wall,
              calls.cpu, n / calls.wall, n / calls.cpu);
  std::printf("  the same loop storing a constant: wall %.3f s, CPU %.3f s\n", empty.wall, empty.cpu);
  // The cost per call is the CPU difference divided by the iterations: with 200000 iterations, 0.5
  // s and 0.1 s give 2 us and 500000 calls/s. The line is skipped unless the difference is
  // positive, which also avoids a division by zero.
  if (calls.cpu > empty.cpu) {
    std::printf(
        "  the built-in call alone (member access, call, native task, result): %.2f us CPU, %.0f calls/s\n",
        (calls.cpu - empty.cpu) / n * 1e6, n / (calls.cpu - empty.cpu));
  }
  std::printf("  last value logged: %s\n", calls.lastLine.c_str());
}

void nativeCallbackFigures(long iterations) {
  tovi::interpreter::InterpretationOptions options;
  options.nativeGlobals = tovi::library::nativeGlobals(tovi::library::HeadlessHost::services());
  auto interpretation = tovi::interpreter::PHPInterpretation::create(std::move(options));
  using tovi::values::Value;
  // Fetches the global object value, then its strings member, then strlen, using rawMember.
  Value core = interpretation->globalContext()->getVariableValue(Value::text(u"object"));
  Value strings = core.asObject()->rawMember(Value::text(u"strings"));
  Value strlen = strings.asObject()->rawMember(Value::text(u"strlen"));
  // One argument list is built once and reused for every call, so only the call itself is timed.
  tovi::values::ValueList parameterValues{tovi::values::makeList({Value::text(u"abc")})};
  const double cpuBefore = processCpuSeconds();
  double sum = 0;
  // The results are summed into a checksum that gets printed, so every call's result is used.
  for (long i = 0; i < iterations; ++i)
    sum += strlen.asFunction()->callClosure(parameterValues, u"main").numberValue();
  const double cpu = processCpuSeconds() - cpuBefore;
  std::printf("native callback of strlen called directly: %.0f ns each (checksum %.0f)\n",
              cpu / iterations * 1e9, sum);
  interpretation->dispose();
}

void sortFigures(unsigned workers) {
  const std::string fill =
      "$list = [];\nfor ($i = 0; $i < 2000; $i++) {\n  $list[] = 'title ' . $math->random_number(0, "
      "999999);\n}\n";
  // Each sort program starts with the same fill, so this run's time approximates the part of a
  // sort run that is not sorting; the random texts differ from run to run.
  const Timing filled = runProgram("sort_fill", fill + "$object->log($list->length);\n", workers);
  const Timing script = runProgram(
      "sort_script",
      fill +
          "$object->sort($list, function($a, $b) {\n  return $object->strings->compare($a, $b);\n});\n"
          "$object->log($list[0] . ' .. ' . $list[1999]);\n",
      workers);
  // The native compare is passed as the comparator value itself, with no script function around
  // it.
  const Timing native = runProgram(
      "sort_native",
      fill + "$object->sort($list, $object->strings->compare);\n$object->log($list->length);\n", workers);
  std::printf("sort of 2000 texts on %u worker(s) (the 2000 texts are made in %.3f s wall, %.3f s CPU):\n",
              workers, filled.wall, filled.cpu);
  std::printf("  script comparator: %.3f s wall, %.3f s CPU (sort alone about %.3f s wall)\n", script.wall,
              script.cpu, script.wall - filled.wall);
  std::printf("  native \"compare\" as comparator: %.3f s wall, %.3f s CPU\n", native.wall, native.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  // No argument gives 200000 iterations; the direct native callback runs ten times as many.
  const long iterations = argc > 1 ? std::atol(argv[1]) : 200000;
  std::printf("workers: %u hardware threads\n", std::thread::hardware_concurrency());
  // One worker first, then the default pool.
  for (unsigned workers : {1u, 0u}) {
    scriptLoopFigures(iterations, workers);
    sortFigures(workers);
  }
  nativeCallbackFigures(iterations * 10);
  return 0;
}
