// The stand-in content layout: no boxes and no layout item, only the web view on top of the main
// visual, 25 points below its top (the strip of the header bar stays free), filling the rest.

#include "host/main_layout.h"
#include "interpreter/native_binding.h"

namespace tovi::host {

namespace {

constexpr double kTopStrip = 25;

class StandInLayout final : public MainLayout {
 public:
  void start(interpreter::PHPInterpretation& /*interpretation*/, std::shared_ptr<platform::View> mainView,
             std::shared_ptr<platform::View> web) override {
    mainView_ = std::move(mainView);
    web_ = std::move(web);
  }

  void setInterpretation(interpreter::PHPInterpretation& /*interpretation*/) override {}

  values::Value mainLayoutItem() override { return interpreter::nullText(); }

  void recalculateLayout(platform::Rect frame) override {
    if (!web_) return;
    web_->setFrame({0, kTopStrip, frame.width, std::max(0.0, frame.height - kTopStrip)});
  }

  void setFullScreen(bool /*fullScreen*/) override {}

  void setWebViewAbove() override {
    if (!mainView_ || !web_ || web_->superview() != mainView_.get()) return;
    std::vector<platform::View*> order;
    for (const auto& view : mainView_->subviews()) {
      if (view != web_) order.push_back(view.get());
    }
    order.push_back(web_.get());
    mainView_->setSubviewOrder(order);
  }

 private:
  std::shared_ptr<platform::View> mainView_;
  std::shared_ptr<platform::View> web_;
};

}  // namespace

std::unique_ptr<MainLayout> makeStandInLayout() {
  return std::make_unique<StandInLayout>();
}

}  // namespace tovi::host
