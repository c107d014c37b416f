// "files.search" over real files: a folder of media made with the ffmpeg program's test sources, a
// subfolder and a text file, searched through the catalogue of a fresh cache folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "library/metadata_attribute_names.h"
#include "library/metadata_item.h"
#include "script_run.h"

// Passed to posix_spawnp so the child runs with this process's environment.
extern char** environ;

namespace tovi::library::testing {
namespace {

namespace fs = std::filesystem;

// Folder holding search.php, the program the fixture test runs.
const fs::path kData = fs::path(TOVI_TEST_DATA_DIR) / "search";

// Runs a program with an argument vector (no shell); true when it exits with 0.
bool runProgram(std::vector<std::string> arguments) {
  // argv points into the strings of the by-value arguments vector, which stays alive until the
  // child has been spawned; the final nullptr ends the list as exec-style calls require.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output and error go to /dev/null so ffmpeg output does not mix into the
  // test log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawnp searches PATH for argv[0]; a nonzero return, as when the program is not found,
  // means no child was started.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal or by a nonzero exit counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeMedia(const fs::path& out, std::vector<std::string> inputsAndOptions) {
  // -nostdin keeps ffmpeg off the terminal input, -y overwrites an existing output, and the output
  // path goes last, after inputs and options.
  std::vector<std::string> arguments{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  arguments.insert(arguments.end(), inputsAndOptions.begin(), inputsAndOptions.end());
  arguments.push_back(out.string());
  return runProgram(std::move(arguments));
}

// Each test works in its own temporary root holding media/ for the files to search and cache/ for
// the catalogue, and deletes it afterwards.
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tovi-search-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the writable buffer with a unique name and creates the
    // folder.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    media_ = root_ / "media";
    fs::create_directories(media_);
    // Each test indexes into a catalogue of its own.
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    // Errors are collected instead of thrown, so a cleanup failure does not become an exception in
    // TearDown.
    fs::remove_all(root_, ignored);
  }

  ScriptRun run(const std::string& name, const std::string& source) {
    // Prepends $dir, the media folder in single quotes, and $noArguments, an empty list, which the
    // programs pass to files.search.
    return runScript(name, "$dir = '" + media_.string() + "';\n$noArguments = [];\n" + source);
  }

  fs::path root_;
  fs::path media_;
};

// Three media files (audio only, mpeg4 video, and H.264 with AAC plus a title and creation time),
// a subfolder with a text file, a text file and a dot file; the first expected line lists names in
// byte order, capitals first, without the dot file.
TEST_F(Search, FixtureOverAFolderOfMedia) {
  ASSERT_TRUE(makeMedia(media_ / "b-tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"}));
  ASSERT_TRUE(makeMedia(media_ / "Clip 320.mp4",
                        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "mpeg4"}));
  ASSERT_TRUE(makeMedia(media_ / "movie.mp4",
                        {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=1", "-f", "lavfi", "-i",
                         "sine=duration=1", "-c:v", "libx264", "-c:a", "aac", "-shortest", "-metadata",
                         "title=A title", "-metadata", "creation_time=2024-03-10T12:00:00Z"}));
  fs::create_directory(media_ / "Season 1");
  std::ofstream(media_ / "Season 1" / "episode.txt") << "not media";
  std::ofstream(media_ / "notes.txt") << "some notes";
  std::ofstream(media_ / ".hidden.txt") << "never indexed";

  const std::string source = readFile(kData / "search.php");
  const ScriptRun result = run("search_fixture", source);
  EXPECT_EQ(result.outcome.status, interpreter::RunStatus::completed) << result.outcome.message;
  const std::vector<std::string> expected = {
      "Clip 320.mp4|Season 1|b-tone.wav|episode.txt|movie.mp4|notes.txt|",
      R"({"results":[],"indicies":[]})",
      "[0,4]",
      "Clip 320.mp4|movie.mp4|",
      R"({"kMDItemDisplayName":"Clip 320.mp4","kMDItemPixelWidth":320,"kMDItemPixelHeight":240,)"
      R"("kMDItemCodecs":["MPEG-4 Video"],"kMDItemMediaTypes":["Video"]})",
      R"({"kMDItemDisplayName":"b-tone.wav","kMDItemCodecs":["Linear PCM"],"kMDItemMediaTypes":["Sound"]})",
      R"({"kMDItemDisplayName":"movie.mp4","kMDItemPixelWidth":640,"kMDItemPixelHeight":360,)"
      R"("kMDItemCodecs":["H.264","AAC"],"kMDItemMediaTypes":["Video","Sound"]})",
      "b-tone.wav|",
      R"({"kMDItemDurationSeconds":2,"kMDItemAudioChannelCount":1,"kMDItemAudioSampleRate":44100,)"
      R"("kMDItemContentType":"com.microsoft.waveform-audio","kMDItemKind":"WAV audio"})",
      "movie.mp4|",
      "[]",
      "[]",
      "episode.txt|notes.txt|",
      "Season 1|",
      "notes.txt|",
  };
  EXPECT_EQ(result.lines, expected);
  // The run must also report a predicate error at position 16 and a relative path refused as a
  // folder, while still completing.
  EXPECT_TRUE(anyContains(result.diagnostics, "predicate: expected an operand at position 16"))
      << ::testing::PrintToString(result.diagnostics);
  EXPECT_TRUE(anyContains(result.diagnostics, "relative/path is not a folder"));
}

