/*
 * Performs one operation of the interpretation definition on the object model. performOperation
 * picks a case by Operation and applies that case's target rule to decide whether the operation
 * runs at all. It reads operands by position, where a missing position is nothing, and reports one
 * of three outcomes. Most cases answer at once with a result or noResult. The four cases listed by
 * deliversLater pass the given continuation on and answer later. The three cases listed by
 * targetsControl act on call.control instead of the target.
 */
#include "interpreter/perform_operation.h"

#include <string>

#include "interpreter/calls.h"
#include "interpreter/classes.h"
#include "interpreter/control.h"
#include "interpreter/interpretation.h"
#include "interpreter/value_description.h"
#include "values/operators.h"
#include "values/resolution.h"
#include "values/script_function.h"
#include "values/value_list.h"
#include "values/variable_reference.h"

namespace tovi::interpreter {

using values::PHPScriptFunction;
using values::PHPScriptObject;
using values::Ref;
using values::Value;

// Lists the same four cases that return later() in performOperation.
bool deliversLater(Operation operation) {
  switch (operation) {
    case Operation::or_condition:
    case Operation::and_condition:
    case Operation::new_instance:
    case Operation::call_script_function_sub:
      return true;
    default:
      return false;
  }
}

// These three cases read call.control and ignore the target.
bool targetsControl(Operation operation) {
  return operation == Operation::set_condition || operation == Operation::set_else_condition ||
         operation == Operation::set_sub_routine;
}

namespace {

// Builders for the three outcomes. noResult and later carry an empty Value, because per
// OperationOutcome the value is only the node's result for the result outcome.
OperationResult result(Value value) {
  return {OperationOutcome::result, std::move(value)};
}
OperationResult noResult() {
  return {OperationOutcome::noResult, Value()};
}
OperationResult later() {
  return {OperationOutcome::later, Value()};
}

// Target rule "function-or-parent": a function context, or the parent context of another object.
Ref<PHPScriptFunction> functionOrParent(const Value& target) {
  // A function target is its own context. Any other object gives its parent context, which may
  // itself be null.
  if (target.isFunction()) return target.functionRef();
  if (target.isObject()) return target.asObject()->parentContext();
  return nullptr;
}

// Target rule "function-or-current": a function context, or the interpretation's current context for
// another object.
Ref<PHPScriptFunction> functionOrCurrent(const OperationCall& call) {
  if (call.target.isFunction()) return call.target.functionRef();
  // For a non-function object the context is the interpretation's current one, not anything taken
  // from the target.
  if (call.target.isObject()) return Ref<PHPScriptFunction>(call.interpretation.currentContext());
  return nullptr;
}

// Target rule "object": a value that is not a script object is resolved first.
Ref<PHPScriptObject> objectTarget(const Value& target) {
  if (target.isObject()) return target.objectRef();
  // A non-object target is passed through parseInputVariable and is used only if that yields an
  // object.
  Value resolved = values::parseInputVariable(target);
  return resolved.isObject() ? resolved.objectRef() : nullptr;
}

// Target rule "any", for methods of the object model.
PHPScriptObject* anyObject(const Value& target) {
  return target.isObject() ? target.asObject() : nullptr;
}

bool flag(const Value& value) {
  // An absent operand is nothing and counts as false. Any other value goes by its truth value.
  return !value.isNothing() && values::truthValue(value);
}

values::VariableStoreFlags storeFlags(const OperationCall& call) {
  // Operands 2, 3 and 4 become the three store flags in that order. With only two operands, all
  // three flags are false.
  return {flag(call.operand(2)), flag(call.operand(3)), flag(call.operand(4))};
}

// The value lists of arithmetic and concatenation; the receiver only decides whether the operation
// runs at all.
template <typename Build>
OperationResult valueList(const OperationCall& call, Build build) {
  // The receiver only gates the operation. Operands 0 and 1 are combined the same way whichever
  // function or context was found.
  if (!functionOrCurrent(call)) return noResult();
  return result(build(call.operand(0), call.operand(1)));
}

template <typename Compare>
OperationResult comparison(const OperationCall& call, Compare compare) {
  // Comparisons need only an object target and compare operands 0 and 1, not the target.
  if (!anyObject(call.target)) return noResult();
  return result(compare(call.operand(0), call.operand(1)));
}

OperationResult compoundAssignment(const OperationCall& call, char method) {
  // The method character selects the arithmetic: '+', '-', '*', '/' or '.' for append. It takes
  // the same store flags as set_variable_value.
  Ref<PHPScriptFunction> function = functionOrParent(call.target);
  if (!function) return noResult();
  return result(
      function->setVariableValueAddition(call.operand(0), call.operand(1), storeFlags(call), method));
}

// A variable reference gets the function in which the expression stands as its current context.
Value withCurrentContext(Value reference, PHPScriptFunction* lastCurrentFunctionContext) {
  // Non-reference values pass through unchanged. A reference has its currentContext replaced by
  // the function the expression stands in.
  if (reference.isReference()) {
    reference.asReference()->currentContext = Ref<PHPScriptFunction>(lastCurrentFunctionContext);
  }
  return reference;
}

// Wraps an engine continuation for the object model's lazy operators.
values::Continuation forValues(Continuation continuation) {
  // The continuation is held through a shared pointer, so every copy of the returned callback
  // calls the same continuation.
  auto shared = std::make_shared<Continuation>(std::move(continuation));
  return [shared](Value value) { (*shared)(std::move(value)); };
}

}  // namespace

// later_ is moved away only in the cases that return later(). Every other case leaves it
// untouched.
OperationResult performOperation(const OperationCall& call, Continuation later_) {
  const Value& target = call.target;
  switch (call.operation) {
    case Operation::set_parameters: {
      PHPScriptObject* object = anyObject(target);
      // The isFunction check guards the downcast below. A plain object target gives noResult.
      if (!object || !object->isFunction()) return noResult();
      return result(static_cast<PHPScriptFunction*>(object)->setParameters(call.operand(0), call.operand(1)));
    }
    case Operation::set_parameters_named: {
      PHPScriptObject* object = anyObject(target);
      if (!object || !object->isFunction()) return noResult();
      return result(static_cast<PHPScriptFunction*>(object)->setParametersNamed(
          call.operand(0), call.operand(1), call.operand(2)));
    }
    case Operation::set_object_identifier:
      // Effect-only operations return noResult, so the node's result stays the object made by the
      // construction step.
      if (PHPScriptObject* object = anyObject(target)) setObjectIdentifier(*object, call.operand(0));
      return noResult();
    case Operation::script_push_array:
      // Pushes operands 0 and 1 into the function context as an effect only; the node's result is
      // unchanged.
      if (Ref<PHPScriptFunction> function = functionOrParent(target)) {
        function->scriptPushArray(call.operand(0), call.operand(1));
      }
      return noResult();
    case Operation::return_result_dereference:
      // The target must be, or resolve to, an object, but the dereference works on operand 0
      // alone.
      if (!objectTarget(target)) return noResult();
      return result(values::returnResultDereference(call.operand(0)));
    case Operation::set_paranthesis:
      // The function context only gates the operation; setParanthesis sees just operand 0.
      if (!functionOrParent(target)) return noResult();
      return result(values::setParanthesis(call.operand(0)));
    case Operation::set_variable_increment:
      // Increment and decrement take the variable from operand 0 and return what the function
      // method returns.
      if (Ref<PHPScriptFunction> function = functionOrParent(target)) {
        return result(function->setVariableIncrement(call.operand(0)));
      }
      return noResult();
    case Operation::set_variable_decrement:
      if (Ref<PHPScriptFunction> function = functionOrParent(target)) {
        return result(function->setVariableDecrement(call.operand(0)));
      }
      return noResult();
    case Operation::set_variable_value_addition:
      // The five compound assignments share one path and differ only in the method character.
      return compoundAssignment(call, '+');
    case Operation::set_variable_value_subtraction:
      return compoundAssignment(call, '-');
    case Operation::set_variable_value_multiplication:
      return compoundAssignment(call, '*');
    case Operation::set_variable_value_division:
      return compoundAssignment(call, '/');
    case Operation::set_variable_value_append:
      return compoundAssignment(call, '.');
    case Operation::set_variable_value:
      if (Ref<PHPScriptFunction> function = functionOrParent(target)) {
        // Operand 0 is the variable, operand 1 the value, and operands 2 to 4 the store flags.
        return result(function->setVariableValue(call.operand(0), call.operand(1), storeFlags(call)));
      }
      return noResult();
    case Operation::set_variable_value_in_context:
      if (PHPScriptObject* object = anyObject(target)) {
        // Unlike set_variable_value, operands 0 to 4 go to the method raw rather than being folded
        // into store flags.
        return result(object->setVariableValueInContext(call.operand(0), call.operand(1), call.operand(2),
                                                        call.operand(3), call.operand(4),
                                                        call.lastCurrentFunctionContext));
      }
      return noResult();
    case Operation::numeric_addition:
      // Arithmetic and concatenation use the function-or-current rule, so any object target lets
      // them run.
      return valueList(call, values::numericAddition);
    case Operation::numeric_subtraction:
      return valueList(call, values::numericSubtraction);
    case Operation::numeric_multiplication:
      return valueList(call, values::numericMultiplication);
    case Operation::numeric_division:
      return valueList(call, values::numericDivision);
    case Operation::numeric_modulo:
      return valueList(call, values::numericModulo);
    case Operation::string_addition:
      return valueList(call, values::stringAddition);
    case Operation::set_class_reference: {
      PHPScriptObject* object = anyObject(target);
      if (!object) return noResult();
      // A function object is its own context, while other objects use their parent context.
      Ref<PHPScriptFunction> context = object->isFunction()
                                           ? Ref<PHPScriptFunction>(static_cast<PHPScriptFunction*>(object))
                                           : object->parentContext();
      // With no context the outcome is still a result of nothing, not noResult, so the node's
      // value becomes nothing instead of the created object.
      return result(context ? context->setClassReference(call.operand(0)) : Value());
    }
    case Operation::set_variable_reference:
      if (PHPScriptObject* object = anyObject(target)) {
        // Operands 1 and 2 are flags, and an absent one counts as false.
        return result(withCurrentContext(
            object->setVariableReference(call.operand(0), flag(call.operand(1)), flag(call.operand(2))),
            call.lastCurrentFunctionContext));
      }
      return noResult();
    case Operation::set_variable_reference_ignore:
      if (PHPScriptObject* object = anyObject(target)) {
        // Here an absent operand 1 means true, unlike flag. For example, operands [name] ignore,
        // while [name, false] does not.
        const Value ignore = call.operand(1);
        return result(withCurrentContext(
            object->setVariableReferenceIgnore(call.operand(0), ignore.isNothing() || flag(ignore)),
            call.lastCurrentFunctionContext));
      }
      return noResult();
    case Operation::set_string:
      if (!anyObject(target)) return noResult();
      return result(values::setString(call.operand(0)));
    case Operation::set_condition:
      // Without a control these operations do nothing. Either way the node keeps its created
      // object.
      if (call.control) call.control->setCondition(call.operand(0), call.operand(1), call.operand(2));
      return noResult();
    case Operation::set_else_condition:
      if (call.control) call.control->setElseCondition(call.operand(0));
      return noResult();
    case Operation::set_sub_routine:
      if (call.control) call.control->setSubRoutine(call.operand(0));
      return noResult();
    case Operation::or_condition:
      // The lazy operator decides when to call the continuation. later() is returned at once, so
      // the delivery may come after this function returns.
      values::orCondition(call.operand(0), call.operand(1), forValues(std::move(later_)));
      return later();
    case Operation::and_condition:
      values::andCondition(call.operand(0), call.operand(1), forValues(std::move(later_)));
      return later();
    case Operation::equals:
      // All eight comparisons go through the same object gate.
      return comparison(call, values::equals);
    case Operation::inequality:
      return comparison(call, values::inequality);
    case Operation::equals_strong:
      return comparison(call, values::equalsStrong);
    case Operation::inequality_strong:
      return comparison(call, values::inequalityStrong);
    case Operation::greater:
      return comparison(call, values::greater);
    case Operation::less:
      return comparison(call, values::less);
    case Operation::greater_equals:
      return comparison(call, values::greaterEquals);
    case Operation::less_equals:
      return comparison(call, values::lessEquals);
    case Operation::set_dictionary_value:
      if (PHPScriptObject* object = anyObject(target)) {
        // Stores operand 1 under key operand 0 in the context of the current function. The node
        // keeps its created object.
        object->setDictionaryValue(call.operand(0), call.operand(1), call.lastCurrentFunctionContext);
      }
      return noResult();
    case Operation::negate_value:
      if (!anyObject(target)) return noResult();
      return result(values::negateValue(call.operand(0)));
    case Operation::set_access_flag:
      // Applies flag operand 1 to member operand 0 of the target object. The node keeps its
      // created object.
      if (PHPScriptObject* object = anyObject(target))
        object->setAccessFlag(call.operand(0), call.operand(1));
      return noResult();
    case Operation::set_prototype:
      if (PHPScriptObject* object = anyObject(target)) {
        const Value parent = call.operand(0);
        // A non-object operand, including an absent one, clears the prototype to null.
        object->setPrototype(parent.isObject() ? parent.objectRef() : nullptr);
      }
      return noResult();
    case Operation::return_parameter_input:
      if (!anyObject(target)) return noResult();
      // These are static helpers: the target only gates the operation and is never passed in.
      return result(PHPScriptFunction::returnParameterInput(call.operand(0)));
    case Operation::return_parameter_input_identifier_value:
      if (!anyObject(target)) return noResult();
      return result(PHPScriptFunction::returnParameterInputIdentifierValue(call.operand(0), call.operand(1)));
    case Operation::collect_parameters:
      if (!anyObject(target)) return noResult();
      return result(values::collectParameters(call.operand(0)));
    case Operation::return_result:
      if (!anyObject(target)) return noResult();
      return result(values::returnResult(call.operand(0)));
    case Operation::return_value_result:
      // Only this return form needs a function context; return_result above needs just an object.
      if (Ref<PHPScriptFunction> function = functionOrParent(target)) {
        return result(function->returnValueResult(call.operand(0)));
      }
      return noResult();
    case Operation::get_array_value_context:
      if (Ref<PHPScriptObject> object = objectTarget(target)) {
        // Operand 1 is the flag, and an absent one counts as false.
        return result(object->getArrayValueContext(call.operand(0), flag(call.operand(1)),
                                                   call.lastCurrentFunctionContext));
      }
      return noResult();
    case Operation::get_array_value_context_reference:
      if (Ref<PHPScriptObject> object = objectTarget(target)) {
        const Value returnReference = call.operand(1);
        // Here an absent operand 1 counts as true, so the reference is returned by default.
        return result(object->getArrayValueContextReference(
            call.operand(0), returnReference.isNothing() || flag(returnReference)));
      }
      return noResult();
    case Operation::new_instance: {
      Ref<PHPScriptFunction> function = functionOrParent(target);
      if (!function) {
        // Even without a function context, undefined is delivered through the continuation. This
        // way a later() outcome is never left without a delivery.
        call.interpretation.deliverLater(std::move(later_), Value::undefined());
        return later();
      }
      // Operands 0 and 1 go to newInstance together with the node for diagnostics.
      newInstance(call.interpretation, *function, call.operand(0), call.operand(1), std::move(later_),
                  call.node);
      return later();
    }
    case Operation::call_script_function_sub:
      // No target rule applies here: the raw target and operands 0 to 3 go to the call unchanged.
      callScriptFunctionSub(call.interpretation, target, call.operand(0), call.operand(1), call.operand(2),
                            call.operand(3), std::move(later_), call.node);
      return later();
    case Operation::call_script_function_sub_reference:
    case Operation::call_script_function_reference:
      // Reference forms of calls (assignment targets) call nothing.
      return result(Value());
    case Operation::delete_property_reference:
      // Removes member operand 0 from the target object as an effect only.
      if (PHPScriptObject* object = anyObject(target)) object->deletePropertyReference(call.operand(0));
      return noResult();
    case Operation::clone_object:
      // The copy made by cloneObject becomes the node's result; a non-object target gives
      // noResult.
      if (PHPScriptObject* object = anyObject(target)) return result(object->cloneObject(call.operand(0)));
      return noResult();
    default:
      // Construction steps never reach here; names without a row perform nothing.
      return noResult();
  }
}

}  // namespace tovi::interpreter
