// Definitions, the tree of boxes and the views a box builds.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layout_tree.h"

namespace tovi::layout {
namespace {

using platform::ViewKind;
using testing::LayoutTree;

// A second setBox resets every scalar field it does not name to its default: setWidth and
// calculatedWidth to -1, orientation and display to true, types and alignments to 0. The
// rectangles and text from the first definition stay, because the second one omits them.
TEST(LayoutBoxTest, SetBoxResetsButKeepsListsAndText) {
  LayoutTree tree(PlainData::object(), {});
  LayoutBox box(tree.context);
  box.setBox(PlainData::parse(R"({"set_width":10,"set_height":20,"orientation":1,"overflow":1,"display":0,
      "width_type":1,"height_type":2,"horizontal_alignment":1,"vertical_alignment":2,
      "set_rectangle":[1,2,3,4],"rectangle_type":[1,0,1,0],"rectangle_addition":[5,6,7,8],
      "rectangle_subtraction":[9,10,11,12],"string_content":"text"})"));
  EXPECT_FALSE(box.orientation);
  EXPECT_FALSE(box.display);
  EXPECT_EQ(box.heightType, 2);
  box.calculatedWidth = 5;
  box.setBox(PlainData::parse(R"({"set_height":30})"));
  EXPECT_EQ(box.setWidth, -1);
  EXPECT_EQ(box.setHeight, 30);
  EXPECT_TRUE(box.orientation);
  EXPECT_TRUE(box.display);
  EXPECT_EQ(box.overflow, 0);
  EXPECT_EQ(box.widthType, 0);
  EXPECT_EQ(box.heightType, 0);
  EXPECT_EQ(box.horizontalAlignment, 0);
  EXPECT_EQ(box.verticalAlignment, 0);
  EXPECT_EQ(box.calculatedWidth, -1);
  EXPECT_EQ(box.setRectangle, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_EQ(box.rectangleType, (std::array<bool, 4>{true, false, true, false}));
  EXPECT_EQ(box.rectangleAddition, (std::array<double, 4>{5, 6, 7, 8}));
  EXPECT_EQ(box.rectangleSubtraction, (std::array<double, 4>{9, 10, 11, 12}));
  EXPECT_EQ(box.stringContent, "text");
}

TEST(LayoutBoxTest, ChildrenKeepOneParentAndNoCycles) {
  LayoutTree tree(PlainData::object(),
                  {PlainData::object(), PlainData::parse(R"({"display":0})"), PlainData::object()});
  const std::shared_ptr<LayoutBox>& a = tree.children[0];
  const std::shared_ptr<LayoutBox>& c = tree.children[2];
  // getPreviousElement skips a sibling that is not displayed and gives null for the first child
  // and for a box that is not a child. The remaining count after a is 2 and includes the
  // undisplayed sibling.
  EXPECT_EQ(tree.parent->getPreviousElement(c.get()), a.get());  // skips the box not displayed
  EXPECT_EQ(tree.parent->getPreviousElement(a.get()), nullptr);
  EXPECT_EQ(tree.parent->getPreviousElement(tree.parent.get()), nullptr);
  EXPECT_EQ(tree.parent->getRemainingChildrenCount(a.get()), 2u);
  EXPECT_EQ(tree.parent->getRemainingChildrenCount(tree.root.get()), 0u);

  // Adding the box itself or an ancestor would make a cycle.
  a->addChildren({a, tree.parent, tree.root});
  EXPECT_TRUE(a->children.empty());
  // The rejected boxes keep their place: the parent still hangs from the root.
  EXPECT_EQ(tree.parent->parent, tree.root.get());

  // A box moved to another parent leaves the first.
  a->addChildren({c});
  EXPECT_EQ(c->parent, a.get());
  EXPECT_EQ(tree.parent->children.size(), 2u);
  // removeChild clears the child's parent pointer as well as emptying the list.
  a->removeChild(c.get());
  EXPECT_EQ(c->parent, nullptr);
  EXPECT_TRUE(a->children.empty());
}

// The makeLayoutItem hook counts the items made: five, since the box under the video box gets
// neither a view nor an item. The parent's subviews follow child order: the captioned box's main
// view, a video view, and the overflow box's scroll view. The caption's text field is 0 wide
// because the box sets no width.
TEST(LayoutBoxTest, MakeBuildsOneViewPerBoxInChildOrder) {
  LayoutTree tree(PlainData::object(), {PlainData::parse(R"({"set_height":10,"string_content":"caption"})"),
                                        PlainData::parse(R"({"video":1,"set_height":20})"),
                                        PlainData::parse(R"({"set_height":30,"overflow":1})")});
  auto underVideo = std::make_shared<LayoutBox>(tree.context);
  tree.children[1]->addChildren({underVideo});
  int items = 0;
  tree.context->makeLayoutItem = [&items](LayoutBox& box) {
    ++items;
    box.layoutItem = std::make_shared<int>(items);
  };
  tree.build();
  EXPECT_EQ(items, 5);  // root, parent, three children; none below the video

  const auto& subviews = tree.parent->mainView->subviews();
  ASSERT_EQ(subviews.size(), 3u);
  EXPECT_EQ(subviews[0], tree.children[0]->mainView);
  EXPECT_EQ(subviews[1]->kind(), ViewKind::video);
  EXPECT_EQ(subviews[2], tree.children[2]->scrollView);
  EXPECT_EQ(underVideo->mainView, nullptr);
  ASSERT_TRUE(tree.children[0]->textField);
  EXPECT_EQ(tree.children[0]->textField->kind(), ViewKind::text);
  EXPECT_EQ(tree.children[0]->textField->frame(), (Rect{0, 0, 0, 10}));

  // Built again: the old views leave, the layout item stays.
  auto oldView = tree.children[0]->mainView;
  // Building again detaches the old views and makes new ones, but boxes that already have a layout
  // item get no second one.
  tree.parent->make();
  EXPECT_EQ(items, 5);
  EXPECT_EQ(oldView->superview(), nullptr);
  EXPECT_EQ(tree.parent->mainView->subviews().size(), 3u);
}

// Text given after the views exist creates a text field inside the box's main view at the box's
// 100 × 40 size; later text updates that same field instead of adding another.
TEST(LayoutBoxTest, TextGivenAfterMakeShows) {
  LayoutTree tree(PlainData::object(), {PlainData::parse(R"({"set_width":100,"set_height":40})")});
  tree.build();
  LayoutBox& box = *tree.children[0];
  EXPECT_FALSE(box.textField);
  box.setBox(PlainData::parse(R"({"set_width":100,"set_height":40,"string_content":"first"})"));
  ASSERT_TRUE(box.textField);
  EXPECT_EQ(box.textField->text(), "first");
  EXPECT_EQ(box.textField->superview(), box.mainView.get());
  EXPECT_EQ(box.textField->frame(), (Rect{0, 0, 100, 40}));
  box.setBox(PlainData::parse(R"({"set_width":100,"set_height":40,"string_content":"second"})"));
  EXPECT_EQ(box.textField->text(), "second");
  EXPECT_EQ(box.mainView->subviews().size(), 1u);
}

// getWidth still reports the -infinity set on the box, but the view gets width 0. The large finite
// height passes through, and viewFrame turns each NaN into 0.
TEST(LayoutBoxTest, ViewsNeverGetNegativeOrNonFiniteSizes) {
  LayoutTree tree(PlainData::object(), {PlainData::parse(R"({"set_width":-1e308,"set_height":1e308,
      "overflow":-1})")});
  tree.children[0]->setWidth = -std::numeric_limits<double>::infinity();
  tree.build();
  EXPECT_EQ(tree.children[0]->getWidth(), -std::numeric_limits<double>::infinity());
  const Rect frame = tree.children[0]->mainView->frame();
  EXPECT_EQ(frame.width, 0);
  EXPECT_EQ(frame.height, 1e308);
  EXPECT_EQ(viewFrame({NAN, 1, 2, NAN}), (Rect{0, 1, 2, 0}));
}

// The root reports its container's size. The parent's values stay cached at 800 × 600 after the
// container shrinks, until the root recalculates and they follow the new 300 × 200.
TEST(RootLayoutBoxTest, TakesTheContainerSize) {
  LayoutTree tree(PlainData::object(), {});
  EXPECT_EQ(tree.root->getResultValues(true), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(tree.parent->getResultValues(false), (Rect{0, 0, 800, 600}));
  tree.container->setFrame({5, 5, 300, 200});
  EXPECT_EQ(tree.root->getResultValues(false), (Rect{0, 0, 300, 200}));
  EXPECT_EQ(tree.parent->getResultValues(false), (Rect{0, 0, 800, 600}));  // cached until reset
  tree.root->recalculateLayout();
  EXPECT_EQ(tree.parent->getResultValues(false), (Rect{0, 0, 300, 200}));
}

}  // namespace
}  // namespace tovi::layout
