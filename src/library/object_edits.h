#pragma once
// Whole-container edits that built-ins make in place ("sort", "splice", "reverse"), written with the
// object model's public operations under the object's container lock, so that no other task sees a
// half-edited object.

#include <vector>

#include "values/script_object.h"

namespace tovi::library {

// Replaces the items of a list object.
void replaceListItems(values::PHPScriptObject& object, const std::vector<values::Value>& items);

// Reverses the key order of a map object; members stay as they are.
void reverseKeyOrder(values::PHPScriptObject& object);

}  // namespace tovi::library
