/*
 * Parses pre-tokenised UTF-16 text with the built-in grammar in a direct recursive way, and
 * renders both its trees and the Parser's trees as "Label[start,stop)(children)" text so the two
 * can be compared. parse steps through the text trying the grammar's start states. subParse
 * chooses among a state's alternatives, subState matches one alternative item by item, and run
 * scans character runs. Nodes live in the nodes_ vector and are named by their index. The
 * success_, failures_ and run_memo_ memos and the bound_ position are shared by all these calls
 * for one text, so a ReferenceParser serves a single parse.
 */
#include "support/reference_parser.h"

#include <unicode/locid.h>
#include <unicode/regex.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "documents/documents.h"
#include "frontend/parser.h"
#include "frontend/pre_filters.h"

namespace tovi::frontend {
namespace {

using documents::GrammarItem;
using documents::ItemKind;
using documents::RunKind;

const documents::Documents& docs() {
  return documents::builtInDocuments();
}

class ReferenceParser {
 public:
  // These four states take their longest alternative instead of the first that matches, and their
  // results are kept out of the success memo.
  ReferenceParser(std::u16string_view text, const PreTokenIndexes& tokens) : text_(text), tokens_(tokens) {
    for (const char* name : {"ValueObjectDereferenceWrap", "ValueDereferenceWrap",
                             "FollowingObjectFunctionCall", "ValueDereferenceContinue"}) {
      store_states_.insert(docs().label(name));
    }
    // Each pre-filter pattern is compiled once, keyed by the label of the state it guards;
    // subState runs it before trying that state's alternatives.
    for (const PreFilterDefinition& filter : preFilterDefinitions()) {
      UErrorCode status = U_ZERO_ERROR;
      icu::UnicodeString pattern(filter.pattern.data(), static_cast<int32_t>(filter.pattern.size()));
      patterns_[docs().label(filter.state)].reset(icu::RegexPattern::compile(pattern, 0, status));
    }
  }

  // Rendered top-level trees, or "(no parse)".
  std::string parse() {
    std::string out;
    std::int32_t pos = 0;
    // Each round tries every start state in order at the advancing position, and each success
    // appends its tree and moves pos to the tree's stop; a round whose last attempt fails turns
    // the whole result into "(no parse)".
    while (pos < size()) {
      int last = -1;
      for (LabelId start : docs().grammar().startStates()) {
        last = subParse(start, pos);
        if (last >= 0) {
          out += (out.empty() ? "" : " | ") + render(last);
          pos = nodes_[last].stop;
        }
      }
      if (last < 0) return "(no parse)";
    }
    return out;
  }

 private:
  struct Node {
    LabelId label;
    std::int32_t start;
    std::int32_t stop;
    std::vector<int> children;
  };

  std::int32_t size() const { return static_cast<std::int32_t>(text_.size()); }

  std::string render(int id) const {
    const Node& node = nodes_[id];
    std::string out = docs().labelName(node.label) + "[" + std::to_string(node.start) + "," +
                      std::to_string(node.stop) + ")";
    if (node.children.empty()) return out;
    out += '(';
    for (std::size_t i = 0; i < node.children.size(); ++i) out += (i ? " " : "") + render(node.children[i]);
    return out + ')';
  }

  int newNode(LabelId label, std::int32_t start, std::int32_t stop, std::vector<int> children) {
    nodes_.push_back({label, start, stop, std::move(children)});
    return static_cast<int>(nodes_.size()) - 1;
  }

  // Positions at or past the end, and positions before bound_, fail at once. After a first-match
  // success bound_ is left at the node's start, after a longest-match success at the longest
  // node's stop, and after an ordinary failure at -1, which allows any position; a failed
  // longest-match call leaves it unchanged.
  int subParse(LabelId state, std::int32_t p) {
    if (p >= size() || p < bound_) return -1;
    const auto* definition = docs().grammar().state(state);
    const bool longest = store_states_.contains(state);
    std::vector<int> kept;
    // A state with no definition, or one that is only a keyword list, has no alternatives to try
    // and fails here.
    if (definition && !definition->is_keyword_list) {
      for (std::size_t k = 0; k < definition->alternatives.size(); ++k) {
        const int n = subState(definition->alternatives[k], p, state, static_cast<int>(k));
        if (longest) {
          if (n >= 0) kept.push_back(n);
        } else if (n >= 0) {
          bound_ = nodes_[n].start;
          return n;
        }
      }
    }
    if (longest) {
      if (kept.empty()) return -1;
      int best = kept.front();
      // Only a strictly later stop replaces best, so ties keep the earlier alternative: stops 5,
      // 8, 8 pick the alternative that first reached 8.
      for (int n : kept) {
        if (nodes_[n].stop > nodes_[best].stop) best = n;
      }
      bound_ = nodes_[best].stop;
      return best;
    }
    bound_ = -1;
    return -1;
  }

