/*
 * Builds and arranges the main window's layout tree. start creates a root container in the main
 * view, a root box, and two hidden boxes that fill it: the video area and the window container.
 * Video boxes are added to the video area and arranged as a grid, as one large box with a strip,
 * or all full size. The operations callable from workers run on the main queue through
 * onMainThread and wait for it. recalculateLayout only posts. The layout context is shared with
 * every box, and the layout reaches it through a weak-pointer hook and a raw owner pointer that
 * the destructor clears.
 */
#include "layout/content_layout.h"

#include <algorithm>
#include <cmath>

#include "interpreter/interpretation.h"
#include "layout/layout_item.h"

namespace tovi::layout {

using platform::View;

namespace {

// Fills the parent exactly and takes no part in any flow.
PlainData fillingDefinition() {
  return {{"set_rectangle", {0, 0, 0, 0}}, {"rectangle_type", {0, 0, 0, 0}}};
}

PlainData hiddenFillingDefinition() {
  PlainData definition = fillingDefinition();
  // The same filling rectangle with display 0. start gives both fixed boxes this definition, and
  // so does addVideoViewLayout for each new video box.
  definition["display"] = 0;
  return definition;
}

// All four edges in percent of the video area.
PlainData percentRectangle(double left, double top, double right, double bottom) {
  return {{"set_rectangle", {left, top, right, bottom}}, {"rectangle_type", {1, 1, 1, 1}}};
}

}  // namespace

std::shared_ptr<ContentLayout> ContentLayout::create(platform::ViewSystem& views,
                                                     platform::MainQueue& mainQueue) {
  // The constructor is private, so the object is made with new rather than make_shared.
  std::shared_ptr<ContentLayout> layout(new ContentLayout(views, mainQueue));
  std::weak_ptr<ContentLayout> weak = layout;
  // The hook holds only a weak pointer, so boxes keeping the context do not keep the layout alive,
  // and a call after the layout is gone does nothing.
  layout->context_->makeLayoutItem = [weak](LayoutBox& box) {
    if (std::shared_ptr<ContentLayout> self = weak.lock()) self->makeItem(box);
  };
  return layout;
}

ContentLayout::ContentLayout(platform::ViewSystem& views, platform::MainQueue& mainQueue)
    : mainQueue_(mainQueue), context_(std::make_shared<LayoutContext>(views)) {
  context_->owner = this;
}

ContentLayout::~ContentLayout() {
  // Boxes that scripts or tabs still hold stop reaching this layout.
  context_->owner = nullptr;
  // Clearing the hook too drops its weak capture, so later boxes made in this context get no item
  // from it.
  context_->makeLayoutItem = nullptr;
}

void ContentLayout::setInterpretation(values::Ref<interpreter::PHPInterpretation> interpretation) {
  interpretation_ = std::move(interpretation);
  // After a restart the window container speaks for the new interpretation.
  if (windowContainer && windowContainer->mainView) makeItem(*windowContainer);
}

void ContentLayout::makeItem(LayoutBox& box) {
  // Without an interpretation or its global context the box is left without a script item, and
  // nothing is reported.
  if (!interpretation_ || interpretation_->globalContext() == nullptr) return;
  makeLayoutItem(box, mainQueue_, *interpretation_->globalContext());
}

values::Ref<values::PHPScriptObject> ContentLayout::windowContainerItem() const {
  if (!windowContainer) return nullptr;
  // Null before start, because the window container exists only once start has run.
  return values::Ref<values::PHPScriptObject>(layoutItemOf(*windowContainer).get());
}

void ContentLayout::onMainThread(platform::Task task) {
  // The caller blocks until the task has run, which is why the tasks below may capture locals and
  // arguments by reference.
  mainQueue_.postAndWait(std::move(task));
}

std::shared_ptr<View> ContentLayout::start() {
  platform::ViewSystem& views = context_->views;
  rootContainer_ = views.makeBox();
  if (mainView) {
    const Rect bounds = mainView->frame();
    // The root container starts at the main view's size and then follows it through the
    // autoresizing mask.
    rootContainer_->setFrame({0, 0, bounds.width, bounds.height});
  }
  rootContainer_->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);
  if (mainView) mainView->addSubview(rootContainer_);

