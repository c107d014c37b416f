// Dropping the last reference to a large or deeply linked structure frees all of it on the dropping
// thread with a bounded native stack, whatever links the objects: list items, map members, prototypes
// or strong parent contexts. Run under AddressSanitizer too, where deep recursion overflows far sooner.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "values/script_function.h"
#include "values/weak_ref.h"

namespace tovi::values {
namespace {

// A structure under test: its root, and weak links to its first and its deepest object.
struct Built {
  Value root;
  WeakRef<PHPScriptObject> first;
  WeakRef<PHPScriptObject> deepest;
};

struct Shape {
  std::string name;
  std::function<Built()> build;
};

Built listOfObjects(int count) {
  std::vector<Value> items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) items.push_back(Value::object(newScriptObject()));
  Built built;
  built.first = WeakRef<PHPScriptObject>(items.front().asObject());
  built.deepest = WeakRef<PHPScriptObject>(items.back().asObject());
  built.root = Value::object(newListObject(std::move(items)));
  return built;
}

// Each new object links to the previous one, which the new one alone keeps alive.
template <typename Link>
Built chain(int depth, Ref<PHPScriptObject> (*make)(), Link link) {
  Built built;
  Ref<PHPScriptObject> current = make();
  built.deepest = WeakRef<PHPScriptObject>(current.get());
  for (int i = 1; i < depth; ++i) {
    Ref<PHPScriptObject> next = make();
    link(*next, std::move(current));
    current = std::move(next);
  }
  built.first = WeakRef<PHPScriptObject>(current.get());
  built.root = Value::object(std::move(current));
  return built;
}

Ref<PHPScriptObject> makeMap() {
  return newScriptObject();
}
Ref<PHPScriptObject> makeList() {
  return newListObject();
}
Ref<PHPScriptObject> makeContext() {
  return make<PHPScriptFunction>();
}

TEST(Release, DropsAnyShapeWithoutRecursion) {
  constexpr int kDeep = 500000;
  const Value next = Value::text(u"next");
  const std::vector<Shape> shapes = {
      {"a list of 10^6 objects", [] { return listOfObjects(1000000); }},
      {"maps nested through a member",
       [&] {
         return chain(kDeep, makeMap, [&](PHPScriptObject& object, Ref<PHPScriptObject> inner) {
           object.setDictionaryValue(next, Value::object(std::move(inner)), nullptr);
         });
       }},
      {"lists nested as items",
       [] {
         return chain(kDeep, makeList, [](PHPScriptObject& object, Ref<PHPScriptObject> inner) {
           object.scriptArrayPush(Value::object(std::move(inner)));
         });
       }},
      {"a prototype chain",
       [] {
         return chain(kDeep, makeMap, [](PHPScriptObject& object, Ref<PHPScriptObject> parent) {
           object.setPrototype(std::move(parent));
         });
       }},
      {"contexts held by their children",
       [] {
         return chain(kDeep, makeContext, [](PHPScriptObject& object, Ref<PHPScriptObject> parent) {
           object.setParentContextStrong(
               Ref<PHPScriptFunction>(static_cast<PHPScriptFunction*>(parent.get())));
         });
       }},
  };
  for (const Shape& shape : shapes) {
    Built built = shape.build();
    ASSERT_TRUE(built.first.lock()) << shape.name;
    ASSERT_TRUE(built.deepest.lock()) << shape.name;
    built.root = Value();
    EXPECT_FALSE(built.first.lock()) << shape.name;
    EXPECT_FALSE(built.deepest.lock()) << shape.name;
  }
}

// Objects freed during another object's release are freed before the outer release returns, also when
// a structure is dropped while another one is being freed (a destructor dropping the last reference).
TEST(Release, FreesNestedDropsBeforeReturning) {
  const Value next = Value::text(u"next");
  auto outer = newScriptObject();
  auto inner = newScriptObject();
  WeakRef<PHPScriptObject> innerLink(inner.get());
  auto leaf = newScriptObject();
  WeakRef<PHPScriptObject> leafLink(leaf.get());
  inner->setDictionaryValue(next, Value::object(std::move(leaf)), nullptr);
  outer->setDictionaryValue(next, Value::object(std::move(inner)), nullptr);
  outer = nullptr;
  EXPECT_FALSE(innerLink.lock());
  EXPECT_FALSE(leafLink.lock());
  // The thread's work list is empty again: a later drop frees at once as well.
  auto again = newScriptObject();
  WeakRef<PHPScriptObject> againLink(again.get());
  again = nullptr;
  EXPECT_FALSE(againLink.lock());
}

}  // namespace
}  // namespace tovi::values
