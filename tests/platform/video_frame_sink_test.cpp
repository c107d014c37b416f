#include "platform/video_frame_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/frame_marker.h"
#include "platform/video_view.h"

namespace tovi::platform {
namespace {

// Decodes one frame as a player would: takes a buffer, fills it with `value`, publishes it.
void decodeFrame(VideoFrameSink& sink, std::uint8_t value) {
  int slot = 0;
  std::uint8_t* pixels = sink.acquireForDecoding(slot);
  ASSERT_NE(pixels, nullptr);
  std::memset(pixels, value, std::size_t{sink.width()} * 4 * sink.height());
  sink.publish(slot);
}

TEST(VideoFrameSink, PaintsTheNewestFrameAndCountsTheOnesItOvertook) {
  VideoFrameSink sink;
  int redrawRequests = 0;
  sink.setRedrawRequest([&] { ++redrawRequests; });
  EXPECT_EQ(sink.configure(16, 8), 64u);

  // Nothing to paint before the first frame.
  EXPECT_FALSE(sink.takeNewestForPainting());

  decodeFrame(sink, 1);
  decodeFrame(sink, 2);
  decodeFrame(sink, 3);
  // One coalesced redraw for three frames published before the paint.
  EXPECT_EQ(redrawRequests, 1);
  auto frame = sink.takeNewestForPainting();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixels()[0], 3);
  EXPECT_EQ(frame->serial, 3u);
  EXPECT_EQ(frame->width, 16u);
  EXPECT_EQ(frame->pitch, 64u);
  EXPECT_EQ(sink.deliveredFrames(), 3u);
  EXPECT_EQ(sink.unpaintedFrames(), 2u);
  // Taking again without a new frame gives nothing; the painted frame stays available.
  EXPECT_FALSE(sink.takeNewestForPainting());
  EXPECT_EQ(sink.currentPaintedFrame()->serial, 3u);

  // After the paint the next frame asks for a redraw again.
  decodeFrame(sink, 4);
  EXPECT_EQ(redrawRequests, 2);
  EXPECT_EQ(sink.takeNewestForPainting()->pixels()[0], 4);
  EXPECT_EQ(sink.unpaintedFrames(), 2u);
}

TEST(VideoFrameSink, NeverHandsTheDecoderTheBufferBeingPainted) {
  VideoFrameSink sink;
  sink.configure(4, 4);
  decodeFrame(sink, 7);
  auto painting = sink.takeNewestForPainting();
  ASSERT_TRUE(painting);
  // However many frames the decoder writes meanwhile, the painted pixels stay as they were.
  for (int i = 0; i < 10; ++i) decodeFrame(sink, static_cast<std::uint8_t>(20 + i));
  EXPECT_EQ(painting->pixels()[0], 7);
  EXPECT_EQ(sink.currentPaintedFrame()->pixels()[0], 7);

  // Two buffers held by the decoder at once and one painted: still distinct memory.
  int first = 0;
  int second = 0;
  std::uint8_t* a = sink.acquireForDecoding(first);
  std::uint8_t* b = sink.acquireForDecoding(second);
  std::set<const std::uint8_t*> buffers = {a, b, painting->pixels()};
  EXPECT_EQ(buffers.size(), 3u);
  sink.release(first);
  sink.release(second);
}

TEST(VideoFrameSink, ANewSizeKeepsTheFrameBeingPaintedAlive) {
  VideoFrameSink sink;
  sink.configure(8, 8);
  decodeFrame(sink, 5);
  auto old = sink.takeNewestForPainting();
  sink.configure(32, 2);
  decodeFrame(sink, 6);
  EXPECT_EQ(old->pixels()[8 * 8 * 4 - 1], 5);
  auto resized = sink.takeNewestForPainting();
  EXPECT_EQ(resized->width, 32u);
  EXPECT_EQ(resized->height, 2u);
  EXPECT_EQ(resized->pixels()[32 * 2 * 4 - 1], 6);
}

// A decoder thread publishing as fast as it can while the main thread paints: every frame painted is
// whole (one value throughout), serials only grow, and the counts add up.
TEST(VideoFrameSink, DecoderAndPainterOnTwoThreads) {
  VideoFrameSink sink;
  sink.configure(64, 64);
  std::atomic<bool> done{false};
  std::thread decoder([&] {
    for (int i = 0; i < 3000; ++i) decodeFrame(sink, static_cast<std::uint8_t>(i % 251));
    done = true;
  });
  std::uint64_t lastSerial = 0;
  std::uint64_t painted = 0;
  while (!done.load()) {
    auto frame = sink.takeNewestForPainting();
    if (!frame) continue;
    ++painted;
    EXPECT_GT(frame->serial, lastSerial);
    lastSerial = frame->serial;
    const std::uint8_t* pixels = frame->pixels();
    std::size_t size = std::size_t{frame->pitch} * frame->height;
    for (std::size_t i = 1; i < size; ++i) {
      if (pixels[i] != pixels[0]) {
        ADD_FAILURE() << "a torn frame at byte " << i;
        break;
      }
    }
  }
  decoder.join();
  if (sink.takeNewestForPainting()) ++painted;
  EXPECT_EQ(sink.deliveredFrames(), 3000u);
  EXPECT_EQ(sink.unpaintedFrames() + painted, 3000u);
}

TEST(VideoView, AspectFitCentresThePictureOnBlack) {
  struct Case {
    unsigned width;
    unsigned height;
    Rect bounds;
    Rect expected;
  };
  const Case cases[] = {
      {1280, 720, {0, 0, 1280, 720}, {0, 0, 1280, 720}},      // same size
      {1280, 720, {0, 0, 400, 400}, {0, 87.5, 400, 225}},     // letterbox: bars above and below
      {720, 1280, {10, 20, 400, 400}, {97.5, 20, 225, 400}},  // pillarbox, offset frame
      {640, 480, {0, 0, 1920, 1080}, {240, 0, 1440, 1080}},   // enlarged
      {0, 480, {0, 0, 100, 100}, {}},                         // no picture yet
      {640, 480, {0, 0, 0, 100}, {}},                         // an empty frame
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aspectFit(c.width, c.height, c.bounds), c.expected) << c.width << "x" << c.height;
  }
}

// Marker pixels made as the decoder would deliver them (studio-range luma expanded to full range).
TEST(FrameMarker, ReadsTheFrameNumberFromTheCornerBlocks) {
  for (int number : {0, 1, 15, 16, 255, 499, 4095}) {
    VideoFrameSink sink;
    sink.configure(160, 48);
    int slot = 0;
    std::uint8_t* pixels = sink.acquireForDecoding(slot);
    for (unsigned y = 0; y < 48; ++y) {
      for (unsigned x = 0; x < 160; ++x) {
        int digit = (number >> (4 * (x / 40))) & 15;
        double luma = (y < 40 && x < 120) ? 22 + 13 * digit : 128;
        auto value = static_cast<std::uint8_t>((luma - 16) * 255 / 219 + 0.5);
        std::memset(pixels + (y * 160 + x) * 4, value, 3);
      }
    }
    sink.publish(slot);
    EXPECT_EQ(readFrameMarker(*sink.takeNewestForPainting()), number);
  }
  VideoFrameSink small;
  small.configure(64, 64);
  decodeFrame(small, 0);
  EXPECT_FALSE(readFrameMarker(*small.takeNewestForPainting()));
}

}  // namespace
}  // namespace tovi::platform
