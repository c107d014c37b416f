// "files" as scripts use it: the edge-case fixture against a real resource folder and a fresh folder,
// parts of large and sparse files, and the picker and "open_folder" through `tovi-script run`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "library/headless_host.h"
#include "library/text_encodings.h"
#include "script_run.h"

namespace tovi::library::testing {
namespace {

namespace fs = std::filesystem;

// Fixture folder holding "edge_cases.php" and the "resources" folder that every run here uses as
// its resource folder.
const fs::path kData = fs::path(TOVI_TEST_DATA_DIR) / "files";

// Each test gets its own fresh folder in the system temp directory, removed afterwards, so tests
// never see each other's files.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, which is why the
    // pattern is a mutable std::string; on failure the ASSERT below stops the test before dir_ is
    // set.
    std::string pattern = (fs::temp_directory_path() / "tovi-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ignored);
  }

  // Runs the program with $dir naming the fresh folder and the fixture resources as resource folder.
  ScriptRun run(const std::string& name, const std::string& source) {
    // Every diagnostic line the host emits is appended to hostLines_, which the tests then compare
    // in full.
    HostServices host = HeadlessHost::services(
        {.resourceFolder = (kData / "resources").string(),
         .picks = {},
         .diagnosticSink = [this](std::string_view line) { hostLines_.emplace_back(line); }});
    // The folder path is spliced in single quotes ahead of the source, so programs refer to it as
    // $dir.
    return runScript(name, "$dir = '" + dir_.string() + "';\n" + source, host);
  }

