// The window's content layout on headless views: start-up order of the main view's children, screen
// arrangements of the video boxes, filling one video box, and recalculation after a resize.

#include "layout/content_layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "layout/headless_layout_window.h"
#include "layout/layout_item.h"
#include "layout_tree.h"
#include "platform/activity_monitor.h"
#include "platform/headless_views.h"
#include "platform/run_loop_main_queue.h"

namespace tovi::layout {
namespace {

using platform::Rect;
using platform::View;

// A LayoutWindow whose content frame is always the main view's current frame, so resizing the main
// view is all a test needs to change what the layout sees. It records the view last made first
// responder.
class StubWindow final : public LayoutWindow {
 public:
  explicit StubWindow(std::shared_ptr<View> content) : content_(std::move(content)) {}
  Rect contentFrame() const override { return content_->frame(); }
  void makeFirstResponder(View& view) override { responder = &view; }
  // Null until the layout calls makeFirstResponder; the start-up test expects the web view here.
  View* responder = nullptr;

 private:
  std::shared_ptr<View> content_;
};

// A window content view with the layout started on it the way the app starts it: layout, page, the
// window, the window container in front.
struct ContentFixture {
  // Replays the app's start-up. The layout is started on the main view before the web view exists.
  // The web view is then framed below a 25-point strip (800 × 600 gives 0, 25, 800, 575) and
  // added, and the window and page order are set last. The start-up order the first test expects
  // comes from this sequence.
  explicit ContentFixture(double width = 800, double height = 600) {
    mainView->setFrame({0, 0, width, height});
    layout->setMainView(mainView);
    layout->setWeb(web);
    layout->start();
    web->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);
    web->setFrame({0, 25, width, height - 25});
    mainView->addSubview(web);
    layout->setWindow(&window);
    layout->setWebViewAbove();
  }
  // Releasing the layout in the body drops this fixture's reference before any member is
  // destroyed, so the view system, queue and monitor it was created with still exist at that
  // moment.
  ~ContentFixture() { layout.reset(); }

  // The box joins the video area, but the main queue is not run here. Callers that need the work
  // the layout posts there to be done run the queue themselves, as addVideos does.
  std::shared_ptr<LayoutBox> addVideo() {
    auto box = std::make_shared<LayoutBox>(layout->context());
    box->isVideoView = true;
    layout->addVideoViewLayout(box);
    return box;
  }
  // Adds all n boxes first and then runs the main queue until idle once, so each box is in place
  // before a test arranges or inspects it.
  std::vector<std::shared_ptr<LayoutBox>> addVideos(std::size_t n) {
    std::vector<std::shared_ptr<LayoutBox>> boxes;
    for (std::size_t i = 0; i < n; ++i) boxes.push_back(addVideo());
    mainQueue.runUntilIdle(monitor);
    return boxes;
  }
  // The main view's children, named.
  std::vector<std::string> mainOrder() const {
    // Names follow the main view's subview order, back to front, which is how the tests below
    // compare stacking.
    std::vector<std::string> names;
    for (const auto& view : mainView->subviews()) {
      if (view == web) {
        names.emplace_back("web");
      } else if (view == layout->windowContainer->mainView) {
        names.emplace_back("window container");
      } else if (!view->subviews().empty() && view->subviews()[0] == layout->rootClickView) {
        names.emplace_back("root container");
      } else {
        names.emplace_back("other");
      }
    }
    return names;
  }
  // Two seconds past the current virtual time covers the longest animation these tests start,
  // since arrangements and fills end two seconds after they begin. The check fails the test if
  // anything is still pending.
  void finishAnimations() {
    views.advanceTo(views.now() + 2.0);
    EXPECT_FALSE(views.hasPendingAnimations());
  }

