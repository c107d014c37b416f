#pragma once
// ScriptWebView: a web view that scripts place in a box (made by ClickView::assignWebView). It owns
// the WebKitGTK view and the view of the view system that hosts it, and notices when GTK destroys the
// widget (its window closed), after which every operation is refused. Main thread only; the owner
// releases it on the main thread, which unregisters the message handler and disconnects the signals
// first, so a late post never reaches a freed handler.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/views.h"

typedef struct _WebKitWebView WebKitWebView;

namespace tovi::host {

class ScriptWebView {
 public:
  using MessageHandler = std::function<void(std::optional<std::string> bodyJson)>;

  // Takes a reference on `webView`; `view` is the view that shows it.
  ScriptWebView(WebKitWebView* webView, std::shared_ptr<platform::View> view);
  ~ScriptWebView();
  ScriptWebView(const ScriptWebView&) = delete;
  ScriptWebView& operator=(const ScriptWebView&) = delete;

  // False once GTK has destroyed the widget.
  bool alive() const { return alive_; }
  WebKitWebView* webView() const { return webView_; }
  const std::shared_ptr<platform::View>& view() const { return view_; }

  // Registers "mainMessageHandler" on the view's own content manager; each post reaches `handler`.
  void setMessageHandler(MessageHandler handler);
  void loadUri(const std::string& uri);
  void setZoom(double zoom);
  void callFunction(const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& arguments,
                    std::function<void(bool completed)> done);

 private:
  WebKitWebView* webView_;
  std::shared_ptr<platform::View> view_;
  MessageHandler handler_;
  bool handlerRegistered_ = false;
  bool alive_ = true;
};

}  // namespace tovi::host
