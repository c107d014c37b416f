// Channels, loudness and remote control, run with `tovi-script run` after the 14 files of the program as the
// application loads them, each in a data folder of its own. The channel programs are given their clock and
// run in a zone half an hour off the hour; the loudness programs measure clips that ffmpeg makes for the
// test: a loud and a quiet tone and a clip without audio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "script_tool.h"
#include "support/script_fixtures.h"

namespace tovi::resources::testing {
namespace {

const std::filesystem::path kData = std::filesystem::path(TOVI_TEST_DATA_DIR);

class MediaCenterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    home_ = std::filesystem::temp_directory_path() /
            ("tovi-media-center-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  ToolRun runAfterProgram(const std::filesystem::path& fixture,
                          const std::vector<std::string>& options) const {
    std::vector<std::string> arguments{"run", "--timeout", "120", "--resources", bundledResources().string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const std::string& file : programFiles()) arguments.push_back(file);
    arguments.push_back(fixture.string());
    return runScriptTool(arguments,
                         {"XDG_DATA_HOME=" + home_.string(), "XDG_VIDEOS_DIR=", "TZ=Asia/Kolkata"});
  }

  static void expectLines(const std::filesystem::path& fixture, const ToolRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(linesOf(run.output), tovi::testing::expectedLines(tovi::testing::readFile(fixture))) << fixture;
  }

