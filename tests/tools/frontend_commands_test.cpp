// tovi-script preprocess, tree and check: output and exit codes on files that parse and files that
// do not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The tool's exit status, or -1 when it did not exit normally, with its standard output and
// standard error read back separately.
struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FrontendCommands : public ::testing::Test {
 protected:
  // The folder is named by process id and test name, so each test gets its own files.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tovi-frontend-commands-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  // Removes the folder with the test's scripts and its captured output.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The returned path goes into the shell command unquoted.
  std::string file(const std::string& name, const std::string& contents) {
    const auto path = folder_ / name;
    std::ofstream(path) << contents;
    return path.string();
  }

  // Output goes to two files in the test folder so standard output and standard error stay apart;
  // each call overwrites the previous call's files.
  Outcome run(const std::string& arguments) {
    const auto out = folder_ / "stdout";
    const auto err = folder_ / "stderr";
    const std::string command =
        std::string(TOVI_SCRIPT_BINARY) + " " + arguments + " >" + out.string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out), readAll(err)};
  }

  std::filesystem::path folder_;
};

TEST_F(FrontendCommands, PreprocessPrintsTheNormalisedText) {
  const auto outcome = run("preprocess " + file("a.php", "if ( $a == 1 ) {\n  return 2 ; /* done */\n}\n"));
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  // The spaces around tokens, the line breaks and the comment are all removed.
  EXPECT_EQ(outcome.out, "if($a==1){return 2;}\n");
}

TEST_F(FrontendCommands, TreePrintsTheAnnotatedTree) {
  const auto outcome = run("tree " + file("a.php", "$a = 1;\n"));
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  // "$a = 1;" normalises to "$a=1;", which is 5 characters, so the statement spans [0,5) and the
  // number 1 spans [3,4).
  EXPECT_EQ(outcome.out.rfind(R"({"label":"ScriptStatement","start_index":0,"stop_index":5,)", 0), 0u)
      << outcome.out;
  EXPECT_NE(outcome.out.find(R"({"label":"Number","start_index":3,"stop_index":4,"sub_parse_objects":[],)"
                             R"("text_value":1})"),
            std::string::npos)
      << outcome.out;
}

TEST_F(FrontendCommands, FailuresNameFileLineAndColumn) {
  const std::string good = file("good.php", "$a = 1;\n");
  const std::string bad = file("bad.php", "$a = 1;\nif ($a) {\n  $b = 2 +;\n}\n");
  const std::string worse = file("worse.php", "$x = null;\n");

  const auto tree = run("tree " + bad);
  EXPECT_EQ(tree.exit_code, 1);
  EXPECT_EQ(tree.out, "");
  // Columns count from 1 on the original line: in "  $b = 2 +;" the semicolon, where a value is
  // missing, is column 11.
  EXPECT_NE(tree.err.find(bad + ":3:11: expected a value after '+'"), std::string::npos) << tree.err;
  EXPECT_NE(tree.err.find("$b = 2 +;"), std::string::npos) << tree.err;  // the text around the place

  const auto check = run("check " + good + " " + bad + " " + worse);
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.err.find(bad + ":3:11:"), std::string::npos) << check.err;
  // Column 6 is the "n" of null; the caret line is indented two spaces like the quoted text, then
  // five more to reach it.
  EXPECT_NE(check.err.find(worse + ":1:6: expected a value after '='\n  $x = null;\n       ^\n"
                                   "  hint: the null value is written NULL\n"),
            std::string::npos)
      << check.err;
  // A file that parses is not named at all.
  EXPECT_EQ(check.err.find(good), std::string::npos) << check.err;

  const auto fine = run("check " + good + " " + good);
  EXPECT_EQ(fine.exit_code, 0) << fine.err;
  EXPECT_EQ(fine.err, "");
}

TEST_F(FrontendCommands, CheckFailsOnTextLeftOutOfTheTreeAndWarnsOfDecimalNumbers) {
  const std::string late = file("late.php", "$x = 1;\nclass el {\n  public $tag = 1;\n}\n");
  const std::string decimal = file("decimal.php", "$x = 1.5;\n");

  const auto partly = run("check " + late);
  // The exit code is 1 because the class declared after the first statement is left outside the
  // tree.
  EXPECT_EQ(partly.exit_code, 1);
  EXPECT_EQ(partly.err,
            late +
                ":2:1: the text from line 2:1 on was not parsed\n  class el {\n  ^\n"
                "  hint: a class declared after the first statement is not part of the file: declare "
                "classes before the statements\n");

  const auto warned = run("check " + decimal);
  EXPECT_EQ(warned.exit_code, 0) << warned.err;
  // A warning leaves the exit code at 0; column 6 is where "1.5" starts.
  EXPECT_EQ(warned.err.rfind(decimal + ":1:6: warning: there are no decimal numbers: '1.5'", 0), 0u)
      << warned.err;

  // run goes on with the tree it has, and says what it left out.
  const auto ran = run("run " + late);
  EXPECT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_NE(ran.err.find("tovi-script: " + late + ":2:1: warning: the text from line 2:1 on was not parsed"),
            std::string::npos)
      << ran.err;
}

}  // namespace
