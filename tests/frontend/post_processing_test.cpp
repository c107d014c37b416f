// Post-processing: the last links of assignment-target chains get their ...Reference labels, other
// nodes keep the parser's labels, and the parser's own nodes stay untouched.
#include <gtest/gtest.h>

#include "frontend/parse_file.h"
#include "frontend/post_processor.h"
#include "tree_notation.h"

namespace tovi::frontend {
namespace {

using testing::buildTree;
using testing::renderTree;

// Post-processes a hand-built tree as the parser's single top-level node and renders the result. Both
// forms, copying and in place, must agree.
std::string processed(std::string_view notation,
                      const documents::Documents& documents = documents::builtInDocuments()) {
  // The hand-built tree keeps its nodes in its own arena, and the in-place pass below rewrites
  // those nodes, so the copying pass has to run first while the tree still carries the labels from
  // the notation.
  auto tree = buildTree(notation, documents);
  // postProcess takes the list of top-level nodes; here it holds only the root, so the root is the
  // single last entry.
  ParseNode* const top[] = {tree->root};
  NodeArena arena;
  // The copying form allocates every output node in the separate arena and returns one root per
  // top-level entry.
  std::vector<ParseNode*> copies = postProcess(top, arena, documents);
  EXPECT_EQ(copies.size(), 1u);
  // This rendering is taken now, before postProcessInPlace relabels the source tree, so the later
  // comparison is between two independently produced results.
  const std::string copied = renderTree(*copies.at(0), documents);

  // The node count is recorded so the check below can show that the in-place form only relabels
  // existing nodes and allocates none.
  const std::size_t nodes_before = tree->arena.nodeCount();
  std::vector<ParseNode*> same = postProcessInPlace(top, tree->arena, documents);
  EXPECT_EQ(same.size(), 1u);
  // In place, the returned root is the very node that was passed in, not a copy.
  EXPECT_EQ(same.at(0), tree->root);
  EXPECT_EQ(tree->arena.nodeCount(), nodes_before) << "in place made new nodes";
  // The copying and in-place forms must agree label for label; the copied rendering is what every
  // case's expected string is checked against.
  EXPECT_EQ(renderTree(*tree->root, documents), copied) << "in place differs from the copy";
  return copied;
}

// Each case gives a tree in label-only notation and the tree expected after post-processing; the
// text in "what" names the source statement and is printed on failure.
TEST(PostProcessing, RenamesTheLastLinksOfAssignmentTargets) {
  struct Case {
    const char* what;
    std::string tree;
    std::string expected;
  };
  // Only the renamed nodes differ between tree and expected, e.g. in the second case
  // ValueDereferenceContinueSub becomes ValueDereferenceContinueSubReference, and only inside the
  // last child of the wrap.
  const Case cases[] = {
      {"$x++: the variable of a bare target is ignored as a value",
       "VariableAssignmentIncrement(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference("
       "IdentifierReference(Identifier)))))",
       "VariableAssignmentIncrement(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference("
       "IdentifierReferenceIgnore(Identifier)))))"},
      {"$a->b->c=1: only ->c, inside the last child, becomes a reference",
       "VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference("
       "ValueDereference(IdentifierReference(Identifier) ValueDereferenceContinueSub(Identifier)) "
       "ValueDereferenceContinue(ValueDereferenceContinueSub(Identifier)))) Value(Number))",
       "VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference("
       "ValueDereference(IdentifierReference(Identifier) ValueDereferenceContinueSub(Identifier)) "
       "ValueDereferenceContinue(ValueDereferenceContinueSubReference(Identifier)))) Value(Number))"},
      {"$a[1]=3: a single link is the last child of the last child",
       "VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference("
       "IdentifierReference(Identifier) ValueDereferenceContinueSub(Value(Number))))) Value(Number))",
       "VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference("
       "IdentifierReference(Identifier) ValueDereferenceContinueSubReference(Value(Number))))) "
       "Value(Number))"},
      {"$o->f()=1: a trailing call becomes a reference call",
       "VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference("
       "ValueDereference(IdentifierReference(Identifier) ValueDereferenceContinueSub(Identifier)) "
       "FollowingObjectFunctionCall)) Value(Number))",
       "VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference("
       "ValueDereference(IdentifierReference(Identifier) ValueDereferenceContinueSub(Identifier)) "
       "FollowingObjectFunctionCallReference)) Value(Number))"},
      {"$y=$a->b: the same chain as a value keeps its labels",
       "VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference("
       "IdentifierReference(Identifier)))) Value(ValueDereferenceWrap(ValueDereference("
       "IdentifierReference(Identifier) ValueDereferenceContinueSub(Identifier)))))",
       "VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference("
       "IdentifierReferenceIgnore(Identifier)))) Value(ValueDereferenceWrap(ValueDereference("
       "IdentifierReference(Identifier) ValueDereferenceContinueSub(Identifier)))))"},
      {"a rule reaches a node only if the node and its parent are both last",
       "ValueDereferenceWrapReference(ValueDereference(IdentifierReference(Identifier) "
       "ValueDereferenceContinueSub(Identifier)) "
       "ValueDereferenceContinue(ValueDereferenceContinueSub(Identifier) "
       "FollowingObjectFunctionCall))",
       "ValueDereferenceWrapReference(ValueDereference(IdentifierReference(Identifier) "
       "ValueDereferenceContinueSub(Identifier)) "
       "ValueDereferenceContinue(ValueDereferenceContinueSub(Identifier) "
       "FollowingObjectFunctionCallReference))"},
      {"a rule added by a node also holds for its later siblings",
       "Statement(FunctionCallReference(IdentifierReference) FollowingObjectFunctionCall)",
       "Statement(FunctionCallReference(IdentifierReference) FollowingObjectFunctionCallReference)"},
      {"... but not for earlier ones",
       "Statement(FollowingObjectFunctionCall FunctionCallReference(IdentifierReference))",
       "Statement(FollowingObjectFunctionCall FunctionCallReference(IdentifierReference))"},
      {"all_nodes renames at any depth and brings the renamed label's rules",
       "ValueIdentifierNewWrap2(ValueIdentifier2(ValueDereferenceWrap(ValueDereference(IdentifierReference("
       "Identifier) "
       "ValueDereferenceContinueSub(Value(ValueDereferenceWrap(ValueDereference(IdentifierReference)))))"
       ")) Value)",
       "ValueIdentifierNewWrap2(ValueIdentifier2(ValueDereferenceWrapReference(ValueDereference("
       "IdentifierReference("
       "Identifier) "
       "ValueDereferenceContinueSubReference(Value(ValueDereferenceWrapReference(ValueDereference("
       "IdentifierReferenceIgnore))))))) Value)"},
  };
  for (const Case& c : cases) {
    // The top-level list is never "last", so wrap each case as the only child of a statement list.
    const std::string wrapped = "ScriptStatement(" + c.tree + ")";
    // The expected tree is wrapped the same way, so each case is checked through both the copying
    // and the in-place forms by processed.
    EXPECT_EQ(processed(wrapped), "ScriptStatement(" + c.expected + ")") << c.what;
  }
}

// The parser's tree is the input here, and the test checks that copying never relabels it.
TEST(PostProcessing, CopiesAndLeavesTheParsersNodesAlone) {
  auto tree = buildTree("ValueDereferenceWrapReference(ValueDereferenceContinueSub)");
  // The parser's memo can hand out one node twice; each place gets its own copy.
  ParseNode* shared = tree->root;
  // The same node appears twice in the top-level list, standing in for a memoised node that the
  // parser returned at two places.
  ParseNode* const top[] = {shared, shared};
  NodeArena arena;
  // This calls the copying form with its default documents, the built-in ones.
  std::vector<ParseNode*> copies = postProcess(top, arena);
  ASSERT_EQ(copies.size(), 2u);
  // The two entries receive separate copies, so renaming one cannot change the other.
  EXPECT_NE(copies[0], copies[1]);
  EXPECT_NE(copies[0], shared);
  // After the pass, the source node still has its original labels, which shows the renames landed
  // only on the copies.
  EXPECT_EQ(renderTree(*shared), "ValueDereferenceWrapReference(ValueDereferenceContinueSub)");
  // A last child is renamed only when its parent is the last of its own siblings too.
  EXPECT_EQ(renderTree(*copies[0]), "ValueDereferenceWrapReference(ValueDereferenceContinueSub)");
  // Only the second entry is the last of the top-level list, so only its last child gets the
  // Reference label; the first copy keeps the parser's label.
  EXPECT_EQ(renderTree(*copies[1]), "ValueDereferenceWrapReference(ValueDereferenceContinueSubReference)");
  // Copies keep the source node's span.
  EXPECT_EQ(copies[1]->start_index, shared->start_index);
  EXPECT_EQ(copies[1]->stop_index, shared->stop_index);
}

// The documents are loaded from three JSON texts; the third gives state P a swap rule keyed on
// label A.
TEST(PostProcessing, SwapReversesTwoSiblingsWhoseFirstHasTheLabel) {
  auto documents =
      documents::loadDocuments(R"({"start_states":["P"],"states":{"P":[],"A":[],"B":[],"C":[]}})", "{}",
                               R"({"P":{"swap":{"from":"A"}}})");
  // On a loading failure, the error text is printed and the test stops.
  ASSERT_TRUE(documents) << documents.error();
  const auto& docs = **documents;
  // Under P, the children A and B are swapped because the first one is A: "A B" becomes "B A".
  EXPECT_EQ(processed("C(P(A B))", docs), "C(P(B A))");
  // With B first, the rule does not apply and the order stays as it is.
  EXPECT_EQ(processed("C(P(B A))", docs), "C(P(B A))");
  // Three children are left unswapped, because the rule only reverses a pair of two siblings.
  EXPECT_EQ(processed("C(P(A B C))", docs), "C(P(A B C))");
  // The rule holds for P's later siblings too, and their lists are swapped as well.
  EXPECT_EQ(processed("C(P(A) C(A B))", docs), "C(P(A) C(B A))");
}

// Parsed statements: the assignment target as post-processing leaves it, leaves with their text.
TEST(PostProcessing, ParsedAssignmentTargets) {
  // These cases run the whole pipeline from source text to a post-processed tree, not a hand-built
  // one.
  struct Case {
    std::string text;
    std::string target;  // the first ValueIdentifier
  };
  // Each expected target shows the leaf texts, so it pins down both which node was renamed and
  // which part of the source it covers.
  const Case cases[] = {
      {"$x++;",
       R"(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference(IdentifierReferenceIgnore(Identifier:"x")))))"},
      {"$a->b->c=1;",
       R"(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference(IdentifierReference(Identifier:"a") )"
       R"(ValueDereferenceContinueSub(Identifier:"b")) )"
       R"(ValueDereferenceContinue(ValueDereferenceContinueSubReference(Identifier:"c")))))"},
      {"$a[1][2]=3;",
       R"(ValueIdentifier(ValueDereferenceWrapReference(ValueDereference(IdentifierReference(Identifier:"a") )"
       R"(ValueDereferenceContinueSub(Value(BooleanAndCondition(Condition(ValueCondition(ValueNoCondition(Number:"1"))))))) )"
       R"(ValueDereferenceContinue(ValueDereferenceContinueSubReference(Value(BooleanAndCondition(Condition()"
       R"(ValueCondition(ValueNoCondition(Number:"2"))))))))))"},
  };
  for (const Case& c : cases) {
    // parseFile preprocesses, parses and post-processes the text; ok() fails on any of those
    // steps.
    ParsedFile file = parseFile(c.text);
    ASSERT_TRUE(file.ok()) << c.text;
    // findAll collects the nodes that carry the given label, and the first one is checked as the
    // assignment target.
    auto targets = testing::findAll(*file.tree, "ValueIdentifier");
    ASSERT_FALSE(targets.empty()) << c.text;
    // Passing the preprocessed text makes leaves render with their source text, e.g.
    // Identifier:"c".
    EXPECT_EQ(renderTree(*targets[0], documents::builtInDocuments(), file.preprocessed.text), c.target)
        << c.text;
  }

  // The same chain as a value keeps the parser's labels.
  ParsedFile file = parseFile("$y=$a->b;");
  // "$y=" begins with a lower-case name, so it parses as a VariableDefinition like "$a=1;" does,
  // and the tree has no assignment target for the rules to reach.
  ASSERT_TRUE(file.ok());
  // Exactly one wrap is expected, the value $a->b, and it keeps the parser's labels.
  auto wraps = testing::findAll(*file.tree, "ValueDereferenceWrap");
  ASSERT_EQ(wraps.size(), 1u);
  EXPECT_EQ(renderTree(*wraps[0], documents::builtInDocuments(), file.preprocessed.text),
            R"(ValueDereferenceWrap(ValueDereference(IdentifierReference(Identifier:"a") )"
            R"(ValueDereferenceContinueSub(Identifier:"b"))))");
  // These are the four labels the renaming rules produced in the cases above, and none of them may
  // appear anywhere in this value-only tree.
  for (const char* renamed : {"ValueDereferenceContinueSubReference", "IdentifierReferenceIgnore",
                              "ValueDereferenceWrapReference", "FollowingObjectFunctionCallReference"}) {
    EXPECT_TRUE(testing::findAll(*file.tree, renamed).empty()) << renamed;
  }
}

}  // namespace
}  // namespace tovi::frontend
