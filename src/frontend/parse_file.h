#pragma once
// One script file through the whole front end: preprocessing, pre-tokenizing, parsing,
// post-processing and annotation. The loader and tovi-script use it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "documents/documents.h"
#include "frontend/node_arena.h"
#include "frontend/parse_expectation.h"
#include "frontend/parse_node.h"
#include "frontend/preprocessor.h"

namespace tovi::frontend {

struct ParsedFile {
  std::u16string source;          // the file as written, decoded from UTF-8
  PreprocessedText preprocessed;  // the text all positions of the tree refer to, with its source map
  std::unique_ptr<NodeArena> arena = std::make_unique<NodeArena>();
  // The file tree: the first top-level node, post-processed and annotated. Null when the text does not
  // parse or holds no statement at all.
  ParseNode* tree = nullptr;
  // When the parse failed: the furthest position (in the preprocessed text) the parser reached.
  std::int32_t furthest_position = 0;
  // When the parse failed: what the parser tried at that position (terminals of the built-in grammar,
  // states by label).
  std::vector<ParseExpectation> expectations;
  // When the text parsed into more than one top-level node: where the first, the file tree, ends. The
  // text from there on is parsed but not used (a class declared after the first statement, ...); -1
  // otherwise.
  std::int32_t unparsed_from = -1;
  // When the parse failed because the text is longer than the parser can index, or nests deeper
  // than it follows (Parser::kMaxNesting).
  bool too_large = false;
  bool too_deep = false;

  bool ok() const { return tree != nullptr; }
  // Where the parse got stuck, in the source as written.
  SourceLocation failureLocation() const { return preprocessed.locate(source, furthest_position); }
  bool partlyUnparsed() const { return ok() && unparsed_from >= 0; }
  SourceLocation unparsedLocation() const { return preprocessed.locate(source, unparsed_from); }
};

ParsedFile parseFile(std::string_view utf8_source,
                     const documents::Documents& documents = documents::builtInDocuments());

}  // namespace tovi::frontend
