/*
 * Turns the expectations the parser recorded where it got stuck into one English sentence. A first
 * pass, pastTurnedDownTerminal, handles a leading terminal that does stand at the position and
 * reports what should follow it, one place further. Otherwise nonterminal expectations are grouped
 * into the kinds of kKinds, each with the states and terminals that can begin it as found by
 * collectBeginnings. A kind that begins another present kind is dropped, terminals a kept kind can
 * begin are dropped, and operators fold into "an operator". tokenBefore adds the "after '...'"
 * part, using every terminal of the grammar.
 */
#include "frontend/expected_words.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <vector>

#include "frontend/preprocessor.h"

namespace tovi::frontend {
namespace {

using documents::Documents;
using documents::GrammarState;
using documents::ItemKind;
using documents::LabelId;

// Kinds of things named in words, each by the states that stand for it. A kind whose states begin
// another kind's (a statement begins with a value) covers it, and every terminal that can begin it.
struct Kind {
  std::string_view words;
  // Twelve slots fit the longest list; unused slots stay empty, and every loop over them skips
  // empty names.
  std::array<std::string_view, 12> states;
};

// Uncovered kinds are named in this order, after the quoted terminals.
constexpr Kind kKinds[] = {
    {"a statement", {"ScriptStatement", "StatementList", "Statement"}},
    {"a declaration ('public', 'protected' or 'private')", {"ClassBody", "AccessFlag"}},
    {"a value",
     {"Value", "ValueNoCondition", "ValueNoAddition", "ValueCondition", "Condition", "BooleanAndCondition",
      "ParameterValues", "ParameterValuesConstructor", "FirstParameterValue", "ObjectStatementList",
      "FirstObjectStatement", "ForeachSettings"}},
    {"a variable ('$name')", {"IdentifierReference", "ValueIdentifier"}},
    {"a parameter ('$name')", {"ParameterInputs", "FirstParameterInput", "PrefixedIdentifier"}},
    {"a class name", {"ClassIdentifierReference"}},
    {"a name", {"Identifier"}},
    {"a space", {"WhiteSpace"}},
};

// Terminals named together as "an operator".
constexpr std::u16string_view kOperators[] = {u"*",   u"+",  u"-",  u"/",  u"%",  u".",  u"==", u"===", u"!=",
                                              u"!==", u"<",  u">",  u"<=", u">=", u"&&", u"||", u"=",   u"+=",
                                              u"-=",  u"*=", u"/=", u".=", u"++", u"--", u"[]="};

// Quoted terminals come in this order first (what is most often missing), then as tried.
constexpr std::u16string_view kFirstTerminals[] = {u";", u")", u"]", u"}",  u",",
                                                   u"{", u"(", u"[", u"->", u"=>"};

bool isOperator(std::u16string_view terminal) {
  return std::find(std::begin(kOperators), std::end(kOperators), terminal) != std::end(kOperators);
}

bool isWordCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The states and terminals that can stand first in what a state matches.
struct Beginnings {
  std::set<LabelId> states;
  std::set<std::u16string> terminals;
};

// Gathers, depth first, every state reachable at the start of `state` and every terminal that can
// come first, walking each alternative past optional nonterminals.
void collectBeginnings(const Documents& documents, LabelId state, Beginnings& into) {
  // A state already visited stops the walk, which also ends left recursion.
  if (!into.states.insert(state).second) return;
  const GrammarState* definition = documents.grammar().state(state);
  // Keyword lists and unknown states add themselves but nothing they begin.
  if (!definition || definition->is_keyword_list) return;
  for (const documents::Alternative& alternative : definition->alternatives) {
    for (const documents::GrammarItem& item : alternative) {
      if (item.kind == ItemKind::kTerminal) {
        into.terminals.insert(item.terminal);
      } else if (item.kind == ItemKind::kNonTerminal) {
        collectBeginnings(documents, item.state, into);
        // An optional nonterminal may match nothing, so the next item can begin the alternative
        // too.
        if (item.opt) continue;
      }
      // A terminal, a required nonterminal or any other item ends the alternative's beginnings.
      break;
    }
  }
}

std::string inQuotes(std::u16string_view terminal) {
  return "'" + toUtf8(terminal) + "'";
}

// The token that ends right before the position, when it is a terminal of punctuation or a keyword.
std::string tokenBefore(std::u16string_view text, std::int32_t position,
                        const std::set<std::u16string>& terminals) {
  // Positions outside the text are clamped, so a position past the end reads the text's last code
  // units.
  const auto at = static_cast<std::size_t>(std::clamp<std::int32_t>(position, 0, text.size()));
  // Longest candidates first, up to four code units: in "$o->" at 4, "$o->" and "o->" hold word
  // characters, and "->" matches.
  for (std::size_t length = std::min<std::size_t>(at, 4); length > 0; --length) {
    const std::u16string_view candidate = text.substr(at - length, length);
    // Candidates with letters are left to the keyword check below, so in "x)" only ")" is tried as
    // a token.
    if (std::any_of(candidate.begin(), candidate.end(), isWordCharacter)) continue;
    if (terminals.count(std::u16string(candidate))) return inQuotes(candidate);
  }
  // A keyword and the space the preprocessor keeps after it ("return ", "new ").
  if (at >= 2 && text[at - 1] == u' ') {
    // Walks back over the word before the space: "return " with the position at 7 gives start 0
    // and the word "return".
    std::size_t start = at - 1;
    while (start > 0 && isWordCharacter(text[start - 1])) --start;
    const std::u16string_view word = text.substr(start, at - 1 - start);
    if (!word.empty() && terminals.count(std::u16string(word))) return inQuotes(word);
  }
  return {};
}

std::string joined(const std::vector<std::string>& parts) {
  std::string words;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Parts a, b, c become "a, b or c"; a single part stands alone.
    if (i > 0) words += i + 1 == parts.size() ? " or " : ", ";
    words += parts[i];
  }
  return words;
}

// The kind a state stands for, or null.
const Kind* kindOf(const Documents& documents, LabelId state) {
  for (const Kind& kind : kKinds) {
    for (std::string_view name : kind.states) {
      // The first kind listing the state wins; each check looks the label up by name again.
      if (!name.empty() && documents.label(name) == state) return &kind;
    }
  }
  return nullptr;
}

bool isClosingCharacter(char16_t c) {
  return c == u'}' || c == u']' || c == u')' || c == u';';
}

// What the items after a leading terminal expect, in words: an optional item and the one after it
// both count, the space the preprocessor keeps after keywords is passed over.
void describeAfter(const Documents& documents, const documents::Alternative& alternative,
                   std::vector<std::string>& parts) {
  // Duplicates are dropped, since several alternatives can expect the same thing after one
  // terminal.
  const auto add = [&parts](std::string part) {
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(std::move(part));
  };
  const LabelId space = documents.label("WhiteSpace");
  // Item 0 is the leading terminal already found at the position.
  for (std::size_t i = 1; i < alternative.size(); ++i) {
    const documents::GrammarItem& item = alternative[i];
    if (item.kind == ItemKind::kTerminal) {
      add(inQuotes(item.terminal));
      return;
    }
    if (item.kind != ItemKind::kNonTerminal) return;
    if (item.state == space) continue;
    // A nonterminal outside kKinds adds no words, but if it is optional the walk goes on past it.
    if (const Kind* kind = kindOf(documents, item.state)) add(std::string(kind->words));
    if (!item.opt) return;
  }
}

// A state turned down by its pre-filter at the position although its leading terminal stands there.
std::optional<ExpectedWords> pastTurnedDownTerminal(std::span<const ParseExpectation> expectations,
                                                    std::u16string_view text, std::int32_t position,
                                                    const Documents& documents) {
  std::set<LabelId> seen;
  std::vector<std::string> parts;
  std::u16string_view leading;
  for (const ParseExpectation& expectation : expectations) {
    // Only nonterminal expectations count, each state once.
    if (expectation.terminal || !seen.insert(expectation.state).second) continue;
    const GrammarState* definition = documents.grammar().state(expectation.state);
    if (!definition || definition->is_keyword_list) continue;
    for (const documents::Alternative& alternative : definition->alternatives) {
      // Only alternatives that begin with a terminal and have something after it can be described.
      if (alternative.size() < 2 || alternative.front().kind != ItemKind::kTerminal) continue;
      const std::u16string& terminal = alternative.front().terminal;
      if (!text.substr(static_cast<std::size_t>(position)).starts_with(terminal)) continue;
      const std::size_t after = static_cast<std::size_t>(position) + terminal.size();
      if (after < text.size() && !isClosingCharacter(text[after])) continue;
      // Only one leading terminal is described: the first match fixes it, and alternatives with
      // another terminal are skipped.
      if (!leading.empty() && leading != terminal) continue;
      leading = terminal;
      describeAfter(documents, alternative, parts);
    }
  }
  if (parts.empty()) return std::nullopt;
  // The reported position moves past the terminal: for "$o->;" at 2, it becomes 4, where ';'
  // stands.
  const auto after = position + static_cast<std::int32_t>(leading.size());
  std::string words = "expected " + joined(parts) + " after " + inQuotes(leading);
  if (after >= static_cast<std::int32_t>(text.size())) words += " at the end of the file";
  return ExpectedWords{after, std::move(words)};
}

}  // namespace