  // Members are initialized in declaration order, and each one takes an object declared above it:
  // the queue takes the monitor, the view system the queue, the views and stub window come from
  // the view system, and the layout takes both. Reordering them would hand over pointers to
  // objects not yet built.
  platform::ActivityMonitor monitor;
  platform::RunLoopMainQueue mainQueue{&monitor};
  platform::HeadlessViewSystem views{&mainQueue};
  std::shared_ptr<View> mainView = views.makeBox();
  std::shared_ptr<View> web = views.makeWeb();
  StubWindow window{mainView};
  std::shared_ptr<ContentLayout> layout = ContentLayout::create(views, mainQueue);
};

// Compares field by field with a tolerance because grid cells such as 800 / 3 are not exact in
// double arithmetic.
void expectFrame(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

TEST(ContentLayoutTest, StartBuildsTheFixedBoxesAndStacksTheWindowContainerInFront) {
  ContentFixture fixture;
  ContentLayout& layout = *fixture.layout;
  // After start the root box is the main root, and the root click view doubles as the video area's
  // click view.
  EXPECT_EQ(layout.rootLayoutBox, layout.mainRoot);
  EXPECT_EQ(layout.rootClickView, layout.rootLayoutBox->mainView);
  EXPECT_EQ(layout.videoViewClickView, layout.rootClickView);
  // The root box holds exactly two children, the video area and then the window container. Both
  // are hidden and both are sized to the whole 800 × 600 main view.
  ASSERT_EQ(layout.rootLayoutBox->children.size(), 2u);
  EXPECT_EQ(layout.rootLayoutBox->children[0], layout.videoViewLayoutBox);
  EXPECT_EQ(layout.rootLayoutBox->children[1], layout.windowContainer);
  for (const auto& box : {layout.videoViewLayoutBox, layout.windowContainer}) {
    EXPECT_FALSE(box->display);
    EXPECT_EQ(box->mainView->frame(), (Rect{0, 0, 800, 600}));
  }
  EXPECT_EQ(fixture.mainOrder(), (std::vector<std::string>{"root container", "web", "window container"}));
  // By the end of start-up the web view is the first responder.
  EXPECT_EQ(fixture.window.responder, fixture.web.get());
}

// Each case pairs n with the grid side k it expects, never below 2. For n = 1 and n = 4, k = 2
// gives cells of 400 × 300. For n = 5, k = 3 gives cells of 266.67 × 200 filled row by row, so box
// 3 starts the second row at (0, 200).
TEST(ContentLayoutTest, ChooseScreensPutsTheVideoBoxesInASquareGrid) {
  const double third = 800.0 / 3;
  const double thirdHigh = 600.0 / 3;
  const struct Case {
    std::size_t n;
    int k;
    std::vector<Rect> frames;
  } cases[] = {
      {0, 2, {}},
      {1, 2, {{0, 0, 400, 300}}},
      {4, 2, {{0, 0, 400, 300}, {400, 0, 400, 300}, {0, 300, 400, 300}, {400, 300, 400, 300}}},
      {5,
       3,
       {{0, 0, third, thirdHigh},
        {third, 0, third, thirdHigh},
        {2 * third, 0, third, thirdHigh},
        {0, thirdHigh, third, thirdHigh},
        {third, thirdHigh, third, thirdHigh}}},
  };
  for (const Case& c : cases) {
    ContentFixture fixture;
    auto boxes = fixture.addVideos(c.n);
    // Starting every box invisible lets the case check that arranging brings each one to full
    // alpha.
    for (const auto& box : boxes) box->mainView->setAlpha(0);
    EXPECT_EQ(fixture.layout->chooseScreens(), c.k) << c.n;
    // Animated from the root: the video area is marked until the boxes have arrived.
    if (c.n > 0) {
      // While the boxes move, the video area is flagged as animated and the first box's frame is
      // animating.
      EXPECT_TRUE(fixture.layout->videoViewLayoutBox->isAnimated);
      EXPECT_TRUE(boxes[0]->mainView->frameAnimating());
    }
    // The move ends at 2.0 on the virtual clock. At 1.9 the first box is still short of its cell;
    // at 2.0 the flag is cleared and each box sits in its cell.
    fixture.views.advanceTo(1.9);
    if (c.n > 0) {
      EXPECT_NE(boxes[0]->mainView->frame(), c.frames[0]) << c.n;
    }
    fixture.views.advanceTo(2.0);
    EXPECT_FALSE(fixture.layout->videoViewLayoutBox->isAnimated);
    for (std::size_t i = 0; i < c.n; ++i) {
      expectFrame(boxes[i]->mainView->frame(), c.frames[i],
                  "n=" + std::to_string(c.n) + " box " + std::to_string(i));
      EXPECT_EQ(boxes[i]->mainView->alpha(), 1);
    }
  }
}

// The chosen box takes the top 800 × 480 and the others share the 120-high strip below in child
// order, skipping the chosen one. With n = 3 each gets 400; with n = 5 each gets 800 / 4 = 200, so
// box 3 follows box 1 at x = 400.
TEST(ContentLayoutTest, ChooseScreensAltShowsOneLargeAndTheOthersInAStrip) {
  const struct Case {
    std::size_t n;
    std::size_t chosen;
    std::vector<Rect> frames;
  } cases[] = {
      {1, 0, {{0, 0, 800, 480}}},
      {3, 0, {{0, 0, 800, 480}, {0, 480, 400, 120}, {400, 480, 400, 120}}},
      {5,
       2,
       {{0, 480, 200, 120},
        {200, 480, 200, 120},
        {0, 0, 800, 480},
        {400, 480, 200, 120},
        {600, 480, 200, 120}}},
  };
  for (const Case& c : cases) {
    ContentFixture fixture;
    auto boxes = fixture.addVideos(c.n);
    fixture.layout->chooseScreensAlt(boxes[c.chosen].get());
    fixture.finishAnimations();
    for (std::size_t i = 0; i < c.n; ++i) {
      expectFrame(boxes[i]->mainView->frame(), c.frames[i],
                  "n=" + std::to_string(c.n) + " box " + std::to_string(i));
    }
  }
}

// A box the layout has removed is no longer in the video area. Choosing it starts no animation,
// leaves both boxes at the full 800 × 600 they got when added, and keeps the start-up stacking.
TEST(ContentLayoutTest, ChooseScreensAltOfABoxOutsideTheVideoAreaChangesNothing) {
  ContentFixture fixture;
  auto boxes = fixture.addVideos(2);
  fixture.layout->removeChild(boxes[1].get());
  EXPECT_EQ(fixture.layout->videoViewLayoutBox->children.size(), 1u);
  fixture.layout->chooseScreensAlt(boxes[1].get());
  EXPECT_FALSE(fixture.views.hasPendingAnimations());
  EXPECT_EQ(boxes[0]->mainView->frame(), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(boxes[1]->mainView->frame(), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(fixture.mainOrder(), (std::vector<std::string>{"root container", "web", "window container"}));
}

// After a grid, one box is hidden and given a width of 10; resetting returns every box to
// displayed and to the full main view frame.
TEST(ContentLayoutTest, ResetVideoViewSizesMakesEveryVideoFillAndShowAgain) {
  ContentFixture fixture;
  auto boxes = fixture.addVideos(4);
  fixture.layout->chooseScreens();
  fixture.finishAnimations();
  boxes[1]->setBox({{"display", 0}, {"set_width", 10}});
  fixture.layout->resetVideoViewSizes();
  for (const auto& box : boxes) {
    EXPECT_TRUE(box->display);
    EXPECT_EQ(box->mainView->frame(), (Rect{0, 0, 800, 600}));
  }
}

// Either arrangement moves the page behind the root container, leaving the window container in
// front; setWebViewAbove restores the start-up order between them.
TEST(ContentLayoutTest, ScreenArrangementsPutThePageBehindUntilItIsRaisedAgain) {
  ContentFixture fixture;
  fixture.addVideos(2);
  const std::vector<std::string> startUp{"root container", "web", "window container"};
  EXPECT_EQ(fixture.mainOrder(), startUp);
  fixture.layout->chooseScreens();
  EXPECT_EQ(fixture.mainOrder(), (std::vector<std::string>{"web", "root container", "window container"}));
  fixture.layout->setWebViewAbove();
  EXPECT_EQ(fixture.mainOrder(), startUp);
  fixture.layout->chooseScreensAlt(fixture.layout->videoViewLayoutBox->children[1].get());
  EXPECT_EQ(fixture.mainOrder(), (std::vector<std::string>{"web", "root container", "window container"}));
  fixture.finishAnimations();
}

// fillView puts the box's view last among the video area's subviews, in front of its siblings. It
// leaves the main view's order alone, so the page stays in front of the videos.
TEST(ContentLayoutTest, FillViewBringsOneVideoToFullSizeInFrontOfItsSiblingsBehindThePage) {
  ContentFixture fixture;
  auto boxes = fixture.addVideos(3);
  fixture.layout->chooseScreens();
  fixture.finishAnimations();
  const double start = fixture.views.now();
  boxes[0]->fillView();
  EXPECT_EQ(fixture.layout->videoViewClickView->subviews().back(), boxes[0]->mainView);
  EXPECT_EQ(fixture.mainOrder(), (std::vector<std::string>{"root container", "web", "window container"}));
  // At one second the box has not reached full size and its siblings are still visible. At two
  // seconds it fills the area, and the siblings are at alpha 0 with their frames reset to the full
  // area.
  fixture.views.advanceTo(start + 1.0);
  EXPECT_NE(boxes[0]->mainView->frame(), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(boxes[1]->mainView->alpha(), 1);
  fixture.views.advanceTo(start + 2.0);
  EXPECT_EQ(boxes[0]->mainView->frame(), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(boxes[0]->mainView->alpha(), 1);
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i]->mainView->alpha(), 0) << i;
    EXPECT_EQ(boxes[i]->mainView->frame(), (Rect{0, 0, 800, 600})) << i;  // reset to fill, unseen
  }
}

// A box with no parent has nothing to fill, so fillView schedules no animation.
TEST(ContentLayoutTest, FillViewWithoutParentOrAfterLosingItDoesNoHarm) {
  ContentFixture fixture;
  auto loose = std::make_shared<LayoutBox>(fixture.layout->context());
  loose->fillView();
  EXPECT_FALSE(fixture.views.hasPendingAnimations());

  auto boxes = fixture.addVideos(2);
  // The sibling is set visible so the end state shows whether the interrupted fill hid it; it
  // stays at 1 once the filling box is removed before the fill ends.
  boxes[1]->mainView->setAlpha(1);
  boxes[0]->fillView();
  // The tab closes while the box is on its way.
  fixture.layout->removeChild(boxes[0].get());
  fixture.finishAnimations();
  EXPECT_EQ(boxes[1]->mainView->alpha(), 1);
}

// A box marked viewDetached, whose view has left the video area, keeps the frame set on it (350 ×
// 350). That frame holds through grid, strip, reset, recalculation and its own fill, and the view
// stays visible. Another box's fill hides only the attached sibling, while fade_out still reaches
// the detached view.
TEST(ContentLayoutTest, ADetachedViewKeepsItsFrameThroughLayoutPassesAndFillsButStillFades) {
  ContentFixture fixture;
  auto boxes = fixture.addVideos(3);
  // The view went to a window of its own, which set its frame; the box stays in the video area.
  boxes[1]->viewDetached = true;
  boxes[1]->mainView->removeFromSuperview();
  const Rect own{0, 0, 350, 350};
  boxes[1]->mainView->setFrame(own);
  fixture.layout->chooseScreens();
  fixture.finishAnimations();
  fixture.layout->chooseScreensAlt(boxes[0].get());
  fixture.finishAnimations();
  fixture.layout->resetVideoViewSizes();
  fixture.layout->rootLayoutBox->recalculateLayout();
  boxes[1]->fillView();
  fixture.finishAnimations();
  EXPECT_EQ(boxes[1]->mainView->frame(), own);
  EXPECT_EQ(boxes[1]->mainView->alpha(), 1);
  // Another box filling the area hides its siblings, not the view in its own window.
  boxes[0]->fillView();
  fixture.finishAnimations();
  EXPECT_EQ(boxes[1]->mainView->frame(), own);
  EXPECT_EQ(boxes[1]->mainView->alpha(), 1);
  EXPECT_EQ(boxes[2]->mainView->alpha(), 0);
  boxes[1]->fade_out();
  fixture.finishAnimations();
  EXPECT_EQ(boxes[1]->mainView->alpha(), 0);
}

// With a 1040 × 1480 main view the 2 × 2 grid gives 520 × 740 cells. Each pass then recalculates
// with an empty, a small and an oversized rectangle in turn. Every time, the frames follow the 800
// × 600 main view (cells of 400 × 300), so the rectangle passed in does not decide the size.
TEST(ContentLayoutTest, RecalculationFollowsTheWindowWhateverRectangleIsGiven) {
  ContentFixture fixture(1040, 1480);
  auto boxes = fixture.addVideos(4);
  fixture.layout->chooseScreens();
  fixture.finishAnimations();
  EXPECT_EQ(boxes[3]->mainView->frame(), (Rect{520, 740, 520, 740}));
  for (const Rect& given : {Rect{}, Rect{5, 5, 10, 10}, Rect{0, 0, 4000, 3000}}) {
    fixture.mainView->setFrame({0, 0, 1040, 1480});
    fixture.layout->recalculateLayout(given);
    fixture.mainQueue.runUntilIdle(fixture.monitor);
    fixture.mainView->setFrame({0, 0, 800, 600});
    fixture.layout->recalculateLayout(given);
    fixture.mainQueue.runUntilIdle(fixture.monitor);
    EXPECT_EQ(fixture.layout->rootClickView->frame(), (Rect{0, 0, 800, 600}));
    EXPECT_EQ(fixture.layout->windowContainer->mainView->frame(), (Rect{0, 0, 800, 600}));
    EXPECT_EQ(boxes[0]->mainView->frame(), (Rect{0, 0, 400, 300}));
    EXPECT_EQ(boxes[3]->mainView->frame(), (Rect{400, 300, 400, 300}));
  }
}

// With the window cleared, the frame records include a zero rectangle, which the test takes as the
// root view getting no size.
TEST(ContentLayoutTest, WithoutWindowTheRootViewGetsNoSize) {
  ContentFixture fixture;
  fixture.layout->setWindow(nullptr);
  // Only frames set during the recalculation below are recorded.
  fixture.views.clearFrameRecords();
  fixture.layout->recalculateLayout({0, 0, 800, 600});
  fixture.mainQueue.runUntilIdle(fixture.monitor);
  // The root box's own frame comes from its container, which still follows the main view.
  EXPECT_EQ(fixture.layout->rootClickView->frame(), (Rect{0, 0, 800, 600}));
  const auto& records = fixture.views.frameRecords();
  bool zeroSeen = false;
  for (const auto& record : records) zeroSeen = zeroSeen || record.frame == Rect{};
  EXPECT_TRUE(zeroSeen);
}

// Adds one video box from the main thread and one from a worker. Both end with a video view inside
// the video area's click view at full size, and the worker's box, added last, is frontmost.
TEST(ContentLayoutTest, VideoBoxesAddedFromAWorkerAndTheMainThreadGetTheirViews) {
  ContentFixture fixture;
  auto fromMain = fixture.addVideo();
  auto fromWorker = std::make_shared<LayoutBox>(fixture.layout->context());
  fromWorker->isVideoView = true;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    fixture.layout->addVideoViewLayout(fromWorker);
    done = true;
    // Waking the queue makes runUntil check its condition again once the worker has finished
    // adding.
    fixture.mainQueue.wake();
  });
  fixture.mainQueue.runUntil([&] { return done.load(); });
  // Joining before the fixture goes out of scope keeps the by-reference captures valid for the
  // worker's whole life.
  worker.join();
  // Runs what the adds posted to the main queue, so the views exist before the checks.
  fixture.mainQueue.runUntilIdle(fixture.monitor);
  for (const auto& box : {fromMain, fromWorker}) {
    ASSERT_TRUE(box->mainView);
    EXPECT_EQ(box->mainView->kind(), platform::ViewKind::video);
    EXPECT_EQ(box->mainView->superview(), fixture.layout->videoViewClickView.get());
    EXPECT_EQ(box->mainView->frame(), (Rect{0, 0, 800, 600}));
  }
  EXPECT_EQ(fixture.layout->videoViewClickView->subviews().back(), fromWorker->mainView);
}

// Two interpretations share one monitor and main queue. The window attached to the first takes its
// main layout item from it. After adoptInterpretation, the second has a different main layout
// item, which is the window container's, and boxes added afterwards get layout items belonging to
// the second.
TEST(ContentLayoutTest, ARestartBindsTheWindowContainerToTheNewInterpretation) {
  platform::ActivityMonitor monitor;
  platform::RunLoopMainQueue queue(&monitor);
  interpreter::InterpretationOptions options;
  options.monitor = &monitor;
  options.workers = 1;
  options.mainQueue = &queue;
  auto first = interpreter::PHPInterpretation::create(options);
  auto second = interpreter::PHPInterpretation::create(options);
  {
    // The window lives in its own block so it is destroyed before either interpretation is
    // disposed.
    HeadlessLayoutWindow window(queue, 800, 600);
    window.attach(first);
    values::Ref<values::PHPScriptObject> before = first->mainLayoutItem();
    ASSERT_TRUE(before);
    EXPECT_EQ(interpreter::interpretationOf(*before), first.get());

    window.adoptInterpretation(second);
    values::Ref<values::PHPScriptObject> after = second->mainLayoutItem();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(interpreter::interpretationOf(*after), second.get());
    EXPECT_EQ(after,
              values::Ref<values::PHPScriptObject>(layoutItemOf(*window.layout()->windowContainer).get()));
    // Boxes made from now on speak for the new interpretation too.
    auto box = std::make_shared<LayoutBox>(window.layout()->context());
    window.layout()->addVideoViewLayout(box);
    ASSERT_TRUE(layoutItemOf(*box));
    EXPECT_EQ(interpreter::interpretationOf(*layoutItemOf(*box)), second.get());
    // Runs the queued work before the window goes out of scope.
    queue.runUntilIdle(monitor);
  }
  first->dispose();
  second->dispose();
}

}  // namespace
}  // namespace tovi::layout
