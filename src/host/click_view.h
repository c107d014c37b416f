#pragma once
// ClickView: the host view of a box that shows a script web view. `assignWebView` makes the web view:
// a configuration of its own (transparent background, developer extras, a new user content manager),
// the texts of the resources "jquery.js" then "jquery-ui.js" as one user script injected at document
// start into every frame, the view system's view with the host view's bounds, added to the host view
// so it follows the host's width and height. Main thread only.
//
//   ClickView click(views, hostView, resources);
//   std::shared_ptr<ScriptWebView> web = click.assignWebView(0);
//   values::Ref<PHPWebView> object = PHPWebView::make(interpretation, web, resources);   // for scripts

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/script_web_view.h"
#include "platform/gtk/gtk_views.h"

namespace tovi::host {

class ClickView {
 public:
  ClickView(platform::GtkViewSystem& views, std::shared_ptr<platform::View> host,
            std::filesystem::path resources);

  const std::shared_ptr<platform::View>& host() const { return host_; }
  // The number is not used.
  std::shared_ptr<ScriptWebView> assignWebView(double number);

  // The start-up script of script web views: "jquery.js" then "jquery-ui.js" of the resource folder,
  // or nothing (and a log line) when either cannot be read.
  static std::optional<std::string> startUpScript(const std::filesystem::path& resources);

 private:
  platform::GtkViewSystem& views_;
  std::shared_ptr<platform::View> host_;
  std::filesystem::path resources_;
};

}  // namespace tovi::host
