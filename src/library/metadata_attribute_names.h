#pragma once
// The short attribute names scripts pass to "get_values" and the index attribute each selects.

#include <optional>
#include <string>
#include <string_view>

namespace tovi::library {

// The attribute a short name selects ("DurationSeconds" → "kMDItemDurationSeconds"), or nothing for
// a name not in the table.
std::optional<std::string_view> attributeForName(std::u16string_view name);
// The name with every "kMDItem" removed, so the long and the short name are the same request.
std::u16string withoutAttributePrefix(std::u16string_view name);

}  // namespace tovi::library
