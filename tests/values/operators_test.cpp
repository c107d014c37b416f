// Value lists without precedence, remainders, comparisons, loose and strict equality, lazy logic.

#include "values/operators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "value_test_support.h"
#include "values/resolution.h"
#include "values/script_object.h"
#include "values/variable_reference.h"

namespace tovi::values {
namespace {

using testing::CountingDeferred;
using testing::num;
using testing::txt;

// Resolves the whole value list and reads the result as a number.
double evaluate(const Value& expression) {
  return numberOf(resolveValueArray(expression));
}

// The grammar nests the rest of an expression to the right, so "a + b * c" arrives as
// numericAddition(a, numericMultiplication(b, c)).
TEST(ValueLists, EvaluateLeftToRightWithoutPrecedence) {
  // Multiplication and subtraction flatten into one list, so "2 + 3 * 4" is (2 + 3) * 4 = 20 and
  // "10 - 2 - 3" is 5, while division wraps itself as a single operand, so "4 + 12 / 2" is 4 + 6 =
  // 10 and "12 / 2 + 4" is 12 / (2 + 4) = 2; a leading minus is a subtraction with an empty right
  // side.
  const struct {
    const char* expression;
    Value list;
    double result;
  } cases[] = {
      {"2 + 3 * 4", numericAddition(num(2), numericMultiplication(num(3), num(4))), 20},
      {"2 + (3 * 4)", numericAddition(num(2), setParanthesis(numericMultiplication(num(3), num(4)))), 14},
      {"12 / 2 + 4", numericDivision(num(12), numericAddition(num(2), num(4))), 2},
      {"4 + 12 / 2", numericAddition(num(4), numericDivision(num(12), num(2))), 10},
      {"10 - 2 - 3", numericSubtraction(num(10), numericSubtraction(num(2), num(3))), 5},
      {"-2 + 2", numericSubtraction(numericAddition(num(2), num(2)), Value()), 0},
      {"-5", numericSubtraction(num(5), Value()), -5},
      {"(2 + 3) * 4", numericMultiplication(setParanthesis(numericAddition(num(2), num(3))), num(4)), 20},
      {"\"2\" + \"3\"", numericAddition(txt(u"2"), txt(u"3")), 5},
      {"\"a\" + 1", numericAddition(txt(u"a"), num(1)), 1},
      {"1 / 0", numericDivision(num(1), num(0)), std::numeric_limits<double>::infinity()},
  };
  // Texts take part as numbers ("2" + "3" gives 5, "a" reads as 0), and division by zero gives
  // infinity.
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.list), c.result) << c.expression;
}

TEST(ValueLists, LeadingMinusTakesTheFirstElementByPosition) {
  // [a, +, a] under a leading minus becomes [-, a, +, a]: only the first position moves.
  const Value a = num(3);
  // Adding a to itself gives [3, +, 3]; the minus goes before the first element only, so the
  // result is -3 + 3 = 0, not -(3 + 3).
  const Value negated = numericSubtraction(numericAddition(a, a), Value());
  // The description writes each operator entry as "other".
  EXPECT_EQ(testing::describe(negated), "[other, 3, other, 3]");
  EXPECT_EQ(evaluate(negated), 0);
}

TEST(ValueLists, DivisionKeepsItsRightSideNested) {
  const Value quotient = numericDivision(num(12), numericAddition(num(2), num(4)));
  // Division wraps its whole list as the one item of an outer list, which is why another operator
  // treats it as a single operand.
  ASSERT_EQ(quotient.asList()->size(), 1u);
  const ValueList* inner = quotient.asList()->items[0].asList();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->size(), 3u);  // [12, /, [2, +, 4]]
  // The right side stays a nested list rather than being spliced in, so it is resolved before the
  // division.
  EXPECT_TRUE(inner->items[2].isList());
}

TEST(ValueLists, ConcatenationJoinsTexts) {
  // Numbers join in their text form, so 1 and 2.5 after "a" give "a12.5".
  const Value joined = resolveValueArray(stringAddition(txt(u"a"), stringAddition(num(1), num(2.5))));
  ASSERT_TRUE(joined.isText());
  EXPECT_EQ(joined.textView(), u"a12.5");
  // A leading "." joins onto the empty text; undefined operands join as nothing.
  EXPECT_EQ(resolveValueArray(stringAddition(Value(), Value::undefined())).textView(), u"");
}

