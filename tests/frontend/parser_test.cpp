// The grammar-driven parser: which texts parse and into which trees, and the memo, bound, skip and
// longest-match rules that decide it.
#include "frontend/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/parse_file.h"
#include "frontend/pre_tokenizer.h"
#include "frontend/preprocessor.h"
#include "platform/text_file.h"

#if defined(__SANITIZE_THREAD__)
#define TOVI_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOVI_THREAD_SANITIZER 1
#endif
#endif

namespace tovi::frontend {
namespace {

const documents::Documents& docs() {
  return documents::builtInDocuments();
}

// Labels with leaf texts: Label(child child) and Label:"text" for nodes without children.
std::string render(const Parser& parser, NodeId id, std::u16string_view text) {
  const ParserNode& node = parser.node(id);
  std::string out = docs().labelName(node.label);
  if (node.child_count == 0)
    return out + ":\"" + toUtf8(text.substr(node.start, node.stop - node.start)) + "\"";
  out += '(';
  for (std::size_t i = 0; i < node.child_count; ++i) {
    if (i > 0) out += ' ';
    out += render(parser, parser.child(id, i), text);
  }
  return out + ')';
}

// A preprocessed text with its indexes and a parser over them.
struct Fixture {
  explicit Fixture(const std::string& source) : text(fromUtf8(source)), tokens(text), parser(text, tokens) {}
  std::u16string text;
  PreTokenIndexes tokens;
  Parser parser;

