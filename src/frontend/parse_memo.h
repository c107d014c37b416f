#pragma once
// The parser's success and failure memos in one table: for each (position, state) that the parser has
// looked at, the node the state produced there (success memo) and the alternatives that failed there
// (failure memo). One open-addressing table keeps both compact; most positions see only a few states.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace tovi::frontend {

using NodeId = std::int32_t;
inline constexpr NodeId kNoNode = -1;

class ParseMemo {
 public:
  // Cached outcome of a state's pre-filter at a position.
  enum class Filter : std::uint8_t { kUnknown, kPassed, kRejected };

  explicit ParseMemo(std::size_t state_count, std::size_t expected_positions = 0);

  NodeId success(std::int32_t position, std::uint32_t state) const {
    const Slot* slot = find(key(position, state));
    return slot ? slot->node : kNoNode;
  }
  void setSuccess(std::int32_t position, std::uint32_t state, NodeId node) {
    slotFor(key(position, state)).node = node;
  }

  bool failed(std::int32_t position, std::uint32_t state, std::uint32_t alternative) const;
  void setFailed(std::int32_t position, std::uint32_t state, std::uint32_t alternative);

  Filter filter(std::int32_t position, std::uint32_t state) const {
    const Slot* slot = find(key(position, state));
    return slot ? static_cast<Filter>(slot->bits >> kFilterShift) : Filter::kUnknown;
  }
  void setFilter(std::int32_t position, std::uint32_t state, Filter filter) {
    Slot& slot = slotFor(key(position, state));
    slot.bits = (slot.bits & kAlternativeMask) | (static_cast<std::uint32_t>(filter) << kFilterShift);
  }

  std::size_t size() const { return size_; }
  std::size_t memoryBytes() const { return slots_.capacity() * sizeof(Slot); }

 private:
  // Alternatives 0..29 are bits of `bits`; the top two bits hold the pre-filter outcome. States with
  // more alternatives (no built-in state has) spill into `overflow_failures_`.
  static constexpr std::uint32_t kAlternativeBits = 30;
  static constexpr std::uint32_t kAlternativeMask = (1u << kAlternativeBits) - 1;
  static constexpr std::uint32_t kFilterShift = kAlternativeBits;

  struct Slot {
    std::uint64_t key = 0;  // 0: empty
    NodeId node = kNoNode;
    std::uint32_t bits = 0;
  };

  std::uint64_t key(std::int32_t position, std::uint32_t state) const {
    return static_cast<std::uint64_t>(position) * state_count_ + state + 1;
  }
  const Slot* find(std::uint64_t key) const;
  Slot& slotFor(std::uint64_t key);
  void grow();
  std::size_t indexOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  std::uint64_t state_count_;
  std::vector<Slot> slots_;
  unsigned shift_ = 64;
  std::size_t size_ = 0;
  std::set<std::pair<std::uint64_t, std::uint32_t>> overflow_failures_;
};

}  // namespace tovi::frontend
