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

}  // namespace tovi::media::testing