  std::filesystem::path home_;
};

class Channels : public MediaCenterFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(Channels, PrintsItsExpectedLines) {
  const std::filesystem::path fixture = kData / "channels" / (GetParam() + ".php");
  const ToolRun run = runAfterProgram(fixture, {});
  expectLines(fixture, run);
  EXPECT_EQ(run.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, Channels,
                         ::testing::ValuesIn(tovi::testing::fixtureNames(kData / "channels")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class Loudness : public MediaCenterFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // Two seconds of a small test picture with a 440 Hz tone of the given amplitude, or with no audio.
  void makeClip(const std::string& name, const std::string& amplitude) const {
    std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=64x64:rate=25";
    if (!amplitude.empty()) {
      command += " -f lavfi -i 'aevalsrc=" + amplitude + "*sin(2*PI*440*t):sample_rate=48000' -c:a aac";
    }
    command += " -t 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f matroska '" +
               (clips() / name).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::filesystem::path clips() const { return home_ / "clips"; }
};

TEST_P(Loudness, PrintsItsExpectedLinesAndShowsTheProgress) {
  std::filesystem::create_directories(clips());
  makeClip("loud.mkv", "0.5");
  makeClip("quiet.mkv", "0.05");
  makeClip("no audio.mkv", "");
  const std::filesystem::path fixture = kData / "loudness" / (GetParam() + ".php");
  const ToolRun run = runAfterProgram(fixture, {"--pick", clips().string()});
  expectLines(fixture, run);
  // Without a page, what goes to it comes as the host's notes; the clip without audio is reported.
  bool full = false;
  for (const std::string& line : linesOf(run.errors)) {
    const bool note = line.rfind("tovi-script: host: send app.receive_messages(data) ", 0) == 0 ||
                      line.rfind("tovi-script: host: picker for folders", 0) == 0 ||
                      line == "tovi-script: find_audio_levels: " + (clips() / "no audio.mkv").string() +
                                  ": no audio stream";
    EXPECT_TRUE(note) << line;
    if (line.find("\"done\":100,\"phase\":\"loudness\"") != std::string::npos) full = true;
  }
  EXPECT_TRUE(full) << "the progress bar never reached 100\n" << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Programs, Loudness,
                         ::testing::ValuesIn(tovi::testing::fixtureNames(kData / "loudness")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Runs a remote session's Python script and gives the lines it printed. The run's diagnostics may only
// be the host's own notes (the server listening and stopping, the quit, what a setup run sent to the
// absent page and the picker's answers) and the video decoder's complaints while seeking and closing.
std::vector<std::string> sessionLines(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {"could not start " + command};
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  std::vector<std::string> observed;
  for (const std::string& line : linesOf(output)) {
    if (line.rfind("diagnostic ", 0) != 0) {
      observed.push_back(line);
      continue;
    }
    const bool hostNote =
        line.find("tovi-script: websocket:") != std::string::npos ||
        line.find("tovi-script: host: quit_application") != std::string::npos ||
        line.find("tovi-script: host: send app.receive_messages(data) ") != std::string::npos ||
        line.find("tovi-script: host: picker for folders") != std::string::npos ||
        line.rfind("diagnostic [h264 @ ", 0) == 0;
    EXPECT_TRUE(hostNote) << line << "\n" << output;
  }
  return observed;
}

// Remote control as a client that is not ours sees it: remote access switched on in the settings starts
// the server on loopback; requests are answered, changes pushed to every client, bad requests refused.
TEST_F(MediaCenterFixture, RemoteClientsDriveTheProgramThroughItsProtocol) {
  const std::filesystem::path remote = kData / "remote";
  std::string command = "/usr/bin/python3 '" + (remote / "remote_session.py").string() + "' " +
                        TOVI_SCRIPT_BINARY + " '" + bundledResources().string() + "' '" + home_.string() +
                        "' '" + remote.string() + "'";
  for (const std::string& file : programFiles()) command += " '" + file + "'";
  const std::vector<std::string> observed = sessionLines(command + " 2>&1");
  const std::vector<std::string> expected = {"setup ready exit 0",
                                             "ping ping 7 1",
                                             "library 2 Alpha Beta",
                                             "created create_channel Films now Alpha at 100",
                                             "renamed Evening",
                                             "second heard channels_changed:Films channels_changed:Evening",
                                             "first heard 2",
                                             "bad error : unknown message type",
                                             "bad error : unknown message type",
                                             "bad error nonsense: unknown message type",
                                             "bad error rename_channel: no such channel",
                                             "bad error create_channel: a channel needs a name",
                                             "bad error create_channel: no item 999 in the library",
                                             "bad error move_channel: the place is not a number",
                                             "bad error delete_channel: no such channel",
                                             "bad error play_channel: nothing on this channel",
                                             "bad error set_loudness_target: the target is not a number",
                                             "bad error set_time: time is not a number",
                                             "bad error set_time: time is out of range",
                                             "bad error set_volume: volume is out of range",
                                             "bad error set_volume: volume is not a number",
                                             "unchanged Evening 2 pushed 2",
                                             "remote listening 1 clients 2",
                                             "after close clients 1",
                                             "exit 0"};
  EXPECT_EQ(observed, expected);
}

// Playback driven over the remote protocol in a headless window with libvlc: tuning in to a channel
// plays the item on air from the broadcast's place; pause, seek, volume, play and close act and are
// pushed back; a seek to a time that is not a number is refused and changes nothing.
TEST_F(MediaCenterFixture, RemoteClientsTuneInAndDriveThePlayer) {
  const std::filesystem::path remote = kData / "remote";
  const std::filesystem::path clips = home_ / "clips";
  std::filesystem::create_directories(clips);
  for (const auto& [name, seconds] : {std::pair{"short.mp4", "4"}, std::pair{"long.mp4", "30"}}) {
    const std::string make =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=160x90:rate=25:duration=" +
        std::string(seconds) + " -f lavfi -i sine=frequency=440:duration=" + seconds +
        " -c:v libx264 -pix_fmt yuv420p -c:a aac '" + (clips / name).string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
  }
  std::string command = "/usr/bin/python3 '" + (remote / "remote_playback.py").string() + "' " +
                        TOVI_SCRIPT_BINARY + " '" + bundledResources().string() + "' '" + home_.string() +
                        "' '" + remote.string() + "' '" + clips.string() + "'";
  for (const std::string& file : programFiles()) command += " '" + file + "'";
  const std::vector<std::string> observed = sessionLines(command + " 2>&1");
  const std::vector<std::string> expected = {"setup indexed 2 exit 0",
                                             "library short.mp4 long.mp4",
                                             "tuned long.mp4 near the broadcast True",
                                             "pushed playing long.mp4",
                                             "plays at the broadcast's place True paused 0",
                                             "pushed paused 1",
                                             "paused 1",
                                             "pushed after seek time 2",
                                             "seeked near 2 True",
                                             "pushed volume 40",
                                             "pushed playing again paused 0",
                                             "moves on True",
                                             "bad seek error time is not a number",
                                             "still moving on True",
                                             "pushed closed screens 0",
                                             "exit 0"};
  EXPECT_EQ(observed, expected);
}

// The TV guide of the bundled page in a bare WebKitGTK view on the test display, given replies as the
// scripts send them: names and titles from data show as text, the month has its days with today
// marked, a day's schedule shows the entry begun the day before with its date, and a refused request
// shows its error. The screenshot goes to the test's output folder.
TEST_F(MediaCenterFixture, TheGuideShowsChannelsScheduleAndCalendar) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the page needs a display: run under scripts/with_display.sh";
  const std::filesystem::path screenshots = std::filesystem::path(TOVI_TEST_OUTPUT_DIR) / "page";
  std::filesystem::create_directories(screenshots);
  const std::string command = "/usr/bin/python3 '" + (kData / "page" / "guide_probe.py").string() + "' '" +
                              (bundledResources() / "index_output.html").string() + "' '" +
                              (screenshots / "guide.png").string() + "' 2>&1";
  const std::vector<std::string> lines = sessionLines(command);
  const std::vector<std::string> expected = {
      R"({"shown":true,"channels":["<img src=x onerror=alert(1)>","Shorts"],"now":["20:00 Colour Bars","Off air"],)"
      R"("images":0,"bold":0,"days":31,"weekdays":7,"today":"16","schedule":["2026-12-15 23:45–00:15Colour Bars",)"
      R"("00:15–01:15<b>Test</b>"],"error":"no such channel"})"};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(std::filesystem::exists(screenshots / "guide.png"));
}

}  // namespace
}  // namespace tovi::resources::testing
