// The bundled program without a window, run by `tovi-script run` as the tests run it: the start (parse
// of the 14 files, databases created or migrated, nothing else), a library request answered with 1000
// items in the catalogue (facts and the grid rendered through the toolkit), and page messages
// dispatched by the app (a ping each); then the real app in its window, from exec to the library grid of
// the filled catalogue, beside a bare WebKitGTK page (needs a display). Figures are medians of several runs,
// wall time and the CPU time of the tool; the cost of a request is its run minus a plain start.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bare_web_page.h"
#include "window_start.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path kResources = std::filesystem::path(TOVI_SOURCE_DIR) / "resources";

struct Cost {
  double wallMs = 0;
  double cpuMs = 0;
  bool ok = false;
};

std::vector<std::string> programFiles() {
  std::vector<std::string> files;
  for (const char* name :
       {"preg_split", "style_manager", "css_parser", "html_parser", "html_element", "dom"}) {
    files.push_back((kResources / "larkspire2" / (std::string(name) + ".php")).string());
  }
  for (const char* name : {"live_indexing", "cinema_indexing", "audio_normalization", "display_settings",
                           "cinema", "player", "tv", "app"}) {
    files.push_back((kResources / (std::string(name) + ".php")).string());
  }
  return files;
}

double cpuOfChildrenMs() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// One run of the tool with the program and, after it, the extra file (if any); output discarded.
Cost runOnce(const std::filesystem::path& dataHome, const std::string& extra) {
  std::vector<std::string> arguments{TOVI_SCRIPT_BINARY, "run", "--timeout", "600", "--resources",
                                     kResources.string()};
  if (!extra.empty()) {
    const std::vector<std::string> files = programFiles();
    arguments.insert(arguments.end(), files.begin(), files.end());
    arguments.push_back(extra);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables{"XDG_DATA_HOME=" + dataHome.string()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("XDG_DATA_HOME=", 0) != 0) variables.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The headless host notes each message to the page on standard error; indexing sends many.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double cpuBefore = cpuOfChildrenMs();
  const auto start = Clock::now();
  pid_t child = 0;
  Cost cost;
  if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  cost.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  cost.cpuMs = cpuOfChildrenMs() - cpuBefore;
  return cost;
}

Cost median(const std::filesystem::path& dataHome, const std::string& extra, int runs) {
  std::vector<double> walls;
  std::vector<double> cpus;
  bool ok = true;
  for (int i = 0; i < runs; ++i) {
    const Cost cost = runOnce(dataHome, extra);
    ok = ok && cost.ok;
    walls.push_back(cost.wallMs);
    cpus.push_back(cost.cpuMs);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[walls.size() / 2], cpus[cpus.size() / 2], ok};
}

std::string writeProgram(const std::filesystem::path& folder, const std::string& name,
                         const std::string& text) {
  const std::filesystem::path path = folder / name;
  std::ofstream(path) << text;
  return path.string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--bare") return tovi::bench::runBarePage(argv[2]);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tovi-bench-app-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path dataHome = folder / "data";
  constexpr int kItems = 1000;
  constexpr int kPings = 200;
  constexpr int kRuns = 5;

  const std::string fill = writeProgram(folder, "fill.php", R"(
$db = $data->fetch('cinema');
$insert = 'INSERT INTO items (path, title, duration, width, height, codecs, file_size, added_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)';
$db->execute('BEGIN');
for ($i = 0; $i < )" + std::to_string(kItems) + R"(; $i++) {
  $db->execute($insert, ['/videos/clip ' . $i . '.mkv', 'Clip ' . $i, 60 + $i, 1920, 1080, 'h264, aac', 1000000 + $i, '2026-01-01']);
}
$db->execute('COMMIT');
)");
  const std::string library = writeProgram(folder, "library.php", R"(
$reply = $base_instance->receive_messages(['type' => 'library']);
$object->log($reply['count']);
)");
  const std::string pings = writeProgram(folder, "pings.php", R"(
for ($i = 0; $i < )" + std::to_string(kPings) + R"(; $i++) {
  $reply = $base_instance->receive_messages(['type' => 'ping', 'request_id' => $i]);
}
)");
  const std::string nothing = writeProgram(folder, "nothing.php", "$done = 1;\n");

  const Cost firstStart = runOnce(dataHome, "");
  const Cost start = median(dataHome, "", kRuns);
  const Cost startWithFile = median(dataHome, nothing, kRuns);
  const Cost filled = runOnce(dataHome, fill);
  const Cost withLibrary = median(dataHome, library, kRuns);
  const Cost withPings = median(dataHome, pings, kRuns);

  std::printf("bundled program, headless (median of %d runs; wall ms / tool CPU ms)\n", kRuns);
  std::printf("  first start (databases created):      %8.1f / %8.1f%s\n", firstStart.wallMs,
              firstStart.cpuMs, firstStart.ok ? "" : "  FAILED");
  std::printf("  start (14 files, databases migrated):  %8.1f / %8.1f%s\n", start.wallMs, start.cpuMs,
              start.ok ? "" : "  FAILED");
  std::printf("  catalogue filled with %d items:      %8.1f / %8.1f%s\n", kItems, filled.wallMs, filled.cpuMs,
              filled.ok ? "" : "  FAILED");
  std::printf("  library request, %d items:           %8.1f / %8.1f%s\n", kItems,
              withLibrary.wallMs - startWithFile.wallMs, withLibrary.cpuMs - startWithFile.cpuMs,
              withLibrary.ok ? "" : "  FAILED");
  std::printf("  one message dispatched (ping, of %d): %8.3f / %8.3f%s\n", kPings,
              (withPings.wallMs - startWithFile.wallMs) / kPings,
              (withPings.cpuMs - startWithFile.cpuMs) / kPings, withPings.ok ? "" : "  FAILED");

  // Indexing: a folder of kItems clips (hard links to one demo clip, each its own path), indexed by
  // the bundled scripts on a fresh catalogue; then whole runs where nothing changed (the start's own
  // indexing and the requested one that follows it).
  const std::filesystem::path clips = folder / "clips";
  const std::string makeClips =
      "'" + (std::filesystem::path(TOVI_SOURCE_DIR) / "scripts" / "make_demo_clips.sh").string() + "' '" +
      (folder / "demo").string() + "' >/dev/null";
  if (std::system(makeClips.c_str()) == 0) {
    std::filesystem::create_directories(clips);
    for (int i = 0; i < kItems; ++i) {
      std::filesystem::create_hard_link(folder / "demo" / "Colour bars.mp4",
                                        clips / ("clip " + std::to_string(i) + ".mp4"));
    }
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_VIDEOS_DIR", "", 1);
    const std::string index = writeProgram(folder, "index.php", R"(
$live_indexing->add_folder(')" + clips.string() + R"(');
$cinema_indexing->index(function($summary) {
  $object->log($summary['count']);
});
)");
    const std::filesystem::path indexHome = folder / "index-data";
    const Cost emptyStart = runOnce(indexHome, nothing);
    const Cost firstIndexing = runOnce(indexHome, index);
    const Cost again = median(indexHome, index, 3);
    std::printf("  indexing %d files, first time:       %8.1f / %8.1f%s\n", kItems,
                firstIndexing.wallMs - emptyStart.wallMs, firstIndexing.cpuMs - emptyStart.cpuMs,
                firstIndexing.ok ? "" : "  FAILED");
    std::printf("  start, two indexings of %d unchanged: %7.1f / %8.1f%s\n", kItems, again.wallMs,
                again.cpuMs, again.ok ? "" : "  FAILED");
  } else {
    std::printf("  indexing: no demo clip (ffmpeg missing?)\n");
  }
  tovi::bench::printWindowStart(std::filesystem::read_symlink("/proc/self/exe"), folder, dataHome, kItems);
  std::filesystem::remove_all(folder);
  return 0;
}
