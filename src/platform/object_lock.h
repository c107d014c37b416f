#pragma once
// Recursive locks keyed by object identity, for objects that carry no lock of their own (objects that
// own one embed values::RecursiveLock). The same thread may lock a key again; a lock exists only while
// someone holds or waits for it:
//   {
//     ObjectLockGuard guard = lockObject(player);
//     ...
//   }

#include <cstddef>
#include <mutex>

namespace tovi::platform {

class ObjectLockTable;

// Holds one level of the lock of a key; move-only.
class [[nodiscard]] ObjectLockGuard {
 public:
  ObjectLockGuard() noexcept = default;
  ObjectLockGuard(ObjectLockTable* table, const void* key) noexcept : table_(table), key_(key) {}
  ObjectLockGuard(ObjectLockGuard&& other) noexcept;
  ObjectLockGuard& operator=(ObjectLockGuard&& other) noexcept;
  ObjectLockGuard(const ObjectLockGuard&) = delete;
  ObjectLockGuard& operator=(const ObjectLockGuard&) = delete;
  ~ObjectLockGuard() { unlock(); }

  void unlock() noexcept;
  bool ownsLock() const noexcept { return table_ != nullptr; }

 private:
  ObjectLockTable* table_ = nullptr;
  const void* key_ = nullptr;
};

// A table of recursive locks keyed by address. Sharded, so unrelated keys rarely contend.
class ObjectLockTable {
 public:
  ObjectLockTable();
  ~ObjectLockTable();
  ObjectLockTable(const ObjectLockTable&) = delete;
  ObjectLockTable& operator=(const ObjectLockTable&) = delete;

  ObjectLockGuard lock(const void* key);
  void unlock(const void* key) noexcept;  // one level; the calling thread must hold it

  // The table behind lockObject().
  static ObjectLockTable& process();

  struct Shard;

 private:
  static constexpr std::size_t kShardCount = 64;
  Shard& shardFor(const void* key) noexcept;
  Shard* shards_;
};

inline ObjectLockGuard lockObject(const void* key) {
  return ObjectLockTable::process().lock(key);
}

}  // namespace tovi::platform
