#pragma once
// PHPScriptEvaluationReference: a parse node together with the context it was met in, evaluated later
// and possibly many times (bodies of functions and control statements, loop conditions, the right
// side of "&&" and "||", the continuations of member chains). Each evaluation is independent: the same
// reference may run again and again, concurrently, each time with the context its caller gives.

#include "frontend/parse_node.h"
#include "interpreter/continuation.h"
#include "values/deferred.h"
#include "values/script_function.h"

namespace tovi::interpreter {

class PHPInterpretation;

class PHPScriptEvaluationReference final : public values::Deferred {
 public:
  PHPScriptEvaluationReference(const frontend::ParseNode* node, values::Value contextValue,
                               values::Ref<PHPInterpretation> interpretation,
                               values::Ref<values::PHPScriptFunction> lastCurrentFunctionContext,
                               values::Ref<values::PHPScriptFunction> preserveContext);
  ~PHPScriptEvaluationReference() override;

  // Evaluates the node with `context` (nothing: the context it was met in) and hands the value to
  // callback. When the context is a function called for its value, the value is also stored as its
  // returnResultValue.
  void evaluate(values::Value context, Continuation callback, bool isAsync = false);
  // The same for callers outside the engine.
  void callFun(values::PHPScriptObject* context, values::Continuation callback) override;

  const frontend::ParseNode* node() const { return subObjectDict_; }
  const values::Value& contextValue() const { return contextValue_; }

  void enumerateReferences(const values::ReferenceVisitor& visitor) const override;

 private:
  const frontend::ParseNode* subObjectDict_;
  values::Value contextValue_;
  values::Ref<PHPInterpretation> interpretation_;
  values::Ref<values::PHPScriptFunction> lastCurrentFunctionContext_;
  values::Ref<values::PHPScriptFunction> preserveContext_;
};

}  // namespace tovi::interpreter
