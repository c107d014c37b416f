/*
 * Carries page posts to the interpretation and script calls back to the page. `receive` parses the
 * post on the main thread, checks `prevent` and the interpretation, then hands the map to the
 * serial queue. On that worker `makeReply` builds the script's reply, which is posted to the main
 * thread, where `deliverReply` gives it to the web view in the form fixed at construction.
 * `sendMessage` and `evaluate` do nothing in the page while no web view is set, though
 * `sendMessage` still runs its callback. The interpretation is only read and written under
 * `mutex_`.
 */
#include "host/wk_messages.h"

#include <string>
#include <utility>

#include "host/main_web_view.h"
#include "host/page_call.h"
#include "platform/main_queue.h"

namespace tovi::host {

using values::PlainData;

WKMessages::WKMessages(platform::MainQueue& mainQueue, PageCallForm form,
                       std::function<void(std::string_view)> log)
    : mainQueue_(mainQueue), form_(form), log_(std::move(log)), queue_("wkMessagesQueueMain") {}

WKMessages::~WKMessages() = default;

void WKMessages::setInterpretation(values::Ref<interpreter::PHPInterpretation> interpretation) {
  std::lock_guard lock(mutex_);
  interpretation_ = std::move(interpretation);
}

values::Ref<interpreter::PHPInterpretation> WKMessages::interpretation() const {
  std::lock_guard lock(mutex_);
  return interpretation_;
}

void WKMessages::receive(std::optional<std::string> bodyJson) {
  if (!bodyJson) {
    log_("page message dropped: the body has no JSON form (a cycle or a function)");
    return;
  }
  // Parsing is asked not to throw; the object check below is what rejects text that is not a map.
  PlainData dict = PlainData::parse(*bodyJson, nullptr, /*allow_exceptions=*/false);
  if (!dict.is_object()) {
    log_("page message dropped: the body is not a map: " + bodyJson->substr(0, 200));
    return;
  }
  // `prevent` is checked only after parsing, so a malformed body is still logged while it is set,
  // but a prevented well-formed message is dropped without a log line.
  if (prevent()) return;
  // A copy of the reference is taken under the mutex and held by the task, so a later
  // `setInterpretation` does not change deliveries already queued.
  values::Ref<interpreter::PHPInterpretation> interpretation = this->interpretation();
  // With no interpretation set, the message is dropped silently.
  if (!interpretation) return;
  queue_.async([this, interpretation = std::move(interpretation), dict = std::move(dict)]() mutable {
    // The reply callback runs when the script method reports back, possibly much later, and
    // captures `this`.
    interpretation->receiveDataDict(dict, [this](values::Value result) {
      // When `replyData` gives nothing for the result, no reply is posted.
      std::optional<PlainData> data = replyData(result);
      if (!data) return;
      // The JSON text is made here, on the worker: the main thread only starts the call.
      mainQueue_.post([this, reply = makeReply(*data)] { deliverReply(reply); });
    });
  });
}

WKMessages::Reply WKMessages::makeReply(const PlainData& data) const {
  // The fallback text puts the encoded value inside a single-quoted script string, passed as
  // `json_values`.
  if (form_ == PageCallForm::fallback)
    return {"app.receive_messages({'json_values': '" + encodedValue(data) + "'});", {}};
  // "data" is always a name the page can bind.
  std::optional<ArgumentBody> call = argumentBody(kReplyBody, PlainData{{"data", data}});
  return {std::move(call->body), std::move(call->arguments)};
}

void WKMessages::deliverReply(const Reply& reply) {
  // With no web view set, a ready reply is dropped.
  if (!webView_) return;
  if (form_ == PageCallForm::fallback) {
    webView_->evaluate(reply.body);
  } else {
    webView_->callFunction(reply.body, reply.arguments, {});
  }
}

void WKMessages::sendMessage(const std::string& message, const PlainData& dictValues,
                             std::function<void()> callback) {
  // No web view: no call is made, but the callback still runs at once, so a caller waiting on it
  // goes on.
  if (!webView_) {
    if (callback) callback();
    return;
  }
  if (form_ == PageCallForm::fallback) {
    // The callback is handed to the evaluation's completion; its bool result is ignored.
    webView_->evaluate(fallbackCall(message, dictValues), [callback = std::move(callback)](bool) {
      if (callback) callback();
    });
    return;
  }
  std::string badKey;
  // When a key of `dictValues` cannot name an argument, `argumentBody` gives nothing and puts that
  // key in `badKey`.
  std::optional<ArgumentBody> call = argumentBody(message, dictValues, &badKey);
  if (!call) {
    log_("page call not made: '" + badKey + "' cannot name an argument of " + message);
    if (callback) callback();
    return;
  }
  // Success or failure alike, the callback runs once the web view reports the call finished.
  webView_->callFunction(call->body, call->arguments, [callback = std::move(callback)](bool) {
    if (callback) callback();
  });
}

void WKMessages::evaluate(const std::string& script) {
  if (webView_) webView_->evaluate(script);
}

}  // namespace tovi::host
