// The engine as a whole: native code entering from other threads, detached async chains under load,
// deep recursion without native stack growth, the global context, and calls of values that are not
// functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "frontend/parse_file.h"
#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "support/script_fixtures.h"
#include "values/resolution.h"
#include "values/script_function.h"
#include "values/value_list.h"

namespace tovi::interpreter::testing {
namespace {

using namespace tovi::testing;

using values::Ref;
using values::Value;

// Returns the global as stored; where a test needs the number it passes the value through
// resolveValueReferenceVariableArray first, as the counter check below does.
Value globalVariable(PHPInterpretation& interpretation, const char16_t* name) {
  return interpretation.globalContext()->getVariableValue(Value::text(name));
}

// The handler returns $map['n'] + 1, so the main-thread call yields 42 and the other-thread call
// yields 2, and each call bumps the global $seen once.
TEST(NativeEntry, CallsAScriptFunctionWithPlainDataFromAnyThread) {
  const auto script = writeTemporaryScript("native_entry", R"(
$seen = 0;
$handler = function($map, $list, $text) {
  $seen = $seen + 1;
  $object->log($map['k'] . ' ' . $list[1] . ' ' . $text . ' ' . $object->typeof($list));
  return $map['n'] + 1;
};
)");
  std::vector<Value> results;
  RunOptions options;
  // The hook reads $handler out of the global context, so it relies on the script's top level
  // having already assigned it.
  options.afterEnd = [&](PHPInterpretation& interpretation) {
    Value handler = globalVariable(interpretation, u"handler");
    ASSERT_TRUE(handler.isFunction());
    // From the main thread, then from a thread that belongs to no queue.
    std::promise<Value> fromMain;
    // Plain C++ data goes in as a map, a list and a text; the continuation hands the result back
    // through a promise.
    callCallback(handler.functionRef(),
                 {values::PlainData{{"k", "v"}, {"n", 41}}, values::PlainData::array({1, 2}), "main"},
                 Continuation::of([&](Value result) { fromMain.set_value(std::move(result)); }));
    // Blocking here on the first result before the thread starts fixes the log order, so "main" is
    // always written before "thread".
    results.push_back(values::resolveValueReferenceVariableArray(fromMain.get_future().get()));
    std::promise<Value> fromThread;
    // join only waits for callCallback to return on that thread; the result is awaited separately
    // through the promise below.
    std::thread other([&] {
      callCallback(handler.functionRef(),
                   {values::PlainData{{"k", "w"}, {"n", 1}}, values::PlainData::array({3, 4}), "thread"},
                   Continuation::of([&](Value result) { fromThread.set_value(std::move(result)); }));
    });
    other.join();
    results.push_back(values::resolveValueReferenceVariableArray(fromThread.get_future().get()));
    // Two means both calls ran the body against the same global $seen.
    EXPECT_EQ(
        values::resolveValueReferenceVariableArray(globalVariable(interpretation, u"seen")).numberValue(), 2);
  };
  const ScriptRun run = runFile(script, options);
  ASSERT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  // $list[1] is the second element (2, then 4), and typeof reports a list as "object".
  EXPECT_EQ(run.lines, (std::vector<std::string>{"v 2 main object", "w 4 thread object"}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].numberValue(), 42);
  EXPECT_EQ(results[1].numberValue(), 2);
}

TEST(Asynchrony, TwoMessagesDeliveredTogetherRunSideBySide) {
  // Each handler marks itself inside, then waits until the other is inside too: handlers run one
  // after the other would wait for ever.
  const auto script = writeTemporaryScript("side_by_side", R"(
$state = ['a' => 0, 'b' => 0];
$handler = function($me, $other) {
  $state[$me] = 1;
  while ($state[$other] == 0) {
    $spin = 1;
  }
  $object->log($me . ' saw ' . $other);
};
)");
  RunOptions options;
  options.afterEnd = [&](PHPInterpretation& interpretation) {
    Value handler = globalVariable(interpretation, u"handler");
    ASSERT_TRUE(handler.isFunction());
    std::promise<void> first;
    std::promise<void> second;
    // Both calls go out back to back without waiting, and each continuation fulfils its own
    // promise.
    callCallback(handler.functionRef(), {"a", "b"}, Continuation::of([&](Value) { first.set_value(); }));
    callCallback(handler.functionRef(), {"b", "a"}, Continuation::of([&](Value) { second.set_value(); }));
    // The one-minute bound turns a deadlock, which is what serialized handlers would produce, into
    // a test failure rather than a hang.
    ASSERT_EQ(first.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    ASSERT_EQ(second.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
  };
  const ScriptRun run = runFile(script, options);
  ASSERT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  // Sorted because which handler logs first depends on scheduling.
  std::vector<std::string> lines = run.lines;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"a saw b", "b saw a"}));
}

TEST(Asynchrony, ThousandDetachedCallsEachFinishTheirOwnCounter) {
  const auto script = writeTemporaryScript("detached_counters", R"(
class Counter {
  public $n = 0;
}
$counters = [];
$work = async function($c) {
  $k = 0;
  while ($k < 100) {
    $c->n = $c->n + 1;
    $k++;
  }
};
$i = 0;
while ($i < 1000) {
  $c = new Counter();
  $counters[]= $c;
  $work($c);
  $i++;
}
$object->log('started');
)");
  // Keys are final counter values; a counter whose n is not a number is counted under -1, so it
  // shows up as its own key.
  std::map<double, int> counts;  // final value -> number of counters
  std::size_t counterCount = 0;
  RunOptions options;
  // The 1000 calls of 100 iterations each get a longer bound than the default.
  options.timeout = std::chrono::minutes(10);
  options.afterEnd = [&](PHPInterpretation& interpretation) {
    Value counters = globalVariable(interpretation, u"counters");
    ASSERT_TRUE(counters.isObject());
    for (const Value& counter : counters.asObject()->itemsSnapshot()) {
      ++counterCount;
      Value n = counter.asObject()->getDictionaryValue(Value::text(u"n"));
      ++counts[n.isNumber() ? n.numberValue() : -1];
    }
  };
  const ScriptRun run = runFile(script, options);
  ASSERT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, std::vector<std::string>{"started"});
  EXPECT_EQ(counterCount, 1000u);
  // All 1000 counters must read exactly 100: no increment lost and no detached call left
  // unfinished when the hook reads them.
  EXPECT_EQ(counts, (std::map<double, int>{{100, 1000}}));
}

