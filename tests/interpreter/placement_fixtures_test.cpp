// Programs that must behave the same wherever they stand: each fixture in data/placement runs as it is,
// as the body of a function and as the body of a method, and writes the same lines every time. A
// "diagnostics: N" line in the fixture's comment gives the number of engine diagnostics expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/script_fixtures.h"

namespace tovi::interpreter::testing {
namespace {

using namespace tovi::testing;

const std::filesystem::path kFolder = std::filesystem::path(TOVI_TEST_DATA_DIR) / "placement";

enum class Placement { topLevel, function, method };

std::string placementName(Placement placement) {
  switch (placement) {
    case Placement::topLevel:
      return "top_level";
    case Placement::function:
      return "function";
    case Placement::method:
      return "method";
  }
  return {};
}

void PrintTo(Placement placement, std::ostream* out) {
  *out << placementName(placement);
}

std::string indented(const std::string& body) {
  std::istringstream lines(body);
  std::string result;
  for (std::string line; std::getline(lines, line);) result += "    " + line + "\n";
  return result;
}

// The program after its leading comment, placed as asked.
std::string placedProgram(const std::string& source, Placement placement) {
  const std::size_t end = source.find("*/");
  const std::string body = end == std::string::npos ? source : source.substr(end + 2);
  switch (placement) {
    case Placement::topLevel:
      return body;
    case Placement::function:
      return "$placed = function() {\n" + indented(body) + "};\n$placed();\n";
    case Placement::method:
      return "class Placed {\n  public function run() {\n" + indented(body) +
             "  }\n}\n$host = new Placed();\n$host->run();\n";
  }
  return body;
}

std::size_t expectedDiagnostics(const std::string& source) {
  const std::size_t marker = source.find("diagnostics:");
  return marker == std::string::npos ? 0 : std::stoul(source.substr(marker + 12));
}

using Case = std::tuple<std::string, Placement>;

class PlacedFixture : public ::testing::TestWithParam<Case> {};

TEST_P(PlacedFixture, WritesTheSameLinesWhereverItStands) {
  const auto& [name, placement] = GetParam();
  const std::string source = readFile(kFolder / (name + ".php"));
  const std::vector<std::string> expected = expectedLines(source);
  ASSERT_FALSE(expected.empty()) << name << " has no expect: block";
  RunOptions options;
  options.timeout = std::chrono::seconds(30);
  const std::filesystem::path script =
      writeTemporaryScript(name + "_" + placementName(placement), placedProgram(source, placement));
  const ScriptRun run = runFile(script, options);
  EXPECT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.diagnostics.size(), expectedDiagnostics(source))
      << (run.diagnostics.empty() ? std::string() : run.diagnostics.front());
  // Each diagnostic says where it stands: "file:line:column: ...".
  for (const std::string& diagnostic : run.diagnostics) {
    EXPECT_EQ(diagnostic.rfind(script.string() + ":", 0), 0u) << diagnostic;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, PlacedFixture,
                         ::testing::Combine(::testing::ValuesIn(fixtureNames(kFolder)),
                                            ::testing::Values(Placement::topLevel, Placement::function,
                                                              Placement::method)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::get<0>(info.param) + "_" + placementName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace tovi::interpreter::testing
