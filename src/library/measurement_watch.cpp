/*
 * Runs a measurement on a detached thread and blocks the caller on a condition variable until the
 * work reports it has finished, or until no beat has come for the stall limit. Both threads hold
 * the run through a shared pointer, so the worker can still beat and finish after an abandoning
 * caller has returned.
 */
#include "library/measurement_watch.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/blocking_wait.h"

namespace tovi::library {

namespace {

struct WatchedRun {
  MeasurementWatch watch;
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;  // -- protected by mutex
};

}  // namespace

bool runWithStallLimit(std::function<void(MeasurementWatch& watch)> work,
                       std::chrono::steady_clock::duration stallLimit) {
  auto run = std::make_shared<WatchedRun>();
  run->watch.beat();
  std::thread([run, work = std::move(work)] {
    work(run->watch);
    std::lock_guard lock(run->mutex);
    run->finished = true;
    run->ended.notify_all();
  }).detach();

  platform::ScopedBlockingWait blocking;
  std::unique_lock lock(run->mutex);
  const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(stallLimit).count();
  while (!run->finished) {
    const std::int64_t quiet = MeasurementWatch::now() - run->watch.lastBeat.load(std::memory_order_relaxed);
    if (quiet >= limit) {
      run->watch.abandoned.store(true);
      return false;
    }
    // Sleeps only for the rest of the limit. With a 60 s limit and the last beat 45 s ago, it
    // waits at most 15 s, then measures the quiet time again.
    run->ended.wait_for(lock, std::chrono::nanoseconds(limit - quiet));
  }
  return true;
}

}  // namespace tovi::library
