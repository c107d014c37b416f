#pragma once
// Runs work that recurses along the nesting of a script (parsing, post-processing, annotation) on a
// thread with a stack large enough for any text the parser accepts, and waits for it. Worker threads
// of the task queues keep the usual few megabytes.

#include <cstddef>
#include <functional>

namespace tovi::frontend {

// The stack of the thread that runDeep uses. Only the pages a run touches are ever committed.
inline constexpr std::size_t kDeepStackBytes = std::size_t{512} << 20;

// Calls `work` on a fresh thread with a kDeepStackBytes stack and returns when it has finished. Falls
// back to calling it on the calling thread if no such thread can be made.
void runDeep(const std::function<void()>& work);

}  // namespace tovi::frontend
