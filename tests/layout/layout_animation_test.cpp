// Animated recalculation and fades of boxes, sampled on the headless virtual clock.

#include <gtest/gtest.h>

#include <string>

#include "layout_tree.h"

namespace tovi::layout {
namespace {

using testing::LayoutTree;

// A video box definition: LayoutTree reads "video" to set isVideoView on the child.
const PlainData kVideo = PlainData::parse(R"({"video":1,"set_rectangle":[0,0,0,0]})");

// fade_in acts only on video boxes, so the plain box keeps 0.5. The video rises from 0 along an
// eased curve, already at 0.67 a quarter of the way into the 0.35-second fade, and reaches 1 at
// 0.35 with nothing left pending.
TEST(LayoutAnimationTest, FadeInFollowsItsCurveAndFadesOnlyVideo) {
  LayoutTree tree(PlainData::object(), {kVideo, PlainData::parse(R"({"set_height":10})")});
  tree.build();
  LayoutBox& video = *tree.children[0];
  LayoutBox& plain = *tree.children[1];
  video.mainView->setAlpha(0);
  plain.mainView->setAlpha(0.5);
  video.fade_in();
  plain.fade_in();
  const struct {
    double time, alpha;
  } samples[] = {{0.0875, 0.6714}, {0.175, 0.8672}, {0.2625, 0.9437}, {0.35, 1}};
  for (const auto& s : samples) {
    tree.views.advanceTo(s.time);
    EXPECT_NEAR(video.mainView->alpha(), s.alpha, 1e-3) << s.time;
    EXPECT_EQ(plain.mainView->alpha(), 0.5);
  }
  EXPECT_FALSE(tree.views.hasPendingAnimations());
}

TEST(LayoutAnimationTest, FadeOutThenFadeIn) {
  LayoutTree tree(PlainData::object(), {kVideo});
  tree.build();
  LayoutBox& video = *tree.children[0];
  // The fade out has reached 0 by 0.7, and a fade in started then is back at 1 after a further
  // 0.35.
  video.fade_out();
  tree.views.advanceTo(0.7);
  EXPECT_EQ(video.mainView->alpha(), 0);
  video.fade_in();
  tree.views.advanceTo(0.7 + 0.35);
  EXPECT_EQ(video.mainView->alpha(), 1);
}

// fadeSwitch on child 0 with child 2 shows child 0 and hides child 2 within a second. It also
// moves child 0 to the end of the parent's subviews, in front, while the other two keep their
// order.
TEST(LayoutAnimationTest, FadeSwitchShowsOneVideoAndRaisesIt) {
  LayoutTree tree(PlainData::object(), {kVideo, kVideo, kVideo});
  tree.build();
  for (auto& child : tree.children) child->mainView->setAlpha(child == tree.children[2] ? 1 : 0);
  tree.children[0]->fadeSwitch(tree.children[2].get());
  tree.views.advanceTo(1);
  EXPECT_EQ(tree.children[0]->mainView->alpha(), 1);
  EXPECT_EQ(tree.children[1]->mainView->alpha(), 0);
  EXPECT_EQ(tree.children[2]->mainView->alpha(), 0);
  const auto& order = tree.parent->mainView->subviews();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order.back(), tree.children[0]->mainView);
  EXPECT_EQ(order[0], tree.children[1]->mainView);
  EXPECT_EQ(order[1], tree.children[2]->mainView);
}

// Only first's definition changes, to 800 × 600. Frames stay in place when the animated
// recalculation starts, then first grows while second moves down with it; second's y equals
// first's height at each sample (0.5 s gives 544.13 × 408.10). The completions run in order only
// at 2 seconds, after which second sits at y = 600 below first.
TEST(LayoutAnimationTest, AnimatedRecalculationMovesTheSubtreeTogether) {
  LayoutTree tree(PlainData::object(), {PlainData::parse(R"({"set_width":400,"set_height":300})"),
                                        PlainData::parse(R"({"set_width":100,"set_height":100})")});
  tree.build();
  LayoutBox& first = *tree.children[0];
  LayoutBox& second = *tree.children[1];
  first.setBox(PlainData::parse(R"({"set_width":800,"set_height":600})"));
  std::vector<std::string> log;
  // The last argument lists the boxes marked isAnimated during the move, here only first.
  tree.parent->recalculateLayout(
      true, kFillTiming.duration, kFillTiming.a, kFillTiming.b, kFillTiming.c, kFillTiming.d,
      {[&] { log.push_back("first"); }, [&] { log.push_back("second"); }}, {tree.children[0]});
  EXPECT_TRUE(first.isAnimated);
  EXPECT_FALSE(second.isAnimated);
  EXPECT_EQ(tree.parent->animationViews.size(), 3u);
  // Nothing moved yet: the views go there over two seconds.
  EXPECT_EQ(first.mainView->frame(), (Rect{0, 0, 400, 300}));
  const struct {
    double time, width, height, secondY;
  } samples[] = {{0.5, 544.13, 408.10, 408.10}, {1, 720.36, 540.27, 540.27}, {1.5, 783.68, 587.76, 587.76}};
  for (const auto& s : samples) {
    tree.views.advanceTo(s.time);
    EXPECT_NEAR(first.mainView->frame().width, s.width, 1e-2) << s.time;
    EXPECT_NEAR(first.mainView->frame().height, s.height, 1e-2) << s.time;
    EXPECT_NEAR(second.mainView->frame().y, s.secondY, 1e-2) << s.time;
  }
  EXPECT_TRUE(log.empty());
  tree.views.advanceTo(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(first.isAnimated);
  EXPECT_TRUE(tree.parent->animationViews.empty());
  EXPECT_EQ(second.mainView->frame(), (Rect{0, 600, 100, 100}));
}

// With zero duration the frame is set at once, but the completion waits for the clock to run. A
// setFrame during a one-second move wins over the animation's end frame, and the completion still
// runs. Without the animate flag the frame is set at once and nothing is left pending.
TEST(LayoutAnimationTest, ZeroDurationCompletesLaterAndSetFrameWins) {
  LayoutTree tree(PlainData::object(), {PlainData::parse(R"({"set_width":100,"set_height":100})")});
  tree.build();
  LayoutBox& box = *tree.children[0];
  int completions = 0;
  box.setBox(PlainData::parse(R"({"set_width":50,"set_height":50})"));
  box.recalculateLayout(true, 0, 0, 0, 1, 1, {[&] { ++completions; }}, {});
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(box.mainView->frame(), (Rect{0, 0, 50, 50}));
  tree.views.advanceTo(0);
  EXPECT_EQ(completions, 1);

  box.setBox(PlainData::parse(R"({"set_width":300,"set_height":300})"));
  box.recalculateLayout(true, 1, 0, 0, 1, 1, {[&] { ++completions; }}, {});
  tree.views.advanceTo(0.5);
  box.mainView->setFrame({1, 2, 3, 4});
  tree.views.advanceTo(1);
  EXPECT_EQ(box.mainView->frame(), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(completions, 2);
  // Without the flag: at once, nothing pending.
  box.recalculateLayout(false, 1, 0, 0, 1, 1, {}, {});
  EXPECT_EQ(box.mainView->frame(), (Rect{0, 0, 300, 300}));
  EXPECT_FALSE(tree.views.hasPendingAnimations());
}

}  // namespace
}  // namespace tovi::layout
