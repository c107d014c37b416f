#pragma once
// The links of member, index and call chains ("$a->b['c']->d()"), as the engine needs to tell them
// apart: where a chain reads, stores or calls.

#include "documents/documents.h"
#include "frontend/parse_node.h"

namespace tovi::interpreter {

class ChainLinks {
 public:
  explicit ChainLinks(const documents::Documents& documents);

  // The first link of a chain: a name or value, then optionally one access.
  bool isChainStart(const frontend::ParseNode& node) const { return node.label == chain_start_; }
  // An access that reads ("$a->b", "$a['b']") or one that is a store target ("$a->b = 1").
  bool isReadAccess(const frontend::ParseNode& node) const { return node.label == read_access_; }
  bool isStoreAccess(const frontend::ParseNode& node) const { return node.label == store_access_; }
  // A call link ("(...)" after an access).
  bool isCall(const frontend::ParseNode& node) const { return node.label == call_; }
  // Whether the rest of a chain from this link on ends in a call ("->f()", "->a->f()").
  bool endsInCall(const frontend::ParseNode* link) const;

 private:
  documents::LabelId chain_start_;
  documents::LabelId read_access_;
  documents::LabelId store_access_;
  documents::LabelId call_;
  documents::LabelId continuation_;
};

}  // namespace tovi::interpreter
