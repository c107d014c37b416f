#include "platform/recording_video_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/headless_views.h"
#include "platform/run_loop_main_queue.h"

namespace tovi::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void publishFrame(VideoFrameSink& sink) {
  sink.configure(16, 9);
  int slot = 0;
  std::memset(sink.acquireForDecoding(slot), 0, 16 * 9 * 4);
  sink.publish(slot);
}

// The headless video view is a view of the tree like any other: it sits between siblings, follows its
// superview's resizes, animates, and each painted frame records the frame and alpha it was shown at.
TEST(RecordingVideoView, IsAViewOfTheTreeAmongItsSiblings) {
  RunLoopMainQueue mainQueue;
  HeadlessViewSystem views(&mainQueue);
  auto root = views.makeBox();
  root->setFrame({0, 0, 800, 600});
  auto web = views.makeWeb();
  auto box = views.makeBox();
  auto video = RecordingVideoView::create(mainQueue, views.makeVideo());
  EXPECT_EQ(video->view()->kind(), ViewKind::video);
  root->addSubview(web);
  root->addSubview(video->view());
  root->addSubview(box);
  EXPECT_EQ(video->view()->superview(), root.get());
  root->setSubviewOrder({video->view().get(), web.get(), box.get()});
  EXPECT_EQ(root->subviews().front(), video->view());

  video->setFrame({100, 50, 400, 300});
  video->view()->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
  root->setFrame({0, 0, 1000, 700});  // 200 wider, 100 taller: the video view takes all of it
  EXPECT_EQ(video->frame(), (Rect{100, 50, 600, 400}));
  const auto& records = views.frameRecords();
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const HeadlessViewSystem::FrameRecord& record) {
    return record.frame == video->frame();
  })) << "the resize reaches the video view through the driver";

  bool faded = false;
  views.animate({}, {{video->view(), 0.5}}, 0.25, {}, [&] { faded = true; });
  views.advanceTo(0.25);
  EXPECT_TRUE(faded);
  EXPECT_DOUBLE_EQ(video->alpha(), 0.5);

  publishFrame(*video->frameSink());
  ASSERT_TRUE(mainQueue.runUntil([&] { return video->lastPaintedFrame().has_value(); }, Clock::now() + 5s));
  EXPECT_EQ(video->lastPaintedFrame()->viewFrame, (Rect{100, 50, 600, 400}));
  EXPECT_DOUBLE_EQ(video->lastPaintedFrame()->alpha, 0.5);
  EXPECT_EQ(video->lastPaintedFrame()->width, 16u);

  // The video view object may go while the tree keeps its view; a frame published late paints nothing.
  std::shared_ptr<VideoFrameSink> sink = video->frameSink();
  std::weak_ptr<View> treeView = video->view();
  video.reset();
  EXPECT_FALSE(treeView.expired());
  publishFrame(*sink);
  mainQueue.runUntil([] { return false; }, Clock::now() + 20ms);
  root->setSubviewOrder({web.get(), box.get(), treeView.lock().get()});
  EXPECT_EQ(root->subviews().back(), treeView.lock());
}

// A view made without a tree is the root of a headless tree of its own, kept as long as the view.
TEST(RecordingVideoView, StandsAloneInATreeOfItsOwn) {
  RunLoopMainQueue mainQueue;
  auto video = RecordingVideoView::create(mainQueue);
  std::shared_ptr<View> view = video->view();
  video.reset();
  view->setFrame({0, 0, 320, 180});  // its system is still there to record the frame
  EXPECT_EQ(view->frame(), (Rect{0, 0, 320, 180}));
  EXPECT_EQ(view->superview(), nullptr);
}

}  // namespace
}  // namespace tovi::platform
