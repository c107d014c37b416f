// The metadata index at the scale of a media library: 10,000 files in 100 folders (2,000 copies of a
// generated media file, 8,000 small text files), searched from a script. Prints the cold gathering
// (empty catalogue: every file read and probed), the warm gathering (nothing changed), each from
// "new_search" to its callback, and "get_results" over 10,000 plain items. Asserts nothing.
//
//   bench_metadata_index [files]          (default 10000)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "interpreter/script_runner.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "platform/metadata_index.h"

// Declared here for posix_spawnp, so ffmpeg inherits this process's environment, including the
// cache home that main sets before the spawn.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Runs ffmpeg to write a one-second 320x240, 25 fps test pattern with a sine tone as H.264 and AAC
// to out. The -y flag overwrites an existing file and -nostdin keeps ffmpeg off the terminal.
// Returns true only when the spawn succeeded and ffmpeg exited normally with status 0.
bool makeMedia(const fs::path& out) {
  std::vector<std::string> arguments{"ffmpeg",
                                     "-nostdin",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=320x240:rate=25:duration=1",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=duration=1",
                                     "-c:v",
                                     "libx264",
                                     "-c:a",
                                     "aac",
                                     "-shortest",
                                     out.string()};
  // posix_spawnp takes a null-terminated array of mutable char pointers; these point into the
  // strings of arguments, which must outlive the spawn.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The p variant searches PATH for ffmpeg; when the spawn fails the function returns at once
  // without waiting.
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With the default 10000, mediaCount is 2000, so 2000 copies of the sample and 8000 text files
  // are made.
  const std::size_t total = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const std::size_t mediaCount = total / 5;
  // The process id keeps concurrent runs apart; everything under root is removed at the end.
  const fs::path root = fs::temp_directory_path() / ("tovi-bench-metadata-" + std::to_string(getpid()));
  const fs::path library = root / "library";
  // The library and, on the next line, the cache home both go under this fresh root, so the run
  // starts with an empty cache that is discarded with root.
  fs::create_directories(library);
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

  // One sample is made and then copied, so every media file has the same content and costs the
  // same to probe.
  const fs::path sample = root / "sample.mp4";
  if (!makeMedia(sample)) {
    std::fprintf(stderr, "bench_metadata_index: ffmpeg could not make the sample\n");
    return 1;
  }
  // Files go round-robin into 100 folders by i % 100, and the first mediaCount indexes are films.
  // With 10000 files, each folder holds 20 films and 80 notes.
  for (std::size_t i = 0; i < total; ++i) {
    const fs::path folder = library / ("folder " + std::to_string(i % 100));
    fs::create_directories(folder);
    if (i < mediaCount) {
      fs::copy_file(sample, folder / ("film " + std::to_string(i) + ".mp4"));
    } else {
      std::ofstream(folder / ("note " + std::to_string(i) + ".txt")) << "note " << i << '\n';
    }
  }

  // The script's log calls mark the timed points. The second search is started from the first
  // one's callback, so it only runs once the catalogue is filled. The 10000 plain items are built
  // between 'warm' and 'built', which keeps their construction out of the get_results figure. Its
  // query keeps n from 5000 on whose name ends in 7: 5007, 5017 and so on to 9997, 500 items.
  const fs::path program = root / "search.php";
  std::ofstream(program) << "$dir = '" << library.string() << "';\n"
                         << R"(
$none = [];
$object->log('start');
$files->search->new_search('TRUEPREDICATE', $none, [$dir], function($cold) {
  $object->log('cold');
  $files->search->new_search('TRUEPREDICATE', $none, [$dir], function($warm) {
    $object->log('warm');
    $object->log($warm->length);
    $plain = [];
    $i = 0;
    while ($i < 10000) {
      $plain[] = ['n' => $i, 'name' => 'item ' . $i];
      $i = $i + 1;
    }
    $object->log('built');
    $found = $files->search->get_results('n >= %@ AND name ENDSWITH %@', [5000, '7'], $plain);
    $object->log('filtered');
    $results = $found['results'];
    $object->log($results->length);
  });
});
)";

  // at keeps the time of the first occurrence of each log line, because emplace never overwrites;
  // lines keeps every line in order.
  std::map<std::string, Clock::time_point> at;
  std::vector<std::string> lines;
  tovi::interpreter::RunOptions options;
  options.files = {program};
  options.nativeGlobals = tovi::library::nativeGlobals(tovi::library::HeadlessHost::services());
  // Called for each $object->log line of the script; a text seen twice keeps its first time in at.
  options.logSink = [&](std::string_view line) {
    at.emplace(std::string(line), Clock::now());
    lines.emplace_back(line);
  };
  const tovi::interpreter::RunOutcome outcome = tovi::interpreter::runScriptProgram(options);
  // Gives -1 when either mark never appeared, so a run that stopped early prints negative figures
  // rather than failing.
  auto seconds = [&](const char* from, const char* to) {
    if (!at.count(from) || !at.count(to)) return -1.0;
    return std::chrono::duration<double>(at[to] - at[from]).count();
  };
  std::printf("%zu files (%zu media copies, %zu text files) in 100 folders; run %s %s\n", total, mediaCount,
              total - mediaCount,
              outcome.status == tovi::interpreter::RunStatus::completed ? "completed" : "FAILED",
              outcome.message.c_str());
  // The targets are only printed; nothing is compared against them.
  std::printf("  cold gathering, new_search to callback: %.2f s (target 30 s)\n", seconds("start", "cold"));
  std::printf("  warm gathering, new_search to callback: %.3f s (target 0.5 s)\n", seconds("cold", "warm"));
  std::printf("  get_results over 10000 plain items: %.1f ms (target 50 ms)\n",
              1000 * seconds("built", "filtered"));
  // The index alone, warm: what the gathering costs before items become script objects.
  std::atomic<bool> cancelled{false};
  // Opens the index on the cache folder the script run has just filled, so this gathering is a
  // warm one.
  std::shared_ptr<tovi::platform::MetadataIndex> index =
      tovi::platform::metadataIndexAt(tovi::platform::metadataCacheFolder());
  const Clock::time_point before = Clock::now();
  // The flag is never set and progress lines are ignored; the size of the returned list is the
  // count of snapshots.
  const std::size_t items = index->gather({library.string()}, cancelled, [](std::string_view) {}).size();
  std::printf("  of which the index alone (walk, catalogue, %zu snapshots): %.3f s\n", items,
              std::chrono::duration<double>(Clock::now() - before).count());
  std::printf("  lines:");
  for (const std::string& line : lines) std::printf(" %s", line.c_str());
  std::printf("\n");
  // The error_code overload keeps a failed removal from throwing at exit.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