  auto root = std::make_shared<RootLayoutBox>(context_, rootContainer_);
  root->setBox({{"display", 1}});
  auto videoArea = std::make_shared<LayoutBox>(context_);
  videoArea->setBox(hiddenFillingDefinition());
  auto container = std::make_shared<LayoutBox>(context_);
  container->setBox(hiddenFillingDefinition());
  // The video area is added before the window container, and the later fields point at these two
  // fixed children.
  root->addChildren({videoArea, container});
  rootLayoutBox = root;
  mainRoot = root;
  windowContainer = container;

  std::shared_ptr<View> rootView = root->make();
  rootClickView = root->mainView;
  rootContainer_->addSubview(rootView);
  videoViewClickView = rootView;
  videoViewLayoutBox = videoArea;
  return rootView;
}

void ContentLayout::recalculateLayout(Rect /*ignored*/) {
  std::weak_ptr<ContentLayout> weak = weak_from_this();
  // A weak capture skips the work if the layout is destroyed before the task runs. Without a
  // window the click view gets a zero-size frame.
  mainQueue_.post([weak] {
    std::shared_ptr<ContentLayout> self = weak.lock();
    if (!self || !self->rootLayoutBox) return;
    const Rect size = self->window ? self->window->contentFrame() : Rect{};
    if (self->rootClickView) self->rootClickView->setFrame(viewFrame({0, 0, size.width, size.height}));
    self->rootLayoutBox->recalculateLayout();
  });
}

void ContentLayout::addVideoViewLayout(const std::shared_ptr<LayoutBox>& box) {
  if (!box) return;
  // The box is captured by reference. That is valid only because onMainThread waits until the task
  // has finished.
  onMainThread([this, &box] {
    if (!videoViewLayoutBox) return;
    box->contentLayout = context_;
    box->setBox(hiddenFillingDefinition());
    videoViewLayoutBox->addChildren({box});
    std::shared_ptr<View> view = box->make();
    if (videoViewClickView) videoViewClickView->addSubview(view);
    recalculateLayout();
  });
}

void ContentLayout::removeChild(const LayoutBox* box) {
  onMainThread([this, box] {
    if (videoViewLayoutBox) videoViewLayoutBox->removeChild(box);
  });
}

