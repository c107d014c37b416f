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
#include "frontend/node_arena.h"
#include "frontend/parse_memo.h"
#include "frontend/pre_filters.h"
#include "frontend/pre_tokenizer.h"

namespace tovi::frontend {

// A node as the parser builds it: label, span [start, stop) and its children.
struct ParserNode {
  LabelId label;
  std::int32_t start;
  std::int32_t stop;
  std::int32_t first_child;  // index into the parser's child list
  std::int32_t child_count;
};

// Work counters, for benchmarks and tests that check how much the parser did.
struct ParserStatistics {
  std::size_t states_requested = 0;    // subParse calls
  std::size_t alternatives_tried = 0;  // subState calls that reached the items
  std::size_t items_tried = 0;
  std::size_t memo_hits = 0;  // success memo
  std::size_t failure_memo_hits = 0;
  std::size_t index_hits = 0;
  std::size_t prefilter_runs = 0;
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
  std::span<const NodeId> children(NodeId id) const {
    const ParserNode& n = nodes_[id];
    return {child_ids_.data() + n.first_child, static_cast<std::size_t>(n.child_count)};
  }

  std::int32_t stepBound() const { return step_bound_; }
  // The furthest position at which the parser tried an item: where a failing text stopped making sense.
  std::int32_t furthestPosition() const { return furthest_; }
  ParserStatistics statistics() const;

  // Copies a node and its subtree into `arena` as ParseNodes (shared memo nodes are copied per use).
  ParseNode* toParseNode(NodeId id, NodeArena& arena) const;

 private:
  struct RunMemoEntry {
    std::int32_t start;
    LabelId state;
    std::int32_t result;
  };

  NodeId subState(const documents::Alternative& alternative, std::int32_t position, LabelId state,
                  std::uint32_t alternative_index);
  NodeId indexHit(LabelId state, std::int32_t position);
  // The end of a run item (memoised per alternative start and state), or -1.
  std::int32_t runItem(const documents::GrammarItem& item, std::int32_t alternative_start, LabelId state,
                       std::int32_t position);
  bool terminalAt(const std::u16string& terminal, std::int32_t position, std::int32_t& end) const;
  NodeId newNode(LabelId label, std::int32_t start, std::int32_t stop, std::span<const NodeId> children);
  const CharacterRun& characterRun(const documents::GrammarItem& item);
  bool isSkipCharacter(std::int32_t position) const;

  std::u16string_view text_;
  std::int32_t size_;
  const PreTokenIndexes& tokens_;
  const documents::Documents& documents_;
  const documents::Grammar& grammar_;

  // Label ids with a role in the parser.
  std::vector<std::uint8_t> longest_match_;  // by label id
  LabelId identifier_;
  LabelId white_space_;
  LabelId string_;
  LabelId string_content_;

  PreFilters pre_filters_;
  ParseMemo memo_;
  std::vector<RunMemoEntry> run_memo_;
  std::int32_t step_bound_ = 0;
  std::int32_t furthest_ = 0;

  std::vector<ParserNode> nodes_;
  std::vector<NodeId> child_ids_;
  std::vector<NodeId> child_stack_;                  // children of the alternatives in progress
  std::vector<std::unique_ptr<CharacterRun>> runs_;  // by item, made on first use
  std::vector<const documents::GrammarItem*> run_items_;

  ParserStatistics statistics_;
};

// Parses a preprocessed text (`parse`): the top-level nodes after post-processing, allocated in
// `arena`, or nothing. `furthest` (optional) receives the furthest position the parser reached.
std::optional<std::vector<ParseNode*>> parse(
    std::u16string_view text, const PreTokenIndexes& tokens, NodeArena& arena,
    const documents::Documents& documents = documents::builtInDocuments(), std::int32_t* furthest = nullptr);

}  // namespace tovi::frontend
