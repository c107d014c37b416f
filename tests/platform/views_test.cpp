// The view tree, autoresizing, timing curves and animations on the headless virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/activity_monitor.h"
#include "platform/headless_views.h"
#include "platform/run_loop_main_queue.h"

namespace tovi::platform {
namespace {

// Copies the raw pointers out of subviews() so that a whole child order can be checked with one
// EXPECT_EQ against a vector of expected views.
std::vector<View*> subviewsOf(const View& view) {
  std::vector<View*> out;
  for (const auto& subview : view.subviews()) out.push_back(subview.get());
  return out;
}

TEST(ViewTreeTest, SubviewsGoInFrontAndMoveBetweenSuperviews) {
  HeadlessViewSystem views;
  auto a = views.makeBox();
  auto b = views.makeBox();
  auto c = views.makeVideo();
  auto d = views.makeText();
  a->addSubview(c);
  a->addSubview(d);
  EXPECT_EQ(subviewsOf(*a), (std::vector<View*>{c.get(), d.get()}));
  b->addSubview(c);  // leaves a first
  EXPECT_EQ(subviewsOf(*a), (std::vector<View*>{d.get()}));
  EXPECT_EQ(c->superview(), b.get());
  a->addSubview(d);  // again: moves to the front, once
  EXPECT_EQ(subviewsOf(*a), (std::vector<View*>{d.get()}));
  // Cycles are refused.
  b->addSubview(a);
  // b already holds a, so making b a child of a, or a a child of itself, would close a cycle; both
  // calls are ignored and a keeps b as its superview.
  a->addSubview(b);
  a->addSubview(a);
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_EQ(a->superview(), b.get());
  c->removeFromSuperview();
  EXPECT_EQ(c->superview(), nullptr);
  EXPECT_EQ(subviewsOf(*b), (std::vector<View*>{a.get()}));
  // Ids follow creation.
  EXPECT_LT(static_cast<HeadlessView&>(*a).id(), static_cast<HeadlessView&>(*d).id());
}

TEST(ViewTreeTest, SubviewOrderTakesOnlyAPermutation) {
  HeadlessViewSystem views;
  auto parent = views.makeBox();
  auto a = views.makeBox();
  auto b = views.makeBox();
  auto c = views.makeBox();
  auto stranger = views.makeBox();
  // The order starts as a, b, c. Each refused order below is too short, repeats a view or names a
  // view that is not a subview, and each leaves that order untouched.
  for (const auto& v : {a, b, c}) parent->addSubview(v);
  const std::vector<std::vector<View*>> refused = {
      {a.get(), b.get()}, {a.get(), a.get(), b.get()}, {a.get(), b.get(), stranger.get()}};
  for (const auto& order : refused) {
    parent->setSubviewOrder(order);
    EXPECT_EQ(subviewsOf(*parent), (std::vector<View*>{a.get(), b.get(), c.get()}));
  }
  parent->setSubviewOrder({c.get(), a.get(), b.get()});
  EXPECT_EQ(subviewsOf(*parent), (std::vector<View*>{c.get(), a.get(), b.get()}));
}

TEST(ViewTreeTest, ScrollViewHoldsOneDocument) {
  HeadlessViewSystem views;
  auto scroll = views.makeScroll();
  auto first = views.makeBox();
  auto second = views.makeBox();
  // The second document replaces the first, which is detached, so the scroll view keeps exactly
  // one subview.
  scroll->setDocumentView(first);
  scroll->setDocumentView(second);
  EXPECT_EQ(scroll->documentView(), second.get());
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(scroll->subviews().size(), 1u);
  scroll->scrollTo(0, 40);
  EXPECT_EQ(scroll->scrollY(), 40);
}

TEST(ViewTreeTest, DeepTreeIsReleasedWithoutRecursion) {
  HeadlessViewSystem views;
  auto top = views.makeBox();
  View* last = top.get();
  // Once added, each child is owned through its parent, so top is the only outside owner of a
  // 200001-view chain. Releasing it must free every level without a stack frame per level, and the
  // test passes by not crashing.
  for (int level = 0; level < 200000; ++level) {
    auto child = views.makeBox();
    last->addSubview(child);
    last = child.get();
  }
  top.reset();
  SUCCEED();
}

struct AutoresizingCase {
  unsigned mask;
  Rect expected;  // child (100, 50, 200, 100) in 800 × 600 resized to 1000 × 500
};

TEST(AutoresizingTest, FlexiblePartsShareTheResizeByTheirSizes) {
  // The parent grows 200 wide and shrinks 100 high, and the flexible parts share each change in
  // proportion to their sizes. Across: left 100, width 200, right 500, so left+width+right take
  // 25, 50 and 125, giving x 125 and width 250. Down: top 50, height 100 and bottom 450 share the
  // −100 in 600ths.
  const AutoresizingCase cases[] = {
      {0, {100, 50, 200, 100}},
      {kFlexibleWidth, {100, 50, 400, 100}},
      {kFlexibleLeft, {300, 50, 200, 100}},
      {kFlexibleLeft | kFlexibleRight, {100 + 200 * 100.0 / 600, 50, 200, 100}},
      {kFlexibleLeft | kFlexibleWidth | kFlexibleRight, {125, 50, 250, 100}},
      {kFlexibleHeight | kFlexibleBottom, {100, 50, 200, 100 - 100 * 100.0 / 550}},
      {kFlexibleTop | kFlexibleHeight | kFlexibleBottom,
       {100, 50 - 100 * 50.0 / 600, 200, 100 - 100 * 100.0 / 600}},
  };
  for (const AutoresizingCase& c : cases) {
    HeadlessViewSystem views;
    auto parent = views.makeBox();
    auto child = views.makeBox();
    parent->setFrame({0, 0, 800, 600});
    child->setFrame({100, 50, 200, 100});
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // Only the size change is shared out; moving the parent's origin to (10, 10) leaves the
    // child's frame alone.
    parent->setFrame({10, 10, 1000, 500});
    const Rect f = child->frame();
    EXPECT_NEAR(f.x, c.expected.x, 1e-9) << "mask " << c.mask;
    EXPECT_NEAR(f.y, c.expected.y, 1e-9) << "mask " << c.mask;
    EXPECT_NEAR(f.width, c.expected.width, 1e-9) << "mask " << c.mask;
    EXPECT_NEAR(f.height, c.expected.height, 1e-9) << "mask " << c.mask;
  }
  // All flexible parts 0: shared evenly.
  HeadlessViewSystem views;
  auto parent = views.makeBox();
  auto child = views.makeBox();
  // Neither frame is set here, so both flexible parts measure 0, and the 100 extra points are
  // split evenly: 50 to the left margin and 50 to the width.
  child->setAutoresizingMask(kFlexibleLeft | kFlexibleWidth);
  parent->addSubview(child);
  parent->setFrame({0, 0, 100, 0});
  EXPECT_EQ(child->frame(), (Rect{50, 0, 50, 0}));
}

TEST(CurveTest, ProgressFollowsTheCurveAndStaysBounded) {
  const Curve linear{0, 0, 1, 1};
  const Curve ease{0.25f, 0.1f, 0.25f, 1};
  for (double t : {0.0, 0.1, 0.5, 0.9, 1.0}) EXPECT_NEAR(curveProgress(linear, t), t, 1e-9);
  EXPECT_NEAR(curveProgress(ease, 0.5), 0.8024, 1e-3);
  // Control points outside [0, 1] on x are clamped: the solver ends and progress stays monotone.
  const Curve wild{-3, 0.5f, 7, 0.5f};
  // Steps of 0.01 from 0 to 1; each progress may fall below the previous one only by a rounding
  // error of at most 1e-12.
  double previous = 0;
  for (int step = 0; step <= 100; ++step) {
    const double p = curveProgress(wild, step / 100.0);
    EXPECT_GE(p, previous - 1e-12);
    previous = p;
  }
  EXPECT_EQ(curveProgress(ease, -1), 0);
  EXPECT_EQ(curveProgress(ease, 2), 1);
}

TEST(AnimationTest, ValuesFollowTheCurveOnTheVirtualClock) {
  HeadlessViewSystem views;
  auto view = views.makeVideo();
  view->setFrame({0, 0, 400, 300});
  view->setAlpha(0);
  const Curve fill{0.47f, 0.53f, 0.31f, 0.96f};
  views.animate({{view, {0, 0, 800, 600}}}, {}, 2.0, fill, {});
  // Width and height follow the same progress. At 0.5 s, a quarter of the duration, 400 + 400 ×
  // 0.360 = 544.13 and 300 + 300 × 0.360 = 408.10; at 2 s both reach the target exactly.
  const struct {
    double time, width, height;
  } samples[] = {{0.5, 544.13, 408.10}, {1.0, 720.36, 540.27}, {1.5, 783.68, 587.76}, {2.0, 800, 600}};
  for (const auto& s : samples) {
    views.advanceTo(s.time);
    EXPECT_NEAR(view->frame().width, s.width, 1e-2) << s.time;
    EXPECT_NEAR(view->frame().height, s.height, 1e-2) << s.time;
  }
  EXPECT_FALSE(view->frameAnimating());
}

TEST(AnimationTest, CompletionsRunOnceInEndAndStartOrder) {
  RunLoopMainQueue queue;
  HeadlessViewSystem views(&queue);
  auto view = views.makeBox();
  std::vector<std::string> log;
  // Groups b, c and d have no targets and still complete after their durations; even d's
  // zero-length group waits for the clock.
  views.animate({{view, {0, 0, 10, 10}}}, {}, 1.0, {}, [&] { log.push_back("a 1s"); });
  views.animate({}, {}, 0.5, {}, [&] { log.push_back("b 0.5s"); });
  views.animate({}, {}, 1.0, {}, [&] { log.push_back("c 1s"); });
  views.animate({}, {}, 0, {}, [&] { log.push_back("d 0s"); });
  EXPECT_TRUE(log.empty());  // never inside animate, also for duration 0
  // At 0.5 s, d (due at 0) and b (due at 0.5) complete, in order of their end times.
  views.advanceTo(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"d 0s", "b 0.5s"}));
  // a and c both end at 1 s and complete in the order they were started; passing that end in
  // several steps still runs each of them only once.
  views.advanceTo(0.75);
  views.advanceTo(3);
  views.advanceTo(4);
  EXPECT_EQ(log, (std::vector<std::string>{"d 0s", "b 0.5s", "a 1s", "c 1s"}));
  // A view animated away and dropped still completes its group.
  auto dropped = views.makeBox();
  views.animate({{dropped, {0, 0, 5, 5}}}, {}, 1, {}, [&] { log.push_back("dropped"); });
  // The group starts at the clock's 4 s and ends at 5 s, and the view is released before that end.
  dropped.reset();
  views.advanceTo(5);
  EXPECT_EQ(log.back(), "dropped");
  EXPECT_FALSE(views.hasPendingAnimations());
}

