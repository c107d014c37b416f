#include "platform/blocking_wait.h"

namespace tovi::platform {

namespace {
thread_local BlockingHandler* tHandler = nullptr;
}

ScopedBlockingWait::ScopedBlockingWait() : handler_(tHandler) {
  if (handler_ != nullptr) {
    // A wait nested inside this one (in the handler itself, say) must not be reported twice.
    tHandler = nullptr;
    handler_->willBlock();
  }
}

ScopedBlockingWait::~ScopedBlockingWait() {
  if (handler_ != nullptr) {
    handler_->didUnblock();
    tHandler = handler_;
  }
}

BlockingHandler* ScopedBlockingWait::currentHandler() noexcept {
  return tHandler;
}

void ScopedBlockingWait::setCurrentHandler(BlockingHandler* handler) noexcept {
  tHandler = handler;
}

}  // namespace tovi::platform
