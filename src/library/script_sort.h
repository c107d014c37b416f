#pragma once
// The sort of the "sort" built-in. Every comparison calls the script's comparator and waits for its
// value, so the comparison may return anything: a merge sort never reads outside the list and always
// ends, however inconsistent the answers (std::sort may do neither).

#include <functional>
#include <vector>

#include "values/script_function.h"
#include "values/value.h"

namespace tovi::library {

// compare(a, b) is the comparator's result r: 1 places a before b, -1 after it, anything else leaves
// them as they are (equal). The sort is stable and asks about n log2 n pairs.
using ItemComparator = std::function<long long(const values::Value& a, const values::Value& b)>;
std::vector<values::Value> mergeSortItems(std::vector<values::Value> items, const ItemComparator& compare);

// Calls the comparator with (a, b), blocks the calling worker (blocking-aware, no time limit) until
// its value arrives, and returns that value's number conversion truncated to an integer.
long long callComparator(values::PHPScriptFunction& comparator, const values::Value& a,
                         const values::Value& b);

}  // namespace tovi::library