int ContentLayout::chooseScreens() {
  int k = 2;
  onMainThread([this, &k] {
    if (!videoViewLayoutBox) return;
    const std::vector<std::shared_ptr<LayoutBox>>& boxes = videoViewLayoutBox->children;
    const std::size_t n = boxes.size();
    // For example, n = 5 gives √5 ≈ 2.24, so k = 3 and each cell is 33.33%. Box 4 falls in row 1,
    // column 1, with all four edges inset 33.33%. For n = 0 to 4, k is 2.
    k = std::max(2, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    const double cell = 100.0 / k;
    for (std::size_t i = 0; i < n; ++i) {
      const double r = static_cast<double>(i / static_cast<std::size_t>(k));
      const double c = static_cast<double>(i % static_cast<std::size_t>(k));
      // The edges are distances from the left, top, right and bottom, so a cell's right inset
      // counts the columns after it.
      boxes[i]->setBox(percentRectangle(c * cell, r * cell, (k - c - 1) * cell, (k - r - 1) * cell));
      if (boxes[i]->mainView) boxes[i]->mainView->setAlpha(1);
    }
    putWebViewsBehind();
    animateFromRoot();
  });
  return k;
}

void ContentLayout::chooseScreensAlt(const LayoutBox* chosen) {
  onMainThread([this, chosen] {
    if (!videoViewLayoutBox || chosen == nullptr) return;
    const std::vector<std::shared_ptr<LayoutBox>>& boxes = videoViewLayoutBox->children;
    auto found =
        std::find_if(boxes.begin(), boxes.end(), [chosen](const auto& box) { return box.get() == chosen; });
    // A box outside the area (its tab closed) would make the strip negative.
    if (found == boxes.end()) return;
    // With 4 boxes, m = 3, s = 33.33 and h = 20. The chosen box ends 20% above the bottom, and the
    // others share the bottom 20% in thirds. A single box gives m = 0 and s infinite, so only the
    // chosen box is set.
    const double m = static_cast<double>(boxes.size()) - 1;
    const double s = 100.0 / m;  // one small view's width; infinite with no small views
    const double h = std::min(20.0, s);
    double j = 0;
    for (const std::shared_ptr<LayoutBox>& box : boxes) {
      if (box.get() == chosen) {
        box->setBox(percentRectangle(0, 0, 0, h));
        continue;
      }
      box->setBox(percentRectangle(j * s, 100 - h, (m - j - 1) * s, 0));
      if (box->mainView) box->mainView->setAlpha(1);
      // j counts only the small boxes, so the chosen box leaves no gap in the strip.
      ++j;
    }
    putWebViewsBehind();
    animateFromRoot();
  });
}

void ContentLayout::resetVideoViewSizes() {
  onMainThread([this] {
    if (!videoViewLayoutBox) return;
    for (const std::shared_ptr<LayoutBox>& box : videoViewLayoutBox->children)
      box->setBox(fillingDefinition());
    // Only the video area is recalculated, at once and without the screens animation.
    videoViewLayoutBox->recalculateLayout();
  });
}

void ContentLayout::putWebViewsBehind() {
  if (!mainView) return;
  std::vector<View*> order;
  for (const std::shared_ptr<View>& view : mainView->subviews()) {
    // Two passes keep the relative order within web views and within the other views.
    if (view->kind() == platform::ViewKind::web) order.push_back(view.get());
  }
  for (const std::shared_ptr<View>& view : mainView->subviews()) {
    if (view->kind() != platform::ViewKind::web) order.push_back(view.get());
  }
  mainView->setSubviewOrder(order);
}

void ContentLayout::animateFromRoot() {
  if (!rootLayoutBox) return;
  const Timing& t = kScreensTiming;
  // Every box is recalculated from the root, with the animation timing of the screen arrangements.
  rootLayoutBox->recalculateLayout(true, t.duration, t.a, t.b, t.c, t.d, {}, {videoViewLayoutBox});
}

void ContentLayout::setWebViewAbove() {
  onMainThread([this] {
    if (!mainView) return;
    // The window container's view becomes a direct child of the main view, in front of everything.
    std::shared_ptr<View> containerView = windowContainer ? windowContainer->mainView : nullptr;
    if (containerView) mainView->addSubview(containerView);
    std::vector<View*> order;
    for (const std::shared_ptr<View>& view : mainView->subviews()) {
      // The order is the non-web views first, then the web views, then the container last, on top.
      if (view->kind() != platform::ViewKind::web && view != containerView) order.push_back(view.get());
    }
    for (const std::shared_ptr<View>& view : mainView->subviews()) {
      if (view->kind() == platform::ViewKind::web) order.push_back(view.get());
    }
    if (containerView) order.push_back(containerView.get());
    mainView->setSubviewOrder(order);
    // The keyboard moves to the page only when both a window and a page view are set.
    if (window && web) window->makeFirstResponder(*web);
  });
}

void ContentLayout::makeLayout(LayoutBox& box) {
  std::shared_ptr<View> view = box.make();
  View* into =
      box.parent != nullptr && box.parent->mainView ? box.parent->mainView.get() : rootClickView.get();
  if (into != nullptr) into->addSubview(view);
}

}  // namespace tovi::layout