// The same program run twice must reflect the folder as it is at each run, not the first run's
// catalogue.
TEST_F(Search, ASecondSearchSeesFilesAddedChangedAndDeleted) {
  std::ofstream(media_ / "a.txt") << "a";
  std::ofstream(media_ / "b.txt") << "b";
  const std::string program = R"(
$files->search->new_search('kMDItemFSName ENDSWITH %@', ['.txt'], [$dir], function($items) {
  foreach ($items as $item) {
    $object->log($item->get_values(['FSName', 'FSSize']));
  }
});
)";
  const ScriptRun first = run("refresh_first", program);
  EXPECT_EQ(first.lines, (std::vector<std::string>{R"({"kMDItemFSName":"a.txt","kMDItemFSSize":1})",
                                                   R"({"kMDItemFSName":"b.txt","kMDItemFSSize":1})"}));
  // ofstream truncates by default, so a.txt becomes the 6 bytes of "longer".
  std::ofstream(media_ / "a.txt") << "longer";
  fs::remove(media_ / "b.txt");
  std::ofstream(media_ / "c.txt") << "cc";
  const ScriptRun second = run("refresh_second", program);
  EXPECT_EQ(second.lines, (std::vector<std::string>{R"({"kMDItemFSName":"a.txt","kMDItemFSSize":6})",
                                                    R"({"kMDItemFSName":"c.txt","kMDItemFSSize":2})"}));
}

// Neither the hidden folder's file nor anything under the linked folder is listed, but the linked
// file is, with size 11, the length of the target's text "linked file".
TEST_F(Search, TheWalkSkipsHiddenEntriesAndLinkedFolders) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside / "deep");
  std::ofstream(outside / "deep" / "far.txt") << "reached only through a link";
  fs::create_directories(media_ / ".hidden folder");
  std::ofstream(media_ / ".hidden folder" / "inside.txt") << "hidden";
  std::ofstream(media_ / "shown.txt") << "shown";
  std::ofstream(outside / "target.txt") << "linked file";
  fs::create_directory_symlink(outside, media_ / "linked folder");
  fs::create_symlink(outside / "target.txt", media_ / "linked file.txt");
  // The folder is given with a trailing '/', which still finds the entries directly inside it.
  const ScriptRun result = run("walk", R"(
$files->search->new_search('TRUEPREDICATE', $noArguments, [$dir . '/'], function($items) {
  foreach ($items as $item) {
    $values = $item->get_values(['FSName', 'FSSize']);
    $object->log($values);
  }
});
)");
  EXPECT_EQ(result.lines,
            (std::vector<std::string>{R"({"kMDItemFSName":"linked file.txt","kMDItemFSSize":11})",
                                      R"({"kMDItemFSName":"shown.txt","kMDItemFSSize":5})"}));
}

