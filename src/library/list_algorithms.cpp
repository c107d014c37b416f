/*
 * Provides the plain-data list operations behind "partition", "merge_arrays" and "array_unique".
 * Set operations give each value a canonical text key and keep the first element per key in an
 * unordered_set of strings; mergeAsSet and uniqueElements both go through appendDistinct for this.
 * partitionList and sanitizeObjects work directly on JSON arrays.
 */
#include "library/list_algorithms.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "values/text.h"

namespace tovi::library {

using values::PlainData;

namespace {

void appendKey(const PlainData& value, std::string& out) {
  // Each value gets a one-letter type tag so that values of different kinds never share a key.
  // Booleans use the number tag 'n', which lets them meet number keys.
  switch (value.type()) {
    case PlainData::value_t::boolean:
      out += value.get<bool>() ? "n1" : "n0";
      break;
    case PlainData::value_t::number_integer:
    case PlainData::value_t::number_unsigned:
    case PlainData::value_t::number_float:
      out += 'n';
      // All three number kinds are read as double, so the integer 1 and the float 1.0 produce the
      // same key.
      out += values::utf16ToUtf8(values::numberToText(value.get<double>()));
      break;
    case PlainData::value_t::string:
      out += 's';
      // The string is written as a JSON literal, so any quotes, commas or brackets inside it are
      // escaped and cannot mimic the separators of an array or map key.
      out += PlainData(value.get_ref<const std::string&>()).dump();
      break;
    case PlainData::value_t::array:
      out += '[';
      for (const PlainData& element : value) {
        appendKey(element, out);
        out += ',';
      }
      out += ']';
      break;
    case PlainData::value_t::object: {
      // Maps are unordered: equal maps give the same key whatever their member order.
      std::vector<const std::string*> keys;
      for (const auto& [key, member] : value.items()) keys.push_back(&key);
      std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
      out += '{';
      for (const std::string* key : keys) {
        out += PlainData(*key).dump();
        out += ':';
        appendKey(value.at(*key), out);
        out += ',';
      }
      out += '}';
      break;
    }
    case PlainData::value_t::null:
      out += 'z';
      break;
    default:
      out += '?';
      break;
  }
}

// Non-list input adds nothing. The seen set is shared between calls, so mergeAsSet also drops
// elements of b that already appeared in a.
void appendDistinct(const PlainData& list, PlainData& out, std::unordered_set<std::string>& seen) {
  if (!list.is_array()) return;
  for (const PlainData& element : list) {
    if (seen.insert(plainDataKey(element)).second) out.push_back(element);
  }
}

}  // namespace

std::string plainDataKey(const PlainData& value) {
  std::string key;
  appendKey(value, key);
  return key;
}

PlainData partitionList(const PlainData& list, std::int64_t size) {
  PlainData chunks = PlainData::array();
  if (!list.is_array()) return chunks;
  PlainData chunk = PlainData::array();
  for (const PlainData& element : list) {
    chunk.push_back(element);
    // For example, [a, b, c] with size 2 gives [[a, b], [c]]. When size is 0 or less the condition
    // never holds, and the single chunk is pushed after the loop.
    if (size > 0 && static_cast<std::int64_t>(chunk.size()) == size) {
      chunks.push_back(std::move(chunk));
      chunk = PlainData::array();
    }
  }
  if (!chunk.empty()) chunks.push_back(std::move(chunk));
  return chunks;
}

PlainData mergeAsSet(const PlainData& a, const PlainData& b) {
  PlainData out = PlainData::array();
  std::unordered_set<std::string> seen;
  appendDistinct(a, out, seen);
  appendDistinct(b, out, seen);
  return out;
}

void sanitizeObjects(PlainData& list) {
  if (!list.is_array()) return;
  for (PlainData& element : list) {
    if (!element.is_object()) continue;
    for (auto& [key, member] : element.items()) {
      if (member.is_null()) member = "";
    }
  }
}

PlainData uniqueElements(PlainData list, const PlainData& keysToIgnore) {
  if (!list.is_array()) return PlainData::array();
  // Nulls become empty texts before comparison, so {"a": null} and {"a": ""} count as equal.
  sanitizeObjects(list);
  if (keysToIgnore.is_array() && !keysToIgnore.empty()) {
    for (PlainData& element : list) {
      if (!element.is_object()) continue;
      for (const PlainData& key : keysToIgnore) {
        if (key.is_string()) element.erase(key.get_ref<const std::string&>());
      }
    }
  }
  // Keys are removed before deduplication, so maps differing only in an ignored key collapse to
  // one; a map emptied by the removal is dropped below.
  PlainData distinct = PlainData::array();
  std::unordered_set<std::string> seen;
  appendDistinct(list, distinct, seen);
  PlainData out = PlainData::array();
  for (PlainData& element : distinct) {
    const bool emptyText = element.is_string() && element.get_ref<const std::string&>().empty();
    const bool emptyMap = element.is_object() && element.empty();
    if (!emptyText && !emptyMap) out.push_back(std::move(element));
  }
  return out;
}

}  // namespace tovi::library
