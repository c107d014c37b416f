#include "frontend/parse_memo.h"

#include <algorithm>
#include <limits>

namespace tovi::frontend {

namespace {
// Scripts leave two to three entries per position; three slots per position keep the table below
// the load at which it grows. (Probes grow long only near that load, which a parse reaches at its end
// if at all.)
constexpr std::size_t kSlotsPerPosition = 3;
// Beyond this load (in tenths) the table grows by half.
constexpr std::size_t kMaxLoadTenths = 9;
}  // namespace

ParseMemo::ParseMemo(std::size_t state_count, std::size_t expected_positions)
    : state_count_(static_cast<std::uint32_t>(std::max<std::size_t>(state_count, 1))) {
  slots_.resize(std::max(kInitialSlots, expected_positions * kSlotsPerPosition));
}

std::size_t ParseMemo::maxPositions(std::size_t state_count) {
  return (std::numeric_limits<std::uint32_t>::max() - 1) / std::max<std::size_t>(state_count, 1) - 1;
}

const ParseMemo::Slot* ParseMemo::findSlot(std::uint32_t key) const {
  const std::size_t end = slots_.size();
  for (std::size_t i = home(key);;) {
    const Slot& slot = slots_[i];
    if (slot.key == key) return &slot;
    if (slot.key == 0) return nullptr;
    if (++i == end) i = 0;
  }
}

ParseMemo::Slot& ParseMemo::slotFor(std::uint32_t key) {
  if ((size_ + 1) * 10 > slots_.size() * kMaxLoadTenths) grow();
  const std::size_t end = slots_.size();
  for (std::size_t i = home(key);;) {
    Slot& slot = slots_[i];
    if (slot.key == key) return slot;
    if (slot.key == 0) {
      slot.key = key;
      ++size_;
      return slot;
    }
    if (++i == end) i = 0;
  }
}

void ParseMemo::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() + old.size() / 2, Slot{});
  const std::size_t end = slots_.size();
  for (const Slot& slot : old) {
    if (slot.key == 0) continue;
    std::size_t i = home(slot.key);
    while (slots_[i].key != 0) {
      if (++i == end) i = 0;
    }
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
