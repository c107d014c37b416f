// Counted references, weak links, and enumeration of held references (for cycle collection).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "value_test_support.h"
#include "values/recursive_lock.h"
#include "values/script_function.h"
#include "values/variable_reference.h"

namespace tovi::values {
namespace {

using testing::num;
using testing::txt;

// Collects, in visit order and with any repeats, each object the holder reports through
// enumerateReferences.
std::vector<const Managed*> referencesOf(const Managed& object) {
  std::vector<const Managed*> found;
  object.enumerateReferences([&](const Managed& target) { found.push_back(&target); });
  return found;
}

// True when the target is among the holder's enumerated references, compared by address.
bool holds(const Managed& holder, const Managed& target) {
  const auto found = referencesOf(holder);
  return std::find(found.begin(), found.end(), &target) != found.end();
}

// newScriptObject returns one counted reference; a copy adds one and a move transfers it, leaving
// the source nothing, so the test Ref, first and third give 3 and leaving the scope brings it back
// to 1.
TEST(Memory, ValuesCountTheirReferences) {
  auto object = newScriptObject();
  EXPECT_EQ(object->referenceCount(), 1u);
  {
    Value first = Value::object(object);
    Value second = first;
    Value third = std::move(second);
    EXPECT_EQ(object->referenceCount(), 3u);
    EXPECT_TRUE(second.isNothing());
  }
  EXPECT_EQ(object->referenceCount(), 1u);
}

// Enumeration covers an object's prototype and member values and a list's items, so a collector
// can follow them.
TEST(Memory, ObjectsEnumerateWhatTheyHold) {
  auto context = make<PHPScriptFunction>();
  auto prototype = newScriptObject();
  auto member = newListObject();
  auto item = newScriptObject();
  auto object = context->createScriptObject();
  object->setPrototype(prototype);
  object->setDictionaryValue(txt(u"m"), Value::object(member), nullptr);
  member->scriptArrayPush(Value::object(item));
  EXPECT_TRUE(holds(*object, *prototype));
  EXPECT_TRUE(holds(*object, *member));
  EXPECT_TRUE(holds(*member, *item));
  EXPECT_FALSE(holds(*object, *context));  // the link to the creating context is weak

  auto function = context->createScriptFunction(false);
  function->setVariableValue(txt(u"v"), Value::object(item), {.defineInContext = true});
  EXPECT_TRUE(holds(*function, *context));  // closures hold their scope strongly
  EXPECT_TRUE(holds(*function, *item));

  // A property reference holds the object it points into, keeping that object alive while the
  // reference lives.
  const Value reference = object->setPropertyReference(txt(u"m"));
  EXPECT_TRUE(holds(*reference.asManaged(), *object));
}

// The link to the creating context is weak: once the last Ref to the context is gone,
// parentContext() yields null.
TEST(Memory, WeakLinksDoNotKeepContextsAlive) {
  Ref<PHPScriptObject> object;
  {
    auto context = make<PHPScriptFunction>();
    object = context->createScriptObject();
    EXPECT_EQ(object->parentContext().get(), context.get());
  }
  EXPECT_EQ(object->parentContext().get(), nullptr);
}

TEST(Memory, ReleasingAContextBreaksTheClosureCycle) {
  // A closure stored in the variables of the context it closes over: a cycle.
  auto outer = make<PHPScriptFunction>();
  auto closure = outer->createScriptFunction(false);
  outer->setVariableValue(txt(u"callback"), Value::object(closure), {.defineInContext = true});
  WeakRef<PHPScriptFunction> watch(outer.get());
  // The closure's own Ref is dropped first, so only the context's variable keeps it; once
  // execution is marked complete and canUnset is called, dropping the last outside Ref frees the
  // context, which the weak link then confirms.
  closure = nullptr;
  outer->setCompletedExecution(true);
  outer->canUnset();
  outer = nullptr;
  EXPECT_EQ(watch.lock().get(), nullptr);
}

// The lock counts nesting by the same thread: after two locks it takes two unlocks before
// heldByCurrentThread turns false.
TEST(RecursiveLocks, SameThreadMayRelock) {
  RecursiveLock lock;
  lock.lock();
  lock.lock();
  EXPECT_TRUE(lock.heldByCurrentThread());
  lock.unlock();
  EXPECT_TRUE(lock.heldByCurrentThread());
  lock.unlock();
  EXPECT_FALSE(lock.heldByCurrentThread());
}

}  // namespace
}  // namespace tovi::values
