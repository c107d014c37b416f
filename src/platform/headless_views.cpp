/*
 * Implements the in-memory view system. Each view appends every frame it is given to its system's
 * record list. The system drives the animation machinery shared through ViewSystem from a clock
 * that only moves forward, either through advanceTo or, when a queue is given, from that queue's
 * idle hook through completeNext.
 */
#include "platform/headless_views.h"

#include "platform/run_loop_main_queue.h"

namespace tovi::platform {

HeadlessView::HeadlessView(ViewSystem& system, ViewKind kind, std::uint64_t id)
    : View(system, kind), id_(id) {}

void HeadlessView::frameChanged() {
  static_cast<HeadlessViewSystem&>(system()).frameRecords_.push_back({id_, frame()});
}

HeadlessViewSystem::HeadlessViewSystem(RunLoopMainQueue* queue) : queue_(queue) {
  if (queue_ != nullptr) queue_->setIdleHook([this] { return completeNext(); });
}

HeadlessViewSystem::~HeadlessViewSystem() {
  if (queue_ != nullptr) queue_->setIdleHook(nullptr);
}

std::shared_ptr<View> HeadlessViewSystem::makeView(ViewKind kind) {
  return std::make_shared<HeadlessView>(*this, kind, nextId_++);
}

void HeadlessViewSystem::advanceTo(double time) {
  if (time > now_) now_ = time;
  sampleAnimations(now_);
  completeDue(now_);
}

bool HeadlessViewSystem::completeNext() {
  const std::optional<double> end = nextCompletion();
  if (!end) return false;
  // An end already in the past leaves the clock where it is, so now_ never moves backwards.
  if (*end > now_) now_ = *end;
  sampleAnimations(now_);
  return completeEarliest();
}

}  // namespace tovi::platform
