// Moving a file through "get_file_part" and "set_file_part" in a script loop, as the page moves
// uploads and downloads over the text-only bridge: a file of random bytes is copied part by part,
// and the copy is compared with the original. Prints MB/s; asserts nothing.
//
//   bench_files [MiB]          (default 256)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "interpreter/script_runner.h"
#include "library/headless_host.h"
#include "library/native_globals.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// User plus system CPU time of this process. The script runs in-process, so the difference around
// runScriptProgram covers the whole copy loop.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A fixed seed gives the same bytes on every run. Each 1 MiB block is filled with 8-byte words,
// and the last write is cut to what remains.
void writeRandomFile(const fs::path& path, std::size_t bytes) {
  std::mt19937_64 random(42);
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  for (std::size_t written = 0; written < bytes; written += block.size()) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(block.data() + i, &word, 8);
    }
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
  }
}

// Compares the files in 1 MiB chunks. A different read count or differing bytes returns false, and
// true needs both streams to reach their end together, so a shorter copy fails.
bool sameContent(const fs::path& a, const fs::path& b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  std::string x(1 << 20, '\0');
  std::string y(1 << 20, '\0');
  while (left && right) {
    left.read(x.data(), static_cast<std::streamsize>(x.size()));
    right.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (left.gcount() != right.gcount() || x.compare(0, left.gcount(), y, 0, right.gcount()) != 0)
      return false;
  }
  return left.eof() && right.eof();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  // For example, 256 MiB is 268435456 bytes.
  const std::size_t bytes = mebibytes << 20;

  const fs::path folder = fs::temp_directory_path() / ("tovi-bench-files-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path source = folder / "source.bin";
  const fs::path copy = folder / "copy.bin";
  writeRandomFile(source, bytes);

  const fs::path program = folder / "copy.php";
  // The paths are pasted into single-quoted script literals. The script reads part after part by
  // index until an empty part comes back, writes each part to the copy at the same index, and logs
  // the number of parts.
  std::ofstream(program) << "$from = '" << source.string() << "';\n$to = '" << copy.string() << "';\n"
                         << R"(
$index = 0;
$part = $files->get_file_part($from, $index);
while ($part != '') {
  $files->set_file_part($to, $index, $part);
  $index = $index + 1;
  $part = $files->get_file_part($from, $index);
}
$object->log($index);
)";

  std::string parts;
  tovi::interpreter::RunOptions options;
  options.files = {program};
  options.nativeGlobals = tovi::library::nativeGlobals(tovi::library::HeadlessHost::services());
  options.logSink = [&parts](std::string_view line) { parts = std::string(line); };
  const double cpuBefore = processCpuSeconds();
  const Clock::time_point before = Clock::now();
  const tovi::interpreter::RunOutcome outcome = tovi::interpreter::runScriptProgram(options);
  const double wall = std::chrono::duration<double>(Clock::now() - before).count();
  const double cpu = processCpuSeconds() - cpuBefore;

  // The copy is compared only when the script completed, so a failed run prints DIFFERS.
  const bool same = outcome.status == tovi::interpreter::RunStatus::completed && sameContent(source, copy);
  // MB here are 10^6 bytes while the size is given in MiB, so 256 MiB prints as 268.4 MB.
  const double megabytes = static_cast<double>(bytes) / 1e6;
  std::printf("copied %zu MiB in %s parts of 131072 bytes through a script loop: %.2f s wall, %.2f s CPU\n",
              mebibytes, parts.c_str(), wall, cpu);
  std::printf("  %.1f MB/s (wall), %.1f MB/s per CPU second; copy %s\n", megabytes / wall, megabytes / cpu,
              same ? "identical" : "DIFFERS");
  // The error_code overload keeps a failing cleanup from throwing.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
