/*
 * Implements script function contexts. Each function keeps its variable table and parameter
 * declarations under variablesLock_, its dictionary under containerLock_, and lazily created
 * closure and class tables. It resolves names by walking its parent contexts, taking each parent's
 * lock in turn. Parameters are declared first (setParameters, setParametersNamed), which records
 * their keys and defaults, and setInputVariables then reads those keys to bind call arguments.
 * Stores go through setVariableValue, which resolves the value and decides whether the name lives
 * here, in an enclosing context or behind a reference; canUnset and canUnsetAlt release finished
 * contexts.
 */
#include "values/script_function.h"

#include "values/operators.h"
#include "values/resolution.h"
#include "values/transient_values.h"
#include "values/variable_reference.h"

namespace tovi::values {

namespace {

const Value& thisName() {
  static const Value name = Value::text(u"this");
  return name;
}

const Value& selfInstanceName() {
  static const Value name = Value::text(u"self_instance");
  return name;
}

// Variables are named by texts; a number names the variable spelled like it.
Value variableKey(const Value& name) {
  // Example: the number 3 keys the variable named by its text conversion. A parameter entry keys
  // by its identifier, and any other kind yields nothing, which callers treat as no variable.
  if (name.isText()) return name;
  if (name.isNumber()) return makeIntoString(name);
  if (const ParameterEntry* entry = name.asParameterEntry()) return variableKey(entry->identifier);
  return Value();
}

Value textLink(TextBuffer* text) {
  return text ? Value::text(Ref<TextBuffer>(text)) : Value();
}

Ref<TextBuffer> textBufferOf(const Value& value) {
  if (value.isText()) return value.exactTextBuffer();
  if (value.isNumber()) return make<TextBuffer>(textOf(value));
  return nullptr;
}

// Installs a link on an object nobody else sees yet.
template <typename T>
void initLink(AtomicLink<T>& link, T* target) {
  // The previous target is released by dropping this Ref instead of being passed to retire as the
  // field setters do.
  Ref<T> previous = link.exchange(Ref<T>(target));
  (void)previous;
}

}  // namespace

// ---- ClosureTable, ClassRegistry ----

void ClosureTable::set(std::u16string_view name, NativeCallback callback) {
  Locked hold(lock_);
  // Linear search: a name already present has its callback replaced, so each name appears at most
  // once.
  for (auto& [key, existing] : entries_) {
    if (key == name) {
      existing = std::move(callback);
      return;
    }
  }
  entries_.emplace_back(std::u16string(name), std::move(callback));
}

NativeCallback ClosureTable::get(std::u16string_view name) const {
  Locked hold(lock_);
  for (const auto& [key, callback] : entries_) {
    if (key == name) return callback;
  }
  // An unknown name yields an empty callback, which callClosure turns into nothing.
  return {};
}

bool ClosureTable::contains(std::u16string_view name) const {
  Locked hold(lock_);
  for (const auto& entry : entries_) {
    if (entry.first == name) return true;
  }
  return false;
}

Value ClassRegistry::get(const Value& name) const {
  Locked hold(lock_);
  const Value* found = classes_.find(name);
  return found ? *found : Value();
}

void ClassRegistry::set(const Value& name, const Value& classObject) {
  Locked hold(lock_);
  classes_.set(name, classObject);
}

void ClassRegistry::enumerateReferences(const ReferenceVisitor& visitor) const {
  Locked hold(lock_);
  for (const Member& member : classes_) {
    // Both keys and values are reported, since either may hold a managed object.
    if (const Managed* managed = member.key.asManaged()) visitor(*managed);
    if (const Managed* managed = member.value.asManaged()) visitor(*managed);
  }
}

// ---- Creation ----

PHPScriptFunction::PHPScriptFunction() : PHPScriptObject(FunctionTag{}) {}
PHPScriptFunction::~PHPScriptFunction() = default;

void PHPScriptFunction::initArrays() {
  PHPScriptObject::initArrays();
  {
    Locked hold(variablesLock_);
    inputParameters_.clear();
    inputParametersKeys_.clear();
    variables_.clear();
  }
  retire(closures_.exchange(nullptr));
  setIsAsync(false);
}

Ref<PHPScriptFunction> PHPScriptFunction::createScriptFunction(bool isAsync) {
  auto function = make<PHPScriptFunction>();
  function->setIsAsync(isAsync);
  function->construct(this);
  return function;
}

Ref<PHPScriptObject> PHPScriptFunction::createScriptObject() {
  auto object = newScriptObject();
  object->construct(this);
  return object;
}

Ref<PHPScriptObject> PHPScriptFunction::createScriptObjectClass() {
  // There is no construct call, so the object is left without a parent context, unlike
  // createScriptObject.
  return newScriptObject();
}

void PHPScriptFunction::construct(PHPScriptFunction* context) {
  // A null context keeps the current weak parent and stores it in both links, so afterwards the
  // strong link matches the weak one.
  Ref<PHPScriptFunction> scope = context ? Ref<PHPScriptFunction>(context) : parentContext();
  setParentContext(scope.get());
  setParentContextStrong(scope);
}

// ---- Fields ----

Value PHPScriptFunction::functionName() const {
  return textLink(functionName_.get());
}
void PHPScriptFunction::setFunctionName(const Value& name) {
  // A number name is converted to a new text buffer; any other non-text clears the name.
  retire(functionName_.exchange(textBufferOf(name)));
}
Value PHPScriptFunction::accessFlag() const {
  return textLink(accessFlag_.get());
}
void PHPScriptFunction::setFunctionAccessFlag(const Value& flag) {
  retire(accessFlag_.exchange(flag.isText() ? flag.exactTextBuffer() : nullptr));
}
void PHPScriptFunction::setClassValueClass(Ref<PHPScriptObject> object) {
  retire(classValueClass_.exchange(std::move(object)));
}
void PHPScriptFunction::setScriptIndexReference(Ref<Deferred> body) {
  retire(scriptIndexReference_.exchange(std::move(body)));
}

Value PHPScriptFunction::returnResultValue() const {
  Locked hold(variablesLock_);
  return returnResultValue_;
}

void PHPScriptFunction::setReturnResultValue(const Value& value) {
  Locked hold(variablesLock_);
  returnResultValue_ = value;
}

Value PHPScriptFunction::callCount() const {
  Locked hold(variablesLock_);
  return callCount_;
}

void PHPScriptFunction::setCallCount(const Value& count) {
  Locked hold(variablesLock_);
  callCount_ = count;
}

std::vector<Value> PHPScriptFunction::inputParametersKeys() const {
  Locked hold(variablesLock_);
  return inputParametersKeys_;
}

Value PHPScriptFunction::inputParameterDefault(const Value& name) const {
  Locked hold(variablesLock_);
  const Value* found = inputParameters_.find(name);
  return found ? *found : Value();
}

std::vector<Member> PHPScriptFunction::variablesSnapshot() const {
  Locked hold(variablesLock_);
  return variables_.entries();
}

// ---- Parameters ----

Value PHPScriptFunction::returnParameterInputIdentifierValue(const Value& name, const Value& defaultValue) {
  // Without a default, the plain name is the declaration. With one, name and default travel
  // together as a parameter entry that setVariableValue records.
  if (defaultValue.isNothing()) return name;
  return Value::parameterEntry(make<ParameterEntry>(name, defaultValue));
}

void PHPScriptFunction::declareParameter(const Value& entry) {
  if (const ValueList* list = entry.asList()) {
    // Lists are flattened recursively, so nested parameter lists declare each leaf in order.
    for (const Value& item : list->items) declareParameter(item);
    return;
  }
  if (entry.isNothing()) return;
  // The parameter is defined locally as undefined, and through the inputParameter flag its key and
  // default are recorded.
  setVariableValue(entry, Value(), {.defineInContext = true, .inputParameter = true});
}

Value PHPScriptFunction::setParameters(const Value& parameters, const Value& body) {
  if (Deferred* deferred = body.asDeferred()) setScriptIndexReference(Ref<Deferred>(deferred));
  declareParameter(parameters);
  return Value::object(this);
}

Value PHPScriptFunction::setParametersNamed(const Value& name, const Value& parameters, const Value& body) {
  Value entries = parameters;
  Value bodyValue = body;
  if (parameters.isDeferred()) {
    // A deferred second argument means no parameter list was given: it is the body, and the
    // entries stay empty.
    bodyValue = parameters;
    entries = Value();
  }
  setFunctionIdentifier(name);
  setFunctionName(name);
  if (Deferred* deferred = bodyValue.asDeferred()) setScriptIndexReference(Ref<Deferred>(deferred));
  declareParameter(entries);
  return Value::object(this);
}

void PHPScriptFunction::setFunctionIdentifier(const Value& name) {
  setIdentifier(name);
  // When a class object is attached, the function also becomes a member of its dictionary under
  // the same name.
  if (PHPScriptObject* owner = classValueClass())
    owner->setDictionaryValue(name, Value::object(this), nullptr);
}

void PHPScriptFunction::setInputVariables(const Value& arguments) {
  MemberTable defaults;
  std::vector<Value> names;
  {
    Locked hold(variablesLock_);
    defaults = inputParameters_;
    // Keys and defaults are taken out under the lock. The stores below carry the inputParameter
    // flag, so each one appends its key to the list again and, for a text or reference key, drops
    // that key's recorded default.
    names = std::move(inputParametersKeys_);
    inputParametersKeys_.clear();
  }
  const ValueList* values = arguments.asList();
  const VariableStoreFlags asParameter{.defineInContext = true, .inputParameter = true};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Value* defaultValue = defaults.find(names[i]);
    // Each parameter first takes its default, or undefined, then the argument at its position
    // unless that argument is missing or nothing. Example: parameters (a, b = 2) with arguments
    // [1] give a = 1 and b = 2.
    setVariableValue(names[i], defaultValue ? *defaultValue : Value::undefined(), asParameter);
    if (values && i < values->size() && !values->items[i].isNothing()) {
      setVariableValue(names[i], values->items[i], asParameter);
    }
  }
}

