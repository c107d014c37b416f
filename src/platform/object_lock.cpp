#include "platform/object_lock.h"

#include <condition_variable>
#include <functional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tovi::platform {

namespace {

struct KeyLock {
  std::thread::id owner;
  unsigned depth = 0;
  unsigned waiters = 0;
  std::condition_variable released;
};

}  // namespace

struct alignas(64) ObjectLockTable::Shard {
  ~Shard() {
    for (auto& [key, lock] : locks) delete lock;
    for (KeyLock* lock : spare) delete lock;
  }

  std::mutex mutex;
  // -- protected by mutex
  // A key has an entry only while someone holds or waits for it.
  std::unordered_map<const void*, KeyLock*> locks;
  // Entries kept for reuse, so locking a new key rarely allocates.
  std::vector<KeyLock*> spare;
};

ObjectLockTable::ObjectLockTable() : shards_(new Shard[kShardCount]) {}

ObjectLockTable::~ObjectLockTable() {
  delete[] shards_;
}

ObjectLockTable& ObjectLockTable::process() {
  // Never destroyed: locks may still be taken while static objects are torn down.
  static auto* table = new ObjectLockTable;
  return *table;
}

ObjectLockTable::Shard& ObjectLockTable::shardFor(const void* key) noexcept {
  // Objects are at least 8-byte aligned and often allocated close together: mix the bits.
  auto bits = reinterpret_cast<std::uintptr_t>(key);
  bits ^= bits >> 17;
  bits *= 0x9E3779B97F4A7C15ull;
  return shards_[(bits >> 58) % kShardCount];
}

ObjectLockGuard ObjectLockTable::lock(const void* key) {
  Shard& shard = shardFor(key);
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(shard.mutex);
  auto [position, inserted] = shard.locks.try_emplace(key, nullptr);
  if (inserted) {
    if (shard.spare.empty()) {
      position->second = new KeyLock;
    } else {
      position->second = shard.spare.back();
      shard.spare.pop_back();
    }
  }
  KeyLock* lock = position->second;  // stays put while we wait, unlike the map's slots
  if (lock->depth == 0) {
    lock->owner = self;
    lock->depth = 1;
  } else if (lock->owner == self) {
    ++lock->depth;
  } else {
    ++lock->waiters;
    lock->released.wait(guard, [lock] { return lock->depth == 0; });
    --lock->waiters;
    lock->owner = self;
    lock->depth = 1;
  }
  return ObjectLockGuard(this, key);
}

void ObjectLockTable::unlock(const void* key) noexcept {
  Shard& shard = shardFor(key);
  std::lock_guard guard(shard.mutex);
  auto position = shard.locks.find(key);
  if (position == shard.locks.end()) return;
  KeyLock* lock = position->second;
  if (--lock->depth > 0) return;
  lock->owner = std::thread::id();
  if (lock->waiters > 0) {
    lock->released.notify_one();
    return;
  }
  shard.locks.erase(position);
  shard.spare.push_back(lock);
}

ObjectLockGuard::ObjectLockGuard(ObjectLockGuard&& other) noexcept : table_(other.table_), key_(other.key_) {
  other.table_ = nullptr;
}

ObjectLockGuard& ObjectLockGuard::operator=(ObjectLockGuard&& other) noexcept {
  if (this != &other) {
    unlock();
    table_ = other.table_;
    key_ = other.key_;
    other.table_ = nullptr;
  }
  return *this;
}

void ObjectLockGuard::unlock() noexcept {
  if (table_ != nullptr) {
    table_->unlock(key_);
    table_ = nullptr;
  }
}

}  // namespace tovi::platform
