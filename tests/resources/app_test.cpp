// The bundled program without a window: `tovi-script run` of the 14 files starts, opens its databases
// (created, or migrated from an older version), answers page requests, and ends cleanly. Each run gets
// a data folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "script_tool.h"
#include "support/script_fixtures.h"

namespace tovi::resources::testing {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(TOVI_TEST_DATA_DIR) / "app";

class FreshDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    home_ = std::filesystem::temp_directory_path() /
            ("tovi-app-data-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  ToolRun run(const std::vector<std::string>& files, const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments{"run", "--timeout", "120", "--resources", bundledResources().string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), files.begin(), files.end());
    return runScriptTool(arguments, {"XDG_DATA_HOME=" + home_.string()});
  }

  // Runs the program and then a fixture, which must print its expected lines. Without a page, what
  // the program sends to it (and the picker's answers, the server's and the quit) come as the host's
  // notes on standard error; `hostNotes` allows those.
  void expectFixtureAfterProgram(const std::string& name, bool withProgram = true,
                                 const std::vector<std::string>& options = {}, bool hostNotes = false) const {
    const std::filesystem::path fixture = kFixtures / (name + ".php");
    std::vector<std::string> files;
    if (withProgram) files = programFiles();
    files.push_back(fixture.string());
    const ToolRun outcome = run(files, options);
    EXPECT_EQ(outcome.exitCode, 0) << name << "\n" << outcome.errors;
    EXPECT_EQ(linesOf(outcome.output), tovi::testing::expectedLines(tovi::testing::readFile(fixture)))
        << name;
    if (!hostNotes) {
      EXPECT_EQ(outcome.errors, "") << name;
      return;
    }
    for (const std::string& line : linesOf(outcome.errors)) {
      const bool note = line.rfind("tovi-script: host: send app.receive_messages(data) ", 0) == 0 ||
                        line.rfind("tovi-script: host: picker for folders", 0) == 0 ||
                        line.rfind("tovi-script: host: quit_application", 0) == 0 ||
                        line.rfind("tovi-script: websocket: ", 0) == 0;
      EXPECT_TRUE(note) << name << ": " << line;
    }
  }

  std::filesystem::path home_;
};

TEST_F(FreshDataFolder, TheBundledProgramStartsOpensItsDatabasesAndEnds) {
  // No files named: the 14 files of the resource folder, as the application loads them.
  const ToolRun outcome = run({});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  for (const char* database : {"main.db", "ToviCinema.db", "ToviTV.db"}) {
    EXPECT_TRUE(std::filesystem::exists(home_ / "tovi" / database)) << database;
  }
  // A second start finds everything in place and changes nothing it should not.
  const ToolRun again = run({});
  EXPECT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_EQ(again.errors, "");
}

TEST_F(FreshDataFolder, AnswersLibraryRequests) {
  expectFixtureAfterProgram("library_request");
}

TEST_F(FreshDataFolder, KeepsValidDisplaySettings) {
  expectFixtureAfterProgram("display_settings");
}

TEST_F(FreshDataFolder, StoresRemoteAccessSettings) {
  // Turning remote access on starts the server, which the host notes.
  expectFixtureAfterProgram("remote_settings", true, {}, true);
}

// The demo clips of scripts/run.sh, made once for this test program by the same script.
const std::filesystem::path& demoClips() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("tovi-app-clips-" + std::to_string(::getpid()));
    const std::string command =
        "'" + (std::filesystem::path(TOVI_SOURCE_DIR) / "scripts" / "make_demo_clips.sh").string() + "' '" +
        made.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("the demo clips could not be made");
    return made;
  }();
  return folder;
}

struct RemoveClipsAtExit {
  ~RemoveClipsAtExit() {
    std::error_code ignored;
    std::filesystem::remove_all(
        std::filesystem::temp_directory_path() / ("tovi-app-clips-" + std::to_string(::getpid())), ignored);
  }
} removeClipsAtExit;

