#pragma once
// The metadata index: what the file search of scripts asks about files. An index gathers the items
// (files and folders) beneath search scopes, each as a snapshot of its attributes keyed by the
// attribute names scripts use ("kMDItemDisplayName", "kMDItemDurationSeconds", ...). Lists hold
// multi-valued attributes; dates are texts "yyyy-MM-dd HH:mm:ss +0000"; absent attributes are absent.
//
// `metadataIndexAt` gives the catalogue kept in a folder (SQLite): a gathering first refreshes each
// scope (new and changed files are read again, vanished ones dropped, unchanged ones reused), then
// returns the scope's items. Gatherings block: run them off the main thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nlohmann/json.hpp"

namespace tovi::platform {

using MetadataAttributes = nlohmann::ordered_json;
// Immutable once made: shared by the index, the items of scripts and their plain forms.
using MetadataSnapshot = std::shared_ptr<const MetadataAttributes>;
using MetadataLog = std::function<void(std::string_view line)>;

class MetadataIndex {
 public:
  virtual ~MetadataIndex() = default;
  // The items beneath every scope (absolute folder paths; anything else yields nothing and a log
  // line), in no particular order. Polls `cancelled` and gives up with nothing once it is set.
  virtual std::vector<MetadataSnapshot> gather(const std::vector<std::string>& scopes,
                                               const std::atomic<bool>& cancelled,
                                               const MetadataLog& log) = 0;
};

// The catalogue in folder/metadata.db (folder created when missing); one index per folder for the
// whole process, so searches of several runs share it.
std::shared_ptr<MetadataIndex> metadataIndexAt(const std::string& folder);
// Where the user's catalogue lives: $XDG_CACHE_HOME/tovi (default ~/.cache/tovi).
std::string metadataCacheFolder();

}  // namespace tovi::platform
