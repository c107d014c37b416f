// The SQLite catalogue behind `metadataIndexAt`: one row per file or folder (path, the size, mtime
// and inode that tell whether it changed, the date it was first indexed, its attributes as CBOR).
// Every value reaches SQL through a bound parameter.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/content_types.h"
#include "platform/media_probe.h"
#include "platform/metadata_dates.h"
#include "platform/metadata_index.h"

namespace tovi::platform {

namespace {

using Json = MetadataAttributes;

// What the walk learns of one entry.
struct Entry {
  std::string path;
  std::string name;
  bool folder = false;
  std::int64_t size = 0;
  // Modification time in nanoseconds since the epoch; together with size and inode it decides
  // whether a stored row is reused.
  std::int64_t mtimeNs = 0;
  std::int64_t inode = 0;
  std::int64_t atime = 0;
  std::int64_t birth = 0;  // seconds; mtime where the file system keeps no birth time
};

// A stored row.
struct Row {
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t inode = 0;
  std::int64_t added = 0;
  std::vector<std::uint8_t> attributes;
  // Set during a refresh when the walk finds the row's path; rows left unseen are deleted by
  // store.
  bool seen = false;
};

// Bytes of a file's head that the content-type guess reads.
constexpr std::size_t kHeadBytes = 4096;

bool statEntry(int folderFd, const char* name, bool followLinks, struct statx& out) {
  const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
  // Asks for birth time as well; statx reports in stx_mask whether the file system supplied it.
  return statx(folderFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &out) == 0;
}

void fillEntry(Entry& entry, const struct statx& facts) {
  entry.size = static_cast<std::int64_t>(facts.stx_size);
  // For example, 1700000000 s and 5 ns give 1700000000000000005.
  entry.mtimeNs = static_cast<std::int64_t>(facts.stx_mtime.tv_sec) * 1000000000 + facts.stx_mtime.tv_nsec;
  entry.inode = static_cast<std::int64_t>(facts.stx_ino);
  entry.atime = facts.stx_atime.tv_sec;
  entry.birth = (facts.stx_mask & STATX_BTIME) ? facts.stx_btime.tv_sec : facts.stx_mtime.tv_sec;
}

// Everything beneath root: no hidden entries, no folders reached through symbolic links (a link to a
// file counts as that file). Unreadable folders are logged and skipped.
bool walk(const std::string& root, std::vector<Entry>& out, const std::atomic<bool>& cancelled,
          const MetadataLog& log) {
  // Depth-first with an explicit stack, so a deep tree cannot exhaust the call stack, and each
  // folder's entry is output before its contents.
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    // Cancellation is checked once per folder, not per entry.
    if (cancelled.load(std::memory_order_relaxed)) return false;
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success fdopendir takes over fd and closedir closes it; only a failed fdopendir leaves fd
    // to be closed here.
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
      if (fd >= 0) ::close(fd);
      log("metadata index: cannot read the folder " + folder + ": " + std::strerror(errno));
      continue;
    }
    while (const dirent* item = ::readdir(dir)) {
      const char* name = item->d_name;
      // Skips ".", ".." and every hidden name.
      if (name[0] == '.') continue;
      struct statx facts {};
      // Stats relative to the open folder without following links, so a link is first seen as a
      // link.
      if (!statEntry(::dirfd(dir), name, false, facts)) continue;
      if (S_ISLNK(facts.stx_mode)) {
        // A link is kept only when its target is a regular file, so links to folders are never
        // walked. The followed facts replace the link's own, giving the entry the target's size
        // and times.
        if (!statEntry(::dirfd(dir), name, true, facts) || !S_ISREG(facts.stx_mode)) continue;
      }
      const bool isFolder = S_ISDIR(facts.stx_mode);
      if (!isFolder && !S_ISREG(facts.stx_mode)) continue;
      Entry entry;
      entry.name = name;
      // Avoids a double slash when walking from the root folder.
      entry.path = folder == "/" ? "/" + entry.name : folder + "/" + entry.name;
      entry.folder = isFolder;
      fillEntry(entry, facts);
      if (isFolder) pending.push_back(entry.path);
      out.push_back(std::move(entry));
    }
    ::closedir(dir);
  }
  return true;
}

