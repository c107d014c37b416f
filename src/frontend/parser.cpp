#include "frontend/parser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "frontend/post_processor.h"

namespace tovi::frontend {
namespace {

// States for which every alternative is tried and the longest node wins; they are never memoised.
constexpr std::string_view kLongestMatchStates[] = {"ValueObjectDereferenceWrap", "ValueDereferenceWrap",
                                                    "FollowingObjectFunctionCall",
                                                    "ValueDereferenceContinue"};

}  // namespace

Parser::Parser(std::u16string_view text, const PreTokenIndexes& tokens, const documents::Documents& documents)
    : text_(text),
      size_(static_cast<std::int32_t>(text.size())),
      tokens_(tokens),
      grammar_(documents.grammar()),
      longest_match_(documents.labels().size(), 0),
      single_run_state_(documents.labels().size(), 0),
      identifier_(documents.label("Identifier")),
      white_space_(documents.label("WhiteSpace")),
      string_(documents.label("String")),
      string_content_(documents.label("StringContent")),
      pre_filters_(documents.labels(), text),
      memo_(documents.labels().size(), text.size()),
      too_large_(text.size() > ParseMemo::maxPositions(documents.labels().size())) {
  for (std::string_view name : kLongestMatchStates) {
    const LabelId id = documents.label(name);
    if (id != documents::kNoLabel) longest_match_[id] = 1;
  }
  for (const documents::GrammarState& state : grammar_.states()) {
    int run_count = 0;
    for (const documents::Alternative& alternative : state.alternatives) {
      for (const documents::GrammarItem& item : alternative) {
        if (item.kind != documents::ItemKind::kRun) continue;
        ++run_count;
        run_items_.push_back(&item);
        runs_.push_back(std::make_unique<CharacterRun>(item, grammar_));
      }
    }
    // With one run in the state, the run memo can only repeat what the run itself would answer.
    if (run_count == 1 && state.id < single_run_state_.size()) single_run_state_[state.id] = 1;
  }
}

Parser::~Parser() = default;

std::optional<std::vector<NodeId>> Parser::parseTopLevel() {
  if (too_large_) return std::nullopt;
  std::vector<NodeId> result;
  std::int32_t position = 0;
  while (position < size_) {
    const std::int32_t round_start = position;
    NodeId last = kNoNode;
    for (LabelId start_state : grammar_.startStates()) {
      last = subParse(start_state, position);
      if (last != kNoNode) {
        result.push_back(last);
        position = nodes_[last].stop;
      }
    }
    // A start state that matches without consuming would repeat for ever; no built-in state can.
    if (last == kNoNode || position == round_start || too_deep_) return std::nullopt;
  }
  return result;
}

NodeId Parser::subParse(LabelId state, std::int32_t position) {
  ++statistics_.states_requested;
  if (too_deep_ || depth_ >= kMaxNesting) {
    too_deep_ = true;  // abandons the parse: every open request fails from here on
    return kNoNode;
  }
  ++depth_;
  const NodeId node = parseState(state, position);
  --depth_;
  return node;
}

// Everything that depends only on the state and the position (the memos, the indexes, the skip
// characters, the pre-filter) is looked up once per request, not once per alternative: a request can
// not reach the same state at the same position again before it returns (that would be left
// recursion, which the step bound blocks or the nesting limit ends), so the answers cannot change
// while its alternatives run. For the same reason the failed alternatives are recorded together when
// the request ends.
NodeId Parser::parseState(LabelId state, std::int32_t position) {
  if (position >= size_ || position < step_bound_ || too_large_) return kNoNode;
  const documents::GrammarState* definition = grammar_.state(state);
  const bool longest = longest_match_[state] != 0;
  NodeId best = kNoNode;
  if (definition && !definition->is_keyword_list && !definition->alternatives.empty()) {
    const ParseMemo::Entry known = memo_.find(position, state);
    if (NodeId node = known.node(); node != kNoNode) {
      ++statistics_.memo_hits;
      run_memo_.clear();
      step_bound_ = position;  // memoised states are never longest-match states
      return node;
    }
    if (NodeId node = indexHit(state, position); node != kNoNode) {
      ++statistics_.index_hits;
      run_memo_.clear();
      if (longest) {
        step_bound_ = nodes_[node].stop;
      } else {
        step_bound_ = position;
      }
      return node;
    }
    // Failures that depend on nothing but the text here (skip characters, pre-filters, a first item
    // that reads the text directly) come out the same whenever they are tried again, so they are not
    // recorded: the failure memo would only answer what one more test answers anyway.
    const bool open =
        !isSkipCharacter(position) && !(pre_filters_.has(state) && !pre_filters_.admits(state, position));
    const auto& alternatives = definition->alternatives;
    std::uint32_t failed_now = 0;  // alternatives below ParseMemo::kAlternativeBits that failed here
    for (std::uint32_t k = 0; k < alternatives.size() && open; ++k) {
      if (memo_.failed(known, position, state, k)) {
        ++statistics_.failure_memo_hits;
        continue;
      }
      // Most alternatives fail on a first terminal that is not there; that needs no bookkeeping.
      const documents::Alternative& alternative = alternatives[k];
      if (!alternative.empty() && alternative.front().kind == documents::ItemKind::kTerminal &&
          !terminalAt(alternative.front().terminal, position)) {
        ++statistics_.items_tried;
        reach(position, alternative.front(), state);
        continue;
      }
      bool recorded = false;
      const NodeId node = tryAlternative(alternative, position, state, recorded);
      if (node == kNoNode) {
        if (recorded) {
          if (k < ParseMemo::kAlternativeBits) {
            failed_now |= 1u << k;
          } else {
            memo_.setFailed(position, state, k);
          }
        }
        continue;
      }
      if (!longest) {
        memo_.setSuccess(position, state, node);
        step_bound_ = position;
        return node;
      }
      // On equal ends the earliest alternative wins.
      if (best == kNoNode || nodes_[node].stop > nodes_[best].stop) best = node;
    }
    if (failed_now != 0) memo_.addFailures(position, state, failed_now);
  }
  if (longest) {
    if (best != kNoNode) step_bound_ = nodes_[best].stop;
    return best;
  }
  step_bound_ = -1;
  return kNoNode;
}

// One alternative's items from `position`. `recorded` tells the caller whether a failure belongs in
// the failure memo (it does not when the first item failed on the text alone).
NodeId Parser::tryAlternative(const documents::Alternative& alternative, std::int32_t position, LabelId state,
                              bool& recorded) {
  ++statistics_.alternatives_tried;
  const std::size_t mark = child_stack_.size();
  std::int32_t at = position;
  bool failed = false;
  bool failed_first_item_purely = false;
  for (const documents::GrammarItem& item : alternative) {
    ++statistics_.items_tried;
    const bool first_item = &item == &alternative.front();
    reach(at, item, state);
    switch (item.kind) {
      case documents::ItemKind::kRun: {
        const std::int32_t end = runItem(item, position, state, at);
        if (end >= 0) {
          at = end;
        } else {
          failed = true;
          failed_first_item_purely = first_item && single_run_state_[state];
        }
        break;
      }
      case documents::ItemKind::kTerminal: {
        if (terminalAt(item.terminal, at)) {
          at += static_cast<std::int32_t>(item.terminal.size());
        } else {
          failed = true;
          failed_first_item_purely = first_item;
        }
        break;
      }
      case documents::ItemKind::kNonTerminal: {
        if (!item.not_characters.empty() && at < size_ &&
            item.not_characters.find(text_[at]) != std::u16string::npos) {
          failed = true;
          failed_first_item_purely = first_item;
          break;
        }
        for (LabelId excluded : item.not_states) {
          if (subParse(excluded, at) != kNoNode) {
            failed = true;
            break;
          }
        }
        if (failed) break;
        const NodeId child = subParse(item.state, at);
        if (child != kNoNode) {
          child_stack_.push_back(child);
          at = nodes_[child].stop;
        } else if (!item.opt) {
          failed = true;
        }
        break;
      }
    }
    if (failed) break;
  }
  if (failed) {
    child_stack_.resize(mark);
    recorded = !failed_first_item_purely;
    return kNoNode;
  }

  const NodeId node = newNode(
      state, position, at, std::span<const NodeId>(child_stack_.data() + mark, child_stack_.size() - mark));
  child_stack_.resize(mark);
  run_memo_.clear();
  return node;
}

// Names, white space and string literals come from the pre-tokenizer. These nodes are made afresh on
// every hit and never memoised.
NodeId Parser::indexHit(LabelId state, std::int32_t position) {
  if (state == identifier_) {
    const std::int32_t length = tokens_.identifierLength(position);
    return length > 0 ? newNode(state, position, position + length, {}) : kNoNode;
  }
  if (state == white_space_) {
    return tokens_.hasWhiteSpace(position) ? newNode(state, position, position + 1, {}) : kNoNode;
  }
  if (state == string_) {
    const std::int32_t length = tokens_.stringLength(position);
    if (length == 0) return kNoNode;
    const NodeId content = newNode(string_content_, position + 1, position + length - 1, {});
    return newNode(state, position, position + length, std::span<const NodeId>(&content, 1));
  }
  return kNoNode;
}

std::int32_t Parser::runItem(const documents::GrammarItem& item, std::int32_t alternative_start,
                             LabelId state, std::int32_t position) {
  for (const RunMemoEntry& entry : run_memo_) {
    if (entry.start == alternative_start && entry.state == state) return entry.result;
  }
  const std::int32_t end = characterRun(item).match(text_, position);
  run_memo_.push_back({alternative_start, state, end});
  return end;
}

bool Parser::terminalAt(const std::u16string& terminal, std::int32_t position) const {
  if (position >= size_) return false;
  const std::int32_t length = tokens_.terminalLength(position);
  return length > 0 && static_cast<std::size_t>(length) == terminal.size() &&
         text_.compare(static_cast<std::size_t>(position), terminal.size(), terminal) == 0;
}

bool Parser::isSkipCharacter(std::int32_t position) const {
  const char16_t c = text_[position];
  return c == u'}' || c == u']' || c == u')' || c == u';';
}

NodeId Parser::newNode(LabelId label, std::int32_t start, std::int32_t stop,
                       std::span<const NodeId> children) {
  ++statistics_.nodes_built;
  const std::size_t id = nodes_.size();
  if (id % kCheckpointNodes == 0) child_checkpoints_.push_back(static_cast<std::uint32_t>(child_ids_.size()));
  const bool child_before = children.size() == 1 && children[0] == static_cast<NodeId>(id) - 1;
  if (!child_before) {
    for (NodeId child : children) child_ids_.push_back(child);
  }
  nodes_.push_back({label, static_cast<std::uint16_t>(children.size()), child_before, start, stop});
  return static_cast<NodeId>(id);
}

std::size_t Parser::firstChild(NodeId id) const {
  const auto index = static_cast<std::size_t>(id);
  std::size_t first = child_checkpoints_[index / kCheckpointNodes];
  for (std::size_t before = index - index % kCheckpointNodes; before < index; ++before) {
    first += listedChildren(nodes_[before]);
  }
  return first;
}

const CharacterRun& Parser::characterRun(const documents::GrammarItem& item) {
  for (std::size_t i = 0; i < run_items_.size(); ++i) {
    if (run_items_[i] == &item) return *runs_[i];
  }
  // Items belong to the grammar the parser was made with, so every run item is known.
  run_items_.push_back(&item);
  runs_.push_back(std::make_unique<CharacterRun>(item, grammar_));
  return *runs_.back();
}

ParserStatistics Parser::statistics() const {
  ParserStatistics result = statistics_;
  result.prefilter_runs = pre_filters_.patternRuns();
  result.memo_entries = memo_.size();
  result.memory_bytes = memo_.memoryBytes() + nodes_.memoryBytes() + child_ids_.memoryBytes() +
                        child_checkpoints_.capacity() * sizeof(std::uint32_t) +
                        child_stack_.capacity() * sizeof(NodeId);
  return result;
}

void Parser::releaseMemo() {
  memo_.release();
  run_memo_ = {};
  child_stack_ = {};
}

ParseNode* Parser::toParseNode(NodeId id, NodeArena& arena) const {
  const ParserNode& source = nodes_[id];
  ParseNode* node = arena.newNode(source.label, source.start, source.stop);
  const std::span<ParseNode*> children = arena.newChildren(*node, source.child_count);
  for (std::size_t i = 0; i < children.size(); ++i) children[i] = toParseNode(child(id, i), arena);
  return node;
}

namespace {

// A further copy of a converted subtree, for a node that more than one parent uses.
ParseNode* copySubtree(const ParseNode& node, NodeArena& arena) {
  ParseNode* copy = arena.newNode(node.label, node.start_index, node.stop_index);
  const std::span<ParseNode* const> children = node.children();
  const std::span<ParseNode*> copies = arena.newChildren(*copy, children.size());
  for (std::size_t i = 0; i < children.size(); ++i) copies[i] = copySubtree(*children[i], arena);
  return copy;
}

}  // namespace

// Children are built before their parents, so converting in the order of the node ids finds every
// child converted already, and the parser's storage below the current id is never read again, except
// for the converted nodes still waiting for a parent, which are carried over when their chunk goes.
std::vector<ParseNode*> Parser::moveTreesInto(std::span<const NodeId> top, NodeArena& arena) {
  static_assert(std::is_trivially_copyable_v<ParserNode>);
  // Uses of each node by reachable parents and the top-level list; kMany keeps the original for good
  // and copies it for every use.
  constexpr std::uint8_t kMany = 255;
  // Parents come after their children, so one sweep from the newest node down counts every use of a
  // reachable node before its own children are counted (once, however often it is used).
  std::vector<std::uint8_t> uses(nodes_.size(), 0);
  const auto use = [&](NodeId id) {
    if (uses[id] != kMany) ++uses[id];
  };
  for (NodeId id : top) use(id);
  for (std::size_t id = nodes_.size(), end_of_children = child_ids_.size(); id-- > 0;) {
    const std::size_t first_child = end_of_children - listedChildren(nodes_[id]);
    if (uses[id] != 0) {
      if (nodes_[id].child_before) use(static_cast<NodeId>(id) - 1);
      for (std::size_t c = first_child; c < end_of_children; ++c) use(child_ids_[c]);
    }
    end_of_children = first_child;
  }
  // A converted node is written over its parser node's span while that node's chunk lives (the child
  // counts stay: they are summed up to find children).
  static_assert(offsetof(ParserNode, stop) + sizeof(ParserNode::stop) - offsetof(ParserNode, start) >=
                sizeof(ParseNode*));
  const auto store = [&](NodeId id, ParseNode* node) { std::memcpy(&nodes_[id].start, &node, sizeof node); };
  const auto stored = [&](NodeId id) {
    ParseNode* node = nullptr;
    std::memcpy(&node, &nodes_[id].start, sizeof node);
    return node;
  };
  std::unordered_map<NodeId, ParseNode*> carried;  // converted nodes whose chunk is gone
  const auto take = [&](NodeId id) {
    ParseNode* node = nodes_.holds(id) ? stored(id) : carried.at(id);
    if (uses[id] == kMany || --uses[id] != 0) return copySubtree(*node, arena);
    if (!nodes_.holds(id)) carried.erase(id);
    return node;
  };

  const std::size_t count = nodes_.size();
  constexpr std::size_t kChunk = decltype(nodes_)::kChunkSize;
  std::size_t next_child = 0;  // firstChild of the node at hand
  for (std::size_t id = 0; id < count; ++id) {
    const ParserNode source = nodes_[id];
    const std::size_t first_child = next_child;
    next_child += listedChildren(source);
    if (uses[id] != 0) {
      ParseNode* node = arena.newNode(source.label, source.start, source.stop);
      const std::span<ParseNode*> children = arena.newChildren(*node, source.child_count);
      for (std::size_t i = 0; i < children.size(); ++i) {
        children[i] = take(source.child_before ? static_cast<NodeId>(id) - 1 : child_ids_[first_child + i]);
      }
      child_ids_.releaseBelow(first_child);
      store(static_cast<NodeId>(id), node);
    }
    if ((id + 1) % kChunk == 0) {
      for (std::size_t waiting = id + 1 - kChunk; waiting <= id; ++waiting) {
        if (uses[waiting] != 0)
          carried.emplace(static_cast<NodeId>(waiting), stored(static_cast<NodeId>(waiting)));
      }
      nodes_.releaseBelow(id + 1);
    }
  }
  std::vector<ParseNode*> result;
  result.reserve(top.size());
  for (NodeId id : top) result.push_back(take(id));
  nodes_.clear();
  child_ids_.clear();
  child_checkpoints_ = {};
  return result;
}

std::optional<std::vector<ParseNode*>> parse(std::u16string_view text, const PreTokenIndexes& tokens,
                                             NodeArena& arena, const documents::Documents& documents,
                                             ParseReport* report) {
  std::vector<ParseNode*> nodes;
  {
    // The parser's tables go before its nodes are converted, and its nodes go while they are, so
    // the three never add up. The converted trees share no node, so post-processing can rename them
    // in place.
    Parser parser(text, tokens, documents);
    const std::optional<std::vector<NodeId>> top = parser.parseTopLevel();
    if (report) {
      report->furthest_position = parser.furthestPosition();
      report->expectations = parser.expectations();
      if (top && top->size() > 1) report->first_node_stop = parser.node(top->front()).stop;
      report->too_large = parser.tooLarge();
      report->too_deep = parser.tooDeep();
      report->statistics = parser.statistics();
    }
    if (!top) return std::nullopt;
    parser.releaseMemo();
    nodes = parser.moveTreesInto(*top, arena);
  }
  return postProcessInPlace(nodes, arena, documents);
}

}  // namespace tovi::frontend
