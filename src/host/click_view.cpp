/*
 * Builds a box's script web view on the main thread. `startUpScript` reads the two resource files
 * into one script. `assignWebView` then injects that script into a new user content manager, makes
 * a transparent WebKit view, wraps it in a view system view sized to the host, and adds it to the
 * host.
 */
#include "host/click_view.h"

#include <webkit2/webkit2.h>

#include "host/app_log.h"
#include "platform/text_file.h"
#include "text/utf.h"

namespace tovi::host {

ClickView::ClickView(platform::GtkViewSystem& views, std::shared_ptr<platform::View> host,
                     std::filesystem::path resources)
    : views_(views), host_(std::move(host)), resources_(std::move(resources)) {}

std::optional<std::string> ClickView::startUpScript(const std::filesystem::path& resources) {
  std::string script;
  // The files are appended in this order, each followed by a newline, so "jquery-ui.js" starts on
  // its own line after "jquery.js". One unreadable file drops the whole script.
  for (const char* name : {"jquery.js", "jquery-ui.js"}) {
    Result<std::string> text = platform::readTextFile(resources / name);
    if (!text) {
      appLog("script web view: no start-up script: " + text.error());
      return std::nullopt;
    }
    // The web view takes valid UTF-8 only; malformed bytes become U+FFFD as everywhere else.
    script += text::utf16ToUtf8(text::utf8ToUtf16(*text));
    script += '\n';
  }
  return script;
}

std::shared_ptr<ScriptWebView> ClickView::assignWebView(double /*number*/) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // When the start-up script is missing, the web view is still made, only without the user script.
  if (std::optional<std::string> script = startUpScript(resources_)) {
    WebKitUserScript* userScript =
        webkit_user_script_new(script->c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, userScript);
    webkit_user_script_unref(userScript);
  }
  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings, "enable-developer-extras", TRUE, nullptr);
  auto* webView = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, "settings", settings, nullptr));
  // The web view keeps its own references to the settings and the manager, so these are released
  // here.
  g_object_unref(settings);
  g_object_unref(manager);
  // With a fully transparent background, the host view shows through wherever the page draws
  // nothing.
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(webView, &transparent);
  gtk_widget_show(GTK_WIDGET(webView));

  std::shared_ptr<platform::View> view = views_.makeWeb();
  platform::GtkViewSystem::hostWidget(*view, GTK_WIDGET(webView));
  auto web = std::make_shared<ScriptWebView>(webView, view);
  // The view starts at the host's origin with the host's size, for example host frame (40, 60,
  // 300, 200) gives (0, 0, 300, 200). The autoresizing mask then keeps it matching the host's
  // width and height.
  const platform::Rect bounds = host_->frame();
  view->setFrame({0, 0, bounds.width, bounds.height});
  view->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);
  host_->addSubview(view);
  return web;
}

}  // namespace tovi::host
