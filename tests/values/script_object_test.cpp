// The object model: member lookup and store, access flags, key order, lists, literals, copies.

#include <gtest/gtest.h>

#include "value_test_support.h"
#include "values/json_conversion.h"
#include "values/operators.h"
#include "values/resolution.h"
#include "values/script_function.h"
#include "values/variable_reference.h"

namespace tovi::values {
namespace {

using testing::describe;
using testing::num;
using testing::txt;

// Renders itemsSnapshot as a list text so item order can be compared directly.
std::string items(const PHPScriptObject& object) {
  return describe(makeList(object.itemsSnapshot()));
}
// Renders keysSnapshot the same way, for comparing key order.
std::string keys(const PHPScriptObject& object) {
  return describe(makeList(object.keysSnapshot()));
}

// A three-level instance chain: top (members "hidden" private, "shared" protected, "open" public),
// middle, and bottom (the receiver). A method's viewpoint is the object it belongs to.
class PrototypeChain : public ::testing::Test {
 protected:
  // Each top member stores its own name as its value, so the described result shows which member
  // was read. Its flag is set by text. middle and bottom are then linked so the chain runs bottom,
  // middle, top.
  void SetUp() override {
    for (auto [name, flag] :
         {std::pair{u"hidden", u"private"}, {u"shared", u"protected"}, {u"open", u"public"}}) {
      top->setDictionaryValue(txt(name), txt(name), nullptr);
      top->accessFlags().set(txt(name), txt(flag));
    }
    middle->setPrototype(top);
    bottom->setPrototype(middle);
  }

  // A method of owner: member lookups from inside it see through owner's eyes.
  Ref<PHPScriptFunction> methodOf(const Ref<PHPScriptObject>& owner) {
    return owner->createScriptFunction(false);
  }