std::string readHead(const std::string& path) {
  std::string head;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return head;
  head.resize(kHeadBytes);
  // A single read of at most kHeadBytes; a short read leaves a shorter head, and an error leaves
  // it empty.
  const ssize_t got = ::read(fd, head.data(), head.size());
  ::close(fd);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

// The attributes of one entry, read afresh.
Json readAttributes(const Entry& entry, std::int64_t added) {
  Json attributes = Json::object();
  attributes["kMDItemFSName"] = entry.name;
  attributes["kMDItemDisplayName"] = entry.name;
  attributes["kMDItemPath"] = entry.path;
  // Folders get no size attribute.
  if (!entry.folder) attributes["kMDItemFSSize"] = entry.size;
  const std::string created = formatMetadataDate(entry.birth);
  const std::string modified = formatMetadataDate(entry.mtimeNs / 1000000000);
  attributes["kMDItemFSCreationDate"] = created;
  attributes["kMDItemFSContentChangeDate"] = modified;
  attributes["kMDItemContentModificationDate"] = modified;
  attributes["kMDItemContentCreationDate"] = created;
  // `added` is the first-index time kept from the stored row, or the current time for an entry not
  // yet stored.
  attributes["kMDItemDateAdded"] = formatMetadataDate(added);
  attributes["kMDItemLastUsedDate"] = formatMetadataDate(entry.atime);
  const ContentTypeFacts type =
      entry.folder ? folderContentType() : fileContentType(entry.path, readHead(entry.path));
  attributes["kMDItemContentType"] = type.contentType;
  attributes["kMDItemContentTypeTree"] = type.typeTree;
  if (!type.kind.empty()) attributes["kMDItemKind"] = type.kind;
  // Only non-empty files whose type passes isProbeCandidate are probed. The probe's result is not
  // checked, so a file that is not media simply gains nothing.
  if (!entry.folder && entry.size > 0 && isProbeCandidate(type)) probeMedia(entry.path, attributes);
  return attributes;
}

std::string trimmedScope(std::string scope) {
  while (scope.size() > 1 && scope.back() == '/') scope.pop_back();
  return scope;
}

class Statement {
 public:
  // A failed prepare leaves statement_ null, which operator bool reports; sqlite3_finalize accepts
  // null.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }
  explicit operator bool() const { return statement_ != nullptr; }
  void bindText(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before the step.
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bindInt(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

class Catalogue final : public MetadataIndex {
 public:
  explicit Catalogue(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string file = folder + "/metadata.db";
    // FULLMUTEX serializes use of this connection across threads.
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      // Kept so that each gather can log it; db_ stays null, so the SQL methods below do nothing.
      openError_ = "metadata index: cannot open " + file + ": " + sqlite3_errmsg(db_);
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    // Waits up to five seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // WAL lets readers proceed while a write transaction is open.
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=NORMAL");
    execute(
        "CREATE TABLE IF NOT EXISTS items (path TEXT PRIMARY KEY, size INTEGER, mtime_ns INTEGER, "
        "inode INTEGER, added INTEGER, attributes BLOB)");
  }
  ~Catalogue() override { sqlite3_close(db_); }

  std::vector<MetadataSnapshot> gather(const std::vector<std::string>& scopes,
                                       const std::atomic<bool>& cancelled, const MetadataLog& log) override {
    std::lock_guard lock(mutex_);
    // An open or setup error is repeated in each gather's log. Gathering still walks and reads
    // every entry, but with no database nothing is reused or stored.
    if (!openError_.empty()) log(openError_);
    std::vector<MetadataSnapshot> items;
    for (const std::string& given : scopes) {
      const std::string scope = trimmedScope(given);
      struct stat facts {};
      // Only absolute paths naming an existing folder are walked; stat follows links, so a scope
      // that is a link to a folder is accepted.
      if (scope.empty() || scope.front() != '/' || ::stat(scope.c_str(), &facts) != 0 ||
          !S_ISDIR(facts.st_mode)) {
        log("metadata index: the scope " + given + " is not a folder; it yields nothing");
        continue;
      }
      // A cancelled walk or read drops the whole result, including scopes already finished.
      if (!refreshScope(scope, items, cancelled, log)) return {};
    }
    return items;
  }

 private:
  void execute(const char* sql) {
    char* error = nullptr;
    if (db_ && sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      // Only the message of the last failing statement is kept.
      openError_ = std::string("metadata index: ") + (error ? error : "SQL failed");
    }
    sqlite3_free(error);
  }

  // Rows whose path lies beneath the scope: the range [scope/, scope0) holds exactly those paths.
  std::unordered_map<std::string, Row> rowsBeneath(const std::string& scope) {
    std::unordered_map<std::string, Row> rows;
    if (!db_) return rows;
    const std::string low = scope == "/" ? "/" : scope + "/";
    // For scope "/a", low is "/a/" and high is "/a0". Because '0' comes right after '/' in byte
    // order, every path starting with "/a/" lies between them, while "/a" itself, "/a.b" and "/ab"
    // do not. For "/" the range is ["/", "0").
    const std::string high = low.substr(0, low.size() - 1) + "0";
    Statement select(
        db_,
        "SELECT path, size, mtime_ns, inode, added, attributes FROM items WHERE path >= ?1 AND path < ?2");
    if (!select) return rows;
    select.bindText(1, low);
    select.bindText(2, high);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
      sqlite3_stmt* s = select.get();
      Row row;
      row.size = sqlite3_column_int64(s, 1);
      row.mtimeNs = sqlite3_column_int64(s, 2);
      row.inode = sqlite3_column_int64(s, 3);
      row.added = sqlite3_column_int64(s, 4);
      const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 5));
      // An empty blob comes back as a null pointer with zero bytes, which gives an empty vector.
      row.attributes.assign(blob, blob + sqlite3_column_bytes(s, 5));
      rows.emplace(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), std::move(row));
    }
    return rows;
  }

  bool refreshScope(const std::string& scope, std::vector<MetadataSnapshot>& items,
                    const std::atomic<bool>& cancelled, const MetadataLog& log) {
    std::vector<Entry> entries;
    if (!walk(scope, entries, cancelled, log)) return false;
    std::unordered_map<std::string, Row> rows = rowsBeneath(scope);
    // Seconds since the epoch; this becomes the added date of entries the catalogue has no row
    // for.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));

    std::vector<MetadataSnapshot> snapshots(entries.size());
    std::vector<std::size_t> changed;
    // Defaults to now and is overwritten from any row found, so an entry keeps the date it was
    // first indexed even when its attributes are read again.
    std::vector<std::int64_t> addedOf(entries.size(), now);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& entry = entries[i];
      auto row = rows.find(entry.path);
      if (row == rows.end()) {
        changed.push_back(i);
        continue;
      }
      row->second.seen = true;
      addedOf[i] = row->second.added;
      if (row->second.size == entry.size && row->second.mtimeNs == entry.mtimeNs &&
          row->second.inode == entry.inode) {
        // Same size, mtime and inode reuse the stored attributes. A blob that does not decode to
        // an object is read again instead, since a failed non-throwing decode yields no object.
        Json attributes = Json::from_cbor(row->second.attributes, true, false);
        if (attributes.is_object()) {
          snapshots[i] = std::make_shared<const Json>(std::move(attributes));
          continue;
        }
      }
      changed.push_back(i);
    }

    // New and changed entries are read in parallel, one reader per core.
    std::atomic<std::size_t> next{0};
    auto reader = [&] {
      // Each reader claims the next index atomically, so every changed entry is read by exactly
      // one thread, and each thread writes only its own snapshot slot.
      for (std::size_t at = next++; at < changed.size(); at = next++) {
        if (cancelled.load(std::memory_order_relaxed)) return;
        const std::size_t i = changed[at];
        snapshots[i] = std::make_shared<const Json>(readAttributes(entries[i], addedOf[i]));
      }
    };
    // One reader per core, capped at the number of changed entries and never below one, which also
    // covers a hardware_concurrency of 0. For example, 8 cores and 3 changes give 3 readers, with
    // the calling thread as one of them.
    const unsigned readers = std::max(
        1u, std::min<unsigned>(std::thread::hardware_concurrency(), static_cast<unsigned>(changed.size())));
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < readers && changed.size() > 1; ++i) threads.emplace_back(reader);
    // The calling thread is itself a reader, so a single change starts no extra thread.
    reader();
    for (std::thread& thread : threads) thread.join();
    // Checked again after the join, because readers that return on cancellation leave some
    // snapshot slots empty.
    if (cancelled.load()) return false;

    store(entries, snapshots, changed, addedOf, rows, log);
    // Snapshots keep the walk's order, with each folder before its contents.
    items.insert(items.end(), snapshots.begin(), snapshots.end());
    return true;
  }

  void store(const std::vector<Entry>& entries, const std::vector<MetadataSnapshot>& snapshots,
             const std::vector<std::size_t>& changed, const std::vector<std::int64_t>& addedOf,
             const std::unordered_map<std::string, Row>& rows, const MetadataLog& log) {
    if (!db_) return;
    bool vanished = false;
    // Rows the walk never saw belong to entries that vanished from beneath the scope.
    for (const auto& [path, row] : rows) vanished = vanished || !row.seen;
    // No write transaction is started when nothing changed and nothing vanished.
    if (changed.empty() && !vanished) return;
    // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so the inserts and
    // deletes below commit together.
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    {
      Statement insert(db_,
                       "INSERT OR REPLACE INTO items (path, size, mtime_ns, inode, added, attributes) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      for (std::size_t i : changed) {
        const Entry& entry = entries[i];
        // Encoded before binding; SQLITE_TRANSIENT copies the bytes, so this local blob may end
        // with the iteration.
        const std::vector<std::uint8_t> blob = Json::to_cbor(*snapshots[i]);
        insert.bindText(1, entry.path);
        insert.bindInt(2, entry.size);
        insert.bindInt(3, entry.mtimeNs);
        insert.bindInt(4, entry.inode);
        insert.bindInt(5, addedOf[i]);
        sqlite3_bind_blob(insert.get(), 6, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
          log(std::string("metadata index: ") + sqlite3_errmsg(db_));
        // Reset lets the same prepared statement run again with the next entry's bindings.
        sqlite3_reset(insert.get());
      }
      Statement remove(db_, "DELETE FROM items WHERE path = ?1");
      for (const auto& [path, row] : rows) {
        if (row.seen) continue;
        remove.bindText(1, path);
        sqlite3_step(remove.get());
        sqlite3_reset(remove.get());
      }
    }
    // A failed commit is logged and rolled back, leaving the earlier rows as they were.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      log(std::string("metadata index: ") + sqlite3_errmsg(db_));
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }

  // -- protected by mutex_ (one gathering at a time per catalogue)
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::string openError_;
};

}  // namespace

std::shared_ptr<MetadataIndex> metadataIndexAt(const std::string& folder) {
  static std::mutex mutex;
  // Weak pointers let a catalogue close once its last user drops it, while concurrent callers
  // asking for the same folder share one connection.
  static std::map<std::string, std::weak_ptr<MetadataIndex>> open;
  std::lock_guard lock(mutex);
  // operator[] adds an empty slot for a new folder; an empty or expired slot is refilled below.
  std::weak_ptr<MetadataIndex>& slot = open[folder];
  if (std::shared_ptr<MetadataIndex> index = slot.lock()) return index;
  auto index = std::make_shared<Catalogue>(folder);
  slot = index;
  return index;
}

std::string metadataCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored, so "cache" falls back to the home folder.
  if (cache && *cache == '/') return std::string(cache) + "/tovi";
  const char* home = std::getenv("HOME");
  // With HOME unset, the path starts at the root folder.
  return std::string(home ? home : "") + "/.cache/tovi";
}

}  // namespace tovi::platform
