#include "platform/blocking_wait.h"

namespace tovi::platform {

namespace {
thread_local BlockingHandler* tHandler = nullptr;
thread_local ScopedBlockingWait::Flush tFlush = nullptr;
thread_local void* tFlushContext = nullptr;
}  // namespace

ScopedBlockingWait::ScopedBlockingWait() : handler_(tHandler) {
  if (tFlush != nullptr) tFlush(tFlushContext);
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

void ScopedBlockingWait::setFlushBeforeBlocking(Flush flush, void* context) noexcept {
  tFlush = flush;
  tFlushContext = context;
}

}  // namespace tovi::platform
