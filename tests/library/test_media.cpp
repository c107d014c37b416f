/*
 * Builds the media files and the loudness oracle used by the library tests, all through the
 * external ffmpeg program. runProgram is the single way a program is started: posix_spawnp with
 * standard input on /dev/null, standard output into a file, and standard error through a pipe that
 * is read to its end before the child is reaped. make and makeMedia use it to render lavfi sources
 * into a folder for this process, and testMediaFolder builds that folder once per test program.
 * ffmpegProgramLevels runs volumedetect and picks the two level lines out of the captured standard
 * error.
 */
#include "test_media.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tovi::library::testing {

ProgramOutput runProgram(const std::vector<std::string>& arguments,
                         const std::filesystem::path& standardOutput) {
  ProgramOutput output;
  int pipeEnds[2];
  // Both pipe ends are close-on-exec, so only the copy placed on descriptor 2 reaches the child.
  // On failure the result keeps exitCode -1 and an empty standardError.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return output;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string outputPath = standardOutput.empty() ? "/dev/null" : standardOutput.string();
  // The mode 0600 applies only when the file is created. O_TRUNC clears an existing file first.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  // When the spawn fails, nothing is read or waited for, and exitCode stays -1.
  if (spawned == 0) {
    char buffer[4096];
    // End of file arrives only once every writer has closed the pipe, which is why this process
    // closed its own write end just above. Otherwise this loop would block after the child exits.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
      output.standardError.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal also reports -1, the same value as a failed spawn.
    output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(pipeEnds[0]);
  return output;
}

namespace {

void make(const std::vector<std::string>& arguments) {
  // With -y, ffmpeg overwrites an existing output instead of stopping to ask. With "-loglevel
  // error", standard error holds only errors for the exception text.
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ProgramOutput output = runProgram(command);
  if (output.exitCode != 0)
    throw std::runtime_error("ffmpeg could not make test media: " + output.standardError);
}

std::filesystem::path makeMedia() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tovi-audio-levels-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto at = [&](const char* name) { return (folder / name).string(); };
  const std::string sine = "sine=frequency=440:sample_rate=48000:duration=2";
  make({"-f", "lavfi", "-i", sine, at("tone.wav")});
  make({"-f", "lavfi", "-i", sine, "-af", "volume=0.5", at("half.wav")});
  // The anullsrc source has no end of its own, so -t 2 cuts it to two seconds.
  make({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "2", at("silence.wav")});
  make({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "2", "-c:v", "libx264", "-pix_fmt",
        "yuv420p", at("video_only.mp4")});
  make({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i", sine, "-t", "2", "-c:v",
        "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", at("h264_aac.mp4")});
  // The first map picks the 0.25-volume copy of the 440 Hz input, so the quiet stream comes first.
  // The second is the 1000 Hz tone copied to both stereo channels.
  make({"-f", "lavfi", "-i", sine, "-f", "lavfi", "-i",
        "sine=frequency=1000:sample_rate=44100:duration=2,pan=stereo|c0=c0|c1=c0", "-filter_complex",
        "[0:a]volume=0.25[quiet]", "-map", "[quiet]", "-map", "1:a", "-c:a", "pcm_s16le",
        at("two_streams.mkv")});
  std::ofstream(folder / "x.mp4") << "not a movie, only text\n";
  // Overwriting lets the copy succeed when the folder already holds the file.
  std::filesystem::copy_file(folder / "tone.wav", folder / kQuotedName,
                             std::filesystem::copy_options::overwrite_existing);
  return folder;
}

}  // namespace

const std::filesystem::path& testMediaFolder() {
  // A function-local static is built once, even when threads call this at the same time. If
  // makeMedia throws, the next call tries again.
  static const std::filesystem::path folder = makeMedia();
  return folder;
}

std::optional<OracleLevels> ffmpegProgramLevels(const std::filesystem::path& file) {
  const ProgramOutput output = runProgram(
      {"ffmpeg", "-nostdin", "-i", file.string(), "-filter:a", "volumedetect", "-f", "null", "/dev/null"});
  std::optional<std::string> maxVolume, meanVolume;
  std::istringstream lines(output.standardError);
  for (std::string line; std::getline(lines, line);) {
    for (auto [marker, target] :
         {std::pair{"max_volume: ", &maxVolume}, std::pair{"mean_volume: ", &meanVolume}}) {
      const std::size_t at = line.find(marker);
      // Only the first match of each marker is kept. The newline puts back the line end that
      // getline removed.
      if (at != std::string::npos && !*target) *target = line.substr(at + std::string(marker).size()) + "\n";
    }
  }
  // Both markers are required, so a file without audio, or a failed run, gives nothing.
  if (!maxVolume || !meanVolume) return std::nullopt;
  return OracleLevels{*maxVolume, *meanVolume};
}

}  // namespace tovi::library::testing
