// Script fixtures: each program in data/ carries its expected output in an "expect:" block comment and
// is run as `tovi-script run` runs it. One test per program.
#include "support/script_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tovi::interpreter::testing {
namespace {

using namespace tovi::testing;

class ScriptFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptFixture, WritesItsExpectedOutput) {
  const std::filesystem::path path = std::filesystem::path(TOVI_TEST_DATA_DIR) / (GetParam() + ".php");
  const std::string source = readFile(path);
  const std::vector<std::string> expected = expectedLines(source);
  ASSERT_FALSE(expected.empty()) << path << " has no expect: block";
  const ScriptRun run = runFile(path);
  EXPECT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, expected);
  EXPECT_TRUE(diagnosticsAsExpected(run.diagnostics, expectedDiagnostics(source)))
      << ::testing::PrintToString(run.diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptFixture, ::testing::ValuesIn(fixtureNames(TOVI_TEST_DATA_DIR)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The front end's tour of every construct of the language runs to completion.
TEST(GrammarTour, RunsToCompletion) {
  const std::filesystem::path path =
      std::filesystem::path(TOVI_SOURCE_DIR) / "tests/scripts/grammar_tour.php";
  const ScriptRun run = runFile(path);
  EXPECT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "done");
}

}  // namespace
}  // namespace tovi::interpreter::testing
