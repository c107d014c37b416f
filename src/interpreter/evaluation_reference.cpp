/*
 * Runs a stored parse node later, as many times as asked. evaluate picks the caller's context, or
 * the one captured at creation when given nothing, and hands the node to the interpretation's
 * execute. When that context is a function called for its value, the callback is wrapped first.
 * callFun adapts evaluate for outside callers.
 */
#include "interpreter/evaluation_reference.h"

#include <memory>

#include "interpreter/interpretation.h"

namespace tovi::interpreter {

using values::Ref;
using values::Value;

PHPScriptEvaluationReference::PHPScriptEvaluationReference(
    const frontend::ParseNode* node, Value contextValue, Ref<PHPInterpretation> interpretation,
    Ref<values::PHPScriptFunction> lastCurrentFunctionContext, Ref<values::PHPScriptFunction> preserveContext)
    : subObjectDict_(node),
      contextValue_(std::move(contextValue)),
      interpretation_(std::move(interpretation)),
      lastCurrentFunctionContext_(std::move(lastCurrentFunctionContext)),
      preserveContext_(std::move(preserveContext)) {}

PHPScriptEvaluationReference::~PHPScriptEvaluationReference() = default;

void PHPScriptEvaluationReference::evaluate(Value context, Continuation callback, bool /*isAsync*/) {
  // The asynchrony flag is carried for callers that mark detached bodies; it changes nothing here.
  Value c = context.isNothing() ? contextValue_ : std::move(context);
  Continuation k;
  values::PHPScriptFunction* function = c.isFunction() ? c.asFunction() : nullptr;
  // The wrapper stores every delivered value as the function's return result before passing it on,
  // so the function keeps the last one delivered.
  if (function != nullptr && function->isReturnValueItem()) {
    // A function called for its value keeps what its body (or a body inside it) delivered last.
    k = Continuation::of([function = c.functionRef(), callback = std::move(callback)](Value v) mutable {
      function->setReturnResultValue(v);
      callback(std::move(v));
    });
  } else {
    k = std::move(callback);
  }
  // Passing this as keepAlive lets a node run hold a counted reference, keeping this reference
  // alive until the run finishes.
  interpretation_->execute(subObjectDict_, c, nullptr, preserveContext_.get(),
                           lastCurrentFunctionContext_.get(), std::move(k), this);
}

void PHPScriptEvaluationReference::callFun(values::PHPScriptObject* context, values::Continuation callback) {
  // A null context becomes nothing, so evaluate falls back to the context captured at creation.
  Value c = context ? Value::object(context) : Value();
  evaluate(std::move(c), Continuation::of([callback = std::move(callback)](Value v) {
             // With an empty outside callback the value is dropped.
             if (callback) callback(std::move(v));
           }));
}

void PHPScriptEvaluationReference::enumerateReferences(const values::ReferenceVisitor& visitor) const {
  if (contextValue_.asManaged()) visitor(*contextValue_.asManaged());
  values::visitReference(visitor, lastCurrentFunctionContext_);
  values::visitReference(visitor, preserveContext_);
}

}  // namespace tovi::interpreter
