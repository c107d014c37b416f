// The JSON form of parse trees that `tovi-script tree` prints.
#include "frontend/tree_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "frontend/parse_file.h"
#include "tree_notation.h"

namespace tovi::frontend {
namespace {

// The label table of the built-in documents; every treeJson call here gets it so that label ids
// print as their names.
const documents::Labels& labels() {
  return documents::builtInDocuments().labels();
}

// buildTree appends "12" and then "3" to the tree's source, so the first Statement spans 0..2 and
// the second spans 2..3. setTextValue then swaps the leaf texts for numbers, and 12.0 is expected
// to print as 12.
TEST(TreeJson, PrintsPositionsChildrenAndLeafValues) {
  auto tree =
      testing::buildTree(R"(StatementList(Statement(Value(Number:"12")) Statement(Value(Number:"3"))))");
  NodeArena& arena = tree->arena;
  arena.setTextValue(*tree->root->children()[0]->children()[0]->children()[0], 12.0);
  arena.setTextValue(*tree->root->children()[1]->children()[0]->children()[0], 3.5);
  // The program node has no positions.
  ParseNode* program =
      arena.newNode(documents::builtInDocuments().label("ScriptStatement"), kNoPosition, kNoPosition);
  // The built tree's root becomes the only child of the position-less program node. Its JSON
  // object carries no start_index or stop_index.
  ParseNode* const files[] = {tree->root};
  program->setChildren(arena.copyChildren(files));

  EXPECT_EQ(
      treeJson(*program, labels()),
      R"({"label":"ScriptStatement","sub_parse_objects":[{"label":"StatementList","start_index":0,"stop_index":3,)"
      R"("sub_parse_objects":[{"label":"Statement","start_index":0,"stop_index":2,"sub_parse_objects":[)"
      R"({"label":"Value","start_index":0,"stop_index":2,"sub_parse_objects":[{"label":"Number","start_index":0,)"
      R"("stop_index":2,"sub_parse_objects":[],"text_value":12}]}]},{"label":"Statement","start_index":2,)"
      R"("stop_index":3,"sub_parse_objects":[{"label":"Value","start_index":2,"stop_index":3,"sub_parse_objects":[)"
      R"({"label":"Number","start_index":2,"stop_index":3,"sub_parse_objects":[],"text_value":3.5}]}]}]}]})");
}

// Each TextValue kind goes through treeJson and back through a JSON parser. The lone surrogate
// 0xD800 is expected to come back as U+FFFD, and INFINITY as null.
TEST(TreeJson, LeafValuesOfEveryKindAreValidJson) {
  struct Case {
    TextValue value;
    nlohmann::json expected;
  };
  const Case cases[] = {
      {u"say \"hi\"\n\\ \u00e9", "say \"hi\"\n\\ \u00e9"},
      {u"\U0001F600", "\U0001F600"},
      {std::u16string(1, char16_t{0xD800}) + u"x", "\uFFFDx"},  // a lone surrogate cannot be printed as it is
      {std::u16string(1, char16_t{1}), "\x01"},
      {1e21, 1e21},
      {-0.25, -0.25},
      {true, true},
      {false, false},
      {nullptr, nullptr},
      {INFINITY, nullptr},
  };
  for (const Case& c : cases) {
    NodeArena arena;
    ParseNode* leaf = arena.newNode(documents::builtInDocuments().label("StringContent"), 0, 1);
    arena.setTextValue(*leaf, c.value);
    const std::string text = treeJson(*leaf, labels());
    // With allow_exceptions set to false, text that is not JSON gives a discarded value instead of
    // throwing, so the assertion below can print the offending text.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << text;
    EXPECT_EQ(parsed["text_value"], c.expected) << text;
  }
}

// A real parse of a small script serves here. With indent 2, the first key sits on its own line
// after two spaces, while the compact form has no line break at all; both parse to the same JSON.
TEST(TreeJson, IndentedOutputHoldsTheSameTree) {
  ParsedFile file = parseFile("class A{public $x=1;}$o=new A();if($o->x==1){$s='a b';}");
  ASSERT_TRUE(file.ok());
  const std::string compact = treeJson(*file.tree, labels());
  const std::string indented = treeJson(*file.tree, labels(), {.indent = 2});
  EXPECT_EQ(compact.find('\n'), std::string::npos);
  EXPECT_NE(indented.find("\n  \"label\": \"ScriptStatement\""), std::string::npos)
      << indented.substr(0, 200);
  EXPECT_EQ(nlohmann::json::parse(compact), nlohmann::json::parse(indented));
  const auto json = nlohmann::json::parse(compact);
  EXPECT_EQ(json["label"], "ScriptStatement");
  EXPECT_EQ(json["start_index"], 0);
  // The root spans the whole preprocessed text. As an inner node, it carries no text_value key.
  EXPECT_EQ(json["stop_index"], static_cast<int>(file.preprocessed.text.size()));
  EXPECT_FALSE(json.contains("text_value"));
}

}  // namespace
}  // namespace tovi::frontend
