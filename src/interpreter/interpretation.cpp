/*
 * Builds and runs a script interpretation. create constructs the object and then initialises the
 * global context, publishing the four standard native globals in a fixed order, followed by any
 * extra globals from the options. setItemsMain installs the parsed program after stripping
 * whitespace and comment nodes, and start executes the first tree against the global context, then
 * calls back. dispose walks everything reachable from the global context, empties containers and
 * drops links to break reference cycles, and then releases the global state and the worker queue.
 * Log and diagnostic output share one mutex, and the layout item has its own.
 */
#include "interpreter/interpretation.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>
#include <utility>

#include "interpreter/native_binding.h"
#include "platform/activity_monitor.h"
#include "values/tagged_plain.h"

namespace tovi::interpreter {

using values::PHPScriptFunction;
using values::PHPScriptObject;
using values::Ref;
using values::Value;

namespace {

// The native globals every interpretation publishes first, in this order.
constexpr std::string_view kStandardGlobals[] = {"object", "date", "files", "math"};

// Linear search by name in which the first matching entry wins; a later entry with the same name
// is never returned.
const NativeGlobalFactory* factoryFor(const std::vector<NativeGlobal>& globals, std::string_view name) {
  for (const NativeGlobal& global : globals) {
    if (global.name == name) return &global.factory;
  }
  return nullptr;
}

class EmptyNativeMap final : public values::Managed {};

}  // namespace

// Each call makes a new member-less managed object wrapped as an opaque value.
Value emptyNativeMap() {
  return Value::opaque(values::make<EmptyNativeMap>());
}

// initGlobalContext runs only after the new object is held by interpretation, because it hands out
// further references to this.
Ref<PHPInterpretation> PHPInterpretation::create(InterpretationOptions options) {
  Ref<PHPInterpretation> interpretation(new PHPInterpretation(std::move(options)));
  interpretation->initGlobalContext();
  return interpretation;
}

// Each initialiser reads the one before it (documents_, then definition_), which relies on those
// members being declared in that order.
PHPInterpretation::PHPInterpretation(InterpretationOptions options)
    : options_(std::move(options)),
      documents_(&documents::builtInDocuments()),
      definition_(&documents_->interpretation()),
      operations_(operationTable(*definition_)),
      asyncFunctionPrefixLabel_(documents_->label("AsyncFunctionPrefix")),
      chainLinks_(*documents_) {}

PHPInterpretation::~PHPInterpretation() = default;

void PHPInterpretation::initGlobalContext() {
  globalContext_ = values::make<PHPScriptFunction>();
  globalContext_->initArrays();
  globalContext_->setInterpretation(Ref<values::InterpretationLink>(this));
  globalContext_->setInterpretationForObject(Ref<values::InterpretationLink>(this));

  const std::vector<NativeGlobal>& globals = options_.nativeGlobals;
  // Null objects are skipped. An object without an interpretation is linked to this one, and the
  // global named object is also kept as mainObjectItem_.
  auto publishGlobal = [this](std::string_view name, Ref<PHPScriptObject> object) {
    if (!object) return;
    if (!object->interpretation()) object->setInterpretation(Ref<values::InterpretationLink>(this));
    if (name == "object") mainObjectItem_ = object;
    publish(name, std::move(object));
  };
  for (std::string_view name : kStandardGlobals) {
    // A factory that is present but empty counts as missing: the object global then falls back to
    // makeMinimalCoreObject, and the others fall back to a fresh empty script object.
    if (const NativeGlobalFactory* factory = factoryFor(globals, name); factory && *factory) {
      publishGlobal(name, (*factory)(*this));
    } else {
      publishGlobal(name, name == "object" ? makeMinimalCoreObject(*this) : values::newScriptObject());
    }
  }
  // Extra globals follow, skipping names already handled in the standard pass; an entry without a
  // factory publishes nothing.
  for (const NativeGlobal& global : globals) {
    if (std::ranges::find(kStandardGlobals, std::string_view(global.name)) != std::end(kStandardGlobals))
      continue;
    if (global.factory) publishGlobal(global.name, global.factory(*this));
  }

  messagesQueue_ = std::make_unique<platform::ConcurrentQueue>(
      "interpretationQueue",
      platform::ConcurrentQueue::Options{.workers = options_.workers, .monitor = options_.monitor});
}

void PHPInterpretation::publish(std::string_view name, Ref<PHPScriptObject> object) {
  // Defines the name directly in the global context as an ordinary variable rather than as an
  // input parameter.
  globalContext_->setVariableValue(Value::textFromUtf8(name), Value::object(std::move(object)),
                                   {.defineInContext = true, .inputParameter = false, .overrideThis = false});
}

void PHPInterpretation::setItemsMain(ScriptProgram items) {
  setItemsMain(std::move(items), *definition_);
}

void PHPInterpretation::setItemsMain(ScriptProgram items,
                                     const documents::InterpretationDefinition& definition) {
  // The definition is the built-in document in every program this engine runs; label ids index it.
  definition_ = &definition;
  // The operation table is rebuilt together with the definition so it matches the labels of the
  // new definition.
  operations_ = operationTable(definition);
  program_ = std::move(items);
  parsedTree_.clear();
  // Each tree is compacted in place, so parsedTree_ holds the same node pointers as
  // program_.items.
  for (frontend::ParseNode* tree : program_.items) parsedTree_.push_back(removeWhiteSpace(tree));
}

frontend::ParseNode* PHPInterpretation::removeWhiteSpace(frontend::ParseNode* node) {
  if (node == nullptr) return nullptr;
  // Both label ids are resolved once from the built-in document, whatever definition_ currently
  // points to.
  static const documents::LabelId whiteSpace = documents::builtInDocuments().label("WhiteSpace");
  static const documents::LabelId comment = documents::builtInDocuments().label("comment");
  // The children array belongs to the tree's arena and is read by nobody yet: compact it in place.
  auto* children = const_cast<frontend::ParseNode**>(node->children().data());
  // Example: children [a, space, b, comment] end with kept at 2 and the span [a, b]; recursion
  // happens only after compacting, so it never visits removed nodes.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < node->children().size(); ++i) {
    frontend::ParseNode* child = children[i];
    if (child->label == whiteSpace || child->label == comment) continue;
    children[kept++] = child;
  }
  node->setChildren(std::span<frontend::ParseNode* const>(children, kept));
  for (frontend::ParseNode* child : node->children()) removeWhiteSpace(child);
  return node;
}

