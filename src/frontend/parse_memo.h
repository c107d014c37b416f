#pragma once
// The parser's success and failure memos in one table: for each (position, state) that the parser has
// recorded, either the node the state produced there (success memo) or the alternatives that failed
// there (failure memo). Once a state has a node at a position the parser never asks about its failed
// alternatives again, so a slot holds one or the other.
//
// Open addressing with linear probing and 8-byte slots. The table need not be a power of two: a slot's
// home is the hash scaled to the table size (multiply and shift), so the table is sized to what a text
// needs rather than to the next power of two.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace tovi::frontend {

using NodeId = std::int32_t;
inline constexpr NodeId kNoNode = -1;

class ParseMemo {
 public:
  // What the memo knows about a state at a position.
  class Entry {
   public:
    NodeId node() const {
      return (value_ & kSuccessTag) ? static_cast<NodeId>(value_ & ~kSuccessTag) : kNoNode;
    }
    bool failed(std::uint32_t alternative) const {
      return !(value_ & kSuccessTag) && alternative < kAlternativeBits && (value_ >> alternative & 1u);
    }

   private:
    friend class ParseMemo;
    explicit Entry(std::uint32_t value) : value_(value) {}
    std::uint32_t value_;
  };

  // Positions times states must fit the 32-bit keys; see maxPositions. The table starts at the size
  // that a text of `expected_positions` usually needs, so it rarely has to grow.
  explicit ParseMemo(std::size_t state_count, std::size_t expected_positions = 0);

  // The largest text (in positions) the memo can key for this many states.
  static std::size_t maxPositions(std::size_t state_count);

  Entry find(std::int32_t position, std::uint32_t state) const {
    const Slot* slot = findSlot(key(position, state));
    return Entry(slot ? slot->value : 0);
  }
  // Alternatives from kAlternativeBits on (no built-in state has that many) are kept aside.
  bool failed(Entry entry, std::int32_t position, std::uint32_t state, std::uint32_t alternative) const {
    if (alternative < kAlternativeBits) return entry.failed(alternative);
    return overflow_failures_.contains({key(position, state), alternative});
  }

  void setSuccess(std::int32_t position, std::uint32_t state, NodeId node) {
    slotFor(key(position, state)).value = kSuccessTag | static_cast<std::uint32_t>(node);
  }
  void setFailed(std::int32_t position, std::uint32_t state, std::uint32_t alternative);
  // Several alternatives below kAlternativeBits at once, one bit each.
  void addFailures(std::int32_t position, std::uint32_t state, std::uint32_t alternatives) {
    slotFor(key(position, state)).value |= alternatives;
  }

  // Alternatives from this one on are kept aside (no built-in state has that many).
  static constexpr std::uint32_t kAlternativeBits = 31;

  // Frees the table; the memo is empty afterwards.
  void release() {
    slots_ = std::vector<Slot>(kInitialSlots);
    size_ = 0;
    overflow_failures_.clear();
  }

  std::size_t size() const { return size_; }
  std::size_t memoryBytes() const { return slots_.capacity() * sizeof(Slot); }

 private:
  static constexpr std::uint32_t kSuccessTag = 0x80000000u;
  static constexpr std::size_t kInitialSlots = 1024;

  struct Slot {
    std::uint32_t key = 0;  // 0: empty
    std::uint32_t value = 0;
  };

  std::uint32_t key(std::int32_t position, std::uint32_t state) const {
    return static_cast<std::uint32_t>(position) * state_count_ + state + 1;
  }
  std::size_t home(std::uint32_t key) const {
    const std::uint32_t hash = key * 0x9E3779B1u;  // the high bits mix all of the key
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * slots_.size()) >> 32);
  }
  const Slot* findSlot(std::uint32_t key) const;
  Slot& slotFor(std::uint32_t key);
  void grow();

  std::uint32_t state_count_;
  std::vector<Slot> slots_;  // fewer than 2^32
  std::size_t size_ = 0;
  std::set<std::pair<std::uint32_t, std::uint32_t>> overflow_failures_;
};

}  // namespace tovi::frontend