// ---- Variables ----

PHPScriptFunction* PHPScriptFunction::parentForWalk() const {
  // The strong link is the same context as the weak one for functions and costs nothing to read.
  if (PHPScriptFunction* parent = parentContextStrong()) return parent;
  return nullptr;
}

Value PHPScriptFunction::lookupVariable(const Value& name) {
  // Callers hold this context's variablesLock_. A released context answers nothing.
  if (isReleased()) return Value();
  // An own value that is undefined counts as absent, so the search continues outward.
  if (const Value* own = variables_.find(name); own && !own->isUndefined()) return *own;
  Ref<PHPScriptFunction> weakParent;
  PHPScriptFunction* parent = parentForWalk();
  if (!parent) {
    // Without a strong parent, the weak one is taken and kept alive in weakParent while the
    // recursion runs.
    weakParent = parentContext();
    parent = weakParent.get();
  }
  // A context that is its own parent stops here instead of recursing forever.
  if (!parent || parent == this) return Value();
  Locked hold(parent->variablesLock_);
  Value found = parent->lookupVariable(name);
  // An undefined value found further out is reported as nothing.
  return found.isUndefined() ? Value() : found;
}

PHPScriptFunction* PHPScriptFunction::lookupContainer(const Value& name) {
  if (isReleased()) return nullptr;
  // Same walk as lookupVariable, but it returns the defining context instead of the value, or null
  // when no context defines the name.
  if (const Value* own = variables_.find(name); own && !own->isUndefined()) return this;
  Ref<PHPScriptFunction> weakParent;
  PHPScriptFunction* parent = parentForWalk();
  if (!parent) {
    weakParent = parentContext();
    parent = weakParent.get();
  }
  if (!parent || parent == this) return nullptr;
  Locked hold(parent->variablesLock_);
  return parent->lookupContainer(name);
}

