#pragma once
// How far apart two views showed the same frames: for every marker both painted within a window, the
// difference of the wall-clock moments at which each first painted it.

#include <chrono>
#include <optional>
#include <vector>

#include "platform/recording_video_view.h"

namespace tovi::media::testing {

struct SyncOffsets {
  std::vector<double> milliseconds;  // one per marker both painted, sorted
  std::optional<double> median() const;
  std::optional<double> maximum() const;
};

SyncOffsets syncOffsets(const std::vector<platform::PaintedFrame>& first,
                        const std::vector<platform::PaintedFrame>& second,
                        std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to);

// The wall-clock moment of a status record's time (seconds since 2001-01-01T00:00:00Z).
std::chrono::system_clock::time_point wallClockOf(double referenceSeconds);

}  // namespace tovi::media::testing
