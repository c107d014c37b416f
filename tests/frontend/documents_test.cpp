// The built-in documents: their shape, the label ids they share, and the loader's checks. The grammar
// is compared rule by rule with a written notation of the language (data/grammar_notation.txt).
#include "documents/documents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace tovi::documents {
namespace {

// Every helper and test reads this one shared instance; BuiltInDocumentsLoadOnceAcrossThreads
// shows each call returns the same address.
const Documents& docs() {
  return builtInDocuments();
}

// Narrows each UTF-16 code unit to one char, so a unit above 127 would not come out as UTF-8.
std::string utf8(const std::u16string& text) {
  return {text.begin(), text.end()};
}  // ASCII only

// Renders one item the way grammar_notation.txt writes it: a non-terminal by its label name, with
// "?" when optional; a terminal in double quotes; any run only as "run(...)". Run attributes are
// therefore compared in CharacterRunsCarryTheirAttributes, not in the notation file.
std::string itemNotation(const GrammarItem& item) {
  switch (item.kind) {
    case ItemKind::kNonTerminal:
      return docs().labelName(item.state) + (item.opt ? "?" : "");
    case ItemKind::kTerminal:
      return "\"" + utf8(item.terminal) + "\"";
    case ItemKind::kRun:
      return "run(...)";
  }
  // Reached only for a kind outside the three enumerators; the empty text then makes that state's
  // line comparison fail.
  return {};
}

// States reachable from the start states through non-terminal items and keyword lists.
std::set<LabelId> reachableStates() {
  // Depth-first walk with an explicit stack instead of recursion, so deep or cyclic rule chains
  // cost no call depth.
  std::set<LabelId> reached;
  std::vector<LabelId> pending(docs().grammar().startStates());
  while (!pending.empty()) {
    const LabelId id = pending.back();
    pending.pop_back();
    // insert reports false for a state already visited, which ends cycles such as a state naming
    // itself; a label pushed twice is simply skipped the second time.
    if (!reached.insert(id).second) continue;
    // state(id) is used without a null check; this relies on the loader having checked that every
    // non_terminal and "not" label names a grammar state (see LoaderRejectsBrokenDocuments).
    for (const Alternative& alternative : docs().grammar().state(id)->alternatives) {
      for (const GrammarItem& item : alternative) {
        if (item.kind == ItemKind::kNonTerminal) pending.push_back(item.state);
        // A keyword list is reached only through a run's not_keywords, so without this push
        // ReservedKeywords would be marked unreachable.
        if (item.not_keywords != kNoLabel) pending.push_back(item.not_keywords);
      }
    }
  }
  return reached;
}

// Builds one notation line: the name, an " (unreachable)" marker, then the keyword list, "no
// alternatives", or " :=" and the alternatives joined by " |". Example: a state S with
// alternatives ["x"] and [T optional] gives `S := "x" | T?`.
std::string stateNotation(const GrammarState& state, const std::set<LabelId>& reachable) {
  std::string out = state.name + (reachable.count(state.id) ? "" : " (unreachable)");
  if (state.is_keyword_list) {
    out += ": keyword list: ";
    for (std::size_t i = 0; i < state.keywords.size(); ++i)
      out += (i ? ", \"" : "\"") + utf8(state.keywords[i]) + "\"";
    return out;
  }
  if (state.alternatives.empty()) return out + ": no alternatives";
  out += " :=";
  for (std::size_t a = 0; a < state.alternatives.size(); ++a) {
    if (a > 0) out += " |";
    for (const GrammarItem& item : state.alternatives[a]) out += " " + itemNotation(item);
  }
  return out;
}

TEST(Documents, GrammarMatchesTheWrittenNotationStateByState) {
  // Line i of the file must describe state i, so the file's line order is the grammar's state
  // order.
  std::ifstream file(std::string(TOVI_TEST_DATA_DIR) + "/grammar_notation.txt");
  ASSERT_TRUE(file) << "missing grammar_notation.txt";
  std::vector<std::string> expected;
  for (std::string line; std::getline(file, line);) expected.push_back(line);

  const Grammar& grammar = docs().grammar();
  ASSERT_EQ(grammar.stateCount(), 134u);
  // Checked before the loop so that expected[i] stays in range for every state.
  ASSERT_EQ(expected.size(), grammar.stateCount());
  const std::set<LabelId> reachable = reachableStates();
  for (std::size_t i = 0; i < grammar.stateCount(); ++i) {
    // The index in the message locates the differing line in the notation file.
    EXPECT_EQ(stateNotation(grammar.states()[i], reachable), expected[i]) << "state number " << i;
  }
  ASSERT_EQ(grammar.startStates().size(), 1u);
  EXPECT_EQ(docs().labelName(grammar.startStates()[0]), "ScriptStatement");
}

TEST(Documents, GrammarStatesTakeTheFirstLabelIdsInDocumentOrder) {
  const Grammar& grammar = docs().grammar();
  // Grammar states take ids 0 to stateCount-1 in document order; labels that name no state are
  // numbered after them.
  for (std::size_t i = 0; i < grammar.stateCount(); ++i) {
    EXPECT_EQ(grammar.states()[i].id, i);
    EXPECT_EQ(docs().label(grammar.states()[i].name), i);
  }
  EXPECT_EQ(docs().label("ScriptStatement"), 0);
  EXPECT_EQ(docs().label("VariableDefinition"), grammar.stateCount() - 1);
  // IdentifierReferenceIgnore is a label without a grammar state, so state() returns nullptr for
  // it instead of failing.
  EXPECT_EQ(grammar.state(docs().label("IdentifierReferenceIgnore")), nullptr);
  // Unknown names map to kNoLabel rather than receiving a new id.
  EXPECT_EQ(docs().label("NoSuchLabel"), kNoLabel);
}

TEST(Documents, CharacterRunsCarryTheirAttributes) {
  // Takes the first item of the state's first alternative; at() throws if the state has no
  // alternative or the alternative has no item.
  const auto run = [](const char* state) -> const GrammarItem& {
    return docs().grammar().state(docs().label(state))->alternatives.at(0).at(0);
  };
  const GrammarItem& space = run("WhiteSpace");
  EXPECT_EQ(space.kind, ItemKind::kRun);
  EXPECT_EQ(space.run, RunKind::kSpace);

  const GrammarItem& identifier = run("Identifier");
  EXPECT_EQ(identifier.run, RunKind::kCharacters);
  EXPECT_EQ(identifier.run_characters, u"abcdefghijklmnopqrstuvwxyz0123456789_");
  // The Identifier run is tied to the ReservedKeywords keyword list through not_keywords, the only
  // link from a run to a keyword list in these documents.
  EXPECT_EQ(identifier.not_keywords, docs().label("ReservedKeywords"));
  EXPECT_TRUE(identifier.not_startswith);
  EXPECT_FALSE(identifier.has_delimiters);
  EXPECT_EQ(identifier.stop_characters, u"'\"- =+(){}.<>&|[]");

  const GrammarItem& content = run("StringContent");
  EXPECT_EQ(content.run, RunKind::kAll);
  EXPECT_TRUE(content.has_delimiters);
  // has_delimiters is true while the delimiter list is empty: a present but empty list is kept
  // apart from an absent one.
  EXPECT_TRUE(content.delimiters.empty());
  EXPECT_EQ(content.stop_characters, u"'\"");
  EXPECT_FALSE(content.not_startswith);

  const GrammarItem& number = run("Number");
  EXPECT_EQ(number.run_characters, u"0123456789");
  EXPECT_EQ(number.not_keywords, kNoLabel);
  // An empty stop_characters and kNoLabel are the values a run holds when the document gives no
  // stop characters and no keyword list.
  EXPECT_TRUE(number.stop_characters.empty());

  // No other state holds a run, and only ReservedKeywords is a keyword list.
  int runs = 0, keyword_lists = 0;
  for (const GrammarState& state : docs().grammar().states()) {
    keyword_lists += state.is_keyword_list;
    for (const Alternative& alternative : state.alternatives) {
      for (const GrammarItem& item : alternative) runs += item.kind == ItemKind::kRun;
    }
  }
  // Four runs in total means WhiteSpace, Identifier, StringContent and Number are the only runs,
  // each holding exactly one.
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(keyword_lists, 1);
}

TEST(Documents, InterpretationDefinitionSharesLabelIdsWithTheGrammar) {
  const InterpretationDefinition& definition = docs().interpretation();
  ASSERT_EQ(definition.entries().size(), 106u);
  ASSERT_EQ(definition.json().size(), 106u);
  // AndCondition is also an entry and sorts before this key alphabetically, so json() keeps the
  // document's key order rather than sorting its keys.
  EXPECT_EQ(definition.json().begin().key(), "FirstParameterInput");
  EXPECT_EQ(definition.entries().back().label, docs().label("ForeachSettings2"));

  std::set<std::string> not_states;
  std::set<LabelId> renamed_to;  // labels that only post-processing produces
  // A label such as IdentifierReferenceIgnore can appear in a variable's non_terminals without
  // being a grammar state, because a post-processing rule renames nodes to it.
  for (const PostProcessingRule& rule : docs().postProcessing().rules()) renamed_to.insert(rule.to);
  for (const DefinitionEntry& entry : definition.entries()) {
    // entry(label) must return the address of the element inside entries(), so lookups hand out
    // that same entry rather than a separate one.
    EXPECT_EQ(definition.entry(entry.label), &entry);
    EXPECT_EQ(entry.operation_name, (*entry.json)["function"].get<std::string>());
    // Operation ids and names must map to each other in both directions for every entry.
    EXPECT_EQ(definition.operationName(entry.operation), entry.operation_name);
    EXPECT_EQ(definition.findOperation(entry.operation_name), entry.operation);
    // Entries whose label has no grammar state are collected here and pinned to exactly five
    // below.
    if (docs().grammar().state(entry.label) == nullptr) not_states.insert(docs().labelName(entry.label));
    ASSERT_EQ(entry.variables.size(), (*entry.json)["variables"].size());
    for (const VariableSpec& variable : entry.variables) {
      for (LabelId label : variable.non_terminals) {
        EXPECT_TRUE(docs().grammar().state(label) != nullptr || renamed_to.count(label))
            << docs().labelName(entry.label) << " names " << docs().labelName(label);
      }
    }
  }
  EXPECT_EQ(not_states,
            (std::set<std::string>{"NumericSubtraction", "NumericAddition", "IdentifierReferenceIgnore",
                                   "ValueDereferenceContinueSubReference", "Array"}));
  EXPECT_EQ(definition.entry(docs().label("Value")), nullptr);
  EXPECT_EQ(definition.findOperation("no_such_operation"), InterpretationDefinition::kNoOperation);
  // ValueAppend and NumericAddition share one operation id, so ids are given per function name,
  // not per entry.
  EXPECT_EQ(definition.entry(docs().label("ValueAppend"))->operation,
            definition.entry(docs().label("NumericAddition"))->operation);
}

TEST(Documents, EntriesKeepTheirFlagsAndOperands) {
  // Returns a raw pointer that is null for a label without an entry; the checks below dereference
  // it directly.
  const auto entry = [](const char* label) { return docs().interpretation().entry(docs().label(label)); };

  const DefinitionEntry* wrap = entry("ValueDereferenceWrap");
  EXPECT_EQ(wrap->operation_name, "return_result_dereference");
  EXPECT_TRUE(wrap->preserve_context && wrap->set_context_sub && wrap->wrap_values);
  EXPECT_FALSE(wrap->parent_context || wrap->ignore_empty || wrap->exception);
  // ASSERT stops the test before switches[0] is read from an empty vector.
  ASSERT_EQ(wrap->switches.size(), 1u);
  EXPECT_EQ(wrap->switches[0].non_terminal, docs().label("Await"));
  EXPECT_EQ(wrap->switches[0].sub_parse, docs().label("FollowingObjectFunctionCall"));
  ASSERT_EQ(wrap->variables.size(), 2u);
  EXPECT_TRUE(wrap->variables[0].set_context && wrap->variables[0].parse && !wrap->variables[0].opt);
  EXPECT_TRUE(wrap->variables[1].non_terminal_is_list && wrap->variables[1].opt);
  EXPECT_EQ(wrap->variables[1].non_terminals,
            (std::vector<LabelId>{docs().label("FollowingObjectFunctionCall"),
                                  docs().label("ValueDereferenceContinue")}));

  const DefinitionEntry* equal = entry("EqualValueCondition");
  ASSERT_EQ(equal->variables.size(), 2u);
  EXPECT_EQ(equal->variables[0].offset, 0);
  EXPECT_EQ(equal->variables[1].offset, 1);
  // The parsed offset must agree with the value still held in the variable's JSON.
  EXPECT_EQ((*equal->variables[1].json)["offset"], 1);

  // "sub_context" counts by presence, whatever its value
  EXPECT_TRUE(entry("ForLoop")->variables[1].sub_context);
  // The JSON value is false, yet the flag above is true.
  EXPECT_FALSE((*entry("ForLoop")->variables[1].json)["sub_context"].get<bool>());
  EXPECT_TRUE(entry("AndCondition")->variables[1].sub_context);
  EXPECT_FALSE(entry("AndCondition")->variables[0].sub_context);

  EXPECT_TRUE(entry("ParameterValues")->parent_context);
  EXPECT_TRUE(entry("Statement")->exception);
  EXPECT_TRUE(entry("FollowingObjectFunctionCall")->ignore_empty);
  // post_function and set_post_function are kept as their written names, not resolved to operation
  // ids.
  EXPECT_EQ(entry("ObjectDefinition")->post_function, "reverse_array");
  EXPECT_EQ(entry("ClassDefinition")->set_post_function, "set_object_identifier");
  EXPECT_EQ(entry("FunctionDefinition")->switches.at(0).non_terminal, docs().label("AsyncFunctionPrefix"));
  // "null" is the operation name of ScriptStatement and is stored like any other name.
  EXPECT_EQ(entry("ScriptStatement")->operation_name, "null");
  EXPECT_TRUE(entry("StatementList")->variables.empty());
}

TEST(Documents, PostProcessingRulesAreFoundUnderTheirLabels) {
  const PostProcessingDefinition& definition = docs().postProcessing();
  ASSERT_EQ(definition.rules().size(), 6u);
  // rulesFor gives the indexes into rules() of up to three rules for a label, padded with -1. For
  // example, FunctionCallReference owns rules 3 and 4, so it gives {3, 4, -1}; a label without
  // rules gives all -1.
  const auto rules = [&](const char* label) { return definition.rulesFor(docs().label(label)); };
  EXPECT_EQ(rules("ValueDereferenceWrapReference"), (std::array<int, 3>{0, 1, 2}));
  EXPECT_EQ(rules("FunctionCallReference"), (std::array<int, 3>{3, 4, -1}));
  EXPECT_EQ(rules("ValueIdentifierNewWrap2"), (std::array<int, 3>{5, -1, -1}));
  EXPECT_EQ(rules("ValueDereferenceWrap"), (std::array<int, 3>{-1, -1, -1}));

  const PostProcessingRule& ignore = definition.rules()[2];
  // The key is the owning label plus a number; this rule sits at index 2.
  EXPECT_EQ(ignore.key, "ValueDereferenceWrapReference_3");
  EXPECT_EQ(ignore.kind, RuleKind::kLastNode);
  EXPECT_EQ(ignore.from, docs().label("IdentifierReference"));
  EXPECT_EQ(ignore.to, docs().label("IdentifierReferenceIgnore"));
  // Rule kinds come from the JSON key: "last_node" becomes kLastNode, and rule 5 is kAllNodes.
  EXPECT_EQ(definition.rules()[5].kind, RuleKind::kAllNodes);
  for (const PostProcessingRule& rule : definition.rules()) {
    // renamed nodes must still be evaluated by an operation
    EXPECT_NE(docs().interpretation().entry(rule.to), nullptr) << docs().labelName(rule.to);
  }
}

TEST(Documents, BuiltInDocumentsLoadOnceAcrossThreads) {
  std::vector<const Documents*> seen(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot and all are joined before reading, so the vector is never
  // written and read at once; all four first calls must still yield one instance.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &builtInDocuments(); });
  for (auto& thread : threads) thread.join();
  for (const Documents* documents : seen) EXPECT_EQ(documents, &builtInDocuments());
}

TEST(Documents, LoaderRejectsBrokenDocuments) {
  // The smallest accepted triple: one start state S with a terminal "x", an interpretation entry
  // for S, and a swap rule on S; each case below breaks one part of it.
  const std::string grammar_ok = R"({"start_states":["S"],"states":{"S":[[{"terminal":"x"}]]}})";
  const std::string interpretation_ok = R"({"S":{"function":"null","variables":[]}})";
  const std::string rules_ok = R"({"S":{"swap":{"from":"S"}}})";
  // loadDocuments returns a value that tests false on failure and then carries error(), which the
  // cases below search.
  ASSERT_TRUE(loadDocuments(grammar_ok, interpretation_ok, rules_ok));

  struct Case {
    std::string grammar, interpretation, rules, error_part;
  };
  // Each case must fail, and its error text must contain error_part, usually the offending key or
  // the quoted unknown name, such as "\"T\"" for a non-terminal that names no state.
  const Case cases[] = {
      {"{", interpretation_ok, rules_ok, "not valid JSON"},
      {R"({"start_states":["S"],"states":{"S":[[{"non_terminal":"T"}]]}})", interpretation_ok, rules_ok,
       "\"T\""},
      {R"({"start_states":["T"],"states":{"S":[]}})", interpretation_ok, rules_ok, "start state"},
      {R"({"start_states":["S"],"states":{"S":[[{"terminal":"x","regex":["a"]}]]}})", interpretation_ok,
       rules_ok, "exactly one"},
      {R"({"start_states":["S"],"states":{"S":[[{"regex":["ab"]}]]}})", interpretation_ok, rules_ok,
       "one character"},
      {R"({"start_states":["S"],"states":{"S":[[{"regex":["a"],"not":"S"}]]}})", interpretation_ok, rules_ok,
       "keyword list"},
      {R"({"start_states":["S"],"states":{"S":[[{"non_terminal":"S","not_nt":["U"]}]]}})", interpretation_ok,
       rules_ok, "\"U\""},
      {grammar_ok, R"({"S":{"variables":[]}})", rules_ok, "\"function\""},
      {grammar_ok, R"({"S":{"function":"f","variables":[{"parse":true}]}})", rules_ok, "non_terminal"},
      {grammar_ok, R"({"S":{"function":"f","variables":[{"non_terminal":"S","offset":-1}]}})", rules_ok,
       "offset"},
      {grammar_ok, interpretation_ok, R"({"S":{"rename":{"from":"S","to":"T"}}})", "unknown kind"},
      {grammar_ok, interpretation_ok, R"({"S":{"last_node":{"from":"S"}}})", "\"to\""},
  };
  for (const Case& c : cases) {
    auto loaded = loadDocuments(c.grammar, c.interpretation, c.rules);
    // ASSERT rather than EXPECT, because error() is only read once loading is known to have
    // failed.
    ASSERT_FALSE(loaded) << c.grammar << " " << c.interpretation << " " << c.rules;
    EXPECT_NE(loaded.error().find(c.error_part), std::string::npos) << loaded.error();
  }
}

}  // namespace
}  // namespace tovi::documents