Value PHPScriptFunction::getVariableValue(const Value& name) {
  const Value key = variableKey(name);
  // Names that give no key, such as lists, read as nothing without taking the lock.
  if (key.isNothing()) return Value();
  Locked hold(variablesLock_);
  return lookupVariable(key);
}

Ref<PHPScriptFunction> PHPScriptFunction::getVariableContainer(const Value& name) {
  const Value key = variableKey(name);
  if (key.isNothing()) return nullptr;
  Locked hold(variablesLock_);
  return Ref<PHPScriptFunction>(lookupContainer(key));
}

namespace {

bool namesThis(const Value& name) {
  if (name.isText()) return name.textView() == u"this";
  if (const PHPVariableReference* reference = name.asReference()) {
    // Only a plain variable reference named this is blocked; a property named this is not.
    return !reference->isProperty && reference->identifier.isTextEqualTo(u"this");
  }
  return false;
}

}  // namespace

Value PHPScriptFunction::setVariableValue(const Value& name, const Value& value, VariableStoreFlags flags) {
  // Writing this is refused, returning the integer 0, unless the store sets overrideThis as
  // resetThis does.
  if (!flags.overrideThis && namesThis(name)) return Value::integer(0);

  // Nothing becomes undefined, then texts such as {} or [] become new objects. The next steps read
  // a reference, evaluate a list and unwrap what remains, and a result that is again nothing is
  // stored as undefined.
  Value stored = convertLiteralText(value.isNothing() ? Value::undefined() : value);
  if (const PHPVariableReference* reference = stored.asReference()) stored = reference->get();
  if (stored.isList()) stored = resolveValueArray(stored);
  stored = resolveValueReferenceVariableArray(stored);
  if (stored.isNothing()) stored = Value::undefined();

  if (flags.inputParameter) {
    Locked hold(variablesLock_);
    // A parameter entry records its default, while a reference or plain text records the key and
    // drops any earlier default. The key list is appended to on each call, so a name declared
    // twice is listed twice.
    if (const ParameterEntry* entry = name.asParameterEntry()) {
      inputParametersKeys_.push_back(entry->identifier);
      inputParameters_.set(entry->identifier, entry->value);
    } else if (const PHPVariableReference* reference = name.asReference()) {
      inputParametersKeys_.push_back(reference->identifier);
      inputParameters_.erase(reference->identifier);
    } else if (name.isText()) {
      inputParametersKeys_.push_back(name);
      inputParameters_.erase(name);
    }
  }

  // A function stored through a reference is bound as a fresh copy to the target object.
  if (const PHPVariableReference* reference = name.asReference()) {
    if (PHPScriptFunction* function = stored.asFunction()) {
      Ref<PHPScriptFunction> bound = function->copyScriptFunction();
      // The copy takes the reference's object as prototype, and resetThis(nullptr) then points
      // this at that object.
      bound->setPrototype(reference->context);
      bound->resetThis(nullptr);
      stored = Value::object(std::move(bound));
    }
  }
  if (const PHPReturnResult* result = stored.asReturnResult()) stored = result->get();
  Value target = name;
  // A list name stands for its first item; an empty list names nothing.
  if (const ValueList* list = target.asList()) target = list->empty() ? Value() : list->items.front();

  if (const PHPVariableReference* reference = target.asReference()) {
    // A store through a reference goes to its target with this function as context and skips the
    // local table.
    reference->set(stored, this);
    return stored;
  }

  const Value key = variableKey(target);
  if (key.isNothing()) return stored;
  Locked hold(variablesLock_);
  if (isReleased()) return stored;
  // Where the name lives decides: defined here (or declared), stored here; defined in an enclosing
  // context, a plain function assigns there while a method (a function with a prototype) or a context
  // without parent stores locally; defined nowhere, it becomes local.
  if (!flags.defineInContext && !variables_.contains(key)) {
    // Example: a plain inner function assigns x, which its enclosing function defines.
    // lookupContainer finds the outer context, and the value is stored there with default flags. A
    // method, having a prototype, gets a local x instead.
    if (PHPScriptFunction* holder = lookupContainer(key); holder && holder != this) {
      const bool hasParent = parentForWalk() || parentContext_.get();
      if (hasParent && !prototype()) {
        holder->setVariableValue(key, stored);
        return stored;
      }
    }
  }
  variables_.set(key, stored);
  return stored;
}