// A folder chosen with the picker is indexed: every clip with its facts, an HTML name as text; on the
// next start a removed clip is gone and a replaced one is read again.
TEST_F(FreshDataFolder, IndexesTheChosenFolderAndFollowsItsChanges) {
  const std::filesystem::path clips = home_ / "films";
  std::filesystem::create_directories(clips);
  for (const auto& entry : std::filesystem::directory_iterator(demoClips())) {
    if (entry.path().filename().string().front() == '.') continue;
    std::filesystem::copy_file(entry.path(), clips / entry.path().filename());
  }
  const std::filesystem::path htmlName = clips / "<img src=x onerror=alert(1)>.mkv";
  std::filesystem::copy_file(clips / "Game of life.mkv", htmlName);

  expectFixtureAfterProgram("index_folder", true, {"--pick", clips.string()}, true);

  std::filesystem::remove(clips / "Mandelbrot.mp4");
  std::filesystem::copy_file(clips / "Colour bars.mp4", htmlName,
                             std::filesystem::copy_options::overwrite_existing);
  expectFixtureAfterProgram("after_removal", true, {}, true);
}

// Playback through the player's messages, in media tabs of a headless window: play, pause, seek, time,
// close, the resume position and recently played (play_item); grid, strip and single mode (grid_screens);
// the film playing moved to a window of its own, still driven by the overlay (own_window).
// The player's decoders may write their own lines on standard error; every line of ours must be a note.
TEST_F(FreshDataFolder, PlaysLibraryItemsInMediaTabs) {
  const std::filesystem::path clips = home_ / "films";
  std::filesystem::create_directories(clips);
  for (const auto& entry : std::filesystem::directory_iterator(demoClips())) {
    if (entry.path().filename().string().front() == '.') continue;
    std::filesystem::copy_file(entry.path(), clips / entry.path().filename());
  }
  for (const char* name : {"play_item", "grid_screens", "own_window"}) {
    std::filesystem::remove_all(home_ / "tovi");
    const std::filesystem::path fixture = kFixtures / (std::string(name) + ".php");
    std::vector<std::string> files = programFiles();
    files.push_back(fixture.string());
    const ToolRun outcome =
        run(files, {"--window", "800x600", "--audio-output", "dummy", "--pick", clips.string()});
    EXPECT_EQ(outcome.exitCode, 0) << name << "\n" << outcome.errors;
    EXPECT_EQ(linesOf(outcome.output), tovi::testing::expectedLines(tovi::testing::readFile(fixture)))
        << name << "\n"
        << outcome.errors;
    for (const std::string& line : linesOf(outcome.errors)) {
      if (line.rfind("tovi-script: ", 0) != 0) continue;
      const bool note = line.rfind("tovi-script: host: send app.receive_messages(data) ", 0) == 0 ||
                        line.rfind("tovi-script: host: picker for folders", 0) == 0 ||
                        line.rfind("tovi-script: host: quit_application", 0) == 0 ||
                        line.rfind("tovi-script: websocket: ", 0) == 0;
      EXPECT_TRUE(note) << name << ": " << line;
    }
  }
}