  Ref<PHPScriptObject> top = newScriptObject();
  Ref<PHPScriptObject> middle = newScriptObject();
  Ref<PHPScriptObject> bottom = newScriptObject();
  // stranger has no prototype link to the chain and serves as the unrelated viewpoint.
  Ref<PHPScriptObject> stranger = newScriptObject();
};

// Walking up from bottom, with no viewpoint or with a method of bottom, the private member hidden
// reads undefined while shared and open are found. createIfNotExists false stops the misses from
// creating members on bottom.
TEST_F(PrototypeChain, UpwardWalkNeverShowsPrivateMembers) {
  const LookupOptions noCreation{.createIfNotExists = false};
  EXPECT_TRUE(bottom->getDictionaryValue(txt(u"hidden"), noCreation).isUndefined());
  EXPECT_EQ(describe(bottom->getDictionaryValue(txt(u"shared"), noCreation)), "shared");
  EXPECT_EQ(describe(bottom->getDictionaryValue(txt(u"open"), noCreation)), "open");
  auto bottomMethod = methodOf(bottom);
  EXPECT_TRUE(bottom->getDictionaryValue(txt(u"hidden"), noCreation, bottomMethod.get()).isUndefined());
  EXPECT_EQ(describe(bottom->getDictionaryValue(txt(u"shared"), noCreation, bottomMethod.get())), "shared");
}

// These lookups go straight to top. Methods of top or of bottom see all three members. A method of
// stranger sees only open and gets undefined for the others.
TEST_F(PrototypeChain, DirectLookupsDependOnTheViewpoint) {
  const struct {
    const char* viewer;
    Ref<PHPScriptObject> owner;
    const char* hidden;
    const char* shared;
    const char* open;
  } cases[] = {
      {"the object itself", top, "hidden", "shared", "open"},
      {"a lower level", bottom, "hidden", "shared", "open"},
      {"an unrelated object", stranger, "undefined", "undefined", "open"},
  };
  for (const auto& c : cases) {
    auto method = methodOf(c.owner);
    EXPECT_EQ(describe(top->getDictionaryValue(txt(u"hidden"), {}, method.get())), c.hidden) << c.viewer;
    EXPECT_EQ(describe(top->getDictionaryValue(txt(u"shared"), {}, method.get())), c.shared) << c.viewer;
    EXPECT_EQ(describe(top->getDictionaryValue(txt(u"open"), {}, method.get())), c.open) << c.viewer;
  }
  // A plain function (no owner) has no viewpoint: only public members.
  auto plain = make<PHPScriptFunction>();
  EXPECT_TRUE(top->getDictionaryValue(txt(u"shared"), {}, plain.get()).isUndefined());
  EXPECT_EQ(describe(top->getDictionaryValue(txt(u"open"), {}, plain.get())), "open");
}

// The function's own flag, with its spaces trimmed, decides access. A method of stranger cannot
// see secret, while a method of middle, which lies on the chain, can.
TEST_F(PrototypeChain, FunctionMembersCarryTheirOwnFlag) {
  auto method = make<PHPScriptFunction>();
  method->setFunctionAccessFlag(txt(u" private "));  // spaces do not count
  top->setDictionaryValue(txt(u"secret"), Value::object(method), nullptr);
  auto strangerMethod = methodOf(stranger);
  EXPECT_TRUE(top->getDictionaryValue(txt(u"secret"), {}, strangerMethod.get()).isUndefined());
  auto ownMethod = methodOf(middle);
  EXPECT_TRUE(top->getDictionaryValue(txt(u"secret"), {}, ownMethod.get()).isFunction());
  // A function without a flag is visible from everywhere, whatever the member's flag.
  top->accessFlags().set(txt(u"free"), txt(u"private"));
  top->setDictionaryValue(txt(u"free"), Value::object(make<PHPScriptFunction>()), nullptr);
  EXPECT_TRUE(top->getDictionaryValue(txt(u"free"), {}, strangerMethod.get()).isFunction());
}

// Read on bottom, parent gives the next level up, middle.
TEST_F(PrototypeChain, ParentAndRelations) {
  EXPECT_EQ(bottom->getDictionaryValue(txt(u"parent")).asObject(), middle.get());
  auto method = methodOf(bottom);
  bottom->setDictionaryValue(txt(u"m"), Value::object(method), nullptr);
  EXPECT_EQ(method->getDictionaryValue(txt(u"parent")).asObject(), middle.get());  // above the method's owner
  // isPrototypeOf is true in both directions along the chain and false for stranger.
  EXPECT_TRUE(top->isPrototypeOf(bottom.get()));
  EXPECT_TRUE(bottom->isPrototypeOf(top.get()));
  EXPECT_FALSE(stranger->isPrototypeOf(top.get()));
}

// Storing open through bottom writes to top, which holds the member, and bottom gets no member of
// its own.
TEST_F(PrototypeChain, StoresWriteThroughToTheLevelThatHoldsTheMember) {
  bottom->setDictionaryValue(txt(u"open"), txt(u"changed"), nullptr);
  EXPECT_EQ(describe(top->rawMember(txt(u"open"))), "changed");
  EXPECT_TRUE(bottom->rawMember(txt(u"open")).isNothing());
  // An inherited member that is undefined is not written through.
  top->setDictionaryValue(txt(u"unset"), Value::undefined(), nullptr);
  bottom->setDictionaryValue(txt(u"unset"), num(1), nullptr);
  EXPECT_EQ(describe(bottom->rawMember(txt(u"unset"))), "1");
  EXPECT_TRUE(top->rawMember(txt(u"unset")).isUndefined());
  // A function replacing a function stays on the lower level (a method override).
  auto original = make<PHPScriptFunction>();
  auto override = make<PHPScriptFunction>();
  top->setDictionaryValue(txt(u"run"), Value::object(original), nullptr);
  bottom->setDictionaryValue(txt(u"run"), Value::object(override), nullptr);
  EXPECT_EQ(top->rawMember(txt(u"run")).asFunction(), original.get());
  EXPECT_EQ(bottom->rawMember(txt(u"run")).asFunction(), override.get());
}

// After the raw erase of b, length is 2 because it counts members. Key order still lists b,
// getDictionaryValues yields only a and c, and getKeys returns all three keys. For a list object,
// getKeys gives nothing.
TEST(Members, LengthCountsMembersNotKeyOrder) {
  auto map = newScriptObject();
  for (const char16_t* key : {u"a", u"b", u"c"}) map->setDictionaryValue(txt(key), txt(key), nullptr);
  map->eraseRawMember(txt(u"b"));  // raw removal leaves key order alone
  EXPECT_EQ(map->getDictionaryValue(txt(u"length")).numberValue(), 2);
  EXPECT_EQ(keys(*map), "[a, b, c]");
  EXPECT_EQ(describe(map->getDictionaryValues()), "[a, c]");
  EXPECT_EQ(describe(map->getKeys()), "[a, b, c]");
  auto list = newListObject({num(1), num(2), num(3)});
  EXPECT_EQ(list->getDictionaryValue(txt(u"length")).numberValue(), 3);
  EXPECT_TRUE(list->getKeys().isNothing());
}

TEST(Members, IsArrayAnswersWithTexts) {
  // is_array answers with the texts "true" and "false", not with booleans.
  EXPECT_EQ(newListObject()->getDictionaryValue(txt(u"is_array")).textView(), u"true");
  EXPECT_EQ(newScriptObject()->getDictionaryValue(txt(u"is_array")).textView(), u"false");
}

// The number key 1 and the text key "1" are separate members. A read of the number is looked up as
// text and misses, so the count reaches 2.
TEST(Members, NumberKeysStayNumbers) {
  auto map = newScriptObject();
  map->setDictionaryValue(num(1), txt(u"a"), nullptr);
  EXPECT_TRUE(map->rawMember(num(1)).isText());
  EXPECT_TRUE(map->getDictionaryValue(txt(u"1"), {.createIfNotExists = false}).isNothing());
  EXPECT_TRUE(map->getDictionaryValue(num(1)).isUndefined());  // read as the text "1", which misses
  EXPECT_EQ(map->memberCount(), 2u);  // the miss created the text key "1" beside the number key 1
  auto fresh = newScriptObject();
  fresh->setDictionaryValue(num(1), txt(u"a"), nullptr);
  fresh->setDictionaryValue(num(2), txt(u"b"), nullptr);
  // ToJSON writes number keys as quoted names, in the order they were stored.
  EXPECT_EQ(ToJSON().toJSONString(Value::object(fresh)), R"({"1":"a","2":"b"})");
}

// By default, reading a missing name stores an undefined member, so the count goes from 0 to 1,
// but adds no key order. returnReference gives a property reference without storing anything.
TEST(Members, MissingMembersAreCreatedUndefinedWithoutKeyOrder) {
  auto map = newScriptObject();
  EXPECT_TRUE(map->getDictionaryValue(txt(u"x"), {.createIfNotExists = false}).isNothing());
  EXPECT_EQ(map->memberCount(), 0u);
  EXPECT_TRUE(map->getDictionaryValue(txt(u"x")).isUndefined());
  EXPECT_EQ(map->memberCount(), 1u);
  EXPECT_TRUE(map->keysSnapshot().empty());
  const Value reference = map->getDictionaryValue(txt(u"y"), {.returnReference = true});
  ASSERT_TRUE(reference.isReference());
  EXPECT_TRUE(reference.asReference()->isProperty);
  EXPECT_EQ(map->memberCount(), 1u);  // a reference to a new member stores nothing yet
}

// Reading index 2, one past the end, or index -1 gives undefined. Storing at index 2, the current
// count, appends, and storing at 0 replaces. A text-key store ends list mode but keeps the items
// in order.
TEST(Members, ListIndexes) {
  auto list = newListObject({txt(u"a"), txt(u"b")});
  EXPECT_EQ(describe(list->getDictionaryValue(num(1))), "b");
  EXPECT_TRUE(list->getDictionaryValue(num(2)).isUndefined());
  EXPECT_TRUE(list->getDictionaryValue(num(-1)).isUndefined());
  list->setDictionaryValue(num(2), txt(u"c"), nullptr);  // index == count appends
  list->setDictionaryValue(num(0), txt(u"z"), nullptr);
  EXPECT_EQ(items(*list), "[z, b, c]");
  EXPECT_TRUE(list->getIsArray());
  list->setDictionaryValue(txt(u"k"), num(1), nullptr);  // a keyed store makes it a map object
  EXPECT_FALSE(list->getIsArray());
  EXPECT_EQ(items(*list), "[z, b, c]");
}

// When a context argument is passed, even nullptr, the literal texts become values: "[]" becomes a
// list object (typed "object"), "{}" becomes a map (typed "array"), and "''" becomes empty text.
// Only those three stores enter key order.
TEST(Members, LiteralTextsBecomeObjects) {
  auto map = newScriptObject();
  map->setDictionaryValue(txt(u"list"), txt(u"[]"), nullptr);
  map->setDictionaryValue(txt(u"map"), txt(u"{}"), nullptr);
  map->setDictionaryValue(txt(u"empty"), txt(u"''"), nullptr);
  map->setDictionaryValue(txt(u"raw"), txt(u"[]"));  // the raw setter converts nothing
  EXPECT_EQ(getTypeOf(map->rawMember(txt(u"list"))).textView(), u"object");
  EXPECT_TRUE(map->rawMember(txt(u"list")).asObject()->getIsArray());
  EXPECT_EQ(getTypeOf(map->rawMember(txt(u"map"))).textView(), u"array");
  EXPECT_EQ(map->rawMember(txt(u"empty")).textView(), u"");
  EXPECT_EQ(map->rawMember(txt(u"raw")).textView(), u"[]");
  EXPECT_EQ(keys(*map), "[list, map, empty]");
}

// The second store does not rename the function, so it keeps first as its identifier.
TEST(Members, StoredFunctionsTakeTheKeyAsIdentifier) {
  auto map = newScriptObject();
  auto function = make<PHPScriptFunction>();
  map->setDictionaryValue(txt(u"first"), Value::object(function), nullptr);
  map->setDictionaryValue(txt(u"second"), Value::object(function), nullptr);
  EXPECT_EQ(function->identifier().textView(), u"first");
}

// deleteProperty removes both the member and its key. removeItem removes every member whose value
// equals 2 but leaves their keys in key order.
TEST(Members, DeleteAndRemove) {
  auto map = newScriptObject();
  for (const char16_t* key : {u"a", u"b", u"c"}) map->setDictionaryValue(txt(key), num(2), nullptr);
  map->deleteProperty(txt(u"b"));
  EXPECT_EQ(keys(*map), "[a, c]");
  EXPECT_EQ(map->memberCount(), 2u);
  map->removeItem(num(2));  // removal by value leaves key order
  EXPECT_EQ(map->memberCount(), 0u);
  EXPECT_EQ(keys(*map), "[a, c]");

  auto list = newListObject({num(2), num(1), num(2)});
  // On a list, removeItem drops every matching item: [2, 1, 2] becomes [1].
  list->removeItem(num(2));
  EXPECT_EQ(items(*list), "[1]");
  auto letters = newListObject({txt(u"x"), txt(u"y"), txt(u"z")});
  // The reference to index 1 is wrapped in a one-item list. Deleting it removes y, and z moves
  // down.
  letters->deletePropertyReference(testing::list({letters->setPropertyReference(num(1))}));
  EXPECT_EQ(items(*letters), "[x, z]");
  letters->deleteProperty(num(7));  // no such index: nothing happens
  EXPECT_EQ(items(*letters), "[x, z]");
}

// In these tests, scriptArrayShift removes and returns the last item and scriptArrayPop the first.
// Both give undefined on an empty list, and scriptArrayUnshift puts the item at the front.
TEST(Lists, ShiftTakesTheLastItemAndPopTheFirst) {
  auto list = newListObject({num(1), num(2), num(3)});
  EXPECT_EQ(describe(list->scriptArrayShift()), "3");
  EXPECT_EQ(items(*list), "[1, 2]");
  auto other = newListObject({num(1), num(2), num(3)});
  EXPECT_EQ(describe(other->scriptArrayPop()), "1");
  EXPECT_EQ(items(*other), "[2, 3]");
  auto empty = newListObject();
  EXPECT_TRUE(empty->scriptArrayShift().isUndefined());
  EXPECT_TRUE(empty->scriptArrayPop().isUndefined());
  other->scriptArrayUnshift(num(0));
  EXPECT_EQ(items(*other), "[0, 2, 3]");
}

// Pushing onto a plain object makes it a list. The reference is read before storing, so the list
// holds 5, not the reference.
TEST(Lists, PushMakesAListAndReadsReferences) {
  auto map = newScriptObject();
  map->setDictionaryValue(txt(u"x"), num(5), nullptr);
  auto list = newScriptObject();
  list->scriptArrayPush(map->setPropertyReference(txt(u"x")));
  EXPECT_TRUE(list->getIsArray());
  EXPECT_EQ(items(*list), "[5]");
}

TEST(Lists, ReverseArrayRestoresSourceOrder) {
  // The literal [3, 1, 2] is collected as 3, 2, 1.
  auto literal = newScriptObject();
  // The first key stays in place and the rest are reversed: 3, 2, 1 becomes 3, then 1, 2. The
  // object is also marked as a list.
  for (double item : {3, 2, 1}) literal->setDictionaryValue(num(item), Value(), nullptr);
  EXPECT_EQ(describe(literal->reverseArray()), "[3, 1, 2]");
  EXPECT_TRUE(literal->getIsArray());
  EXPECT_EQ(items(*literal), "[3, 1, 2]");

  auto single = newScriptObject();
  single->setDictionaryValue(num(7), Value(), nullptr);
  single->reverseArray();
  EXPECT_EQ(items(*single), "[7]");

  auto nested = newScriptObject();
  // The key "[]" is turned into an object item during the reverse.
  nested->setDictionaryValue(txt(u"[]"), Value(), nullptr);
  nested->reverseArray();
  EXPECT_EQ(getTypeOf(nested->itemsSnapshot()[0]).textView(), u"object");

  // Keyed literal ['a' => 1, 'b' => 2, 'c' => 3] stores a, c, b.
  auto keyed = newScriptObject();
  // The same rule applies to keyed members: a, c, b becomes a, then b, c.
  for (const char16_t* key : {u"a", u"c", u"b"}) keyed->setDictionaryValue(txt(key), num(1), nullptr);
  keyed->reverseArray();
  EXPECT_EQ(keys(*keyed), "[a, b, c]");

  auto empty = newScriptObject();
  empty->reverseArray();
  EXPECT_EQ(empty->itemCount(), 0u);
}

// The copy keeps key order b, a and holds the same inner object. It has no prototype and its own
// access flags, and members added to it do not reach the source.
TEST(Copies, CopyIsShallowAndKeepsKeyOrder) {
  auto inner = newListObject({num(1)});
  auto map = newScriptObject();
  map->setDictionaryValue(txt(u"b"), Value::object(inner), nullptr);
  map->setDictionaryValue(txt(u"a"), num(2), nullptr);
  map->accessFlags().set(txt(u"a"), txt(u"private"));
  map->setPrototype(newScriptObject());
  auto copy = map->copyScriptObject();
  EXPECT_EQ(keys(*copy), "[b, a]");
  EXPECT_EQ(copy->rawMember(txt(u"b")).asObject(), inner.get());
  EXPECT_EQ(copy->prototype(), nullptr);
  copy->accessFlags().set(txt(u"a"), txt(u"public"));
  EXPECT_EQ(map->accessFlags().get(txt(u"a")).textView(), u"private");
  copy->setDictionaryValue(txt(u"c"), num(3), nullptr);
  EXPECT_EQ(map->memberCount(), 2u);
}

// cloneObject replaces the method under m with a different function object. That copy has the
// clone as its prototype and the cloning context as its parent. A number passes through unchanged.
TEST(Copies, CloneRebindsMethodsToTheCopy) {
  auto context = make<PHPScriptFunction>();
  auto source = newScriptObject();
  auto method = source->createScriptFunction(false);
  source->setDictionaryValue(txt(u"m"), Value::object(method), nullptr);
  source->setDictionaryValue(txt(u"n"), num(1), nullptr);
  const Value clone = context->cloneObject(Value::object(source));
  PHPScriptObject* copy = clone.asObject();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, source.get());
  PHPScriptFunction* bound = copy->rawMember(txt(u"m")).asFunction();
  ASSERT_NE(bound, nullptr);
  EXPECT_NE(bound, method.get());
  EXPECT_EQ(bound->prototype(), copy);
  EXPECT_EQ(bound->parentContextStrong(), context.get());
  EXPECT_EQ(context->cloneObject(num(4)).numberValue(), 4);
}

TEST(References, ReadAndWriteVariablesAndMembers) {
  auto context = make<PHPScriptFunction>();
  context->setVariableValue(txt(u"v"), num(1));
  auto object = context->createScriptObject();
  // A variable named while the object was the context lives in the surrounding function.
  const Value variable = object->setVariableReference(txt(u"v"));
  EXPECT_EQ(describe(variable.asReference()->get()), "1");
  variable.asReference()->set(num(2));
  EXPECT_EQ(describe(context->getVariableValue(txt(u"v"))), "2");
  auto other = make<PHPScriptFunction>();
  other->setVariableValue(txt(u"v"), num(9));
  // Once currentContext is changed, reads resolve v in other and give 9.
  variable.asReference()->currentContext = other;
  EXPECT_EQ(describe(variable.asReference()->get()), "9");  // reading prefers the current context

  // A member reference from getArrayValueContextReference carries ignoreSetContext. Setting it
  // writes the object's own member k.
  const Value member = object->getArrayValueContextReference(txt(u"k"));
  ASSERT_TRUE(member.isReference());
  EXPECT_TRUE(member.asReference()->ignoreSetContext);
  member.asReference()->set(num(3));
  EXPECT_EQ(describe(object->rawMember(txt(u"k"))), "3");
}

// A property reference and the pending sum 1 + 2 both resolve to 3. parseInputVariable unwraps the
// nested one-item lists down to the referenced value and gives nothing for an empty list.
TEST(Resolution, OpensWrappersInOrder) {
  auto object = newScriptObject();
  object->setDictionaryValue(txt(u"x"), num(3), nullptr);
  const Value reference = object->setPropertyReference(txt(u"x"));
  EXPECT_EQ(describe(resolveValueReferenceVariableArray(reference)), "3");
  EXPECT_EQ(describe(resolveValueReferenceVariableArray(numericAddition(num(1), num(2)))), "3");
  EXPECT_EQ(describe(parseInputVariable(testing::list({testing::list({reference})}))), "3");
  EXPECT_TRUE(parseInputVariable(makeList()).isNothing());
  EXPECT_TRUE(removeParanthesis(testing::list({num(1)})).isNothing());
  // From [1, reference], returnPropResult gives the referenced 3. returnResultDereference gives 1
  // for [1] and the middle item 2 for [1, 2, 3].
  EXPECT_EQ(describe(returnPropResult(testing::list({num(1), reference}))), "3");
  EXPECT_EQ(describe(returnResultDereference(testing::list({num(1)}))), "1");
  EXPECT_EQ(describe(returnResultDereference(testing::list({num(1), num(2), num(3)}))), "2");
  const Value returned = make<PHPScriptFunction>()->returnValueResult(num(8));
  // returnResult returns the wrapped return result found among the items. With none present, [1,
  // 2] gives the last item, 2.
  EXPECT_TRUE(returnResult(testing::list({num(1), returned, num(2)})).isReturnResult());
  EXPECT_EQ(describe(returnResult(testing::list({num(1), num(2)}))), "2");
}

}  // namespace
}  // namespace tovi::values
