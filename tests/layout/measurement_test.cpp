// Measurement of boxes against an 800 × 600 parent: each case lists the children's definitions and
// the frames (x, y, width, height) they measure after one recalculation; their views get the same
// frames with negative sizes made 0.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "layout_tree.h"

namespace tovi::layout {
namespace {

using testing::LayoutTree;

// One parameterized case. The name becomes the test's name once sanitized. The frames are listed
// in child order and compared both with getResultValues(false) and, through viewFrame, with each
// child's mainView frame.
struct MeasurementCase {
  std::string name;
  std::string parent;    // JSON definition of the parent
  std::string children;  // JSON list of the children's definitions
  // There must be exactly one frame per child, or the size assertion in the test stops the case. A
  // -1 size appears where the case gives the child no size in that axis.
  std::vector<Rect> frames;
};

// Worked numbers for several cases. Row centring: (800 − 200 − 100) / 2 = 250, so the hidden
// child's width counts. Column centring: (600 − 100 − 100) / 2 = 200, leaving out the hidden 40.
// Corrections: 205 = 25% of 800 + 5; 17 = 20 − 3; 385 = 800 − 205 − 200 − 10; 543 = 600 − 17 − 40.
// Short lists: 80 = 10% of 800. Text numbers: "120px" reads as 120, and 2.9 truncates to 2, end
// alignment, so x = 800 − 100. Scrolling: 50% of 300 × 200 gives 150 × 100. Last case: 450 = 600 −
// 150.
const MeasurementCase kCases[] = {
    {"rectangle of zeros fills",
     "{}",
     R"([{"set_rectangle":[0,0,0,0],"rectangle_type":[0,0,0,0]}])",
     {{0, 0, 800, 600}}},
    {"rectangle in percents",
     "{}",
     R"([{"set_rectangle":[50,0,0,50],"rectangle_type":[1,1,1,1]}])",
     {{400, 0, 400, 300}}},
    {"percent width, height to the bottom",
     "{}",
     R"([{"width_type":1,"set_width":50,"set_height":100},{"height_type":2,"set_width":10}])",
     {{0, 0, 400, 100}, {0, 100, 10, 500}}},
    {"a box not displayed leaves the flow",
     "{}",
     R"([{"set_height":100},{"set_height":50,"display":0},{"set_height":70}])",
     {{0, 0, -1, 100}, {0, 0, -1, 50}, {0, 100, -1, 70}}},
    {"row flow with end alignment",
     R"({"orientation":1})",
     R"([{"set_width":200},{"set_width":300},{"set_width":100,"horizontal_alignment":2}])",
     {{0, 0, 200, -1}, {200, 0, 300, -1}, {700, 0, 100, -1}}},
    {"row centring counts every child",
     R"({"orientation":1})",
     R"([{"set_width":200,"horizontal_alignment":1},{"set_width":100,"display":0}])",
     {{250, 0, 200, -1}, {0, 0, 100, -1}}},
    {"column centring counts displayed children",
     "{}",
     R"([{"set_height":100,"vertical_alignment":1},{"set_height":100},{"set_height":40,"display":0}])",
     {{0, 200, -1, 100}, {0, 300, -1, 100}, {0, 0, -1, 40}}},
    {"end alignment in a column",
     "{}",
     R"([{"set_height":100},{"set_height":100,"vertical_alignment":2}])",
     {{0, 0, -1, 100}, {0, 500, -1, 100}}},
    {"horizontal centring in a column",
     "{}",
     R"([{"set_width":200,"set_height":10,"horizontal_alignment":1},{"set_width":400,"set_height":10}])",
     {{200, 0, 200, 10}, {0, 10, 400, 10}}},
    {"orientation 0 is a column",
     R"({"orientation":0})",
     R"([{"set_height":100},{"set_height":100}])",
     {{0, 0, -1, 100}, {0, 100, -1, 100}}},
    {"vertical centring in a row",
     R"({"orientation":1})",
     R"([{"set_width":10,"set_height":100,"vertical_alignment":1},{"set_width":10,"set_height":300}])",
     {{0, 150, 10, 100}, {10, 0, 10, 300}}},
    {"rectangle with percents and corrections",
     "{}",
     R"([{"set_rectangle":[25,20,25,40],"rectangle_type":[1,0,1,0],"rectangle_addition":[5,-1,0,-1],
          "rectangle_subtraction":[-1,3,10,-1]}])",
     {{205, 17, 385, 543}}},
    {"short rectangle lists count as -1",
     "{}",
     R"([{"set_rectangle":[10,20],"rectangle_type":[1],"set_width":30,"set_height":40}])",
     {{80, 20, 30, 40}}},
    {"numbers in texts, integers truncated",
     R"({"orientation":"1"})",
     R"([{"set_width":"120px","set_height":10},{"set_width":100,"set_height":10,"horizontal_alignment":2.9}])",
     {{0, 0, 120, 10}, {700, 0, 100, 10}}},
    {"percent height inside a scrolling box",
     R"({"overflow":1,"set_width":300,"set_height":200})",
     R"([{"set_height":150},{"set_height":150},{"width_type":1,"set_width":50,"height_type":1,"set_height":50}])",
     {{0, 0, -1, 150}, {0, 150, -1, 150}, {0, 300, 150, 100}}},
    {"width below -1 is unset, sizes may go negative",
     "{}",
     R"([{"set_width":-5,"set_height":10},{"set_rectangle":[700,-1,200,-1],"set_height":10}])",
     {{0, 0, -1, 10}, {700, 10, -100, 10}}},
    {"height to the bottom with end alignment",
     "{}",
     R"([{"set_height":100},{"set_width":10,"height_type":2,"vertical_alignment":2}])",
     {{0, 0, -1, 100}, {0, 0, 10, 600}}},
    {"right edge with centring",
     "{}",
     R"([{"set_rectangle":[-1,0,100,-1],"set_height":10,"horizontal_alignment":1}])",
     {{400, 0, 300, 10}}},
    {"centred flow before a box to the bottom",
     "{}",
     R"([{"set_height":100},{"set_height":50,"vertical_alignment":1},{"height_type":2}])",
     {{0, 0, -1, 100}, {0, 100, -1, 50}, {0, 150, -1, 450}}},
};

