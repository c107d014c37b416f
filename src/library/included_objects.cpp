/*
 * Implements the native functions of the "object" built-in and registers them, together with the
 * "regex" and "strings" members, on a PHPIncludedObjects. Each function reads its arguments
 * through the NativeCall accessors and returns a Value. Host-facing functions find their owner
 * through includedObjects and go through the window, page or WebSocket-server host; they do
 * nothing when the owner or the interpretation is missing. List functions either work on an item
 * snapshot and write it back with replaceListItems, or convert the argument to plain data and
 * rebuild objects with makeIntoObjects. The object's own state (current WebSocket server, app
 * properties) is guarded by mutex_.
 */
#include "library/included_objects.h"

#include <cmath>
#include <limits>
#include <vector>

#include "interpreter/calls.h"
#include "interpreter/classes.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "interpreter/value_description.h"
#include "library/http_request.h"
#include "library/list_algorithms.h"
#include "library/object_edits.h"
#include "library/regex.h"
#include "library/script_sort.h"
#include "library/strings.h"
#include "library/text_encodings.h"
#include "values/operators.h"
#include "values/recursive_lock.h"
#include "values/resolution.h"
#include "values/text.h"

namespace tovi::library {

using values::PHPScriptFunction;
using values::PHPScriptObject;
using values::PlainData;
using values::Ref;
using values::Value;

namespace {

// The key of the slot "set_dict_value" and "get_dict_value" keep private to an object: each object
// stores it in its own container, and no script key (a text or a number) equals it.
class PrivateSlotKey final : public values::Managed {};

// Built once on first use, as a function-local static. Every call returns this same key, so the
// private-slot forms of set_dict_value and get_dict_value meet at one slot per object.
const Value& privateSlotKey() {
  static const Value key = Value::opaque(values::make<PrivateSlotKey>());
  return key;
}

std::string utf8(std::u16string_view text) {
  return values::utf16ToUtf8(text);
}

// The argument as a list object's items, or nothing (logged) when it is not a list object.
bool listItems(NativeCall& call, std::size_t index, std::string_view builtin, std::vector<Value>& items) {
  // Function objects are refused even though they are objects. On failure items is left as it was,
  // and concat relies on that: its vectors start empty.
  PHPScriptObject* object = call.object(index);
  if (!object || object->isFunction()) {
    call.log(std::string(builtin) + ": argument " + std::to_string(index + 1) + " is " +
             interpreter::describeValue(call[index]) + ", not a list; taken as an empty list");
    return false;
  }
  items = object->itemsSnapshot();
  return true;
}

PlainData plainList(NativeCall& call, std::size_t index, std::string_view builtin) {
  // The whole argument is converted first, and it is accepted only if the converted data is a JSON
  // array; anything else becomes an empty array after the log line.
  PlainData data = values::ToJSON().toJSON(call[index]);
  if (data.is_array()) return data;
  call.log(std::string(builtin) + ": argument " + std::to_string(index + 1) + " is " +
           interpreter::describeValue(call[index]) + ", not a list; taken as an empty list");
  return PlainData::array();
}

Ref<PHPIncludedObjects> includedObjects(NativeCall& call) {
  // A null Ref means the call does not belong to an included-objects owner; every host-facing
  // built-in checks for that before touching a host.
  return call.ownerAs<PHPIncludedObjects>();
}

// ---- Host ----

Value getLayout(NativeCall& call) {
  Ref<PHPIncludedObjects> self = includedObjects(call);
  if (!self || !call.interpretation()) return nullText();
  // The window's item once the host has handed one over; the host answers for runs without one.
  if (Ref<PHPScriptObject> item = call.interpretation()->mainLayoutItem())
    return Value::object(std::move(item));
  // The host produces the layout only when the interpretation holds no main layout item.
  return self->window().getLayout(*call.interpretation());
}

Value enterFullscreen(NativeCall& call) {
  if (Ref<PHPIncludedObjects> self = includedObjects(call); self && call.interpretation()) {
    self->window().enterFullscreen(*call.interpretation());
  }
  // Returns 1 even when there was no owner or interpretation and nothing happened.
  return Value::integer(1);
}

Value quitApplication(NativeCall& call) {
  if (Ref<PHPIncludedObjects> self = includedObjects(call); self && call.interpretation()) {
    self->window().quitApplication(*call.interpretation());
  }
  return Value();
}

Value sendResult(NativeCall& call) {
  Ref<PHPIncludedObjects> self = includedObjects(call);
  if (!self || !call.interpretation()) return Value();
  // The text becomes UTF-8, then a percent-encoded query, then base64. Base64 output contains no
  // quote characters, so the payload cannot end the single-quoted argument of the generated script
  // early.
  const std::string encoded = base64Encode(percentEncodeQuery(utf8(call.text(0))));
  self->page().sendResult(*call.interpretation(), "app.receive_messages('" + encoded + "');");
  return Value();
}

Value send(NativeCall& call) {
  Ref<PHPIncludedObjects> self = includedObjects(call);
  if (!self || !call.interpretation()) return Value();
  // The callback is optional; a non-function third argument yields an empty Ref that is passed on
  // to the page host as it is.
  Ref<PHPScriptFunction> callback(call.function(2));
  self->page().send(*call.interpretation(), utf8(call.text(0)), values::interpretationToJSON(call[1]),
                    std::move(callback));
  return Value();
}

Value setWsServer(NativeCall& call) {
  Ref<PHPIncludedObjects> self = includedObjects(call);
  if (!self || !call.interpretation()) return Value::integer(1);
  // Replacing with null first closes any running server before the new one is started; without it
  // the old server would still be open while the host starts the new one.
  self->replaceWebSocketServer(nullptr);
  self->replaceWebSocketServer(self->webSocketServers().startWebSocketServer(
      *call.interpretation(), utf8(call.text(0)), call.number(1), Ref<PHPScriptFunction>(call.function(2))));
  return Value::integer(1);
}

Value request(NativeCall& call) {
  if (!call.interpretation()) return nullText();
  PHPScriptFunction* callback = call.function(1);
  // Only a log line: the request is still started, and its outcome then has no callback to go to.
  if (!callback) call.log("request: the second argument is not a function; the response goes nowhere");
  startHttpRequest(*call.interpretation(), utf8(call.text(0)), Ref<PHPScriptFunction>(callback));
  // The script gets the null text at once; the response arrives later through the callback.
  return nullText();
}

// ---- Objects and lists ----

Value reverse(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  // Functions and non-objects come back unchanged, since they have no order to reverse.
  if (!object || object->isFunction()) return call[0];
  // The reversal works on a copy, so the argument keeps its order. Lists reverse their items; map
  // objects reverse their key order.
  Ref<PHPScriptObject> copy = object->copyScriptObject();
  if (copy->getIsArray()) {
    std::vector<Value> items = copy->itemsSnapshot();
    std::reverse(items.begin(), items.end());
    replaceListItems(*copy, items);
  } else {
    reverseKeyOrder(*copy);
  }
  return Value::object(std::move(copy));
}

Value partition(NativeCall& call) {
  const PlainData list = plainList(call, 0, "partition");
  // The chunk size is the list length divided by the count, truncated. For example, 7 elements
  // with a count of 2 gives 3.5, then 3, and the chunks hold 3, 3 and 1 elements. A count of 0
  // gives infinity, which is capped at the int32 maximum, so everything lands in one chunk. A NaN
  // or negative quotient leaves chunkSize at 0, which partitionList also treats as one chunk.
  const double size = std::trunc(static_cast<double>(list.size()) / call.number(1));
  std::int64_t chunkSize = 0;
  if (size >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    chunkSize = std::numeric_limits<std::int32_t>::max();
  } else if (size > 0) {
    chunkSize = static_cast<std::int64_t>(size);
  }
  return call.makeIntoObjects(partitionList(list, chunkSize));
}

Value create(NativeCall& call) {
  // An empty map object, built through the same plain-data path as the other results.
  return call.makeIntoObjects(PlainData::object());
}

Value arrayShift(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  // A non-object gives undefined, not the null text that other getters return.
  return object ? object->scriptArrayShift() : Value::undefined();
}

Value arrayPop(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  return object ? object->scriptArrayPop() : Value::undefined();
}

Value arrayUnshift(NativeCall& call) {
  if (PHPScriptObject* object = call.object(0)) object->scriptArrayUnshift(call[1]);
  return Value();
}

Value mergeArrays(NativeCall& call) {
  return call.makeIntoObjects(
      mergeAsSet(plainList(call, 0, "merge_arrays"), plainList(call, 1, "merge_arrays")));
}

Value itemIsArray(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  // With exactly two arguments the result only tells whether the first argument is any object, as
  // integer 1 or 0. Otherwise it is a boolean taken from getIsArray, or integer 0 for a
  // non-object.
  if (call.count() == 2) return Value::integer(object ? 1 : 0);
  if (!object) return Value::integer(0);
  return Value::boolean(object->getIsArray());
}

Value itemIsObject(NativeCall& call) {
  return Value::integer(call.object(0) ? 1 : 0);
}

Value funcLength(NativeCall& call) {
  PHPScriptFunction* function = call.function(0);
  // The number of declared input parameters, or 0 for anything that is not a function.
  return Value::integer(function ? static_cast<std::int64_t>(function->inputParametersKeys().size()) : 0);
}

Value sort(NativeCall& call) {
  PHPScriptObject* list = call.object(0);
  PHPScriptFunction* comparator = call.function(1);
  // Needs both a list object and a comparator; otherwise it logs and leaves everything untouched.
  if (!list || list->isFunction() || !comparator) {
    call.log("sort: needs a list and a comparator function, got " + interpreter::describeValue(call[0]) +
             " and " + interpreter::describeValue(call[1]) + "; nothing sorted");
    return Value();
  }
  // Unlike reverse, the argument itself is changed. The snapshot is merge-sorted with the script
  // comparator called per pair, then written back over the list.
  std::vector<Value> sorted = mergeSortItems(
      list->itemsSnapshot(),
      [comparator](const Value& a, const Value& b) { return callComparator(*comparator, a, b); });
  replaceListItems(*list, sorted);
  return Value();
}

Value arrayUnique(NativeCall& call) {
  PlainData list = values::interpretationToJSON(call[0]);
  if (!list.is_array()) {
    call.log("array_unique: argument 1 is " + interpreter::describeValue(call[0]) +
             ", not a list; taken as an empty list");
    list = PlainData::array();
  }
  // The keys-to-ignore argument is optional; when it is absent an empty list is used, so no keys
  // are removed.
  const PlainData keysToIgnore = call.has(1) ? values::interpretationToJSON(call[1]) : PlainData::array();
  return call.makeIntoObjects(uniqueElements(std::move(list), keysToIgnore));
}

Value removeItem(NativeCall& call) {
  if (PHPScriptObject* collection = call.object(0)) collection->removeItem(call[1]);
  // Returns the null text whether or not anything was removed.
  return nullText();
}

Value setDictValue(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  if (!object) return Value();
  // With four or more arguments the given key is ignored and the object's private slot is used
  // instead. For example, set_dict_value(o, "k", v, 1) writes the private slot and leaves "k"
  // alone.
  const Value& key = call.count() >= 4 ? privateSlotKey() : call[1];
  // A missing value argument, or one that is nothing, erases the member instead of storing it.
  if (!call.has(2) || call[2].isNothing()) {
    object->eraseRawMember(key);
  } else {
    object->setDictionaryValue(key, call[2]);
  }
  return Value();
}

Value getDictValue(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  if (!object) return nullText();
  // Three or more arguments read the private slot, mirroring set_dict_value's four-argument form.
  const Value member = object->rawMember(call.count() >= 3 ? privateSlotKey() : call[1]);
  return member.isNothing() ? nullText() : member;
}

Value getFunctionParent(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  if (!object) return nullText();
  const Value member =
      object->getDictionaryValue(call[1], {.returnReference = false, .createIfNotExists = false}, nullptr);
  return member.isNothing() ? nullText() : member;
}

Value deleteDictValue(NativeCall& call) {
  if (PHPScriptObject* object = call.object(0)) object->eraseRawMember(call[1]);
  return nullText();
}

Value setCallCount(NativeCall& call) {
  if (PHPScriptFunction* function = call.function(0)) function->setCallCount(call[1]);
  return nullText();
}

Value disposeParent(NativeCall& call) {
  PHPScriptFunction* function = call.function(0);
  if (!function) return nullText();
  // Acts only when the function has a parent context. It marks the function completed, lets the
  // parent be unset, then unsets the function itself.
  if (Ref<PHPScriptFunction> parent = function->parentContext()) {
    function->setCompletedExecution(true);
    parent->canUnset();
    function->unset();
  }
  return nullText();
}

// ---- Calls ----

Value once(NativeCall& call) {
  PHPScriptFunction* function = call.function(0);
  if (!function) return Value();
  // The function's operation lock is held across the check, the flag update and the call, so
  // concurrent callers cannot both find hasRunOnce false.
  values::Locked hold(function->operationLock());
  if (function->hasRunOnce()) return Value();
  function->setHasRunOnce(true);
  std::vector<Value> arguments;
  // Every argument after the function is passed on to it in order.
  for (std::size_t i = 1; i < call.count(); ++i) arguments.push_back(call[i]);
  interpreter::callWithArguments(Ref<PHPScriptFunction>(function), std::move(arguments));
  return Value();
}

Value dispatch(NativeCall& call) {
  PHPScriptFunction* function = call.function(0);
  PlainData data = values::ToJSON().toJSON(call[1]);
  // The data is checked before the function. Non-list data therefore gives the null marker even
  // when the first argument is not a function either, while a bad function with good data gives
  // the null text.
  if (!data.is_array()) {
    call.log("dispatch: the data " + interpreter::describeValue(call[1]) +
             " is not a list; nothing is called, the result is the null marker");
    return Value::null();
  }
  if (!function || !call.interpretation()) {
    call.log("dispatch: " + interpreter::describeValue(call[0]) + " is not a function; nothing is called");
    return nullText();
  }
  // The Ref and the moved data keep the function and its arguments alive until the queued job
  // runs; each list element becomes one argument.
  call.interpretation()->dispatch([function = Ref<PHPScriptFunction>(function), data = std::move(data)] {
    interpreter::callCallback(function, std::vector<PlainData>(data.begin(), data.end()));
  });
  return nullText();
}

Value trycatch(NativeCall& call) {
  PHPScriptFunction* function = call.function(0);
  if (!function) return Value();
  // Only a std::exception thrown while starting the call is caught and logged. The function runs
  // with no arguments, and its result is discarded.
  try {
    interpreter::callWithArguments(Ref<PHPScriptFunction>(function), {});
  } catch (const std::exception& error) {
    call.log(std::string("trycatch: the call could not start: ") + error.what());
  }
  return Value();
}

Value log(NativeCall& call) {
  if (call.interpretation()) call.interpretation()->writeLogLine(interpreter::logLine(call[0]));
  return Value();
}

// ---- Texts, numbers, JSON ----

Value pregMatch(NativeCall& call) {
  // The comparison is case-sensitive; the result is a boolean.
  return Value::boolean(regexFinds(call.text(0), call.text(1), RegexCase::sensitive));
}

Value setAppProperty(NativeCall& call) {
  if (Ref<PHPIncludedObjects> self = includedObjects(call)) {
    self->setAppProperty(utf8(call.text(0)), values::interpretationToJSON(call[1]));
  }
  return Value();
}

Value toBase(NativeCall& call) {
  // The UTF-16 text is turned into UTF-8 bytes before encoding, so from_base without its UTF-16
  // flag reads it back.
  return Value::textFromUtf8(base64Encode(utf8(call.text(0))));
}

Value fromBase(NativeCall& call) {
  const std::string bytes = base64Decode(utf8(call.text(0)));
  // A truthy second argument makes the decoded bytes be read as UTF-16; otherwise they are read as
  // UTF-8.
  const bool utf16 = call.count() >= 2 && call.truth(1);
  return Value::text(utf16 ? decodeUtf16(bytes) : decodeUtf8(bytes));
}

Value toString(NativeCall& call) {
  return values::makeIntoString(call[0]);
}

Value toNumber(NativeCall& call) {
  return values::makeIntoNumber(values::parseInputVariable(call[0]));
}

Value toJSON(NativeCall& call) {
  std::string text = values::ToJSON().toJSONString(call[0]);
  // Stored back into a member, "[]" and "{}" would become an empty list or map object.
  if (text == "[]") text = "[ ]";
  if (text == "{}") text = "{ }";
  return Value::textFromUtf8(text);
}

Value equals(NativeCall& call) {
  return Value::boolean(values::sameValue(call[0], call[1]));
}

Value fromJSON(NativeCall& call) {
  // A non-text argument gives an empty list, not an error.
  if (!call[0].isText()) return call.newList({});
  // Parsing does not throw: invalid text gives a value that is neither array nor object.
  PlainData data = PlainData::parse(utf8(call[0].textView()), nullptr, /*allow_exceptions=*/false);
  const bool valid = data.is_array() || data.is_object();
  // A call with exactly two arguments returns the null text without building objects, whether the
  // text is valid or not.
  if (call.count() == 2) return nullText();
  if (!valid) {
    call.log("fromJSON: the text is not a JSON list or map; no value");
    return Value();
  }
  return call.makeIntoObjects(data);
}

Value valuesOf(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  // Only map objects are converted; lists, functions and non-objects are returned as they were
  // given.
  if (!object || object->isFunction() || object->getIsArray()) return call[0];
  const Value members = object->getDictionaryValues();
  // If the member values do not come back as a list, the result is an empty list.
  return call.newList(members.isList() ? members.asList()->items : std::vector<Value>{});
}

Value keysOf(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  if (!object || object->isFunction() || object->getIsArray()) return call[0];
  std::vector<Value> keys = object->keysSnapshot();
  // As plain data comes back: number keys as plain doubles.
  for (Value& key : keys) {
    if (key.isNumber()) key = Value::number(key.numberValue());
  }
  return call.newList(std::move(keys));
}

Value isset(NativeCall& call) {
  // References are resolved first, so a reference to an unset variable counts as not set.
  const Value value = values::resolveValueReferenceVariableArray(call[0]);
  return Value::integer(value.isUndefinedOrNothing() ? 0 : 1);
}

Value instanceOf(NativeCall& call) {
  PHPScriptObject* object = call.object(0);
  // The class argument is parsed as input before the test; a non-object first argument always
  // gives 0.
  return Value::integer(object && interpreter::instanceOf(*object, values::parseInputVariable(call[1])) ? 1
                                                                                                        : 0);
}

Value typeOf(NativeCall& call) {
  return values::getTypeOf(values::resolveValueReferenceVariableArray(call[0]));
}

Value splice(NativeCall& call) {
  PHPScriptObject* list = call.object(0);
  if (!list || list->isFunction()) {
    call.log("splice: argument 1 is " + interpreter::describeValue(call[0]) +
             ", not a list; nothing removed");
    return call.newList({});
  }
  // Start and count are truncated towards zero before being clamped into the list.
  const double start = std::trunc(call.number(1));
  const double count = std::trunc(call.number(2));
  std::vector<Value> removed;
  {
    // The container lock spans the snapshot, the erase and the write-back, so the list cannot
    // change between reading and replacing it.
    values::Locked hold(list->containerLock());
    std::vector<Value> items = list->itemsSnapshot();
    const double size = static_cast<double>(items.size());
    const double from = std::isnan(start) ? 0 : std::clamp(start, 0.0, size);
    // Worked examples on 5 items: (3, 4) gives from 3 and to min(7, 5) = 5, so two items are
    // removed and a log line is written. (-2, 3) gives from 0 and to 1, so only the first item is
    // removed. A NaN count gives to equal to from, so nothing is removed.
    const double to = std::isnan(count) ? from : std::clamp(start + count, from, size);
    if (std::isnan(start) || std::isnan(count) || start < 0 || count < 0 || start + count > size) {
      call.log("splice: range (" + utf8(values::numberToText(start)) + ", " +
               utf8(values::numberToText(count)) + ") cut to a list of " + std::to_string(items.size()) +
               " items");
    }
    const auto begin = items.begin() + static_cast<std::ptrdiff_t>(from);
    const auto end = items.begin() + static_cast<std::ptrdiff_t>(to);
    removed.assign(begin, end);
    items.erase(begin, end);
    // The list is rewritten only when something was actually removed.
    if (!removed.empty()) replaceListItems(*list, items);
  }
  return call.newList(std::move(removed));
}

Value concat(NativeCall& call) {
  std::vector<Value> items;
  std::vector<Value> second;
  listItems(call, 0, "concat", items);
  // The first list is used as it stands, or empty; the second is appended only when it is a list.
  if (listItems(call, 1, "concat", second)) items.insert(items.end(), second.begin(), second.end());
  return call.newList(std::move(items));
}

Value deviceId(NativeCall&) {
  return Value();
}

// The table init registers, in this order; "splice_depr" is bound to the same function as
// "splice".
constexpr NativeFunctionEntry kCoreFunctions[] = {
    {u"get_layout", &getLayout},
    {u"enter_fullscreen", &enterFullscreen},
    {u"reverse", &reverse},
    {u"partition", &partition},
    {u"quit_application", &quitApplication},
    {u"create", &create},
    {u"array_shift", &arrayShift},
    {u"array_pop", &arrayPop},
    {u"array_unshift", &arrayUnshift},
    {u"merge_arrays", &mergeArrays},
    {u"item_is_array", &itemIsArray},
    {u"item_is_object", &itemIsObject},
    {u"func_length", &funcLength},
    {u"sort", &sort},
    {u"array_unique", &arrayUnique},
    {u"remove_item", &removeItem},
    {u"set_dict_value", &setDictValue},
    {u"get_dict_value", &getDictValue},
    {u"get_function_parent", &getFunctionParent},
    {u"delete_dict_value", &deleteDictValue},
    {u"set_call_count", &setCallCount},
    {u"dispose_parent", &disposeParent},
    {u"once", &once},
    {u"dispatch", &dispatch},
    {u"trycatch", &trycatch},
    {u"log", &log},
    {u"preg_match", &pregMatch},
    {u"set_app_property", &setAppProperty},
    {u"to_base", &toBase},
    {u"from_base", &fromBase},
    {u"to_string", &toString},
    {u"to_number", &toNumber},
    {u"toJSON", &toJSON},
    {u"equals", &equals},
    {u"fromJSON", &fromJSON},
    {u"values", &valuesOf},
    {u"keys", &keysOf},
    {u"isset", &isset},
    {u"instance_of", &instanceOf},
    {u"typeof", &typeOf},
    {u"splice", &splice},
    {u"splice_depr", &splice},
    {u"concat", &concat},
    {u"device_id", &deviceId},
    {u"send_result", &sendResult},
    {u"send", &send},
    {u"set_ws_server", &setWsServer},
    {u"request", &request},
};

}  // namespace

PHPIncludedObjects::PHPIncludedObjects(std::shared_ptr<WindowHost> window, std::shared_ptr<PageHost> page,
                                       std::shared_ptr<WebSocketServers> webSocketServers)
    : window_(std::move(window)), page_(std::move(page)), webSocketServers_(std::move(webSocketServers)) {}

PHPIncludedObjects::~PHPIncludedObjects() = default;

void PHPIncludedObjects::init(PHPScriptFunction& context) {
  // The native object is set up before functions and members are registered on it.
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kCoreFunctions);
  auto regex = values::make<PHPRegex>();
  // Each member object is initialised with the same context before it is registered under its
  // name.
  regex->init(context);
  registerNativeMember(*this, u"regex", std::move(regex));
  auto strings = values::make<PHPStrings>();
  strings->init(context);
  registerNativeMember(*this, u"strings", std::move(strings));
}

