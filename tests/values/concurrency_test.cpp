// Several script threads touching the same objects and contexts: nothing lost, nothing torn.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "value_test_support.h"
#include "values/json_conversion.h"
#include "values/operators.h"
#include "values/script_function.h"

namespace tovi::values {
namespace {

using testing::num;
using testing::txt;

// Four threads of 2000 steps each give 8000 pushes and 8000 keys in the push test.
constexpr int kThreads = 4;
constexpr int kPerThread = 2000;

template <typename Work>
void runThreads(const Work& work) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&work, t] { work(t); });
  for (std::thread& thread : threads) thread.join();
}

// Threads appending to one shared text value: one of them may grow the buffer in place, the others
// copy; each result is its own text, and the shared value never changes.
TEST(Concurrency, AppendsToOneTextEachGetTheirOwnText) {
  Value shared = txt(u"a shared text that is long enough to have room");
  // shared is itself a result of appendedText before the threads start, so every thread appends to
  // such a result.
  shared = appendedText(shared, txt(u"."));
  const std::u16string before(shared.textView());
  std::vector<std::vector<Value>> results(kThreads);
  runThreads([&](int t) {
    // Thread t appends the letter 'A' + t, so thread 2 expects before + "C" in each of its
    // results.
    const std::u16string piece(1, static_cast<char16_t>(u'A' + t));
    for (int i = 0; i < kPerThread; ++i) results[t].push_back(appendedText(shared, txt(piece)));
  });
  EXPECT_EQ(shared.textView(), before);
  for (int t = 0; t < kThreads; ++t) {
    const std::u16string expected = before + static_cast<char16_t>(u'A' + t);
    for (const Value& value : results[t]) ASSERT_EQ(value.textView(), expected);
  }
}

TEST(Concurrency, PushesAndStoresLoseNothing) {
  auto list = newListObject();
  auto map = newScriptObject();
  auto parentLevel = newScriptObject();
  parentLevel->setDictionaryValue(txt(u"inherited"), num(1), nullptr);
  map->setPrototype(parentLevel);
  runThreads([&](int t) {
    for (int i = 0; i < kPerThread; ++i) {
      list->scriptArrayPush(num(t * kPerThread + i));
      // Keys such as "k2_7" differ across threads and steps, so no store overwrites another.
      const Value key = Value::text(u"k" + numberToText(t) + u"_" + numberToText(i));
      map->setDictionaryValue(key, num(i), nullptr);
      // Readers run alongside the writers.
      EXPECT_EQ(map->getDictionaryValue(txt(u"inherited")).numberValue(), 1);
      EXPECT_FALSE(map->getDictionaryValue(txt(u"length")).isNothing());
      // Every 256th step also converts the map to JSON while other threads store into it.
      if (i % 256 == 0) ToJSON().toJSON(Value::object(map));
    }
  });
  EXPECT_EQ(list->itemCount(), static_cast<std::size_t>(kThreads * kPerThread));
  std::vector<bool> seen(kThreads * kPerThread);
  // The pushed numbers t * 2000 + i cover 0 to 7999 once each, so counting the seen indexes finds
  // any lost push, and the item count above finds doubled ones.
  for (const Value& item : list->itemsSnapshot()) seen[static_cast<std::size_t>(item.numberValue())] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kThreads * kPerThread);
  // Members, the one inherited name read through the prototype excepted.
  EXPECT_EQ(map->memberCount(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(map->keysSnapshot().size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(Concurrency, ActivationsShareTheirEnclosingContext) {
  auto global = make<PHPScriptFunction>();
  // shared is defined in the global context, so activations that assign it without defining it
  // reach the global variable.
  global->setVariableValue(txt(u"shared"), num(0), {.defineInContext = true});
  auto function = global->createScriptFunction(false);
  function->setParameters(testing::list({txt(u"x")}), Value());
  std::atomic<int> mismatches{0};
  runThreads([&](int t) {
    for (int i = 0; i < kPerThread / 4; ++i) {
      // Each step works on its own copy; the argument values t * 100000 + i never collide between
      // threads, since i stays below 500.
      auto activation = function->copyScriptFunction();
      activation->setInputVariables(testing::list({num(t * 100000 + i)}));
      if (activation->getVariableValue(txt(u"x")).numberValue() != t * 100000 + i) ++mismatches;
      activation->setVariableValue(txt(u"shared"), num(i));  // assigns the global variable
      // own is defined in the activation itself, so the global context must still lack it at the
      // end.
      activation->setVariableValue(txt(u"own"), num(i), {.defineInContext = true});
      if (activation->getVariableValue(txt(u"own")).numberValue() != i) ++mismatches;
    }
  });
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_TRUE(global->getVariableValue(txt(u"shared")).isNumber());
  EXPECT_TRUE(global->getVariableValue(txt(u"own")).isNothing());
}

TEST(Concurrency, WeakLinksNeverYieldADyingContext) {
  // Many rounds give the release and the reader's walk different interleavings.
  for (int round = 0; round < 200; ++round) {
    auto context = make<PHPScriptFunction>();
    auto object = context->createScriptObject();
    std::atomic<bool> go{false};
    std::thread reader([&] {
      // The reader spins until go is set, so that it starts as close as possible to the release.
      while (!go.load()) {
      }
      for (int i = 0; i < 50; ++i) {
        Ref<PHPScriptFunction> parent = object->parentContext();
        if (parent) {
          EXPECT_GT(parent->referenceCount(), 0u);
        }
      }
    });
    go.store(true);
    context = nullptr;  // may die while the reader follows the link
    reader.join();
    // Once the context is released and the reader has been joined, the link reads as null.
    EXPECT_EQ(object->parentContext().get(), nullptr);
  }
}

TEST(Concurrency, LogicDeliversOnceFromOtherThreads) {
  // A deferred operand that delivers on another thread, as the engine's evaluation references do.
  class ThreadedDeferred final : public Deferred {
   public:
    void callFun(PHPScriptObject*, Continuation callback) override {
      // The continuation runs on a detached thread, after callFun has returned.
      std::thread([callback = std::move(callback)] { callback(Value::number(1)); }).detach();
    }
  };
  std::atomic<int> deliveries{0};
  std::atomic<int> ones{0};
  for (int i = 0; i < 100; ++i) {
    // andCondition is given 1 and a deferred operand that yields 1; each of the 100 calls must
    // deliver exactly once.
    andCondition(num(1), Value::deferred(make<ThreadedDeferred>()), [&](Value value) {
      ones += value.numberValue() == 1;
      ++deliveries;
    });
  }
  while (deliveries.load() < 100) std::this_thread::yield();
  // The loop above waits for all 100 deliveries, and each must have carried the value 1.
  EXPECT_EQ(ones.load(), 100);
}

}  // namespace
}  // namespace tovi::values
