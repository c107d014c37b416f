/*
 * Implements the "math" built-ins and registers them through init. Integer results go through
 * saturatedInt32, and "mod" reads its operands with leadingInt32. pow, abs, floor and the two
 * rounding functions compute in single-precision float before widening to double. Random draws use
 * a thread-local 64-bit Mersenne Twister seeded from std::random_device, through
 * randomValueBetween.
 */
#include "library/math.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "interpreter/native_binding.h"
#include "values/operators.h"
#include "values/text.h"

namespace tovi::library {

using values::Value;

namespace {

// The 32-bit integer value "mod" reads: a text's leading integer (white space, sign, digits), a number
// truncated. Both saturate at the ends of the range.
std::int32_t leadingInt32(const Value& value) {
  if (!value.isText()) return saturatedInt32(values::numberOf(value));
  const std::u16string_view text = value.textView();
  std::size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  double magnitude = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    magnitude = std::min(magnitude * 10 + (text[at] - u'0'), 1e10);  // past the range it saturates anyway
  }
  return saturatedInt32(negative ? -magnitude : magnitude);
}

std::mt19937_64& randomEngine() {
  // Each thread has its own engine, so draws need no locking.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

std::string numberText(double value) {
  return values::utf16ToUtf8(values::numberToText(value));
}

Value mod(NativeCall& call) {
  const std::int32_t a = leadingInt32(call[0]);
  const std::int32_t b = leadingInt32(call[1]);
  if (b == 0) {
    call.log("mod: the divisor of " + std::to_string(a) + " is 0; the result is NULL");
    return Value::null();
  }
  if (b == -1) return Value::integer(0);  // INT32_MIN % -1 overflows in C++; the remainder is 0 anyway
  // The C++ remainder takes the sign of the dividend: mod("-7", 3) gives -1, and mod(7, -3) gives
  // 1.
  return Value::integer(a % b);
}

Value pow(NativeCall& call) {
  // Both operands are narrowed to float, so the result has single precision even though it is
  // returned as a double.
  const float base = static_cast<float>(call.number(0));
  const float exponent = static_cast<float>(call.number(1));
  return Value::number(static_cast<double>(::powf(base, exponent)));
}

Value abs(NativeCall& call) {
  return Value::number(static_cast<double>(std::fabs(static_cast<float>(call.number(0)))));
}

Value randomNumber(NativeCall& call) {
  std::int64_t min = saturatedInt32(call.number(0));
  // Both bounds are saturated to the int32 range before widening, so b - a in randomValueBetween
  // cannot overflow int64.
  std::int64_t max = saturatedInt32(call.number(1));
  if (max < min) {
    call.log("random_number: max " + std::to_string(max) + " is below min " + std::to_string(min) +
             "; drawing between them");
    std::swap(min, max);
  }
  return Value::integer(PHPMath::randomValueBetween(min, max));
}

Value mult(NativeCall& call) {
  return Value::number(PHPMath::mult(call.number(0), call.number(1)));
}

Value floor(NativeCall& call) {
  // The floor is taken in float and then saturated, so large inputs end at the int32 limits.
  return Value::integer(saturatedInt32(static_cast<double>(std::floor(static_cast<float>(call.number(0))))));
}

std::int32_t roundedSingle(double value) {
  // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  return saturatedInt32(static_cast<double>(std::round(static_cast<float>(value))));
}

Value round(NativeCall& call) {
  return Value::integer(roundedSingle(call.number(0)));
}

Value equals(NativeCall& call) {
  // Same test as the core "equals", but the answer is integer 1 or 0 rather than a boolean.
  return Value::integer(values::sameValue(call[0], call[1]) ? 1 : 0);
}

Value roundNumber(NativeCall& call) {
  return Value::number(static_cast<double>(roundedSingle(call.number(0))));
}

Value randomInt(NativeCall& call) {
  // A non-number argument gives nothing and writes no log line.
  if (!call[0].isNumber()) return Value();
  const std::int32_t n = saturatedInt32(call[0].numberValue());
  if (n <= 0) {
    call.log("random_int: n is " + numberText(call[0].numberValue()) +
             "; no number lies from 0 to n-1, the result is NULL");
    return Value::null();
  }
  // The range is 0 to n-1 inclusive; with n = 1 the result is always 0.
  return Value::integer(PHPMath::randomValueBetween(0, n - 1));
}

constexpr NativeFunctionEntry kMathFunctions[] = {
    {u"mod", &mod},
    {u"pow", &pow},
    {u"abs", &abs},
    {u"random_number", &randomNumber},
    {u"mult", &mult},
    {u"floor", &floor},
    {u"round", &round},
    {u"equals", &equals},
    {u"round_number", &roundNumber},
    {u"random_int", &randomInt},
};

}  // namespace

std::int64_t PHPMath::randomValueBetween(std::int64_t a, std::int64_t b) {
  // Both bounds are inclusive. When b does not exceed a, a is returned without drawing.
  if (b <= a) return a;
  std::uniform_int_distribution<std::int64_t> distribution(0, b - a);
  return a + distribution(randomEngine());
}

void PHPMath::init(values::PHPScriptFunction& context) {
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kMathFunctions);
}

}  // namespace tovi::library
