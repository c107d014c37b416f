// The toolkit scripts, run with `tovi-script run` after the six toolkit files as the application loads
// them: each program in data/toolkit carries the lines it must print in its "expect:" comment, and
// must run to its end without a diagnostic.
#include <gtest/gtest.h>

#include "script_tool.h"
#include "support/script_fixtures.h"

namespace tovi::resources::testing {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(TOVI_TEST_DATA_DIR) / "toolkit";

class ToolkitFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(ToolkitFixture, PrintsItsExpectedLines) {
  const std::filesystem::path path = kFixtures / (GetParam() + ".php");
  const std::vector<std::string> expected = tovi::testing::expectedLines(tovi::testing::readFile(path));
  ASSERT_FALSE(expected.empty()) << path << " has no expect: block";
  std::vector<std::string> arguments{"run", "--timeout", "120", "--resources", bundledResources().string()};
  for (const std::string& file : toolkitFiles()) arguments.push_back(file);
  arguments.push_back(path.string());
  const ToolRun run = runScriptTool(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(linesOf(run.output), expected);
  EXPECT_EQ(run.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ToolkitFixture,
                         ::testing::ValuesIn(tovi::testing::fixtureNames(kFixtures)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tovi::resources::testing
