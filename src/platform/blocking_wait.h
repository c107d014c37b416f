#pragma once
// ScopedBlockingWait: tells the queue that runs the current thread that it is about to block.
//
// A worker of a ConcurrentQueue that blocks inside this scope gives its place to another worker (the
// pool starts or wakes one), so tasks that wait for tasks submitted after them still make progress.
// Semaphore waits (and so SerialQueue::sync and MainQueue::postAndWait) use it; any other wait on a
// worker (a condition variable, a future, a socket read) should wrap itself in it too. On threads that
// belong to no pool it does nothing.
//
//   {
//     ScopedBlockingWait blocking;
//     future.wait();
//   }

namespace tovi::platform {

// Implemented by thread pools; installed per worker thread.
class BlockingHandler {
 public:
  virtual void willBlock() = 0;
  virtual void didUnblock() = 0;

 protected:
  ~BlockingHandler() = default;
};

class ScopedBlockingWait {
 public:
  ScopedBlockingWait();
  ~ScopedBlockingWait();
  ScopedBlockingWait(const ScopedBlockingWait&) = delete;
  ScopedBlockingWait& operator=(const ScopedBlockingWait&) = delete;

  // The handler of the calling thread (null outside pools); pools set it on their workers.
  static BlockingHandler* currentHandler() noexcept;
  static void setCurrentHandler(BlockingHandler* handler) noexcept;
  // Work the calling thread holds back until its current task's stack unwinds must not wait behind a
  // blocked task: `flush` runs first thing in every wait on this thread (before the handler), until
  // it is set to null. One per thread.
  using Flush = void (*)(void* context);
  static void setFlushBeforeBlocking(Flush flush, void* context) noexcept;

 private:
  BlockingHandler* handler_;
};

}  // namespace tovi::platform
