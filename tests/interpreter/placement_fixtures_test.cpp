// Programs that must behave the same wherever they stand: each fixture in data/placement runs as it is,
// as the body of a function and as the body of a method, and writes the same lines every time. A
// "diagnostics: N" line in the fixture's comment gives the number of engine diagnostics expected, or
// `/* diagnostic: text */` next to a statement gives the text of each. Classes a fixture needs stand
// before a `/* placed */` line and stay at the top; only the program after it is placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string_view>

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

constexpr std::string_view kPlacedMarker = "/* placed */";

// The program after its leading comment, placed as asked; the classes before the marker stay first.
std::string placedProgram(const std::string& source, Placement placement) {
  const std::size_t end = source.find("*/");
  std::string body = end == std::string::npos ? source : source.substr(end + 2);
  std::string classes;
  if (const std::size_t marker = body.find(kPlacedMarker); marker != std::string::npos) {
    classes = body.substr(0, marker);
    body = body.substr(marker + kPlacedMarker.size());
  }
  switch (placement) {
    case Placement::topLevel:
      return classes + body;
    case Placement::function:
      return classes + "$placed = function() {\n" + indented(body) + "};\n$placed();\n";
    case Placement::method:
      return classes + "class Placed {\n  public function run() {\n" + indented(body) +
             "  }\n}\n$host = new Placed();\n$host->run();\n";
  }
  return body;
}

std::size_t expectedDiagnosticCount(const std::string& source) {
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
  // A bound, not a measure: some fixtures build long chains on a busy machine.
  options.timeout = std::chrono::seconds(120);
  const std::filesystem::path script =
      writeTemporaryScript(name + "_" + placementName(placement), placedProgram(source, placement));
  const ScriptRun run = runFile(script, options);
  EXPECT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, expected);
  const std::vector<std::string> texts = expectedDiagnostics(source);
  if (texts.empty()) {
    EXPECT_EQ(run.diagnostics.size(), expectedDiagnosticCount(source))
        << (run.diagnostics.empty() ? std::string() : run.diagnostics.front());
  } else {
    EXPECT_TRUE(diagnosticsAsExpected(run.diagnostics, texts)) << ::testing::PrintToString(run.diagnostics);
  }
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
