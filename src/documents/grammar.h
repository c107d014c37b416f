#pragma once
// The grammar document in the form the parser walks: states indexed by label id, items with their
// attributes decoded, texts in UTF-16 code units (the parser's positions are code-unit indices).

#include <string>
#include <vector>

#include "documents/labels.h"

namespace tovi::documents {

enum class ItemKind : std::uint8_t {
  kNonTerminal,  // "non_terminal": parse a state, its node becomes a child
  kTerminal,     // "terminal": an entry of the pre-tokenizer's terminal index
  kRun,          // "regex": a character run
};

// What a run accepts ("regex"): a list of characters, every character ("all"), or exactly one space.
enum class RunKind : std::uint8_t { kCharacters, kAll, kSpace };

struct GrammarItem {
  ItemKind kind = ItemKind::kNonTerminal;
  bool opt = false;          // "opt": only meaningful on non-terminal items
  LabelId state = kNoLabel;  // kNonTerminal: the state to parse
  std::u16string terminal;   // kTerminal: the terminal text, compared exactly

  // kRun
  RunKind run = RunKind::kCharacters;
  std::u16string run_characters;    // kCharacters: the allowed characters (compared in lower case)
  LabelId not_keywords = kNoLabel;  // "not" given as a state name: the keyword list that rejects a run
  bool not_startswith = false;      // "not_startswith": a run may not begin with a decimal digit
  bool has_delimiters = false;      // "delimit_regex" present: `delimiters` replaces the default set
  std::u16string delimiters;
  std::u16string stop_characters;  // "stop_regex"

  // Guards of non-terminal items
  std::u16string not_characters;    // "not" given as a list: fail on these characters
  std::vector<LabelId> not_states;  // "not_nt": fail when any of these states matches here
};

using Alternative = std::vector<GrammarItem>;

struct GrammarState {
  LabelId id = kNoLabel;
  std::string name;
  // A keyword list is never parsed; it only rejects runs through "not". Otherwise the state has
  // ordered alternatives (none: it never matches).
  bool is_keyword_list = false;
  std::vector<Alternative> alternatives;
  std::vector<std::u16string> keywords;
};

class Grammar {
 public:
  const std::vector<LabelId>& startStates() const { return start_states_; }
  std::size_t stateCount() const { return states_.size(); }
  // nullptr when the label is not a state of the grammar.
  const GrammarState* state(LabelId id) const { return id < states_.size() ? &states_[id] : nullptr; }
  const std::vector<GrammarState>& states() const { return states_; }

 private:
  friend class DocumentLoader;
  std::vector<LabelId> start_states_;
  std::vector<GrammarState> states_;  // index == label id
};

}  // namespace tovi::documents
