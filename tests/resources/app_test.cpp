// The bundled program without a window: `tovi-script run` of the 14 files starts, opens its databases
// (created, or migrated from an older version), answers page requests, and ends cleanly. Each run gets
// a data folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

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

  ToolRun run(const std::vector<std::string>& files) const {
    std::vector<std::string> arguments{"run", "--timeout", "120", "--resources", bundledResources().string()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return runScriptTool(arguments, {"XDG_DATA_HOME=" + home_.string()});
  }

  // Runs the program and then a fixture, which must print its expected lines.
  void expectFixtureAfterProgram(const std::string& name, bool withProgram = true) const {
    const std::filesystem::path fixture = kFixtures / (name + ".php");
    std::vector<std::string> files;
    if (withProgram) files = programFiles();
    files.push_back(fixture.string());
    const ToolRun outcome = run(files);
    EXPECT_EQ(outcome.exitCode, 0) << name << "\n" << outcome.errors;
    EXPECT_EQ(linesOf(outcome.output), tovi::testing::expectedLines(tovi::testing::readFile(fixture)))
        << name;
    EXPECT_EQ(outcome.errors, "") << name;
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
