#pragma once
// The list algorithms of the core built-ins that work on plain data ("partition", "merge_arrays",
// "array_unique"). Plain-data equality is JSON value equality with numbers compared by value, a
// boolean counting as the number 1 or 0 (as the platform's number objects compare).

#include <cstdint>
#include <string>

#include "values/json_conversion.h"

namespace tovi::library {

// A text that two plain values share exactly when they are equal (set membership).
std::string plainDataKey(const values::PlainData& value);

// Consecutive chunks of `size` elements, the last one shorter; all elements in one chunk when size is
// 0 or less. An empty list gives no chunks.
values::PlainData partitionList(const values::PlainData& list, std::int64_t size);

// The elements of a followed by those of b, each distinct element once (first occurrence kept).
values::PlainData mergeAsSet(const values::PlainData& a, const values::PlainData& b);

// Every null member of each map element becomes the empty text.
void sanitizeObjects(values::PlainData& list);

// "array_unique": null members of map elements become empty texts, the keys to ignore are removed
// from map elements, equal elements are kept once (first occurrence), and empty texts and empty maps
// are dropped.
values::PlainData uniqueElements(values::PlainData list, const values::PlainData& keysToIgnore);

}  // namespace tovi::library
