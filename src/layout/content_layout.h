#pragma once
// ContentLayout: what the main window shows. A tree of layout boxes with two fixed boxes under the
// root, both filling it: the video area (one box per media tab) and the window container (the boxes
// scripts make above the page). It keeps the page and the layout views in order, arranges the video
// boxes (a grid, one large with a strip, all full size) and recalculates the tree when the window
// changes size.
//
//   auto layout = ContentLayout::create(views, mainQueue);
//   layout->setInterpretation(interpretation);
//   layout->setWeb(webView);
//   layout->setMainView(mainVisual);
//   layout->start();                       // root container, root box, the two fixed boxes
//   mainVisual->addSubview(webView);
//   interpretation->setMainLayoutItem(layout->windowContainerItem());
//   layout->setWindow(&window);
//   layout->setWebViewAbove();              // root container, page, window container
//
// Boxes and views belong to the main thread. `addVideoViewLayout`, `removeChild`, `chooseScreens`,
// `chooseScreensAlt` and `resetVideoViewSizes` may be called from a worker: they run whole on the main
// thread while the caller waits (inline on the main thread). `recalculateLayout` only posts.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "layout/layout_box.h"
#include "layout/web_view_assigner.h"
#include "platform/main_queue.h"
#include "platform/views.h"
#include "values/script_object.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::layout {

// The window the layout fills, as the layout needs it. Main thread only.
class LayoutWindow {
 public:
  virtual ~LayoutWindow() = default;
  // The size of the window's content, in points.
  virtual platform::Rect contentFrame() const = 0;
  // Gives the keyboard to the view.
  virtual void makeFirstResponder(platform::View& view) = 0;
};

// The animation of the screen arrangements and of `fillView`.
inline constexpr Timing kScreensTiming = kFillTiming;

class ContentLayout : public std::enable_shared_from_this<ContentLayout> {
 public:
  // The queue must be the main thread's and outlive the layout; so must the view system.
  static std::shared_ptr<ContentLayout> create(platform::ViewSystem& views, platform::MainQueue& mainQueue);
  ~ContentLayout();
  ContentLayout(const ContentLayout&) = delete;
  ContentLayout& operator=(const ContentLayout&) = delete;

  // ---- Set before `start` (main thread) ----

  // The interpretation whose global context new layout items use. After a restart: the new one; the
  // window container gets a new item bound to it (`windowContainerItem`).
  void setInterpretation(values::Ref<interpreter::PHPInterpretation> interpretation);
  void setWeb(std::shared_ptr<platform::View> web) { this->web = std::move(web); }
  void setMainView(std::shared_ptr<platform::View> mainView) { this->mainView = std::move(mainView); }
  // Null: no window (the root view gets zero size on recalculation).
  void setWindow(LayoutWindow* window) { this->window = window; }

  // ---- Fields (main thread) ----

  std::shared_ptr<platform::View> web;
  std::shared_ptr<platform::View> mainView;
  std::shared_ptr<RootLayoutBox> rootLayoutBox;
  std::shared_ptr<RootLayoutBox> mainRoot;
  std::shared_ptr<platform::View> rootClickView;
  std::shared_ptr<LayoutBox> videoViewLayoutBox;
  std::shared_ptr<platform::View> videoViewClickView;
  std::shared_ptr<LayoutBox> windowContainer;
  LayoutWindow* window = nullptr;

  // ---- Operations ----

  // Builds the root container (in `mainView`, following its size), the root box and the two fixed
  // boxes with their views; returns the root box's view.
  std::shared_ptr<platform::View> start();
  // Posts a recalculation of the whole tree; the rectangle is not used.
  void recalculateLayout(platform::Rect ignored = {});
  // Makes the box a video box of the video area, filling it, in front of those before it; returns
  // once its view exists.
  void addVideoViewLayout(const std::shared_ptr<LayoutBox>& box);
  // Takes the box out of the video area; its view stays where it is.
  void removeChild(const LayoutBox* box);
  // The video boxes in a k × k grid (k = max(2, ⌈√n⌉)), animated; returns k.
  int chooseScreens();
  // `box` large, the other video boxes in a strip below it, animated. Nothing when `box` is not in
  // the video area.
  void chooseScreensAlt(const LayoutBox* box);
  // Every video box fills the video area (its other settings back to their defaults), at once.
  void resetVideoViewSizes();
  // The page in front of the layout views, the window container in front of the page; the page gets
  // the keyboard.
  void setWebViewAbove();
  // Builds the views of a box a script added and puts them into its parent's view (the root view
  // when it has no parent).
  void makeLayout(LayoutBox& box);
  // Full-screen changes need nothing of the layout.
  void setFullScreen() {}
  void setNonFullScreen() {}

  // Makes a script web view in a box's view for "assign_web_view" of layout items. Set on the main
  // thread before scripts run.
  void setWebViewAssigner(WebViewAssigner assigner) { webViewAssigner_ = std::move(assigner); }
  const WebViewAssigner& webViewAssigner() const { return webViewAssigner_; }

  // The window container's script item (null before `start` or without an interpretation).
  values::Ref<values::PHPScriptObject> windowContainerItem() const;
  // The shared context of this tree's boxes, for boxes made outside it (media tabs).
  const std::shared_ptr<LayoutContext>& context() const { return context_; }
  platform::MainQueue& mainQueue() const { return mainQueue_; }

 private:
  ContentLayout(platform::ViewSystem& views, platform::MainQueue& mainQueue);
  void makeItem(LayoutBox& box);
  // Web views first (behind the rest), the others keeping their order.
  void putWebViewsBehind();
  void animateFromRoot();
  // Runs the task on the main thread, waiting for it from any other thread.
  void onMainThread(platform::Task task);

  platform::MainQueue& mainQueue_;
  std::shared_ptr<LayoutContext> context_;
  std::shared_ptr<platform::View> rootContainer_;
  values::Ref<interpreter::PHPInterpretation> interpretation_;
  WebViewAssigner webViewAssigner_;
};

}  // namespace tovi::layout
