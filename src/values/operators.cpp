/*
 * Implements the language's conversions, the builders of flat value lists, their left-to-right
 * evaluation, loose and strict equality, ordering and the lazy logical operators. The arithmetic
 * builders never compute anything: they only arrange operands and operator marks into a
 * `ValueList`. `resolveValueArray` later walks that list, keeping one accumulator and the most
 * recent mark. Comparisons and logic first pass each operand through `operand`, which resolves
 * references and strips parentheses. The logical operators deliver their result through a
 * continuation, so a deferred operand runs only when the first operand does not decide the result.
 */
#include "values/operators.h"

#include <cmath>
#include <memory>

#include "nlohmann/json.hpp"
#include "values/json_conversion.h"
#include "values/resolution.h"
#include "values/script_object.h"
#include "values/transient_values.h"
#include "values/value_list.h"

namespace tovi::values {

// ---- Conversions ----

Value makeIntoNumber(const Value& value) {
  // A script variable is converted by its current value. The exact texts "true" and "false" are
  // checked before `leadingDouble`, so they become marked booleans rather than numbers.
  switch (value.kind()) {
    case ValueKind::Number:
      return value;
    case ValueKind::Text: {
      const std::u16string_view text = value.textView();
      if (text == u"true") return Value::boolean(true);
      if (text == u"false") return Value::boolean(false);
      return Value::number(leadingDouble(text));
    }
    case ValueKind::Undefined:
      return Value::boolean(false);
    case ValueKind::ScriptVariable:
      return makeIntoNumber(value.asScriptVariable()->get());
    default:
      return Value::number(0);
  }
}

// The fast path skips building a `Value` for numbers. Other kinds rely on `numberValue` reading
// whatever `makeIntoNumber` returns, including its booleans.
double numberOf(const Value& value) {
  if (value.isNumber()) return value.numberValue();
  return makeIntoNumber(value).numberValue();
}

std::u16string textOf(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Text:
      return std::u16string(value.textView());
    case ValueKind::Number:
      return numberToText(value.numberValue());
    case ValueKind::ScriptVariable:
      return textOf(value.asScriptVariable()->get());
    default:
      return {};
  }
}

// Left is converted to text only when it is not already text, and a nothing left starts as the
// empty text. A text right side is appended through its view without an intermediate copy.
// Example: left 2 and right "a" give numberToText(2) followed by "a".
Value appendedText(const Value& left, const Value& right) {
  const Value leftText =
      left.isText() ? left : Value::text(left.isNothing() ? std::u16string() : textOf(left));
  if (right.isText()) return leftText.textAppending(right.textView());
  return leftText.textAppending(textOf(right));
}

Value makeIntoString(const Value& value) {
  if (value.isText()) return value;  // texts are immutable: sharing is an equal copy
  return Value::text(textOf(value));
}

// Example: the text "false" converts to the boolean false and so is not true. An object takes the
// default branch, converts to 0, and is also false.
bool truthValue(const Value& value) {
  return numberOf(value) != 0;
}

// ---- Value lists ----

namespace {

Value mark(char op) {
  return Value::operatorMark(op);
}

// [left, mark, right...]: a right list is flattened one level, anything else appended as one element.
Value buildList(const Value& left, char op, const Value& right) {
  auto list = make<ValueList>();
  const ValueList* rightItems = right.asList();
  list->items.reserve(2 + (rightItems ? rightItems->size() : 1));
  if (!left.isNothing()) list->items.push_back(left);
  list->items.push_back(mark(op));
  if (rightItems) {
    list->items.insert(list->items.end(), rightItems->items.begin(), rightItems->items.end());
  } else if (!right.isNothing()) {
    list->items.push_back(right);
  }
  return Value::list(std::move(list));
}

}  // namespace

Value numericAddition(const Value& left, const Value& right) {
  return buildList(left, '+', right);
}

