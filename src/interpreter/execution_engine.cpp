// The execution engine: continuation-passing evaluation of parse nodes under the interpretation
// definition. `execute` starts a node; its operands are evaluated one by one (forking on later
// evaluations after operands that are deferred or taken from a leaf), or its children are walked as a
// statement list; then the operation runs and its result is delivered in a new task, or through the
// node's continuations ("set_context_sub").
//
// Locks. The operation call holds the context's operation lock while the operation's method runs, so
// two operations on one context never overlap. No lock is held while evaluation descends into other
// nodes (evaluation references, continuations, controls): two chains descending into each other's
// contexts could otherwise wait for each other. The operand markers, the branch count and the cached
// statement results are atomics; the operand slots are written by exactly one branch each and read
// after the join.

#include <algorithm>
#include <memory>

#include "interpreter/delivery_trampoline.h"
#include "interpreter/for_loop_control.h"
#include "interpreter/interpretation.h"
#include "interpreter/loop_control.h"
#include "interpreter/multiconditional_control.h"
#include "interpreter/node_run.h"
#include "interpreter/perform_operation.h"
#include "values/operators.h"
#include "values/recursive_lock.h"
#include "values/resolution.h"
#include "values/transient_values.h"
#include "values/value_list.h"
#include "values/variable_reference.h"

