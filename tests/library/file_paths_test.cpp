// Paths split and joined as text: one splitter behind "remove_path_component", "path_components",
// "get_extension" and the parent folders of "partition_by_parent_folder", and "append_path".
#include "library/file_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/folder_operations.h"

namespace tovi::library {
namespace {

// folder is the text before the last component, lastComponent is that component with trailing
// slashes dropped, and extension is the text after its last dot.
struct SplitCase {
  std::u16string input;
  std::u16string folder;
  std::u16string lastComponent;
  std::vector<std::u16string> components;
  std::u16string extension;
};

TEST(FilePaths, SplitIntoFolderComponentsAndExtension) {
  // Trailing slashes are ignored, and "/" is its own last component. Only one slash is cut from
  // the folder, so "a/b//c" keeps "a/b/". A leading-dot name or a trailing dot gives no extension,
  // and the extension keeps its case.
  const SplitCase cases[] = {
      {u"/a/b.mkv", u"/a", u"b.mkv", {u"/", u"a", u"b.mkv"}, u"mkv"},
      {u"/a/b/", u"/a", u"b", {u"/", u"a", u"b"}, u""},
      {u"/a", u"/", u"a", {u"/", u"a"}, u""},
      {u"/", u"/", u"/", {u"/"}, u""},
      {u"a", u"", u"a", {u"a"}, u""},
      {u"a/b//c", u"a/b/", u"c", {u"a", u"b", u"c"}, u""},
      {u"/x/.hidden", u"/x", u".hidden", {u"/", u"x", u".hidden"}, u""},
      {u"/x/a.tar.gz", u"/x", u"a.tar.gz", {u"/", u"x", u"a.tar.gz"}, u"gz"},
      // Beyond the common forms: several trailing slashes, dots in folders only, a trailing dot.
      {u"/a/b//", u"/a", u"b", {u"/", u"a", u"b"}, u""},
      {u"//", u"/", u"/", {u"/"}, u""},
      {u"/dir.d/file", u"/dir.d", u"file", {u"/", u"dir.d", u"file"}, u""},
      {u"name.", u"", u"name.", {u"name."}, u""},
      {u"", u"", u"", {}, u""},
      {u"/Fïlm/Ünïcödé.MKV", u"/Fïlm", u"Ünïcödé.MKV", {u"/", u"Fïlm", u"Ünïcödé.MKV"}, u"MKV"},
  };
  for (const SplitCase& c : cases) {
    // Each char16_t is narrowed to one char, so the label is readable only for ASCII input.
    // Non-ASCII cases get a garbled label, which affects nothing but the failure message.
    const std::string label(c.input.begin(), c.input.end());  // readable enough for the ASCII cases
    const PathSplit split = splitPath(c.input);
    EXPECT_EQ(split.folder, c.folder) << label;
    EXPECT_EQ(split.lastComponent, c.lastComponent) << label;
    EXPECT_EQ(pathComponents(c.input), c.components) << label;
    EXPECT_EQ(pathExtension(c.input), c.extension) << label;
  }
}

// Trailing slashes of the base and leading slashes of the component collapse into one. An empty
// base returns the component unchanged, while an empty component still gets a slash ("a" gives
// "a/").
TEST(FilePaths, AppendPutsExactlyOneSlashBetween) {
  const struct {
    std::u16string base;
    std::u16string component;
    std::u16string joined;
  } cases[] = {
      {u"/a/", u"b", u"/a/b"},    {u"/a", u"/b", u"/a/b"}, {u"/a", u"b", u"/a/b"},
      {u"/a//", u"//b", u"/a/b"}, {u"", u"b", u"b"},       {u"", u"/b", u"/b"},
      {u"/", u"b", u"/b"},        {u"a", u"", u"a/"},      {u"/a", u"b/c.txt", u"/a/b/c.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(appendPath(c.base, c.component), c.joined)
        << std::string(c.base.begin(), c.base.end()) << " + "
        << std::string(c.component.begin(), c.component.end());
  }
}

TEST(FolderOperations, GroupsItemsByTheirFolderAsWritten) {
  const values::PlainData items = values::PlainData::parse(R"([
    {"path": "/m/a/1.mkv", "n": 1}, {"path": "/m/b/2.mkv", "n": 2}, {"path": "/m/a/3.mkv", "n": 3},
    {"path": "/m/a//4.mkv", "n": 4}, {"n": 5}, {"path": 6, "n": 6}, {"path": "top.mkv", "n": 7}
  ])");
  std::vector<std::string> logged;
  // Items are keyed by the folder part of the split, so "/m/a//4.mkv" lands under "/m/a/", apart
  // from "/m/a". A name with no folder goes under "". Groups appear in the order their folders are
  // first seen.
  const values::PlainData groups =
      partitionByParentFolder(items, "path", [&](std::string_view line) { logged.emplace_back(line); });
  EXPECT_EQ(groups.dump(), R"({"/m/a":[{"path":"/m/a/1.mkv","n":1},{"path":"/m/a/3.mkv","n":3}],)"
                           R"("/m/b":[{"path":"/m/b/2.mkv","n":2}],"/m/a/":[{"path":"/m/a//4.mkv","n":4}],)"
                           R"("":[{"path":"top.mkv","n":7}]})");
  // Items 5 (no path) and 6 (a numeric path) are logged and left out of every group.
  EXPECT_EQ(logged.size(), 2u);  // the items without a text path

  EXPECT_EQ(partitionByParentFolder(values::PlainData::array(), "path", nullptr).dump(), "{}");
  EXPECT_EQ(partitionByParentFolder(values::PlainData("not a list"), "path", nullptr).dump(), "{}");
  // A key of 0 selects the first element of each list item.
  EXPECT_EQ(
      partitionByParentFolder(values::PlainData::parse(R"([["/a/x", 1], ["/b/y", 2]])"), 0, nullptr).dump(),
      R"({"/a":[["/a/x",1]],"/b":[["/b/y",2]]})");
}

}  // namespace
}  // namespace tovi::library
