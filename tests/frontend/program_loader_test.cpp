// The loader joins file trees in program order whatever order the parse tasks finish in, and ends its
// wait with an error that names the file as soon as one file is missing or does not parse.
#include "frontend/program_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "platform/concurrent_queue.h"

namespace tovi::frontend {
namespace {

namespace fs = std::filesystem;

class ProgramLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tovi-loader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "larkspire2");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // File i assigns $file_i; early files are long so that they tend to finish last.
  void writeProgram() {
    for (std::size_t i = 0; i < kProgramFiles.size(); ++i) {
      std::string text;
      std::size_t statements = (kProgramFiles.size() - i) * 200;
      for (std::size_t s = 0; s < statements; ++s)
        text += "$file_" + std::to_string(i) + " = " + std::to_string(s) + ";\n";
      write(kProgramFiles[i], text);
    }
  }

  void write(std::string_view name, const std::string& text) {
    std::ofstream(scriptResourcePath(folder_, name)) << text;
  }

  // Loads on a worker of the test so that a loader that never returns fails the test instead of hanging it.
  Result<std::shared_ptr<ProgramTree>> load() {
    auto future = std::async(std::launch::async, [this] { return loadProgram(folder_, queue_); });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the loader did not return";
      std::abort();
    }
    return future.get();
  }

  fs::path folder_;
  platform::ConcurrentQueue queue_{"interpretationQueue", {.workers = 2}};
};

TEST_F(ProgramLoaderTest, JoinsFileTreesInProgramOrder) {
  writeProgram();
  for (int round = 0; round < 3; ++round) {
    auto program = load();
    ASSERT_TRUE(program.ok()) << program.error();
    const ProgramTree& tree = **program;
    ASSERT_EQ(tree.root.children().size(), kProgramFiles.size());
    EXPECT_EQ(tree.root.start_index, kNoPosition);
    EXPECT_TRUE(tree.warnings.empty());
    for (std::size_t i = 0; i < kProgramFiles.size(); ++i) {
      EXPECT_EQ(tree.files[i]->path, scriptResourcePath(folder_, kProgramFiles[i]));
      EXPECT_EQ(tree.root.children()[i], tree.files[i]->parsed.tree);
      // The tree really is file i's: its text starts with "$file_i=".
      const std::u16string& text = tree.files[i]->parsed.preprocessed.text;
      std::string expected = "$file_" + std::to_string(i) + "=";
      EXPECT_EQ(toUtf8(text.substr(0, expected.size())), expected);
      EXPECT_EQ(tree.root.children()[i]->stop_index, static_cast<std::int32_t>(text.size()));
    }
  }
}

TEST_F(ProgramLoaderTest, ErrorsNameTheFileAndSayWhy) {
  struct Case {
    std::string_view file;
    std::string content;  // empty: the file is missing
    std::string reason;
  };
  const Case cases[] = {
      {"cinema", "", "No such file"},
      {"larkspire2/dom", "$a = 1;\n$b = ;\n", ":2:6: expected a value after '='"},
      {"app", "<?php $a = 1;", ":1:"},
      {"tv", "/* only a comment */", "holds no statements"},
  };
  for (const Case& c : cases) {
    writeProgram();
    if (c.content.empty()) {
      fs::remove(scriptResourcePath(folder_, c.file));
    } else {
      write(c.file, c.content);
    }
    auto program = load();
    ASSERT_FALSE(program.ok()) << c.file;
    EXPECT_NE(program.error().find(scriptResourcePath(folder_, c.file).string()), std::string::npos)
        << program.error();
    EXPECT_NE(program.error().find(c.reason), std::string::npos) << program.error();
  }
}

TEST_F(ProgramLoaderTest, TextLeftOutOfAFileTreeIsAWarningThatNamesFileAndPlace) {
  writeProgram();
  write("player", "$a = 1;\nclass late {\n  public $x = 1;\n}\n");
  auto program = load();
  ASSERT_TRUE(program.ok()) << program.error();
  const ProgramTree& tree = **program;
  ASSERT_EQ(tree.warnings.size(), 1u);
  EXPECT_EQ(tree.warnings[0].rfind(scriptResourcePath(folder_, "player").string() +
                                       ":2:1: warning: the text from line 2:1 on was not parsed; hint: ",
                                   0),
            0u)
      << tree.warnings[0];
}

}  // namespace
}  // namespace tovi::frontend
