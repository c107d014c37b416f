#pragma once
// How layout items put a script web view into a box's view ("assign_web_view"). Web views need the
// display, so the app makes them and hands layout code this function; without one the item answers
// "NULL". Called on any thread.

#include <functional>
#include <memory>

#include "platform/views.h"
#include "values/value.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::layout {

using WebViewAssigner = std::function<values::Value(interpreter::PHPInterpretation& interpretation,
                                                    std::shared_ptr<platform::View> host, double number)>;

}  // namespace tovi::layout
