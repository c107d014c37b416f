/*
 * Groups plain-data items by the folder part of a path each one carries. pathOf finds the path
 * text in an item, and splitPath cuts off its last component. partitionByParentFolder collects the
 * items per folder in a side list, then moves those lists into the resulting map in order of first
 * appearance.
 */
#include "library/folder_operations.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/file_paths.h"
#include "values/text.h"

namespace tovi::library {

using values::PlainData;

namespace {

// A map item is searched by a text key, a list item by a number key cut to an index (1.7 reads
// member 1); a missing, out-of-range or non-text member, or any other pairing, gives null.
const PlainData* pathOf(const PlainData& item, const PlainData& key) {
  if (item.is_object() && key.is_string()) {
    auto found = item.find(key.get_ref<const std::string&>());
    return found != item.end() && found->is_string() ? &*found : nullptr;
  }
  if (item.is_array() && key.is_number()) {
    const double index = key.get<double>();
    if (index < 0 || index >= static_cast<double>(item.size())) return nullptr;
    const PlainData& member = item[static_cast<std::size_t>(index)];
    return member.is_string() ? &member : nullptr;
  }
  return nullptr;
}

}  // namespace

PlainData partitionByParentFolder(const PlainData& items, const PlainData& key,
                                  const std::function<void(std::string_view)>& log) {
  PlainData result = PlainData::object();
  if (!items.is_array()) return result;
  // The ordered map of plain data looks keys up one by one; an index keeps the pass linear.
  std::vector<std::pair<std::string, PlainData>> folders;
  std::unordered_map<std::string, std::size_t> folderIndex;
  for (const PlainData& item : items) {
    const PlainData* path = pathOf(item, key);
    if (!path) {
      if (log) log("partition_by_parent_folder: skipped an item with no path under " + key.dump());
      continue;
    }
    const std::u16string folder16 =
        splitPath(values::utf8ToUtf16(path->get_ref<const std::string&>())).folder;
    std::string folder = values::utf16ToUtf8(folder16);
    // try_emplace records the next list position only for a new folder: "a/x", "b/y", "a/z" give
    // list 0 for "a" and list 1 for "b", and the third item joins list 0.
    auto [entry, added] = folderIndex.try_emplace(folder, folders.size());
    if (added) folders.emplace_back(std::move(folder), PlainData::array());
    folders[entry->second].second.push_back(item);
  }
  auto& members = result.get_ref<PlainData::object_t&>();
  members.reserve(folders.size());
  // Keys are unique by construction, so they go straight into the object's member storage in
  // first-seen order, with no lookup for each.
  for (auto& [folder, list] : folders) members.emplace_back(std::move(folder), std::move(list));
  return result;
}

}  // namespace tovi::library