  int subState(const documents::Alternative& alternative, std::int32_t p, LabelId state, int k) {
    // A remembered success for this position and state is returned whichever alternative index
    // asks for it.
    if (auto at = success_.find({p, state}); at != success_.end()) {
      run_memo_.clear();
      return at->second;
    }
    // Identifier, WhiteSpace and String are taken whole from the pre-token indexes when a token
    // starts at p, without looking at the alternative.
    if (state == docs().label("Identifier") && tokens_.identifierAt(p)) {
      run_memo_.clear();
      return newNode(state, p, p + tokens_.identifierAt(p)->length, {});
    }
    if (state == docs().label("WhiteSpace") && tokens_.whiteSpaceAt(p)) {
      run_memo_.clear();
      return newNode(state, p, p + 1, {});
    }
    if (state == docs().label("String") && tokens_.stringAt(p)) {
      run_memo_.clear();
      const std::int32_t length = tokens_.stringAt(p)->length;
      // The content node is the string token without its first and last characters: a 5-character
      // token at 10 gives StringContent[11,14) inside String[10,15).
      const int content = newNode(docs().label("StringContent"), p + 1, p + length - 1, {});
      return newNode(state, p, p + length, {content});
    }
    // Failures are remembered per position, state and alternative index, so a retried alternative
    // fails without work.
    if (failures_.contains({p, state, k})) return -1;
    const char16_t c = text_[p];
    // No alternative can start on a closing bracket or a semicolon.
    if (c == u'}' || c == u']' || c == u')' || c == u';') {
      failures_.insert({p, state, k});
      return -1;
    }
    if (auto filter = patterns_.find(state); filter != patterns_.end()) {
      // The pre-filter sees the text from p up to the next semicolon, or to the end, and must
      // match at its start; a miss is remembered like any other failure.
      std::size_t end = text_.find(u';', static_cast<std::size_t>(p));
      if (end == std::u16string_view::npos) end = text_.size();
      const icu::UnicodeString window(text_.data() + p, static_cast<int32_t>(end - p));
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::RegexMatcher> matcher(filter->second->matcher(window, status));
      if (!matcher->lookingAt(status)) {
        failures_.insert({p, state, k});
        return -1;
      }
    }
    std::int32_t pos = p;
    std::vector<int> children;
    for (const GrammarItem& item : alternative) {
      bool ok = true;
      if (item.kind == ItemKind::kRun) {
        std::int32_t result = -2;
        // -2 stands for no remembered result. Entries are matched on the alternative's start p and
        // its state, not on pos, and the last match in the list wins.
        for (const auto& entry : run_memo_) {
          if (std::get<0>(entry) == p && std::get<1>(entry) == state) result = std::get<2>(entry);
        }
        if (result == -2) {
          result = run(item, pos);
          run_memo_.emplace_back(p, state, result);
        }
        ok = result >= 0;
        if (ok) pos = result;
      } else if (item.kind == ItemKind::kTerminal) {
        // A terminal must be the pre-token at pos with exactly the item's value, and pos then
        // moves past that token.
        const auto token = tokens_.terminalAt(pos);
        ok = token && token->value == item.terminal;
        if (ok) pos += token->length;
      } else {
        // Before the item's state is tried, a forbidden character at pos, or any excluded state
        // that parses at pos, fails the item; these lookahead parses also move bound_ and may add
        // nodes.
        if (!item.not_characters.empty() && pos < size() &&
            item.not_characters.find(text_[pos]) != std::u16string::npos) {
          ok = false;
        }
        for (LabelId excluded : item.not_states) {
          if (ok && subParse(excluded, pos) >= 0) ok = false;
        }
        if (ok) {
          const int n = subParse(item.state, pos);
          if (n >= 0) {
            children.push_back(n);
            pos = nodes_[n].stop;
          } else if (!item.opt) {
            ok = false;
          }
        }
      }
      if (!ok) {
        failures_.insert({p, state, k});
        return -1;
      }
    }
    const int node = newNode(state, p, pos, children);
    // Longest-match states are not stored, so each call compares their alternatives again; every
    // success clears run_memo_.
    if (!store_states_.contains(state)) success_[{p, state}] = node;
    run_memo_.clear();
    return node;
  }