Value PHPScriptFunction::setVariableValueInContext(const Value& name, const Value& value,
                                                   const Value& defineInContext, const Value& inputParameter,
                                                   const Value& overrideThis, PHPScriptObject*) {
  VariableStoreFlags flags;
  if (inputParameter.isNothing()) {
    flags.defineInContext = false;  // a definition without parameter flags assigns like an assignment
  } else {
    // When a parameter flag is given, defineInContext defaults to true, so the declaration defines
    // the name locally even when an outer context has it.
    flags.inputParameter = truthValue(inputParameter);
    flags.defineInContext = defineInContext.isNothing() ? true : truthValue(defineInContext);
  }
  flags.overrideThis = overrideThis.isNothing() ? false : truthValue(overrideThis);
  return setVariableValue(name, value, flags);
}

Value PHPScriptFunction::getDictionaryValue(const Value& key, LookupOptions options, PHPScriptObject*) {
  if (!key.isText()) return Value();
  // "parent" of a method is the level above the object the method belongs to.
  if (key.textView() == u"parent") {
    PHPScriptObject* owner = prototype();
    // This is answered before the lock is taken and without consulting the dictionary, so a member
    // named parent is never returned.
    return Value::object(owner ? owner->prototype() : nullptr);
  }
  Locked hold(containerLock_);
  if (isReleased()) return Value();
  const Value* member = dictionary_.find(key);
  if (!member) {
    // A missing member is created as undefined only when createIfNotExists is set; otherwise
    // nothing is returned.
    if (!options.createIfNotExists) return Value();
    dictionary_.set(key, Value::undefined());
    member = dictionary_.find(key);
  }
  // With returnReference, the caller gets a property reference to this key on this function rather
  // than the current value.
  if (options.returnReference) return PHPVariableReference::make(key, Ref<PHPScriptObject>(this), true);
  return *member;
}

