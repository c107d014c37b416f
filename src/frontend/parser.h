#pragma once
// The grammar-driven parser: backtracking recursive descent over the characters of one preprocessed
// file. States try their alternatives in order and the first that succeeds wins, except the
// longest-match states, which try all and keep the longest. A success memo, a failure memo, a run memo
// and the step bound (a position below which nothing is tried, never restored on backtracking) shape
// which texts parse and into which trees, so they are kept exactly, not as an optimisation that may
// be dropped.
//
// Nodes are kept compact while parsing (many are built on paths that fail); the tree that the parse
// returns is copied into ParseNodes and post-processed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "documents/documents.h"
#include "frontend/character_run.h"
#include "frontend/chunked_vector.h"
#include "frontend/node_arena.h"
#include "frontend/parse_expectation.h"
#include "frontend/parse_memo.h"
#include "frontend/pre_filters.h"
#include "frontend/pre_tokenizer.h"

namespace tovi::frontend {

// A node as the parser builds it: label, span [start, stop) and the number of its children, whose ids
// follow those of the nodes built before it in the parser's child list.
struct ParserNode {
  LabelId label;
  std::uint16_t child_count : 15;  // at most the number of items of an alternative
  // Its one child is the node built just before it (as along most chains of single children), which
  // the child list then leaves out.
  std::uint16_t child_before : 1;
  std::int32_t start;
  std::int32_t stop;
};

// Work counters, for benchmarks and tests that check how much the parser did.
struct ParserStatistics {
  std::size_t states_requested = 0;    // subParse calls
  std::size_t alternatives_tried = 0;  // alternatives whose items were tried
  std::size_t items_tried = 0;
  std::size_t memo_hits = 0;  // success memo
  std::size_t failure_memo_hits = 0;
  std::size_t index_hits = 0;
  std::size_t prefilter_runs = 0;  // pre-filters that needed the regular expression
  std::size_t nodes_built = 0;
  std::size_t memo_entries = 0;
  std::size_t memory_bytes = 0;  // memo, nodes and child lists at the end of the parse
};

class Parser {
 public:
  // `text` is the preprocessed text and `tokens` its pre-tokenizer indexes; both must outlive the
  // parser, as must `documents` (whose grammar is parsed with).
  Parser(std::u16string_view text, const PreTokenIndexes& tokens,
         const documents::Documents& documents = documents::builtInDocuments());
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The top-level loop: the start states from position 0 until the text is covered. The top-level
  // nodes (not post-processed), or nothing when the text does not parse.
  std::optional<std::vector<NodeId>> parseTopLevel();

  // One state at one position (the parser's `subParse`): its node, or kNoNode.
  NodeId subParse(LabelId state, std::int32_t position);

  const ParserNode& node(NodeId id) const { return nodes_[id]; }
  NodeId child(NodeId id, std::size_t index) const {
    return nodes_[id].child_before ? id - 1 : child_ids_[firstChild(id) + index];
  }

  std::int32_t stepBound() const { return step_bound_; }
  // A text longer than the memo can key (ParseMemo::maxPositions) is not parsed at all.
  bool tooLarge() const { return too_large_; }
  // The parse was abandoned because states nested deeper than kMaxNesting.
  bool tooDeep() const { return too_deep_; }

  // Nested state requests allowed before a parse is abandoned: each level costs a few hundred bytes
  // of stack here and in the passes over the tree, so parse on a deep stack (runDeep).
  static constexpr int kMaxNesting = 200000;
  // The furthest position at which the parser tried an item: where a failing text stopped making sense.
  std::int32_t furthestPosition() const { return furthest_; }
  // What was tried at the furthest position, in the order tried (repeats included, at most
  // kMaxExpectations): what the grammar would have accepted where the text stopped making sense.
  const std::vector<ParseExpectation>& expectations() const { return expectations_; }
  static constexpr std::size_t kMaxExpectations = 1024;
  ParserStatistics statistics() const;

  // Frees the memo and the run memo, which a finished parse no longer needs; the nodes stay.
  void releaseMemo();

  // Copies a node and its subtree into `arena` as ParseNodes (shared memo nodes are copied per use).
  ParseNode* toParseNode(NodeId id, NodeArena& arena) const;

  // The trees of the top-level nodes as ParseNodes in `arena`, as toParseNode copies them, while the
  // parser's nodes are freed behind the copying, so that the two never exist side by side in full.
  // The parser holds no nodes afterwards.
  std::vector<ParseNode*> moveTreesInto(std::span<const NodeId> top, NodeArena& arena);

