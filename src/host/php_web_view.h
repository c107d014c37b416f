#pragma once
// PHPWebView: the script object of one script web view. Its functions ("load_request",
// "get_current_url", "init_messages", "load_file", "set_zoom", "evaluate") run on workers; each does
// its web view work on the main thread, and the loading functions and "init_messages" wait there
// until it is done (inline when called on the main thread). A function called once the web view is
// gone (its window closed, the view released) does nothing, logs a line and returns.
//
//   auto object = PHPWebView::make(interpretation, click.assignWebView(0), resources);
//   // scripts: $web->init_messages(function($m) { ... }); $web->load_file('page');
//
// Released with its web view: the view is let go on the main thread, where its handler is
// unregistered before anything is freed.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/script_web_view.h"
#include "host/wk_messages_alt.h"
#include "interpreter/interpretation.h"
#include "values/script_object.h"

namespace tovi::platform {
class MainQueue;
}

namespace tovi::host {

class PHPWebView final : public values::PHPScriptObject {
 public:
  // A new object of `interpretation` driving `webView`; files of "load_file" come from `resources`.
  static values::Ref<PHPWebView> make(interpreter::PHPInterpretation& interpretation,
                                      std::shared_ptr<ScriptWebView> webView,
                                      std::filesystem::path resources);

  PHPWebView(platform::MainQueue& mainQueue, std::shared_ptr<ScriptWebView> webView,
             std::filesystem::path resources);
  ~PHPWebView() override;

  // Binds the functions, with context (the interpretation's current context) as parent context.
  void init(values::PHPScriptFunction& context);

  // The bridge installed by the first "init_messages", or null.
  std::shared_ptr<WKMessagesAlt> messagesSetValue() const;
  // Runs `work` on the main thread with the web view and waits for it; false (and a log line naming
  // `what`) when the view is gone.
  bool withWebViewAndWait(std::string_view what, const std::function<void(ScriptWebView&)>& work);
  // The same without waiting.
  void withWebView(std::string_view what, std::function<void(ScriptWebView&)> work);
  // Installs the bridge unless one is installed (main thread).
  void installMessages(values::Ref<values::PHPScriptFunction> callback);
  const std::filesystem::path& resources() const { return resources_; }
  platform::MainQueue& mainQueue() const { return mainQueue_; }
  void log(std::string_view line) const;

  void enumerateReferences(const values::ReferenceVisitor& visitor) const override;

 private:
  platform::MainQueue& mainQueue_;
  const std::filesystem::path resources_;
  std::shared_ptr<ScriptWebView> webView_;  // touched on the main thread only, released there

  mutable std::mutex mutex_;
  // -- protected by mutex_
  std::shared_ptr<WKMessagesAlt> messagesSetValue_;
};

}  // namespace tovi::host