void PHPScriptFunction::setDictionaryValue(const Value& key, const Value& value, PHPScriptObject*) {
  // When collectUnkeyedItem reports that it handled the pair, nothing else happens; keyless pairs
  // it leaves are dropped.
  if (collectUnkeyedItem(key, value)) return;
  if (key.isNothing()) return;
  Value stored = resolveValueArray(value);
  if (const PHPVariableReference* reference = stored.asReference()) stored = reference->get();
  // The value is evaluated, read through a reference and prepared before the lock is taken.
  stored = prepareSetValue(stored);
  Locked hold(containerLock_);
  if (!isReleased()) dictionary_.set(key, std::move(stored));
}

Value PHPScriptFunction::prepareSetValue(const Value& value) {
  // Literal texts are converted first, then wrappers are resolved, then any remaining return
  // result is opened and any reference read.
  return resolveVariableReturn(resolveValueReferenceVariableArray(convertLiteralText(value)));
}

// ---- Compound assignment ----

namespace {

Value firstOfList(const Value& value) {
  Value current = value;
  while (const ValueList* list = current.asList()) {
    if (list->empty()) return Value();
    current = list->items.front();
  }
  return current;
}

}  // namespace

Value PHPScriptFunction::setVariableValueAddition(const Value& target, const Value& value,
                                                  VariableStoreFlags flags, char method) {
  const Value name = firstOfList(target);
  Value current;
  if (const PHPVariableReference* reference = name.asReference()) {
    current = reference->get();
  } else if (name.isText()) {
    current = getVariableValue(name);
  }
  // The right side may still be a value list ("$x += 2 * 3"): evaluate it first.
  const Value operand = resolveValueReferenceVariableArray(value);
  Value updated;
  if (method == '.') {
    // The '.' method appends the operand's text; every other method works on numbers.
    updated = appendedText(current, operand);
  } else {
    const double left = numberOf(resolveValueReferenceVariableArray(current));
    const double right = numberOf(operand);
    double result = 0;
    // Example: current 5 with '+' and operand 3 stores 8. A method other than + - * / . stores 0.
    if (method == '+') result = left + right;
    if (method == '-') result = left - right;
    if (method == '*') result = left * right;
    if (method == '/') result = left / right;
    updated = Value::number(result);
  }
  return setVariableValue(name, updated, flags);
}

Value PHPScriptFunction::stepVariable(const Value& target, double delta) {
  const Value name = firstOfList(target);
  if (const PHPVariableReference* reference = name.asReference()) {
    Value old = reference->get();
    // Returns the value from before the step, as a postfix increment does. Through a reference,
    // the new number is written without context.
    reference->set(Value::number(numberOf(old) + delta), nullptr);
    return old;
  }
  Value old = getVariableValue(name);
  setVariableValue(name, Value::number(numberOf(old) + delta));
  return old;
}

Value PHPScriptFunction::setVariableIncrement(const Value& target) {
  return stepVariable(target, 1);
}
Value PHPScriptFunction::setVariableDecrement(const Value& target) {
  return stepVariable(target, -1);
}

// ---- Results ----

