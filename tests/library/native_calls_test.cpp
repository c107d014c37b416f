// The native functions called directly, as the engine calls them (the callback under "main" with the
// parameter values), for the cases scripts cannot see apart: registration, exact result kinds, and
// the choices for input that has no defined result.
#include <gtest/gtest.h>

#include <limits>
#include <mutex>

#include "interpreter/interpretation.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "values/json_conversion.h"
#include "values/resolution.h"
#include "values/script_function.h"
#include "values/text.h"
#include "values/value_list.h"

namespace tovi::library {
namespace {

using values::PHPScriptFunction;
using values::PHPScriptObject;
using values::PlainData;
using values::Value;

// Each test gets a fresh interpretation whose native globals come from the headless host, and
// every diagnostic line it writes is appended to diagnostics_ so a test can check what a call
// reported.
class NativeCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    interpreter::InterpretationOptions options;
    options.nativeGlobals = nativeGlobals(HeadlessHost::services());
    // The sink and logged() both lock mutex_ around diagnostics_; the lambda holds this, and
    // TearDown disposes the interpretation while the fixture still exists.
    options.diagnosticSink = [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      diagnostics_.emplace_back(line);
    };
    interpretation_ = interpreter::PHPInterpretation::create(std::move(options));
  }
  void TearDown() override { interpretation_->dispose(); }

  // Reads a variable of the interpretation's global context by name; the natives live on globals
  // such as "object", "math" and "date", which must be objects.
  PHPScriptObject& global(const char16_t* name) {
    Value object = interpretation_->globalContext()->getVariableValue(Value::text(name));
    EXPECT_TRUE(object.isObject());
    return *object.asObject();
  }

  // Calls member `name` of `owner` with the arguments, as the engine does.
  Value call(PHPScriptObject& owner, const char16_t* name, std::vector<Value> arguments) {
    Value function = owner.rawMember(Value::text(name));
    EXPECT_TRUE(function.isFunction()) << values::utf16ToUtf8(name);
    // Returns an empty Value instead of calling, so a missing or mistyped name shows as a failed
    // expectation rather than a call on a non-function.
    if (!function.isFunction()) return Value();
    // All arguments travel as one list, the parameter values the engine passes; the natives
    // declare no input parameters, as the registration test checks.
    values::ValueList parameterValues{values::makeList(std::move(arguments))};
    // Every registered native has a closure under "main", so this is the entry the engine itself
    // calls.
    return function.asFunction()->callClosure(parameterValues, u"main");
  }
  Value core(const char16_t* name, std::vector<Value> arguments) {
    return call(global(u"object"), name, std::move(arguments));
  }
  Value strings(const char16_t* name, std::vector<Value> arguments) {
    return call(*global(u"object").rawMember(Value::text(u"strings")).asObject(), name, std::move(arguments));
  }
  Value math(const char16_t* name, std::vector<Value> arguments) {
    return call(global(u"math"), name, std::move(arguments));
  }