void PHPIncludedObjects::initArrays() {
  // The base class empties the containers first; then the server reference is dropped under the
  // lock. Unlike replaceWebSocketServer, close is not called here.
  PHPScriptObject::initArrays();
  std::lock_guard lock(mutex_);
  serverWebsockets_ = nullptr;
}

void PHPIncludedObjects::replaceWebSocketServer(std::shared_ptr<WebSocketServerHandle> server) {
  std::shared_ptr<WebSocketServerHandle> previous;
  {
    std::lock_guard lock(mutex_);
    // The swap happens under mutex_, but close runs only after the lock is released, so the
    // handle's close never runs while mutex_ is held.
    previous = std::exchange(serverWebsockets_, std::move(server));
  }
  if (previous) previous->close();
}

std::shared_ptr<WebSocketServerHandle> PHPIncludedObjects::serverWebsockets() const {
  std::lock_guard lock(mutex_);
  return serverWebsockets_;
}

void PHPIncludedObjects::setAppProperty(const std::string& key, PlainData value) {
  std::lock_guard lock(mutex_);
  appProperties_[key] = std::move(value);
}

PlainData PHPIncludedObjects::appProperties() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can read it without holding mutex_.
  return appProperties_;
}

void PHPIncludedObjects::sanitizeObjects(PlainData& list) {
  // Forwards to the plain-data helper of the same name in list_algorithms.
  library::sanitizeObjects(list);
}

}  // namespace tovi::library
