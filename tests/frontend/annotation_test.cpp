// Annotation: children grouped by label, operands resolved as the interpretation definition names
// them, leaf values, and the identifier marks; on hand-built trees and on parsed statements.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/annotator.h"
#include "frontend/parse_file.h"
#include "tree_notation.h"

namespace tovi::frontend {
namespace {

using testing::buildTree;
using testing::findAll;
using testing::renderTree;

// Label ids and the interpretation entries that operands are checked against come from the
// built-in documents.
const documents::Documents& docs() {
  return documents::builtInDocuments();
}

// Renders a TextValue for failure messages, one branch per variant alternative; each UTF-16 code
// unit is narrowed to one char, which suits the ASCII texts used here.
std::string describe(const TextValue& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "(none)"; }
    std::string operator()(const std::u16string& text) const {
      return "text \"" + std::string(text.begin(), text.end()) + "\"";
    }
    std::string operator()(double number) const { return "number " + std::to_string(number); }
    std::string operator()(bool boolean) const { return boolean ? "boolean true" : "boolean false"; }
    std::string operator()(std::nullptr_t) const { return "null"; }
  };
  return std::visit(Visitor{}, value);
}

// Annotates a hand-built tree in place.
std::unique_ptr<testing::NotationTree> annotated(std::string_view notation) {
  // The returned tree owns the source and arena the nodes live in, so nodes stay usable only while
  // it is kept.
  auto tree = buildTree(notation);
  Annotator(tree->source, tree->arena).annotate(*tree->root);
  return tree;
}

TEST(Annotation, LeafValues) {
  struct Case {
    const char* leaf;
    TextValue expected;
  };
  // Identifiers, access flags, string content and object definitions keep their text, except that
  // "true" becomes 1 for identifiers and string content, and string content "false" and "NULL"
  // become 0 and null; NULL, call parentheses, white space and Value leaves read as numbers the
  // way makeIntoNumber reads them, so "undefined" under Value gives false.
  const Case cases[] = {
      {R"(Identifier:"a")", u"a"},
      {R"(Identifier:"true")", 1.0},  // a text "true" becomes 1
      {R"(AccessFlag:"public")", u"public"},
      {R"(Number:"12")", 12.0},
      {R"(Number:"007")", 7.0},
      {R"(Boolean:"true")", true},
      {R"(Boolean:"false")", false},
      {R"(NULL:"NULL")", 0.0},  // not a string label: converted to a number first
      {R"(StringContent:"a b")", u"a b"},
      {R"(StringContent:"true")", 1.0},
      {R"(StringContent:"false")", 0.0},
      {R"(StringContent:"NULL")", nullptr},
      {R"(StringContent:"12")", u"12"},
      {R"(StringContent:"undefined")", u"undefined"},
      {R"(ObjectDefinition:"[]")", u"[]"},
      {R"x(FollowingObjectFunctionCall:"()")x", 0.0},
      {R"(WhiteSpace:" ")", 0.0},
      {R"(Value:"undefined")", false},
  };
  for (const Case& c : cases) {
    auto tree = annotated(c.leaf);
    EXPECT_EQ(tree->root->textValue(), c.expected)
        << c.leaf << " gave " << describe(tree->root->textValue()) << ", expected " << describe(c.expected);
    // Leaves have no children, so annotation must give them no groups and no operands.
    EXPECT_TRUE(childGroups(*tree->root).empty());
    EXPECT_TRUE(tree->root->variableReferences().empty());
  }
}

// A value set before annotation wins: getText returns "kept" instead of reading the Number text
// "12", and assignDictValues leaves it in place.
TEST(Annotation, GetTextKeepsAValueOnceSet) {
  auto tree = buildTree(R"(Number:"12")");
  Annotator annotator(tree->source, tree->arena);
  tree->arena.setTextValue(*tree->root, u"kept");
  EXPECT_EQ(annotator.getText(0, 2, false, *tree->root), TextValue(u"kept"));
  annotator.assignDictValues(*tree->root);
  EXPECT_EQ(tree->root->textValue(), TextValue(u"kept"));
}