// Appends share one growing buffer; every value keeps the text it had, whichever value grows next.
TEST(TextAppends, EveryValueKeepsItsTextWhileTheBufferGrows) {
  Value text = txt(u"start of a text long enough to get room");
  std::vector<std::pair<Value, std::u16string>> kept;
  std::u16string expected(text.textView());
  // Every step keeps the earlier value alive in kept while appending to the newest, so a later
  // append must not change the characters any older value shows.
  for (int i = 0; i < 200; ++i) {
    const std::u16string piece = i % 3 == 0 ? u"xy" : u"z";
    text = appendedText(text, txt(piece));
    expected += piece;
    kept.emplace_back(text, expected);
  }
  // Branching from an older value (its buffer's room is taken) copies and leaves the others alone.
  const Value older = kept[50].first;
  // kept[50] no longer ends the buffer's used part, so appending to it must copy rather than write
  // over characters later values rely on.
  const Value branch = appendedText(older, txt(u"!"));
  // Appending a value to itself must give its text twice although both operands share one buffer.
  const Value self = appendedText(kept[199].first, kept[199].first);
  EXPECT_EQ(branch.textView(), kept[50].second + u"!");
  EXPECT_EQ(self.textView(), kept[199].second + kept[199].second);
  for (const auto& [value, chars] : kept) EXPECT_EQ(value.textView(), chars);
  // Texts of one buffer with different lengths are different keys; equal texts are one key.
  EXPECT_FALSE(sameValue(kept[10].first, kept[11].first));
  const Value copy = txt(kept[120].second);
  // Equality and hashing go by characters, not by buffer, so a separate copy with the same text is
  // the same key.
  EXPECT_TRUE(sameValue(kept[120].first, copy));
  EXPECT_EQ(keyHash(kept[120].first), keyHash(copy));
  // Numbers and nothing join in their text form.
  EXPECT_EQ(appendedText(num(1), num(2.5)).textView(), u"12.5");
  EXPECT_EQ(appendedText(Value(), txt(u"a")).textView(), u"a");
}

TEST(ValueLists, ReadReferencesWhenEvaluated) {
  auto object = newScriptObject();
  object->setDictionaryValue(txt(u"x"), num(4), nullptr);
  // The reference is read when the list is resolved, giving 4 * 2 = 8.
  const Value reference = object->setPropertyReference(txt(u"x"));
  EXPECT_EQ(evaluate(numericMultiplication(reference, num(2))), 8);
  // An empty list resolves to nothing, not to 0.
  EXPECT_TRUE(resolveValueArray(makeList()).isNothing());
}

// Both operands are truncated toward zero first (7.9 becomes 7, 2.9 becomes 2) and the result
// takes the dividend's sign, so -7 % 3 is -1 and 7 % -3 is 1.
TEST(Remainder, TruncatesToIntegersWithTheSignOfTheDividend) {
  const struct {
    double left, right, result;
  } cases[] = {
      {7, 3, 1},     {-7, 3, -1}, {7, -3, 1}, {7.9, 2, 1},
      {-7.9, 2, -1}, {7, 2.9, 1}, {6, 3, 0},  {1e15 + 1, 2, 1},
  };
  // 1e15 + 1 is still within the integer range, so its odd last digit survives and gives 1.
  for (const auto& c : cases) {
    const Value result = resolveValueArray(numericModulo(num(c.left), num(c.right)));
    EXPECT_EQ(result.numberValue(), c.result) << c.left << " % " << c.right;
  }
  // A divisor whose integer part is 0, or operands outside the integer range, give NaN.
  EXPECT_TRUE(std::isnan(evaluate(numericModulo(num(7), num(0.5)))));
  EXPECT_TRUE(std::isnan(evaluate(numericModulo(num(1e300), num(3)))));
  EXPECT_TRUE(std::isnan(evaluate(numericModulo(num(std::nan("")), num(3)))));
}

// less and lessEquals give 1 when NaN is on either side, greater and greaterEquals give 0; the
// text "10" is compared with 9 as a number.
TEST(Ordering, TreatsNaNAsLessOnly) {
  const Value nan = num(std::nan(""));
  EXPECT_EQ(less(nan, num(1)).numberValue(), 1);
  EXPECT_EQ(lessEquals(nan, num(1)).numberValue(), 1);
  EXPECT_EQ(greater(nan, num(1)).numberValue(), 0);
  EXPECT_EQ(greaterEquals(nan, num(1)).numberValue(), 0);
  EXPECT_EQ(less(num(1), nan).numberValue(), 1);
  EXPECT_EQ(greater(txt(u"10"), num(9)).numberValue(), 1);
  EXPECT_EQ(lessEquals(num(2), num(2)).numberValue(), 1);
  // Comparisons give plain numbers, not marked booleans.
  EXPECT_FALSE(less(num(1), num(2)).isBoolean());
}

