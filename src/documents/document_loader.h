#pragma once
// Reads the three JSON documents into a Documents object, interning every label they name. Grammar
// states are interned first, in document order, so their ids index the grammar's state table.

#include <nlohmann/json.hpp>
#include <string>

#include "documents/documents.h"

namespace tovi::documents {

class DocumentLoader {
 public:
  explicit DocumentLoader(Documents& target) : documents_(target) {}

  // Each returns an empty text on success, else what is wrong (naming the state, entry or key).
  std::string loadGrammar(const nlohmann::ordered_json& json);
  std::string loadInterpretation(nlohmann::ordered_json json);
  std::string loadPostProcessing(const nlohmann::ordered_json& json);

 private:
  std::string loadItem(const std::string& state, const nlohmann::ordered_json& json, GrammarItem& item);
  std::string loadVariable(const std::string& entry, const nlohmann::ordered_json& json, VariableSpec& spec);
  std::string loadEntry(const std::string& label, const nlohmann::ordered_json& json, DefinitionEntry& entry);
  OperationId internOperation(const std::string& name);

  Documents& documents_;
};

}  // namespace tovi::documents
