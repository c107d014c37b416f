// Script fixtures: each program in data/ carries its expected "log" output in an "expect:" block
// comment and runs as `tovi-script run` runs it, with the headless host. One test per program.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <filesystem>

#include "script_run.h"

namespace tovi::library::testing {
namespace {

class ScriptFixture : public ::testing::TestWithParam<std::string> {
 protected:
  // Weekday names in the fixtures are English whatever the machine's language.
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
};

TEST_P(ScriptFixture, WritesItsExpectedOutput) {
  const std::filesystem::path path = std::filesystem::path(TOVI_TEST_DATA_DIR) / (GetParam() + ".php");
  const std::string source = readFile(path);
  const std::vector<std::string> expected = expectedLines(source);
  ASSERT_FALSE(expected.empty()) << path << " has no expect: block";
  const ScriptRun run = runScriptFile(path);
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, expected);
  EXPECT_TRUE(diagnosticsAsExpected(run.diagnostics, expectedDiagnostics(source)))
      << ::testing::PrintToString(run.diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptFixture, ::testing::ValuesIn(fixtureNames(TOVI_TEST_DATA_DIR)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tovi::library::testing
