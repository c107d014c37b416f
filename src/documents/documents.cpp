/*
 * Parses the three JSON texts and hands them, in a fixed order, to one DocumentLoader that fills a
 * single Documents object. The first failure stops loading and becomes the returned error. The
 * grammar goes first so that its states take the lowest label ids. builtInDocuments runs the same
 * path once on the embedded texts and keeps the result in a function-local static.
 */
#include "documents/documents.h"

#include <cstdio>
#include <cstdlib>

#include "documents/document_loader.h"

// The embedded texts are read through their explicit sizes, so loading takes exactly that many
// characters of each.
extern const char tovi_document_grammar[];
extern const std::size_t tovi_document_grammar_size;
extern const char tovi_document_interpretation[];
extern const std::size_t tovi_document_interpretation_size;
extern const char tovi_document_post_processing[];
extern const std::size_t tovi_document_post_processing_size;

namespace tovi::documents {

Result<std::unique_ptr<const Documents>> loadDocuments(std::string_view grammar_json,
                                                       std::string_view interpretation_json,
                                                       std::string_view post_processing_json) {
  using Json = nlohmann::ordered_json;
  // With no callback and exceptions turned off, invalid JSON yields a discarded value instead of
  // throwing. That value becomes an error naming the document.
  Json grammar = Json::parse(grammar_json, nullptr, false);
  if (grammar.is_discarded()) return Error{"grammar: not valid JSON"};
  Json interpretation = Json::parse(interpretation_json, nullptr, false);
  if (interpretation.is_discarded()) return Error{"interpretation: not valid JSON"};
  Json post_processing = Json::parse(post_processing_json, nullptr, false);
  if (post_processing.is_discarded()) return Error{"post-processing: not valid JSON"};

  auto documents = std::make_unique<Documents>();
  DocumentLoader loader(*documents);
  // Grammar first: its states take the label ids 0 .. stateCount-1.
  if (std::string error = loader.loadGrammar(grammar); !error.empty()) return Error{error};
  // Moved because loadInterpretation takes its argument by value, which avoids copying the parsed
  // document.
  if (std::string error = loader.loadInterpretation(std::move(interpretation)); !error.empty()) {
    return Error{error};
  }
  if (std::string error = loader.loadPostProcessing(post_processing); !error.empty()) return Error{error};
  // Once every document has loaded, the object becomes const; from then on callers only read it.
  return std::unique_ptr<const Documents>(std::move(documents));
}

const Documents& builtInDocuments() {
  // A function-local static is initialised once, even with concurrent first callers, so the
  // built-in texts are loaded at most once per process.
  static const std::unique_ptr<const Documents> documents = [] {
    auto loaded = loadDocuments({tovi_document_grammar, tovi_document_grammar_size},
                                {tovi_document_interpretation, tovi_document_interpretation_size},
                                {tovi_document_post_processing, tovi_document_post_processing_size});
    // The error has no caller to go to here, so the message is written to stderr and the process
    // stops.
    if (!loaded) {
      std::fprintf(stderr, "tovi: built-in document broken: %s\n", loaded.error().c_str());
      std::abort();
    }
    return std::move(loaded).value();
  }();
  return *documents;
}

}  // namespace tovi::documents
