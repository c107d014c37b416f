// Costs of the operations every script step performs: member store and lookup, value-list
// evaluation, function copies (one per call), and the memory of empty objects and contexts; and how long
// dropping the last reference to a large list or a long chain holds the thread.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "values/operators.h"
#include "values/script_function.h"
#include "values/value_list.h"

namespace tovi::values {
namespace {

Value text(const char16_t* chars) {
  return Value::text(chars);
}

// The four keys are stored before the loop, so each timed call overwrites an existing member
// instead of inserting one; the counter changes the stored number on every iteration.
void MemberStore(benchmark::State& state) {
  auto object = newScriptObject();
  const Value keys[] = {text(u"title"), text(u"year"), text(u"path"), text(u"duration")};
  for (const Value& key : keys) object->setDictionaryValue(key, Value::number(0), nullptr);
  double n = 0;
  for (auto _ : state) {
    object->setDictionaryValue(keys[1], Value::number(++n), nullptr);
  }
}
BENCHMARK(MemberStore);

// The looked-up key exists only on the prototype, so each lookup must pass over the instance's
// single own member before finding it one level up; OwnMemberLookup below times the same key
// without the extra level.
void MemberLookupThroughPrototype(benchmark::State& state) {
  auto parentLevel = newScriptObject();
  for (const char16_t* key : {u"a", u"b", u"c", u"name", u"d"}) {
    parentLevel->setDictionaryValue(text(key), Value::number(1), nullptr);
  }
  auto instance = newScriptObject();
  instance->setDictionaryValue(text(u"own"), Value::number(2), nullptr);
  instance->setPrototype(parentLevel);
  const Value key = text(u"name");
  for (auto _ : state) {
    benchmark::DoNotOptimize(instance->getDictionaryValue(key));
  }
}
BENCHMARK(MemberLookupThroughPrototype);

void OwnMemberLookup(benchmark::State& state) {
  auto object = newScriptObject();
  for (const char16_t* key : {u"a", u"b", u"c", u"name", u"d"}) {
    object->setDictionaryValue(text(key), Value::number(1), nullptr);
  }
  const Value key = text(u"name");
  for (auto _ : state) benchmark::DoNotOptimize(object->getDictionaryValue(key));
}
BENCHMARK(OwnMemberLookup);

// 1 + 2 * 3 - 4 + 5 . "x" ... as the grammar nests it: ten operands in one flat list.
Value tenOperandList() {
  // The expression is built from the inside out, starting at 10: i = 9, 6 and 3 multiply, and
  // every other i adds, so the first step is 9 * 10 and the last is 1 + (...).
  Value expression = Value::number(10);
  for (int i = 9; i >= 1; --i) {
    expression = (i % 3 == 0) ? numericMultiplication(Value::number(i), expression)
                              : numericAddition(Value::number(i), expression);
  }
  return expression;
}

// The expression is built once outside the loop, so only resolveValueArray is timed; the next
// benchmark also times building it.
void EvaluateTenOperandList(benchmark::State& state) {
  const Value expression = tenOperandList();
  for (auto _ : state) benchmark::DoNotOptimize(resolveValueArray(expression));
}
BENCHMARK(EvaluateTenOperandList);

void BuildAndEvaluateTenOperandList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(resolveValueArray(tenOperandList()));
}
BENCHMARK(BuildAndEvaluateTenOperandList);

// The variable is defined only in the global context, and inner is two createScriptFunction/copy
// levels below it, so each lookup climbs two contexts.
void VariableLookupTwoContextsUp(benchmark::State& state) {
  auto global = make<PHPScriptFunction>();
  global->setVariableValue(text(u"math"), Value::number(1), {.defineInContext = true});
  auto outer = global->createScriptFunction(false)->copyScriptFunction();
  auto inner = outer->createScriptFunction(false)->copyScriptFunction();
  const Value name = text(u"math");
  for (auto _ : state) benchmark::DoNotOptimize(inner->getVariableValue(name));
}
BENCHMARK(VariableLookupTwoContextsUp);

// Gives the function two parameters, a and b, where b is passed through
// returnParameterInputIdentifierValue together with the number 5.
Ref<PHPScriptFunction> functionWithTwoParameters() {
  auto global = make<PHPScriptFunction>();
  auto function = global->createScriptFunction(false);
  function->setParameters(makeList({text(u"a"), PHPScriptFunction::returnParameterInputIdentifierValue(
                                                    text(u"b"), Value::number(5))}),
                          Value());
  return function;
}

void FunctionCopy(benchmark::State& state) {
  auto function = functionWithTwoParameters();
  for (auto _ : state) benchmark::DoNotOptimize(function->copyScriptFunction());
}
BENCHMARK(FunctionCopy);

// Only one argument is bound against the two parameters, so each iteration times a copy followed
// by binding a partial argument list.
void FunctionCopyAndBindArguments(benchmark::State& state) {
  auto function = functionWithTwoParameters();
  const Value arguments = makeList({Value::number(1)});
  for (auto _ : state) {
    auto activation = function->copyScriptFunction();
    activation->setInputVariables(arguments);
    benchmark::DoNotOptimize(activation);
  }
}
BENCHMARK(FunctionCopyAndBindArguments);

// The second figure comes from malloc_usable_size, so it includes the allocator's rounding on top
// of sizeof.
template <typename Make>
void printBytes(const char* what, std::size_t size, Make makeObject) {
  auto object = makeObject();
  std::printf("%-22s sizeof %4zu bytes, allocated %4zu bytes\n", what, size,
              malloc_usable_size(object.get()));
}

// Milliseconds from dropping the last reference until the release has returned.
template <typename T>
double dropMilliseconds(Ref<T> root) {
  // root is taken by value and the caller moves its reference in, so setting it to null releases
  // the last reference inside the timed window.
  const auto start = std::chrono::steady_clock::now();
  root = nullptr;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void printDropTimes() {
  constexpr int kCount = 1000000;
  const Value key = text(u"n");
  std::vector<Value> items;
  // Reserving up front keeps the vector's growth out of the build; only the drop is timed.
  items.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    auto item = newScriptObject();
    item->setDictionaryValue(key, Value::number(i), nullptr);
    items.push_back(Value::object(std::move(item)));
  }
  std::printf("%-36s %8.1f ms\n", "drop a list of 10^6 map objects",
              dropMilliseconds(newListObject(std::move(items))));

  const Value next = text(u"next");
  // Each object holds the next one under "next"; the raw pointer `last` stays valid because the
  // object before it owns the new link after the store.
  auto root = newScriptObject();
  PHPScriptObject* last = root.get();
  for (int i = 0; i < kCount; ++i) {
    auto link = newScriptObject();
    PHPScriptObject* added = link.get();
    last->setDictionaryValue(next, Value::object(std::move(link)), nullptr);
    last = added;
  }
  std::printf("%-36s %8.1f ms\n", "drop a chain of 10^6 linked maps", dropMilliseconds(std::move(root)));

  // Each new list holds the previous one as its only item, giving a nesting 10^6 levels deep.
  Value nested = Value::object(newListObject());
  for (int i = 0; i < kCount; ++i) nested = Value::object(newListObject({nested}));
  // nested is a Value rather than a Ref, so the drop is timed here directly instead of through
  // dropMilliseconds.
  const auto start = std::chrono::steady_clock::now();
  nested = Value();
  std::printf("%-36s %8.1f ms\n", "drop 10^6 lists nested in each other",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace
}  // namespace tovi::values

// Sizes and drop times are printed before Google Benchmark parses its flags, so they appear on
// every run, whatever benchmark filter is given.
int main(int argc, char** argv) {
  using namespace tovi::values;
  printBytes("empty map object", sizeof(PHPScriptObject), [] { return newScriptObject(); });
  printBytes("empty list object", sizeof(PHPScriptObject), [] { return newListObject(); });
  printBytes("function context", sizeof(PHPScriptFunction), [] { return make<PHPScriptFunction>(); });
  std::printf("%-22s sizeof %4zu bytes\n", "value", sizeof(Value));
  printDropTimes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
