// The file operations behind "files": atomic replacement, appending all or nothing, ranges, listings
// and reading inside a folder only, on real files in a fresh temporary folder.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace tovi::platform {
namespace {

namespace fs = std::filesystem;

class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tovi-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::permissions(dir_, fs::perms::all);  // reachable by the unprivileged child below
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Runs the check in a child without privileges, so that permissions apply even when tests run as root.
bool asUnprivileged(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileSystem, AtomicWriteReplacesContentAndLeavesNothingBehind) {
  const std::string file = path("notes.txt");
  ASSERT_TRUE(writeFileAtomically(file, "Grüße, 世界\n").ok());  // created when missing
  EXPECT_EQ(contents(file), "Grüße, 世界\n");

  write(file, "a much longer old content that must not survive in part");
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(writeFileAtomically(file, "new").ok());
  EXPECT_EQ(contents(file), "new");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  ASSERT_TRUE(writeFileAtomically(file, "").ok());
  EXPECT_EQ(contents(file), "");
  EXPECT_EQ(entries(), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileSystem, AtomicWriteThroughALinkKeepsTheLink) {
  fs::create_directory(dir_ / "real");
  write(path("real/target.txt"), "old");
  fs::create_symlink("real/target.txt", dir_ / "link.txt");
  ASSERT_TRUE(writeFileAtomically(path("link.txt"), "through the link").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(contents(path("real/target.txt")), "through the link");

  fs::create_symlink("real/missing.txt", dir_ / "dangling.txt");  // the target is created
  ASSERT_TRUE(writeFileAtomically(path("dangling.txt"), "made").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
  EXPECT_EQ(contents(path("real/missing.txt")), "made");
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"dangling.txt", "link.txt", "missing.txt", "real", "target.txt"}));
}

TEST_F(FileSystem, AtomicWriteFailsWithoutHarm) {
  EXPECT_FALSE(writeFileAtomically(path("missing/folder/file.txt"), "x").ok());
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_FALSE(writeFileAtomically(dir_.string(), "x").ok());  // a folder
  EXPECT_FALSE(writeFileAtomically(path("nul") + std::string(1, '\0') + "cut", "x").ok());
  EXPECT_FALSE(fs::exists(dir_ / "nul"));

  fs::create_directory(dir_ / "locked");
  write(path("locked/kept.txt"), "old content");
  fs::permissions(dir_ / "locked/kept.txt", fs::perms::all);
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  const std::string kept = path("locked/kept.txt");
  EXPECT_TRUE(asUnprivileged([&] { return !writeFileAtomically(kept, "new content").ok(); }));
  EXPECT_EQ(contents(kept), "old content");
  EXPECT_EQ(entries(), (std::vector<std::string>{"kept.txt", "locked"}));
}

TEST_F(FileSystem, AppendAddsAtTheEndOrNothing) {
  const std::string file = path("upload.bin");
  ASSERT_TRUE(appendToFile(file, "first,").ok());  // created when missing
  ASSERT_TRUE(appendToFile(file, "").ok());
  ASSERT_TRUE(appendToFile(file, std::string("sec\0nd", 6)).ok());
  EXPECT_EQ(contents(file), std::string("first,sec\0nd", 12));

  EXPECT_FALSE(appendToFile(path("missing/upload.bin"), "x").ok());
  EXPECT_FALSE(appendToFile(dir_.string(), "x").ok());
  // A size limit stops the write half way; the half already written is cut back.
  write(file, std::string(50, 'a'));
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    ::_exit(appendToFile(file, std::string(100, 'b')).ok() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(contents(file), std::string(50, 'a'));
  if (fs::exists("/dev/full")) {
    // A full device refuses the write; nothing is reported as appended.
    EXPECT_FALSE(appendToFile("/dev/full", std::string(1 << 16, 'x')).ok());
  }
}

TEST_F(FileSystem, RangesReadUpToTheEnd) {
  const std::string file = path("data.bin");
  write(file, "0123456789");
  const struct {
    std::uint64_t offset;
    std::size_t length;
    std::string bytes;
  } cases[] = {{0, 4, "0123"}, {8, 4, "89"},           {10, 4, ""},
               {1000, 4, ""},  {0, 100, "0123456789"}, {UINT64_MAX, 4, ""}};
  for (const auto& c : cases) {
    Result<std::string> read = readFileRange(file, c.offset, c.length);
    ASSERT_TRUE(read.ok()) << c.offset;
    EXPECT_EQ(*read, c.bytes) << c.offset;
  }
  EXPECT_FALSE(readFileRange(path("missing.bin"), 0, 4).ok());
  EXPECT_FALSE(readFileRange(dir_.string(), 0, 4).ok());
}

TEST_F(FileSystem, TestsAndListings) {
  fs::create_directory(dir_ / "sub");
  write(path(".hidden"), "h");
  write(path("file"), "f");
  fs::create_symlink("sub", dir_ / "to-sub");
  fs::create_symlink("nowhere", dir_ / "broken");

  EXPECT_TRUE(isDirectory(path("sub")));
  EXPECT_TRUE(isDirectory(path("to-sub")));  // links are followed
  EXPECT_FALSE(isDirectory(path("file")));
  EXPECT_FALSE(isDirectory(path("missing")));
  EXPECT_TRUE(pathExists(path("file")));
  EXPECT_FALSE(pathExists(path("broken")));
  EXPECT_FALSE(pathExists(path("file") + std::string(1, '\0')));
  EXPECT_FALSE(pathExists(""));
  EXPECT_TRUE(isReadable(path("file")));
  EXPECT_FALSE(isReadable(path("missing")));

  Result<std::vector<std::string>> names = listFolderNames(dir_.string());
  ASSERT_TRUE(names.ok());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "broken", "file", "sub", "to-sub"}));
  EXPECT_FALSE(listFolderNames(path("file")).ok());
  EXPECT_FALSE(listFolderNames(path("missing")).ok());
}

TEST_F(FileSystem, ReadingInsideAFolderStaysInside) {
  fs::create_directories(dir_ / "resources/sub");
  write(path("resources/a.txt"), "inside");
  write(path("resources/sub/b.txt"), "deeper");
  write(path("secret.txt"), "outside");
  fs::create_symlink("../secret.txt", dir_ / "resources/escape.txt");
  fs::create_symlink("a.txt", dir_ / "resources/alias.txt");
  const std::string folder = path("resources");

  const struct {
    std::string name;
    std::optional<std::string> bytes;
  } cases[] = {
      {"a.txt", "inside"},     {"sub/b.txt", "deeper"},         {"sub/../a.txt", "inside"},
      {"alias.txt", "inside"}, {"../secret.txt", std::nullopt}, {"escape.txt", std::nullopt},
      {"sub", std::nullopt},   {"missing.txt", std::nullopt},   {"/etc/passwd", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    Result<std::string> read = readFileInside(folder, c.name);
    EXPECT_EQ(read.ok() ? std::optional(*read) : std::nullopt, c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace tovi::platform