TEST(Annotation, NumberConversion) {
  struct Case {
    std::u16string text;
    TextValue expected;
  };
  const double infinity = INFINITY;
  // The cases fix the reading: "true", "false" and "undefined" map to booleans case-sensitively,
  // so "TRUE" gives 0; leading white space is skipped and the longest signed decimal prefix is
  // read, dropping an exponent without digits ("1e+" gives 1); hex, "inf" and "nan" give 0;
  // out-of-range exponents become infinity or 0; 2^53+1 rounds to 2^53.
  const Case cases[] = {
      {u"true", true},
      {u"false", false},
      {u"undefined", false},
      {u"TRUE", 0.0},
      {u"12abc", 12.0},
      {u"  -3.5e2x", -350.0},
      {u"\t\n+4", 4.0},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u"1e", 1.0},
      {u"1e+", 1.0},
      {u"2E-1", 0.2},
      {u"-", 0.0},
      {u".", 0.0},
      {u"abc", 0.0},
      {u"", 0.0},
      {u"0x10", 0.0},
      {u"inf", 0.0},
      {u"nan", 0.0},
      {u"1e400", infinity},
      {u"-1e400", -infinity},
      {u"1e-400", 0.0},
      {u"0.000e999999", 0.0},
      {u"9007199254740993", 9007199254740992.0},
  };
  for (const Case& c : cases) {
    const TextValue value = makeIntoNumber(c.text);
    EXPECT_EQ(value, c.expected) << std::string(c.text.begin(), c.text.end()) << " gave " << describe(value);
  }
  // Non-text inputs: numbers and booleans pass unchanged, while null and no value become 0.
  EXPECT_EQ(makeIntoNumber(3.5), TextValue(3.5));
  EXPECT_EQ(makeIntoNumber(true), TextValue(true));
  EXPECT_EQ(makeIntoNumber(nullptr), TextValue(0.0));
  EXPECT_EQ(makeIntoNumber(std::monostate{}), TextValue(0.0));
}

TEST(Annotation, GroupsChildrenByLabelInChildOrder) {
  auto tree =
      annotated(R"(ClassBody(AccessFlag:"public" WhiteSpace:" " VariableDefinition(Identifier:"x") )"
                R"(ClassBody(AccessFlag:"private" WhiteSpace:" " VariableDefinition(Identifier:"y"))))");
  // The children at indices 0 to 3 are AccessFlag, WhiteSpace, VariableDefinition and the nested
  // ClassBody; groups follow first appearance, so VariableDefinition is the third of four.
  ParseNode& body = *tree->root;
  const std::vector<ChildGroup> groups = childGroups(body);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].label, docs().label("AccessFlag"));
  EXPECT_EQ(groups[1].label, docs().label("WhiteSpace"));
  EXPECT_EQ(groups[3].label, docs().label("ClassBody"));
  EXPECT_EQ(childrenWithLabel(body, docs().label("VariableDefinition")).size(), 1u);
  EXPECT_EQ(childrenWithLabel(body, docs().label("VariableDefinition"))[0], body.children()[2]);
  EXPECT_TRUE(childrenWithLabel(body, docs().label("Value")).empty());

  // Operands: "AccessFlag", "VariableDefinition" or "NamedFunctionDefinition", then the optional rest.
  ASSERT_EQ(body.variableReferences().size(), 3u);
  // The WhiteSpace child at index 1 takes no operand; operand 1 points at child 2 and at the
  // second variable of ClassBody's entry.
  EXPECT_EQ(body.variableReferences()[0].sub_parse_object, body.children()[0]);
  EXPECT_EQ(body.variableReferences()[1].sub_parse_object, body.children()[2]);
  EXPECT_EQ(body.variableReferences()[2].sub_parse_object, body.children()[3]);
  EXPECT_EQ(body.variableReferences()[1].variable,
            &docs().interpretation().entry(docs().label("ClassBody"))->variables[1]);

  // The inner body has no ClassBody child: that optional operand is left out.
  const ParseNode& inner = *body.children()[3];
  // Only AccessFlag and VariableDefinition are present, so two operands remain.
  EXPECT_EQ(inner.variableReferences().size(), 2u);
  EXPECT_EQ(inner.children()[0]->textValue(), TextValue(u"private"));
}