TEST(AnimationTest, TheIdleLoopJumpsToEachEndInTurn) {
  ActivityMonitor monitor;
  RunLoopMainQueue queue(&monitor);
  HeadlessViewSystem views(&queue);
  auto view = views.makeBox();
  std::vector<std::string> log;
  // The completion logs the virtual time and the width, so the expected line shows the clock
  // stopped exactly at the 2 s end with the frame at its target.
  views.animate({{view, {0, 0, 100, 100}}}, {}, 2, {}, [&] {
    log.push_back("long at " + std::to_string(views.now()) + " width " + std::to_string(view->frame().width));
  });
  views.animate({}, {}, 0, {}, [&] {
    log.push_back("zero");
    // Work that a completion queues runs before the clock moves on.
    queue.post([&] { log.push_back("posted by zero"); });
  });
  // When no work is queued, runUntilIdle jumps the clock to the next animation end, so the
  // zero-length group runs first, then the work it posted, then the two-second group.
  EXPECT_TRUE(queue.runUntilIdle(monitor));
  EXPECT_EQ(log, (std::vector<std::string>{"zero", "posted by zero", "long at 2.000000 width 100.000000"}));
}

TEST(AnimationTest, SetValuesWinAndLaterAnimationsTakeOver) {
  HeadlessViewSystem views;
  auto view = views.makeBox();
  int completions = 0;
  const Curve linear{0, 0, 1, 1};
  // Frame width goes from 0 to 100 and alpha from its starting 1 to 0, both linear over 1 s; at
  // 0.5 s the width is 50.
  views.animate({{view, {0, 0, 100, 0}}}, {{view, 0}}, 1, linear, [&] { ++completions; });
  views.advanceTo(0.5);
  EXPECT_DOUBLE_EQ(view->frame().width, 50);
  // Setting the frame directly ends only the frame animation: at 0.75 s the frame stays 7 × 7,
  // while alpha, at 1 − 0.75, is 0.25.
  view->setFrame({0, 0, 7, 7});
  views.advanceTo(0.75);
  EXPECT_EQ(view->frame(), (Rect{0, 0, 7, 7}));
  EXPECT_DOUBLE_EQ(view->alpha(), 0.25);  // the alpha still runs
  // Taken over from 0.25 towards 1 over one second.
  views.animate({}, {{view, 1}}, 1, linear, [&] { ++completions; });
  // The second group starts at 0.75 s from the current 0.25. Half-way through it, 0.25 + 0.75 ×
  // 0.5 = 0.625.
  views.advanceTo(1.25);
  EXPECT_DOUBLE_EQ(view->alpha(), 0.625);
  // The first group is due at 1 s and the second at 1.75 s, so at 1.5 s only one completion has
  // run.
  views.advanceTo(1.5);
  EXPECT_EQ(completions, 1);  // the first group completes although both targets were taken
  views.advanceTo(1.75);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(view->alpha(), 1);
  EXPECT_EQ(view->frame(), (Rect{0, 0, 7, 7}));
}

}  // namespace
}  // namespace tovi::platform
