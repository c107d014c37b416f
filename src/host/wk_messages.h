#pragma once
// WKMessages: the bridge between the main web view and the script program.
//
// Page to scripts: each post to "mainMessageHandler" arrives on the main thread as JSON text, is
// parsed into a plain map there, dropped while `prevent` is set, and otherwise handed to the serial
// queue "wkMessagesQueueMain", which delivers it to the interpretation (`receiveDataDict`) in post
// order. The main thread never waits for a delivery. The method's result comes back as a reply,
// posted to the main thread.
//
// Scripts to the page: `sendMessage` (main thread) calls a function body with named arguments, in the
// preferred form (an asynchronous call) or the fallback form (an evaluated text), chosen once.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/interpretation.h"
#include "platform/serial_queue.h"
#include "values/json_conversion.h"

namespace tovi::platform {
class MainQueue;
}

namespace tovi::host {

class MainWebView;

enum class PageCallForm { preferred, fallback };

class WKMessages {
 public:
  // `log` receives the bridge's diagnostics (dropped messages, calls not made).
  WKMessages(platform::MainQueue& mainQueue, PageCallForm form, std::function<void(std::string_view)> log);
  ~WKMessages();

  void setInterpretation(values::Ref<interpreter::PHPInterpretation> interpretation);
  values::Ref<interpreter::PHPInterpretation> interpretation() const;
  void setWebView(MainWebView* webView) { webView_ = webView; }
  void setPrevent(bool prevent) { prevent_.store(prevent, std::memory_order_release); }
  bool prevent() const { return prevent_.load(std::memory_order_acquire); }
  PageCallForm form() const { return form_; }
  platform::SerialQueue& queue() { return queue_; }

  // A post of the page (main thread): the body's JSON text, or nothing when it had none.
  void receive(std::optional<std::string> bodyJson);

  // Calls `message` in the page with the values as named arguments (main thread). `callback` (may be
  // empty) runs once, on the main thread, when the call completes or fails, or at once when no call
  // is made; the fallback form reports no completion and calls it at once.
  void sendMessage(const std::string& message, const values::PlainData& dictValues,
                   std::function<void()> callback);
  // Evaluates a text in the page (main thread).
  void evaluate(const std::string& script);

 private:
  // A reply made ready on a worker, so the main thread only hands it to the web view: the arguments
  // of the preferred form or the text of the fallback form.
  struct Reply {
    std::string body;
    std::vector<std::pair<std::string, std::string>> arguments;
  };
  Reply makeReply(const values::PlainData& data) const;
  void deliverReply(const Reply& reply);

  platform::MainQueue& mainQueue_;
  const PageCallForm form_;
  const std::function<void(std::string_view)> log_;
  MainWebView* webView_ = nullptr;  // main thread
  std::atomic<bool> prevent_{false};
  platform::SerialQueue queue_;

  mutable std::mutex mutex_;
  // -- protected by mutex_
  values::Ref<interpreter::PHPInterpretation> interpretation_;
};

}  // namespace tovi::host