bool expects(std::span<const ParseExpectation> expectations, std::u16string_view terminal) {
  return std::any_of(expectations.begin(), expectations.end(), [&](const ParseExpectation& expectation) {
    return expectation.terminal && *expectation.terminal == terminal;
  });
}

ExpectedWords expectedInWords(std::span<const ParseExpectation> expectations, std::u16string_view text,
                              std::int32_t position, const Documents& documents) {
  // With nothing recorded or no position, the words stay empty.
  if (expectations.empty() || position < 0) return {position, {}};
  if (auto past = pastTurnedDownTerminal(expectations, text, position, documents)) return *past;

  // The kinds present, with what each covers.
  std::vector<std::size_t> kinds;
  std::vector<Beginnings> beginnings;
  // A kind is present when any nonterminal expectation is one of its states; only then are its
  // beginnings collected.
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    std::vector<LabelId> ids;
    for (std::string_view name : kKinds[k].states) {
      if (!name.empty()) ids.push_back(documents.label(name));
    }
    const bool present =
        std::any_of(expectations.begin(), expectations.end(), [&](const ParseExpectation& e) {
          return !e.terminal && std::find(ids.begin(), ids.end(), e.state) != ids.end();
        });
    if (!present) continue;
    Beginnings begins;
    for (LabelId id : ids) {
      if (id != documents::kNoLabel) collectBeginnings(documents, id, begins);
    }
    kinds.push_back(k);
    beginnings.push_back(std::move(begins));
  }
  // A kind that begins another present kind is covered by it.
  std::vector<bool> covered(kinds.size(), false);
  // Kind b is covered when one of its states is among a's beginnings: a statement begins with a
  // value, so with both present only "a statement" is named. A kind already covered covers nothing
  // further.
  for (std::size_t a = 0; a < kinds.size(); ++a) {
    for (std::size_t b = 0; b < kinds.size(); ++b) {
      if (a == b || covered[a]) continue;
      for (std::string_view name : kKinds[kinds[b]].states) {
        if (!name.empty() && beginnings[a].states.count(documents.label(name))) covered[b] = true;
      }
    }
  }

  std::vector<std::u16string> terminals;
  bool anOperator = false;
  for (const ParseExpectation& expectation : expectations) {
    if (!expectation.terminal) continue;
    const std::u16string& terminal = *expectation.terminal;
    bool begins = false;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      // A terminal that an uncovered kind can begin is implied by that kind's words and is not
      // quoted.
      if (!covered[i] && beginnings[i].terminals.count(terminal)) begins = true;
    }
    if (begins) continue;
    // Operators are never quoted one by one; any number of them yields the single part "an
    // operator".
    if (isOperator(terminal)) {
      anOperator = true;
    } else if (std::find(terminals.begin(), terminals.end(), terminal) == terminals.end()) {
      terminals.push_back(terminal);
    }
  }
  // Terminals absent from kFirstTerminals all rank 10 and, the sort being stable, keep their
  // order: "->", "x", ";" become ";", "->", "x".
  std::stable_sort(terminals.begin(), terminals.end(), [](const std::u16string& a, const std::u16string& b) {
    const auto rank = [](const std::u16string& terminal) {
      const auto* found = std::find(std::begin(kFirstTerminals), std::end(kFirstTerminals), terminal);
      return found - std::begin(kFirstTerminals);
    };
    return rank(a) < rank(b);
  });

  std::vector<std::string> parts;
  for (const std::u16string& terminal : terminals) parts.push_back(inQuotes(terminal));
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (!covered[i]) parts.emplace_back(kKinds[kinds[i]].words);
  }
  if (anOperator) parts.emplace_back("an operator");
  // Nonterminal expectations outside every kind, with no terminals, leave nothing to say.
  if (parts.empty()) return {position, {}};
  std::string words = "expected " + joined(parts);

  // Every terminal of the grammar, not only the expected ones, may name the token before the
  // position; the set is built again on each call.
  std::set<std::u16string> allTerminals;
  for (const GrammarState& state : documents.grammar().states()) {
    for (const documents::Alternative& alternative : state.alternatives) {
      for (const documents::GrammarItem& item : alternative) {
        if (item.kind == ItemKind::kTerminal) allTerminals.insert(item.terminal);
      }
    }
  }
  const std::string before = tokenBefore(text, position, allTerminals);
  if (!before.empty()) words += " after " + before;
  if (position >= static_cast<std::int32_t>(text.size())) words += " at the end of the file";
  return {position, std::move(words)};
}

}  // namespace tovi::frontend
