#include "values/managed.h"

#include <vector>

namespace tovi::values {

namespace {

// Whether this thread is deleting objects now, and whether its work list has been destroyed (the
// thread is ending; objects released after that, by static or thread-local destructors, are deleted
// at once). Both are plain flags that stay readable to the end of the thread.
thread_local bool draining = false;
thread_local bool workListGone = false;

// The objects of this thread whose count reached zero during a deletion, waiting for their turn.
struct WorkList {
  ~WorkList() { workListGone = true; }
  std::vector<const Managed*> pending;
};

thread_local WorkList workList;

}  // namespace

void Managed::destroy(const Managed* object) noexcept {
  if (workListGone) {
    delete object;
    return;
  }
  std::vector<const Managed*>& pending = workList.pending;
  if (draining) {
    pending.push_back(object);
    return;
  }
  draining = true;
  delete object;
  while (!pending.empty()) {
    const Managed* next = pending.back();
    pending.pop_back();
    delete next;
  }
  // A large drop leaves a large buffer behind; give it back.
  if (pending.capacity() > 4096) std::vector<const Managed*>().swap(pending);
  draining = false;
}

}  // namespace tovi::values
