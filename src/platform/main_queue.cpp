/*
 * Runs a task on the main thread and blocks the calling thread until it has finished.
 */
#include "platform/main_queue.h"

#include "platform/semaphore.h"

namespace tovi::platform {

void MainQueue::postAndWait(Task task) {
  if (isMainThread()) {
    task();
    return;
  }
  Semaphore done;
  post([&task, &done] {
    task();
    done.signal();
  });
  done.wait();
}

}  // namespace tovi::platform
