/*
 * Converts script values to plain JSON data and back, and writes that data as compact JSON text.
 * Two converters share the container, list and scalar walks. ToJSON records every object it visits
 * in one conversion and gives 0 on any second visit. interpretationToJSON converts a shared object
 * fully wherever it occurs and gives 0 only for an object met inside itself; it keeps tagged
 * objects as their tagged data. makeIntoObjects builds fresh script objects from plain data, and
 * writeCompactJson serializes with its own string and number rules.
 */
#include "values/json_conversion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "values/operators.h"
#include "values/script_function.h"
#include "values/tagged_plain.h"
#include "values/transient_values.h"
#include "values/value_list.h"
#include "values/variable_reference.h"

namespace tovi::values {

namespace {

// A number as plain data: as held (integer, boolean or double).
PlainData numberData(const Value& value) {
  // A boolean stays a JSON true or false, decided by whether its number is nonzero.
  if (value.isBoolean()) return PlainData(value.numberValue() != 0);
  const double number = value.numberValue();
  // An integer is stored as int64 only below 9.2e18 in magnitude, inside the int64 range of about
  // 9.22e18, so the cast cannot overflow. For example, 3 becomes the integer 3, while 1e19 stays a
  // double.
  if (value.isInteger() && std::fabs(number) < 9.2e18) return PlainData(static_cast<std::int64_t>(number));
  return PlainData(number);
}

// Member keys become texts: numbers their text conversion; keys of other kinds (private slots keyed by
// an object) have no JSON form and are left out.
bool plainKey(const Value& key, std::string& out) {
  if (key.isText()) {
    out = key.toUtf8();
    return true;
  }
  if (key.isNumber()) {
    out = utf16ToUtf8(numberToText(key.numberValue()));
    return true;
  }
  return false;
}

// The shape shared by both converters; Convert turns one element.
template <typename Convert>
PlainData convertContainer(const PHPScriptObject& object, const Convert& convert) {
  // A released object yields nothingPlainData, and its members are not read.
  if (object.isReleased()) return nothingPlainData();
  if (object.getIsArray()) {
    PlainData list = PlainData::array();
    for (const Value& item : object.itemsSnapshot()) {
      PlainData converted = convert(item);
      // A discarded element is left out of an array, which shortens it. In a map the key is kept
      // and gets null.
      if (!converted.is_discarded()) list.push_back(std::move(converted));
    }
    return list;
  }
  PlainData map = PlainData::object();
  // One key buffer serves every member; plainKey overwrites it each time it succeeds.
  std::string key;
  for (const Member& member : object.membersSnapshot()) {
    if (!plainKey(member.key, key)) continue;
    PlainData converted = convert(member.value);
    map[key] = converted.is_discarded() ? PlainData() : std::move(converted);
  }
  return map;
}

template <typename Convert>
PlainData convertList(const ValueList& list, const Convert& convert) {
  PlainData out = PlainData::array();
  for (const Value& item : list.items) {
    PlainData converted = convert(item);
    if (!converted.is_discarded()) out.push_back(std::move(converted));
  }
  return out;
}

// Values that are neither script values nor lists (engine wrappers) convert through what they hold.
template <typename Convert>
PlainData convertScalar(const Value& value, const Convert& convert) {
  switch (value.kind()) {
    // Nothing gives 0, Null and any kind not listed give JSON null, and an operator becomes a
    // one-character string.
    case ValueKind::Nothing:
      return PlainData(0);
    case ValueKind::Null:
      return PlainData();
    case ValueKind::Number:
      return numberData(value);
    case ValueKind::Text:
      return PlainData(value.toUtf8());
    case ValueKind::ReturnResult:
      // A wrapper is unwrapped through convert, so the caller's own cycle rule also covers what it
      // holds.
      return convert(value.asReturnResult()->get());
    case ValueKind::ScriptVariable:
      return convert(value.asScriptVariable()->get());
    case ValueKind::Operator:
      return PlainData(std::string(1, value.operatorValue()));
    default:
      return PlainData();
  }
}

}  // namespace

PlainData ToJSON::toJSON(const Value& value) {
  // The visited set is cleared before and after, so each call starts fresh and keeps no object
  // pointers between calls.
  toJSONRecursionDetection.clear();
  PlainData result = toJSONSub(value);
  toJSONRecursionDetection.clear();
  return result;
}

std::string ToJSON::toJSONString(const Value& value) {
  return writeCompactJson(toJSON(value));
}

PlainData ToJSON::toJSONSub(const Value& value) {
  auto convert = [this](const Value& element) { return toJSONSub(element); };
  switch (value.kind()) {
    case ValueKind::Function:
    case ValueKind::Undefined:
      // Functions and undefined become the string "undefined" here, while interpretationToJSON
      // gives functions 0.
      return PlainData("undefined");
    case ValueKind::Reference:
      return toJSONSub(value.asReference()->get());
    case ValueKind::Object: {
      const PHPScriptObject* object = value.asObject();
      // Never pruned during one conversion: a second visit by any path gives 0.
      if (!toJSONRecursionDetection.insert(object).second) return PlainData(0);
      return convertContainer(*object, convert);
    }
    case ValueKind::List:
      // Lists are not entered in the visited set; only objects are tracked for repeats.
      return convertList(*value.asList(), convert);
    default:
      return convertScalar(value, convert);
  }
}

namespace {

// The interpretation's converter converts a shared object fully at every place it occurs, but an
// object met again inside itself would recurse for ever: that occurrence gives 0, as ToJSON gives.
// `path` holds the containers being converted, outermost first.
PlainData interpretationToJSONSub(const Value& value, std::vector<const void*>& path) {
  auto convert = [&path](const Value& element) { return interpretationToJSONSub(element, path); };
  auto convertOnce = [&path](const void* container, auto&& body) {
    // Only the current path is checked, so the same container reached along two sibling branches
    // converts both times. For [a, a], a is written twice, while a inside a gives 0 at the inner
    // place.
    if (std::find(path.begin(), path.end(), container) != path.end()) return PlainData(0);
    path.push_back(container);
    PlainData result = body();
    path.pop_back();
    return result;
  };
  switch (value.kind()) {
    case ValueKind::Reference:
      return interpretationToJSONSub(value.asReference()->get(), path);
    case ValueKind::Undefined:
      return PlainData("undefined");
    case ValueKind::Function:
      return PlainData(0);
    case ValueKind::Object:
      // A tagged object converts to its own tagged data and never enters the path.
      if (const auto* tagged = dynamic_cast<const PlainTagged*>(value.asObject()))
        return tagged->taggedPlainData();
      return convertOnce(value.asObject(), [&] { return convertContainer(*value.asObject(), convert); });
    case ValueKind::List:
      return convertOnce(value.asList(), [&] { return convertList(*value.asList(), convert); });
    default:
      return convertScalar(value, convert);
  }
}

}  // namespace

PlainData interpretationToJSON(const Value& value) {
  std::vector<const void*> path;
  return interpretationToJSONSub(value, path);
}

std::string interpretationToJSONString(const Value& value) {
  return writeCompactJson(interpretationToJSON(value));
}

Value makeIntoObjects(const PlainData& data, InterpretationLink* interpretation) {
  switch (data.type()) {
    case PlainData::value_t::string:
      return Value::textFromUtf8(data.get_ref<const std::string&>());
    case PlainData::value_t::array: {
      auto list = newScriptObject();
      list->setInterpretation(Ref<InterpretationLink>(interpretation));
      list->setInterpretationForObject(Ref<InterpretationLink>(interpretation));
      // Each element is converted recursively with the same interpretation and pushed in order.
      for (const PlainData& element : data) list->scriptArrayPush(makeIntoObjects(element, interpretation));
      list->setIsArray(true);
      list->setParentContext(nullptr);
      return Value::object(std::move(list));
    }
    case PlainData::value_t::object: {
      auto map = newScriptObject();
      map->setInterpretation(Ref<InterpretationLink>(interpretation));
      map->setIsArray(false);
      for (const auto& [key, element] : data.items()) {
        map->setDictionaryValue(Value::textFromUtf8(key), makeIntoObjects(element, interpretation), nullptr);
      }
      map->setParentContext(nullptr);
      return Value::object(std::move(map));
    }
    case PlainData::value_t::boolean:
      // Booleans become the numbers 1 and 0.
      return Value::number(data.get<bool>() ? 1 : 0);
    case PlainData::value_t::number_integer:
    case PlainData::value_t::number_unsigned:
    case PlainData::value_t::number_float:
      // Every JSON number becomes a double, so integers above 2^53 can lose precision.
      return Value::number(data.get<double>());
    case PlainData::value_t::null:
      return Value::null();
    case PlainData::value_t::binary:
      // Binary data is the tagged form. Without an interpretation it gives the default Value, as
      // the base makeTaggedObject below also does.
      return interpretation ? interpretation->makeTaggedObject(data) : Value();
    default:
      return Value();
  }
}

// The base behaviour: no tag is known, so every tagged value becomes the default Value.
Value InterpretationLink::makeTaggedObject(const PlainData& tagged) {
  return Value();
}

namespace {

void writeString(const std::string& text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void writeDouble(double number, std::string& out) {
  // Infinities and NaN have no JSON form and are written as null.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  std::array<char, 64> buffer;
  std::to_chars_result result;
  // Whole numbers below 1e17 in magnitude print as integers without a decimal point or exponent,
  // so 2.0 gives 2 and 1e16 gives 10000000000000000. Other numbers use to_chars' shortest
  // round-trip form, so 1e20 gives 1e+20.
  if (number == std::trunc(number) && std::fabs(number) < 1e17) {
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<std::int64_t>(number));
  } else {
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  }
  out.append(buffer.data(), result.ptr);
}

void writeData(const PlainData& data, std::string& out) {
  switch (data.type()) {
    case PlainData::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, value] : data.items()) {
        // Discarded members and elements are skipped, and `first` places the commas so that none
        // leads or trails.
        if (value.is_discarded()) continue;
        if (!first) out.push_back(',');
        first = false;
        writeString(key, out);
        out.push_back(':');
        writeData(value, out);
      }
      out.push_back('}');
      break;
    }
    case PlainData::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const PlainData& value : data) {
        if (value.is_discarded()) continue;
        if (!first) out.push_back(',');
        first = false;
        writeData(value, out);
      }
      out.push_back(']');
      break;
    }
    case PlainData::value_t::string:
      writeString(data.get_ref<const std::string&>(), out);
      break;
    case PlainData::value_t::boolean:
      out += data.get<bool>() ? "true" : "false";
      break;
    case PlainData::value_t::number_integer:
      out += std::to_string(data.get<std::int64_t>());
      break;
    case PlainData::value_t::number_unsigned:
      out += std::to_string(data.get<std::uint64_t>());
      break;
    case PlainData::value_t::number_float:
      writeDouble(data.get<double>(), out);
      break;
    case PlainData::value_t::binary:
      // A tagged value is written as its text form.
      writeString(std::string(taggedPlainText(data)), out);
      break;
    default:
      out += "null";
  }
}

}  // namespace

std::string writeCompactJson(const PlainData& data) {
  std::string out;
  // A discarded value gives the empty string rather than null.
  if (data.is_discarded()) return out;
  writeData(data, out);
  return out;
}

}  // namespace tovi::values
