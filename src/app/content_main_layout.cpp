/*
 * Adapts a layout::ContentLayout to the host's MainLayout seam and to the LayoutWindow interface.
 * start passes the interpretation, web view and main view into the content layout, starts it, then
 * hands the window container's item to the interpretation and registers itself as the layout's
 * window. setInterpretation repeats only the interpretation hand-off, for a new interpretation.
 * The remaining methods forward to the content layout.
 */
#include "app/content_main_layout.h"

#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "layout/content_layout.h"

namespace tovi::app {

namespace {

class ContentMainLayout final : public host::MainLayout, public layout::LayoutWindow {
 public:
  ContentMainLayout(platform::ViewSystem& views, platform::MainQueue& mainQueue)
      : layout_(layout::ContentLayout::create(views, mainQueue)) {}

  void start(interpreter::PHPInterpretation& interpretation, std::shared_ptr<platform::View> mainView,
             std::shared_ptr<platform::View> web) override {
    // The main view is kept here before it is moved into the layout below, so contentFrame can
    // still read its frame afterwards.
    mainView_ = mainView;
    layout_->setInterpretation(values::Ref<interpreter::PHPInterpretation>(&interpretation));
    layout_->setWeb(std::move(web));
    layout_->setMainView(std::move(mainView));
    layout_->start();
    interpretation.setMainLayoutItem(layout_->windowContainerItem());
    layout_->setWindow(this);
  }

  void setInterpretation(interpreter::PHPInterpretation& interpretation) override {
    layout_->setInterpretation(values::Ref<interpreter::PHPInterpretation>(&interpretation));
    interpretation.setMainLayoutItem(layout_->windowContainerItem());
  }

  values::Value mainLayoutItem() override {
    values::Ref<values::PHPScriptObject> item = layout_->windowContainerItem();
    // When the layout has no window container item, scripts see the interpreter's null text rather
    // than an object.
    return item ? values::Value::object(std::move(item)) : interpreter::nullText();
  }

  void recalculateLayout(platform::Rect frame) override { layout_->recalculateLayout(frame); }

  void setFullScreen(bool fullScreen) override {
    if (fullScreen) {
      layout_->setFullScreen();
    } else {
      layout_->setNonFullScreen();
    }
  }

  void setWebViewAbove() override { layout_->setWebViewAbove(); }
  void setWebViewAssigner(layout::WebViewAssigner assigner) override {
    layout_->setWebViewAssigner(std::move(assigner));
  }

  // Before start, mainView_ is null and the frame is an empty Rect.
  platform::Rect contentFrame() const override { return mainView_ ? mainView_->frame() : platform::Rect{}; }
  // The delegate gives the page the keyboard itself (it owns the web view's widget).
  void makeFirstResponder(platform::View& /*view*/) override {}

 private:
  std::shared_ptr<platform::View> mainView_;
  std::shared_ptr<layout::ContentLayout> layout_;
};

}  // namespace

std::unique_ptr<host::MainLayout> makeContentMainLayout(platform::ViewSystem& views,
                                                        platform::MainQueue& mainQueue) {
  return std::make_unique<ContentMainLayout>(views, mainQueue);
}

}  // namespace tovi::app