// A native function that records where on its thread's stack it runs.
struct StackProbe {
  // Guards extent and calls, since mark can run on any worker thread.
  std::mutex mutex;
  // Keyed by thread, so a recursion spread over several workers is measured per stack.
  std::map<std::thread::id, std::pair<std::uintptr_t, std::uintptr_t>> extent;  // lowest, highest
  int calls = 0;

  void mark() {
    // The address of this local stands in for the current stack depth; volatile keeps it in memory
    // so it has a real address.
    volatile char here = 0;
    const auto address = reinterpret_cast<std::uintptr_t>(&here);
    std::lock_guard lock(mutex);
    ++calls;
    // The first call on a thread seeds both bounds with its own address; later calls widen them.
    auto [it, inserted] = extent.try_emplace(std::this_thread::get_id(), address, address);
    if (!inserted) {
      it->second.first = std::min(it->second.first, address);
      it->second.second = std::max(it->second.second, address);
    }
  }
};

// $down(10000) marks once per level from 10000 down to 0, which is 10001 calls, and returns 10000.
TEST(Recursion, TenThousandCallsDeepKeepTheNativeStackFlat) {
  const auto script = writeTemporaryScript("deep_recursion", R"(
$down = function($n) {
  $probe->mark();
  if ($n == 0) {
    return 0;
  }
  return $down($n - 1) + 1;
};
$object->log($down(10000));
)");
  StackProbe probe;
  RunOptions options;
  // Before the script runs, a native object with a mark function is published as the global
  // $probe.
  options.beforeStart = [&](PHPInterpretation& interpretation) {
    Ref<values::PHPScriptObject> object = values::newScriptObject();
    object->setInterpretation(Ref<values::InterpretationLink>(&interpretation));
    defineNativeFunction(*object, u"mark", [&probe](const values::ValueList&, values::PHPScriptFunction&) {
      probe.mark();
      return Value();
    });
    interpretation.globalContext()->setVariableValue(Value::text(u"probe"), Value::object(object),
                                                     {.defineInContext = true});
  };
  const ScriptRun run = runFile(script, options);
  ASSERT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, std::vector<std::string>{"10000"});
  EXPECT_EQ(probe.calls, 10001);
  // However deep the script recursion, every call runs near the bottom of some worker's stack.
  for (const auto& [thread, range] : probe.extent) {
    // Ten thousand nested native frames of even a few dozen bytes each would go past 64 KiB.
    EXPECT_LT(range.second - range.first, 64u * 1024u);
  }
}

