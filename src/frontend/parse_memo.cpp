#include "frontend/parse_memo.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace tovi::frontend {

namespace {
// Scripts leave two to three entries per position; four slots per position keep the table below
// three quarters full.
constexpr std::size_t kSlotsPerPosition = 4;
}  // namespace

ParseMemo::ParseMemo(std::size_t state_count, std::size_t expected_positions)
    : state_count_(static_cast<std::uint32_t>(std::max<std::size_t>(state_count, 1))) {
  static_assert(kInitialSlots == std::size_t{1} << (64 - kInitialShift));
  const std::size_t slots = std::bit_ceil(std::max(kInitialSlots, expected_positions * kSlotsPerPosition));
  slots_.resize(slots);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
}

std::size_t ParseMemo::maxPositions(std::size_t state_count) {
  return (std::numeric_limits<std::uint32_t>::max() - 1) / std::max<std::size_t>(state_count, 1) - 1;
}

const ParseMemo::Slot* ParseMemo::findSlot(std::uint32_t key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(key);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.key == key) return &slot;
    if (slot.key == 0) return nullptr;
  }
}

ParseMemo::Slot& ParseMemo::slotFor(std::uint32_t key) {
  if ((size_ + 1) * 10 > slots_.size() * 7) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(key);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.key == key) return slot;
    if (slot.key == 0) {
      slot.key = key;
      ++size_;
      return slot;
    }
  }
}

void ParseMemo::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  --shift_;
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.key == 0) continue;
    std::size_t i = home(slot.key);
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void ParseMemo::setFailed(std::int32_t position, std::uint32_t state, std::uint32_t alternative) {
  if (alternative >= kAlternativeBits) {
    overflow_failures_.insert({key(position, state), alternative});
    return;
  }
  slotFor(key(position, state)).value |= 1u << alternative;
}

}  // namespace tovi::frontend