 private:
  struct RunMemoEntry {
    std::int32_t start;
    LabelId state;
    std::int32_t result;
  };

  NodeId parseState(LabelId state, std::int32_t position);
  NodeId tryAlternative(const documents::Alternative& alternative, std::int32_t position, LabelId state,
                        bool& recorded);
  NodeId indexHit(LabelId state, std::int32_t position);
  // The end of a run item (memoised per alternative start and state), or -1.
  std::int32_t runItem(const documents::GrammarItem& item, std::int32_t alternative_start, LabelId state,
                       std::int32_t position);
  // Whether the terminal index has exactly this terminal at the position (it then covers its length).
  bool terminalAt(const std::u16string& terminal, std::int32_t position) const;
  NodeId newNode(LabelId label, std::int32_t start, std::int32_t stop, std::span<const NodeId> children);
  // Where a node's children begin in child_ids_. Only the conversion and the tests ask, never the
  // parse itself, so it is kept for every kCheckpointNodes-th node and summed up from there.
  std::size_t firstChild(NodeId id) const;
  // The number of a node's children in the child list.
  static std::size_t listedChildren(const ParserNode& node) {
    return node.child_before ? 0 : node.child_count;
  }
  static constexpr std::size_t kCheckpointNodes = 16;
  const CharacterRun& characterRun(const documents::GrammarItem& item);
  bool isSkipCharacter(std::int32_t position) const;
  // Moves the furthest position to `at` if it lies beyond, and notes what is tried there.
  void reach(std::int32_t at, const documents::GrammarItem& item, LabelId state) {
    if (at < furthest_) return;
    if (at > furthest_) {
      furthest_ = at;
      expectations_.clear();
    }
    if (expectations_.size() == kMaxExpectations) return;
    if (item.kind == documents::ItemKind::kTerminal) {
      expectations_.push_back({&item.terminal, documents::kNoLabel});
    } else {
      expectations_.push_back({nullptr, item.kind == documents::ItemKind::kRun ? state : item.state});
    }
  }

  std::u16string_view text_;
  std::int32_t size_;
  const PreTokenIndexes& tokens_;
  const documents::Grammar& grammar_;

  // Label ids with a role in the parser.
  std::vector<std::uint8_t> longest_match_;     // by label id
  std::vector<std::uint8_t> single_run_state_;  // by label id: the state has exactly one run item
  LabelId identifier_;
  LabelId white_space_;
  LabelId string_;
  LabelId string_content_;

  PreFilters pre_filters_;
  ParseMemo memo_;
  bool too_large_;
  bool too_deep_ = false;
  int depth_ = 0;
  std::vector<RunMemoEntry> run_memo_;
  std::int32_t step_bound_ = 0;
  std::int32_t furthest_ = 0;
  std::vector<ParseExpectation> expectations_;

  ChunkedVector<ParserNode> nodes_;
  ChunkedVector<NodeId> child_ids_;
  std::vector<std::uint32_t> child_checkpoints_;     // firstChild of every kCheckpointNodes-th node
  std::vector<NodeId> child_stack_;                  // children of the alternatives in progress
  std::vector<std::unique_ptr<CharacterRun>> runs_;  // by item, made on first use
  std::vector<const documents::GrammarItem*> run_items_;

  ParserStatistics statistics_;
};

struct ParseReport {
  std::int32_t furthest_position = 0;          // the furthest position the parser reached
  std::vector<ParseExpectation> expectations;  // what was tried there (Parser::expectations)
  // Where the first top-level node ends when the text parsed into more than one: the rest of the text
  // forms further top-level nodes; -1 otherwise.
  std::int32_t first_node_stop = -1;
  bool too_large = false;       // the text exceeds what the parser can index
  bool too_deep = false;        // the text nests deeper than Parser::kMaxNesting
  ParserStatistics statistics;  // the parser's work, taken before its memo is freed
};

// Parses a preprocessed text (`parse`): the top-level nodes after post-processing, allocated in
// `arena`, or nothing when the text does not parse.
std::optional<std::vector<ParseNode*>> parse(
    std::u16string_view text, const PreTokenIndexes& tokens, NodeArena& arena,
    const documents::Documents& documents = documents::builtInDocuments(), ParseReport* report = nullptr);

}  // namespace tovi::frontend
