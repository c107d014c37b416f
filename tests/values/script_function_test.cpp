// Functions as contexts: variable lookup and store, parameters and arguments, "this", copies,
// compound assignment, return results and release.

#include <gtest/gtest.h>

#include "value_test_support.h"
#include "values/operators.h"
#include "values/resolution.h"
#include "values/transient_values.h"
#include "values/variable_reference.h"

namespace tovi::values {
namespace {

using testing::describe;
using testing::num;
using testing::txt;

// Reads a name through the context's own lookup and renders it with describe, so tests compare
// short texts such as "2" or "nothing" instead of Value objects.
std::string variable(PHPScriptFunction& context, const char16_t* name) {
  return describe(context.getVariableValue(txt(name)));
}

// The global context with $n = 1, a plain function defined in it, and a method of an object created
// in it.
class Contexts : public ::testing::Test {
 protected:
  // Defining n with defineInContext puts it in the global context itself, so each test starts with
  // n = 1 there. The object is created from global afterwards, so functions made from it have
  // global as their surrounding context.
  void SetUp() override {
    global->setVariableValue(txt(u"n"), num(1), {.defineInContext = true});
    instance = global->createScriptObject();
  }

  // Turns a definition into something ready to run. It copies the function so the definition keeps
  // its own state, resets this on the copy, and binds an empty argument list so the parameters
  // exist, as for a call with no arguments.
  Ref<PHPScriptFunction> activationOf(const Ref<PHPScriptFunction>& function) {
    auto activation = function->copyScriptFunction();
    activation->resetThis();
    activation->setInputVariables(makeList());
    return activation;
  }