TEST(GlobalContext, PublishesTheNativeGlobals) {
  Ref<PHPInterpretation> interpretation = PHPInterpretation::create();
  std::vector<std::string> names;
  for (const values::Member& variable : interpretation->globalContext()->variablesSnapshot()) {
    names.push_back(variable.key.toUtf8());
  }
  // A fresh interpretation lists exactly these four globals, in this order.
  EXPECT_EQ(names, (std::vector<std::string>{"object", "date", "files", "math"}));
  interpretation->setPHPData(values::newScriptObject());
  interpretation->setPHPMedia(values::newScriptObject());
  EXPECT_TRUE(globalVariable(*interpretation, u"data").isObject());
  EXPECT_TRUE(globalVariable(*interpretation, u"media").isObject());
  // The main object item is the same object the script sees as $object.
  EXPECT_EQ(interpretation->mainObjectItem(), globalVariable(*interpretation, u"object").asObject());
  interpretation->dispose();
}

// Depth-first over the descendants; the node passed in is not itself checked.
bool hasWhiteSpaceChild(const frontend::ParseNode& node, documents::LabelId whiteSpace) {
  for (const frontend::ParseNode* child : node.children()) {
    if (child->label == whiteSpace || hasWhiteSpaceChild(*child, whiteSpace)) return true;
  }
  return false;
}

TEST(GlobalContext, SetItemsMainRemovesWhiteSpaceNodes) {
  auto parsed = std::make_shared<frontend::ParsedFile>(
      frontend::parseFile("class A extends B{public $x=1;public function f($y){return $y;}}$o=new A();"));
  ASSERT_TRUE(parsed->ok());
  const documents::LabelId whiteSpace = documents::builtInDocuments().label("WhiteSpace");
  // Guards against a pass that proves nothing: the parser must have produced white-space nodes in
  // the first place.
  ASSERT_TRUE(hasWhiteSpaceChild(*parsed->tree, whiteSpace));
  Ref<PHPInterpretation> interpretation = PHPInterpretation::create();
  interpretation->setItemsMain(ScriptProgram{{parsed->tree}, {parsed}, {}});
  EXPECT_FALSE(hasWhiteSpaceChild(*interpretation->parsedTree().front(), whiteSpace));
  interpretation->dispose();
}

// A method call on a map and one on a number each deliver undefined, and 'after' shows execution
// goes on.
TEST(Calls, CallingAValueThatIsNotAFunctionDeliversUndefinedAndTheChainGoesOn) {
  const auto script = writeTemporaryScript("not_a_function", R"(
$o = ['a' => 1];
$r = $o->nosuch();
$object->log($r);
$n = 5;
$object->log($n->length());
$object->log('after');
)");
  const ScriptRun run = runFile(script);
  ASSERT_EQ(run.outcome.status, RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, (std::vector<std::string>{"undefined", "undefined", "after"}));
  // One diagnostic per failed call.
  ASSERT_EQ(run.diagnostics.size(), 2u);
  // The missing member is named with what it was looked up on.
  EXPECT_NE(run.diagnostics[0].find("no method 'nosuch' on a map object"), std::string::npos)
      << run.diagnostics[0];
}

}  // namespace
}  // namespace tovi::interpreter::testing
