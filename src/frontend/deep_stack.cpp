/*
 * Runs work on a new pthread whose stack is kDeepStackBytes and joins it, or runs it on the
 * calling thread when the attributes, stack size or thread cannot be set up.
 */
#include "frontend/deep_stack.h"

#include <pthread.h>

namespace tovi::frontend {
namespace {

void* callWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

void runDeep(const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    work();
    return;
  }
  pthread_t thread;
  const bool started =
      pthread_attr_setstacksize(&attributes, kDeepStackBytes) == 0 &&
      pthread_create(&thread, &attributes, callWork, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    work();
    return;
  }
  // Waiting here keeps `work` alive for as long as the thread uses it.
  pthread_join(thread, nullptr);
}

}  // namespace tovi::frontend
