#pragma once
// Conversions, arithmetic and concatenation, comparisons and logic of the script language.
//
// Arithmetic has no precedence: an expression becomes a flat value list of operands and operator marks,
// evaluated strictly left to right; only parentheses and "/" group. The builders receive the evaluated
// left operand and the right operand, which the grammar nests to the right, so the right side is often
// itself a value list and is flattened into the result.

#include "values/deferred.h"
#include "values/value.h"

namespace tovi::values {

// ---- Conversions ----

// "true"/"false" texts and undefined give marked booleans; other texts their leading number; numbers
// themselves; anything else the double 0.
Value makeIntoNumber(const Value& value);
// The number conversion as a plain double.
double numberOf(const Value& value);
// Texts themselves, numbers their decimal text (true "1", false "0"), anything else the empty text.
Value makeIntoString(const Value& value);
std::u16string textOf(const Value& value);
// The text of left followed by the text of right (".", ".="); amortised when left grows by appends.
Value appendedText(const Value& left, const Value& right);
// The "set_string" operation on string literals: the text conversion.
inline Value setString(const Value& value) {
  return makeIntoString(value);
}
// The truth value: the number conversion is non-zero.
bool truthValue(const Value& value);

// ---- Value lists ----

Value numericAddition(const Value& left, const Value& right);
Value numericSubtraction(const Value& left, const Value& right);  // right nothing: a leading minus
Value numericMultiplication(const Value& left, const Value& right);
Value numericDivision(const Value& left, const Value& right);
Value numericModulo(const Value& left, const Value& right);
Value stringAddition(const Value& left, const Value& right);
// Keeps a parenthesised expression one operand of the enclosing list.
Value setParanthesis(const Value& value);
// Evaluates a value list left to right; a value that is not a list is returned unchanged.
Value resolveValueArray(const Value& value);

// ---- Comparisons and logic (operands are resolved first) ----

Value equals(const Value& a, const Value& b);
Value inequality(const Value& a, const Value& b);
Value equalsStrong(const Value& a, const Value& b);
Value inequalityStrong(const Value& a, const Value& b);
Value greater(const Value& a, const Value& b);
Value less(const Value& a, const Value& b);
Value greaterEquals(const Value& a, const Value& b);
Value lessEquals(const Value& a, const Value& b);
// Lazy "&&" and "||": a deferred operand is only evaluated when needed; callback is called exactly once
// with the integer 0 or 1, possibly later and on another thread.
void andCondition(const Value& a, const Value& b, Continuation callback);
void orCondition(const Value& a, const Value& b, Continuation callback);
// "!": the integer 0 for objects and functions, else the opposite marked boolean.
Value negateValue(const Value& value);
// The number conversion narrowed to single precision and negated.
Value negativeValue(const Value& value);

}  // namespace tovi::values