  // Matches by substring, so a test can check the start of a message, such as "substr: range",
  // without its whole text.
  bool logged(const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const std::string& line : diagnostics_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  static Value text(const char16_t* chars) { return Value::text(chars); }
  static std::string json(const Value& value) { return values::interpretationToJSONString(value); }

  values::Ref<interpreter::PHPInterpretation> interpretation_;
  std::mutex mutex_;
  std::vector<std::string> diagnostics_;
};

// Keys come in membersSnapshot order, so the comparisons below check registration order as well as
// the set of names.
std::vector<std::string> memberNames(const PHPScriptObject& object) {
  std::vector<std::string> names;
  for (const values::Member& member : object.membersSnapshot()) names.push_back(member.key.toUtf8());
  return names;
}

TEST_F(NativeCalls, FunctionsAreRegisteredByTheConventionInOrder) {
  PHPScriptObject& object = global(u"object");
  EXPECT_EQ(memberNames(object), (std::vector<std::string>{"get_layout",
                                                           "enter_fullscreen",
                                                           "reverse",
                                                           "partition",
                                                           "quit_application",
                                                           "create",
                                                           "array_shift",
                                                           "array_pop",
                                                           "array_unshift",
                                                           "merge_arrays",
                                                           "item_is_array",
                                                           "item_is_object",
                                                           "func_length",
                                                           "sort",
                                                           "array_unique",
                                                           "remove_item",
                                                           "set_dict_value",
                                                           "get_dict_value",
                                                           "get_function_parent",
                                                           "delete_dict_value",
                                                           "set_call_count",
                                                           "dispose_parent",
                                                           "once",
                                                           "dispatch",
                                                           "trycatch",
                                                           "log",
                                                           "preg_match",
                                                           "set_app_property",
                                                           "to_base",
                                                           "from_base",
                                                           "to_string",
                                                           "to_number",
                                                           "toJSON",
                                                           "equals",
                                                           "fromJSON",
                                                           "values",
                                                           "keys",
                                                           "isset",
                                                           "instance_of",
                                                           "typeof",
                                                           "splice",
                                                           "splice_depr",
                                                           "concat",
                                                           "device_id",
                                                           "send_result",
                                                           "send",
                                                           "set_ws_server",
                                                           "request",
                                                           "regex",
                                                           "strings"}));
  EXPECT_TRUE(object.keysSnapshot().empty());  // raw members: no key order
  // Every function member must be bound like an engine-registered function: its prototype is the
  // owning object, it has a "main" closure, declares no input parameters and belongs to this
  // interpretation.
  for (const values::Member& member : object.membersSnapshot()) {
    PHPScriptFunction* function = member.value.isFunction() ? member.value.asFunction() : nullptr;
    if (!function) continue;
    EXPECT_EQ(function->prototype(), &object);
    EXPECT_TRUE(function->hasClosure(u"main"));
    EXPECT_TRUE(function->inputParametersKeys().empty());
    EXPECT_EQ(function->interpretation(), interpretation_.get());
  }
  PHPScriptObject& strings = *object.rawMember(Value::text(u"strings")).asObject();
  EXPECT_EQ(
      memberNames(strings),
      (std::vector<std::string>{"replace_range", "substr", "strlen", "lower", "apos",
                                "index_of_character_set", "encaps_quotes", "str_split", "is_numeric",
                                "strrev", "split", "trim", "strpos", "compare", "str_replace", "join"}));
  EXPECT_EQ(memberNames(*object.rawMember(Value::text(u"regex")).asObject()),
            (std::vector<std::string>{"reg_match"}));
  EXPECT_EQ(memberNames(global(u"math")),
            (std::vector<std::string>{"mod", "pow", "abs", "random_number", "mult", "floor", "round",
                                      "equals", "round_number", "random_int"}));
  EXPECT_EQ(
      memberNames(global(u"date")),
      (std::vector<std::string>{"get_current_date", "get_month", "get_date", "diff_from_now", "month_days"}));
}

TEST_F(NativeCalls, ResultKinds) {
  // makeIntoObjects turns parsed JSON into script objects of this interpretation: here a map and a
  // one-element list.
  auto map = values::makeIntoObjects(PlainData::parse(R"({"a":1})"), interpretation_.get());
  auto list = values::makeIntoObjects(PlainData::parse("[1]"), interpretation_.get());
  // item_is_array of a map with one argument gives the boolean false, numberValue 0, while a list
  // gives boolean true.
  const Value oneArgumentMap = core(u"item_is_array", {map});
  EXPECT_TRUE(oneArgumentMap.isBoolean());
  EXPECT_EQ(oneArgumentMap.numberValue(), 0);
  EXPECT_TRUE(core(u"item_is_array", {list}).isBoolean());
  EXPECT_EQ(core(u"item_is_array", {list}).numberValue(), 1);
  EXPECT_FALSE(core(u"item_is_array", {text(u"x")}).isBoolean());
  // A second argument changes the answer for the same map to 1.
  EXPECT_EQ(core(u"item_is_array", {map, Value::integer(0)}).numberValue(), 1);
  // equals counts true and 1 as equal and answers with a boolean, but text "1" against the number
  // 1 gives 0.
  EXPECT_TRUE(core(u"equals", {Value::boolean(true), Value::number(1)}).isBoolean());
  EXPECT_EQ(core(u"equals", {Value::boolean(true), Value::number(1)}).numberValue(), 1);
  EXPECT_EQ(core(u"equals", {text(u"1"), Value::number(1)}).numberValue(), 0);
  EXPECT_TRUE(strings(u"is_numeric", {text(u"12")}).isBoolean());
  EXPECT_TRUE(core(u"preg_match", {text(u"a"), text(u"cat")}).isBoolean());
  // strrev of a number is not reversed as text: the result is the number 0.
  const Value reversedNumber = strings(u"strrev", {Value::number(5)});
  EXPECT_TRUE(reversedNumber.isNumber() && reversedNumber.numberValue() == 0);
  EXPECT_TRUE(core(u"device_id", {}).isNothing());
  // fromJSON: invalid text gives no value, a non-text an empty list, two arguments the text "NULL".
  EXPECT_TRUE(core(u"fromJSON", {text(u"{bad")}).isNothing());
  // Even valid JSON gives no value when it is a bare number like "5", not only broken text.
  EXPECT_TRUE(core(u"fromJSON", {text(u"5")}).isNothing());
  EXPECT_EQ(json(core(u"fromJSON", {Value::number(5)})), "[]");
  EXPECT_TRUE(core(u"fromJSON", {text(u"[1]"), Value::integer(0)}).isTextEqualTo(u"NULL"));
  // keys keeps the map's member order, "b" before "a", rather than sorting.
  EXPECT_EQ(json(core(u"keys", {values::makeIntoObjects(PlainData::parse(R"({"b":1,"a":2})"),
                                                        interpretation_.get())})),
            R"(["b","a"])");
}

// A fourth argument 1 to set_dict_value, or a third 1 to get_dict_value, selects a separate slot
// of the object that ignores the key and does not appear in its JSON.
TEST_F(NativeCalls, PrivateSlotIsApartFromEveryScriptKey) {
  Value holder = values::makeIntoObjects(PlainData::parse(R"({"k":"visible"})"), interpretation_.get());
  core(u"set_dict_value", {holder, text(u"k"), text(u"hidden"), Value::integer(1)});
  EXPECT_TRUE(
      core(u"get_dict_value", {holder, text(u"anything"), Value::integer(1)}).isTextEqualTo(u"hidden"));
  EXPECT_TRUE(core(u"get_dict_value", {holder, text(u"k")}).isTextEqualTo(u"visible"));
  EXPECT_EQ(json(holder), R"({"k":"visible"})");
  // Storing no value removes the entry.
  core(u"set_dict_value", {holder, text(u"k")});
  // With the visible entry removed, get_dict_value answers with the text "NULL", while the
  // separate slot keeps "hidden".
  EXPECT_TRUE(core(u"get_dict_value", {holder, text(u"k")}).isTextEqualTo(u"NULL"));
  EXPECT_TRUE(core(u"get_dict_value", {holder, text(u"k"), Value::integer(1)}).isTextEqualTo(u"hidden"));
}

TEST_F(NativeCalls, ChoicesForInputWithoutAResult) {
  // The text "0.9" as divisor is read as 0, as the logged message shows, so mod yields null
  // instead of dividing.
  EXPECT_TRUE(math(u"mod", {Value::number(7), text(u"0.9")}).isNull());
  EXPECT_TRUE(logged("mod: the divisor of 7 is 0"));
  // The minimum 32-bit integer mod -1 would overflow in plain integer division; here the answer is
  // 0.
  EXPECT_EQ(math(u"mod", {Value::number(std::numeric_limits<std::int32_t>::min()), Value::number(-1)})
                .numberValue(),
            0);
  // A text too large for 32 bits is clamped to 2147483647 first, and 2147483647 mod 10 is 7.
  EXPECT_EQ(math(u"mod", {text(u"99999999999"), Value::number(10)}).numberValue(),
            7);  // saturates at 2147483647
  // random_int gives no value for a text bound and null for a negative one.
  EXPECT_TRUE(math(u"random_int", {text(u"5")}).isNothing());
  EXPECT_TRUE(math(u"random_int", {Value::number(-3)}).isNull());
  // With min 9 and max 7 swapped, fifty draws all land within 7 to 9, and the swap is logged.
  for (int i = 0; i < 50; ++i) {
    const double drawn = math(u"random_number", {Value::number(9), Value::number(7)}).numberValue();
    EXPECT_TRUE(drawn >= 7 && drawn <= 9) << drawn;
  }
  EXPECT_TRUE(logged("random_number: max 7 is below min 9"));
  // substr: start -2 with length 2 gives "", start -1 with no length gives the whole "abc", and
  // length -1 gives "".
  EXPECT_TRUE(strings(u"substr", {text(u"abc"), Value::number(-2), Value::number(2)}).isTextEqualTo(u""));
  EXPECT_TRUE(strings(u"substr", {text(u"abc"), Value::number(-1)}).isTextEqualTo(u"abc"));
  EXPECT_TRUE(strings(u"substr", {text(u"abc"), Value::number(1), Value::number(-1)}).isTextEqualTo(u""));
  EXPECT_TRUE(logged("substr: range"));
  // The span starts at -5 with length 6, so it ends at 1; only "a" lies inside the text, giving
  // "Xbc".
  EXPECT_TRUE(strings(u"replace_range", {text(u"abc"), text(u"X"), Value::number(-5), Value::number(6)})
                  .isTextEqualTo(u"Xbc"));
  // trim turns a number into its text, but a list, here made with no interpretation, gives "" and
  // logs that the argument is not a text.
  EXPECT_TRUE(strings(u"trim", {Value::number(5)}).isTextEqualTo(u"5"));
  EXPECT_TRUE(
      strings(u"trim", {values::makeIntoObjects(PlainData::parse("[1]"), nullptr)}).isTextEqualTo(u""));
  EXPECT_TRUE(logged("trim: the argument is not a text"));
  // splice changes the list it is given: start -1 with count 2 spans -1 to 1, so only the 1 is
  // removed, returned as [1], leaving [2,3].
  Value list = values::makeIntoObjects(PlainData::parse("[1,2,3]"), interpretation_.get());
  EXPECT_EQ(json(core(u"splice", {list, Value::number(-1), Value::number(2)})), "[1]");
  EXPECT_EQ(json(list), "[2,3]");
  EXPECT_EQ(json(core(u"splice", {list, Value::number(5), Value::number(2)})), "[]");
  EXPECT_TRUE(core(u"dispatch", {Value(), Value::number(3)}).isNull());
  // partition of a text gives [], and chunk size 0 puts the whole list in one chunk.
  EXPECT_EQ(json(core(u"partition", {text(u"x"), Value::number(2)})), "[]");
  EXPECT_EQ(json(core(u"partition", {list, Value::number(0)})), "[[2,3]]");
  // sort with a non-function comparator gives no value and leaves the list as it was.
  EXPECT_TRUE(core(u"sort", {list, text(u"not a function")}).isNothing());
  EXPECT_EQ(json(list), "[2,3]");
}

}  // namespace
}  // namespace tovi::library
