/*
 * Runs the "assign_web_view" work on the interpretation's main queue and wraps the resulting
 * PHPWebView as a script object value. The result is "NULL" text when there is no main queue, no
 * host view, or no object is made.
 */
#include "host/assign_web_view.h"

#include "host/click_view.h"
#include "host/php_web_view.h"
#include "interpreter/native_binding.h"
#include "platform/main_queue.h"

namespace tovi::host {

values::Value assignScriptWebView(interpreter::PHPInterpretation& interpretation,
                                  platform::GtkViewSystem& views, std::shared_ptr<platform::View> host,
                                  const std::filesystem::path& resources, double number) {
  platform::MainQueue* mainQueue = interpretation.mainQueue();
  if (!mainQueue || !host) return interpreter::nullText();
  values::Ref<PHPWebView> object;
  // The caller blocks until the lambda has run, so capturing `object`, `host` and `number` by
  // reference stays valid.
  mainQueue->postAndWait([&] {
    ClickView click(views, std::move(host), resources);
    object = PHPWebView::make(interpretation, click.assignWebView(number), resources);
  });
  if (!object) return interpreter::nullText();
  return values::Value::object(values::Ref<values::PHPScriptObject>(object.get()));
}

}  // namespace tovi::host
