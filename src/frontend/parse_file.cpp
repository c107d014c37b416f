#include "frontend/parse_file.h"

#include "frontend/annotator.h"
#include "frontend/parser.h"
#include "frontend/pre_tokenizer.h"

namespace tovi::frontend {

ParsedFile parseFile(std::string_view utf8_source, const documents::Documents& documents) {
  ParsedFile file;
  file.source = fromUtf8(utf8_source);
  file.preprocessed = preprocess(file.source);
  const std::u16string_view text = file.preprocessed.text;
  const PreTokenIndexes tokens(text);
  auto nodes = parse(text, tokens, *file.arena, documents, &file.furthest_position);
  if (!nodes || nodes->empty()) return file;
  file.tree = nodes->front();
  Annotator(text, *file.arena, documents).annotate(*file.tree);
  return file;
}

}  // namespace tovi::frontend