  fs::path dir_;
  std::vector<std::string> hostLines_;
};

TEST_F(Files, EdgeCasesFixture) {
  const std::string source = readFile(kData / "edge_cases.php");
  const ScriptRun result = run("files_edge_cases", source);
  EXPECT_EQ(result.outcome.status, interpreter::RunStatus::completed) << result.outcome.message;
  // expectedLines takes the fixture's own source, so the fixture file alone decides what the
  // output must be.
  EXPECT_EQ(result.lines, expectedLines(source));
  // Exactly one host line is allowed: the fixture's open_folder on the fresh folder, reported
  // without a file manager.
  EXPECT_EQ(hostLines_,
            std::vector<std::string>{"host: open_folder " + dir_.string() + " (no file manager)"});
  EXPECT_TRUE(anyContains(result.diagnostics, "lies outside"));
}

TEST_F(Files, PartsCoverTheFileInOrder) {
  std::string bytes(300000, '\0');
  // The pattern varies from byte to byte, so a part delivered twice, skipped or out of place would
  // change the joined bytes checked below.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  std::ofstream(dir_ / "big.bin", std::ios::binary) << bytes;

  const ScriptRun result = run("file_parts", R"(
$i = 0;
while ($i < 4) {
  $object->log($files->get_file_part($dir . '/big.bin', $i));
  $i = $i + 1;
}
)");
  ASSERT_EQ(result.lines.size(), 4u);
  // Parts are 131072 bytes: 300000 = 131072 + 131072 + 37856, and part 3 starts past the end, so
  // it comes back empty rather than failing.
  const std::size_t sizes[] = {131072, 131072, 37856, 0};
  std::string joined;
  for (std::size_t i = 0; i < 4; ++i) {
    // Each part reaches the log as base64; strict decoding fails the test on any malformed line
    // instead of yielding partial bytes.
    const std::optional<std::string> part = base64DecodeStrict(result.lines[i]);
    ASSERT_TRUE(part) << i;
    EXPECT_EQ(part->size(), sizes[i]) << i;
    joined += *part;
  }
  // Joining in index order must rebuild the file exactly, which shows the parts cover it with no
  // gap or overlap.
  EXPECT_EQ(joined, bytes);
}

TEST_F(Files, PartsBeyondTwoGibibytesOfASparseFile) {
  const fs::path file = dir_ / "sparse.bin";
  {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the size to 3 GiB without writing data, so the file is sparse and reads as
    // zeros except where pwrite puts text.
    ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
    // 16384 << 17 is 16384 * 131072 = 2^31, the first byte of part 16384 and one past the largest
    // signed 32-bit offset.
    ASSERT_EQ(::pwrite(fd, "at 2 GiB", 8, off_t{16384} << 17), 8);
    // Likewise part 20000 begins at byte 20000 * 131072, well past 2 GiB.
    ASSERT_EQ(::pwrite(fd, "part 20000", 10, off_t{20000} << 17), 10);
    ::close(fd);
  }
  // 3 GiB / 131072 = 24576 parts, so 24575 is the last full part, all zeros, and 24576 lies past
  // the end and comes back empty.
  const ScriptRun result = run("sparse_parts", R"(
$object->log($files->get_file_part($dir . '/sparse.bin', 16384));
$object->log($files->get_file_part($dir . '/sparse.bin', 20000));
$object->log($files->get_file_part($dir . '/sparse.bin', 24575));
$object->log($files->get_file_part($dir . '/sparse.bin', 24576));
)");
  ASSERT_EQ(result.lines.size(), 4u);
  const std::pair<std::string, std::size_t> expected[] = {
      {"at 2 GiB", 131072}, {"part 20000", 131072}, {"", 131072}, {"", 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<std::string> part = base64DecodeStrict(result.lines[i]);
    ASSERT_TRUE(part) << i;
    EXPECT_EQ(part->size(), expected[i].second) << i;
    // starts_with("") holds for any part, so for the last two parts only the size is checked.
    EXPECT_TRUE(part->starts_with(expected[i].first)) << i;
  }
}

TEST_F(Files, WritesReplaceAtomicallyThroughLinks) {
  fs::create_directory(dir_ / "real");
  std::ofstream(dir_ / "real" / "target.txt") << "old";
  // The link target is relative, so it resolves against the fresh folder to real/target.txt.
  fs::create_symlink("real/target.txt", dir_ / "link.txt");
  const ScriptRun result = run("write_through_link", R"(
$object->log($files->write_to_file($dir . '/link.txt', 'новый текст'));
$object->log($files->write_to_file($dir . '/real', 'a folder'));
)");
  // The write through the link logs NULL; the write whose path names a folder logs 1.
  EXPECT_EQ(result.lines, (std::vector<std::string>{"NULL", "1"}));
  // The link is still a link afterwards: the write replaced the file it points at, not the link
  // itself.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  // The Cyrillic text arrives in the file as its UTF-8 bytes, unchanged.
  EXPECT_EQ(readFile(dir_ / "real" / "target.txt"), "новый текст");
  // "real" holds exactly one entry, so the replacement left nothing else beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);
}

struct ToolOutcome {
  // Stays -1 when the tool could not be started or did not exit normally.
  int exitCode = -1;
  std::string out;
  std::string err;
};

ToolOutcome runTool(const fs::path& errFile, const std::string& arguments) {
  // The shell redirects the tool's stderr into errFile, so only stdout comes through the pipe.
  const std::string command =
      std::string(TOVI_SCRIPT_BINARY) + " run " + arguments + " 2>" + errFile.string();
  ToolOutcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return outcome;
  std::array<char, 4096> buffer{};
  // fread returns 0 at end of stream, which ends the loop; each shorter read appends just the n
  // bytes received.
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.out.append(buffer.data(), n);
  // pclose waits for the tool and returns its wait status, so the err file is complete before it
  // is read.
  const int status = ::pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.err = readFile(errFile);
  return outcome;
}

TEST_F(Files, PickersAreAnsweredInOrderThenCancelled) {
  fs::create_directory(dir_ / "films");
  const fs::path script = dir_ / "pick.php";
  std::ofstream(script) << R"(
$object->log($files->read_text('greeting'));
$object->log($files->picker($dir . '/films/some.mkv', 1, 0, function($path) {
  $object->log('first ' . $path);
  $files->picker('/no/such/folder/x', 0, 1, function($second) {
    $object->log('second ' . $second);
    $files->picker($dir, 0, 0, function($third) {
      $object->log('third ' . $third);
    });
  });
}));
)";
  const std::string prefix = "$dir = '" + dir_.string() + "';\n";
  const std::string body = readFile(script);
  // The script is read back and rewritten with the $dir assignment in front, because the program
  // above uses $dir.
  std::ofstream(script) << prefix << body;

  // The two --pick answers go to the first two pickers in order; the third finds none and is
  // cancelled, so its callback never logs. The quotes keep "two words" a single argument.
  const ToolOutcome outcome =
      runTool(dir_ / "err.txt", "--resources " + (kData / "resources").string() +
                                    " --pick '/chosen/one' --pick '/chosen/two words' " + script.string());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // The picker's own result (0) reaches the script at once, in no fixed order with the callbacks.
  std::vector<std::string> lines;
  // Splits stdout at each '\n'; text after the last newline, if any, is not counted.
  for (std::size_t at = 0, end; (end = outcome.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(outcome.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << outcome.out;
  // read_text runs before the picker, so its line is always first.
  EXPECT_EQ(lines[0], "Hello, Tovi — grüße");
  const auto zero = std::find(lines.begin(), lines.end(), "0");
  ASSERT_NE(zero, lines.end()) << outcome.out;
  lines.erase(zero);
  EXPECT_EQ(lines, (std::vector<std::string>{"Hello, Tovi — grüße", "first /chosen/one",
                                             "second /chosen/two words"}));
  // Flags 1,0 show as folders, 0,1 as files (several), 0,0 as files; the folder shown is the given
  // path's parent, here films for films/some.mkv.
  EXPECT_NE(outcome.err.find("picker for folders in '" + (dir_ / "films").string() + "': /chosen/one"),
            std::string::npos)
      << outcome.err;
  // /no/such/folder/x has a parent that does not exist, so the folder shown is empty.
  EXPECT_NE(outcome.err.find("picker for files (several) in '': /chosen/two words"), std::string::npos)
      << outcome.err;
  // For $dir itself the folder shown is the parent of $dir; with no picks left this picker reports
  // cancelled.
  EXPECT_NE(
      outcome.err.find("picker for files in '" + fs::path(dir_).parent_path().string() + "': cancelled"),
      std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("the callback is not called"), std::string::npos) << outcome.err;
}

TEST_F(Files, OpenFolderIsADiagnosticLineOfTheTool) {
  const fs::path script = dir_ / "reveal.php";
  std::ofstream(script) << "$object->log($files->open_folder('" << dir_.string() << "'));\n";
  const ToolOutcome outcome = runTool(dir_ / "err.txt", script.string());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // stdout holds only the 0 that open_folder returned; the host's line goes to stderr with the
  // tool's prefix.
  EXPECT_EQ(outcome.out, "0\n");
  EXPECT_NE(outcome.err.find("tovi-script: host: open_folder " + dir_.string()), std::string::npos)
      << outcome.err;
}

}  // namespace
}  // namespace tovi::library::testing