Value numericSubtraction(const Value& left, const Value& right) {
  // When right is nothing, the result is ['-', operand…]. During evaluation the accumulator is
  // still nothing at that point, counts as 0, and yields 0 - operand.
  if (!right.isNothing()) return buildList(left, '-', right);
  // A leading minus: the operand arrives as the left argument.
  auto list = make<ValueList>();
  list->items.push_back(mark('-'));
  if (const ValueList* operand = left.asList()) {
    list->items.insert(list->items.end(), operand->items.begin(), operand->items.end());
  } else if (!left.isNothing()) {
    list->items.push_back(left);
  }
  return Value::list(std::move(list));
}

Value numericMultiplication(const Value& left, const Value& right) {
  return buildList(left, '*', right);
}

Value numericModulo(const Value& left, const Value& right) {
  return buildList(left, '%', right);
}

Value stringAddition(const Value& left, const Value& right) {
  return buildList(left, '.', right);
}

// The quotient sits as a single element inside an outer list. When another builder flattens this
// result one level, the quotient list itself stays intact as one operand.
Value numericDivision(const Value& left, const Value& right) {
  // [[left, "/", right]]: the quotient is one unit and its right side is not flattened.
  auto quotient = make<ValueList>();
  if (!left.isNothing()) quotient->items.push_back(left);
  quotient->items.push_back(mark('/'));
  if (!right.isNothing()) quotient->items.push_back(right);
  return makeList({Value::list(std::move(quotient))});
}

// Objects and deferred values pass through unwrapped. Anything else gets a one-element wrapper
// that `buildList` removes when it flattens. Example: x * (1 + 2) becomes [x, '*', [1, '+', 2]],
// keeping the sum as one operand.
Value setParanthesis(const Value& value) {
  if (value.isObject() || value.isDeferred()) return value;
  return makeList({value});
}

namespace {

// Both sides are truncated first, and the sign of the result follows the dividend. Example: -7.5 %
// 2 becomes -7 % 2 = -1. A zero divisor, a non-finite value or a magnitude of 9.2e18 or more gives
// NaN before the cast, because casting an out-of-range double to int64 is undefined.
double remainderOf(double left, double right) {
  const double dividend = std::trunc(left);
  const double divisor = std::trunc(right);
  constexpr double kLimit = 9.2e18;  // inside the 64-bit integer range
  if (!std::isfinite(dividend) || !std::isfinite(divisor) || std::fabs(dividend) >= kLimit ||
      std::fabs(divisor) >= kLimit || divisor == 0) {
    return std::nan("");
  }
  return static_cast<double>(static_cast<std::int64_t>(dividend) % static_cast<std::int64_t>(divisor));
}

}  // namespace

// A mark only sets `op`, and it stays in force for later operands. So [1, '+', 2, 3] gives 1 + 2 =
// 3 and then 3 + 3 = 6. The `case 0` branch applies only before the first mark, and there each
// operand replaces the accumulator.
Value resolveValueArray(const Value& value) {
  const ValueList* list = value.asList();
  if (!list) return value;
  Value acc;
  char op = 0;
  for (const Value& element : list->items) {
    if (element.isOperator()) {
      op = element.operatorValue();
      continue;
    }
    Value v = resolveValueReferenceVariableArray(element);
    switch (op) {
      case 0:
        acc = std::move(v);
        break;
      case '.':
        acc = appendedText(acc, v);
        break;
      case '+':
      case '-':
      case '*':
      case '/': {
        // An accumulator that is still nothing counts as 0, which is what makes a leading minus
        // work.
        const double left = acc.isNothing() ? 0 : numberOf(resolveValueReferenceVariableArray(acc));
        const double right = numberOf(v);
        double result = 0;
        if (op == '+') result = left + right;
        if (op == '-') result = left - right;
        if (op == '*') result = left * right;
        // Division follows IEEE rules: 1 / 0 gives infinity and 0 / 0 gives NaN.
        if (op == '/') result = left / right;
        acc = Value::number(result);
        break;
      }
      case '%': {
        const double left = acc.isNothing() ? 0 : numberOf(acc);
        acc = Value::number(remainderOf(left, numberOf(v)));
        break;
      }
      default:
        break;  // an unknown operator drops its operand
    }
  }
  return acc;
}

