// Script values to plain data and back; compact JSON text.

#include "values/json_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "value_test_support.h"
#include "values/resolution.h"
#include "values/script_function.h"

namespace tovi::values {
namespace {

using testing::num;
using testing::txt;

// Keys are set in list order through the keyed setter; the JSON expectations below rely on members
// coming out in that order.
Ref<PHPScriptObject> mapOf(std::initializer_list<std::pair<const char16_t*, Value>> members) {
  auto object = newScriptObject();
  for (const auto& [key, value] : members) object->setDictionaryValue(txt(key), value, nullptr);
  return object;
}

// ToJSON keeps one visited set for the whole conversion, so the list written under "a" is already
// visited under "b" and becomes 0 although there is no cycle; interpretationToJSONString writes it
// both times.
TEST(ToJSONConverter, ASecondVisitByAnyPathGivesZero) {
  auto shared = newListObject({num(1), num(2)});
  auto map = mapOf({{u"a", Value::object(shared)}, {u"b", Value::object(shared)}});
  EXPECT_EQ(ToJSON().toJSONString(Value::object(map)), R"({"a":[1,2],"b":0})");
  EXPECT_EQ(interpretationToJSONString(Value::object(map)), R"({"a":[1,2],"b":[1,2]})");
}

TEST(ToJSONConverter, CyclesEndAtTheSecondVisit) {
  auto map = mapOf({{u"name", txt(u"loop")}});
  // Storing the map under its own key "self" makes a cycle, which ToJSON ends with 0 at the second
  // visit.
  map->setDictionaryValue(txt(u"self"), Value::object(map), nullptr);
  EXPECT_EQ(ToJSON().toJSONString(Value::object(map)), R"({"name":"loop","self":0})");
  // The interpretation's converter has no visited set, but a cycle must still end (it used to overflow
  // the stack): the object met inside itself gives 0, as with ToJSON.
  EXPECT_EQ(interpretationToJSONString(Value::object(map)), R"({"name":"loop","self":0})");
  auto list = newListObject({num(1)});
  // Setting key 1 of the list to the list itself nests it in itself; under each of "a" and "b" the
  // inner occurrence becomes 0, so the interpretation converter cuts only an object met inside its
  // own conversion, not a repeat among siblings.
  list->setDictionaryValue(num(1), Value::object(list), nullptr);
  auto outer = mapOf({{u"a", Value::object(list)}, {u"b", Value::object(list)}});
  EXPECT_EQ(interpretationToJSONString(Value::object(outer)), R"({"a":[1,0],"b":[1,0]})");
}

// The visited set is cleared per call: reusing one converter on the same list must not turn the
// second result into 0.
TEST(ToJSONConverter, StartsEachConversionWithAnEmptyVisitedSet) {
  auto list = newListObject({num(1)});
  ToJSON converter;
  EXPECT_EQ(converter.toJSONString(Value::object(list)), "[1]");
  EXPECT_EQ(converter.toJSONString(Value::object(list)), "[1]");
}

TEST(Converters, DifferOnFunctions) {
  // The two converters part only on the function: ToJSON writes it as the text "undefined", the
  // same as undefined itself, while the interpretation converter writes 0.
  auto map = mapOf({{u"f", Value::object(make<PHPScriptFunction>())}, {u"u", Value::undefined()}});
  EXPECT_EQ(ToJSON().toJSONString(Value::object(map)), R"({"f":"undefined","u":"undefined"})");
  EXPECT_EQ(interpretationToJSONString(Value::object(map)), R"({"f":0,"u":"undefined"})");
}

TEST(Converters, ConvertScalarsListsAndReferences) {
  auto map = mapOf({{u"x", num(2.5)}});
  // Every row must give the same text from both converters: text as UTF-8 in quotes, nothing as 0,
  // and a property reference read through to the 2.5 it points at.
  const struct {
    Value value;
    const char* json;
  } cases[] = {
      {txt(u"caf\u00e9"), "\"caf\xC3\xA9\""},
      {num(3), "3"},
      {Value::integer(4), "4"},
      {Value::boolean(true), "true"},
      {Value::null(), "null"},
      {Value(), "0"},
      {map->setPropertyReference(txt(u"x")), "2.5"},
      {testing::list({num(1), Value::object(newListObject())}), "[1,[]]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToJSON().toJSONString(c.value), c.json) << testing::describe(c.value);
    EXPECT_EQ(interpretationToJSONString(c.value), c.json) << testing::describe(c.value);
  }
}

TEST(Converters, NumberKeysBecomeTexts) {
  auto map = newScriptObject();
  // JSON member names must be strings, so the number keys 1 and 2 appear as "1" and "2".
  map->setDictionaryValue(num(1), txt(u"a"), nullptr);
  map->setDictionaryValue(num(2), txt(u"b"), nullptr);
  const PlainData data = ToJSON().toJSON(Value::object(map));
  ASSERT_TRUE(data.is_object());
  EXPECT_EQ(data.at("1"), "a");
  EXPECT_EQ(data.at("2"), "b");
}

TEST(Converters, KeepNumbersAsHeld) {
  // Plain data keeps the kind each value is held as: an integer stays a JSON integer, a double 2
  // stays a float, and a marked boolean stays a boolean.
  const PlainData data = ToJSON().toJSON(testing::list({Value::integer(2), num(2), Value::boolean(false)}));
  EXPECT_TRUE(data[0].is_number_integer());
  EXPECT_TRUE(data[1].is_number_float());
  EXPECT_TRUE(data[2].is_boolean());
}

TEST(MakeIntoObjects, BooleansBecomePlainDoubles) {
  // Going back, JSON true becomes the double 1 without the boolean mark, so getTypeOf says
  // "number", and the JSON integer 2 does not come back as an integer.
  const Value map = makeIntoObjects(PlainData::parse(R"({"a": true, "b": 2})"));
  ASSERT_TRUE(map.isObject());
  const Value a = map.asObject()->getDictionaryValue(txt(u"a"));
  EXPECT_TRUE(a.isNumber());
  EXPECT_FALSE(a.isBoolean());
  EXPECT_EQ(a.numberValue(), 1);
  EXPECT_EQ(getTypeOf(a).textView(), u"number");
  EXPECT_FALSE(map.asObject()->getDictionaryValue(txt(u"b")).isInteger());
}

TEST(MakeIntoObjects, ListItemsArePushedMapMembersStoredThroughTheKeyedSetter) {
  // As a list item the text "[]" stays text, since items are pushed as they are.
  const Value list = makeIntoObjects(PlainData::parse(R"(["[]", "x"])"));
  ASSERT_TRUE(list.isObject());
  EXPECT_TRUE(list.asObject()->getIsArray());
  EXPECT_EQ(list.asObject()->itemsSnapshot()[0].textView(), u"[]");

  // As a map member stored through the keyed setter, "[]" becomes an empty list; null stays null,
  // members keep the JSON order, and the new map has no parent context.
  const Value map = makeIntoObjects(PlainData::parse(R"({"k": "[]", "z": null, "a": {"n": [1]}})"));
  const Value k = map.asObject()->getDictionaryValue(txt(u"k"));
  ASSERT_TRUE(k.isObject());
  EXPECT_TRUE(k.asObject()->getIsArray());
  EXPECT_EQ(k.asObject()->itemCount(), 0u);
  EXPECT_TRUE(map.asObject()->getDictionaryValue(txt(u"z")).isNull());
  EXPECT_EQ(testing::describe(map.asObject()->getKeys()), "[k, z, a]");
  EXPECT_EQ(map.asObject()->parentContext().get(), nullptr);
  EXPECT_EQ(interpretationToJSONString(map), R"({"k":[],"z":null,"a":{"n":[1]}})");
}

TEST(MakeIntoObjects, NothingStaysNothing) {
  // Nothing plain data maps back to the nothing value, not to null.
  EXPECT_TRUE(makeIntoObjects(nothingPlainData()).isNothing());
}

// Integral doubles are written without ".0", others with the shortest digits that read back (0.1 +
// 0.2 gives 0.30000000000000004), exponents with a sign and two digits, and NaN or infinity as
// null because JSON has no token for them.
TEST(CompactJson, WritesNumbersAsThePlatformWriterDid) {
  const struct {
    PlainData data;
    const char* text;
  } cases[] = {
      {PlainData(1.0), "1"},
      {PlainData(-3.0), "-3"},
      {PlainData(0.1), "0.1"},
      {PlainData(0.1 + 0.2), "0.30000000000000004"},
      {PlainData(1e300), "1e+300"},
      {PlainData(2.5e-8), "2.5e-08"},
      {PlainData(std::nan("")), "null"},
      {PlainData(HUGE_VAL), "null"},
      {PlainData(true), "true"},
      {PlainData(std::int64_t{-7}), "-7"},
  };
  for (const auto& c : cases) EXPECT_EQ(writeCompactJson(c.data), c.text);
  // Each written double must parse back to an equal double, down to the subnormal 5e-324.
  for (double sample : {0.1 + 0.2, 1.0 / 3, 123456.789e10, 5e-324}) {
    EXPECT_EQ(PlainData::parse(writeCompactJson(PlainData(sample))).get<double>(), sample);
  }
}

TEST(CompactJson, EscapesTextsAndKeepsMemberOrder) {
  PlainData data = PlainData::object();
  data["z"] = "quote \" backslash \\ line\nand \x01 \xC3\xA9/";
  data["a"] = PlainData::array({1, PlainData::object()});
  EXPECT_EQ(writeCompactJson(data),
            "{\"z\":\"quote \\\" backslash \\\\ line\\nand \\u0001 \xC3\xA9/\",\"a\":[1,{}]}");
}

}  // namespace
}  // namespace tovi::values
