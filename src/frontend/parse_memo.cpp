#include "frontend/parse_memo.h"

#include <algorithm>
#include <bit>

namespace tovi::frontend {

namespace {
constexpr std::size_t kMinimumSlots = 64;
}  // namespace

ParseMemo::ParseMemo(std::size_t state_count, std::size_t expected_positions)
    : state_count_(state_count == 0 ? 1 : state_count) {
  // About two states looked at per position is typical; the table doubles when it passes 3/4 full.
  const std::size_t wanted = std::bit_ceil(std::max(kMinimumSlots, expected_positions * 4));
  slots_.resize(wanted);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(wanted));
}

const ParseMemo::Slot* ParseMemo::find(std::uint64_t key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = indexOf(key);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.key == key) return &slot;
    if (slot.key == 0) return nullptr;
  }
}

ParseMemo::Slot& ParseMemo::slotFor(std::uint64_t key) {
  if ((size_ + 1) * 4 > slots_.size() * 3) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = indexOf(key);; i = (i + 1) & mask) {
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
    std::size_t i = indexOf(slot.key);
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool ParseMemo::failed(std::int32_t position, std::uint32_t state, std::uint32_t alternative) const {
  if (alternative >= kAlternativeBits) {
    return overflow_failures_.contains({key(position, state), alternative});
  }
  const Slot* slot = find(key(position, state));
  return slot && (slot->bits >> alternative & 1u);
}

void ParseMemo::setFailed(std::int32_t position, std::uint32_t state, std::uint32_t alternative) {
  if (alternative >= kAlternativeBits) {
    overflow_failures_.insert({key(position, state), alternative});
    return;
  }
  slotFor(key(position, state)).bits |= 1u << alternative;
}

}  // namespace tovi::frontend
