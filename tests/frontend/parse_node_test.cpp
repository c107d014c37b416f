// The parse node's compact storage: children held in the node or in arrays, and the variable
// references kept with them, as conversion, annotation and the interpreter's white-space removal
// (which compacts a node's children in place after annotation) write them.
#include "frontend/parse_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/annotator.h"
#include "frontend/node_arena.h"
#include "tree_notation.h"

namespace tovi::frontend {
namespace {

using testing::buildTree;

const documents::Documents& docs() {
  return documents::builtInDocuments();
}

std::vector<ParseNode*> childList(const ParseNode& node) {
  return {node.children().begin(), node.children().end()};
}

// Drops the children with `label`, writing into the node's own array as the interpreter does.
void removeInPlace(ParseNode& node, LabelId label) {
  auto* children = const_cast<ParseNode**>(node.children().data());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < node.children().size(); ++i) {
    if (children[i]->label != label) children[kept++] = children[i];
  }
  node.setChildren(std::span<ParseNode* const>(children, kept));
}

TEST(ParseNode, ChildrenKeepTheirOrderHoweverMany) {
  for (std::size_t count : {0u, 1u, 2u, 5u}) {
    NodeArena arena;
    std::vector<ParseNode*> made;
    for (std::size_t i = 0; i < count; ++i) made.push_back(arena.newNode(docs().label("Number"), 0, 1));
    ParseNode* filled = arena.newNode(docs().label("Value"), 0, 1);
    std::span<ParseNode*> slots = arena.newChildren(*filled, count);
    std::copy(made.begin(), made.end(), slots.begin());
    EXPECT_EQ(childList(*filled), made) << count;
    EXPECT_EQ(filled->hasChildren(), count > 0);

    ParseNode* given = arena.newNode(docs().label("Value"), 0, 1);
    given->setChildren(arena.copyChildren(made));
    EXPECT_EQ(childList(*given), made) << count;
    EXPECT_TRUE(given->variableReferences().empty());
  }
}

TEST(ParseNode, CompactingChildrenInPlaceKeepsTheVariableReferences) {
  const char* const trees[] = {
      // an array of children from the notation (not made for references): moved on annotation
      R"(ClassBody(AccessFlag:"public" WhiteSpace:" " VariableDefinition(Identifier:"x")))",
      // a single child, held in the node until annotation gives it references
      R"(ForeachSettings1(Value(Number:"1")))",
  };
  const LabelId white_space = docs().label("WhiteSpace");
  for (const char* notation : trees) {
    auto tree = buildTree(notation);
    ParseNode& node = *tree->root;
    Annotator(tree->source, tree->arena).annotate(node);
    std::vector<ParseNode*> designated;
    for (std::size_t i = 0; i < node.variableReferences().size(); ++i) {
      designated.push_back(node.variableReferences()[i].sub_parse_object);
    }
    ASSERT_FALSE(designated.empty()) << notation;
    EXPECT_EQ(node.variableReferences()[0].sub_parse_object, node.children()[0]) << notation;
    node.containsSetContext().fetch_or(3u);

    std::vector<ParseNode*> expected = childList(node);
    std::erase_if(expected, [&](ParseNode* child) { return child->label == white_space; });
    removeInPlace(node, white_space);
    EXPECT_EQ(childList(node), expected) << notation;
    // Down to one child and to none: the references and their markers stay.
    for (std::size_t keep : {std::size_t{1}, std::size_t{0}}) {
      node.setChildren(node.children().first(keep));
      EXPECT_EQ(node.children().size(), keep) << notation;
      if (keep == 1) {
        EXPECT_EQ(node.children()[0], expected[0]) << notation;
      }
      ASSERT_EQ(node.variableReferences().size(), designated.size()) << notation;
      for (std::size_t i = 0; i < designated.size(); ++i) {
        EXPECT_EQ(node.variableReferences()[i].sub_parse_object, designated[i]) << notation;
      }
      EXPECT_EQ(node.containsSetContext().load(), 3u) << notation;
    }
  }
}

TEST(ParseNode, LeavesHoldTheirValueOnly) {
  NodeArena arena;
  ParseNode* leaf = arena.newNode(docs().label("Number"), 0, 1);
  EXPECT_FALSE(leaf->hasTextValue());
  arena.setTextValue(*leaf, 2.0);
  EXPECT_EQ(leaf->textValue(), TextValue(2.0));
  EXPECT_TRUE(leaf->children().empty());
  EXPECT_TRUE(leaf->variableReferences().empty());
  // The interpreter's white-space removal visits leaves too.
  leaf->setChildren(leaf->children());
  EXPECT_EQ(leaf->textValue(), TextValue(2.0));
}

}  // namespace
}  // namespace tovi::frontend
