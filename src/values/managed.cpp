#include "values/managed.h"

#include <vector>

namespace tovi::values {

namespace {

// The objects of this thread whose count reached zero during a deletion, waiting for their turn.
struct ReleaseWork {
  bool draining = false;
  std::vector<const Managed*> pending;
};

thread_local ReleaseWork releaseWork;

}  // namespace

void Managed::destroy(const Managed* object) noexcept {
  ReleaseWork& work = releaseWork;
  if (work.draining) {
    work.pending.push_back(object);
    return;
  }
  work.draining = true;
  delete object;
  while (!work.pending.empty()) {
    const Managed* next = work.pending.back();
    work.pending.pop_back();
    delete next;
  }
  // A large drop leaves a large buffer behind; give it back.
  if (work.pending.capacity() > 4096) std::vector<const Managed*>().swap(work.pending);
  work.draining = false;
}

}  // namespace tovi::values
