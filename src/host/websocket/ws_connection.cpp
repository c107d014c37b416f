/*
 * Binds a script object to one client connection. The three native functions forward to
 * PHPWSConnection methods, which queue text on the peer, keep the script's callbacks, and run them
 * when the server reports a message or the end. mutex_ guards the callback lists and ended_,
 * because sends and registrations come from script workers while messages and the end arrive from
 * the server side. Each callback loop walks a copied or swapped-out list outside the lock, so a
 * callback may register further callbacks or send without deadlocking.
 */
#include "host/websocket/ws_connection.h"

#include "host/websocket/client_message.h"
#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"

namespace tovi::host {

using interpreter::NativeCall;
using values::PHPScriptFunction;
using values::Ref;
using values::Value;

namespace {

Value send(NativeCall& call) {
  Ref<PHPWSConnection> self = call.ownerAs<PHPWSConnection>();
  // Each native function returns interpreter::nullText() whatever happens, so a script cannot tell
  // from the result whether its text was queued.
  if (!self || !call.interpretation()) return interpreter::nullText();
  // Converted here, on the calling worker; the network only ever sees finished text.
  self->send(call.interpretation()->toJSONString(call[0]));
  return interpreter::nullText();
}

Value addResponseCallback(NativeCall& call) {
  Ref<PHPWSConnection> self = call.ownerAs<PHPWSConnection>();
  PHPScriptFunction* callback = call.function(0);
  if (!callback) {
    call.log("add_response_callback: the argument is not a function");
  } else if (self) {
    // An owner that is not a connection is ignored silently, while an argument that is not a
    // function is logged.
    self->addMessageCallback(Ref<PHPScriptFunction>(callback));
  }
  return interpreter::nullText();
}

Value addRemoveCallback(NativeCall& call) {
  Ref<PHPWSConnection> self = call.ownerAs<PHPWSConnection>();
  PHPScriptFunction* callback = call.function(0);
  if (!callback) {
    call.log("add_remove_callback: the argument is not a function");
  } else if (self) {
    self->addRemoveCallback(Ref<PHPScriptFunction>(callback));
  }
  return interpreter::nullText();
}

constexpr interpreter::NativeFunctionEntry kConnectionFunctions[] = {
    {u"send", &send},
    {u"add_response_callback", &addResponseCallback},
    {u"add_remove_callback", &addRemoveCallback},
};

}  // namespace

PHPWSConnection::PHPWSConnection(std::weak_ptr<WsPeer> item) : item_(std::move(item)) {}

void PHPWSConnection::init(PHPScriptFunction& context) {
  interpreter::initNativeObject(*this, context);
  interpreter::registerNativeFunctions(*this, kConnectionFunctions);
}

void PHPWSConnection::log(std::string_view line) const {
  if (interpreter::PHPInterpretation* interpretation = interpreter::interpretationOf(*this)) {
    interpretation->diagnostic("websocket: " + std::string(line));
  }
}

void PHPWSConnection::send(std::string text) {
  // ended_ is read under the lock, but the peer is locked and used outside it, so sendText never
  // runs while mutex_ is held.
  bool ended = false;
  {
    std::lock_guard lock(mutex_);
    ended = ended_;
  }
  // After the end, or once the session object is gone, the weak handle yields nothing and the text
  // is dropped.
  std::shared_ptr<WsPeer> peer = ended ? nullptr : item_.lock();
  if (peer) {
    peer->sendText(std::move(text));
  } else {
    log("send on a connection that has ended; the message is dropped");
  }
}

void PHPWSConnection::addMessageCallback(Ref<PHPScriptFunction> callback) {
  std::lock_guard lock(mutex_);
  if (!ended_) messageCallbacks_.push_back(std::move(callback));
}

void PHPWSConnection::addRemoveCallback(Ref<PHPScriptFunction> callback) {
  {
    std::lock_guard lock(mutex_);
    if (!ended_) {
      removeCallbacks_.push_back(std::move(callback));
      return;
    }
  }
  // The connection has already ended, so the callback is called at once, outside the lock.
  interpreter::callWithArguments(callback, {});
}

bool PHPWSConnection::callMessageCallbacks(std::string_view text) {
  Result<values::PlainData> message = parseClientMessage(text);
  if (!message) {
    log("a client message is dropped: " + message.error());
    return false;
  }
  std::vector<Ref<PHPScriptFunction>> callbacks;
  {
    std::lock_guard lock(mutex_);
    // The list is copied, so a callback that registers another one does not change the list being
    // walked; a callback added during this loop first hears the next message.
    callbacks = messageCallbacks_;
  }
  // With no callbacks the message is still parsed and reported as accepted, but it is never
  // converted.
  if (callbacks.empty()) return true;
  const Value value = values::makeIntoObjects(*message, getInterpretation().get());
  for (const Ref<PHPScriptFunction>& callback : callbacks) interpreter::callWithArguments(callback, {value});
  return true;
}

void PHPWSConnection::callRemoveCallbacks() {
  std::vector<Ref<PHPScriptFunction>> callbacks;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    // The ended_ check makes this run at most once even if the end is reported twice; clearing
    // messageCallbacks_ lets go of closures that may hold this object.
    ended_ = true;
    callbacks.swap(removeCallbacks_);
    messageCallbacks_.clear();
  }
  for (const Ref<PHPScriptFunction>& callback : callbacks) interpreter::callWithArguments(callback, {});
}

void PHPWSConnection::enumerateReferences(const values::ReferenceVisitor& visitor) const {
  PHPScriptObject::enumerateReferences(visitor);
  std::lock_guard lock(mutex_);
  // The lists are visited under the lock, so they cannot change while they are walked.
  for (const Ref<PHPScriptFunction>& callback : messageCallbacks_) visitor(*callback);
  for (const Ref<PHPScriptFunction>& callback : removeCallbacks_) visitor(*callback);
}

}  // namespace tovi::host
