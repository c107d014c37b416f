#pragma once
// `PHPScriptObject`: the one object class of the script language. A map object keeps members in
// `dictionary` with their first-store order in `dictionaryKeys`; a list object keeps items in
// `dictionaryArray`. Objects carry a prototype chain (parent class levels, the owner of a method),
// access flags per member, an identifier, a weak link to the context that created them and their
// interpretation. Functions and native objects derive from it.
//
// Locks. `containerLock` guards the containers (members, key order, items, unkeyed literal items,
// retired links); a lookup holds it for its whole walk and takes the prototype's lock while holding
// the receiver's (always upwards, so no cycle). Values are resolved before the lock is taken, so no
// other object's lock is ever taken under it except the prototypes'. `operationLock` is the engine's
// lock of an object used as the context of an operation.

#include <atomic>
#include <memory>
#include <vector>

#include "values/atomic_link.h"
#include "values/interpretation_link.h"
#include "values/member_table.h"
#include "values/recursive_lock.h"
#include "values/value.h"
#include "values/weak_ref.h"

namespace tovi::values {

class PHPScriptFunction;

// Options of a member lookup (`getDictionaryValue`).
struct LookupOptions {
  bool returnReference = false;   // return a reference to the member instead of its value
  bool createIfNotExists = true;  // a missing member is created as undefined (key order untouched)
};

// Flags of a variable store (`setVariableValue`).
struct VariableStoreFlags {
  bool defineInContext = false;  // define in the receiver instead of assigning where the name lives
  bool inputParameter = false;   // also declare the name as a parameter
  bool overrideThis = false;     // allow a store to "this"
};

// Access flags of members ("public", "private", "protected"); shared between a function and its
// copies, so it has its own lock.
class AccessFlagTable final : public Managed {
 public:
  Value get(const Value& name) const;
  void set(const Value& name, const Value& flag);
  Ref<AccessFlagTable> copy() const;
  bool empty() const;
  void enumerateReferences(const ReferenceVisitor& visitor) const override;

 private:
  mutable RecursiveLock lock_;
  MemberTable flags_;
};

class PHPScriptObject : public WeaklyReferenced {
 public:
  PHPScriptObject();
  ~PHPScriptObject() override;

  bool isFunction() const noexcept { return isFunction_; }
  // A released object (after `unset`) has no containers any more: it stores and finds nothing.
  bool isReleased() const noexcept { return released_.load(std::memory_order_acquire); }

  // ---- Creation and identity ----

  // Empties every container and makes the object a map object.
  virtual void initArrays();
  // Drops the links to other objects (prototype, the strong parent context, the class links) and the
  // targets kept for readers: the end of a finished run, when no reader is left.
  void dropLinksAfterRun();
  // A new empty map object; the function form also links it to the creating context.
  virtual Ref<PHPScriptObject> createScriptObject();
  // A new function owned by this object (prototype = receiver); the function form makes a closure.
  virtual Ref<PHPScriptFunction> createScriptFunction(bool isAsync);
  // A new named function defined in this object: the receiver's parent context is its scope.
  Ref<PHPScriptFunction> createNamedScriptFunction();
  // Links the object to the context it was created in (or keeps its own parent context).
  virtual void construct(PHPScriptFunction* context);

  Ref<InterpretationLink> getInterpretation() const;
  // The receiver itself for a function, else its parent context.
  Ref<PHPScriptFunction> getParentContext() const;
  Ref<PHPScriptFunction> currentObjectFunctionContext() const;

  // ---- Fields ----

