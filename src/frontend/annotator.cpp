/*
 * Annotates a file tree in two passes. assignDictValues walks down from a node: each inner node
 * gets the children its interpretation entry names as operands, and each leaf gets its text value.
 * containsIdentifier then marks the nodes with an Identifier below them. Leaf values and operand
 * arrays are stored in the NodeArena and deduplicated through values_ and shared_variables_, so
 * equal ones share one stored copy across the file.
 */
#include "frontend/annotator.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <string>

namespace tovi::frontend {

// Label ids are looked up once per annotator rather than once per node.
Annotator::Annotator(std::u16string_view source, NodeArena& arena, const documents::Documents& documents)
    : source_(source),
      arena_(arena),
      documents_(documents),
      identifier_(documents.label("Identifier")),
      string_labels_{documents.label("StringContent"), documents.label("Identifier"),
                     documents.label("AccessFlag"), documents.label("ObjectDefinition")} {}

void Annotator::annotate(ParseNode& root) {
  // Values and operands come first and marks second; neither pass reads what the other writes.
  assignDictValues(root);
  containsIdentifier(root);
}

void Annotator::assignDictValues(std::span<ParseNode* const> nodes) {
  // Only the first node is annotated; an empty list does nothing.
  if (!nodes.empty()) assignDictValues(*nodes.front());
}

void Annotator::assignDictValues(ParseNode& node) {
  if (node.hasChildren()) {
    resolveVariables(node);
    // Operands are resolved before the children are visited; in this pass only leaves receive text
    // values.
    for (ParseNode* child : node.children()) assignDictValues(*child);
  } else {
    // Leaves with one of the four string labels keep their text; every other leaf goes through
    // number conversion in getText.
    const bool is_string = std::find(std::begin(string_labels_), std::end(string_labels_), node.label) !=
                           std::end(string_labels_);
    getText(node.start_index, node.stop_index, is_string, node);
  }
}

void Annotator::resolveVariables(ParseNode& node) {
  const documents::DefinitionEntry* entry = documents_.interpretation().entry(node.label);
  if (entry == nullptr || entry->variables.empty()) return;
  // The scratch vectors are reused from node to node, so they still hold the previous node's lists
  // until cleared.
  std::vector<const documents::VariableSpec*>& variables = variables_scratch_;
  std::vector<ParseNode*>& children = children_scratch_;
  variables.clear();
  children.clear();
  for (const documents::VariableSpec& variable : entry->variables) {
    ParseNode* child = getSubParseObject(node, variable.non_terminals, variable.offset);
    if (child == nullptr) continue;  // entries that designate no child are left out
    variables.push_back(&variable);
    children.push_back(child);
  }
  // A node whose entry designates no child at all gets no operands stored.
  if (children.empty()) return;
  // Nodes of one label mostly designate the same variables: they share one array of them.
  auto shared = shared_variables_.find(variables);
  if (shared == shared_variables_.end()) {
    // The key is the list of spec pointers, so two nodes share an array only when the same specs
    // found children. For example, a node that resolved both operands and one that resolved only
    // the first get separate arrays.
    shared = shared_variables_.emplace(variables, arena_.keepVariables(variables)).first;
  }
  // Only the spec array is shared; the resolved children are this node's own.
  arena_.setVariableReferences(node, shared->second, children);
}

bool Annotator::containsIdentifier(ParseNode& node) {
  for (ParseNode* child : node.children()) {
    // Every child is visited, so the whole subtree gets marked.
    const bool below = containsIdentifier(*child);
    // A node is marked when a direct child is an Identifier or has one below it. An Identifier
    // leaf has no children, so this pass does not mark it.
    if (child->label == identifier_ || below) node.setContainsIdentifier();
  }
  return node.containsIdentifier();
}

const TextValue& Annotator::getText(std::int32_t start, std::int32_t stop, bool is_string, ParseNode& node) {
  // A node that already holds a value returns it unchanged; the new range and is_string are then
  // ignored.
  if (node.hasTextValue()) return node.textValue();
  const auto size = static_cast<std::int32_t>(source_.size());
  // Clamping keeps reads inside source_ and stop at or after start. For example, start 5 and stop
  // 3 give an empty text.
  start = std::clamp(start, 0, size);
  stop = std::clamp(stop, start, size);
  TextValue value = std::u16string(source_.substr(start, stop - start));
  // makeIntoNumber never returns text, so the word checks below apply only to string-labelled
  // leaves.
  if (!is_string) value = makeIntoNumber(value);
  if (const auto* text = std::get_if<std::u16string>(&value)) {
    // Here true and false become the numbers 1 and 0, not booleans as in makeIntoNumber, and NULL
    // becomes nullptr.
    if (*text == u"true") {
      value = 1.0;
    } else if (*text == u"false") {
      value = 0.0;
    } else if (*text == u"NULL") {
      value = nullptr;
    }
  }
  // The set hashes and compares the pointed-to values, so looking up the local's address finds an
  // equal stored value. Only a value not seen before is moved into the arena.
  auto known = values_.find(&value);
  if (known == values_.end()) known = values_.insert(arena_.keepTextValue(std::move(value))).first;
  arena_.setTextValue(node, *known);
  return node.textValue();
}

bool Annotator::SameValue::operator()(const TextValue* a, const TextValue* b) const {
  // Different alternatives never compare equal, so the number 1 and the boolean true stay apart.
  if (a->index() != b->index()) return false;
  if (const auto* number = std::get_if<double>(a)) {
    // Comparing bits keeps 0.0 and -0.0 apart, and makes a NaN equal to a NaN with the same bits,
    // which == on doubles would not.
    return std::bit_cast<std::uint64_t>(*number) == std::bit_cast<std::uint64_t>(std::get<double>(*b));
  }
  return *a == *b;
}

std::size_t Annotator::ValueHash::operator()(const TextValue* value) const {
  if (const auto* number = std::get_if<double>(value)) {
    // Doubles are hashed by their bits, so values SameValue calls equal always hash alike.
    return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(*number));
  }
  return std::hash<TextValue>{}(*value);
}