// The file name is written in decomposed form and its kMDItemPath comes back composed; get_values
// drops the duration a text file lacks and the unknown name, so kMDItemPath is the only key.
TEST_F(Search, PathsComeBackComposed) {
  std::ofstream(media_ / "cafe\xcc\x81.txt") << "decomposed name";
  const ScriptRun result = run("composed_path", R"(
$files->search->new_search('kMDItemFSName BEGINSWITH[d] %@', ['cafe'], [$dir], function($items) {
  $values = $items[0]->get_values(['kMDItemPath', 'kMDItemDurationSeconds', 'NoSuchName']);
  $object->log($values['kMDItemPath']);
  $object->log($object->keys($values));
});
)");
  EXPECT_EQ(result.lines,
            (std::vector<std::string>{media_.string() + "/caf\xc3\xa9.txt", R"(["kMDItemPath"])"}));
}

// Short names are exact table entries: the full "ContentCreationDate", the spelling
// "EmailAddresses", an empty name and a lower-case name all give nothing.
TEST(MetadataAttributeNames, ShortNamesSelectAttributes) {
  const std::pair<std::u16string, std::string> kNames[] = {
      {u"CreationDate", "kMDItemContentCreationDate"},
      {u"EmailAdresses", "kMDItemEmailAddresses"},
      {u"TimeSeconds", "kMDItemExposureTimeSeconds"},
      {u"ItemIdentifier", "kMDItemIdentifier"},
      {u"ItemInstructions", "kMDItemInstructions"},
      {u"ItemLatitude", "kMDItemLatitude"},
      {u"Profile", "kMDItemProfileName"},
      {u"StateOrProvinc", "kMDItemStateOrProvince"},
      {u"DurationSeconds", "kMDItemDurationSeconds"},
      {u"Keywords", "kMDItemKeywords"},
      {u"ContactKeywords", "kMDItemContactKeywords"},
      {u"WhiteBalance", "kMDItemWhiteBalance"},
  };
  for (const auto& [name, attribute] : kNames) {
    EXPECT_EQ(attributeForName(name), attribute);
  }
  for (std::u16string_view unknown : {u"ContentCreationDate", u"EmailAddresses", u"", u"durationseconds"}) {
    EXPECT_FALSE(attributeForName(unknown));
  }
  EXPECT_EQ(withoutAttributePrefix(u"kMDItemDurationSeconds"), u"DurationSeconds");
  // With the prefix twice before and once after, only Path is left.
  EXPECT_EQ(withoutAttributePrefix(u"kMDItemkMDItemPathkMDItem"), u"Path");
}

// The plain form of an item writes as its path alone, yet metadataSnapshotOf recovers every
// attribute from it; a bare path text gives no snapshot.
TEST(MetadataItem, PlainFormRoundTripsAndReadsAsItsPath) {
  const values::PlainData attributes =
      values::PlainData::parse(R"({"kMDItemPath": "/a/b.mp4", "kMDItemFSSize": 3})");
  const values::PlainData plain = metadataItemPlainData(attributes);
  EXPECT_EQ(values::writeCompactJson(values::PlainData::array({plain})), R"(["/a/b.mp4"])");
  platform::MetadataSnapshot back = metadataSnapshotOf(plain);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, attributes);
  EXPECT_FALSE(metadataSnapshotOf(values::PlainData("/a/b.mp4")));
}

}  // namespace
}  // namespace tovi::library::testing
