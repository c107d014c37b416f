#pragma once
// Resolution: turning what operations receive (references, return results, value lists, typed
// wrappers) back into plain script values, plus type names and the text form of `toString`.

#include "values/value.h"

namespace tovi::values {

// A return result becomes its result, a reference its value (read without context), a value list its
// evaluation; anything else is returned unchanged.
Value resolveValueReferenceVariableArray(const Value& value);
// A return result is opened and a reference read; lists are left alone.
Value resolveVariableReturn(const Value& value);
// Numbers and texts unchanged; anything else evaluated, lists reduced to their first item, resolved.
Value parseInputVariable(const Value& value);
// A list yields nothing; anything else is returned unchanged.
Value removeParanthesis(const Value& value);
// A list yields its last item; a reference is then read.
Value returnPropResult(const Value& value);
// The last item of a list, or nothing for no list.
Value returnLastPropResult(const Value& list);
// One item: that item; two or more: the item at index 1; an empty list or a non-list unchanged.
Value returnResultDereference(const Value& value);
// The first return result of a list, else its last item; anything else unchanged.
Value returnResult(const Value& value);

// The type name scripts see: "undefined", "function", "object" (list object), "array" (map object),
// "NULL", "boolean" or "number" (texts included).
Value getTypeOf(const Value& value);
// True for undefined and for no value.
bool isUndefined(const Value& value);
// The value's own text for texts, the text conversion of numbers, "[object Object]" for objects and
// functions, nothing otherwise.
Value toString(const Value& value);

}  // namespace tovi::values

namespace tovi::values {

// Literal conversion of stored texts: "{}" becomes a new empty map object, "[]" a new empty list object
// (both without parent context), and the two-character text "''" the empty text.
Value convertLiteralText(const Value& value);

}  // namespace tovi::values
