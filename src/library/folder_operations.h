#pragma once
// `FolderOperations`: grouping paths by the folder that holds them, in plain data.

#include <functional>
#include <string_view>

#include "values/json_conversion.h"

namespace tovi::library {

// A map from each parent folder (the item's path under `key` without its last component, exactly as
// written) to the list of its items, folders in order of first appearance, items in input order.
// Items with no text under `key` are skipped and reported to `log`; anything but a list gives {}.
values::PlainData partitionByParentFolder(const values::PlainData& items, const values::PlainData& key,
                                          const std::function<void(std::string_view)>& log);

}  // namespace tovi::library