namespace tovi::interpreter {

using frontend::ParseNode;
using values::Ref;
using values::Value;

namespace {

// The cached value of a node ("variableValueAlt", or a leaf's converted text), owned by the node.
struct CachedValue final : frontend::NodeRuntimeValue {
  explicit CachedValue(Value v) : value(std::move(v)) {}
  Value value;
};

const Value* cachedValue(const ParseNode& node) {
  frontend::NodeRuntimeValue* cached = node.variable_value_alt.load(std::memory_order_acquire);
  return cached ? &static_cast<CachedValue*>(cached)->value : nullptr;
}

// The first value stored wins; a later one (a concurrent first run) is dropped.
const Value& storeCachedValue(const ParseNode& node, Value value) {
  auto* fresh = new CachedValue(std::move(value));
  frontend::NodeRuntimeValue* expected = nullptr;
  if (node.variable_value_alt.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
    return fresh->value;
  }
  delete fresh;
  return static_cast<CachedValue*>(expected)->value;
}

// Whether a statement's first result may stand for its later runs: only when nothing in it can change.
// A result that is or holds an object (an array literal, a function, a reference) must be made anew by
// each run, or every caller would share, and change, one object.
bool holdsNoObject(const Value& value) {
  switch (value.kind()) {
    case values::ValueKind::Nothing:
    case values::ValueKind::Undefined:
    case values::ValueKind::Null:
    case values::ValueKind::Number:
    case values::ValueKind::Operator:
    case values::ValueKind::Text:
      return true;
    case values::ValueKind::ReturnResult:
      return holdsNoObject(value.asReturnResult()->get());
    case values::ValueKind::ScriptVariable:
      return holdsNoObject(value.asScriptVariable()->get());
    case values::ValueKind::List:
      return std::all_of(value.asList()->items.begin(), value.asList()->items.end(),
                         [](const Value& item) { return holdsNoObject(item); });
    default:
      return false;
  }
}

// Two bits per operand entry in the node's marker word: set, and value 1.
constexpr std::uint32_t markerShift(std::uint32_t index) {
  return std::min<std::uint32_t>(index, 15) * 2;
}

Value leafValueOf(const frontend::TextValue& text) {
  return std::visit(
      [](const auto& v) -> Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Value();
        } else if constexpr (std::is_same_v<T, std::u16string>) {
          return Value::text(std::u16string_view(v));
        } else if constexpr (std::is_same_v<T, double>) {
          return Value::number(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return Value::boolean(v);
        } else {
          return Value::null();
        }
      },
      text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// execute

Value PHPInterpretation::leafValue(const ParseNode& node) const {
  if (!std::holds_alternative<std::u16string>(node.textValue())) return leafValueOf(node.textValue());
  if (const Value* cached = cachedValue(node)) return *cached;
  const documents::DefinitionEntry* entry = definition_->entry(node.label);
  if (entry && entry->ignore_empty) return leafValueOf(node.textValue());
  // Texts are immutable: convert once. A statement walk that meets this leaf would cache the same
  // value in the same member.
  return storeCachedValue(node, leafValueOf(node.textValue()));
}

Operation PHPInterpretation::operationOf(const documents::DefinitionEntry& entry) const {
  return entry.operation < operations_.size() ? operations_[entry.operation] : Operation::none;
}

void PHPInterpretation::dispatchStep(platform::Task step) {
  if (DeliveryTrampoline::queue(*this, step)) return;
  dispatch(
      [self = this, step = std::move(step)]() mutable { DeliveryTrampoline::drive(*self, std::move(step)); });
}

void PHPInterpretation::deliverLater(Continuation continuation, Value value) {
  dispatchStep([continuation = std::move(continuation), value = std::move(value)]() mutable {
    continuation(std::move(value));
  });
}

void PHPInterpretation::execute(const ParseNode* node, const Value& contextArgument, Control* control,
                                values::PHPScriptFunction* preserveContext,
                                values::PHPScriptFunction* lastCurrentFunctionContext, Continuation callback,
                                values::Managed* keepAlive, bool calledAtOnce) {
  // The arguments are borrowed: `context` points at the caller's value unless this node replaces it.
  const Value* context = &contextArgument;
  Value replacedContext;
  const documents::DefinitionEntry* entry = nullptr;
  for (;;) {
    if (context->isFunction()) lastCurrentFunctionContext = context->asFunction();
    if (node == nullptr) {
      callback(emptyNativeMap());
      return;
    }
    entry = definition_->entry(node->label);
    if (entry != nullptr) {
      if (entry->parent_context) {
        replacedContext = preserveContext ? Value::object(preserveContext) : Value();
        context = &replacedContext;
      }
      if (entry->preserve_context && context->isFunction()) preserveContext = context->asFunction();
    }
    if (!node->hasChildren() && !(entry != nullptr && entry->ignore_empty)) {
      callback(leafValue(*node));
      return;
    }
    if (entry != nullptr) break;
    // A label without an entry is transparent when it has one child.
    if (node->children().size() != 1) {
      callback(Value());
      return;
    }
    node = node->children()[0];
  }

  Ref<NodeRun> run(new NodeRun(*this, *node, *entry));
  run->control = control;
  run->preserveContext = preserveContext;
  run->lastCurrentFunctionContext = lastCurrentFunctionContext;
  run->callback = std::move(callback);
  run->context = *context;
  if (keepAlive) run->keepAlive = Ref<values::Managed>(keepAlive);
  run->calledAtOnce = calledAtOnce && chainLinks_.isChainStart(*node);

  // Construction step.
  Operation function = operationOf(*entry);
  values::PHPScriptObject* receiver = run->context.isObject() ? run->context.asObject() : nullptr;
  switch (function) {
    case Operation::create_named_script_function:
      if (receiver) run->context = Value::object(receiver->createNamedScriptFunction());
      function = Operation::set_parameters_named;
      break;
    case Operation::create_script_function: {
      const documents::LabelId asyncPrefix = asyncFunctionPrefixLabel_;
      const bool isAsync = !entry->switches.empty() && entry->switches[0].non_terminal == asyncPrefix &&
                           node->children()[0]->label == asyncPrefix;
      if (receiver) {
        Ref<values::PHPScriptFunction> created = receiver->createScriptFunction(isAsync);
        run->lastCurrentFunctionContext = created.get();  // held by the run's context
        run->context = Value::object(std::move(created));
      }
      function = Operation::set_parameters;
      break;
    }
    case Operation::create_script_object: {
      Ref<values::PHPScriptObject> created;
      if (!entry->set_post_function.empty()) {
        // A class object: made by the context, remembering the function context it was defined in.
        if (receiver && receiver->isFunction()) {
          auto* functionContext = static_cast<values::PHPScriptFunction*>(receiver);
          created = functionContext->createScriptObjectFunc();
          created->setCurrentFunctionContext(Ref<values::PHPScriptFunction>(functionContext));
        } else {
          created = receiver ? receiver->createScriptObject() : values::newScriptObject();
          if (receiver) created->setCurrentFunctionContext(receiver->currentObjectFunctionContext());
        }
      } else {
        created = receiver ? receiver->createScriptObject() : values::newScriptObject();
      }
      run->reverseArrayAfter = entry->post_function == "reverse_array";
      run->callFunctionResultOuter = Value::object(created);
      run->context = run->callFunctionResultOuter;
      function =
          entry->set_post_function.empty() ? Operation::none : operationNamed(entry->set_post_function);
      break;
    }
    case Operation::create_if_statement:
      run->createdControlOwner = Ref<Control>(new PHPMulticonditionalControl(run->context));
      run->control = run->createdControlOwner.get();
      run->createdControl = true;
      function = Operation::set_condition;
      break;
    case Operation::create_while_loop:
      run->createdControlOwner = Ref<Control>(new PHPLoopControl(run->context));
      run->control = run->createdControlOwner.get();
      run->createdControl = true;
      function = Operation::set_condition;
      break;
    case Operation::create_for_loop:
      run->createdControlOwner = Ref<Control>(new PHPForLoopControl(run->context));
      run->control = run->createdControlOwner.get();
      run->createdControl = true;
      function = Operation::set_sub_routine;
      break;
    case Operation::create_foreach_loop: {
      auto* loop = new PHPForLoopControl(run->context);
      loop->setForeach();
      run->createdControlOwner = Ref<Control>(loop);
      run->control = loop;
      run->createdControl = true;
      function = Operation::set_sub_routine;
      break;
    }
    case Operation::set_control_switches:
      function = Operation::none;
      break;
    default:
      break;
  }
  run->function = function;
  run->start();
}

// ---------------------------------------------------------------------------------------------------
// NodeRun

NodeRun::NodeRun(PHPInterpretation& interpretation, const ParseNode& node,
                 const documents::DefinitionEntry& entry)
    : interpretation(&interpretation), node(node), entry(entry) {}

void NodeRun::Operands::insert(std::size_t position, Value value) {
  if (count == kMaxOperands) return;
  for (std::size_t i = count; i > position; --i) items[i] = std::move(items[i - 1]);
  items[position] = std::move(value);
  ++count;
}

void NodeRun::start() {
  if (node.variableReferences().empty()) {
    Operands none;
    continueWithOperands(none);
    return;
  }
  count_.store(1, std::memory_order_relaxed);
  operandStep(0);
}

void NodeRun::resume(std::uint32_t stepCode, Value value) {
  const std::uint32_t index = stepCode & 0xFFFF;
  switch (static_cast<StepKind>(stepCode >> 16)) {
    case kOperandResult:
      storeOperand(index, std::move(value));
      if (index + 1 < node.variableReferences().size()) {
        operandStep(index + 1);
      } else {
        join();
      }
      return;
    case kOperandResultForked:
      storeOperand(index, std::move(value));
      join();
      return;
    case kStatementResult:
      statementDelivered(index, std::move(value));
      return;
    case kControlReport:
      if ((value.isNumber() && value.numberValue() != 0) || value.isReturnResult()) {
        Continuation k = std::move(callback);
        k(std::move(value));
      } else {
        deliver(callFunctionResultOuter);
      }
      return;
    case kOperationResult:
      deliver(std::move(value));
      return;
    case kContinuationResult:
      if (!value.isNothing()) {
        continuationResults_.push_back(std::move(value));
      } else if (interpretation->chainLinks().endsInCall(subContextCallback_[index]->node())) {
        callDeliveredNothing_ = true;
      }
      if (index + 1 < subContextCallback_.size()) {
        applyContinuation(index + 1);
      } else {
        Continuation k = std::move(callback);
        // When no continuation delivered anything, the chain's value is its own (converted) result,
        // unless the chain ended in a call: a call that gives nothing gives the chain nothing, never
        // the function it called.
        if (continuationResults_.empty()) {
          k(callDeliveredNothing_ ? Value() : std::move(convertedResult_));
        } else {
          k(values::makeList(continuationResults_.take()));
        }
      }
      return;
  }
}

// Operand walk, one entry of "variable_references" after the other.
void NodeRun::operandStep(std::uint32_t index) {
  const auto& references = node.variableReferences();
  for (;;) {
    const frontend::VariableReference& reference = references[index];
    const documents::VariableSpec& variable = *reference.variable;
    const bool isLast = index + 1 == references.size();
    const bool deferred = variable.sub_context || (entry.set_context_sub && variable.opt);

    // Marker ("containsSetContext"): 0 on the first visit; 1 for operands evaluated from their child
    // or kept as continuations (a "set_context" operand is always evaluated from its child). Setting
    // the final value in the same atomic step as the visit keeps concurrent first visits from reading
    // a marker that is about to change.
    const std::uint32_t shift = markerShift(index);
    const bool markerOne = deferred ? !variable.sub_context : variable.parse;
    std::uint32_t markers = node.containsSetContext().load(std::memory_order_acquire);
    bool firstVisit = (markers >> shift & 1u) == 0;
    if (firstVisit) {
      const std::uint32_t bits = (1u | (markerOne ? 2u : 0u)) << shift;
      markers = node.containsSetContext().fetch_or(bits, std::memory_order_acq_rel);
      firstVisit = (markers >> shift & 1u) == 0;
      if (!firstVisit) markers = node.containsSetContext().load(std::memory_order_acquire);
    }
    const bool marker = !firstVisit && (markers >> shift & 2u) != 0;

    // Fork: on later visits, the operands after a deferred or leaf operand are evaluated by another
    // task while this one stores its operand; the join counts both.
    const bool fork = !firstVisit && !marker && !isLast;
    if (fork) {
      if (!forked_.load(std::memory_order_relaxed)) forked_.store(true, std::memory_order_relaxed);
      count_.fetch_add(1, std::memory_order_relaxed);
      interpretation->dispatch([self = Ref<NodeRun>(this), next = index + 1] { self->operandStep(next); });
    }

    if (deferred) {
      Ref<PHPScriptEvaluationReference> evaluation(new PHPScriptEvaluationReference(
          reference.sub_parse_object, context, Ref<PHPInterpretation>(interpretation),
          Ref<values::PHPScriptFunction>(lastCurrentFunctionContext),
          Ref<values::PHPScriptFunction>(preserveContext)));
      if (variable.sub_context) {
        operandValues_[index] = Value::deferred(std::move(evaluation));
      } else {
        subContextCallback_.push_back(std::move(evaluation));
      }
    } else if (variable.parse) {
      interpretation->execute(
          reference.sub_parse_object, context, control, preserveContext, lastCurrentFunctionContext,
          Continuation(Ref<Resumable>(this), step(fork ? kOperandResultForked : kOperandResult, index)),
          nullptr, variable.set_context && callFollows(index));
      return;
    } else {
      Value leaf = interpretation->leafValue(*reference.sub_parse_object);
      if (!leaf.isNothing()) operandValues_[index] = std::move(leaf);
    }

    if (!isLast && !fork) {
      ++index;
      continue;
    }
    join();
    return;
  }
}

void NodeRun::storeOperand(std::uint32_t index, Value value) {
  const frontend::VariableReference operand = node.variableReferences()[index];
  if (value.isNothing()) {
    // Later operands move up. A chain whose call gave nothing gives nothing itself.
    if (interpretation->chainLinks().endsInCall(operand.sub_parse_object)) callDeliveredNothing_ = true;
    return;
  }
  const documents::VariableSpec& variable = *operand.variable;
  if (calledAtOnce && value.isUndefined() && index + 1 == node.variableReferences().size() &&
      operand.sub_parse_object && interpretation->chainLinks().isReadAccess(*operand.sub_parse_object)) {
    // "$e->nosuch" about to be called: the caller gets the missing member to name, not bare undefined.
    value = missingMember(index, value);
  }
  if (variable.set_context) {
    if (value.isReference() && !value.asReference()->ignoreSetContext) {
      const Value name = std::move(value);
      value = name.asReference()->get(nullptr);
      if (value.isUndefinedOrNothing()) {
        Value base = accessBaseForUndefined(index, *name.asReference());
        if (!base.isNothing()) value = std::move(base);
      }
      if (value.isUndefinedOrNothing() && callFollowsAtOnce(index)) {
        context = missingMember(index, name);
        operandValues_[index] = Value::undefined();
        return;
      }
      if (value.isUndefined() && name.asReference()->isProperty && callFollows(index)) {
        // The call runs as a continuation of this node's result: it gets the member to name.
        missingMemberForCall_ = name;
      }
      if (value.isNothing()) return;  // a name that holds nothing leaves the context as it was
    } else if (value.isUndefined() && callFollowsAtOnce(index)) {
      // A call right after a missing member has nothing to call. Left as it was, the context would
      // make the call run the link before ("$e->render->nosuch()" calling render): the call gets the
      // missing member instead, calls nothing and names it.
      context = missingMember(index, value);
      operandValues_[index] = std::move(value);
      return;
    }
    if (value.isObject()) {
      values::PHPScriptObject* object = value.asObject();
      if (object->interpretationForObject() != interpretation) {
        object->setInterpretationForObject(Ref<values::InterpretationLink>(interpretation));
      }
      context = value;
    }
  }
  operandValues_[index] = std::move(value);
}

// Whether the operand after this one is a call link ("->f" then "(...)") that runs in this node, with
// the context this operand sets (not as a continuation of the node's result).
bool NodeRun::callFollows(std::uint32_t index) const {
  const frontend::VariableReferences operands = node.variableReferences();
  return index + 1 < operands.size() && operands[index + 1].sub_parse_object != nullptr &&
         interpretation->chainLinks().isCall(*operands[index + 1].sub_parse_object);
}

bool NodeRun::callFollowsAtOnce(std::uint32_t index) const {
  const frontend::VariableReferences operands = node.variableReferences();
  if (index + 1 >= operands.size() || operands[index + 1].sub_parse_object == nullptr) return false;
  const documents::VariableSpec& next = *operands[index + 1].variable;
  if (next.sub_context || (entry.set_context_sub && next.opt)) return false;
  return interpretation->chainLinks().isCall(*operands[index + 1].sub_parse_object);
}

// The member an access operand found missing, as a reference the call can name: the reference the
// access gave, or one made from the name written in the access ("->f") and the object it ran on.
// Undefined when the access computed its key.
Value NodeRun::missingMember(std::uint32_t index, const Value& found) const {
  if (found.isReference() && found.asReference()->isProperty) return found;
  const ParseNode* access = node.variableReferences()[index].sub_parse_object;
  if (access == nullptr || access->children().size() != 1 || !context.isObject()) return Value::undefined();
  const ParseNode* name = access->children()[0];
  if (name->hasChildren()) return Value::undefined();
  Value text = interpretation->leafValue(*name);
  if (!text.isText()) return Value::undefined();
  return values::PHPVariableReference::make(std::move(text), Ref<values::PHPScriptObject>(context.asObject()),
                                            /*isProperty=*/true);
}

// "$u['k'] = 5" or "$u->k" where $u holds nothing: the access must not reach the context the name was
// looked up in. A store makes the variable a new map first, as a plain assignment of one would; a read
// gets an empty map of its own, so it yields undefined and changes nothing. Nothing for other operands.
Value NodeRun::accessBaseForUndefined(std::uint32_t index, const values::PHPVariableReference& reference) {
  const ChainLinks& links = interpretation->chainLinks();
  const frontend::VariableReferences operands = node.variableReferences();
  if (!links.isChainStart(node) || reference.isProperty || index + 1 >= operands.size()) return Value();
  const ParseNode* access = operands[index + 1].sub_parse_object;
  if (access == nullptr) return Value();
  const bool store = links.isStoreAccess(*access);
  if (!store && !links.isReadAccess(*access)) return Value();
  values::PHPScriptObject* maker = context.isObject() ? context.asObject() : nullptr;
  Value map = Value::object(maker ? maker->createScriptObject() : values::newScriptObject());
  if (store) reference.set(map, nullptr);
  return map;
}

void NodeRun::join() {
  // A walk that never forked is the only branch: it joins without the shared count.
  if (forked_.load(std::memory_order_relaxed) && count_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  count_.store(-1, std::memory_order_relaxed);
  Operands operands;
  const std::size_t operandCount = std::min(node.variableReferences().size(), kMaxOperands);
  for (std::size_t i = 0; i < operandCount; ++i) {
    if (!operandValues_[i].isNothing()) operands.push(std::move(operandValues_[i]));
  }
  continueWithOperands(operands);
}

void NodeRun::continueWithOperands(Operands& operands) {
  if (!entry.variables.empty() && !(operands.count == 0 && entry.exception)) {
    callOperation(operands);
  } else {
    walkStatements(0);
  }
}

// ---------------------------------------------------------------------------------------------------
// Statement-list walk

namespace {
constexpr std::uint8_t kWalkIdle = 0;
constexpr std::uint8_t kWalkInChild = 1;
constexpr std::uint8_t kWalkAdvance = 2;
}  // namespace

void NodeRun::walkStatements(std::size_t index) {
  const auto& children = node.children();
  for (;;) {
    if (index == children.size()) {
      finishWalk();
      return;
    }
    const ParseNode* child = children[index];
    if (const Value* cached = cachedValue(*child)) {
      if (cached->isReturnResult()) {
        Continuation k = std::move(callback);
        k(*cached);
        return;
      }
      collected_.push_back(*cached);
      ++index;
      continue;
    }
    // A child that delivers at once hands the walk back to this loop instead of recursing.
    walkState_.store(kWalkInChild, std::memory_order_release);
    interpretation->execute(
        child, context, control, preserveContext, lastCurrentFunctionContext,
        Continuation(Ref<Resumable>(this), step(kStatementResult, static_cast<std::uint32_t>(index))));
    if (walkState_.exchange(kWalkIdle, std::memory_order_acq_rel) != kWalkAdvance) return;
    ++index;
  }
}

void NodeRun::statementDelivered(std::size_t index, Value result) {
  const ParseNode* child = node.children()[index];
  if (!child->containsIdentifier() && !result.isNothing() && holdsNoObject(result)) {
    storeCachedValue(*child, result);
  }
  if (result.isReturnResult()) {
    Continuation k = std::move(callback);
    k(std::move(result));
    return;
  }
  if (!result.isNothing()) collected_.push_back(std::move(result));
  if (walkState_.exchange(kWalkAdvance, std::memory_order_acq_rel) == kWalkInChild) return;
  walkStatements(index + 1);
}

// ---------------------------------------------------------------------------------------------------
// Operation call

void NodeRun::finishWalk() {
  // The operand list holds one element: the list of collected results. "return_result" (statement
  // lists) only picks from it, so the list is made only when someone keeps it.
  if (function == Operation::return_result && !collected_.empty() && context.isObject()) {
    std::size_t picked = collected_.size() - 1;
    for (std::size_t i = 0; i < collected_.size(); ++i) {
      if (collected_[i].isReturnResult()) {
        picked = i;
        break;
      }
    }
    callFunctionResultOuter = std::move(collected_[picked]);
    afterOperation();
    return;
  }
  Operands operands;
  operands.push(values::makeList(collected_.take()));
  callOperation(operands);
}

void NodeRun::callOperation(Operands& operands) {
  if (function == Operation::none) {
    finishWithResult();
    return;
  }
  // Operand adjustments.
  if (function == Operation::set_parameters && operands.count == 1) {
    operands.insert(0, values::makeList());
  } else if (function == Operation::set_parameters_named && operands.count == 2) {
    operands.insert(1, values::makeList());
  } else if (function == Operation::call_script_function_sub) {
    operands.push(values::makeList());
  }

  // Target: the context, return results opened.
  const bool toControl = targetsControl(function) && control;
  const Value* target = &context;
  Value opened;
  while (target->isReturnResult()) {
    opened = Value(target->asReturnResult()->get());
    target = &opened;
  }
  static const Value noTarget;

  if (function == Operation::return_result_dereference && callDeliveredNothing_) {
    callFunctionResultOuter = Value();
    afterOperation();
    return;
  }
  if (entry.wrap_values) {
    if (function == Operation::return_result_dereference && target->isObject()) {
      // returnResultDereference of the wrapped list: one item gives it, more give the second.
      if (operands.count != 0) {
        callFunctionResultOuter = std::move(operands.items[operands.count == 1 ? 0 : 1]);
        afterOperation();
        return;
      }
    }
    Value wrapped = values::makeList(std::vector<Value>(
        std::make_move_iterator(operands.items), std::make_move_iterator(operands.items + operands.count)));
    operands.count = 0;
    operands.push(std::move(wrapped));
  }

  OperationCall call{*interpretation,
                     function,
                     toControl ? noTarget : *target,
                     toControl ? control : nullptr,
                     std::span<const Value>(operands.items, operands.count),
                     lastCurrentFunctionContext,
                     preserveContext,
                     &node};
  OperationResult outcome;
  if (deliversLater(function)) {
    outcome = performOperation(call, Continuation(Ref<Resumable>(this), step(kOperationResult, 0)));
  } else {
    // One operation at a time on a context.
    values::PHPScriptObject* lockedContext = context.isObject() ? context.asObject() : nullptr;
    if (lockedContext) lockedContext->operationLock().lock();
    outcome = performOperation(call, Continuation());
    if (lockedContext) lockedContext->operationLock().unlock();
  }
  switch (outcome.outcome) {
    case OperationOutcome::later:
      return;
    case OperationOutcome::result:
      callFunctionResultOuter = std::move(outcome.value);
      break;
    case OperationOutcome::noResult:
      break;
  }
  afterOperation();
}

void NodeRun::afterOperation() {
  if (control && createdControl) {
    control->run(*interpretation, context, Continuation(Ref<Resumable>(this), step(kControlReport, 0)));
    return;
  }
  finishWithResult();
}

void NodeRun::finishWithResult() {
  if (reverseArrayAfter && context.isObject()) context.asObject()->reverseArray();
  if (callFunctionResultOuter.isNothing()) {
    Continuation k = std::move(callback);
    k(Value());
    return;
  }
  deliver(callFunctionResultOuter);
}

// ---------------------------------------------------------------------------------------------------
// Result delivery

void NodeRun::deliver(Value result) {
  if (subContextCallback_.empty()) {
    interpretation->deliverLater(std::move(callback), std::move(result));
    return;
  }
  // The continuations of the chain ("$a->b()->c"): each runs with the result as its context. A result
  // that converts to nothing becomes undefined: left as nothing, the continuations would fall back to
  // the context they were made in, and a call link would call the enclosing function again.
  convertedResult_ = result.isObject() ? std::move(result) : values::parseInputVariable(result);
  if (convertedResult_.isNothing()) convertedResult_ = Value::undefined();
  if (convertedResult_.isUndefined() && !missingMemberForCall_.isNothing() &&
      subContextCallback_[0]->node() &&
      interpretation->chainLinks().isCall(*subContextCallback_[0]->node())) {
    convertedResult_ = std::move(missingMemberForCall_);
  }
  applyContinuation(0);
}

void NodeRun::applyContinuation(std::size_t index) {
  subContextCallback_[index]->evaluate(
      convertedResult_,
      Continuation(Ref<Resumable>(this), step(kContinuationResult, static_cast<std::uint32_t>(index))));
}

void NodeRun::enumerateReferences(const values::ReferenceVisitor& visitor) const {
  if (context.asManaged()) visitor(*context.asManaged());
  values::visitReference(visitor, createdControlOwner);
  values::visitReference(visitor, keepAlive);
  if (callFunctionResultOuter.asManaged()) visitor(*callFunctionResultOuter.asManaged());
  if (missingMemberForCall_.asManaged()) visitor(*missingMemberForCall_.asManaged());
  subContextCallback_.forEach([&](const auto& evaluation) { values::visitReference(visitor, evaluation); });
}

}  // namespace tovi::interpreter