// null, "", "0", 0, false, "NULL", "<null>" and nothing all compare equal here; undefined equals
// neither null nor itself; "1" equals 1 but "1.0" and "abc" do not equal their numeric readings.
TEST(LooseEquality, FollowsTheNullLikeRules) {
  auto object = newScriptObject();
  auto function = make<PHPScriptFunction>();
  const struct {
    const char* name;
    Value a, b;
    double result;
  } cases[] = {
      {"NULL == \"\"", Value::null(), txt(u""), 1},
      {"NULL == 0", Value::null(), num(0), 1},
      {"\"\" == 0", txt(u""), num(0), 1},
      {"\"\" == \"0\"", txt(u""), txt(u"0"), 1},
      {"0 == false", num(0), Value::boolean(false), 1},
      {"\"NULL\" == NULL", txt(u"NULL"), Value::null(), 1},
      {"\"<null>\" == \"\"", txt(u"<null>"), txt(u""), 1},
      {"nothing == NULL", Value(), Value::null(), 1},
      {"\"abc\" == 0", txt(u"abc"), num(0), 0},
      {"\"1\" == 1", txt(u"1"), num(1), 1},
      {"\"1.0\" == 1", txt(u"1.0"), num(1), 0},
      {"undefined == NULL", Value::undefined(), Value::null(), 0},
      {"NULL == undefined", Value::null(), Value::undefined(), 0},
      {"\"abc\" == \"abc\"", txt(u"abc"), txt(u"abc"), 1},
      {"\"abc\" == \"abd\"", txt(u"abc"), txt(u"abd"), 0},
      {"2 == 2.0", num(2), num(2), 1},
      {"true == 1", Value::boolean(true), num(1), 1},
      {"text == object", txt(u"x"), Value::object(object), 0},
      {"object == text", Value::object(object), txt(u"x"), 0},
      {"object == itself", Value::object(object), Value::object(object), 1},
      {"function == itself", Value::object(function), Value::object(function), 1},
      {"function == other function", Value::object(function), Value::object(make<PHPScriptFunction>()), 0},
      {"undefined == undefined", Value::undefined(), Value::undefined(), 0},
  };
  // inequality must be the exact complement of equals in every row, so undefined != undefined
  // gives 1.
  for (const auto& c : cases) {
    EXPECT_EQ(equals(c.a, c.b).numberValue(), c.result) << c.name;
    EXPECT_EQ(inequality(c.a, c.b).numberValue(), 1 - c.result) << c.name;
  }
}

// Objects compare by their plain data: map member order does not matter, lists compare item by
// item, and an empty list differs from an empty map.
TEST(LooseEquality, ComparesObjectsByTheirPlainData) {
  auto map = [](std::initializer_list<std::pair<const char16_t*, Value>> members) {
    auto object = newScriptObject();
    for (const auto& [key, value] : members) object->setDictionaryValue(txt(key), value, nullptr);
    return Value::object(object);
  };
  EXPECT_EQ(equals(map({{u"a", num(1)}, {u"b", txt(u"x")}}), map({{u"b", txt(u"x")}, {u"a", num(1)}}))
                .numberValue(),
            1);
  EXPECT_EQ(equals(map({{u"a", num(1)}}), map({{u"a", num(2)}})).numberValue(), 0);
  EXPECT_EQ(equals(map({{u"a", num(1)}}), map({{u"a", num(1)}, {u"b", num(1)}})).numberValue(), 0);
  EXPECT_EQ(equals(Value::object(newListObject()), Value::object(newListObject())).numberValue(), 1);
  EXPECT_EQ(
      equals(Value::object(newListObject({num(1), num(2)})), Value::object(newListObject({num(1), num(2)})))
          .numberValue(),
      1);
  EXPECT_EQ(
      equals(Value::object(newListObject({num(1)})), Value::object(newListObject({num(2)}))).numberValue(),
      0);
  EXPECT_EQ(equals(Value::object(newListObject()), map({})).numberValue(), 0);
}

// Two numbers give a marked boolean; a text against a number gives an unmarked integer 1 or 0.
TEST(LooseEquality, NumbersGiveMarkedBooleansOtherComparisonsIntegers) {
  EXPECT_TRUE(equals(num(2), num(2)).isBoolean());
  EXPECT_FALSE(equals(txt(u"1"), num(1)).isBoolean());
  EXPECT_TRUE(equals(txt(u"1"), num(1)).isInteger());
}