std::vector<ChildGroup> childGroups(const ParseNode& node) {
  std::vector<ChildGroup> groups;
  for (ParseNode* child : node.children()) {
    // Groups appear in order of first occurrence. For example, children A, B, A give A: [first,
    // third] and B: [second].
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const ChildGroup& g) { return g.label == child->label; });
    if (group == groups.end()) group = groups.insert(groups.end(), ChildGroup{child->label, {}});
    group->nodes.push_back(child);
  }
  return groups;
}

std::vector<ParseNode*> childrenWithLabel(const ParseNode& node, LabelId label) {
  std::vector<ParseNode*> found;
  for (ParseNode* child : node.children()) {
    if (child->label == label) found.push_back(child);
  }
  return found;
}

ParseNode* getSubParseObject(const ParseNode& node, std::span<const LabelId> labels, int offset) {
  // A negative offset designates nothing.
  if (offset < 0) return nullptr;
  // Example: labels [X, Y], offset 1, children X, Y, Y. X occurs once, so the result is null and Y
  // is never tried.
  for (LabelId label : labels) {
    int seen = 0;
    for (ParseNode* child : node.children()) {
      // The post-increment compares the count before this child, so offset 0 picks the first child
      // with the label.
      if (child->label == label && seen++ == offset) return child;
    }
    if (seen > 0) return nullptr;  // the first label that occurs decides
  }
  return nullptr;
}

TextValue makeIntoNumber(const TextValue& value) {
  if (const auto* text = std::get_if<std::u16string>(&value)) {
    if (*text == u"true") return true;
    if (*text == u"false" || *text == u"undefined") return false;
    return leadingDecimalValue(*text);
  }
  if (std::holds_alternative<double>(value) || std::holds_alternative<bool>(value)) return value;
  // Any other alternative, such as nullptr, gives 0.
  return 0.0;
}

// Copies the accepted literal into ASCII and converts it with from_chars. The decimal exponent is
// tracked separately so that an out-of-range result can become infinity or zero.
double leadingDecimalValue(std::u16string_view text) {
  std::size_t i = 0;
  const auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  while (i < text.size() && isSpace(text[i])) ++i;
  std::string literal;  // ASCII copy of the literal, without a leading "+"
  bool negative = false;
  // The sign is held apart and applied at the end, because from_chars rejects a leading '+'.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Decimal exponent of the leading significant digit, to tell overflow from underflow below.
  long magnitude = 0;
  bool significant = false;
  std::size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
    literal.push_back(static_cast<char>(text[i]));
    if (text[i] != u'0') significant = true;
    // Integer digits count from the first non-zero one, so "00123" gives magnitude 3.
    if (significant) ++magnitude;
  }
  if (i < text.size() && text[i] == u'.') {
    std::size_t fraction = 0;
    for (std::size_t j = i + 1; j < text.size() && isDigit(text[j]); ++j, ++fraction) {
      // Zeros after the point and before any significant digit lower it, so "0.001" ends at -2.
      if (!significant && text[j] == u'0') --magnitude;
      if (text[j] != u'0') significant = true;
    }
    // A point counts only with digits on at least one side: ".5" and "5." are literals, but "."
    // alone is not.
    if (fraction > 0 || digits > 0) {
      literal.push_back('.');
      for (std::size_t j = 0; j < fraction; ++j) literal.push_back(static_cast<char>(text[i + 1 + j]));
      i += 1 + fraction;
      digits += fraction;
    }
  }
  // With no digits before any exponent there is no literal, so "-", "." and "e5" all give 0.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
      exponent.push_back(static_cast<char>(text[j++]));
    const std::size_t exponent_digits_start = j;
    for (; j < text.size() && isDigit(text[j]); ++j) exponent.push_back(static_cast<char>(text[j]));
    // An exponent marker with no digits after it stays out of the literal, so "5e" and "5e+" give
    // 5.
    if (j > exponent_digits_start) {
      literal += exponent;
      long value = 0;
      const char* first = exponent.data() + 1 + (exponent[1] == '+' || exponent[1] == '-');
      if (std::from_chars(first, exponent.data() + exponent.size(), value).ec != std::errc()) {
        value = std::numeric_limits<int>::max();  // beyond any double either way
      }
      // For example, "1e400" gives magnitude 1 + 400 = 401.
      magnitude += exponent[1] == '-' ? -value : value;
    }
  }
  double result = 0.0;
  const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), result);
  if (error == std::errc::result_out_of_range) {
    // On out_of_range, from_chars leaves result unchanged. A positive magnitude means overflow,
    // giving infinity; anything else means underflow, giving 0. So "1e400" gives infinity and
    // "1e-400" (magnitude -399) gives 0.
    result = significant && magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  // The sign is applied after conversion, so "-1e400" gives negative infinity and "-0" gives -0.
  return negative ? -result : result;
}

}  // namespace tovi::frontend