// The bundled page in a bare WebKitGTK view on the test display, answered by the bundled program
// through its remote access: the library of a chosen folder with its facts (an HTML name as text),
// the search box, playing an item and its keys, the controls, the quit warning, grid mode, and the
// smallest window. Screenshots go to the test's output folder.
TEST_F(FreshDataFolder, ThePageShowsTheLibraryAndDrivesThePlayer) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the page needs a display: run under scripts/with_display.sh";
  const std::filesystem::path clips = home_ / "films";
  std::filesystem::create_directories(clips);
  for (const auto& entry : std::filesystem::directory_iterator(demoClips())) {
    if (entry.path().filename().string().front() == '.') continue;
    std::filesystem::copy_file(entry.path(), clips / entry.path().filename());
  }
  std::filesystem::copy_file(clips / "Game of life.mkv", clips / "<img src=x onerror=alert(1)>.mkv");
  const std::filesystem::path screenshots = std::filesystem::path(TOVI_TEST_OUTPUT_DIR) / "page";
  std::filesystem::create_directories(screenshots);

  const std::filesystem::path probe = std::filesystem::path(TOVI_TEST_DATA_DIR) / "page" / "page_probe.py";
  std::string command = "/usr/bin/python3 '" + probe.string() + "' " + TOVI_SCRIPT_BINARY + " '" +
                        bundledResources().string() + "' '" + home_.string() + "' '" + clips.string() +
                        "' '" + screenshots.string() + "'";
  for (const std::string& file : programFiles()) command += " '" + file + "'";
  command += " '" + (kFixtures / "remote_access.php.in").string() + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  ASSERT_EQ(::pclose(pipe), 0) << output;

  std::vector<std::string> probes;
  for (const std::string& line : linesOf(output)) {
    if (line.rfind("diagnostic ", 0) != 0) {
      probes.push_back(line);
      continue;
    }
    const bool hostNote = line.find("tovi-script: websocket:") != std::string::npos ||
                          line.find("tovi-script: host: ") != std::string::npos;
    EXPECT_TRUE(hostNote) << line;
  }
  const std::vector<std::string> expected = {
      R"(library {"count": "5 films", "images": 0, "items": ["<img src=x onerror=alert(1)>.mkv 0:05 320×240", )"
      R"("Colour Bars 0:06 1280×720", "Game of life.mkv 0:05 320×240", "Mandelbrot Zoom 0:10 480×270", )"
      R"("Test Pattern 0:08 640×360"], "posted": ["add_media_folder"]})",
      R"(search {"items": ["Mandelbrot Zoom"], "posted": []})",
      R"(cleared {"items": 5, "posted": []})",
      R"(player {"posted": ["play_item Colour bars.mp4"], "shown": true, "title": "Colour Bars"})",
      R"(keys {"posted": ["pause", "set_time", "set_volume", "toggle_fullscreen"]})",
      R"(controls {"hidden": true, "posted": [], "shown": true})",
      R"(closed {"hidden": true, "posted": ["close_player"]})",
      R"(quit {"posted": [], "shown": true, "text": "The library is being indexed. Quit again when it is done, or wait a moment."})",
      R"(grid {"active": "grid", "posted": ["choose_screens grid"]})",
      R"(small {"fits": true, "posted": [], "width": 300})",
      "exit 0"};
  EXPECT_EQ(probes, expected) << output;
  for (const char* name : {"library", "player", "grid", "small"}) {
    EXPECT_TRUE(std::filesystem::exists(screenshots / (std::string(name) + ".png"))) << name;
  }
}

TEST_F(FreshDataFolder, MigratesAnOlderCatalogueKeepingItsItems) {
  expectFixtureAfterProgram("older_database", false);
  expectFixtureAfterProgram("migrated");
}

// Remote access: a client that is not ours (Python's `websockets`) connects to the server the program
// starts, and each of its messages is answered like a page message, through "__add_ws_connection".
TEST_F(FreshDataFolder, AnswersRemoteClientsLikeThePage) {
  std::string command = "/usr/bin/python3 " + (kFixtures / "remote_client.py").string() + " " +
                        TOVI_SCRIPT_BINARY + " " + bundledResources().string() + " " + home_.string();
  for (const std::string& file : programFiles()) command += " " + file;
  command += " " + (kFixtures / "remote_access.php.in").string() + " 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  ASSERT_EQ(::pclose(pipe), 0) << output;
  std::vector<std::string> lines = linesOf(output);
  // The host's own notes (listening, quitting) follow as diagnostics; the program must write no others.
  for (const std::string& line : lines) {
    if (line.rfind("diagnostic ", 0) != 0) continue;
    const bool hostNote = line.find("tovi-script: websocket:") != std::string::npos ||
                          line.find("tovi-script: host: quit_application") != std::string::npos;
    EXPECT_TRUE(hostNote) << line;
  }
  lines.resize(std::min<std::size_t>(lines.size(), 4));
  EXPECT_EQ(lines, (std::vector<std::string>{"ping 1 1", "library 0 <ul class=\"library-grid\"></ul>",
                                             "error unknown message type no such type", "exit 0"}))
      << output;
}

}  // namespace
}  // namespace tovi::resources::testing
