#pragma once
// A parse tree in its JSON form, as `tovi-script tree` prints it: per node "label", "start_index",
// "stop_index", "sub_parse_objects", and "text_value" on leaves. The program node has no positions.

#include <iosfwd>
#include <string>

#include "documents/labels.h"
#include "frontend/parse_node.h"

namespace tovi::frontend {

struct TreeJsonOptions {
  int indent = -1;  // -1: compact, one line
};

void writeTreeJson(std::ostream& out, const ParseNode& root, const documents::Labels& labels,
                   const TreeJsonOptions& options = {});
std::string treeJson(const ParseNode& root, const documents::Labels& labels,
                     const TreeJsonOptions& options = {});

}  // namespace tovi::frontend
