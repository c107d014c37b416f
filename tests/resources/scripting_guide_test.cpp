// The examples of docs/scripting.md are real: each program block runs with tovi-script and must print
// exactly the output block that follows it, and each block shown as not parsing must fail `check` with
// exactly the diagnostic shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <ostream>

#include "script_tool.h"
#include "support/script_fixtures.h"

namespace tovi::resources::testing {
namespace {

const std::filesystem::path kGuide = std::filesystem::path(TOVI_SOURCE_DIR) / "docs" / "scripting.md";

struct GuideExample {
  int line = 0;      // of the opening fence, 1-based
  std::string kind;  // "tovi", "tovi toolkit" or "tovi-check"
  std::string program;
  bool hasOutput = false;
  std::vector<std::string> output;
};

void PrintTo(const GuideExample& example, std::ostream* out) {
  *out << example.kind << " example at line " << example.line;
}

std::vector<GuideExample> guideExamples() {
  const std::vector<std::string> lines = linesOf(tovi::testing::readFile(kGuide));
  std::vector<GuideExample> examples;
  // Blocks in order: (tag, body, line); an example's output is the block right after it.
  struct Block {
    std::string tag;
    std::vector<std::string> body;
    int line;
  };
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```", 0) != 0) continue;
    Block block{lines[i].substr(3), {}, static_cast<int>(i + 1)};
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) block.body.push_back(lines[i]);
    blocks.push_back(std::move(block));
  }
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].tag.rfind("tovi", 0) != 0) continue;
    GuideExample example;
    example.line = blocks[b].line;
    example.kind = blocks[b].tag;
    for (const std::string& line : blocks[b].body) example.program += line + "\n";
    if (b + 1 < blocks.size() && blocks[b + 1].tag == "output") {
      example.hasOutput = true;
      example.output = blocks[b + 1].body;
    }
    examples.push_back(std::move(example));
  }
  return examples;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Each example in a folder of its own, named as the guide names it.
std::filesystem::path writeExample(const GuideExample& example) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("tovi-guide-" + std::to_string(::getpid()) + "-" + std::to_string(example.line));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "example.php";
  std::ofstream(path) << example.program;
  return path;
}

class GuideExampleRun : public ::testing::TestWithParam<GuideExample> {};

TEST_P(GuideExampleRun, ShowsWhatReallyHappens) {
  const GuideExample& example = GetParam();
  ASSERT_TRUE(example.hasOutput) << "the example at line " << example.line << " has no output block after it";
  const std::filesystem::path path = writeExample(example);
  if (example.kind == "tovi-check") {
    const ToolRun run = runScriptTool({"check", path.string()});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_EQ(linesOf(replaceAll(run.errors, path.string(), "example.php")), example.output);
  } else {
    ASSERT_TRUE(example.kind == "tovi" || example.kind == "tovi toolkit" || example.kind == "tovi program")
        << example.kind;
    std::vector<std::string> arguments{"run", "--timeout", "120", "--resources", bundledResources().string()};
    if (example.kind == "tovi toolkit") {
      for (const std::string& file : toolkitFiles()) arguments.push_back(file);
    }
    if (example.kind == "tovi program") {
      for (const std::string& file : programFiles()) arguments.push_back(file);
    }
    arguments.push_back(path.string());
    // Databases of the example go beside it, never into the user's data folder.
    const ToolRun run = runScriptTool(arguments, {"XDG_DATA_HOME=" + (path.parent_path() / "data").string()});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(linesOf(run.output), example.output);
    EXPECT_EQ(run.errors, "");
  }
  std::filesystem::remove_all(path.parent_path());
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideExampleRun, ::testing::ValuesIn(guideExamples()),
                         [](const ::testing::TestParamInfo<GuideExample>& info) {
                           return "line_" + std::to_string(info.param.line);
                         });

// The guide teaches by example: it must hold programs of every kind the test knows.
TEST(ScriptingGuide, HoldsExamplesOfEachKind) {
  int programs = 0;
  int toolkit = 0;
  int failures = 0;
  for (const GuideExample& example : guideExamples()) {
    programs += example.kind == "tovi";
    toolkit += example.kind == "tovi toolkit";
    failures += example.kind == "tovi-check";
  }
  EXPECT_GT(programs, 0);
  EXPECT_GT(toolkit, 0);
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tovi::resources::testing
