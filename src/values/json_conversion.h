#pragma once
// Conversions between script values and plain data (the material of JSON: texts, numbers, booleans,
// null, lists and maps with text keys), and compact JSON text.
//
// - ToJSON: one conversion at a time with a visited set; an object met a second time by any path
//   converts to 0, so cycles end. Functions and undefined become the text "undefined".
// - interpretationToJSON: the interpretation's converter, without visited set: a shared object converts
//   fully wherever it occurs; only an object met again inside itself (a cycle) converts to 0.
//   Functions become 0.
// - makeIntoObjects: plain data back into script values; numbers become doubles (booleans lose their
//   mark), maps are stored through the keyed setter (key order, literal conversion).
//
// Plain data is nlohmann's ordered_json (member order kept). A discarded json value stands for
// "nothing" (a released object's missing container).

#include <string>
#include <unordered_set>

#include "nlohmann/json.hpp"
#include "values/interpretation_link.h"
#include "values/value.h"

namespace tovi::values {

using PlainData = nlohmann::ordered_json;

inline PlainData nothingPlainData() {
  return PlainData(PlainData::value_t::discarded);
}

class ToJSON {
 public:
  PlainData toJSON(const Value& value);
  // Compact JSON text, UTF-8.
  std::string toJSONString(const Value& value);

 private:
  PlainData toJSONSub(const Value& value);

  std::unordered_set<const Managed*> toJSONRecursionDetection;
};

// The interpretation's converters.
PlainData interpretationToJSON(const Value& value);
std::string interpretationToJSONString(const Value& value);

// Plain data into script values; new objects get the interpretation.
Value makeIntoObjects(const PlainData& data, InterpretationLink* interpretation = nullptr);

// Compact JSON text as the platform writer produced it: no whitespace; a double with a whole value
// without fraction (1, not 1.0), other doubles in the shortest form that reads back as the same
// double; non-finite numbers (which JSON cannot represent) as null. Top-level scalars are written as
// they are.
std::string writeCompactJson(const PlainData& data);

}  // namespace tovi::values