void PHPInterpretation::start(std::function<void()> callback) {
  // With no program loaded, the callback runs at once.
  if (parsedTree_.empty()) {
    if (callback) callback();
    return;
  }
  // Only the first tree is executed, and the final continuation ignores the result value.
  execute(parsedTree_.front(), Value::object(globalContext_), nullptr, nullptr, nullptr,
          Continuation::of([callback = std::move(callback)](Value) {
            if (callback) callback();
          }));
}

void PHPInterpretation::setPHPData(Ref<PHPScriptObject> data) {
  if (!data) return;
  data->setInterpretation(Ref<values::InterpretationLink>(this));
  data->setInterpretationForObject(Ref<values::InterpretationLink>(this));
  publish("data", std::move(data));
}

void PHPInterpretation::setPHPMedia(Ref<PHPScriptObject> media) {
  if (!media) return;
  media->setInterpretation(Ref<values::InterpretationLink>(this));
  publish("media", std::move(media));
}

void PHPInterpretation::dispose() {
  if (!globalContext_) return;
  // Everything the run can still reach from its global context: contexts, objects, functions, bodies.
  std::vector<Ref<values::Managed>> reached;
  std::unordered_set<const values::Managed*> seen;
  auto visit = [&](const values::Managed& managed) {
    // The interpretation itself is excluded, and seen stops any object from being queued twice, so
    // cyclic graphs still terminate.
    if (&managed == this || !seen.insert(&managed).second) return;
    reached.emplace_back(const_cast<values::Managed*>(&managed));
  };
  visit(*globalContext_);
  // An index loop is used because visit appends to reached during iteration, turning the vector
  // into a breadth-first work queue.
  for (std::size_t i = 0; i < reached.size(); ++i) reached[i]->enumerateReferences(visit);
  // Emptying every container breaks each cycle that runs through members, items or variables
  // (objects and their methods, contexts and the closures they hold); dropping the links breaks the
  // cycles between an instance's levels and between methods and their level.
  for (const Ref<values::Managed>& managed : reached) {
    if (auto* object = dynamic_cast<PHPScriptObject*>(managed.get())) {
      object->initArrays();
      object->dropLinksAfterRun();
      // A function also holds its last return result, which could keep another value alive, so it
      // is cleared too.
      if (object->isFunction()) static_cast<PHPScriptFunction*>(object)->setReturnResultValue(Value());
    }
  }
  // Clearing the vector drops the references the walk itself took.
  reached.clear();
  // The global state is released only after the walk, because the walk starts from globalContext_.
  setMainLayoutItem(nullptr);
  mainObjectItem_ = nullptr;
  globalContext_ = nullptr;
  parsedTree_.clear();
  program_ = ScriptProgram{};
  // The run is over: let the workers go.
  messagesQueue_.reset();
}

void PHPInterpretation::setMainLayoutItem(Ref<PHPScriptObject> item) {
  Ref<PHPScriptObject> previous;
  {
    std::lock_guard lock(layoutItemMutex_);
    // The swap happens under the lock, so a concurrent mainLayoutItem call sees either the old
    // item or the new one.
    previous = std::exchange(mainLayoutItem_, std::move(item));
  }
  // `previous` is released here, outside the lock.
}

Ref<PHPScriptObject> PHPInterpretation::mainLayoutItem() const {
  std::lock_guard lock(layoutItemMutex_);
  return mainLayoutItem_;
}

void PHPInterpretation::writeLogLine(std::string_view line) {
  // Log and diagnostic lines share outputMutex_, so lines from different threads never interleave.
  std::lock_guard lock(outputMutex_);
  if (options_.logSink) {
    options_.logSink(line);
  } else {
    std::cout << line << '\n';
  }
}

values::Value PHPInterpretation::makeTaggedObject(const values::PlainData& tagged) {
  // The first maker registered for the tag builds the object; an unknown tag yields an empty
  // Value.
  const std::uint8_t tag = values::taggedPlainTag(tagged);
  for (const auto& [known, maker] : taggedMakers_) {
    if (known == tag) return maker(tagged, *this);
  }
  return values::Value();
}

void PHPInterpretation::diagnostic(std::string_view line) {
  std::lock_guard lock(outputMutex_);
  if (options_.diagnosticSink) {
    options_.diagnosticSink(line);
  } else {
    std::cerr << "tovi: " << line << '\n';
  }
}

}  // namespace tovi::interpreter
