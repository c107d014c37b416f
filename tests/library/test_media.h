#pragma once
// Media files made at test time with the ffmpeg program's lavfi sources, once per test program, and
// the ffmpeg program itself as the outside oracle for loudness figures.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovi::library::testing {

struct ProgramOutput {
  int exitCode = -1;
  std::string standardError;
};

// Runs a program found on PATH with an argument vector (no shell), standard input on /dev/null and
// standard output into standardOutput (/dev/null when empty), and collects its standard error.
ProgramOutput runProgram(const std::vector<std::string>& arguments,
                         const std::filesystem::path& standardOutput = {});

// The folder of media made for this test program (created on first use):
//   tone.wav              2 s sine, 48 kHz mono
//   half.wav              the same at volume 0.5
//   silence.wav           2 s of digital silence
//   video_only.mp4        a test picture, no audio
//   h264_aac.mp4          H.264 picture and AAC sine
//   two_streams.mkv       a quiet mono stream (default) and a loud stereo one
//   x.mp4                 a text file
//   q"uote $HOME 'x' -y.wav   a copy of tone.wav
const std::filesystem::path& testMediaFolder();
inline const char* const kQuotedName = "q\"uote $HOME 'x' -y.wav";

// The levels the ffmpeg program prints for `ffmpeg -i FILE -filter:a volumedetect -f null /dev/null`:
// the text after the first "max_volume: " and "mean_volume: " lines, each with its line end, or
// nothing when it prints none.
struct OracleLevels {
  std::string maxVolume;
  std::string meanVolume;
};
std::optional<OracleLevels> ffmpegProgramLevels(const std::filesystem::path& file);

}  // namespace tovi::library::testing
