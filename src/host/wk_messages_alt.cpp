/*
 * Parses each page post on the main thread and queues a call of the fixed script callback, with
 * the map as its one argument. `interpretation_` is stored and exposed, but `receive` does not use
 * it. Bodies with no JSON form, or JSON that is not a map, are dropped with a log line.
 */
#include "host/wk_messages_alt.h"

#include <utility>

#include "interpreter/calls.h"
#include "values/json_conversion.h"

namespace tovi::host {

WKMessagesAlt::WKMessagesAlt(values::Ref<interpreter::PHPInterpretation> interpretation,
                             values::Ref<values::PHPScriptFunction> callback,
                             std::function<void(std::string_view)> log)
    : interpretation_(std::move(interpretation)),
      callback_(std::move(callback)),
      log_(std::move(log)),
      queue_("wkMessagesQueue") {}

// The queue's thread ends with it, after the deliveries already handed to it.
WKMessagesAlt::~WKMessagesAlt() = default;

void WKMessagesAlt::receive(std::optional<std::string> bodyJson) {
  if (!bodyJson) {
    log_("web view message dropped: the body has no JSON form (a cycle or a function)");
    return;
  }
  values::PlainData dict = values::PlainData::parse(*bodyJson, nullptr, /*allow_exceptions=*/false);
  if (!dict.is_object()) {
    log_("web view message dropped: the body is not a map: " + bodyJson->substr(0, 200));
    return;
  }
  // The task copies `callback_` rather than capturing `this`; `callCallback` finds the
  // interpretation through the function itself.
  queue_.async(
      [callback = callback_, dict = std::move(dict)] { interpreter::callCallback(callback, {dict}); });
}

}  // namespace tovi::host
