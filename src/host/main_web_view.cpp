/*
 * Wraps WebKit for the main page: a view with a registered "mainMessageHandler" whose posted
 * bodies reach the handler as JSON text, file-URL loading, script evaluation, and calls of page
 * functions with named string arguments. Async WebKit calls carry a heap CallCompletion as
 * callback data, which the finish callback takes back and frees after reporting success or
 * failure. The destructor disconnects the handlers that point at this object's members before it
 * destroys the view.
 */
#include "host/main_web_view.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace tovi::host {

namespace {

struct CallCompletion {
  std::function<void(bool)> done;
};

void messageReceived(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result, gpointer data) {
  auto* handler = static_cast<MainWebView::MessageHandler*>(data);
  (*handler)(postedBodyJson(result));
}

}  // namespace

std::optional<std::string> postedBodyJson(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::optional<std::string> json;
  // A body that JSON cannot express (a cycle, a function) throws in the conversion: no text.
  if (char* text = jsc_value_to_json(value, 0)) {
    json = text;
    g_free(text);
  }
  // The exception is cleared so it does not remain pending in the context. Any text already
  // produced is dropped, so a failed conversion always yields no value.
  if (jsc_context_get_exception(jsc_value_get_context(value))) {
    jsc_context_clear_exception(jsc_value_get_context(value));
    json.reset();
  }
  return json;
}

void callPageFunction(WebKitWebView* view, const std::string& body,
                      const std::vector<std::pair<std::string, std::string>>& arguments,
                      std::function<void(bool completed)> done) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  // Each pair becomes one string entry of an a{sv} dictionary, which the page body sees as a named
  // argument.
  for (const auto& [name, text] : arguments) {
    g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(text.c_str()));
  }
  auto* completion = new CallCompletion{std::move(done)};
  webkit_web_view_call_async_javascript_function(
      view, body.data(), static_cast<gssize>(body.size()), g_variant_builder_end(&builder), nullptr, nullptr,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<CallCompletion> completion(static_cast<CallCompletion*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) g_message("page call failed: %s", error->message);
        const bool completed = error == nullptr;
        g_clear_error(&error);
        // `done` may be empty here, unlike in evaluate's callback, so it is checked before the
        // call.
        if (completion->done) completion->done(completed);
      },
      completion);
}

MainWebView::MainWebView(MessageHandler onMessage) : onMessage_(std::move(onMessage)) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The signal's data is the address of the member `onMessage_`, which the destructor disconnects
  // again.
  g_signal_connect(manager, "script-message-received::mainMessageHandler", G_CALLBACK(messageReceived),
                   &onMessage_);
  webkit_user_content_manager_register_script_message_handler(manager, "mainMessageHandler");

  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings, "allow-file-access-from-file-urls", TRUE, "allow-universal-access-from-file-urls",
               TRUE, "enable-developer-extras", TRUE, nullptr);

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(manager);
  // Sinking the floating reference makes this object an owner of the view independent of any
  // parent container. The destructor's g_object_unref drops that ownership.
  g_object_ref_sink(view_);
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_, &transparent);
  gtk_widget_set_can_focus(GTK_WIDGET(view_), TRUE);
  gtk_widget_show(GTK_WIDGET(view_));
}

MainWebView::~MainWebView() {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  // Both handlers are disconnected first so no signal raised during destruction reaches the
  // members being destroyed.
  g_signal_handlers_disconnect_by_data(manager, &onMessage_);
  g_signal_handlers_disconnect_by_data(view_, &loadFinished_);
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_))) {
    gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view_));
  }
  gtk_widget_destroy(GTK_WIDGET(view_));
  g_object_unref(view_);
}

GtkWidget* MainWebView::widget() const {
  return GTK_WIDGET(view_);
}

void MainWebView::startWebProcess() {
  // Loading a blank page makes the web view start its web process before the real page is loaded.
  webkit_web_view_load_uri(view_, "about:blank");
}

void MainWebView::loadFile(const std::string& path) {
  GError* error = nullptr;
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    g_message("web view: no file URL for %s: %s", path.c_str(), error ? error->message : "");
    g_clear_error(&error);
    return;
  }
  webkit_web_view_load_uri(view_, uri);
  g_free(uri);
}

void MainWebView::evaluate(const std::string& script, std::function<void(bool completed)> done) {
  // Without `done`, no callback and no CallCompletion are created.
  if (!done) {
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return;
  }
  auto* completion = new CallCompletion{std::move(done)};
  webkit_web_view_evaluate_javascript(
      view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<CallCompletion> completion(static_cast<CallCompletion*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        const bool completed = error == nullptr;
        g_clear_error(&error);
        completion->done(completed);
      },
      completion);
}

void MainWebView::callFunction(const std::string& body,
                               const std::vector<std::pair<std::string, std::string>>& arguments,
                               std::function<void(bool completed)> done) {
  callPageFunction(view_, body, arguments, std::move(done));
}

void MainWebView::setLoadFinished(std::function<void(const std::string& uri)> handler) {
  // The signal is connected only while no handler is stored. Later calls just replace the function
  // the connected callback reads through `&loadFinished_`, and an empty one makes it return early.
  const bool connect = !loadFinished_;
  loadFinished_ = std::move(handler);
  if (!connect) return;
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                     auto* handler = static_cast<std::function<void(const std::string&)>*>(data);
                     if (event != WEBKIT_LOAD_FINISHED || !*handler) return;
                     const char* uri = webkit_web_view_get_uri(view);
                     (*handler)(uri ? uri : "");
                   }),
                   &loadFinished_);
}

void MainWebView::focus() {
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// This checks the WebKit version at run time: 2.38 gives false, 2.40 and 3.0 give true.
bool MainWebView::supportsFunctionCalls() {
  return webkit_get_major_version() > 2 ||
         (webkit_get_major_version() == 2 && webkit_get_minor_version() >= 40);
}

}  // namespace tovi::host
