#pragma once
// Hand-built trees for the post-processing and annotation tests, written in a small notation:
//   Label                 a node without children and without text
//   Label:"text"          a leaf covering "text", appended to the tree's source text
//   Label(child child)    a node spanning its children
// renderTree prints labels only, in the same notation.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "documents/documents.h"
#include "frontend/node_arena.h"

namespace tovi::frontend::testing {

struct NotationTree {
  NodeArena arena;
  std::u16string source;
  ParseNode* root = nullptr;
};

class NotationReader {
 public:
  NotationReader(std::string_view text, const documents::Documents& documents, NotationTree& tree)
      : text_(text), documents_(documents), tree_(tree) {}

  ParseNode* node() {
    skipSpaces();
    std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    const std::string name(text_.substr(start, pos_ - start));
    const LabelId label = documents_.label(name);
    EXPECT_NE(label, documents::kNoLabel) << "unknown label " << name;
    const auto here = static_cast<std::int32_t>(tree_.source.size());
    ParseNode* node = tree_.arena.newNode(label, here, here);
    if (pos_ < text_.size() && text_[pos_] == ':') {
      pos_ += 2;  // :"
      const std::size_t end = text_.find('"', pos_);
      for (char c : text_.substr(pos_, end - pos_)) tree_.source.push_back(static_cast<char16_t>(c));
      pos_ = end + 1;
    } else if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      std::vector<ParseNode*> children;
      for (skipSpaces(); text_[pos_] != ')'; skipSpaces()) children.push_back(this->node());
      ++pos_;
      node->setChildren(tree_.arena.copyChildren(children));
    }
    node->stop_index = static_cast<std::int32_t>(tree_.source.size());
    return node;
  }

 private:
  void skipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  const documents::Documents& documents_;
  NotationTree& tree_;
};

inline std::unique_ptr<NotationTree> buildTree(
    std::string_view notation, const documents::Documents& documents = documents::builtInDocuments()) {
  auto tree = std::make_unique<NotationTree>();
  tree->root = NotationReader(notation, documents, *tree).node();
  return tree;
}

// With `source`, leaves print their text too: Label:"text".
inline std::string renderTree(const ParseNode& node,
                              const documents::Documents& documents = documents::builtInDocuments(),
                              std::u16string_view source = {}) {
  std::string out = documents.labelName(node.label);
  if (!node.hasChildren()) {
    if (source.empty()) return out;
    out += ":\"";
    for (std::int32_t i = node.start_index; i < node.stop_index; ++i) out += static_cast<char>(source.at(i));
    return out + '"';
  }
  out += '(';
  for (std::size_t i = 0; i < node.children().size(); ++i) {
    if (i > 0) out += ' ';
    out += renderTree(*node.children()[i], documents, source);
  }
  return out + ')';
}

// The nodes with this label in the subtree, in document order.
inline void collect(ParseNode& node, LabelId label, std::vector<ParseNode*>& found) {
  if (node.label == label) found.push_back(&node);
  for (ParseNode* child : node.children()) collect(*child, label, found);
}
inline std::vector<ParseNode*> findAll(
    ParseNode& root, std::string_view label,
    const documents::Documents& documents = documents::builtInDocuments()) {
  std::vector<ParseNode*> found;
  collect(root, documents.label(label), found);
  return found;
}

}  // namespace tovi::frontend::testing
