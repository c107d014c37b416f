#pragma once
// HeadlessViewSystem: views as a tree in memory on a virtual clock, for tests and tovi-script.
//
//   HeadlessViewSystem views(&mainQueue);  // completions also run when the queue's loop is idle
//   views.animate(...);
//   views.advanceTo(0.5);                  // samples the animations at 0.5 s, completes those due
//
// Views get ids in creation order; every frame a view is given is recorded. Completions (of zero
// durations too) run only in advanceTo and in the idle hook of the run loop: when nothing is queued
// or running there, the clock jumps to the earliest pending end and that group alone completes, so
// the script output that follows it stays ordered.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/views.h"

namespace tovi::platform {

class RunLoopMainQueue;

class HeadlessView final : public View {
 public:
  HeadlessView(ViewSystem& system, ViewKind kind, std::uint64_t id);
  std::uint64_t id() const { return id_; }

 private:
  void frameChanged() override;
  const std::uint64_t id_;
};

class HeadlessViewSystem final : public ViewSystem {
 public:
  struct FrameRecord {
    std::uint64_t view;
    Rect frame;
  };

  // With a queue, its idle hook completes pending animations (the queue must outlive this system).
  explicit HeadlessViewSystem(RunLoopMainQueue* queue = nullptr);
  ~HeadlessViewSystem() override;

  std::shared_ptr<View> makeView(ViewKind kind) override;
  double now() const override { return now_; }

  // Moves the clock to `time` (never backwards), samples the animations and runs the completions due.
  void advanceTo(double time);
  // Jumps to the earliest pending end and completes that group alone; false when none is pending.
  bool completeNext();

  // Every frame given to a view (set, autoresized or animated), in order.
  const std::vector<FrameRecord>& frameRecords() const { return frameRecords_; }
  void clearFrameRecords() { frameRecords_.clear(); }

 private:
  friend class HeadlessView;
  RunLoopMainQueue* queue_;
  double now_ = 0;
  std::uint64_t nextId_ = 1;
  std::vector<FrameRecord> frameRecords_;
};

}  // namespace tovi::platform
