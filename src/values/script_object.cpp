/*
 * Implements the script object: a map of named members kept in first-store order, or a list of
 * indexed items, plus an auxiliary list that collects unkeyed array-literal items, all guarded by
 * `containerLock_`. Reads go through `getDictionaryValue`, which answers built-in names first,
 * then applies access flags, then walks the prototype chain one level at a time. Writes go through
 * `storeMember`, which may update an inherited member where it lives. Links that are replaced are
 * parked in a retired list and only let go in `dropLinksAfterRun`. After `releaseContainers`,
 * stores are dropped and reads give nothing.
 */
#include "values/script_object.h"

#include <algorithm>
#include <cmath>

#include "values/operators.h"
#include "values/resolution.h"
#include "values/script_function.h"
#include "values/transient_values.h"
#include "values/variable_reference.h"

namespace tovi::values {

namespace {

constexpr std::u16string_view kPublic = u"public";
constexpr std::u16string_view kPrivate = u"private";
constexpr std::u16string_view kProtected = u"protected";

// Compares an access flag with a word, ignoring spaces in the flag.
bool flagIs(std::u16string_view flag, std::u16string_view word) {
  // Counts the word's units matched so far; spaces in the flag are skipped, so " pub lic" matches
  // "public", while "pub" fails at the end (3 of 6 matched) and "publicx" fails on its extra unit.
  std::size_t matched = 0;
  for (char16_t unit : flag) {
    if (unit == u' ') continue;
    if (matched == word.size() || unit != word[matched]) return false;
    ++matched;
  }
  return matched == word.size();
}

// The index a number key names, or -1 when it names none (negative counts as too large).
std::int64_t indexOf(const Value& key) {
  const double number = numberOf(key);
  // The first test also rejects NaN; the upper bound keeps the cast within int64. For example 3.7
  // gives 3, and -1 gives -1.
  if (!(number >= 0) || number >= 9.2e18) return -1;
  return static_cast<std::int64_t>(number);
}

Value memberReference(const Value& key, PHPScriptObject* object) {
  return PHPVariableReference::make(key, Ref<PHPScriptObject>(object), true);
}

}  // namespace

// ---- AccessFlagTable ----

Value AccessFlagTable::get(const Value& name) const {
  // Locks only this table; the returned flag is a copy, so callers never hold the lock.
  Locked hold(lock_);
  const Value* flag = flags_.find(name);
  return flag ? *flag : Value();
}

void AccessFlagTable::set(const Value& name, const Value& flag) {
  Locked hold(lock_);
  flags_.set(name, flag);
}

// The new table is made before the lock is taken, and only its entries are copied under the lock.
Ref<AccessFlagTable> AccessFlagTable::copy() const {
  auto table = make<AccessFlagTable>();
  Locked hold(lock_);
  table->flags_ = flags_;
  return table;
}

bool AccessFlagTable::empty() const {
  Locked hold(lock_);
  return flags_.empty();
}

void AccessFlagTable::enumerateReferences(const ReferenceVisitor& visitor) const {
  Locked hold(lock_);
  for (const Member& member : flags_) {
    if (const Managed* managed = member.key.asManaged()) visitor(*managed);
    if (const Managed* managed = member.value.asManaged()) visitor(*managed);
  }
}

// ---- Creation and identity ----

PHPScriptObject::PHPScriptObject() : isFunction_(false) {}
PHPScriptObject::PHPScriptObject(FunctionTag) : isFunction_(true) {}

PHPScriptObject::~PHPScriptObject() {
  // The class links are created on first use and owned only by this object, so they are deleted
  // here with it.
  delete classLinks_.load(std::memory_order_acquire);
}

Ref<PHPScriptObject> newScriptObject() {
  return make<PHPScriptObject>();
}

Ref<PHPScriptObject> newListObject(std::vector<Value> items) {
  auto object = make<PHPScriptObject>();
  object->setIsArray(true);
  // Each push goes through scriptArrayPush, which resolves references and keeps the object in list
  // mode.
  for (Value& item : items) object->scriptArrayPush(item);
  return object;
}

// Returns the object to an empty map: all four containers are cleared and the access-flag table is
// dropped through retire.
void PHPScriptObject::initArrays() {
  Locked hold(containerLock_);
  dictionaryKeys_.clear();
  dictionary_.clear();
  dictionaryArray_.clear();
  dictionaryAux_.clear();
  retire(accessFlags_.exchange(nullptr));
  setIsArray(false);
}

void PHPScriptObject::dropLinksAfterRun() {
  // Released only when the caller lets go of what it reached: nothing is deleted while it walks.
  Ref<PHPScriptFunction> parent = parentContextStrong_.exchange(nullptr);
  Ref<PHPScriptObject> prototype = prototype_.exchange(nullptr);
  std::vector<Ref<Managed>> retired;
  if (ClassLinks* links = classLinksIfAny()) {
    Ref<PHPScriptObject> originalClass = links->originalClass.exchange(nullptr);
    Ref<PHPScriptFunction> functionContext = links->currentFunctionContext.exchange(nullptr);
    Ref<PHPScriptObject> instanceItem = links->instanceItem.exchange(nullptr);
    Locked hold(containerLock_);
    retired.swap(links->retired);
  }
}

Ref<PHPScriptObject> PHPScriptObject::createScriptObject() {
  return newScriptObject();
}

// The closure's scope is the receiver's parent context, not the receiver, and its prototype is the
// receiver, so it reads the receiver's members as a method would.
Ref<PHPScriptFunction> PHPScriptObject::createScriptFunction(bool isAsync) {
  auto function = make<PHPScriptFunction>();
  function->setIsAsync(isAsync);
  Ref<PHPScriptFunction> scope = parentContext();
  function->construct(scope.get());
  function->setPrototype(Ref<PHPScriptObject>(this));
  return function;
}

Ref<PHPScriptFunction> PHPScriptObject::createNamedScriptFunction() {
  auto function = make<PHPScriptFunction>();
  // A function's own body is the scope of the functions defined in it; an object's scope is the
  // context it was created in.
  Ref<PHPScriptFunction> scope = getParentContext();
  function->setParentContext(scope.get());
  function->setParentContextStrong(scope);
  // The receiver is recorded as the class value class; the new function gets no prototype here.
  function->setClassValueClass(Ref<PHPScriptObject>(this));
  return function;
}

void PHPScriptObject::construct(PHPScriptFunction* context) {
  if (context) setParentContext(context);
}

Ref<InterpretationLink> PHPScriptObject::getInterpretation() const {
  // Lookup order: the object-level interpretation, then the receiver's own, then the parent
  // context's chain. A context that is its own parent ends the walk with null.
  if (InterpretationLink* link = interpretationForObject()) return Ref<InterpretationLink>(link);
  if (InterpretationLink* link = interpretation()) return Ref<InterpretationLink>(link);
  Ref<PHPScriptFunction> parent = parentContext();
  if (parent && parent.get() != this) return parent->getInterpretation();
  return nullptr;
}

Ref<PHPScriptFunction> PHPScriptObject::getParentContext() const {
  // A function is its own scope, so it returns itself; any other object returns its parent
  // context.
  if (isFunction())
    return Ref<PHPScriptFunction>(static_cast<PHPScriptFunction*>(const_cast<PHPScriptObject*>(this)));
  return parentContext();
}

Ref<PHPScriptFunction> PHPScriptObject::currentObjectFunctionContext() const {
  if (PHPScriptFunction* context = currentFunctionContext()) return Ref<PHPScriptFunction>(context);
  return parentContext();
}

// ---- Fields ----

Ref<PHPScriptFunction> PHPScriptObject::parentContext() const {
  // The parent context is held weakly through an anchor, and the strong reference that
  // retainTarget hands back is adopted rather than retained again.
  WeakAnchor* anchor = parentContext_.get();
  if (!anchor) return nullptr;
  const Managed* target = anchor->retainTarget();
  return Ref<PHPScriptFunction>::adopt(static_cast<PHPScriptFunction*>(const_cast<Managed*>(target)));
}

void PHPScriptObject::setParentContext(PHPScriptFunction* context) {
  // Stores the target's weak anchor, so this link alone does not keep the parent context alive.
  retire(parentContext_.exchange(context ? context->weakAnchor() : nullptr));
}

void PHPScriptObject::setParentContextStrong(Ref<PHPScriptFunction> context) {
  retire(parentContextStrong_.exchange(std::move(context)));
}

void PHPScriptObject::setPrototype(Ref<PHPScriptObject> prototype) {
  retire(prototype_.exchange(std::move(prototype)));
}

Value PHPScriptObject::identifier() const {
  TextBuffer* text = identifier_.get();
  return text ? Value::text(Ref<TextBuffer>(text)) : Value();
}

void PHPScriptObject::setIdentifier(const Value& identifier) {
  Ref<TextBuffer> text;
  // Text keeps its buffer, a number is turned into its text, and any other value clears the
  // identifier.
  if (identifier.isText()) {
    text = identifier.exactTextBuffer();
  } else if (identifier.isNumber()) {
    text = make<TextBuffer>(textOf(identifier));
  }
  retire(identifier_.exchange(std::move(text)));
}

void PHPScriptObject::setInterpretation(Ref<InterpretationLink> interpretation) {
  // Skips the exchange and retire when the link is unchanged.
  if (interpretation_.get() == interpretation.get()) return;
  retire(interpretation_.exchange(std::move(interpretation)));
}

void PHPScriptObject::setInterpretationForObject(Ref<InterpretationLink> interpretation) {
  // The engine sets it on every object that becomes a context; most calls change nothing.
  if (interpretationForObject_.get() == interpretation.get()) return;
  retire(interpretationForObject_.exchange(std::move(interpretation)));
}

PHPScriptObject::ClassLinks& PHPScriptObject::classLinks() const {
  // Lazy, lock-free creation: when two threads race, the loser of the compare-exchange deletes its
  // own block and uses the winner's, which compare_exchange_strong has loaded into links.
  ClassLinks* links = classLinks_.load(std::memory_order_acquire);
  if (links) return *links;
  auto* created = new ClassLinks();
  if (classLinks_.compare_exchange_strong(links, created, std::memory_order_acq_rel)) return *created;
  delete created;
  return *links;
}

Value PHPScriptObject::classIdentifierValue() const {
  ClassLinks* links = classLinksIfAny();
  TextBuffer* text = links ? links->classIdentifierValue.get() : nullptr;
  return text ? Value::text(Ref<TextBuffer>(text)) : Value();
}

void PHPScriptObject::setClassIdentifierValue(const Value& name) {
  // Any non-text name clears the stored class identifier.
  Ref<TextBuffer> text = name.isText() ? name.exactTextBuffer() : nullptr;
  retire(classLinks().classIdentifierValue.exchange(std::move(text)));
}

PHPScriptObject* PHPScriptObject::originalClass() const noexcept {
  ClassLinks* links = classLinksIfAny();
  return links ? links->originalClass.get() : nullptr;
}

void PHPScriptObject::setOriginalClass(Ref<PHPScriptObject> classObject) {
  retire(classLinks().originalClass.exchange(std::move(classObject)));
}

PHPScriptFunction* PHPScriptObject::currentFunctionContext() const noexcept {
  ClassLinks* links = classLinksIfAny();
  return links ? links->currentFunctionContext.get() : nullptr;
}

void PHPScriptObject::setCurrentFunctionContext(Ref<PHPScriptFunction> context) {
  retire(classLinks().currentFunctionContext.exchange(std::move(context)));
}

PHPScriptObject* PHPScriptObject::instanceItem() const noexcept {
  ClassLinks* links = classLinksIfAny();
  return links ? links->instanceItem.get() : nullptr;
}

void PHPScriptObject::setInstanceItem(Ref<PHPScriptObject> item) {
  retire(classLinks().instanceItem.exchange(std::move(item)));
}

AccessFlagTable& PHPScriptObject::accessFlags() const {
  // Double-checked creation: the fast path reads without the lock, and the table is created only
  // after a second check under containerLock_.
  AccessFlagTable* table = accessFlags_.get();
  if (table) return *table;
  Locked hold(containerLock_);
  if (!accessFlags_.get()) {
    Ref<AccessFlagTable> previous = accessFlags_.exchange(make<AccessFlagTable>());
    (void)previous;  // null: checked under the lock
  }
  return *accessFlags_.get();
}

// Keeps a replaced link alive in the retired list, so readers still using the old target do not
// see it freed; dropLinksAfterRun releases the list.
void PHPScriptObject::retireManaged(Ref<Managed> old) {
  ClassLinks& links = classLinks();
  Locked hold(containerLock_);
  links.retired.push_back(std::move(old));
}

void PHPScriptObject::releaseContainers() {
  Locked hold(containerLock_);
  // Set under the same lock that every store takes before checking isReleased, so no store can
  // land after the containers are cleared.
  released_.store(true, std::memory_order_release);
  dictionaryKeys_.clear();
  dictionary_.clear();
  dictionaryArray_.clear();
  dictionaryAux_.clear();
}

// ---- Members ----

Value PHPScriptObject::valueAtIndexLocked(const Value& key) const {
  // The caller holds containerLock_. An index out of range, or a key that names no index, gives
  // undefined rather than nothing.
  const std::int64_t index = indexOf(key);
  if (index < 0 || static_cast<std::size_t>(index) >= dictionaryArray_.size()) return Value::undefined();
  return dictionaryArray_[static_cast<std::size_t>(index)];
}

// Returns nothing when the name is absent everywhere and undefined when access is refused, which
// lets the parent walk below tell the two apart.
Value PHPScriptObject::getDictionaryValue(const Value& key, LookupOptions options, PHPScriptObject* context) {
  Locked hold(containerLock_);
  if (isReleased()) return Value();

  const bool isList = getIsArray();
  if (key.isNumber() && isList) {
    // On a list a number key never reaches the name handling below, so "length" and the other
    // built-in names apply only to text keys.
    if (options.returnReference) return memberReference(key, this);
    return valueAtIndexLocked(key);
  }
  Value numberName;
  // On a map, number keys are looked up by their text form, so 2 and "2" name the same member.
  const Value& name = key.isNumber() ? (numberName = makeIntoString(key)) : key;
  if (name.isText()) {
    const std::u16string_view text = name.textView();
    if (text == u"is_array") return Value::text(isList ? u"true" : u"false");
    if (text == u"length") {
      return Value::integer(static_cast<std::int64_t>(isList ? dictionaryArray_.size() : dictionary_.size()));
    }
    if (!isList && text == u"parent") {
      PHPScriptObject* level = prototype();
      // A function's prototype is the object it belongs to, so "parent" skips one more level and
      // answers that object's parent level.
      if (isFunction() && level) level = level->prototype();
      return Value::object(level);
    }
  }

  if (const Value* member = dictionary_.find(name)) {
    if (options.returnReference) return memberReference(name, this);
    // Access control. The flag defaults to "public"; a function member carries its own flag, and a
    // function without one is visible from everywhere.
    Value flag;
    bool flagAbsent = false;
    if (const PHPScriptFunction* function = member->asFunction()) {
      flag = function->accessFlag();
      flagAbsent = flag.isNothing();
    } else if (hasAccessFlags()) {
      flag = accessFlags().get(name);
    }
    const std::u16string_view flagText = flag.isText() ? flag.textView() : kPublic;
    if (flagAbsent || flagIs(flagText, kPublic)) return *member;
    // The viewpoint is the object that owns the running method.
    PHPScriptObject* viewpoint = context ? context : this;
    // A method's viewpoint is the object it belongs to; related is true when either object lies on
    // the other's prototype chain, which includes viewpoint == this.
    if (viewpoint->isFunction()) viewpoint = viewpoint->prototype();
    const bool related = viewpoint && viewpoint->isPrototypeOf(this);
    // Private needs only relatedness; protected also admits relatedness, and any other flag text
    // is visible only from this object itself.
    if (flagIs(flagText, kPrivate)) return related ? *member : Value::undefined();
    if (viewpoint == this || (flagIs(flagText, kProtected) && related)) return *member;
    return Value::undefined();
  }

  // Gives a reference to this level without walking the parents or storing a member.
  if (options.createIfNotExists && options.returnReference) return memberReference(name, this);

  if (PHPScriptObject* parentLevel = prototype()) {
    // A private member of a parent level is never seen through the walk from below.
    if (parentLevel->hasAccessFlags() && parentLevel->accessFlags().get(name).isTextEqualTo(kPrivate)) {
      return Value::undefined();
    }
    // containerLock_ of this level is still held during the recursive call, so locks are always
    // taken from child to parent.
    Value found = parentLevel->getDictionaryValue(
        name, {.returnReference = options.returnReference, .createIfNotExists = false}, context);
    if (!found.isNothing()) return found;
  }

  if (options.createIfNotExists) {
    // The walk found nothing on any level, so the member is created here as undefined.
    dictionary_.set(name, Value::undefined());
    return options.returnReference ? memberReference(name, this) : Value::undefined();
  }
  return Value();
}

bool PHPScriptObject::collectUnkeyedItem(const Value& key, const Value& value) {
  // A nothing value marks an unkeyed array-literal item. The call returns true whenever it
  // consumed the pair, even when the item resolved to nothing and was dropped.
  if (!value.isNothing()) return false;
  // An item of an array literal without key: the key operand is the item.
  Value item = resolveValueReferenceVariableArray(key);
  if (item.isNothing()) return true;
  Locked hold(containerLock_);
  if (!isReleased()) dictionaryAux_.push_back(std::move(item));
  return true;
}

void PHPScriptObject::setDictionaryValue(const Value& key, const Value& value, PHPScriptObject* context) {
  storeMember(key, value, context, MemberStore::assign);
}

bool PHPScriptObject::holdsOwnMember(const Value& name) const {
  Locked hold(containerLock_);
  return !isReleased() && dictionary_.contains(name);
}

void PHPScriptObject::storeMember(const Value& key, const Value& value, PHPScriptObject* context,
                                  MemberStore store) {
  if (PHPScriptFunction* function = value.asFunction()) {
    // A function stored without a name takes the member's name, using the identifier of a key that
    // is a reference.
    if (function->identifier().isNothing()) {
      function->setIdentifier(key.isReference() ? key.asReference()->identifier : key);
    }
  }
  if (collectUnkeyedItem(key, value)) return;

  const Value resolvedKey = resolveValueArray(resolveValueReferenceVariableArray(key));

  // List writes need a number key and list mode; any other key turns the object into a map below.
  if (resolvedKey.isNumber() && getIsArray()) {
    Value item = resolveVariableReturn(resolveValueArray(value));
    const std::int64_t index = indexOf(resolvedKey);
    Locked hold(containerLock_);
    // An index of -1, such as from a negative key, drops the write silently.
    if (index < 0 || isReleased()) return;
    const auto position = static_cast<std::size_t>(index);
    // Past the end the list grows with undefined items up to the index.
    if (position >= dictionaryArray_.size()) dictionaryArray_.resize(position + 1, Value::undefined());
    dictionaryArray_[position] = std::move(item);
    return;
  }

  // An inherited member that has a value is updated where it lives; a function replacing a function is
  // stored here instead (a subclass overriding a method). A member this level holds itself stays here,
  // where reads find it first, and a definition always makes the member this level's own.
  PHPScriptObject* parentLevel = prototype();
  // holdsOwnMember takes containerLock_ by itself; it is not held yet at this point.
  if (parentLevel && store == MemberStore::assign && !holdsOwnMember(resolvedKey)) {
    Value found = parentLevel->getDictionaryValue(
        resolvedKey, {.returnReference = true, .createIfNotExists = false}, context);
    // Access control applies to this lookup: a refused inherited member comes back as undefined
    // rather than as a reference, so the store lands on this level.
    if (const PHPVariableReference* inherited = found.asReference()) {
      const Value current = inherited->get(context);
      if (!current.isUndefinedOrNothing() && !(current.isFunction() && value.isFunction())) {
        inherited->set(value, context);
        return;
      }
    }
  }

  // References and return results are resolved to their values, and literal text such as "{}" is
  // converted before storing.
  Value stored = resolveValueArray(value);
  if (const PHPVariableReference* reference = stored.asReference()) stored = reference->get(context);
  if (const PHPReturnResult* result = stored.asReturnResult()) stored = result->get();
  stored = convertLiteralText(stored);

  Value storeKey = resolvedKey;
  // With no key, an object value is stored under its own identifier.
  if (storeKey.isNothing() && stored.isObject()) storeKey = stored.asObject()->identifier();
  if (storeKey.isNothing()) return;  // nothing to store under

  Locked hold(containerLock_);
  if (isReleased()) return;
  // Any keyed store switches the object to map mode; key order records first insertion only,
  // assuming add ignores duplicates.
  setIsArray(false);
  dictionaryKeys_.add(storeKey);
  dictionary_.set(storeKey, std::move(stored));
}

// Raw store: no function naming, no inherited update, no key-order entry and no change of mode.
void PHPScriptObject::setDictionaryValue(const Value& key, const Value& value) {
  if (collectUnkeyedItem(key, value)) return;
  if (key.isNothing()) return;
  Value stored = resolveValueReferenceVariableArray(value);
  Locked hold(containerLock_);
  if (!isReleased()) dictionary_.set(key, std::move(stored));
}

void PHPScriptObject::addDictionaryKeysItem(const Value& key) {
  if (key.isNothing()) return;
  Locked hold(containerLock_);
  if (!isReleased()) dictionaryKeys_.add(key);
}

Value PHPScriptObject::getArrayValueContext(const Value& key, bool returnReference,
                                            PHPScriptObject* context) {
  Value name = key;
  if (const PHPVariableReference* reference = name.asReference()) name = reference->get(context);
  // The key may arrive as a reference or a list; both are reduced to a plain name before the
  // lookup.
  if (name.isList()) name = resolveValueArray(name);
  name = parseInputVariable(name);
  Value result =
      getDictionaryValue(name, {.returnReference = returnReference, .createIfNotExists = true}, context);
  // A function read as a member has its "this" rebound to the receiver.
  if (PHPScriptFunction* function = result.asFunction()) function->resetThis(this);
  return result;
}

Value PHPScriptObject::getArrayValueContextReference(const Value& key, bool returnReference) {
  Value result = getArrayValueContext(key, returnReference, nullptr);
  // Marks the reference to ignore the context it is later set with.
  if (PHPVariableReference* reference = result.asReference()) reference->ignoreSetContext = true;
  return result;
}

Value PHPScriptObject::setPropertyReference(const Value& name) {
  return memberReference(name, this);
}

Value PHPScriptObject::setVariableReference(const Value& name, bool ignore, bool defineInContext) {
  return PHPVariableReference::make(makeIntoString(name), Ref<PHPScriptObject>(this), false, defineInContext,
                                    ignore);
}

Value PHPScriptObject::setVariableReferenceIgnore(const Value& name, bool ignore) {
  return setVariableReference(name, ignore, false);
}

Value PHPScriptObject::setVariableValueInContext(const Value& name, const Value& value, const Value&,
                                                 const Value&, const Value&, PHPScriptObject* context) {
  // A property declaration in a class body: the member belongs to this class, never to the class it
  // extends, whose instances keep their own default.
  storeMember(name, value.isNothing() ? Value::undefined() : value, context, MemberStore::define);
  return setVariableReference(name);
}

// Reads only this object's own storage: no prototype walk, no access flags and no built-in names.
Value PHPScriptObject::getVariableValue(const Value& key) {
  Locked hold(containerLock_);
  if (getIsArray()) {
    const std::int64_t index = indexOf(key);
    if (index < 0 || static_cast<std::size_t>(index) >= dictionaryArray_.size()) return Value();
    return dictionaryArray_[static_cast<std::size_t>(index)];
  }
  const Value* member = dictionary_.find(key);
  return member ? *member : Value();
}

Value PHPScriptObject::setVariableValue(const Value& name, const Value& value, VariableStoreFlags) {
  // A reference target is set with the receiver as context. The value is returned as given,
  // without the resolution the store applies.
  if (const PHPVariableReference* reference = name.asReference()) {
    reference->set(value, this);
  } else {
    setDictionaryValue(name, value, nullptr);
  }
  return value;
}

Value PHPScriptObject::getKeys() const {
  // A list has no keys and answers nothing.
  if (getIsArray()) return Value();
  return makeList(keysSnapshot());
}

Value PHPScriptObject::getDictionaryValues() const {
  Locked hold(containerLock_);
  if (getIsArray()) return makeList(dictionaryArray_);
  std::vector<Value> values;
  values.reserve(dictionaryKeys_.size());
  // Values follow first-store order; a key whose member is gone is skipped.
  for (const Value& key : dictionaryKeys_.keys()) {
    if (const Value* member = dictionary_.find(key)) values.push_back(*member);
  }
  return makeList(std::move(values));
}

void PHPScriptObject::deleteProperty(const Value& key) {
  Locked hold(containerLock_);
  if (getIsArray()) {
    const std::int64_t index = indexOf(key);
    if (index >= 0 && static_cast<std::size_t>(index) < dictionaryArray_.size()) {
      // Erasing shifts later items down one index.
      dictionaryArray_.erase(dictionaryArray_.begin() + index);
    }
    return;
  }
  // Keys are compared by text, so the number 1 removes the key-order entry "1". Only the latest
  // match is removed, and the member is then erased by the key as given.
  const std::u16string text = textOf(key);
  const std::vector<Value>& keys = dictionaryKeys_.keys();
  for (std::size_t i = keys.size(); i-- > 0;) {
    if (textOf(keys[i]) == text) {
      dictionaryKeys_.removeAt(i);
      break;
    }
  }
  dictionary_.erase(key);
}

void PHPScriptObject::deletePropertyReference(const Value& value) {
  Value target = value;
  // Nested lists are unwrapped through their first item; an empty list ends the call without
  // deleting anything.
  while (const ValueList* list = target.asList()) {
    if (list->empty()) return;
    target = list->items.front();
  }
  if (const PHPVariableReference* reference = target.asReference()) {
    if (reference->context) reference->context->deleteProperty(reference->identifier);
  }
}

void PHPScriptObject::removeItem(const Value& value) {
  Locked hold(containerLock_);
  if (getIsArray()) {
    // Removes every item equal to the value, not only the first.
    std::erase_if(dictionaryArray_, [&](const Value& item) { return sameValue(item, value); });
  } else {
    dictionary_.eraseIf([&](const Value& member) { return sameValue(member, value); });
  }
}

void PHPScriptObject::setAccessFlag(const Value& flag, const Value& property) {
  // A reference puts the flag in the table under its identifier, a function carries the flag
  // itself, and any other property is ignored.
  if (const PHPVariableReference* reference = property.asReference()) {
    accessFlags().set(reference->identifier, flag);
  } else if (PHPScriptFunction* function = property.asFunction()) {
    function->setFunctionAccessFlag(flag);
  }
}

Value PHPScriptObject::rawMember(const Value& key) const {
  Locked hold(containerLock_);
  const Value* member = dictionary_.find(key);
  return member ? *member : Value();
}

bool PHPScriptObject::eraseRawMember(const Value& key) {
  Locked hold(containerLock_);
  return dictionary_.erase(key);
}

std::vector<Member> PHPScriptObject::membersSnapshot() const {
  Locked hold(containerLock_);
  return dictionary_.entries();
}

std::vector<Value> PHPScriptObject::itemsSnapshot() const {
  Locked hold(containerLock_);
  return dictionaryArray_;
}

std::vector<Value> PHPScriptObject::keysSnapshot() const {
  Locked hold(containerLock_);
  return dictionaryKeys_.keys();
}

std::vector<Value> PHPScriptObject::auxSnapshot() const {
  Locked hold(containerLock_);
  return dictionaryAux_;
}

std::size_t PHPScriptObject::itemCount() const {
  Locked hold(containerLock_);
  return dictionaryArray_.size();
}

std::size_t PHPScriptObject::memberCount() const {
  Locked hold(containerLock_);
  return dictionary_.size();
}

// ---- Lists ----

void PHPScriptObject::scriptArrayPush(const Value& value) {
  // The value is resolved before the lock is taken, as every store here does.
  Value item = resolveValueReferenceVariableArray(value);
  Locked hold(containerLock_);
  if (isReleased()) return;
  dictionaryArray_.push_back(std::move(item));
  // A push always switches the object to list mode; unshift does not change the mode.
  setIsArray(true);
}

void PHPScriptObject::scriptArrayUnshift(const Value& value) {
  Value item = resolveValueReferenceVariableArray(value);
  Locked hold(containerLock_);
  if (isReleased()) return;
  dictionaryArray_.insert(dictionaryArray_.begin(), std::move(item));
}

Value PHPScriptObject::scriptArrayShift() {
  Locked hold(containerLock_);
  if (dictionaryArray_.empty()) return Value::undefined();
  Value last = std::move(dictionaryArray_.back());
  dictionaryArray_.pop_back();
  return last;
}

Value PHPScriptObject::scriptArrayPop() {
  Locked hold(containerLock_);
  if (dictionaryArray_.empty()) return Value::undefined();
  Value first = std::move(dictionaryArray_.front());
  dictionaryArray_.erase(dictionaryArray_.begin());
  return first;
}

namespace {

// [first, last, ..., second] back to [first, second, ..., last].
template <typename T>
void restoreSourceOrder(std::vector<T>& collected) {
  // For example [a, d, c, b] becomes [a, b, c, d]; with two items or fewer the order is left as it
  // is.
  if (collected.size() > 2) std::reverse(collected.begin() + 1, collected.end());
}

}  // namespace

Value PHPScriptObject::reverseArray() {
  Locked hold(containerLock_);
  // Only one source is reordered, in priority order: auxiliary items, then list items, then map
  // keys.
  if (!dictionaryAux_.empty()) {
    for (Value& item : dictionaryAux_) {
      // Each "[]" item is replaced with its converted literal before it is copied.
      if (item.isTextEqualTo(u"[]")) item = convertLiteralText(item);
    }
    // The first aux item is consumed; the others are copied and stay behind in aux.
    std::vector<Value> items;
    items.reserve(dictionaryAux_.size());
    items.push_back(std::move(dictionaryAux_.front()));
    dictionaryAux_.erase(dictionaryAux_.begin());
    // For example, aux [a, d, c, b] yields the list [a, b, c, d] and leaves [d, c, b] in aux.
    items.insert(items.end(), dictionaryAux_.rbegin(), dictionaryAux_.rend());
    dictionaryArray_ = std::move(items);
    setIsArray(true);
  } else if (!dictionaryArray_.empty()) {
    restoreSourceOrder(dictionaryArray_);
  } else if (!dictionaryKeys_.empty()) {
    std::vector<Value> keys = dictionaryKeys_.keys();
    restoreSourceOrder(keys);
    dictionaryKeys_.assign(std::move(keys));
  }
  // When only map keys were reordered, this returns the list items unchanged, which may be an
  // empty list.
  return makeList(dictionaryArray_);
}

void PHPScriptObject::scriptPushArray(const Value& target, const Value& item) {
  Value collection = resolveVariableReturn(target);
  // "$l[] = x" on a name that holds nothing makes it a new list first, as "$l = [];" would.
  if (collection.isUndefinedOrNothing()) {
    // Only a reference target can be given a new list; for any other target holding nothing the
    // push does nothing.
    if (const PHPVariableReference* reference = target.asReference()) {
      collection = Value::object(newListObject());
      reference->set(collection, this);
    }
  }
  // Any object receives the push, and this switches it to list mode.
  if (PHPScriptObject* object = collection.asObject()) object->scriptArrayPush(item);
}

// ---- Prototypes and copies ----

bool PHPScriptObject::isPrototypeOf(const PHPScriptObject* other) const noexcept {
  if (!other) return false;
  // Checks both directions: true when other lies on this object's prototype chain or this lies on
  // other's, and always true when both are the same object.
  for (const PHPScriptObject* level = this; level; level = level->prototype()) {
    if (level == other) return true;
  }
  for (const PHPScriptObject* level = other; level; level = level->prototype()) {
    if (level == this) return true;
  }
  return false;
}

Ref<PHPScriptObject> PHPScriptObject::copyScriptObject() const {
  auto copy = make<PHPScriptObject>();
  {
    // Prototype, parent context and class links are not copied; the copy starts detached from
    // them.
    Locked hold(containerLock_);
    copy->setIsArray(getIsArray());
    copy->dictionaryKeys_ = dictionaryKeys_;
    copy->dictionary_ = dictionary_;
    copy->dictionaryArray_ = dictionaryArray_;
    copy->dictionaryAux_ = dictionaryAux_;
  }
  if (AccessFlagTable* flags = accessFlags_.get()) {
    // The copy is new, so its table slot is empty and the exchanged-out value is null.
    Ref<AccessFlagTable> none = copy->accessFlags_.exchange(flags->copy());
  }
  copy->setIdentifier(identifier());
  // getInterpretation may come from the parent chain, so the copy keeps it even without a parent
  // context.
  copy->setInterpretation(getInterpretation());
  return copy;
}

Value PHPScriptObject::cloneObject(const Value& value) {
  Value source = value;
  // Values that are neither a function nor an object are returned as they are, with no copy.
  if (const PHPVariableReference* reference = source.asReference()) source = reference->get();
  source = parseInputVariable(source);
  Ref<PHPScriptObject> copy;
  if (PHPScriptFunction* function = source.asFunction()) {
    copy = function->copyScriptFunction();
  } else if (PHPScriptObject* object = source.asObject()) {
    copy = object->copyScriptObject();
  } else {
    return source;
  }
  // The receiver's interpretation links overwrite the ones the copy took from its source.
  copy->setInterpretation(Ref<InterpretationLink>(interpretation()));
  copy->setInterpretationForObject(Ref<InterpretationLink>(interpretationForObject()));
  if (!copy->isFunction() && !copy->getIsArray()) {
    // Methods of a copied map are rebound to the copy, their scope being the current context.
    Ref<PHPScriptFunction> scope = getParentContext();
    for (const Member& member : copy->membersSnapshot()) {
      PHPScriptFunction* method = member.value.asFunction();
      if (!method) continue;
      Ref<PHPScriptFunction> bound = method->copyScriptFunction();
      // Each method is copied rather than shared, so binding it to the copy leaves the source
      // object's methods unchanged.
      bound->setPrototype(copy);
      bound->setParentContext(scope.get());
      bound->setParentContextStrong(scope);
      Locked hold(copy->containerLock_);
      copy->dictionary_.set(member.key, Value::object(std::move(bound)));
    }
  }
  return Value::object(std::move(copy));
}

// ---- Memory ----

void PHPScriptObject::enumerateReferences(const ReferenceVisitor& visitor) const {
  // Only managed targets are reported; the weak parent-context anchor is not visited, so that link
  // does not keep its target alive.
  auto visitValue = [&](const Value& value) {
    if (const Managed* managed = value.asManaged()) visitor(*managed);
  };
  auto visitLink = [&](const Managed* target) {
    if (target) visitor(*target);
  };
  visitLink(parentContextStrong_.get());
  visitLink(prototype_.get());
  visitLink(identifier_.get());
  visitLink(interpretation_.get());
  visitLink(interpretationForObject_.get());
  visitLink(accessFlags_.get());
  if (ClassLinks* links = classLinksIfAny()) {
    visitLink(links->classIdentifierValue.get());
    visitLink(links->originalClass.get());
    visitLink(links->currentFunctionContext.get());
    visitLink(links->instanceItem.get());
  }
  // The retired list and the containers change only under containerLock_, so they are read under
  // it.
  Locked hold(containerLock_);
  if (ClassLinks* links = classLinksIfAny()) {
    for (const Ref<Managed>& retired : links->retired) visitor(*retired);
  }
  for (const Value& key : dictionaryKeys_.keys()) visitValue(key);
  for (const Member& member : dictionary_) {
    visitValue(member.key);
    visitValue(member.value);
  }
  for (const Value& item : dictionaryArray_) visitValue(item);
  for (const Value& item : dictionaryAux_) visitValue(item);
}

}  // namespace tovi::values
