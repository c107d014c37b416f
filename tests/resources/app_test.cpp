// The bundled program without a window: `tovi-script run` of the 14 files starts, opens its databases
// (created, or migrated from an older version), answers page requests, and ends cleanly. Each run gets
// a data folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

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

}  // namespace
}  // namespace tovi::resources::testing