TEST(Annotation, OperandsFollowTheLabelListOrderAndOffsets) {
  // "ValueIdentifier" is preferred to "ValueIdentifier2" whatever the child order.
  auto assignment = annotated(R"(VariableAssignment(ValueIdentifier2(IdentifierReference(Identifier:"a")) )"
                              R"(ValueIdentifier(IdentifierReference(Identifier:"b")) Value(Number:"1")))");
  ASSERT_EQ(assignment->root->variableReferences().size(), 2u);
  // ValueIdentifier2 is child 0 and ValueIdentifier child 1, yet operand 0 is child 1: the label
  // list decides, not the position.
  EXPECT_EQ(assignment->root->variableReferences()[0].sub_parse_object, assignment->root->children()[1]);
  EXPECT_EQ(assignment->root->variableReferences()[1].sub_parse_object, assignment->root->children()[2]);

  // A third operand at offset 1 needs a second child of that label.
  auto one = annotated(R"(ForeachSettings1(Value(Number:"1") IdentifierReference(Identifier:"v")))");
  // With a single IdentifierReference the third operand finds nothing at offset 1 and is left out.
  EXPECT_EQ(one->root->variableReferences().size(), 2u);
  auto two = annotated(
      R"(ForeachSettings1(Value(Number:"1") IdentifierReference(Identifier:"k") IdentifierReference(Identifier:"v")))");
  ASSERT_EQ(two->root->variableReferences().size(), 3u);
  // The third operand is the second IdentifierReference, child 2.
  EXPECT_EQ(two->root->variableReferences()[2].sub_parse_object, two->root->children()[2]);

  // A label without an entry gets no operands but is still grouped.
  auto value = annotated(R"(Value(Number:"1"))");
  // Value has no interpretation entry: no operands, yet its single Number child still forms one
  // group.
  EXPECT_TRUE(value->root->variableReferences().empty());
  EXPECT_EQ(childGroups(*value->root).size(), 1u);

  const LabelId value_label[] = {docs().label("Value")};
  // getSubParseObject gives null when no child carries a listed label, when the index runs past
  // them (index 1 with one Number child) or when the node is a leaf.
  EXPECT_EQ(getSubParseObject(*value->root, value_label, 0), nullptr);  // no Value child
  const LabelId number_label[] = {docs().label("Number")};
  EXPECT_EQ(getSubParseObject(*value->root, number_label, 0), value->root->children()[0]);
  EXPECT_EQ(getSubParseObject(*value->root, number_label, 1), nullptr);
  EXPECT_EQ(getSubParseObject(*value->root->children()[0], number_label, 0), nullptr);  // a leaf
}

TEST(Annotation, MarksEverySubtreeHoldingAnIdentifier) {
  auto tree = buildTree(R"(StatementList(Statement(Value(Number:"1")) )"
                        R"(StatementList(Statement(VariableDefinition(Identifier:"x" Value(Number:"2"))))))");
  Annotator annotator(tree->source, tree->arena);
  // This one call both answers for the root and sets the marks read on the subtrees below.
  EXPECT_TRUE(annotator.containsIdentifier(*tree->root));
  const ParseNode& first = *tree->root->children()[0];
  const ParseNode& rest = *tree->root->children()[1];
  // The first statement holds only a number, so it stays unmarked, while each ancestor of the
  // Identifier in rest is marked.
  EXPECT_FALSE(first.containsIdentifier());
  EXPECT_TRUE(rest.containsIdentifier());
  EXPECT_TRUE(rest.children()[0]->containsIdentifier());
  const ParseNode& definition = *rest.children()[0]->children()[0];
  EXPECT_TRUE(definition.containsIdentifier());
  EXPECT_FALSE(definition.children()[0]->containsIdentifier());  // the Identifier itself holds none below
  EXPECT_FALSE(definition.children()[1]->containsIdentifier());
}

TEST(Annotation, AListAnnotatesItsFirstNodeOnly) {
  auto first = buildTree(R"(Number:"1")");
  auto second = buildTree(R"(Number:"2")");
  ParseNode* const list[] = {first->root, second->root};
  // Given a list, assignDictValues annotates only its first node; the second keeps no text value.
  Annotator(first->source, first->arena).assignDictValues(list);
  EXPECT_EQ(first->root->textValue(), TextValue(1.0));
  EXPECT_FALSE(second->root->hasTextValue());
}

