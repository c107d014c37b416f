#pragma once
// PHPInterpretation: one running script program. It holds the interpretation definition, the program
// trees handed over by the front end, the global context with the native globals, and the
// interpretation queue on which every step of script execution runs.
//
//   auto interpretation = PHPInterpretation::create({.monitor = &monitor});   // initGlobalContext
//   interpretation->setItemsMain(std::move(program));
//   interpretation->start([] { /* the last statement has finished */ });
//   ... wait until the monitor is idle ...
//   interpretation->dispose();   // when nothing of the run is pending any more
//
// Evaluation is continuation-passing (execution_engine.cpp): `execute` never returns a node's value,
// it hands it to a continuation, at once or later on a worker of the queue. Every operation result is
// delivered at the bottom of a task's stack (interpreter/delivery_trampoline.h): a few dozen in one
// task, then in a new one, so a chain of script work never grows the native stack and other chains run
// in between.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "documents/documents.h"
#include "frontend/parse_node.h"
#include "interpreter/chain_links.h"
#include "interpreter/continuation.h"
#include "interpreter/control.h"
#include "interpreter/native_global.h"
#include "interpreter/operation.h"
#include "platform/concurrent_queue.h"
#include "platform/task.h"
#include "values/interpretation_link.h"
#include "values/json_conversion.h"
#include "values/script_function.h"
#include "values/script_object.h"
#include "values/value.h"

namespace tovi::platform {
class ActivityMonitor;
class MainQueue;
}  // namespace tovi::platform

namespace tovi::interpreter {

// The program handed over by the front end ("parse_results"): the program trees, and whatever owns
// their nodes (the files' node arenas), kept alive as long as the interpretation runs them.
struct ScriptProgram {
  std::vector<frontend::ParseNode*> items;
  std::vector<std::shared_ptr<const void>> owners;
  // "file:line:column" of a node of the program, for diagnostics; optional.
  std::function<std::string(const frontend::ParseNode&)> locate;
};

struct InterpretationOptions {
  // Counts the tasks of the interpretation queue (idle detection); optional.
  platform::ActivityMonitor* monitor = nullptr;
  // Workers of the interpretation queue; 0: one per hardware thread.
  unsigned workers = 0;
  // The main thread's queue, for native objects that must work there; optional.
  platform::MainQueue* mainQueue = nullptr;
  // Receives each line of the "log" built-in; default: standard output.
  std::function<void(std::string_view line)> logSink;
  // Receives the engine's diagnostics (calls of values that are not functions, ...); default:
  // standard error.
  std::function<void(std::string_view line)> diagnosticSink;
  // The native globals of this interpretation. "object", "date", "files" and "math" are published
  // first, in that order: a minimal "object" (interpreter/native_binding.h) and empty objects for
  // those not listed. Other names follow in list order.
  std::vector<NativeGlobal> nativeGlobals;
};

class PHPInterpretation final : public values::InterpretationLink {
 public:
  // A new interpretation with its global context (initGlobalContext has run).
  static values::Ref<PHPInterpretation> create(InterpretationOptions options = {});
  ~PHPInterpretation() override;

  // ---- Part of the run's life ----

  // Stores the program, after removing white space and comments from every tree.
  void setItemsMain(ScriptProgram items);
  void setItemsMain(ScriptProgram items, const documents::InterpretationDefinition& definition);
  // Runs the first program tree; callback runs when its last statement has finished (on a worker).
  // Returns once the first asynchronous step is scheduled.
  void start(std::function<void()> callback);
  // Publishes a native object under "data" or "media" in the current context.
  void setPHPData(values::Ref<values::PHPScriptObject> data);
  void setPHPMedia(values::Ref<values::PHPScriptObject> media);
  // The layout item of the window's container box, which "get_layout" gives scripts; null when the
  // run has no window. Set by the host on the main thread, read by workers.
  void setMainLayoutItem(values::Ref<values::PHPScriptObject> item);
  values::Ref<values::PHPScriptObject> mainLayoutItem() const;
  // Breaks the reference cycles of a finished run (global variables, classes, cached statement
  // results, the program). Call only when nothing of the run is pending any more.
  void dispose();

  // The conversions every native binding uses: plain data into script values (new objects belong to
  // this interpretation), and script values into plain data or compact JSON text.
  values::Value makeIntoObjects(const values::PlainData& data) { return values::makeIntoObjects(data, this); }
  values::PlainData toJSON(const values::Value& value) const { return values::interpretationToJSON(value); }
  std::string toJSONString(const values::Value& value) const {
    return values::interpretationToJSONString(value);
  }

  // Removes "WhiteSpace" and "comment" children from the node's children, recursively, in place.
  static frontend::ParseNode* removeWhiteSpace(frontend::ParseNode* node);

  // ---- Members ----