  // A character run as described: keyword check, leading digit, delimiters and stops, allowed list.
  std::int32_t run(const GrammarItem& item, std::int32_t pos) const {
    if (item.run == RunKind::kSpace) return pos < size() && text_[pos] == u' ' ? pos + 1 : -1;
    std::vector<std::u16string> candidates;
    if (item.not_keywords != documents::kNoLabel) {
      const auto* list = docs().grammar().state(item.not_keywords);
      if (list && list->is_keyword_list) candidates = list->keywords;
    }
    const std::u16string delimiters = item.has_delimiters ? item.delimiters : std::u16string(u" ;(),:");
    std::int32_t i = pos;
    for (; i < size(); ++i) {
      const char16_t c = text_[i];
      std::vector<std::u16string> kept;
      // Keyword candidates are narrowed one character at a time and lose the matched character; a
      // fully matched candidate fails the run, so with the keyword "if" both "if" and "iffy" are
      // refused.
      for (const auto& candidate : candidates) {
        if (!candidate.empty() && candidate[0] == c) {
          if (candidate.size() == 1) return -1;
          kept.push_back(candidate.substr(1));
        }
      }
      candidates = kept;
      // A run that must not start with a digit fails on a leading '0' to '9'.
      if (i == pos && item.not_startswith && c >= u'0' && c <= u'9') return -1;
      if (delimiters.find(c) != std::u16string::npos || item.stop_characters.find(c) != std::u16string::npos)
        break;
      // An all-characters run goes on until a delimiter or stop character. Any other run also
      // stops at the first character whose root-locale lowercase form is not a single unit found
      // in run_characters.
      if (item.run == RunKind::kAll) continue;
      icu::UnicodeString lower(c);
      lower.toLower(icu::Locale::getRoot());
      if (lower.length() != 1 || item.run_characters.find(lower.charAt(0)) == std::u16string::npos) break;
    }
    // A run of no characters fails.
    return i > pos ? i : -1;
  }

  std::u16string_view text_;
  const PreTokenIndexes& tokens_;
  std::set<LabelId> store_states_;
  std::map<LabelId, std::unique_ptr<icu::RegexPattern>> patterns_;
  std::vector<Node> nodes_;
  std::map<std::pair<std::int32_t, LabelId>, int> success_;
  std::set<std::tuple<std::int32_t, LabelId, int>> failures_;
  std::vector<std::tuple<std::int32_t, LabelId, std::int32_t>> run_memo_;
  std::int32_t bound_ = 0;
};

std::string renderParsed(const Parser& parser, NodeId id) {
  const ParserNode& node = parser.node(id);
  std::string out =
      docs().labelName(node.label) + "[" + std::to_string(node.start) + "," + std::to_string(node.stop) + ")";
  if (node.child_count == 0) return out;
  out += '(';
  for (std::size_t i = 0; i < node.child_count; ++i)
    out += (i ? " " : "") + renderParsed(parser, parser.child(id, i));
  return out + ')';
}

// The Parser's top-level nodes are joined by " | " as parse joins its trees; an empty result from
// parseTopLevel becomes "(no parse)".
std::string parseWithParser(std::u16string_view text, const PreTokenIndexes& tokens) {
  Parser parser(text, tokens);
  const auto top = parser.parseTopLevel();
  if (!top) return "(no parse)";
  std::string out;
  for (NodeId id : *top) out += (out.empty() ? "" : " | ") + renderParsed(parser, id);
  return out;
}

}  // namespace

std::string referenceParse(std::u16string_view text, const PreTokenIndexes& tokens) {
  return ReferenceParser(text, tokens).parse();
}

std::string parserParse(std::u16string_view text, const PreTokenIndexes& tokens) {
  return parseWithParser(text, tokens);
}

}  // namespace tovi::frontend
