#pragma once
// Watching a long measurement for progress: the measurement runs on a thread of its own and beats as
// it reads; the caller waits (telling the interpretation queue it blocks) until it ends, or abandons it
// once no beat has come for the stall limit. An abandoned measurement is asked to stop and finishes
// on its own thread; its outcome is dropped.
//
//   auto outcome = std::make_shared<Outcome>();   // the work owns what it writes: it may outlive the wait
//   bool finished = runWithStallLimit([outcome](MeasurementWatch& watch) { ... }, std::chrono::seconds(60));

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace tovi::library {

// Shared between a measurement and its watcher: the measurement beats whenever it makes progress and
// checks `abandoned` wherever it can stop early.
struct MeasurementWatch {
  std::atomic<std::int64_t> lastBeat{now()};  // steady clock, nanoseconds since its epoch
  std::atomic<bool> abandoned{false};

  void beat() noexcept { lastBeat.store(now(), std::memory_order_relaxed); }
  static std::int64_t now() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// Runs work on a new thread and waits for it: true when it finished, false when it was abandoned
// after making no progress for stallLimit (it then still runs to its end, unwatched).
bool runWithStallLimit(std::function<void(MeasurementWatch& watch)> work,
                       std::chrono::steady_clock::duration stallLimit);

}  // namespace tovi::library