  const documents::InterpretationDefinition& definition() const { return *definition_; }
  const documents::Labels& labels() const { return documents_->labels(); }
  const std::vector<frontend::ParseNode*>& parsedTree() const { return parsedTree_; }
  values::PHPScriptFunction* globalContext() const { return globalContext_.get(); }
  values::PHPScriptFunction* currentContext() const { return globalContext_.get(); }
  values::PHPScriptObject* mainObjectItem() const { return mainObjectItem_.get(); }
  platform::ConcurrentQueue& messagesQueue() { return *messagesQueue_; }
  platform::MainQueue* mainQueue() const { return options_.mainQueue; }
  // What counts the run's outstanding work, for native code that waits on the desktop; may be null.
  platform::ActivityMonitor* monitor() const { return options_.monitor; }
  values::PHPScriptFunction* globalContextFunction() const override { return globalContext_.get(); }

  // Native objects with a tagged plain form (values/tagged_plain.h): the maker of each tag. Native
  // globals add theirs while the interpretation is created; the table is only read afterwards.
  using TaggedObjectMaker = values::Value (*)(const values::PlainData& tagged,
                                              PHPInterpretation& interpretation);
  void addTaggedObjectMaker(std::uint8_t tag, TaggedObjectMaker maker) {
    taggedMakers_.emplace_back(tag, maker);
  }
  values::Value makeTaggedObject(const values::PlainData& tagged) override;

  // ---- Engine (execution_engine.cpp) ----

  // Evaluates a node and hands its value to callback exactly once. The control and the two contexts are
  // borrowed: the caller keeps them alive until callback has been called, or passes their owner as
  // `keepAlive`, which the evaluation then holds. `calledAtOnce`: the caller calls the value at once
  // ("$e->f(1)"), so a chain that ends in a missing member delivers the member's reference, which the
  // call can name, instead of undefined.
  void execute(const frontend::ParseNode* node, const values::Value& context, Control* control,
               values::PHPScriptFunction* preserveContext,
               values::PHPScriptFunction* lastCurrentFunctionContext, Continuation callback,
               values::Managed* keepAlive = nullptr, bool calledAtOnce = false);
  // Runs a task on the interpretation queue.
  void dispatch(platform::Task task) {
    if (messagesQueue_) messagesQueue_->async(std::move(task));  // nothing runs after dispose
  }
  // Runs the next step of a chain once the current step's stack has unwound: later in this task when
  // it drives steps and has budget left, else in a new task on the interpretation queue.
  void dispatchStep(platform::Task step);
  // Calls the continuation with the value once the current step's stack has unwound: later in this
  // task when it drives deliveries and has budget left, else in a new task on the interpretation queue.
  void deliverLater(Continuation continuation, values::Value value);
  Operation operationOf(const documents::DefinitionEntry& entry) const;
  // The node's leaf value ("text_value") as a script value; texts are converted once per node.
  values::Value leafValue(const frontend::ParseNode& node) const;
  const ChainLinks& chainLinks() const { return chainLinks_; }

  // ---- Calls into the program from the host ----

  // Hands a new WebSocket connection to the program: calls "__add_ws_connection" of the object in the
  // global variable "base_instance" with the connection as its only argument, without waiting. Any
  // thread. `delivered` runs once that call has delivered its value (on a worker), or at once when
  // there is no such method, so the caller can hold the client's messages back until the program has
  // registered its callbacks.
  void addWsConnection(const values::Value& connection, std::function<void()> delivered);
  // A message of the page: the plain map becomes script values and goes to "receive_messages" of
  // "base_instance" as its only argument, without waiting. Any thread. `reply` runs once with the
  // method's result (on a worker), or with nothing when there is no such method.
  void receiveDataDict(const values::PlainData& dict, std::function<void(values::Value result)> reply);

  // ---- Output ----

  void writeLogLine(std::string_view line);
  void diagnostic(std::string_view line);
  // Where a node of the program stands ("file:line:column"), or an empty text when that is unknown.
  std::string sourcePosition(const frontend::ParseNode* node) const {
    return node && program_.locate ? program_.locate(*node) : std::string();
  }

 private:
  explicit PHPInterpretation(InterpretationOptions options);
  void initGlobalContext();
  void publish(std::string_view name, values::Ref<values::PHPScriptObject> object);

  InterpretationOptions options_;
  const documents::Documents* documents_;
  const documents::InterpretationDefinition* definition_;
  std::vector<Operation> operations_;  // by documents::OperationId
  documents::LabelId asyncFunctionPrefixLabel_;
  ChainLinks chainLinks_;

  values::Ref<values::PHPScriptFunction> globalContext_;
  values::Ref<values::PHPScriptObject> mainObjectItem_;
  std::unique_ptr<platform::ConcurrentQueue> messagesQueue_;

  // Written by setItemsMain before the run, read by every worker afterwards.
  ScriptProgram program_;
  std::vector<frontend::ParseNode*> parsedTree_;

  std::mutex outputMutex_;
  mutable std::mutex layoutItemMutex_;
  // -- protected by layoutItemMutex_
  values::Ref<values::PHPScriptObject> mainLayoutItem_;
  std::vector<std::pair<std::uint8_t, TaggedObjectMaker>> taggedMakers_;
};

// The Value of an engine-only empty native map (the value of an evaluation started without a node).
values::Value emptyNativeMap();

}  // namespace tovi::interpreter
