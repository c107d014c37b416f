// How often measurements really run: each box keeps its four results until its own caches are reset,
// an uncomputable value is tried again on every ask, and long flows and deep trees measure without
// growing the native stack.

#include <gtest/gtest.h>

#include "layout_tree.h"

namespace tovi::layout {
namespace {

using testing::LayoutTree;

std::vector<PlainData> columnOf(std::size_t count) {
  return std::vector<PlainData>(count, PlainData::parse(R"({"set_height":10,"set_width":20})"));
}

TEST(MeasurementCacheTest, FourMeasurementsPerBoxAndNoneWhenAskedAgain) {
  LayoutTree tree(PlainData::object(), columnOf(1000));
  tree.build();
  for (auto& child : tree.children) child->measurementsComputed = 0;
  tree.root->recalculateLayout();
  for (std::size_t i = 0; i < tree.children.size(); ++i) {
    ASSERT_EQ(tree.children[i]->measurementsComputed, 4u) << "child " << i;
  }
  EXPECT_EQ(tree.children[999]->mainView->frame(), (Rect{0, 9990, 20, 10}));

  for (auto& child : tree.children) child->measurementsComputed = 0;
  for (auto& child : tree.children) child->getResultValues(false);
  for (auto& child : tree.children) ASSERT_EQ(child->measurementsComputed, 0u);

  // A new definition and the recalculation of that box alone measure it again, against the
  // cached frames of its siblings.
  LayoutBox& changed = *tree.children[500];
  changed.setBox(PlainData::parse(R"({"set_height":25,"set_width":20})"));
  changed.recalculateLayout();
  EXPECT_EQ(changed.measurementsComputed, 4u);
  EXPECT_EQ(tree.children[501]->measurementsComputed, 0u);
  EXPECT_EQ(changed.mainView->frame(), (Rect{0, 5000, 20, 25}));
}

TEST(MeasurementCacheTest, UncomputableValuesAreMeasuredOnEveryAsk) {
  LayoutTree tree(PlainData::object(), {PlainData::object()});
  tree.build();
  LayoutBox& box = *tree.children[0];
  for (int ask = 1; ask <= 3; ++ask) {
    box.measurementsComputed = 0;
    EXPECT_EQ(box.getHeight(false), -1);
    EXPECT_EQ(box.getWidth(), -1);
    EXPECT_EQ(box.measurementsComputed, 2u) << "ask " << ask;
  }
}

TEST(MeasurementCacheTest, HeightCacheKeepsWhicheverVariantCameFirst) {
  LayoutTree tree(PlainData::parse(R"({"overflow":1,"set_width":100,"set_height":50})"),
                  {PlainData::parse(R"({"set_height":300})")});
  LayoutBox& box = *tree.parent;
  EXPECT_EQ(box.getHeight(true), 300);
  EXPECT_EQ(box.getHeight(false), 300);
  box.resetCalculatedValues();
  EXPECT_EQ(box.getHeight(false), 50);
  EXPECT_EQ(box.getHeight(true), 50);
}

TEST(MeasurementCacheTest, LongFlowsAndDeepTreesKeepTheStackFlat) {
  constexpr std::size_t kCount = 100000;
  LayoutTree wide(PlainData::object(), columnOf(kCount));
  wide.build();
  EXPECT_EQ(wide.children.back()->mainView->frame(), (Rect{0, 10.0 * (kCount - 1), 20, 10}));
  // Asked first at the end of a fresh flow.
  for (auto& child : wide.children) child->resetCalculatedValues();
  EXPECT_EQ(wide.children.back()->getVerticalPosition(), 10.0 * (kCount - 1));

  LayoutTree deep(PlainData::object(), {});
  LayoutBox* last = deep.parent.get();
  for (std::size_t level = 0; level < kCount; ++level) {
    auto child = std::make_shared<LayoutBox>(deep.context);
    child->setBox(PlainData::parse(R"({"width_type":1,"set_width":100,"set_height":10})"));
    last->addChildren({child});
    last = child.get();
  }
  deep.build();
  EXPECT_EQ(last->mainView->frame(), (Rect{0, 0, 800, 10}));
  // Asked first at the bottom of a fresh tree.
  for (LayoutBox* box = last; box != nullptr; box = box->parent) box->resetCalculatedValues();
  EXPECT_EQ(last->getResultValues(false).width, 800);
}

}  // namespace
}  // namespace tovi::layout
