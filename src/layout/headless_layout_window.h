#pragma once
// A window without a display for `tovi-script run --window` and tests: a content view of the given
// size on headless views, the content layout started on it as the app starts its own, and the
// window container's item handed to the interpretation for "get_layout".
//
//   HeadlessLayoutWindow window(mainQueue, 1040, 1480);   // on the main thread
//   window.attach(interpretation);                         // before the program starts
//   ... run ...
//   std::cout << window.describeViews();                   // one line per view

#include <memory>
#include <string>

#include "layout/content_layout.h"
#include "platform/headless_views.h"
#include "platform/run_loop_main_queue.h"

namespace tovi::layout {

class HeadlessLayoutWindow final : public LayoutWindow {
 public:
  // The queue's idle hook completes the animations (the queue must outlive the window).
  HeadlessLayoutWindow(platform::RunLoopMainQueue& mainQueue, double width, double height);
  ~HeadlessLayoutWindow() override;

  // The content layout on the content view, started, its window container's item handed over as the
  // interpretation's main layout item, the window container in front.
  void attach(values::Ref<interpreter::PHPInterpretation> interpretation);
  // After a restart: the layout makes its new items for `interpretation`, which gets the window
  // container's new item.
  void adoptInterpretation(values::Ref<interpreter::PHPInterpretation> interpretation);
  // Changes the content size (the views follow by autoresizing) and asks the layout to recalculate,
  // as a resize of a real window does.
  void resize(double width, double height);

  platform::Rect contentFrame() const override { return contentView_->frame(); }
  void makeFirstResponder(platform::View& /*view*/) override {}

  platform::HeadlessViewSystem& views() { return views_; }
  const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
  const std::shared_ptr<ContentLayout>& layout() const { return layout_; }
  // The view tree from the content view (see describeViewTree).
  std::string describeViews() const;

 private:
  platform::HeadlessViewSystem views_;
  std::shared_ptr<platform::View> contentView_;
  std::shared_ptr<ContentLayout> layout_;
};

// One line per view, two spaces per depth: "kind x y width height", then " alpha A" when A is not 1
// and " hidden"; numbers in the script language's text conversion.
std::string describeViewTree(const platform::View& view);

}  // namespace tovi::layout
