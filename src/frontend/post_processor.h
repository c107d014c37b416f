#pragma once
// Post-processing renames the last links of assignment-target chains (ValueIdentifier and friends) to
// their ...Reference labels, so the interpreter evaluates them as references instead of values. The
// result is a fresh tree of copies: the parser's nodes may be shared through its memo and stay as
// they are.

#include <span>
#include <vector>

#include "documents/documents.h"
#include "frontend/node_arena.h"

namespace tovi::frontend {

// Processed copies of the parser's top-level nodes (no rules in force, parentIsLast false), allocated
// in `arena`.
std::vector<ParseNode*> postProcess(std::span<ParseNode* const> nodes, NodeArena& arena,
                                    const documents::Documents& documents = documents::builtInDocuments());

// The same on a tree in which no node occurs twice (for example one already copied out of the parser's
// memo): labels change in place, and only a swapped sibling list gets a new array from `arena`. Saves
// a second copy of every node.
std::vector<ParseNode*> postProcessInPlace(
    std::span<ParseNode* const> nodes, NodeArena& arena,
    const documents::Documents& documents = documents::builtInDocuments());

}  // namespace tovi::frontend