// A fixture with no state; each instance receives one element of kCases through GetParam.
class MeasurementTest : public ::testing::TestWithParam<MeasurementCase> {};

TEST_P(MeasurementTest, FramesAfterRecalculation) {
  const MeasurementCase& c = GetParam();
  std::vector<PlainData> children;
  // Copies the parsed list into the vector LayoutTree's constructor takes beside the parsed parent
  // definition.
  for (const PlainData& child : PlainData::parse(c.children)) children.push_back(child);
  LayoutTree tree(PlainData::parse(c.parent), children);
  tree.build();
  // An ASSERT rather than an EXPECT, so a mismatch in counts ends the case before the loop indexes
  // past the end of either vector.
  ASSERT_EQ(tree.children.size(), c.frames.size());
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    // Tags every failure below with the child's index, since one case checks several children.
    SCOPED_TRACE("child " + std::to_string(i));
    // The measured frame is compared with negative sizes kept, while the view frame goes through
    // viewFrame.
    const Rect measured = tree.children[i]->getResultValues(false);
    EXPECT_EQ(measured, c.frames[i]);
    EXPECT_EQ(tree.children[i]->mainView->frame(), viewFrame(c.frames[i]));
  }
}

// gtest accepts only letters, digits and underscores in parameter names. Every other character
// becomes '_', so "row flow with end alignment" runs as "row_flow_with_end_alignment". Case names
// must stay distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(Cases, MeasurementTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MeasurementCase>& info) {
                           std::string name;
                           for (char ch : info.param.name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// With overflow 1, the parent's mainView becomes the scroll view's document. The document is sized
// to the displayed content, 300 + 400 = 700 tall, without the hidden 200. The scroll view itself
// takes the parent's 800 × 600 frame.
TEST(ScrollingBoxTest, DocumentHoldsTheContentAndTheScrollViewTheBox) {
  LayoutTree tree(PlainData::parse(R"({"overflow":1})"),
                  {PlainData::parse(R"({"set_height":300})"), PlainData::parse(R"({"set_height":400})"),
                   PlainData::parse(R"({"set_height":200,"display":0})")});
  tree.build();
  ASSERT_TRUE(tree.parent->scrollView);
  EXPECT_EQ(tree.parent->scrollView->kind(), platform::ViewKind::scroll);
  EXPECT_EQ(tree.parent->scrollView->documentView(), tree.parent->mainView.get());
  EXPECT_EQ(tree.parent->mainView->frame(), (Rect{0, 0, 800, 700}));
  EXPECT_EQ(tree.parent->scrollView->frame(), (Rect{0, 0, 800, 600}));
  // The second child starts below the first at 300; the hidden third child stays at 0 rather than
  // following at 700.
  const double ys[] = {0, 300, 0};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(tree.children[i]->mainView->frame().y, ys[i]) << i;
  // The scroll view is what the root's view holds.
  EXPECT_EQ(tree.parent->scrollView->superview(), tree.root->mainView.get());
}

// The scrolling box sits below a 50-tall sibling. Only the scroll view takes that position, 0, 50,
// 200, 100. The document and the text field stay at 0, 0 inside it, sized 200 × 500 by the inner
// child. The scroll offset starts at 0.
TEST(ScrollingBoxTest, DocumentAndTextStayAtTheBoxOriginWhenTheBoxMoves) {
  LayoutTree tree(
      PlainData::object(),
      {PlainData::parse(R"({"set_height":50})"),
       PlainData::parse(R"({"overflow":1,"set_height":100,"set_width":200,"string_content":"hello"})")});
  // The inner child is added and defined before build, so its 500 height counts toward the
  // document's size.
  tree.children[1]->addChildren({std::make_shared<LayoutBox>(tree.context)});
  tree.children[1]->children[0]->setBox(PlainData::parse(R"({"set_height":500})"));
  tree.build();
  const LayoutBox& box = *tree.children[1];
  EXPECT_EQ(box.scrollView->frame(), (Rect{0, 50, 200, 100}));
  EXPECT_EQ(box.mainView->frame(), (Rect{0, 0, 200, 500}));
  ASSERT_TRUE(box.textField);
  EXPECT_EQ(box.textField->frame(), (Rect{0, 0, 200, 500}));
  EXPECT_EQ(box.textField->text(), "hello");
  EXPECT_EQ(box.scrollView->scrollY(), 0);
}

}  // namespace
}  // namespace tovi::layout
