/*
 * Runs one UTF-8 script through the front end into a ParsedFile: it decodes and preprocesses the
 * text, then, inside runDeep, pre-tokenizes, parses into the file's arena and annotates the first
 * top-level node, with failure details taken from the parser's report.
 */
#include "frontend/parse_file.h"

#include <optional>
#include <vector>

#include "frontend/annotator.h"
#include "frontend/deep_stack.h"
#include "frontend/parser.h"
#include "frontend/pre_tokenizer.h"

namespace tovi::frontend {

ParsedFile parseFile(std::string_view utf8_source, const documents::Documents& documents) {
  ParsedFile file;
  file.source = fromUtf8(utf8_source);
  file.preprocessed = preprocess(file.source);
  // Parsing, post-processing and annotation all recurse as deep as the text nests.
  runDeep([&] {
    const std::u16string_view text = file.preprocessed.text;
    ParseReport report;
    std::optional<std::vector<ParseNode*>> nodes;
    {
      // The indexes go before annotation allocates.
      const PreTokenIndexes tokens(text);
      nodes = parse(text, tokens, *file.arena, documents, &report);
    }
    file.furthest_position = report.furthest_position;
    file.too_large = report.too_large;
    file.too_deep = report.too_deep;
    // Expectations are kept only for a failed parse, so a successful parse leaves them empty.
    if (!nodes) file.expectations = std::move(report.expectations);
    if (!nodes || nodes->empty()) return;
    // parse fills first_node_stop only when more than one top-level node came out.
    file.unparsed_from = report.first_node_stop;
    file.tree = nodes->front();
    Annotator(text, *file.arena, documents).annotate(*file.tree);
  });
  return file;
}

}  // namespace tovi::frontend