// ---- Comparisons and logic ----

namespace {

Value operand(const Value& value) {
  return removeParanthesis(resolveValueReferenceVariableArray(value));
}

// The null-like values of loose equality: no value, null, "NULL", "<null>", "0" or a number equal to 0.
bool isNullLike(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Nothing:
    case ValueKind::Null:
      return true;
    case ValueKind::Number:
      return value.numberValue() == 0;
    case ValueKind::Text: {
      const std::u16string_view text = value.textView();
      return text == u"NULL" || text == u"<null>" || text == u"0";
    }
    default:
      return false;
  }
}

bool isEmptyText(const Value& value) {
  return value.isText() && value.textView().empty();
}

// Values null-like a may equal: null, the empty text, "NULL", "0" or a number equal to 0.
bool matchesNullLike(const Value& value) {
  if (value.isNull() || isEmptyText(value)) return true;
  if (value.isNumber()) return value.numberValue() == 0;
  return value.isTextEqualTo(u"NULL") || value.isTextEqualTo(u"0");
}

// Equality of plain data as the platform's collections compare it: numbers by value (booleans as 1
// and 0), maps by their key set whatever the member order.
bool samePlainData(const PlainData& a, const PlainData& b) {
  if (a.is_number() || a.is_boolean()) {
    if (!b.is_number() && !b.is_boolean()) return false;
    auto numeric = [](const PlainData& v) {
      return v.is_boolean() ? (v.get<bool>() ? 1.0 : 0.0) : v.get<double>();
    };
    return numeric(a) == numeric(b);
  }
  if (a.is_array()) {
    if (!b.is_array() || a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!samePlainData(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (!b.is_object() || a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      const auto other = b.find(key);
      if (other == b.end() || !samePlainData(value, *other)) return false;
    }
    return true;
  }
  return a == b;
}

// The order of the checks decides the result. A null-like left side accepts null, the empty text,
// "NULL", "0" and 0. If only the right side is null-like, the values are equal only when the left
// side is the empty text. Example: 0 == "" and "" == 0 are both true. Texts and numbers are
// compared by their text forms.
bool looselyEqual(const Value& a, const Value& b) {
  if (isNullLike(a)) return matchesNullLike(b);
  if (isNullLike(b)) return isEmptyText(a);
  if (a.isFunction()) return b.isFunction() && a.asFunction() == b.asFunction();
  if (b.isObject() && !a.isObject()) return false;
  if (a.isObject() && b.isObject()) {
    if (a.asObject() == b.asObject()) return true;
    // Each side gets its own `ToJSON`, so an object already visited while converting one side does
    // not turn into 0 on the other. Two empty lists always compare equal.
    const PlainData left = ToJSON().toJSON(a);
    const PlainData right = ToJSON().toJSON(b);
    if (left.is_array() && right.is_array())
      return (left.empty() && right.empty()) || samePlainData(left, right);
    if (left.is_object() && right.is_object()) return samePlainData(left, right);
    return false;
  }
  if (a.isNumber() && b.isNumber()) return a.numberValue() == b.numberValue();
  if (a.isText() || b.isText()) {
    if (!(a.isText() || a.isNumber()) || !(b.isText() || b.isNumber())) return false;
    return textOf(a) == textOf(b);
  }
  return false;
}

Value integerTruth(bool value) {
  return Value::integer(value ? 1 : 0);
}

}  // namespace

// Example: 1 == 1 gives a marked boolean, while 0 == 0 gives the integer 1, because 0 is
// null-like.
Value equals(const Value& a, const Value& b) {
  const Value left = operand(a);
  const Value right = operand(b);
  const bool result = looselyEqual(left, right);
  // Two numbers compare to a marked boolean; everything else to an integer.
  if (!isNullLike(left) && !isNullLike(right) && left.isNumber() && right.isNumber())
    return Value::boolean(result);
  return integerTruth(result);
}

Value inequality(const Value& a, const Value& b) {
  return integerTruth(!looselyEqual(operand(a), operand(b)));
}

Value equalsStrong(const Value& a, const Value& b) {
  const Value left = operand(a);
  const Value right = operand(b);
  // Strict equality needs matching type texts from `getTypeOf` in addition to loose equality.
  const bool sameType = getTypeOf(left).textView() == getTypeOf(right).textView();
  return integerTruth(sameType && looselyEqual(left, right));
}

Value inequalityStrong(const Value& a, const Value& b) {
  // The integer from `equalsStrong` is read back through `truthValue` and inverted.
  return integerTruth(!truthValue(equalsStrong(a, b)));
}

namespace {

// Ordering compares doubles; with NaN on either side "greater" forms give 0 and "less" forms 1.
template <typename Compare>
Value order(const Value& a, const Value& b, bool resultWithNaN, Compare compare) {
  const double left = numberOf(operand(a));
  const double right = numberOf(operand(b));
  if (std::isnan(left) || std::isnan(right)) return integerTruth(resultWithNaN);
  return integerTruth(compare(left, right));
}

}  // namespace

Value greater(const Value& a, const Value& b) {
  return order(a, b, false, [](double x, double y) { return x > y; });
}
Value less(const Value& a, const Value& b) {
  return order(a, b, true, [](double x, double y) { return x < y; });
}
Value greaterEquals(const Value& a, const Value& b) {
  return order(a, b, false, [](double x, double y) { return x >= y; });
}
Value lessEquals(const Value& a, const Value& b) {
  return order(a, b, true, [](double x, double y) { return x <= y; });
}

namespace {

// Delivers the truth value of an operand, running it first when it is deferred.
void withTruthValue(const Value& value, std::function<void(bool)> next) {
  // `keep` holds the deferred value alive while `callFun` runs. The continuation may run after
  // this function has returned.
  if (Deferred* deferred = value.asDeferred()) {
    Ref<Deferred> keep(deferred);
    keep->callFun(nullptr, [next = std::move(next)](Value result) { next(truthValue(operand(result))); });
    return;
  }
  next(truthValue(operand(value)));
}

// Shared by "&&" and "||": the first operand decides unless it equals `continueWhen`.
void logicalCondition(const Value& a, const Value& b, Continuation callback, bool continueWhen) {
  // `continueWhen` is true for "&&" and false for "||". A first operand that differs from it
  // decides the result, so b is never evaluated. Example: false && b delivers 0. Each continuation
  // is moved into a local before its call, so the single delivery consumes it.
  withTruthValue(a, [b, callback = std::move(callback), continueWhen](bool first) mutable {
    if (first != continueWhen) {
      Continuation deliver = std::move(callback);
      deliver(integerTruth(first));
      return;
    }
    withTruthValue(b, [callback = std::move(callback)](bool second) mutable {
      Continuation deliver = std::move(callback);
      deliver(integerTruth(second));
    });
  });
}

}  // namespace

void andCondition(const Value& a, const Value& b, Continuation callback) {
  logicalCondition(a, b, std::move(callback), true);
}

void orCondition(const Value& a, const Value& b, Continuation callback) {
  logicalCondition(a, b, std::move(callback), false);
}

Value negateValue(const Value& value) {
  const Value resolved = operand(value);
  // Only objects take this branch. Every other value gives the opposite marked boolean of its
  // truth value.
  if (resolved.isObject()) return Value::integer(0);
  return Value::boolean(!truthValue(resolved));
}

Value negativeValue(const Value& value) {
  // Narrowing to float loses precision above 2^24. Example: 16777217 becomes 16777216 and then
  // -16777216.
  const float narrowed = static_cast<float>(numberOf(operand(value)));
  return Value::number(static_cast<double>(-narrowed));
}

}  // namespace tovi::values