  // Google Test builds the fixture again for each test, so no variables carry over from one test
  // to the next.
  Ref<PHPScriptFunction> global = make<PHPScriptFunction>();
  Ref<PHPScriptObject> instance;
};

// A plain function's store to n finds the existing n in global and writes there. A method of
// instance stores n locally instead, so global keeps 2 while the method reads 3.
TEST_F(Contexts, PlainFunctionsAssignOuterVariablesMethodsStoreLocally) {
  auto plain = activationOf(global->createScriptFunction(false));
  plain->setVariableValue(txt(u"n"), num(2));
  EXPECT_EQ(variable(*global, u"n"), "2");
  // variablesSnapshot lists only the names held by this context, so an empty result shows the
  // store went outward.
  EXPECT_TRUE(plain->variablesSnapshot().empty());

  auto method = activationOf(instance->createScriptFunction(false));
  method->setVariableValue(txt(u"n"), num(3));
  EXPECT_EQ(variable(*global, u"n"), "2");
  EXPECT_EQ(variable(*method, u"n"), "3");

  // A name defined nowhere becomes local.
  plain->setVariableValue(txt(u"fresh"), num(4));
  EXPECT_EQ(variable(*plain, u"fresh"), "4");
  EXPECT_EQ(variable(*global, u"fresh"), "nothing");
}

// With every optional argument empty, setVariableValueInContext stores like a plain assignment and
// reaches global's n, which becomes 5.
TEST_F(Contexts, DefinitionWithoutParameterFlagsAssignsLikeAnAssignment) {
  auto plain = activationOf(global->createScriptFunction(false));
  plain->setVariableValueInContext(txt(u"n"), num(5), Value(), Value(), Value(), plain.get());
  EXPECT_EQ(variable(*global, u"n"), "5");
  // With parameter flags present, an absent define means "define here".
  plain->setVariableValueInContext(txt(u"n"), num(6), Value(), Value::integer(0), Value(), plain.get());
  EXPECT_EQ(variable(*global, u"n"), "5");
  EXPECT_EQ(variable(*plain, u"n"), "6");
}

// Defining n as undefined makes plain the container of n. Reads still fall through to global's 1,
// but the next store, 7, lands in plain and global keeps 1.
TEST_F(Contexts, LocalUndefinedDoesNotHideButCapturesStores) {
  auto plain = activationOf(global->createScriptFunction(false));
  plain->setVariableValue(txt(u"n"), Value::undefined(), {.defineInContext = true});
  EXPECT_EQ(variable(*plain, u"n"), "1");  // undefined counts as not set when reading
  plain->setVariableValue(txt(u"n"), num(7));
  EXPECT_EQ(variable(*plain, u"n"), "7");
  EXPECT_EQ(variable(*global, u"n"), "1");
  // getVariableContainer returns the context that holds the name. After the store, global and
  // plain each hold their own n.
  EXPECT_EQ(global->getVariableContainer(txt(u"n")).get(), global.get());
  EXPECT_EQ(plain->getVariableContainer(txt(u"n")).get(), plain.get());
}

// There are three store paths to this. A direct store returns integer 0 and leaves this unchanged.
// A store through a variable reference is ignored as well. Only overrideThis replaces it, after
// which this reads as the number 1.
TEST_F(Contexts, StoresToThisAreRefused) {
  auto method = activationOf(instance->createScriptFunction(false));
  EXPECT_EQ(method->getVariableValue(txt(u"this")).asObject(), instance.get());
  const Value refused = method->setVariableValue(txt(u"this"), num(1));
  EXPECT_TRUE(refused.isInteger());
  EXPECT_EQ(refused.numberValue(), 0);
  // This goes through setVariableReference and the reference overload of setVariableValue, so the
  // refusal has to hold on that path too.
  method->setVariableValue(method->setVariableReference(txt(u"this")), num(1));
  EXPECT_EQ(method->getVariableValue(txt(u"this")).asObject(), instance.get());
  method->setVariableValue(txt(u"this"), num(1), {.overrideThis = true});
  EXPECT_EQ(variable(*method, u"this"), "1");
}

// lower has instance as its prototype and is registered as instance's instance item. The method's
// this resolves to lower, while self_instance stays instance, the object the method was created
// from.
TEST_F(Contexts, ThisIsTheLowestLevelSelfInstanceTheOwner) {
  auto lower = newScriptObject();
  lower->setPrototype(instance);
  instance->setInstanceItem(lower);
  auto method = activationOf(instance->createScriptFunction(false));
  EXPECT_EQ(method->getVariableValue(txt(u"this")).asObject(), lower.get());
  EXPECT_EQ(method->getVariableValue(txt(u"self_instance")).asObject(), instance.get());
}

TEST_F(Contexts, DefaultsAndSurplusArguments) {
  auto function = global->createScriptFunction(false);
  // b gets the default 5 through returnParameterInputIdentifierValue, and a has no default.
  function->setParameters(
      testing::list({txt(u"a"), PHPScriptFunction::returnParameterInputIdentifierValue(txt(u"b"), num(5))}),
      Value());
  EXPECT_EQ(describe(makeList(function->inputParametersKeys())), "[a, b]");
  EXPECT_EQ(describe(function->inputParameterDefault(txt(u"b"))), "5");

  // For one argument, b keeps its default. A third, surplus argument is dropped. With no
  // arguments, a reads "nothing". An empty Value in a's position leaves a unset while b takes 2.
  const struct {
    Value arguments;
    const char* a;
    const char* b;
  } cases[] = {
      {testing::list({num(1)}), "1", "5"},
      {testing::list({num(1), num(2), num(3)}), "1", "2"},
      {makeList(), "nothing", "5"},
      {testing::list({Value(), num(2)}), "nothing", "2"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh copy, so arguments bound by an earlier case cannot leak into a later
    // one.
    auto activation = function->copyScriptFunction();
    activation->setInputVariables(c.arguments);
    // Streaming the described arguments names the failing case in the test output.
    EXPECT_EQ(variable(*activation, u"a"), c.a) << describe(c.arguments);
    EXPECT_EQ(variable(*activation, u"b"), c.b) << describe(c.arguments);
  }
  // The definition keeps its declaration for the next call.
  EXPECT_EQ(describe(function->inputParameterDefault(txt(u"b"))), "5");
}

// The default is the literal text "[]". Each activation builds its own array object from it, so
// two calls with no arguments get different objects, and changes made in one call cannot show up
// in the next.
TEST_F(Contexts, ArrayDefaultsAreFreshPerCall) {
  auto function = global->createScriptFunction(false);
  function->setParameters(
      testing::list({PHPScriptFunction::returnParameterInputIdentifierValue(txt(u"items"), txt(u"[]"))}),
      Value());
  auto first = function->copyScriptFunction();
  first->setInputVariables(makeList());
  auto second = function->copyScriptFunction();
  second->setInputVariables(makeList());
  ASSERT_TRUE(first->getVariableValue(txt(u"items")).isObject());
  EXPECT_NE(first->getVariableValue(txt(u"items")).asObject(),
            second->getVariableValue(txt(u"items")).asObject());
}

// Copies share closures and class values with the definition. A closure added to two is seen by
// one, and a class added through one is found through two. Variables belong to each copy
// separately.
TEST_F(Contexts, CopiesHaveOwnVariablesSharedClosuresAndClasses) {
  auto function = global->createScriptFunction(false);
  function->setClosure([](const ValueList&, PHPScriptFunction&) { return Value::number(42); }, u"main");
  function->setClassValue(txt(u"K"), Value::object(newScriptObject()));
  auto one = function->copyScriptFunction();
  auto two = function->copyScriptFunction();
  one->setVariableValue(txt(u"x"), num(1), {.defineInContext = true});
  EXPECT_EQ(variable(*two, u"x"), "nothing");
  EXPECT_EQ(describe(two->callClosure(ValueList(), u"main")), "42");
  two->setClosure([](const ValueList&, PHPScriptFunction&) { return Value::number(7); }, u"other");
  EXPECT_TRUE(one->hasClosure(u"other"));
  one->setClassValue(txt(u"L"), Value::object(newScriptObject()));
  EXPECT_TRUE(two->setClassReference(txt(u"L")).isObject());
  // The class stored under K reports K as its classIdentifierValue.
  EXPECT_EQ(two->setClassReference(txt(u"K")).asObject()->classIdentifierValue().textView(), u"K");
}

// inner finds Base in global through setClassReference. An unknown class name gives nothing, not
// undefined.
TEST_F(Contexts, ClassesAreFoundUpTheContextChain) {
  global->setClassValue(txt(u"Base"), Value::object(newScriptObject()));
  auto inner = activationOf(global->createScriptFunction(false));
  EXPECT_TRUE(inner->setClassReference(txt(u"Base")).isObject());
  EXPECT_TRUE(inner->setClassReference(txt(u"Missing")).isNothing());
}

// Storing a function through a member reference of instance stores a different function object.
// That copy has instance as its prototype and as its this.
TEST_F(Contexts, FunctionsStoredThroughReferencesAreBoundCopies) {
  auto function = global->createScriptFunction(false);
  const Value target = instance->getArrayValueContextReference(txt(u"handler"));
  global->setVariableValue(target, Value::object(function));
  PHPScriptFunction* stored = instance->rawMember(txt(u"handler")).asFunction();
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, function.get());
  EXPECT_EQ(stored->prototype(), instance.get());
  EXPECT_EQ(stored->getVariableValue(txt(u"this")).asObject(), instance.get());
}

// setParametersNamed gives the function the name greet and registers it as a raw member of global,
// the context it was created in.
TEST_F(Contexts, NamedFunctionsRegisterInTheirObject) {
  auto named = global->createNamedScriptFunction();
  named->setParametersNamed(txt(u"greet"), Value::deferred(make<testing::CountingDeferred>(num(0))), Value());
  EXPECT_EQ(named->functionName().textView(), u"greet");
  EXPECT_NE(named->scriptIndexReference(), nullptr);
  EXPECT_EQ(global->rawMember(txt(u"greet")).asFunction(), named.get());
  EXPECT_EQ(named->parentContextStrong(), global.get());
  // A method defined in a class body takes the class object's context as its scope.
  auto classObject = global->createScriptObject();
  // Even though classObject creates it, the method's parent context is global, and classValueClass
  // points back at classObject.
  auto method = classObject->createNamedScriptFunction();
  EXPECT_EQ(method->parentContextStrong(), global.get());
  EXPECT_EQ(method->classValueClass(), classObject.get());
}

// setVariableIncrement returns the previous value. n returns 1 and global's n becomes 2. The unset
// counter returns nothing and is then created locally as 1.
TEST_F(Contexts, CompoundAssignmentAndSteps) {
  auto plain = activationOf(global->createScriptFunction(false));
  EXPECT_EQ(describe(plain->setVariableIncrement(txt(u"n"))), "1");  // returns the old value
  EXPECT_EQ(variable(*global, u"n"), "2");
  EXPECT_EQ(describe(plain->setVariableIncrement(txt(u"counter"))), "nothing");
  EXPECT_EQ(variable(*plain, u"counter"), "1");
  plain->setVariableDecrement(txt(u"counter"));
  EXPECT_EQ(variable(*plain, u"counter"), "0");

  // With '.', nothing joined with 5 gives the text "5", not a number.
  plain->setVariableValueAddition(txt(u"s"), num(5), {}, '.');
  EXPECT_TRUE(plain->getVariableValue(txt(u"s")).isText());
  EXPECT_EQ(variable(*plain, u"s"), "5");
  plain->setVariableValue(txt(u"x"), num(10));
  // The pending product is evaluated first, so x goes 10 + 6 = 16, and the next step gives 16 / 4
  // = 4.
  plain->setVariableValueAddition(txt(u"x"), numericMultiplication(num(2), num(3)), {}, '+');
  EXPECT_EQ(variable(*plain, u"x"), "16");
  plain->setVariableValueAddition(txt(u"x"), num(4), {}, '/');
  EXPECT_EQ(variable(*plain, u"x"), "4");

  // Compound operations also accept a property reference, alone or wrapped in a one-item list. k
  // goes from 1 to 2 by increment, then 2 * 3 = 6.
  auto object = newScriptObject();
  object->setDictionaryValue(txt(u"k"), num(1), nullptr);
  const Value member = object->setPropertyReference(txt(u"k"));
  plain->setVariableIncrement(member);
  plain->setVariableValueAddition(testing::list({member}), num(3), {}, '*');
  EXPECT_EQ(describe(object->rawMember(txt(u"k"))), "6");
}

TEST_F(Contexts, ReturnResults) {
  auto plain = activationOf(global->createScriptFunction(false));
  // returnValueResult wraps its argument in a return result after resolving it, so "[]" becomes an
  // array object and 1 + 2 is stored as 3.
  const Value empty = plain->returnValueResult(txt(u"[]"));
  ASSERT_TRUE(empty.isReturnResult());
  EXPECT_TRUE(empty.asReturnResult()->get().asObject()->getIsArray());
  const Value sum = plain->returnValueResult(numericAddition(num(1), num(2)));
  EXPECT_EQ(describe(sum.asReturnResult()->get()), "3");
  const Value wrapped = Value::returnResult(PHPReturnResult::construct(sum));
  EXPECT_EQ(describe(wrapped.asReturnResult()->get()), "3");  // one level is unwrapped
  plain->setVariableValue(txt(u"r"), sum);                    // stores unwrap return results
  EXPECT_EQ(variable(*plain, u"r"), "3");
}

// Used as a dictionary, a function stores "{}" under k, and k reads back with type "array". A
// number key and a missing key read with createIfNotExists false both give nothing. keysSnapshot
// stays empty, so the store records no key order.
TEST_F(Contexts, FunctionFormMembersHaveNoAccessControl) {
  auto function = global->createScriptFunction(false);
  function->setDictionaryValue(txt(u"k"), txt(u"{}"), nullptr);
  EXPECT_EQ(getTypeOf(function->getDictionaryValue(txt(u"k"))).textView(), u"array");
  EXPECT_TRUE(function->getDictionaryValue(num(1)).isNothing());
  EXPECT_TRUE(function->getDictionaryValue(txt(u"missing"), {.createIfNotExists = false}).isNothing());
  EXPECT_TRUE(function->keysSnapshot().empty());
}

// One nested list is flattened and its references are resolved: [1, [reference to v, 3]] becomes
// [1, 9, 3]. A flat list is left as it is.
TEST_F(Contexts, CollectParametersFlattensTheGrammarsNesting) {
  auto object = newScriptObject();
  object->setDictionaryValue(txt(u"v"), num(9), nullptr);
  const Value collected = collectParameters(
      testing::list({num(1), testing::list({object->setPropertyReference(txt(u"v")), num(3)})}));
  EXPECT_EQ(describe(collected), "[1, 9, 3]");
  EXPECT_EQ(describe(collectParameters(testing::list({num(1)}))), "[1]");
}

// canUnset releases only contexts marked as completed. Names resolve through released contexts no
// longer, while global keeps its variables.
TEST_F(Contexts, ReleaseOfCompletedContextsWalksUp) {
  auto outer = activationOf(global->createScriptFunction(false));
  outer->setVariableValue(txt(u"x"), num(1), {.defineInContext = true});
  auto inner = activationOf(outer->createScriptFunction(false));
  inner->setVariableValue(txt(u"y"), num(2), {.defineInContext = true});
  EXPECT_EQ(variable(*inner, u"x"), "1");

  inner->canUnset();  // not completed: left alone
  EXPECT_EQ(variable(*inner, u"y"), "2");

  inner->setCompletedExecution(true);
  // outer is marked too, and inner's single canUnset releases it as well. Global was never marked,
  // so it stays.
  outer->setCompletedExecution(true);
  inner->canUnset();
  EXPECT_TRUE(inner->isReleased());
  EXPECT_TRUE(outer->isReleased());
  EXPECT_FALSE(global->isReleased());
  EXPECT_EQ(variable(*inner, u"y"), "nothing");  // a released context resolves no names
  EXPECT_EQ(variable(*inner, u"n"), "nothing");
  EXPECT_EQ(variable(*global, u"n"), "1");
}

TEST_F(Contexts, ReleaseStopsAtContextsNamedWithDoubleUnderscores) {
  auto outer = activationOf(global->createScriptFunction(false));
  // Naming outer __construct keeps it alive. inner is released, but outer is not, even though it
  // is completed.
  outer->setIdentifier(txt(u"__construct"));
  outer->setCompletedExecution(true);
  auto inner = activationOf(outer->createScriptFunction(false));
  inner->setCompletedExecution(true);
  inner->canUnset();
  EXPECT_TRUE(inner->isReleased());
  EXPECT_FALSE(outer->isReleased());
}

// canUnsetAlt does not release context while the function stored in f has not completed. Once
// pending completes, the same call releases context.
TEST_F(Contexts, CanUnsetAltWaitsForFunctionsHeldInVariables) {
  auto context = activationOf(global->createScriptFunction(false));
  auto pending = context->createScriptFunction(false);
  context->setVariableValue(txt(u"f"), Value::object(pending), {.defineInContext = true});
  context->setCompletedExecution(true);
  context->canUnsetAlt();
  EXPECT_FALSE(context->isReleased());
  pending->setCompletedExecution(true);
  context->canUnsetAlt();
  EXPECT_TRUE(context->isReleased());
}

}  // namespace
}  // namespace tovi::values
