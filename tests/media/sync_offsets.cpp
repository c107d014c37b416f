/*
 * Compares two recordings of painted frames by their markers. Each list is reduced to the first
 * wall-clock moment of every marker inside an inclusive window. Markers found in both lists are
 * paired, and the absolute gaps in milliseconds are sorted so median and maximum read them by
 * index.
 */
#include "sync_offsets.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tovi::media::testing {
namespace {

// emplace leaves an existing key alone, so a marker painted again keeps its first moment in list
// order; frames without a marker or outside [from, to] are skipped.
std::map<int, std::chrono::system_clock::time_point> firstPaintings(
    const std::vector<platform::PaintedFrame>& frames, std::chrono::system_clock::time_point from,
    std::chrono::system_clock::time_point to) {
  std::map<int, std::chrono::system_clock::time_point> first;
  for (const platform::PaintedFrame& frame : frames) {
    if (!frame.marker || frame.wallTime < from || frame.wallTime > to) continue;
    first.emplace(*frame.marker, frame.wallTime);
  }
  return first;
}

}  // namespace

// With an even count this is the upper of the two middle values: for 4 offsets it returns index 2.
std::optional<double> SyncOffsets::median() const {
  if (milliseconds.empty()) return std::nullopt;
  return milliseconds[milliseconds.size() / 2];
}

std::optional<double> SyncOffsets::maximum() const {
  if (milliseconds.empty()) return std::nullopt;
  return milliseconds.back();
}

SyncOffsets syncOffsets(const std::vector<platform::PaintedFrame>& first,
                        const std::vector<platform::PaintedFrame>& second,
                        std::chrono::system_clock::time_point from,
                        std::chrono::system_clock::time_point to) {
  auto a = firstPaintings(first, from, to);
  auto b = firstPaintings(second, from, to);
  SyncOffsets offsets;
  for (const auto& [marker, at] : a) {
    auto other = b.find(marker);
    if (other == b.end()) continue;
    // A marker painted in only one list adds nothing; marker 7 at 10.000 s in one list and 10.012
    // s in the other adds 12.
    offsets.milliseconds.push_back(
        std::abs(std::chrono::duration<double, std::milli>(at - other->second).count()));
  }
  std::sort(offsets.milliseconds.begin(), offsets.milliseconds.end());
  return offsets;
}

// Adds a fixed offset that moves the reference epoch onto the system clock's epoch, then truncates
// to the clock's tick.
std::chrono::system_clock::time_point wallClockOf(double referenceSeconds) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::duration<double>(referenceSeconds + 978307200.0)));
}

}  // namespace tovi::media::testing
