#pragma once
// PHPWSConnection: one open client connection as the scripts see it. "send" queues a JSON text to the
// client; "add_response_callback" and "add_remove_callback" register script functions for the
// client's messages and for the end of the connection, called in registration order.
//
// The connection reaches its socket only through a weak handle: a script may keep the object and
// call "send" long after the client has gone.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "values/script_function.h"
#include "values/script_object.h"

namespace tovi::host {

// The socket side of a connection.
class WsPeer {
 public:
  virtual ~WsPeer() = default;
  // Queues one text message for the client; any thread, never waits for the network.
  virtual void sendText(std::string text) = 0;
};

class PHPWSConnection final : public values::PHPScriptObject {
 public:
  explicit PHPWSConnection(std::weak_ptr<WsPeer> item);

  // Binds the functions, with context (the interpretation's current context) as parent context.
  void init(values::PHPScriptFunction& context);

  // Queues the text to the client; logged and dropped once the connection has ended.
  void send(std::string text);
  // Appends; after the end a message callback is dropped and a remove callback is called at once, so
  // a program that registers late still hears that its client has gone.
  void addMessageCallback(values::Ref<values::PHPScriptFunction> callback);
  void addRemoveCallback(values::Ref<values::PHPScriptFunction> callback);

  // A client's text message: parsed (client_message.h), converted once, and each message callback
  // called in registration order with that value. False (and a log line) when the message is dropped.
  bool callMessageCallbacks(std::string_view text);
  // The end of the connection: each remove callback is called once, without arguments, and the
  // callback lists are dropped (their closures usually hold this object).
  void callRemoveCallbacks();

  void enumerateReferences(const values::ReferenceVisitor& visitor) const override;

 private:
  void log(std::string_view line) const;

  const std::weak_ptr<WsPeer> item_;

  mutable std::mutex mutex_;
  // -- protected by mutex_
  std::vector<values::Ref<values::PHPScriptFunction>> messageCallbacks_;
  std::vector<values::Ref<values::PHPScriptFunction>> removeCallbacks_;
  bool ended_ = false;
};

}  // namespace tovi::host
