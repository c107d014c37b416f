#include "platform/concurrent_queue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/activity_monitor.h"
#include "platform/blocking_wait.h"
#include "platform/task_ring.h"

namespace tovi::platform {

namespace {

using namespace std::chrono_literals;

// Consecutive runs of a worker's "next task" before that task goes behind the worker's other tasks,
// so one endless chain cannot starve the chains queued beside it.
constexpr int kNextTaskBudget = 32;
// Tasks a worker runs between looks at the shared queue, so busy local queues cannot starve tasks
// submitted from outside the pool.
constexpr unsigned kSharedQueueInterval = 61;
// Largest batch a worker moves from the shared queue, or steals from another worker, at once.
constexpr std::size_t kBatch = 32;
// How long a thread beyond the pool's size stays parked before it exits; threads come and go with
// blocking waits, and reusing a parked one is much cheaper than starting a new one.
constexpr auto kSpareThreadLinger = 5s;

// A worker's place in the pool: the tasks it enqueued for itself.
struct alignas(64) Slot {
  // Owned by the thread holding the slot; not stealable.
  Task next;
  int nextRuns = 0;

  std::mutex mutex;
  // -- protected by mutex
  TaskRing tasks;
  // Mirrors tasks.size() for checks without the lock.
  std::atomic<std::size_t> size{0};
};

}  // namespace

class ConcurrentQueue::Pool : public std::enable_shared_from_this<ConcurrentQueue::Pool> {
 public:
  Pool(std::string label, unsigned workers, ActivityMonitor* monitor)
      : label_(std::move(label)), slotCount_(workers), monitor_(monitor), slots_(workers) {
    for (Slot& slot : slots_) freeSlots_.push_back(&slot);
    freeSlotCount_.store(workers);
  }

  void start() {
    std::lock_guard lock(mutex_);
    for (unsigned i = 0; i < slotCount_; ++i) spawnLocked();
  }

  void async(Task task);
  void shutdown();
  bool isCurrent() const;

  const std::string label_;
  const unsigned slotCount_;

 private:
  struct Worker final : BlockingHandler {
    explicit Worker(Pool* pool) : pool(pool) {}
    void willBlock() override { pool->willBlock(*this); }
    void didUnblock() override { pool->didUnblock(*this); }

    Pool* const pool;
    Slot* slot = nullptr;
    unsigned tick = 0;
    // Monitor bookkeeping, so that chains and bursts cost no shared atomic per task:
    // the running task handed its unit to the successor in the slot's next task;
    bool unitPassedOn = false;
    // units of finished tasks not yet reported (reporting late is safe, early is not).
    std::int64_t finishedUnits = 0;
  };

  static thread_local Worker* tWorker;

  void workerMain();
  bool findTask(Worker& worker, Task& task);
  bool takeShared(Worker& worker, Task& task);
  void moveToOwnDeque(Worker& worker, std::array<Task, kBatch>& batch, std::size_t count);
  bool steal(Worker& worker, Task& task);
  void run(Worker& worker, Task& task);
  void reportFinished(Worker& worker);
  void pushLocal(Slot& slot, Task task);
  void wakeIfUseful();
  bool hasVisibleWork() const;
  void willBlock(Worker& worker);
  void didUnblock(Worker& worker);
  void spawnLocked();
  Slot* takeFreeSlotLocked();
  void releaseSlotLocked(Worker& worker);

  ActivityMonitor* const monitor_;
  std::vector<Slot> slots_;  // the vector itself never changes

  std::mutex sharedMutex_;
  // -- protected by sharedMutex_
  TaskRing shared_;
  // Mirrors shared_.size() for checks without the lock.
  std::atomic<std::size_t> sharedSize_{0};

  // Read without the lock on the enqueue path; written under mutex_.
  std::atomic<unsigned> parked_{0};
  std::atomic<unsigned> freeSlotCount_{0};