  bool getIsArray() const noexcept { return isArray_.load(std::memory_order_relaxed); }
  void setIsArray(bool isArray) noexcept { isArray_.store(isArray, std::memory_order_relaxed); }
  Ref<PHPScriptFunction> parentContext() const;  // weak link, null once the context is gone
  void setParentContext(PHPScriptFunction* context);
  PHPScriptFunction* parentContextStrong() const noexcept { return parentContextStrong_.get(); }
  void setParentContextStrong(Ref<PHPScriptFunction> context);
  PHPScriptObject* prototype() const noexcept { return prototype_.get(); }
  void setPrototype(Ref<PHPScriptObject> prototype);
  Value identifier() const;  // text or nothing
  void setIdentifier(const Value& identifier);
  InterpretationLink* interpretation() const noexcept { return interpretation_.get(); }
  void setInterpretation(Ref<InterpretationLink> interpretation);
  InterpretationLink* interpretationForObject() const noexcept { return interpretationForObject_.get(); }
  void setInterpretationForObject(Ref<InterpretationLink> interpretation);
  Value classIdentifierValue() const;
  void setClassIdentifierValue(const Value& name);
  PHPScriptObject* originalClass() const noexcept;
  void setOriginalClass(Ref<PHPScriptObject> classObject);
  PHPScriptFunction* currentFunctionContext() const noexcept;
  void setCurrentFunctionContext(Ref<PHPScriptFunction> context);
  PHPScriptObject* instanceItem() const noexcept;
  void setInstanceItem(Ref<PHPScriptObject> item);
  // The access flag table, made on first use.
  AccessFlagTable& accessFlags() const;
  bool hasAccessFlags() const noexcept { return accessFlags_.get() != nullptr; }

  RecursiveLock& containerLock() const noexcept { return containerLock_; }
  RecursiveLock& operationLock() const noexcept { return operationLock_; }

  // ---- Members ----

  // Member lookup: the value, a reference to the member, undefined (hidden or created) or nothing.
  virtual Value getDictionaryValue(const Value& key, LookupOptions options = {},
                                   PHPScriptObject* context = nullptr);
  // Keyed store with key order, write-through to inherited members this level does not hold itself and
  // literal conversion; with no value, the key is an unkeyed array-literal item.
  virtual void setDictionaryValue(const Value& key, const Value& value, PHPScriptObject* context);
  // Raw store: the resolved value under the key unchanged, without key order and without changing
  // isArray (native objects register their functions this way).
  void setDictionaryValue(const Value& key, const Value& value);
  void addDictionaryKeysItem(const Value& key);
  // Member access with brackets or the arrow.
  Value getArrayValueContext(const Value& key, bool returnReference, PHPScriptObject* context);
  // Member access as the target of an assignment: a reference that "set_context" keeps.
  Value getArrayValueContextReference(const Value& key, bool returnReference = true);
  Value setPropertyReference(const Value& name);
  Value setVariableReference(const Value& name, bool ignore = false, bool defineInContext = false);
  Value setVariableReferenceIgnore(const Value& name, bool ignore = true);
  // A variable definition with this object as the current context (a class body): stores a member and
  // returns a variable reference to it. The arguments are the raw operands (nothing when absent).
  virtual Value setVariableValueInContext(const Value& name, const Value& value, const Value& defineInContext,
                                          const Value& inputParameter, const Value& overrideThis,
                                          PHPScriptObject* context);
  // Object form: the item at the key's index of a list object, the raw member of a map object.
  virtual Value getVariableValue(const Value& key);
  // Object form (a variable stored on a plain object): a keyed member store. Functions override it
  // with the context chain rules.
  virtual Value setVariableValue(const Value& name, const Value& value, VariableStoreFlags flags = {});
  // Key order for a map object, nothing for a list object.
  Value getKeys() const;
  // The items of a list object (a new list object of them), or the members named by key order.
  Value getDictionaryValues() const;
  void deleteProperty(const Value& key);
  void deletePropertyReference(const Value& value);
  void removeItem(const Value& value);
  void setAccessFlag(const Value& flag, const Value& property);

