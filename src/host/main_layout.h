#pragma once
// What the application window needs of the layout of its content: the seam between the window and
// the content layout. The window makes the main visual (the root view) and the web view; the layout
// places views of its own behind or in front of the web view and gives scripts their layout item.
// Main thread only.

#include <memory>

#include "layout/web_view_assigner.h"
#include "platform/views.h"
#include "values/value.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::host {

class MainLayout {
 public:
  virtual ~MainLayout() = default;
  // Builds the layout's views inside `mainView`; `web` is the main web view's view, not yet added.
  virtual void start(interpreter::PHPInterpretation& interpretation, std::shared_ptr<platform::View> mainView,
                     std::shared_ptr<platform::View> web) = 0;
  // Binds the layout to a new interpretation (a restart); the views stay.
  virtual void setInterpretation(interpreter::PHPInterpretation& interpretation) = 0;
  // The layout item scripts reach through "get_layout", for the current interpretation ("NULL" text
  // when there is none).
  virtual values::Value mainLayoutItem() = 0;
  virtual void recalculateLayout(platform::Rect frame) = 0;
  virtual void setFullScreen(bool fullScreen) = 0;
  // The web view in front of every view of the layout.
  virtual void setWebViewAbove() = 0;
  // How layout items put a script web view into a box's view ("assign_web_view"); the stand-in has no
  // boxes, so it ignores it.
  virtual void setWebViewAssigner(layout::WebViewAssigner /*assigner*/) {}
};

// The layout the app uses until the content layout exists.
std::unique_ptr<MainLayout> makeStandInLayout();

}  // namespace tovi::host
