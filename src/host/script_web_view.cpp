/*
 * Wraps a WebKitGTK view for scripts. The constructor takes a reference and tracks the GTK destroy
 * signal in alive_, each operation checks alive_, and the destructor disconnects both signal
 * handlers before it destroys and releases the widget.
 */
#include "host/script_web_view.h"

#include <webkit2/webkit2.h>

#include "host/main_web_view.h"

namespace tovi::host {

namespace {

constexpr const char* kHandlerName = "mainMessageHandler";

void messageReceived(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result, gpointer data) {
  auto* handler = static_cast<ScriptWebView::MessageHandler*>(data);
  if (*handler) (*handler)(postedBodyJson(result));
}

void widgetDestroyed(GtkWidget* /*widget*/, gpointer data) {
  *static_cast<bool*>(data) = false;
}

}  // namespace

ScriptWebView::ScriptWebView(WebKitWebView* webView, std::shared_ptr<platform::View> view)
    : webView_(webView), view_(std::move(view)) {
  // Sinking the floating reference makes this object an owner, so the widget's memory stays valid
  // after GTK destroys it, until the unref in the destructor.
  g_object_ref_sink(webView_);
  g_signal_connect(webView_, "destroy", G_CALLBACK(widgetDestroyed), &alive_);
}

ScriptWebView::~ScriptWebView() {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(webView_);
  g_signal_handlers_disconnect_by_data(manager, &handler_);
  if (handlerRegistered_ && alive_) {
    webkit_user_content_manager_unregister_script_message_handler(manager, kHandlerName);
  }
  // Disconnected before anything is destroyed or released, so a destroy signal emitted later
  // cannot write into this object once it is freed.
  g_signal_handlers_disconnect_by_data(webView_, &alive_);
  if (view_) view_->removeFromSuperview();
  if (alive_) gtk_widget_destroy(GTK_WIDGET(webView_));
  g_object_unref(webView_);
}

void ScriptWebView::setMessageHandler(MessageHandler handler) {
  handler_ = std::move(handler);
  if (handlerRegistered_ || !alive_) return;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(webView_);
  // The signal gets the address of handler_, so a later setMessageHandler only replaces the
  // function. The signal detail must match kHandlerName.
  g_signal_connect(manager, "script-message-received::mainMessageHandler", G_CALLBACK(messageReceived),
                   &handler_);
  handlerRegistered_ = webkit_user_content_manager_register_script_message_handler(manager, kHandlerName);
}

void ScriptWebView::loadUri(const std::string& uri) {
  if (alive_) webkit_web_view_load_uri(webView_, uri.c_str());
}

void ScriptWebView::setZoom(double zoom) {
  if (alive_) webkit_web_view_set_zoom_level(webView_, zoom);
}

void ScriptWebView::callFunction(const std::string& body,
                                 const std::vector<std::pair<std::string, std::string>>& arguments,
                                 std::function<void(bool completed)> done) {
  if (!alive_) {
    // A destroyed view reports failure at once instead of calling into WebKit.
    if (done) done(false);
    return;
  }
  callPageFunction(webView_, body, arguments, std::move(done));
}

}  // namespace tovi::host
