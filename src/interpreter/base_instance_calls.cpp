// Calls of the host into the object the program keeps in its global variable "base_instance".

#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "values/value_list.h"

namespace tovi::interpreter {

using values::Value;

// Hands a new connection to `base_instance.__add_ws_connection`; `delivered` runs when that call
// reports back, or at once when there is no such method.
void PHPInterpretation::addWsConnection(const Value& connection, std::function<void()> delivered) {
  Value base;
  // Without a global context, `base` stays an empty Value, which fails the object test below.
  if (globalContext_) base = globalContext_->getVariableValue(Value::text(u"base_instance"));
  Value method;
  // A function is also an object here, so it is excluded. The lookup neither creates the member
  // nor returns a reference.
  if (base.isObject() && !base.isFunction()) {
    method = base.asObject()->getDictionaryValue(Value::text(u"__add_ws_connection"),
                                                 {.returnReference = false, .createIfNotExists = false});
  }
  if (!method.isFunction()) {
    diagnostic(
        "websocket: \"base_instance\" has no method \"__add_ws_connection\"; the connection is not "
        "announced");
    // `delivered` runs even when nothing is announced, so the caller is never left waiting on it.
    if (delivered) delivered();
    return;
  }
  std::vector<Value> arguments{connection};
  // The call takes a list whose first element is the argument list, so the one argument is wrapped
  // twice: `[[connection]]`.
  std::vector<Value> parameterValues{values::makeList(std::move(arguments))};
  // `awaited` false and `returnObject` false: the continuation gets the method's return value, and
  // an async method runs detached.
  callScriptFunctionSub(*this, base, method, values::makeList(std::move(parameterValues)),
                        Value::boolean(false), Value::boolean(false),
                        Continuation::of([delivered = std::move(delivered)](Value) {
                          if (delivered) delivered();
                        }));
}

void PHPInterpretation::receiveDataDict(const values::PlainData& dict,
                                        std::function<void(Value result)> reply) {
  Value base;
  if (globalContext_) base = globalContext_->getVariableValue(Value::text(u"base_instance"));
  Value method;
  if (base.isObject() && !base.isFunction()) {
    method = base.asObject()->getDictionaryValue(Value::text(u"receive_messages"),
                                                 {.returnReference = false, .createIfNotExists = false});
  }
  if (!method.isFunction()) {
    diagnostic("page: \"base_instance\" has no method \"receive_messages\"; the message is dropped");
    // `reply` still runs, with an empty Value, when the message cannot be delivered.
    if (reply) reply(Value());
    return;
  }
  // The plain map becomes script objects, so the method receives a single argument made from the
  // page's message.
  std::vector<Value> arguments{makeIntoObjects(dict)};
  std::vector<Value> parameterValues{values::makeList(std::move(arguments))};
  callScriptFunctionSub(*this, base, method, values::makeList(std::move(parameterValues)),
                        Value::boolean(false), Value::boolean(false),
                        Continuation::of([reply = std::move(reply)](Value result) {
                          // The method's return value is passed on unchanged as the reply.
                          if (reply) reply(std::move(result));
                        }));
}

}  // namespace tovi::interpreter