  // Raw container access for native code (the built-ins that bypass key order) and iteration.
  Value rawMember(const Value& key) const;  // nothing when missing
  bool eraseRawMember(const Value& key);
  std::vector<Member> membersSnapshot() const;
  std::vector<Value> itemsSnapshot() const;
  std::vector<Value> keysSnapshot() const;
  std::vector<Value> auxSnapshot() const;
  std::size_t itemCount() const;
  std::size_t memberCount() const;

  // ---- Lists ----

  void scriptArrayPush(const Value& value);
  void scriptArrayUnshift(const Value& value);
  // Removes and returns the LAST item; undefined when empty.
  Value scriptArrayShift();
  // Removes and returns the FIRST item; undefined when empty.
  Value scriptArrayPop();
  // Finishes an array literal collected as [first, last, ..., second]; returns the items.
  Value reverseArray();
  // "$a[]= value": the target is resolved and the item pushed into it.
  void scriptPushArray(const Value& target, const Value& item);

  // ---- Prototypes and copies ----

  // True when other is the receiver, lies on the receiver's prototype chain, or the receiver on other's.
  bool isPrototypeOf(const PHPScriptObject* other) const noexcept;
  Ref<PHPScriptObject> copyScriptObject() const;
  // The spread operators "{..." and "[...".
  Value cloneObject(const Value& value);

  // ---- Memory ----

  void enumerateReferences(const ReferenceVisitor& visitor) const override;

 protected:
  struct FunctionTag {};
  explicit PHPScriptObject(FunctionTag);

  // Keeps a replaced link target alive until this object ends (see AtomicLink).
  template <typename T>
  void retire(Ref<T> old) {
    if (old) retireManaged(Ref<Managed>(std::move(old)));
  }
  void retireManaged(Ref<Managed> old);
  // Drops the containers for good (release of a finished context).
  void releaseContainers();
  // Shared part of the two store forms: literal item collection when there is no value.
  bool collectUnkeyedItem(const Value& key, const Value& value);
  Value valueAtIndexLocked(const Value& key) const;
  // An assignment may write through to a parent level; a definition (a class body's property) stays here.
  enum class MemberStore { assign, define };
  void storeMember(const Value& key, const Value& value, PHPScriptObject* context, MemberStore store);
  bool holdsOwnMember(const Value& name) const;

  // Rarely used links live in a block made on first use.
  struct ClassLinks {
    AtomicLink<TextBuffer> classIdentifierValue;
    AtomicLink<PHPScriptObject> originalClass;
    AtomicLink<PHPScriptFunction> currentFunctionContext;
    AtomicLink<PHPScriptObject> instanceItem;
    std::vector<Ref<Managed>> retired;  // guarded by containerLock_
  };
  ClassLinks& classLinks() const;
  ClassLinks* classLinksIfAny() const noexcept { return classLinks_.load(std::memory_order_acquire); }

  const bool isFunction_;
  std::atomic<bool> isArray_{false};
  std::atomic<bool> released_{false};

  AtomicLink<WeakAnchor> parentContext_;  // weak: the anchor of the creating context
  AtomicLink<PHPScriptFunction> parentContextStrong_;
  AtomicLink<PHPScriptObject> prototype_;
  AtomicLink<TextBuffer> identifier_;
  AtomicLink<InterpretationLink> interpretation_;
  AtomicLink<InterpretationLink> interpretationForObject_;
  mutable AtomicLink<AccessFlagTable> accessFlags_;
  mutable std::atomic<ClassLinks*> classLinks_{nullptr};

  mutable RecursiveLock containerLock_;
  mutable RecursiveLock operationLock_;
  // -- guarded by containerLock_
  KeyOrder dictionaryKeys_;
  MemberTable dictionary_;
  std::vector<Value> dictionaryArray_;
  std::vector<Value> dictionaryAux_;
};

// A new empty map object.
Ref<PHPScriptObject> newScriptObject();
// A new empty list object.
Ref<PHPScriptObject> newListObject(std::vector<Value> items = {});

}  // namespace tovi::values
