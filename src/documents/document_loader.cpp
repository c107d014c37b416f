/*
 * Fills the shared documents object from parsed JSON: the grammar, the interpretation definition
 * and the post-processing rules, which name states, non-terminals and rules through one label
 * table. Each loader returns an empty string on success or a message saying where the document is
 * wrong. It stops at the first error and leaves whatever it has already added in place.
 * loadGrammar interns all state names before reading any item, so items may name states defined
 * later in the map. The interpretation and post-processing loaders finish by building lookup
 * tables indexed by label id, sized to the label table at that moment.
 */
#include "documents/document_loader.h"

#include <utility>

#include "text/utf.h"

namespace tovi::documents {
namespace {

using Json = nlohmann::ordered_json;

// The documents are UTF-8; the parser works on UTF-16 code units.
std::u16string toUtf16(std::string_view utf8) {
  return text::utf8ToUtf16(utf8);
}

// A list of one-character texts, as "stop_regex", "delimit_regex" and the "not" list use.
std::string readCharacters(const Json& json, std::u16string& out) {
  // Characters are appended to out rather than replacing it, and on an error those already read
  // stay. One character means one UTF-16 code unit, so a character outside the BMP, which needs
  // two units, is rejected.
  if (!json.is_array()) return "is not a list";
  for (const Json& element : json) {
    if (!element.is_string()) return "holds a non-text element";
    const std::u16string character = toUtf16(element.get<std::string>());
    if (character.size() != 1) return "holds \"" + element.get<std::string>() + "\", not one character";
    out.push_back(character[0]);
  }
  return {};
}

// Only a JSON boolean true counts: a missing key, the text "true" and the number 1 all give false.
bool isTrue(const Json& entry, const char* key) {
  auto found = entry.find(key);
  return found != entry.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

std::string DocumentLoader::loadGrammar(const Json& json) {
  if (!json.is_object() || !json.contains("states") || !json["states"].is_object()) {
    return "grammar: \"states\" missing or not a map";
  }
  if (!json.contains("start_states") || !json["start_states"].is_array()) {
    return "grammar: \"start_states\" missing or not a list";
  }
  Labels& labels = documents_.labels_;
  Grammar& grammar = documents_.grammar_;
  const Json& states = json["states"];
  // A name the label table already holds when it is reached is rejected, so a state cannot share
  // its name with an earlier label.
  for (const auto& [name, definition] : states.items()) {
    if (labels.find(name) != kNoLabel) return "grammar: state \"" + name + "\" defined twice";
    labels.intern(name);
  }
  // Indexing states_ by label id stays in range only when the state names received ids 0 to n-1,
  // that is when no labels were interned before this call.
  grammar.states_.resize(states.size());
  for (const auto& [name, definition] : states.items()) {
    GrammarState& state = grammar.states_[labels.find(name)];
    state.id = labels.find(name);
    state.name = name;
    if (!definition.is_array()) return "grammar: state \"" + name + "\" is not a list";
    // A state whose first element is a text is a keyword list, and every later element must then
    // be a text as well. An empty list counts as a state with no alternatives.
    state.is_keyword_list = !definition.empty() && definition.front().is_string();
    for (const Json& element : definition) {
      if (state.is_keyword_list) {
        if (!element.is_string()) return "grammar: keyword list \"" + name + "\" holds a non-text";
        state.keywords.push_back(toUtf16(element.get<std::string>()));
        continue;
      }
      if (!element.is_array()) return "grammar: an alternative of \"" + name + "\" is not a list";
      Alternative& alternative = state.alternatives.emplace_back();
      for (const Json& item_json : element) {
        if (std::string error = loadItem(name, item_json, alternative.emplace_back()); !error.empty()) {
          return error;
        }
      }
    }
  }
  // A start state that is not a text is reported through its JSON dump; for example 3 gives "start
  // state 3 is not a state".
  for (const Json& start : json["start_states"]) {
    if (!start.is_string() || !states.contains(start.get<std::string>())) {
      return "grammar: start state " + start.dump() + " is not a state";
    }
    grammar.start_states_.push_back(labels.find(start.get<std::string>()));
  }
  return {};
}

std::string DocumentLoader::loadItem(const std::string& state, const Json& json, GrammarItem& item) {
  const std::string where = "grammar: an item of \"" + state + "\" ";
  if (!json.is_object()) return where + "is not a map";
  const Labels& labels = documents_.labels_;
  // Gives kNoLabel for a non-text, for a name missing from the label table, and for a label that
  // has no grammar state.
  const auto stateNamed = [&](const Json& name) -> LabelId {
    return name.is_string() && documents_.grammar_.state(labels.find(name.get<std::string>())) != nullptr
               ? labels.find(name.get<std::string>())
               : kNoLabel;
  };
  // Each bool adds 0 or 1, so kinds counts the keys that are present; for example "terminal"
  // together with "regex" gives 2 and fails.
  const int kinds = json.contains("non_terminal") + json.contains("terminal") + json.contains("regex");
  if (kinds != 1) return where + "needs exactly one of \"non_terminal\", \"terminal\", \"regex\"";

  item.opt = isTrue(json, "opt");
  if (json.contains("non_terminal")) {
    item.kind = ItemKind::kNonTerminal;
    item.state = stateNamed(json["non_terminal"]);
    if (item.state == kNoLabel) return where + "names the unknown state " + json["non_terminal"].dump();
  } else if (json.contains("terminal")) {
    item.kind = ItemKind::kTerminal;
    if (!json["terminal"].is_string()) return where + "has a terminal that is not a text";
    item.terminal = toUtf16(json["terminal"].get<std::string>());
  } else {
    item.kind = ItemKind::kRun;
    const Json& allowed = json["regex"];
    if (!allowed.is_array() || allowed.empty()) return where + "has a \"regex\" that is not a non-empty list";
    // The first element picks the run kind: " " and "all" select the two fixed kinds and the other
    // elements are not read. Otherwise every element must be a single allowed character.
    if (allowed.front() == " ") {
      item.run = RunKind::kSpace;
    } else if (allowed.front() == "all") {
      item.run = RunKind::kAll;
    } else if (std::string error = readCharacters(allowed, item.run_characters); !error.empty()) {
      return where + "\"regex\" " + error;
    }
    // Only the key's presence counts here, whatever its value.
    item.not_startswith = json.contains("not_startswith");
    if (json.contains("delimit_regex")) {
      item.has_delimiters = true;
      if (std::string error = readCharacters(json["delimit_regex"], item.delimiters); !error.empty()) {
        return where + "\"delimit_regex\" " + error;
      }
    }
    if (json.contains("stop_regex")) {
      if (std::string error = readCharacters(json["stop_regex"], item.stop_characters); !error.empty()) {
        return where + "\"stop_regex\" " + error;
      }
    }
  }
  // "not" is either the name of a keyword-list state or a list of single characters.
  if (json.contains("not")) {
    const Json& guard = json["not"];
    if (guard.is_string()) {
      item.not_keywords = stateNamed(guard);
      const GrammarState* keywords = documents_.grammar_.state(item.not_keywords);
      if (keywords == nullptr || !keywords->is_keyword_list) {
        return where + "has \"not\" " + guard.dump() + ", which is no keyword list";
      }
    } else if (std::string error = readCharacters(guard, item.not_characters); !error.empty()) {
      return where + "\"not\" " + error;
    }
  }
  if (json.contains("not_nt")) {
    if (!json["not_nt"].is_array()) return where + "has a \"not_nt\" that is not a list";
    for (const Json& name : json["not_nt"]) {
      // The id is pushed before it is checked, so an unknown name leaves kNoLabel in not_states
      // when the error is returned.
      item.not_states.push_back(stateNamed(name));
      if (item.not_states.back() == kNoLabel)
        return where + "\"not_nt\" names the unknown state " + name.dump();
    }
  }
  return {};
}

// The linear search keeps ids dense and in first-seen order; for example the functions a, b, a
// give the ids 0, 1, 0.
OperationId DocumentLoader::internOperation(const std::string& name) {
  auto& names = documents_.interpretation_.operation_names_;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<OperationId>(i);
  }
  names.push_back(name);
  return static_cast<OperationId>(names.size() - 1);
}

std::string DocumentLoader::loadVariable(const std::string& entry, const Json& json, VariableSpec& variable) {
  const std::string where = "interpretation: a variable of \"" + entry + "\" ";
  if (!json.is_object() || !json.contains("non_terminal")) return where + "has no \"non_terminal\"";
  Labels& labels = documents_.labels_;
  const Json& names = json["non_terminal"];
  variable.non_terminal_is_list = names.is_array();
  // A single label is wrapped in a one-element array so both forms share one loop, and
  // non_terminal_is_list records which form was written.
  for (const Json& name : variable.non_terminal_is_list ? names : Json::array({names})) {
    if (!name.is_string()) return where + "has a \"non_terminal\" that is not a label";
    // Unlike grammar items, these labels are interned, so an unknown name is added to the table
    // instead of being rejected.
    variable.non_terminals.push_back(labels.intern(name.get<std::string>()));
  }
  if (json.contains("offset")) {
    if (!json["offset"].is_number_integer() || json["offset"].get<int>() < 0) {
      return where + "has an \"offset\" that is not a count";
    }
    variable.offset = json["offset"].get<int>();
  }
  variable.parse = isTrue(json, "parse");
  variable.opt = isTrue(json, "opt");
  variable.set_context = isTrue(json, "set_context");
  variable.sub_context = json.contains("sub_context");  // true and false act the same
  // This pointer into the document stays valid only while that JSON lives unchanged;
  // loadInterpretation keeps the document in json_ for this purpose.
  variable.json = &json;
  return {};
}

std::string DocumentLoader::loadEntry(const std::string& label, const Json& json, DefinitionEntry& entry) {
  const std::string where = "interpretation: entry \"" + label + "\" ";
  if (!json.is_object()) return where + "is not a map";
  if (!json.contains("function") || !json["function"].is_string()) return where + "has no \"function\"";
  if (!json.contains("variables") || !json["variables"].is_array())
    return where + "has no \"variables\" list";
  Labels& labels = documents_.labels_;
  entry.json = &json;
  entry.operation_name = json["function"].get<std::string>();
  entry.operation = internOperation(entry.operation_name);
  for (const Json& variable : json["variables"]) {
    if (std::string error = loadVariable(label, variable, entry.variables.emplace_back()); !error.empty()) {
      return error;
    }
  }
  entry.preserve_context = isTrue(json, "preserve_context");
  entry.parent_context = isTrue(json, "parent_context");
  entry.set_context_sub = isTrue(json, "set_context_sub");
  entry.wrap_values = isTrue(json, "wrap_values");
  entry.ignore_empty = isTrue(json, "ignore_empty");
  entry.exception = isTrue(json, "exception");
  if (json.contains("switches")) {
    if (!json["switches"].is_array()) return where + "has \"switches\" that are not a list";
    for (const Json& switch_json : json["switches"]) {
      if (!switch_json.is_object() || !switch_json.contains("non_terminal") ||
          !switch_json["non_terminal"].is_string()) {
        return where + "has a switch without \"non_terminal\"";
      }
      Switch& added = entry.switches.emplace_back();
      added.non_terminal = labels.intern(switch_json["non_terminal"].get<std::string>());
      if (switch_json.contains("sub_parse") && switch_json["sub_parse"].is_string()) {
        added.sub_parse = labels.intern(switch_json["sub_parse"].get<std::string>());
      }
    }
  }
  // The keys are told apart by their first character: 'p' stands for post_function and 's' for
  // set_post_function.
  for (const char* key : {"post_function", "set_post_function"}) {
    if (!json.contains(key)) continue;
    if (!json[key].is_string()) return where + "has a \"" + key + "\" that is not a text";
    (key[0] == 'p' ? entry.post_function : entry.set_post_function) = json[key].get<std::string>();
  }
  return {};
}

std::string DocumentLoader::loadInterpretation(Json json) {
  if (!json.is_object()) return "interpretation: not a map";
  InterpretationDefinition& definition = documents_.interpretation_;
  // The document is moved in before any entry is read, so the pointers that loadEntry and
  // loadVariable keep point into this stored copy.
  definition.json_ = std::move(json);
  Labels& labels = documents_.labels_;
  definition.entries_.reserve(definition.json_.size());
  for (const auto& [label, entry_json] : definition.json_.items()) {
    DefinitionEntry& entry = definition.entries_.emplace_back();
    entry.label = labels.intern(label);
    if (std::string error = loadEntry(label, entry_json, entry); !error.empty()) return error;
  }
  // The table is sized after every entry has interned its labels, so every label has a slot by
  // now; a label without an entry maps to null.
  definition.by_label_.assign(labels.size(), nullptr);
  for (const DefinitionEntry& entry : definition.entries_) definition.by_label_[entry.label] = &entry;
  return {};
}

std::string DocumentLoader::loadPostProcessing(const Json& json) {
  if (!json.is_object()) return "post-processing: not a map";
  // A document with more rules than the post-processor keeps is rejected as a whole, before any
  // rule is read.
  if (json.size() > kMaxPostProcessingRules)
    return "post-processing: more rules than the post-processor keeps";
  Labels& labels = documents_.labels_;
  PostProcessingDefinition& definition = documents_.post_processing_;
  struct Slot {
    LabelId label;
    int slot;  // 0: the label itself, 1: label + "_2", 2: label + "_3"
    int rule;
  };
  std::vector<Slot> slots;
  for (const auto& [key, rule_json] : json.items()) {
    const std::string where = "post-processing: rule \"" + key + "\" ";
    if (!rule_json.is_object() || rule_json.size() != 1) return where + "needs exactly one member";
    PostProcessingRule& rule = definition.rules_.emplace_back();
    rule.key = key;
    // The rule's single member names its kind and holds its labels, as in {"swap": {"from": "x"}}.
    const std::string& kind = rule_json.begin().key();
    const Json& names = rule_json.begin().value();
    if (kind == "last_node") {
      rule.kind = RuleKind::kLastNode;
    } else if (kind == "all_nodes") {
      rule.kind = RuleKind::kAllNodes;
    } else if (kind == "swap") {
      rule.kind = RuleKind::kSwap;
    } else {
      return where + "has the unknown kind \"" + kind + "\"";
    }
    if (!names.is_object() || !names.contains("from") || !names["from"].is_string()) {
      return where + "has no \"from\" label";
    }
    rule.from = labels.intern(names["from"].get<std::string>());
    // A swap rule needs only "from"; the other two kinds also need "to".
    if (rule.kind != RuleKind::kSwap) {
      if (!names.contains("to") || !names["to"].is_string()) return where + "has no \"to\" label";
      rule.to = labels.intern(names["to"].get<std::string>());
    }
    // A node looks its rules up under label, label + "_2" and label + "_3".
    const int index = static_cast<int>(definition.rules_.size() - 1);
    // A key ending in _2 or _3 fills slot 1 or 2 of the label before that suffix; for example
    // "call_2" fills slot 1 of "call". A key of two characters or fewer, such as "_2", counts as
    // unsuffixed.
    const bool suffixed =
        key.size() > 2 && key[key.size() - 2] == '_' && (key.back() == '2' || key.back() == '3');
    if (suffixed)
      slots.push_back({labels.intern(key.substr(0, key.size() - 2)), key.back() == '2' ? 1 : 2, index});
    // A suffixed key also fills slot 0 of its own full name, but only when that name is already a
    // label.
    if (!suffixed || labels.find(key) != kNoLabel) slots.push_back({labels.intern(key), 0, index});
  }
  // -1 marks an empty slot. When several rules target the same slot, the rule that comes later in
  // the document wins.
  definition.by_label_.assign(labels.size(), {-1, -1, -1});
  for (const Slot& slot : slots) definition.by_label_[slot.label][slot.slot] = slot.rule;
  return {};
}

}  // namespace tovi::documents
