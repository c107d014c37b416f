/*
 * Builds the test media once per process with the ffmpeg program, and lets tests run other
 * programs with pipes on their standard input and output. spawnWithPipes starts the child with
 * posix_spawnp. runProgram feeds the child's input from a second thread while it reads all output,
 * then reaps the child. RunningProgram keeps the pipes so a test can write and read lines itself
 * until wait() or the destructor closes them and reaps the child. mediaFolder builds the folder
 * and both clips under std::call_once, and a static MediaFolder removes the folder at exit.
 */
#include "media_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/frame_marker.h"

extern char** environ;

namespace tovi::media::testing {

namespace {

// A child with its standard input and output on pipes; the parent's ends. `pid` is -1 when the
// program could not be started (the pipes are open all the same).
struct SpawnedChild {
  // True once both pipes exist; false means nothing was opened and every descriptor is -1.
  bool pipes = false;
  pid_t pid = -1;
  int input = -1;
  int output = -1;
};

// Both pipes are close-on-exec, and dup2 in the child puts copies without that flag on descriptors
// 0 and 1, so the child holds only those. The parent also closes the child's ends after spawning.
// Together this lets EOF reach each side when the other closes. On a spawn failure the parent's
// ends are still returned and must be closed by the caller.
SpawnedChild spawnWithPipes(const std::vector<std::string>& arguments) {
  SpawnedChild spawned;
  int output[2];
  int input[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return spawned;
  if (::pipe2(input, O_CLOEXEC) != 0) {
    ::close(output[0]);
    ::close(output[1]);
    return spawned;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::vector<char*> argv;
  // argv points into `arguments`, which outlive the call; posix_spawnp searches PATH for argv[0]
  // and runs no shell.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failed = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  ::close(input[0]);
  spawned.pipes = true;
  spawned.pid = failed == 0 ? child : -1;
  spawned.input = input[1];
  spawned.output = output[0];
  return spawned;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, std::string* standardOutput,
               const std::string& standardInput) {
  const SpawnedChild child = spawnWithPipes(arguments);
  if (!child.pipes) return -1;
  // Input is written on a second thread while this one reads output, so a child that writes before
  // reading all its input cannot fill its output pipe and stall both sides. Closing the input
  // afterwards, also when nothing started, gives the child EOF.
  std::thread writer([&] {
    std::size_t written = 0;
    while (child.pid > 0 && written < standardInput.size()) {
      ssize_t n = ::write(child.input, standardInput.data() + written, standardInput.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(child.input);
  });
  int exitCode = -1;
  if (child.pid > 0) {
    char buffer[4096];
    // Reads until every holder of the pipe's write end has closed it; output is dropped when no
    // string was given.
    for (ssize_t got; (got = ::read(child.output, buffer, sizeof buffer)) > 0;) {
      if (standardOutput != nullptr) standardOutput->append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    // A child ended by a signal counts as -1, the same as a program that could not be started.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  writer.join();
  ::close(child.output);
  return exitCode;
}

// The moved-from object gets -1 everywhere, so its destructor's wait() closes and reaps nothing.
RunningProgram::RunningProgram(RunningProgram&& other) noexcept
    : pid_(other.pid_), input_(other.input_), output_(other.output_), buffered_(std::move(other.buffered_)) {
  other.pid_ = other.input_ = other.output_ = -1;
}

RunningProgram::~RunningProgram() {
  wait();
}

// Serves a complete line from buffered_ before reading more. With "ab", a line end and "cd"
// buffered, it returns "ab" and keeps "cd"; on EOF or a read error it then returns "cd", and later
// calls return empty. An empty output line also comes back empty.
std::string RunningProgram::readLine() {
  for (;;) {
    auto end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    char chunk[4096];
    ssize_t got = output_ < 0 ? 0 : ::read(output_, chunk, sizeof chunk);
    if (got <= 0) {
      std::string rest;
      std::swap(rest, buffered_);
      return rest;
    }
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

// Retries partial writes; it stops without reporting on an error or once wait() has closed the
// input.
void RunningProgram::write(const std::string& text) {
  std::size_t written = 0;
  while (input_ >= 0 && written < text.size()) {
    ssize_t n = ::write(input_, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

// Closing the input first lets a child that reads until EOF finish before waitpid blocks on it. A
// second call finds pid_ at -1 and returns -1.
int RunningProgram::wait() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  int exitCode = -1;
  if (pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  if (output_ >= 0) ::close(output_);
  output_ = -1;
  return exitCode;
}

// If the pipes could not be made, the program stays empty; if only the spawn failed, the pipes are
// still kept so wait() closes them.
RunningProgram startProgram(const std::vector<std::string>& arguments) {
  RunningProgram program;
  const SpawnedChild child = spawnWithPipes(arguments);
  if (!child.pipes) return program;
  program.pid_ = child.pid;
  program.input_ = child.input;
  program.output_ = child.output;
  return program;
}

namespace {

// Three generated inputs: the test picture at `size` and 25 fps, a 440 Hz sine, and a 120x40 gray
// strip whose luma is replaced by the frame-marker expression and laid over the picture's top-left
// corner. shortest=1 ends the overlay with the shorter input, and -g 25 at 25 fps gives one key
// frame a second.
void makeClip(const std::filesystem::path& target, const std::string& size, int seconds) {
  const std::string duration = std::to_string(seconds);
  const std::string marker = std::string("[2:v]geq=lum='") + platform::frameMarkerLumaExpression() +
                             "':cb=128:cr=128[m];[0:v][m]overlay=0:0:shortest=1[v]";
  std::vector<std::string> command = {"ffmpeg",
                                      "-nostdin",
                                      "-hide_banner",
                                      "-loglevel",
                                      "error",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc2=size=" + size + ":rate=25:duration=" + duration,
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=440:sample_rate=48000:duration=" + duration,
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "color=c=gray:size=120x40:rate=25:duration=" + duration,
                                      "-filter_complex",
                                      marker,
                                      "-map",
                                      "[v]",
                                      "-map",
                                      "1:a",
                                      "-c:v",
                                      "libx264",
                                      "-g",
                                      "25",
                                      "-pix_fmt",
                                      "yuv420p",
                                      "-c:a",
                                      "aac",
                                      target.string()};
  if (runProgram(command) != 0) throw std::runtime_error("ffmpeg could not make " + target.string());
}

}  // namespace

// The folder goes when the test program ends.
struct MediaFolder {
  std::filesystem::path path;
  // Runs at static destruction; the empty check covers a process that never called mediaFolder(),
  // and removal errors are ignored.
  ~MediaFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& mediaFolder() {
  static std::once_flag once;
  static MediaFolder made;
  // Concurrent first callers wait for one build; if makeClip throws, the flag stays unset and the
  // next call tries again.
  std::call_once(once, [] {
    std::filesystem::path& folder = made.path;
    // The process id in the name keeps test processes running side by side from sharing files.
    folder = std::filesystem::temp_directory_path() / ("tovi-media-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    makeClip(folder / "clip5.mp4", "1280x720", 5);
    makeClip(folder / "sync20.mp4", "640x360", 20);
  });
  return made.path;
}

std::filesystem::path clip5() {
  return mediaFolder() / "clip5.mp4";
}

std::filesystem::path sync20() {
  return mediaFolder() / "sync20.mp4";
}

}  // namespace tovi::media::testing
