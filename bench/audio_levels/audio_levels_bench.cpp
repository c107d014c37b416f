// Loudness of media files: the ffmpeg program with the whole-file command scripts used to run
// (`ffmpeg -i FILE -filter:a volumedetect -f null /dev/null`, decoding the picture too), the program
// restricted to the audio (`-vn -sn -dn`), and ours in process (decoding only the default audio
// stream), bare and through "find_audio_levels" in a script. Files: a 60 s 1280x720 30 fps H.264 +
// AAC stereo 48 kHz movie, and 20 short (2 s) movies in a row. Prints the best of a few rounds, wall
// and CPU time, the ratios, and whether every way gives the same texts; asserts nothing.
//
//   bench_audio_levels [rounds]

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
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/script_runner.h"
#include "library/audio_levels.h"
#include "library/headless_host.h"
#include "library/native_globals.h"

// Passed to posix_spawnp so that ffmpeg runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both texts end with a newline, as levelsIn builds them, so they can compare equal to the lines
// read back from the script in timeScript.
struct Levels {
  std::string maxVolume;
  std::string meanVolume;
  bool operator==(const Levels&) const = default;
};

// who is RUSAGE_SELF or RUSAGE_CHILDREN; a child's time is counted only after it has been waited
// for, which run does.
double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a program with an argument vector; returns its standard error.
std::string run(const std::vector<std::string>& arguments) {
  int ends[2];
  // O_CLOEXEC keeps both ends out of the child; the adddup2 below still hands the write end to the
  // child as standard error, because dup2 clears the flag on the copy.
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  std::string error;
  if (spawned == 0) {
    char buffer[4096];
    // Reads until end of file before waiting, so a child that fills the pipe cannot block. The
    // exit status is not examined, and an empty text comes back if the pipe or the spawn fails.
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      error.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ::close(ends[0]);
  return error;
}

std::optional<Levels> levelsIn(const std::string& log) {
  std::optional<std::string> maxVolume, meanVolume;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // Only the first occurrence of each marker is kept; the rest of the line after the marker,
    // e.g. "-20.3 dB", gets a newline appended.
    for (auto [marker, target] :
         {std::pair{"max_volume: ", &maxVolume}, std::pair{"mean_volume: ", &meanVolume}}) {
      const std::size_t at = line.find(marker);
      if (at != std::string::npos && !*target) *target = line.substr(at + std::string(marker).size()) + "\n";
    }
  }
  // If either marker is missing, that file has no result.
  if (!maxVolume || !meanVolume) return std::nullopt;
  return Levels{*maxVolume, *meanVolume};
}

std::optional<Levels> partCommand(const fs::path& file) {
  // The whole-file command: ffmpeg also decodes the video, and the volumedetect lines it writes to
  // standard error are what run returns.
  return levelsIn(run(
      {"ffmpeg", "-nostdin", "-i", file.string(), "-filter:a", "volumedetect", "-f", "null", "/dev/null"}));
}

std::optional<Levels> audioOnlyCommand(const fs::path& file) {
  // Same filter with the video, subtitle and data streams dropped; -protocol_whitelist file
  // together with the file: prefix limits input to a local file, and output goes to "-".
  return levelsIn(
      run({"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-protocol_whitelist", "file", "-i",
           "file:" + file.string(), "-vn", "-sn", "-dn", "-filter:a", "volumedetect", "-f", "null", "-"}));
}

std::optional<Levels> inProcess(const fs::path& file) {
  // A fresh watch for each file; a failed measurement gives no result, just as a missing marker
  // does.
  tovi::library::MeasurementWatch watch;
  tovi::Result<tovi::library::AudioLevels> levels = tovi::library::measureAudioLevels(file.string(), watch);
  if (!levels) return std::nullopt;
  return Levels{levels->maxVolume, levels->meanVolume};
}

struct Timing {
  // Start at 1e300 so the first round's figures replace them through std::min.
  double wall = 1e300;
  double cpu = 1e300;
  std::vector<std::optional<Levels>> levels;
};

// The best of `rounds` runs of measure over the files; CPU of this process and of its children.
Timing timeEach(int rounds, const std::vector<fs::path>& files,
                const std::function<std::optional<Levels>(const fs::path&)>& measure) {
  Timing best;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::optional<Levels>> levels;
    // Children's CPU covers the ffmpeg runs and the process's own CPU covers the in-process
    // measurement, so each way is charged the same way.
    const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
    const Clock::time_point before = Clock::now();
    for (const fs::path& file : files) levels.push_back(measure(file));
    const double wall = std::chrono::duration<double>(Clock::now() - before).count();
    const double cpu = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    // The wall and CPU minima are taken separately and can come from different rounds; the levels
    // kept are those of the last round.
    best.wall = std::min(best.wall, wall);
    best.cpu = std::min(best.cpu, cpu);
    best.levels = std::move(levels);
  }
  return best;
}