  std::mutex mutex_;
  // -- protected by mutex_
  std::condition_variable wakeParked_;
  std::condition_variable allExited_;
  std::vector<Slot*> freeSlots_;
  unsigned threads_ = 0;
  unsigned blocked_ = 0;
  bool stopping_ = false;
};

thread_local ConcurrentQueue::Pool::Worker* ConcurrentQueue::Pool::tWorker = nullptr;

void ConcurrentQueue::Pool::async(Task task) {
  Worker* worker = tWorker;
  if (worker != nullptr && worker->pool == this && worker->slot != nullptr) {
    Slot& slot = *worker->slot;
    if (!slot.next) {
      // The common case of a task enqueueing its successor: no lock, no wake-up, and the running
      // task's unit of activity passes to the successor, which only runs after it.
      slot.next = std::move(task);
      if (monitor_ != nullptr) {
        if (worker->unitPassedOn) {
          monitor_->begin();
        } else {
          worker->unitPassedOn = true;
        }
      }
      return;
    }
    if (monitor_ != nullptr) monitor_->begin();
    pushLocal(slot, std::move(task));
  } else {
    if (monitor_ != nullptr) monitor_->begin();
    std::lock_guard lock(sharedMutex_);
    shared_.push(std::move(task));
    sharedSize_.store(shared_.size(), std::memory_order_seq_cst);
  }
  wakeIfUseful();
}

void ConcurrentQueue::Pool::pushLocal(Slot& slot, Task task) {
  std::lock_guard lock(slot.mutex);
  slot.tasks.push(std::move(task));
  slot.size.store(slot.tasks.size(), std::memory_order_seq_cst);
}

void ConcurrentQueue::Pool::wakeIfUseful() {
  // The size store that published the task, this load, and a parking worker's increment of parked_
  // followed by its last look for work are all seq_cst: either that look sees the task or this load
  // sees the parked worker.
  if (parked_.load(std::memory_order_seq_cst) == 0 || freeSlotCount_.load(std::memory_order_seq_cst) == 0) {
    return;  // every slot is served by a running worker, which will find the task
  }
  std::lock_guard lock(mutex_);
  wakeParked_.notify_one();
}

bool ConcurrentQueue::Pool::hasVisibleWork() const {
  if (sharedSize_.load(std::memory_order_seq_cst) > 0) return true;
  return std::any_of(slots_.begin(), slots_.end(),
                     [](const Slot& slot) { return slot.size.load(std::memory_order_seq_cst) > 0; });
}

void ConcurrentQueue::Pool::run(Worker& worker, Task& task) {
  task();
  task.reset();  // captures die before the task counts as done
  if (std::exchange(worker.unitPassedOn, false)) return;
  ++worker.finishedUnits;
}

void ConcurrentQueue::Pool::reportFinished(Worker& worker) {
  if (monitor_ != nullptr) monitor_->end(std::exchange(worker.finishedUnits, 0));
}

bool ConcurrentQueue::Pool::findTask(Worker& worker, Task& task) {
  Slot& slot = *worker.slot;
  if (++worker.tick % kSharedQueueInterval == 0 && takeShared(worker, task)) return true;
  if (slot.next) {
    if (slot.nextRuns < kNextTaskBudget) {
      ++slot.nextRuns;
      task = std::move(slot.next);
      return true;
    }
    pushLocal(slot, std::move(slot.next));
  }
  slot.nextRuns = 0;
  if (slot.size.load(std::memory_order_relaxed) > 0) {
    std::lock_guard lock(slot.mutex);
    if (!slot.tasks.empty()) {
      task = slot.tasks.pop();
      slot.size.store(slot.tasks.size(), std::memory_order_relaxed);
      return true;
    }
  }
  return takeShared(worker, task) || steal(worker, task);
}

// Moves the first `count` tasks of `batch` into the worker's own deque. Callers fill the batch from
// another queue and release its lock first, so no thread ever holds two queue locks.
void ConcurrentQueue::Pool::moveToOwnDeque(Worker& worker, std::array<Task, kBatch>& batch,
                                           std::size_t count) {
  if (count == 0) return;
  Slot& slot = *worker.slot;
  {
    std::lock_guard lock(slot.mutex);
    for (std::size_t i = 0; i < count; ++i) slot.tasks.push(std::move(batch[i]));
    slot.size.store(slot.tasks.size(), std::memory_order_seq_cst);
  }
  wakeIfUseful();
}

bool ConcurrentQueue::Pool::takeShared(Worker& worker, Task& task) {
  if (sharedSize_.load(std::memory_order_relaxed) == 0) return false;
  // Take a fair share along, so a burst from outside does not cost one lock per task.
  std::array<Task, kBatch> batch;
  std::size_t count = 0;
  {
    std::lock_guard lock(sharedMutex_);
    if (shared_.empty()) return false;
    task = shared_.pop();
    count = std::min(shared_.size() / slotCount_, kBatch);
    for (std::size_t i = 0; i < count; ++i) batch[i] = shared_.pop();
    sharedSize_.store(shared_.size(), std::memory_order_relaxed);
  }
  moveToOwnDeque(worker, batch, count);
  return true;
}

bool ConcurrentQueue::Pool::steal(Worker& worker, Task& task) {
  std::size_t start = static_cast<std::size_t>(worker.slot - slots_.data());
  for (std::size_t i = 1; i < slots_.size(); ++i) {
    Slot& victim = slots_[(start + i) % slots_.size()];
    if (victim.size.load(std::memory_order_relaxed) == 0) continue;
    std::array<Task, kBatch> batch;
    std::size_t count = 0;
    {
      std::lock_guard lock(victim.mutex);
      if (victim.tasks.empty()) continue;
      // Half of the victim's tasks, oldest first.
      task = victim.tasks.pop();
      count = std::min(victim.tasks.size() / 2, kBatch);
      for (std::size_t k = 0; k < count; ++k) batch[k] = victim.tasks.pop();
      victim.size.store(victim.tasks.size(), std::memory_order_relaxed);
    }
    moveToOwnDeque(worker, batch, count);
    return true;
  }
  return false;
}

Slot* ConcurrentQueue::Pool::takeFreeSlotLocked() {
  if (freeSlots_.empty()) return nullptr;
  Slot* slot = freeSlots_.back();
  freeSlots_.pop_back();
  freeSlotCount_.store(static_cast<unsigned>(freeSlots_.size()), std::memory_order_seq_cst);
  return slot;
}

void ConcurrentQueue::Pool::releaseSlotLocked(Worker& worker) {
  freeSlots_.push_back(worker.slot);
  freeSlotCount_.store(static_cast<unsigned>(freeSlots_.size()), std::memory_order_seq_cst);
  worker.slot = nullptr;
}

void ConcurrentQueue::Pool::spawnLocked() {
  ++threads_;
  try {
    std::thread([self = shared_from_this()] { self->workerMain(); }).detach();
  } catch (const std::system_error&) {
    // Out of threads: the work still runs once a blocked worker returns.
    --threads_;
  }
}

void ConcurrentQueue::Pool::workerMain() {
  Worker worker(this);
  tWorker = &worker;
  ScopedBlockingWait::setCurrentHandler(&worker);

  std::unique_lock lock(mutex_);
  for (;;) {
    if (worker.slot == nullptr) worker.slot = takeFreeSlotLocked();
    if (worker.slot != nullptr) {
      lock.unlock();
      Task task;
      // A blocking wait inside a task gives the slot away; the worker then finishes that task
      // without one and comes back here for another.
      while (worker.slot != nullptr && findTask(worker, task)) run(worker, task);
      reportFinished(worker);
      lock.lock();
      if (worker.slot != nullptr) releaseSlotLocked(worker);
    }

    // Park. The slot is free for whoever finds work first.
    parked_.fetch_add(1, std::memory_order_seq_cst);
    if (hasVisibleWork() && !freeSlots_.empty()) {
      parked_.fetch_sub(1, std::memory_order_relaxed);
      continue;
    }
    if (stopping_) {
      parked_.fetch_sub(1, std::memory_order_relaxed);
      break;
    }
    bool woken = wakeParked_.wait_for(lock, kSpareThreadLinger) == std::cv_status::no_timeout;
    parked_.fetch_sub(1, std::memory_order_relaxed);
    if (!woken && threads_ - blocked_ > slotCount_ && !hasVisibleWork()) break;
  }

  --threads_;
  if (threads_ == 0) allExited_.notify_all();
  tWorker = nullptr;
  ScopedBlockingWait::setCurrentHandler(nullptr);
}

void ConcurrentQueue::Pool::willBlock(Worker& worker) {
  reportFinished(worker);
  if (worker.slot != nullptr) {
    Slot& slot = *worker.slot;
    // The next task would wait behind this one: make it stealable. It keeps the unit it was handed,
    // and the blocked task, still running, takes a fresh one.
    if (slot.next) pushLocal(slot, std::move(slot.next));
    slot.nextRuns = 0;
  }
  if (std::exchange(worker.unitPassedOn, false) && monitor_ != nullptr) monitor_->begin();
  std::lock_guard lock(mutex_);
  if (worker.slot != nullptr) releaseSlotLocked(worker);
  ++blocked_;
  // Keep one thread per slot outside blocking waits, so a task that waits for one submitted after it
  // never waits for ever.
  if (threads_ - blocked_ < slotCount_) {
    spawnLocked();
  } else if (parked_.load(std::memory_order_relaxed) > 0 && hasVisibleWork()) {
    wakeParked_.notify_one();
  }
}

void ConcurrentQueue::Pool::didUnblock(Worker& worker) {
  std::lock_guard lock(mutex_);
  --blocked_;
  worker.slot = takeFreeSlotLocked();
  if (worker.slot != nullptr) worker.tick = 0;
}

void ConcurrentQueue::Pool::shutdown() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wakeParked_.notify_all();
  // From one of its own workers the pool cannot wait for itself; the threads finish on their own.
  if (tWorker != nullptr && tWorker->pool == this) return;
  allExited_.wait(lock, [this] { return threads_ == 0; });
}

bool ConcurrentQueue::Pool::isCurrent() const {
  return tWorker != nullptr && tWorker->pool == this;
}

ConcurrentQueue::ConcurrentQueue(std::string label, Options options) {
  unsigned workers =
      options.workers != 0 ? options.workers : std::max(1u, std::thread::hardware_concurrency());
  pool_ = std::make_shared<Pool>(std::move(label), workers, options.monitor);
  pool_->start();
}

ConcurrentQueue::~ConcurrentQueue() {
  pool_->shutdown();
}

void ConcurrentQueue::async(Task task) {
  pool_->async(std::move(task));
}

const std::string& ConcurrentQueue::label() const {
  return pool_->label_;
}

unsigned ConcurrentQueue::workerCount() const {
  return pool_->slotCount_;
}

bool ConcurrentQueue::isCurrent() const {
  return pool_->isCurrent();
}

}  // namespace tovi::platform