  // The top-level nodes rendered, or "(no parse)".
  std::string parsed() {
    const auto top = parser.parseTopLevel();
    if (!top) return "(no parse)";
    std::string out;
    for (NodeId id : *top) out += (out.empty() ? "" : " | ") + render(parser, id, text);
    return out;
  }
  LabelId label(std::string_view name) const { return docs().label(name); }
};

const std::string kValueOne =
    R"t(Value(BooleanAndCondition(Condition(ValueCondition(ValueNoCondition(Number:"1"))))))t";

TEST(Parser, TreeShapes) {
  struct Case {
    std::string text;
    std::string tree;  // the whole parse, or a part that must occur in it
    bool whole = false;
  };
  const Case cases[] = {
      {"$a=1;",
       R"t(ScriptStatement(StatementList(Statement(VariableDefinition(Identifier:"a" )t" + kValueOne + "))))",
       true},
      // number literals are runs of digits: "3.5" appends two numbers as strings
      {"$b=3.5;",
       R"t(VariableDefinition(Identifier:"b" Value(ValueAppendString(ValueNoAddition(Number:"3") )t"
       R"t(Value(BooleanAndCondition(Condition(ValueCondition(ValueNoCondition(Number:"5")))))))))t"},
      // a variable definition needs a lower-case character after "$" (its pre-filter)
      {"$Foo=1;",
       R"t(Statement(VariableAssignmentGroup(VariableAssignment(ValueIdentifier(ValueDereferenceWrapReference()t"
       R"t(ValueDereference(IdentifierReference(Identifier:"Foo")))) )t" +
           kValueOne + ")))"},
      {"$x=await $f;",
       R"t(ValueDereferenceWrap(Await(WhiteSpace:" ") ValueDereference(IdentifierReference(Identifier:"f"))))t"},
      {"$r=$o->get();",
       R"t(ValueDereferenceWrap(ValueDereference(IdentifierReference(Identifier:"o") )t"
       R"t(ValueDereferenceContinueSub(Identifier:"get")) FollowingObjectFunctionCall:"()"))t"},
      // a class followed by statements is one top-level node
      {"class A extends B{public $x=1;public function f($y){return $y;}}$o=new A();",
       R"t(ScriptStatement(ClassDefinition(WhiteSpace:" " Identifier:"A" ExtendsStatement(WhiteSpace:" " )t"
       R"t(WhiteSpace:" " ClassIdentifierReference(Identifier:"B")) ClassBody(AccessFlag:"public" WhiteSpace:" " )t"
       R"t(VariableDefinition(Identifier:"x" )t" +
           kValueOne +
           R"t() ClassBody(AccessFlag:"public" WhiteSpace:" " )t"
           R"t(NamedFunctionDefinition(WhiteSpace:" " Identifier:"f" ParameterInputs(FirstParameterInput()t"
           R"t(PrefixedIdentifier(Identifier:"y"))) StatementList(Statement(ReturnStatement(WhiteSpace:" " )t"
           R"t(Value(BooleanAndCondition(Condition(ValueCondition(ValueNoCondition(ValueDereferenceWrap()t"
           R"t(ValueDereference(IdentifierReference(Identifier:"y"))))))))))))))) ScriptStatement(StatementList()t"
           R"t(Statement(VariableDefinition(Identifier:"o" Value(NewStatement(WhiteSpace:" " )t"
           R"t(ClassIdentifierReference(Identifier:"A")))))))))t",
       true},
      // a class after the first statement starts a second top-level node
      {"$a=1;class B{}",
       R"t(ScriptStatement(StatementList(Statement(VariableDefinition(Identifier:"a" )t" + kValueOne +
           R"t()))) | ScriptStatement(ClassDefinition(WhiteSpace:" " Identifier:"B")))t",
       true},
      {"foreach($l as $k=>$v){}", "ForEach(ForeachSettings(ForeachSettings1("},
      {"foreach($l as $v){}", "ForEach(ForeachSettings(ForeachSettings2("},
      {"if($a){}else if($b){}else{}", "ElseIfStatementGroup(ElseIfStatement("},
      {"if($a){}else if($b){}else{}", R"t(ElseIfStatementGroup(ElseStatement:"else{}"))t"},
      {"$x=[1,'k'=>2];", "ObjectDefinition(ObjectStatementList(FirstObjectStatement(" + kValueOne +
                             R"t() ObjectStatement(PropertyName(String(StringContent:"k")) )t"},
      {"$s='';", R"t(String(StringContent:""))t"},
      // keyword runs: a name may begin with a keyword that ends in a space, not with one that does not
      {"class classic{}", R"t(ClassDefinition(WhiteSpace:" " Identifier:"classic"))t"},
      {"class newer{}", R"t(ClassDefinition(WhiteSpace:" " Identifier:"newer"))t"},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    const std::string parsed = f.parsed();
    if (c.whole) {
      EXPECT_EQ(parsed, c.tree) << c.text;
    } else {
      EXPECT_NE(parsed.find(c.tree), std::string::npos)
          << c.text << "\n  wanted: " << c.tree << "\n  parsed: " << parsed;
    }
  }
}

TEST(Parser, RejectedTexts) {
  const char* texts[] = {
      "$x=null;",      // "null" is not the terminal "NULL"
      "$x='it\\'s';",  // the odd quote after "=" leaves the statement without terminals
      // the second request for ValueDereferenceWrap at "$o" stops before "()" and the bound, never
      // restored, blocks its other alternative
      "$r=await $o->get();",
      "function f(){}",  // named functions only inside classes
      "<?php$a=1;",
      "$x=($a)->b;",    // a parenthesised value is taken before the dereference chain
      "class true1{}",  // a keyword without a trailing space rejects every name it begins
      "class functional{}",
      "class new {}",  // "new " spelled by the name itself
      "$a=1",          // no ";"
      "$a=;",
  };
  for (const char* text : texts) {
    EXPECT_EQ(Fixture(text).parsed(), "(no parse)") << text;
  }
}

TEST(Parser, SameStateAtSamePositionIsParsedOnce) {
  Fixture f("$a=$b->c;");
  const LabelId value = f.label("Value");
  const NodeId first = f.parser.subParse(value, 3);
  ASSERT_NE(first, kNoNode);
  const ParserStatistics before = f.parser.statistics();
  EXPECT_EQ(f.parser.subParse(value, 3), first);  // the identical node
  EXPECT_EQ(f.parser.statistics().alternatives_tried, before.alternatives_tried);
  EXPECT_EQ(f.parser.statistics().memo_hits, before.memo_hits + 1);

  // Longest-match states are never memoised: a second request builds a new node.
  // A success leaves the bound behind it; a failure of every alternative (at the ";") lowers it again.
  const auto lowerBound = [&] { EXPECT_EQ(f.parser.subParse(value, 8), kNoNode); };
  const LabelId wrap = f.label("ValueDereferenceWrap");
  lowerBound();
  const NodeId longest = f.parser.subParse(wrap, 3);
  ASSERT_NE(longest, kNoNode);
  lowerBound();
  const NodeId again = f.parser.subParse(wrap, 3);
  ASSERT_NE(again, kNoNode);
  EXPECT_NE(again, longest);
  EXPECT_EQ(f.parser.node(again).stop, f.parser.node(longest).stop);

  // Index hits are made afresh too.
  const LabelId identifier = f.label("Identifier");
  lowerBound();
  const NodeId name = f.parser.subParse(identifier, 4);
  ASSERT_NE(name, kNoNode);
  EXPECT_NE(f.parser.subParse(identifier, 4), name);
}

TEST(Parser, StepBound) {
  Fixture f("$a=1;$b=2;");
  const LabelId statement = f.label("Statement");
  ASSERT_NE(f.parser.subParse(statement, 5), kNoNode);
  EXPECT_EQ(f.parser.stepBound(), 5);  // a success sets the bound to its start
  // Below the bound nothing is tried, not even the memo.
  EXPECT_EQ(f.parser.subParse(statement, 0), kNoNode);
  EXPECT_EQ(f.parser.stepBound(), 5);
  // A failure of every alternative sets it to -1, which lets earlier positions in again.
  EXPECT_EQ(f.parser.subParse(f.label("ForLoop"), 5), kNoNode);
  EXPECT_EQ(f.parser.stepBound(), -1);
  EXPECT_NE(f.parser.subParse(statement, 0), kNoNode);

  // A longest-match state sets the bound to the end of the node it returns.
  Fixture g("$x=$o->a->b;");
  const NodeId chain = g.parser.subParse(g.label("ValueDereferenceWrap"), 3);
  ASSERT_NE(chain, kNoNode);
  EXPECT_EQ(g.parser.node(chain).stop, 11);
  EXPECT_EQ(g.parser.stepBound(), 11);
}

TEST(Parser, SkipCharactersFailWithoutTryingAlternatives) {
  for (const char* text : {"$a=1;", "{}", "[]", "()"}) {
    Fixture f(text);
    const std::int32_t at = static_cast<std::int32_t>(f.text.size()) - 1;
    const ParserStatistics before = f.parser.statistics();
    EXPECT_EQ(f.parser.subParse(f.label("Value"), at), kNoNode) << text;
    EXPECT_EQ(f.parser.statistics().alternatives_tried, before.alternatives_tried) << text;
    EXPECT_EQ(f.parser.stepBound(), -1) << text;
  }
}

TEST(Parser, LongestMatchKeepsTheLongestAlternative) {
  // FollowingObjectFunctionCall: "()" then either another call or a dereference chain; both
  // alternatives match here, the second reaches further.
  Fixture f("$f()->x;");
  const NodeId call = f.parser.subParse(f.label("FollowingObjectFunctionCall"), 2);
  ASSERT_NE(call, kNoNode);
  EXPECT_EQ(
      render(f.parser, call, f.text),
      R"(FollowingObjectFunctionCall(ValueDereferenceContinue(ValueDereferenceContinueSub(Identifier:"x"))))");
}

TEST(Parser, FurthestPositionLocatesFailures) {
  struct Case {
    std::string source;
    int line;
    int column;
  };
  const Case cases[] = {
      {"$a = 1;\n$b = ;\n", 2, 6},
      {"$a = 1;\nif ($a) {\n  $b = 2 +;\n}\n", 3, 11},
      {"$x = null;", 1, 6},
  };
  for (const Case& c : cases) {
    const ParsedFile file = parseFile(c.source);
    ASSERT_FALSE(file.ok()) << c.source;
    const SourceLocation where = file.failureLocation();
    EXPECT_EQ(where.line, c.line) << c.source;
    EXPECT_EQ(where.column, c.column) << c.source;
  }
}

TEST(Parser, DeepNestingIsRefusedNotACrash) {
#if TOVI_THREAD_SANITIZER
  GTEST_SKIP() << "ThreadSanitizer's shadow call stack is shallower than the nesting limit";
#endif
  // Every parenthesis costs several nested state requests; far beyond any script, the parse gives up.
  const int depth = Parser::kMaxNesting / 8;
  const ParsedFile deep = parseFile("$a=" + std::string(depth, '(') + "1" + std::string(depth, ')') + ";");
  EXPECT_FALSE(deep.ok());
  EXPECT_TRUE(deep.too_deep);

  // Deep but ordinary nesting parses, as does a long block (one nesting level per statement).
  const ParsedFile nested = parseFile("$a=" + std::string(500, '(') + "1" + std::string(500, ')') + ";");
  EXPECT_TRUE(nested.ok());
  std::string block;
  for (int i = 0; i < 5000; ++i) block += "$a=" + std::to_string(i) + ";\n";
  EXPECT_TRUE(parseFile(block).ok());
}

// Labels, spans and children of a converted tree.
std::string renderConverted(const ParseNode& node) {
  std::string out = docs().labelName(node.label) + "[" + std::to_string(node.start_index) + "," +
                    std::to_string(node.stop_index) + ")";
  if (!node.hasChildren()) return out;
  out += '(';
  for (const ParseNode* child : node.children()) out += renderConverted(*child) + " ";
  return out + ')';
}

TEST(Parser, TreesMovedOutOfTheParserEqualCopiedTrees) {
  // The tour several times over: several top-level nodes, and more nodes than one storage chunk holds.
  auto tour = platform::readTextFile(std::string(TOVI_SOURCE_DIR) + "/tests/scripts/grammar_tour.php");
  ASSERT_TRUE(tour.ok());
  const std::string texts[] = {*tour + *tour + *tour, "$a=$b->c;", "$x=$f($y)[0]->z;"};
  for (const std::string& text : texts) {
    const PreprocessedText preprocessed = preprocess(fromUtf8(text));
    const PreTokenIndexes tokens(preprocessed.text);
    Parser copying(preprocessed.text, tokens);
    Parser moving(preprocessed.text, tokens);
    const auto copied_top = copying.parseTopLevel();
    const auto moved_top = moving.parseTopLevel();
    ASSERT_TRUE(copied_top && moved_top) << text;
    NodeArena copies;
    NodeArena moved;
    const std::vector<ParseNode*> trees = moving.moveTreesInto(*moved_top, moved);
    ASSERT_EQ(trees.size(), copied_top->size());
    for (std::size_t i = 0; i < trees.size(); ++i) {
      EXPECT_EQ(renderConverted(*trees[i]), renderConverted(*copying.toParseNode((*copied_top)[i], copies)));
    }
    // Every use of a shared node has a copy of its own, as with copying.
    EXPECT_EQ(moved.nodeCount(), copies.nodeCount()) << text;
  }
}

TEST(Parser, EmptyTextGivesNoTree) {
  const ParsedFile file = parseFile("/* nothing */\n");
  EXPECT_TRUE(file.preprocessed.text.empty());
  EXPECT_FALSE(file.ok());
  EXPECT_FALSE(file.too_deep);
}

}  // namespace
}  // namespace tovi::frontend
