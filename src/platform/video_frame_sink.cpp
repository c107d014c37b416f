/*
 * Hands pixel buffers from a decoder thread to the main thread through three slots whose states
 * (free, decoding, published, painting) change only under the mutex. acquireForDecoding, publish
 * and takeNewestForPainting move a slot round that cycle. A frame that is overtaken, written to
 * the scratch buffer or replaced before painting is counted in unpainted_.
 */
#include "platform/video_frame_sink.h"

namespace tovi::platform {

namespace {
constexpr int kScratchSlot = -1;  // a frame the decoder may write when every buffer is taken; never shown
}

unsigned VideoFrameSink::configure(unsigned width, unsigned height) {
  std::lock_guard lock(mutex_);
  width_ = width;
  height_ = height;
  // Four bytes per pixel: 640x480 gives a pitch of 2560 and buffers of 1,228,800 bytes.
  pitch_ = width * 4;
  // Buffers of the previous size stay alive in the frame being painted until the main thread lets go.
  for (Slot& slot : slots_) {
    slot.buffer = std::make_shared<std::vector<std::uint8_t>>(std::size_t{pitch_} * height_);
    slot.state = SlotState::free;
    slot.serial = 0;
  }
  scratch_ = std::make_shared<std::vector<std::uint8_t>>(std::size_t{pitch_} * height_);
  return pitch_;
}

std::uint8_t* VideoFrameSink::acquireForDecoding(int& slotIndex) {
  std::lock_guard lock(mutex_);
  slotIndex = kScratchSlot;
  if (!scratch_) return nullptr;
  int published = -1;
  for (int i = 0; i < kBufferCount; ++i) {
    if (slots_[i].state == SlotState::free) {
      slots_[i].state = SlotState::decoding;
      slotIndex = i;
      return slots_[i].buffer->data();
    }
    if (slots_[i].state == SlotState::published) published = i;
  }
  if (published >= 0) {
    // The main thread has not taken the newest frame yet: it is overtaken by the one being decoded.
    unpainted_.fetch_add(1);
    slots_[published].state = SlotState::decoding;
    slotIndex = published;
    return slots_[published].buffer->data();
  }
  // No slot is free or published, so the frame goes to the scratch buffer, which publish counts as
  // unpainted.
  return scratch_->data();
}

void VideoFrameSink::publish(int slotIndex) {
  delivered_.fetch_add(1);
  std::function<void()> request;
  {
    std::lock_guard lock(mutex_);
    // The scratch slot, an index past the slots, or a slot no longer decoding publishes nothing
    // and only counts as unpainted.
    if (slotIndex == kScratchSlot || slotIndex >= kBufferCount ||
        slots_[slotIndex].state != SlotState::decoding) {
      unpainted_.fetch_add(1);
      return;
    }
    // At most one slot is published: a frame not yet taken is freed and counted.
    for (Slot& slot : slots_) {
      if (slot.state == SlotState::published) {
        slot.state = SlotState::free;
        unpainted_.fetch_add(1);
      }
    }
    slots_[slotIndex].state = SlotState::published;
    slots_[slotIndex].serial = nextSerial_++;
    // Only the publish that flips the flag from false copies the request, and it runs after
    // unlocking, so it may call back into the sink.
    if (!redrawPending_.exchange(true)) request = redrawRequest_;
  }
  if (request) request();
}

void VideoFrameSink::release(int slotIndex) {
  std::lock_guard lock(mutex_);
  if (slotIndex >= 0 && slotIndex < kBufferCount && slots_[slotIndex].state == SlotState::decoding) {
    slots_[slotIndex].state = SlotState::free;
  }
}

std::optional<VideoFrame> VideoFrameSink::takeNewestForPainting() {
  std::lock_guard lock(mutex_);
  // Cleared first, so the next publish requests a redraw even when nothing is found here.
  redrawPending_.store(false);
  for (Slot& slot : slots_) {
    if (slot.state != SlotState::published) continue;
    for (Slot& other : slots_) {
      if (other.state == SlotState::painting) other.state = SlotState::free;
    }
    slot.state = SlotState::painting;
    painting_ = VideoFrame{slot.buffer, width_, height_, pitch_, slot.serial};
    return painting_;
  }
  return std::nullopt;
}

std::optional<VideoFrame> VideoFrameSink::currentPaintedFrame() const {
  std::lock_guard lock(mutex_);
  return painting_;
}

void VideoFrameSink::setRedrawRequest(std::function<void()> request) {
  std::lock_guard lock(mutex_);
  redrawRequest_ = std::move(request);
}

unsigned VideoFrameSink::width() const {
  std::lock_guard lock(mutex_);
  return width_;
}

unsigned VideoFrameSink::height() const {
  std::lock_guard lock(mutex_);
  return height_;
}

}  // namespace tovi::platform