// "find_audio_levels" over the files in one script run; the levels are read back from its lines.
Timing timeScript(int rounds, const fs::path& folder, const std::vector<fs::path>& files) {
  std::string list;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Builds a script list such as ['path' => '/tmp/a.mp4', 'id' => 0], ['path' => '/tmp/b.mp4',
    // 'id' => 1]; each path goes into a single-quoted script text as it is.
    list += (i ? ", " : "") + std::string("['path' => '") + files[i].string() + "', 'id' => " +
            std::to_string(i) + "]";
  }
  const fs::path program = folder / "levels.php";
  // Each entry's log line is max_audio_level followed directly by audio_level; the two are split
  // apart again below.
  std::ofstream(program) << "$media->operations->find_audio_levels([" << list
                         << "], function($levels) {\n"
                            "  foreach ($levels as $entry) {\n"
                            "    $object->log($entry['max_audio_level'] . $entry['audio_level']);\n"
                            "  }\n"
                            "}, function($progress) { });\n";
  Timing best;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::string> lines;
    tovi::interpreter::RunOptions options;
    // The program file is written once and run again each round; only RUSAGE_SELF is counted,
    // because the measurement runs in this process.
    options.files = {program};
    options.logSink = [&lines](std::string_view line) { lines.emplace_back(line); };
    options.nativeGlobals = tovi::library::nativeGlobals(tovi::library::HeadlessHost::services());
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const Clock::time_point before = Clock::now();
    const tovi::interpreter::RunOutcome outcome = tovi::interpreter::runScriptProgram(options);
    const double wall = std::chrono::duration<double>(Clock::now() - before).count();
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    // An incomplete run is reported but still timed.
    if (outcome.status != tovi::interpreter::RunStatus::completed)
      std::fprintf(stderr, "script did not complete\n");
    best.wall = std::min(best.wall, wall);
    best.cpu = std::min(best.cpu, cpu);
    best.levels.clear();
    for (const std::string& line : lines) {
      // Splits after the first newline, so the first part keeps its newline like the texts from
      // levelsIn.
      const std::size_t split = line.find('\n');
      best.levels.push_back(Levels{line.substr(0, split + 1), line.substr(split + 1)});
    }
  }
  return best;
}

void make(const std::vector<std::string>& arguments) {
  // -loglevel error leaves only errors on standard error, so any text returned by run is printed
  // as a problem; -y overwrites an existing file.
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::string error = run(command);
  if (!error.empty()) std::fprintf(stderr, "%s", error.c_str());
}

void makeMovie(const fs::path& file, const std::string& seconds) {
  // The video is the testsrc2 pattern and the audio a 440 Hz tone panned to stereo with the right
  // channel at half amplitude, both cut to the given seconds.
  make({"-f",         "lavfi",
        "-i",         "testsrc2=size=1280x720:rate=30",
        "-f",         "lavfi",
        "-i",         "sine=frequency=440:sample_rate=48000,pan=stereo|c0=c0|c1=0.5*c0",
        "-t",         seconds,
        "-c:v",       "libx264",
        "-preset",    "veryfast",
        "-pix_fmt",   "yuv420p",
        "-c:a",       "aac",
        "-b:a",       "160k",
        file.string()});
}

void report(const char* what, const std::vector<std::pair<const char*, Timing>>& timings) {
  std::printf("%s\n", what);
  // The first entry is the baseline for the ratios, so its own row always shows 1.0x.
  const Timing& part = timings.front().second;
  for (const auto& [name, timing] : timings) {
    std::printf("  %-34s wall %7.3f s  CPU %7.3f s   %5.1fx faster by wall, %5.1fx by CPU\n", name,
                timing.wall, timing.cpu, part.wall / timing.wall, part.cpu / timing.cpu);
  }
  bool same = true;
  // Compares each way's list of per-file results, missing ones included, with the baseline's list.
  for (const auto& [name, timing] : timings) same = same && timing.levels == part.levels;
  const std::optional<Levels>& first = part.levels.empty() ? std::nullopt : part.levels.front();
  // The substr calls drop the trailing newline that each text carries.
  std::printf("  texts identical in every way: %s (first: max %s mean %s)\n", same ? "yes" : "NO",
              first ? first->maxVolume.substr(0, first->maxVolume.size() - 1).c_str() : "-",
              first ? first->meanVolume.substr(0, first->meanVolume.size() - 1).c_str() : "-");
}

}  // namespace

int main(int argc, char** argv) {
  // A non-number or a value below 1 gives one round; no argument gives three rounds.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path folder = fs::temp_directory_path() / ("tovi-bench-audio-levels-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path movie = folder / "movie.mp4";
  makeMovie(movie, "60");
  const fs::path clip = folder / "clip_00.mp4";
  makeMovie(clip, "2");
  std::vector<fs::path> clips = {clip};
  // The other 19 clips are copies of the first, so all 20 hold the same content and ffmpeg encodes
  // only twice.
  for (int i = 1; i < 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "clip_%02d.mp4", i);
    clips.push_back(folder / name);
    fs::copy_file(clip, clips.back(), fs::copy_options::overwrite_existing);
  }

  report("one 60 s 1280x720 30 fps H.264 + AAC stereo movie",
         {{"ffmpeg, whole file (old command)", timeEach(rounds, {movie}, partCommand)},
          {"ffmpeg, audio only (-vn -sn -dn)", timeEach(rounds, {movie}, audioOnlyCommand)},
          {"ours in process, bare", timeEach(rounds, {movie}, inProcess)},
          {"ours through find_audio_levels", timeScript(rounds, folder, {movie})}});
  report("20 short (2 s) movies in a row",
         {{"ffmpeg, whole file (old command)", timeEach(rounds, clips, partCommand)},
          {"ffmpeg, audio only (-vn -sn -dn)", timeEach(rounds, clips, audioOnlyCommand)},
          {"ours in process, bare", timeEach(rounds, clips, inProcess)},
          {"ours through find_audio_levels", timeScript(rounds, folder, clips)}});
  fs::remove_all(folder);
  return 0;
}
