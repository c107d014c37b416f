#pragma once
// The one entry point for a script web view in a box: what "assign_web_view" of a layout item calls.
// It makes the web view in `host` (ClickView::assignWebView) and wraps it in a PHPWebView of the
// interpretation, returned as a script value ("NULL" text when the interpretation has no main queue).
// Any thread: from a worker it does its work on the main thread and waits (blocking-aware).
//
//   values::Value object = assignScriptWebView(interpretation, views, boxView, resources, number);
//
// The app hands layout code the same as a function (`AppDelegate::webViewAssigner`), so code that
// builds without GTK can call it.

#include <filesystem>
#include <functional>
#include <memory>

#include "interpreter/interpretation.h"
#include "layout/web_view_assigner.h"
#include "platform/gtk/gtk_views.h"
#include "values/value.h"

namespace tovi::host {

using layout::WebViewAssigner;

values::Value assignScriptWebView(interpreter::PHPInterpretation& interpretation,
                                  platform::GtkViewSystem& views, std::shared_ptr<platform::View> host,
                                  const std::filesystem::path& resources, double number);

}  // namespace tovi::host