Value PHPScriptFunction::returnValueResult(const Value& value) {
  Value result = value;
  if (const PHPVariableReference* reference = result.asReference()) result = reference->get();
  if (result.isList()) result = resolveValueArray(result);
  // The result is evaluated before wrapping, so the return result holds a plain value tagged with
  // this function's interpretation.
  return Value::returnResult(PHPReturnResult::construct(result, Ref<InterpretationLink>(interpretation())));
}

Value PHPScriptFunction::getObject() const {
  return Value::object(prototype());
}

// ---- Native behaviour ----

void PHPScriptFunction::setClosure(NativeCallback callback, std::u16string_view name) {
  ClosureTable* table = closures_.get();
  // The lazy creation is checked twice: the second check under variablesLock_ keeps two concurrent
  // callers from installing two tables.
  if (!table) {
    Locked hold(variablesLock_);
    if (!closures_.get()) initLink(closures_, make<ClosureTable>().get());
    table = closures_.get();
  }
  table->set(name, std::move(callback));
}

Value PHPScriptFunction::callClosure(const ValueList& values, std::u16string_view name) {
  ClosureTable* table = closures_.get();
  if (!table) return Value();
  NativeCallback callback = table->get(name);
  // A missing table or name yields nothing. Otherwise the callback gets the arguments and this
  // function.
  return callback ? callback(values, *this) : Value();
}

bool PHPScriptFunction::hasClosure(std::u16string_view name) const {
  ClosureTable* table = closures_.get();
  return table && table->contains(name);
}

// ---- "this", classes ----

void PHPScriptFunction::resetThis(PHPScriptObject* object) {
  PHPScriptObject* owner = object ? object : prototype();
  if (!owner) return;
  PHPScriptObject* lowest = owner;
  while (PHPScriptObject* below = lowest->instanceItem()) lowest = below;
  // overrideThis is required here because setVariableValue otherwise refuses the name this.
  setVariableValue(thisName(), Value::object(lowest), {.defineInContext = true, .overrideThis = true});
  setVariableValue(selfInstanceName(), Value::object(owner), {.defineInContext = true});
}

void PHPScriptFunction::setClassValue(const Value& name, const Value& classObject) {
  ClassRegistry* registry = classes_.get();
  if (!registry) {
    Locked hold(variablesLock_);
    if (!classes_.get()) initLink(classes_, make<ClassRegistry>().get());
    registry = classes_.get();
  }
  // The class object is tagged with its name before it becomes visible in the registry.
  if (PHPScriptObject* object = classObject.asObject()) object->setClassIdentifierValue(name);
  registry->set(name, classObject);
}

Value PHPScriptFunction::setClassReference(const Value& name) {
  if (ClassRegistry* registry = classes_.get()) {
    Value found = registry->get(name);
    if (!found.isNothing()) return found;
  }
  Ref<PHPScriptFunction> parent = parentContext();
  // A name unknown here is searched for up the weak parent chain; a context that is its own parent
  // ends the search.
  if (parent && parent.get() != this) return parent->setClassReference(name);
  return Value();
}

// ---- Copies and release ----

Ref<PHPScriptFunction> PHPScriptFunction::copyScriptFunction() const {
  auto copy = make<PHPScriptFunction>();
  copy->setIsAsync(isAsync());
  // The copy shares every link target with this function and gets copies of the parameter
  // declarations below. Its function name, variables and return value start empty.
  initLink(copy->parentContext_, parentContext_.get());
  initLink(copy->parentContextStrong_, parentContextStrong_.get());
  copy->setIsArray(getIsArray());
  initLink(copy->accessFlags_, accessFlags_.get());
  initLink(copy->accessFlag_, accessFlag_.get());
  initLink(copy->prototype_, prototype_.get());
  initLink(copy->identifier_, identifier_.get());
  initLink(copy->interpretation_, interpretation_.get());
  initLink(copy->closures_, closures_.get());
  initLink(copy->classValueClass_, classValueClass_.get());
  initLink(copy->scriptIndexReference_, scriptIndexReference_.get());
  initLink(copy->classes_, classes_.get());
  Locked hold(variablesLock_);
  copy->inputParameters_ = inputParameters_;
  copy->inputParametersKeys_ = inputParametersKeys_;
  return copy;
}

