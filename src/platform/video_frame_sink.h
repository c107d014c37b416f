#pragma once
// VideoFrameSink: where a player's decoder thread leaves video frames for a view to paint.
//
// Frames are 32-bit pixels (B, G, R, unused byte in memory order) at the source size. Three buffers
// circulate: the decoder fills a free one (acquireForDecoding / finishDecoding), publishes it
// (publish), and the main thread takes the newest published one to paint (takeNewestForPainting).
// The decoder side never waits for the main thread: a frame published before the previous one was
// painted replaces it (counted as unpainted), and at most one redraw request is outstanding at a time.
//
//   sink->setRedrawRequest([queue] { queue->post(paint); });   // called on the decoder thread
//   auto frame = sink->takeNewestForPainting();                  // main thread, in the paint
//   if (frame) draw(frame->pixels(), frame->width, frame->height, frame->pitch);

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tovi::platform {

struct VideoFrame {
  std::shared_ptr<const std::vector<std::uint8_t>> buffer;  // stays valid while this frame is kept
  unsigned width = 0;
  unsigned height = 0;
  unsigned pitch = 0;        // bytes per row
  std::uint64_t serial = 0;  // 1 for the first frame published, then counting

  const std::uint8_t* pixels() const { return buffer->data(); }
};

class VideoFrameSink {
 public:
  static constexpr int kBufferCount = 3;  // one being decoded, one published, one being painted

  // The decoder's format: allocates the buffers for frames of this size; returns the pitch.
  unsigned configure(unsigned width, unsigned height);
  // The decoder takes a buffer to fill; returns its slot and pixels (nullptr before configure).
  std::uint8_t* acquireForDecoding(int& slot);
  // The decoder has written the slot; publish makes it the newest frame and requests a redraw.
  void publish(int slot);
  // A slot the decoder gives back without publishing it.
  void release(int slot);

  // Main thread: the newest frame not yet taken, or nothing. The previous painting buffer is freed.
  std::optional<VideoFrame> takeNewestForPainting();
  // The latest frame taken for painting, kept so a view can paint again (resize, alpha).
  std::optional<VideoFrame> currentPaintedFrame() const;

  // Called on the decoder thread when a frame is published and no redraw is outstanding yet.
  void setRedrawRequest(std::function<void()> request);

  std::uint64_t deliveredFrames() const { return delivered_.load(); }
  std::uint64_t unpaintedFrames() const { return unpainted_.load(); }
  unsigned width() const;
  unsigned height() const;

 private:
  enum class SlotState { free, decoding, published, painting };
  struct Slot {
    std::shared_ptr<std::vector<std::uint8_t>> buffer;
    SlotState state = SlotState::free;
    std::uint64_t serial = 0;
  };

  // -- protected by mutex_ (held only to move slots between states, never while painting or decoding)
  mutable std::mutex mutex_;
  Slot slots_[kBufferCount];
  unsigned width_ = 0;
  unsigned height_ = 0;
  unsigned pitch_ = 0;
  std::uint64_t nextSerial_ = 1;
  std::optional<VideoFrame> painting_;
  std::shared_ptr<std::vector<std::uint8_t>> scratch_;
  std::function<void()> redrawRequest_;

  std::atomic<bool> redrawPending_{false};
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::uint64_t> unpainted_{0};
};

}  // namespace tovi::platform
