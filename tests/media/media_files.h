#pragma once
// Media made at test time with the ffmpeg program, once per test program, in a temporary folder:
//   clip5.mp4    5 s, 1280x720 at 25 fps (test picture with the frame marker), 440 Hz sine; H.264 with a
//                key frame every 25 frames, AAC
//   sync20.mp4   20 s, 640x360 at 25 fps, the same kind of picture and sound
// Every picture carries the frame marker of platform/frame_marker.h in its top-left corner.

#include <filesystem>
#include <string>
#include <vector>

namespace tovi::media::testing {

const std::filesystem::path& mediaFolder();
std::filesystem::path clip5();
std::filesystem::path sync20();

// Runs a program found on PATH (no shell) with standard input from /dev/null; returns its exit code
// and puts its standard output into `standardOutput` when given.
int runProgram(const std::vector<std::string>& arguments, std::string* standardOutput = nullptr,
               const std::string& standardInput = {});

// A program started with pipes on its standard input and output (no shell); waited for when dropped.
class RunningProgram {
 public:
  RunningProgram() = default;
  RunningProgram(RunningProgram&& other) noexcept;
  RunningProgram& operator=(RunningProgram&&) = delete;
  ~RunningProgram();
  // The next line of standard output without its line end; empty at the end.
  std::string readLine();
  void write(const std::string& text);
  int wait();

 private:
  friend RunningProgram startProgram(const std::vector<std::string>& arguments);
  int pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
};

RunningProgram startProgram(const std::vector<std::string>& arguments);

}  // namespace tovi::media::testing