void PHPScriptFunction::unset(PHPScriptObject* object) {
  PHPScriptObject* owner = object ? object : prototype();
  // Parent links are cut only when the owner is itself a function; an object owner keeps them.
  if (owner && owner->isFunction()) {
    setParentContext(nullptr);
    setParentContextStrong(nullptr);
  }
  setInterpretation(nullptr);
  setPrototype(nullptr);
  retire(classes_.exchange(nullptr));
  retire(scriptIndexReference_.exchange(nullptr));
  releaseContainers();
  Locked hold(variablesLock_);
  variables_.clear();
}

void PHPScriptFunction::unsetScriptFunction() {
  setIsAsync(false);
  setParentContext(nullptr);
  setIsArray(false);
  retire(accessFlags_.exchange(nullptr));
  retire(accessFlag_.exchange(nullptr));
  setPrototype(nullptr);
  setIdentifier(Value());
  setInterpretation(nullptr);
  retire(closures_.exchange(nullptr));
  retire(classValueClass_.exchange(nullptr));
  retire(scriptIndexReference_.exchange(nullptr));
  retire(classes_.exchange(nullptr));
  releaseContainers();
  Locked hold(variablesLock_);
  inputParameters_.clear();
  inputParametersKeys_.clear();
  variables_.clear();
}

void PHPScriptFunction::canUnset() {
  Locked hold(operationLock_);
  // Only a context that has finished executing is released, and operationLock_ keeps two releases
  // of one context apart.
  if (!completedExecution()) return;
  // The parent and the global context are read before unset, because unset clears the links they
  // come from.
  Ref<PHPScriptFunction> parent = parentContext();
  if (!parent) parent = Ref<PHPScriptFunction>(parentContextStrong());
  Ref<InterpretationLink> interpretation = getInterpretation();
  PHPScriptFunction* global = interpretation ? interpretation->globalContextFunction() : nullptr;
  unset(nullptr);
  unsetScriptFunction();
  // Release then climbs to the parent, stopping at the global context, at this context itself and
  // at a parent whose identifier contains a double underscore.
  if (!parent || parent.get() == global || parent.get() == this) return;
  const Value name = parent->identifier();
  if (name.isText() && name.textView().find(u"__") != std::u16string_view::npos) return;
  parent->canUnset();
}

void PHPScriptFunction::canUnsetAlt() {
  Locked hold(operationLock_);
  if (!completedExecution()) return;
  // A variable holding a function that has not finished blocks the release. The variables are read
  // from a snapshot.
  for (const Member& variable : variablesSnapshot()) {
    const PHPScriptFunction* function = variable.value.asFunction();
    if (function && !function->completedExecution()) return;
  }
  unset(nullptr);
  unsetScriptFunction();
}

void PHPScriptFunction::enumerateReferences(const ReferenceVisitor& visitor) const {
  PHPScriptObject::enumerateReferences(visitor);
  auto visitLink = [&](const Managed* target) {
    if (target) visitor(*target);
  };
  visitLink(functionName_.get());
  visitLink(closures_.get());
  visitLink(accessFlag_.get());
  visitLink(classes_.get());
  visitLink(classValueClass_.get());
  visitLink(scriptIndexReference_.get());
  auto visitValue = [&](const Value& value) {
    if (const Managed* managed = value.asManaged()) visitor(*managed);
  };
  Locked hold(variablesLock_);
  for (const Member& member : inputParameters_) {
    visitValue(member.key);
    visitValue(member.value);
  }
  for (const Value& key : inputParametersKeys_) visitValue(key);
  for (const Member& member : variables_) {
    visitValue(member.key);
    visitValue(member.value);
  }
  visitValue(returnResultValue_);
  visitValue(callCount_);
}

// ---- Parameter lists ----

Value collectParameters(const Value& list) {
  const ValueList* items = list.asList();
  // Lists with fewer than two items, and non-lists, come back unchanged.
  if (!items || items->size() <= 1) return list;
  auto collected = make<ValueList>();
  auto add = [&](const Value& item) {
    const PHPVariableReference* reference = item.asReference();
    collected->items.push_back(reference ? reference->get() : item);
  };
  add(items->items[0]);
  // Example: [a, [b, c], d] gives [a, b, c]. The result is the first item, then the second item
  // flattened one level; items past the second are not collected, and references are read.
  if (const ValueList* rest = items->items[1].asList()) {
    for (const Value& item : rest->items) add(item);
  } else {
    add(items->items[1]);
  }
  return Value::list(std::move(collected));
}

}  // namespace tovi::values
