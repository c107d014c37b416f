#pragma once
// WKMessagesAlt: the bridge from the page of one script web view to its script callback. Each post to
// "mainMessageHandler" arrives on the main thread as JSON text, is parsed into a plain map there
// (other bodies are dropped with a log line) and handed to the serial queue "wkMessagesQueue", which
// calls the callback with it as its only parameter, in post order. There is no reply; the main thread
// never waits.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "interpreter/interpretation.h"
#include "platform/serial_queue.h"
#include "values/script_function.h"

namespace tovi::host {

class WKMessagesAlt {
 public:
  WKMessagesAlt(values::Ref<interpreter::PHPInterpretation> interpretation,
                values::Ref<values::PHPScriptFunction> callback, std::function<void(std::string_view)> log);
  ~WKMessagesAlt();
  WKMessagesAlt(const WKMessagesAlt&) = delete;
  WKMessagesAlt& operator=(const WKMessagesAlt&) = delete;

  const values::Ref<interpreter::PHPInterpretation>& interpretation() const { return interpretation_; }
  const values::Ref<values::PHPScriptFunction>& callback() const { return callback_; }
  platform::SerialQueue& queue() { return queue_; }

  // A post of the page (main thread): the body's JSON text, or nothing when it had none.
  void receive(std::optional<std::string> bodyJson);

 private:
  const values::Ref<interpreter::PHPInterpretation> interpretation_;
  const values::Ref<values::PHPScriptFunction> callback_;
  const std::function<void(std::string_view)> log_;
  platform::SerialQueue queue_;
};

}  // namespace tovi::host
