#pragma once
// What the window built-ins need of the application: the layout of the interpretation's window, full
// screen and quitting (extra windows come later). The app implements it with its GTK windows; calls
// arrive on workers of the interpretation queue, and an implementation moves user-interface work to
// the main thread itself without waiting for it.

#include <memory>

#include "platform/views.h"
#include "values/value.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // "get_layout" when the interpretation holds no main layout item (PHPInterpretation::mainLayoutItem):
  // what the host gives instead ("NULL" without a window).
  virtual values::Value getLayout(interpreter::PHPInterpretation& interpretation) = 0;
  // "enter_fullscreen": toggles full screen of the application's first window.
  virtual void enterFullscreen(interpreter::PHPInterpretation& interpretation) = 0;
  // "quit_application": asks the application to terminate.
  virtual void quitApplication(interpreter::PHPInterpretation& interpretation) = 0;
  // Shows `view` alone in a new extra window (350 x 350), the view filling it and following its size;
  // closing the window takes the view out and leaves it to its owner. False when the host has no
  // extra windows (nothing done).
  virtual bool addNewWindow(interpreter::PHPInterpretation& /*interpretation*/,
                            std::shared_ptr<platform::View> /*view*/) {
    return false;
  }
};

}  // namespace tovi::library
