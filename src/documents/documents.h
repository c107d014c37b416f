#pragma once
// The three built-in documents, loaded and interned once per process. Label ids are shared by all
// three, so a parse node's label id indexes the grammar, the interpretation definition and the
// post-processing rules alike.

#include <memory>
#include <string_view>

#include "documents/grammar.h"
#include "documents/interpretation_definition.h"
#include "documents/labels.h"
#include "documents/post_processing_definition.h"
#include "platform/result.h"

namespace tovi::documents {

class Documents {
 public:
  const Labels& labels() const { return labels_; }
  const Grammar& grammar() const { return grammar_; }
  const InterpretationDefinition& interpretation() const { return interpretation_; }
  const PostProcessingDefinition& postProcessing() const { return post_processing_; }

  // Shorthands through the shared label table.
  LabelId label(std::string_view name) const { return labels_.find(name); }
  const std::string& labelName(LabelId id) const { return labels_.name(id); }

 private:
  friend class DocumentLoader;
  Labels labels_;
  Grammar grammar_;
  InterpretationDefinition interpretation_;
  PostProcessingDefinition post_processing_;
};

// The built-in documents. Loaded on first use; safe to call from any thread. The embedded texts are
// checked by the tests, so a broken one aborts with a message instead of returning an error.
const Documents& builtInDocuments();

// Loads documents from JSON texts (tests and tools use it for small grammars).
Result<std::unique_ptr<const Documents>> loadDocuments(std::string_view grammar_json,
                                                       std::string_view interpretation_json,
                                                       std::string_view post_processing_json);

}  // namespace tovi::documents
