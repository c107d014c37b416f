#pragma once
// Containers keyed by script values: the members of an object (`dictionary`), the variables of a
// context and the key order (`dictionaryKeys`). Keys are texts or numbers, compared by value and kind
// (sameValue). Small tables are searched linearly; past kIndexThreshold entries an open-addressing
// index keeps lookups constant-time. Iteration follows insertion order. No locking here: the owner
// guards each table with its lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "values/value.h"

namespace tovi::values {

// Slots of positions into a vector of keys; rebuilt whenever positions shift.
class KeyIndex {
 public:
  KeyIndex() = default;
  KeyIndex(const KeyIndex& other)
      : slots_(other.slots_ ? std::make_unique<std::vector<std::uint32_t>>(*other.slots_) : nullptr) {}
  KeyIndex(KeyIndex&&) noexcept = default;
  KeyIndex& operator=(const KeyIndex& other) {
    if (this != &other) *this = KeyIndex(other);
    return *this;
  }
  KeyIndex& operator=(KeyIndex&&) noexcept = default;

  // Beyond this many keys a hash index pays for itself.
  static constexpr std::size_t kIndexThreshold = 8;

  template <typename KeyAt>
  std::int64_t find(const Value& key, std::size_t count, const KeyAt& keyAt) const {
    if (!slots_) {
      for (std::size_t i = 0; i < count; ++i) {
        if (sameValue(keyAt(i), key)) return static_cast<std::int64_t>(i);
      }
      return -1;
    }
    const std::vector<std::uint32_t>& slots = *slots_;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = keyHash(key) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = slots[slot];
      if (entry == 0) return -1;
      if (sameValue(keyAt(entry - 1), key)) return entry - 1;
    }
  }
  // Records that the key at position (count - 1) was appended.
  template <typename KeyAt>
  void appended(std::size_t count, const KeyAt& keyAt) {
    if (!slots_) {
      if (count > kIndexThreshold) rebuild(count, keyAt);
      return;
    }
    if (count * 2 > slots_->size()) {
      rebuild(count, keyAt);
      return;
    }
    place(count - 1, keyAt(count - 1));
  }
  // After positions changed (removal, reordering).
  template <typename KeyAt>
  void rebuild(std::size_t count, const KeyAt& keyAt) {
    if (count <= kIndexThreshold) {
      slots_.reset();
      return;
    }
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    if (!slots_) slots_ = std::make_unique<std::vector<std::uint32_t>>();
    slots_->assign(size, 0);
    for (std::size_t i = 0; i < count; ++i) place(i, keyAt(i));
  }
  void clear() noexcept { slots_.reset(); }

 private:
  void place(std::size_t position, const Value& key) {
    std::vector<std::uint32_t>& slots = *slots_;
    const std::size_t mask = slots.size() - 1;
    std::size_t slot = keyHash(key) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(position + 1);
  }

  // 0 = empty, else position + 1; absent while the keys are few
  std::unique_ptr<std::vector<std::uint32_t>> slots_;
};

struct Member {
  Value key;
  Value value;
};

// Map from key to value in insertion order.
class MemberTable {
 public:
  Value* find(const Value& key) noexcept {
    const std::int64_t at = index_.find(key, entries_.size(), keyAt());
    return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)].value;
  }
  const Value* find(const Value& key) const noexcept { return const_cast<MemberTable*>(this)->find(key); }
  bool contains(const Value& key) const noexcept { return find(key) != nullptr; }

  // Stores value under key, keeping the position of an existing key.
  void set(const Value& key, Value value) {
    if (Value* slot = find(key)) {
      *slot = std::move(value);
      return;
    }
    entries_.push_back(Member{key, std::move(value)});
    index_.appended(entries_.size(), keyAt());
  }
  bool erase(const Value& key) {
    const std::int64_t at = index_.find(key, entries_.size(), keyAt());
    if (at < 0) return false;
    entries_.erase(entries_.begin() + at);
    index_.rebuild(entries_.size(), keyAt());
    return true;
  }
  // Removes every member whose value satisfies the predicate.
  template <typename Predicate>
  void eraseIf(const Predicate& predicate) {
    std::erase_if(entries_, [&](const Member& m) { return predicate(m.value); });
    index_.rebuild(entries_.size(), keyAt());
  }
  void clear() noexcept {
    entries_.clear();
    index_.clear();
  }

  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  const std::vector<Member>& entries() const noexcept { return entries_; }
  std::vector<Member>::const_iterator begin() const noexcept { return entries_.begin(); }
  std::vector<Member>::const_iterator end() const noexcept { return entries_.end(); }

 private:
  struct KeyAt {
    const std::vector<Member>* entries;
    const Value& operator()(std::size_t i) const noexcept { return (*entries)[i].key; }
  };
  KeyAt keyAt() const noexcept { return KeyAt{&entries_}; }

  std::vector<Member> entries_;
  KeyIndex index_;
};

// The key order of a map object: keys in first-store order, no duplicates.
class KeyOrder {
 public:
  bool contains(const Value& key) const noexcept { return index_.find(key, keys_.size(), keyAt()) >= 0; }
  // Appends the key unless an equal key is already there.
  void add(const Value& key) {
    if (contains(key)) return;
    keys_.push_back(key);
    index_.appended(keys_.size(), keyAt());
  }
  void removeAt(std::size_t position) {
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(position));
    index_.rebuild(keys_.size(), keyAt());
  }
  // Replaces the whole order (reordering keeps the same keys).
  void assign(std::vector<Value> keys) {
    keys_ = std::move(keys);
    index_.rebuild(keys_.size(), keyAt());
  }
  void clear() noexcept {
    keys_.clear();
    index_.clear();
  }

  const std::vector<Value>& keys() const noexcept { return keys_; }
  std::size_t size() const noexcept { return keys_.size(); }
  bool empty() const noexcept { return keys_.empty(); }

 private:
  struct KeyAt {
    const std::vector<Value>* keys;
    const Value& operator()(std::size_t i) const noexcept { return (*keys)[i]; }
  };
  KeyAt keyAt() const noexcept { return KeyAt{&keys_}; }

  std::vector<Value> keys_;
  KeyIndex index_;
};

}  // namespace tovi::values