// Type names are compared first: texts and numbers both report "number", so "5" and 5 are strictly
// equal, while true and 1 ("boolean" against "number") and null and "" are not, though the latter
// are loosely equal.
TEST(StrictEquality, ComparesTypeNamesThenLooseEquality) {
  EXPECT_EQ(equalsStrong(txt(u"5"), num(5)).numberValue(), 1);  // texts report "number"
  EXPECT_EQ(equalsStrong(Value::boolean(true), num(1)).numberValue(), 0);
  EXPECT_EQ(equalsStrong(Value::boolean(true), Value::boolean(true)).numberValue(), 1);
  EXPECT_EQ(equalsStrong(Value::null(), txt(u"")).numberValue(), 0);
  EXPECT_EQ(inequalityStrong(Value::boolean(true), num(1)).numberValue(), 1);
  EXPECT_EQ(inequalityStrong(txt(u"5"), num(5)).numberValue(), 0);
}

// "true", "1" and 2 are true and negate to 0, while "abc", "0" and undefined negate to 1, all with
// the boolean mark; objects instead give an unmarked 0.
TEST(Negation, GivesMarkedBooleansExceptForObjects) {
  const struct {
    Value value;
    bool result;
  } cases[] = {
      {txt(u"abc"), true}, {txt(u"true"), false},      {txt(u"1"), false},
      {txt(u"0"), true},   {Value::undefined(), true}, {num(2), false},
  };
  for (const auto& c : cases) {
    const Value negated = negateValue(c.value);
    EXPECT_TRUE(negated.isBoolean()) << testing::describe(c.value);
    EXPECT_EQ(negated.numberValue(), c.result ? 1 : 0) << testing::describe(c.value);
  }
  for (const Value& object : {Value::object(newScriptObject()), Value::object(make<PHPScriptFunction>())}) {
    const Value negated = negateValue(object);
    EXPECT_FALSE(negated.isBoolean());
    EXPECT_EQ(negated.numberValue(), 0);
  }
}

// The value is rounded through float, so 0.1 comes back as the negated float nearest 0.1 widened
// to double, not as -0.1 exactly; "3" is exact either way.
TEST(NegativeValue, NarrowsToSinglePrecision) {
  EXPECT_EQ(negativeValue(num(0.1)).numberValue(), -static_cast<double>(0.1f));
  EXPECT_EQ(negativeValue(txt(u"3")).numberValue(), -3);
}

// secondResult is what the deferred second operand yields when run, delivered the expected
// callback value, and secondEvaluations how often the second operand ran, 0 when the first operand
// decides.
struct LogicCase {
  const char* name;
  bool isAnd;
  Value first;
  double secondResult;
  double delivered;
  int secondEvaluations;
};

TEST(Logic, ShortCircuitsAndDeliversOnce) {
  // "abc" is false, so && delivers 0 without running the second operand; 1 is true, so || delivers
  // 1 without running it; in every other row the second operand runs once and its truth is
  // delivered.
  const LogicCase cases[] = {
      {"\"abc\" && 1", true, txt(u"abc"), 1, 0, 0},
      {"1 && 1", true, num(1), 1, 1, 1},
      {"1 && 0", true, num(1), 0, 0, 1},
      {"0 || \"x\"", false, num(0), 0, 0, 1},
      {"0 || 1", false, num(0), 1, 1, 1},
      {"1 || anything", false, num(1), 0, 1, 0},
  };
  for (const auto& c : cases) {
    auto second = make<CountingDeferred>(num(c.secondResult));
    int deliveries = 0;
    Value delivered;
    auto callback = [&](Value value) {
      ++deliveries;
      delivered = value;
    };
    if (c.isAnd) {
      andCondition(c.first, Value::deferred(second), callback);
    } else {
      orCondition(c.first, Value::deferred(second), callback);
    }
    // The callback must fire exactly once, always with an integer 1 or 0.
    EXPECT_EQ(deliveries, 1) << c.name;
    EXPECT_EQ(delivered.numberValue(), c.delivered) << c.name;
    EXPECT_TRUE(delivered.isInteger()) << c.name;
    EXPECT_EQ(second->calls.load(), c.secondEvaluations) << c.name;
  }
}

TEST(Logic, RunsADeferredFirstOperand) {
  // A deferred first operand is run exactly once; its text "2" is true, so || delivers 1.
  auto first = make<CountingDeferred>(txt(u"2"));
  Value delivered;
  orCondition(Value::deferred(first), num(0), [&](Value value) { delivered = value; });
  EXPECT_EQ(first->calls.load(), 1);
  EXPECT_EQ(delivered.numberValue(), 1);
}

}  // namespace
}  // namespace tovi::values