// Parsed statements: the file tree after post-processing and annotation.
class ParsedAnnotation : public ::testing::Test {
 protected:
  // A failed parse records the failure and then throws, ending the test before it reads a missing
  // tree; each call replaces file_, so nodes from an earlier call must not be used after the next.
  ParseNode& parsed(const std::string& text) {
    file_ = parseFile(text);
    EXPECT_TRUE(file_.ok()) << text;
    if (!file_.ok()) throw std::runtime_error("does not parse: " + text);
    return *file_.tree;
  }
  // Renders against the preprocessed text of the last parsed file.
  std::string render(const ParseNode& node) { return renderTree(node, docs(), file_.preprocessed.text); }
  ParsedFile file_;
};

TEST_F(ParsedAnnotation, ComparisonOperandsUseOffsets) {
  // Both compared sides are ValueNoCondition children; operand 1 reaches the second one through
  // the offset 1 in its definition.
  ParseNode& root = parsed("$r=$a==$b;");
  auto conditions = findAll(root, "EqualValueCondition");
  ASSERT_EQ(conditions.size(), 1u);
  const ParseNode& equal = *conditions[0];
  ASSERT_EQ(equal.variableReferences().size(), 2u);
  const auto operands = childrenWithLabel(equal, docs().label("ValueNoCondition"));
  ASSERT_EQ(operands.size(), 2u);
  EXPECT_EQ(equal.variableReferences()[0].sub_parse_object, operands[0]);
  EXPECT_EQ(equal.variableReferences()[1].sub_parse_object, operands[1]);
  EXPECT_EQ((*equal.variableReferences()[1].variable->json)["offset"], 1);
  EXPECT_EQ(
      render(*operands[1]),
      R"(ValueNoCondition(ValueDereferenceWrap(ValueDereference(IdentifierReference(Identifier:"b")))))");
}

TEST_F(ParsedAnnotation, LeafValuesOfParsedStatements) {
  struct Case {
    std::string text;
    const char* label;
    TextValue expected;
  };
  // Parsed code must give the same leaf values as the hand-built cases, e.g. 'true' in quotes
  // gives 1 and NULL gives 0.
  const Case cases[] = {
      {"$a=12;", "Identifier", u"a"},
      {"$a=12;", "Number", 12.0},
      {"$b=true;", "Boolean", true},
      {"$n=NULL;", "NULL", 0.0},
      {"$s='a b';", "StringContent", u"a b"},
      {"$s='true';", "StringContent", 1.0},
      {"$s='NULL';", "StringContent", nullptr},
      {"$e=[];", "ObjectDefinition", u"[]"},
      {"$f=$o->g();", "FollowingObjectFunctionCall", 0.0},
  };
  for (const Case& c : cases) {
    // Each case parses anew and replaces file_, so root is usable only within its own iteration.
    ParseNode& root = parsed(c.text);
    auto leaves = findAll(root, c.label);
    ASSERT_FALSE(leaves.empty()) << c.text << ": no " << c.label << " in " << render(root);
    EXPECT_EQ(leaves[0]->textValue(), c.expected) << c.text << " gave " << describe(leaves[0]->textValue());
  }
}

// Checks on a mixed program that inner nodes get no text value and their group sizes sum to their
// child count, while every leaf gets a text value.
TEST_F(ParsedAnnotation, EveryNodeIsAnnotatedOneWayOrTheOther) {
  ParseNode& root = parsed("$o=[1,'k'=>$v];if($o['k']>1){$o->n++;}else{$x=$f(2)[0];}");
  EXPECT_TRUE(root.containsIdentifier());
  std::vector<ParseNode*> pending{&root};
  while (!pending.empty()) {
    ParseNode* node = pending.back();
    pending.pop_back();
    if (node->hasChildren()) {
      EXPECT_FALSE(node->hasTextValue());
      std::size_t grouped = 0;
      for (const ChildGroup& group : childGroups(*node)) grouped += group.nodes.size();
      EXPECT_EQ(grouped, node->children().size());
      pending.insert(pending.end(), node->children().begin(), node->children().end());
    } else {
      EXPECT_TRUE(node->hasTextValue()) << docs().labelName(node->label);
    }
  }
}

}  // namespace
}  // namespace tovi::frontend
