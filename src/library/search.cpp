/*
 * Backs the script "search" object. new_search and new_search_b start a file search in one of two
 * slots, stop_search and stop_search_b cancel it, and get_results either reads a stored sub-result
 * or filters a given list with a predicate. A search runs as a FindFiles worker: startSearch turns
 * the script arguments into predicate values, parses the predicate, collects the scope paths and
 * hands the gathering to a detached thread. That thread asks the metadata index for items, keeps
 * the matches sorted by name and path, and posts a delivery that turns them into script objects
 * for the initial callback. A shared Query flag lets stopSearch cancel both the gathering and the
 * delivery.
 */
#include "library/search.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "library/metadata_item.h"
#include "platform/activity_monitor.h"
#include "platform/main_queue.h"
#include "values/text.h"

namespace tovi::library {

using values::PlainData;
using values::Ref;
using values::Value;

namespace {

// "yyyy-MM-dd" as midnight of that day in the user's time zone, or nothing.
std::optional<double> dayStart(const PlainData& text) {
  if (!text.is_string()) return std::nullopt;
  const std::string& day = text.get_ref<const std::string&>();
  int fields[3] = {0, 0, 0};
  const std::size_t widths[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int f = 0; f < 3; ++f) {
    // Every field after the first must be preceded by exactly one '-'.
    if (f > 0 && (at >= day.size() || day[at++] != '-')) return std::nullopt;
    for (std::size_t i = 0; i < widths[f]; ++i, ++at) {
      if (at >= day.size() || day[at] < '0' || day[at] > '9') return std::nullopt;
      fields[f] = fields[f] * 10 + (day[at] - '0');
    }
  }
  // Trailing characters are rejected, so only the exact form with 4, 2 and 2 digits passes.
  if (at != day.size() || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31)
    return std::nullopt;
  std::tm local{};
  local.tm_year = fields[0] - 1900;
  local.tm_mon = fields[1] - 1;
  local.tm_mday = fields[2];
  // A value of -1 lets mktime decide whether daylight saving time applies on that day.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  // mktime normalizes overflowing days, so day 31 in a 30-day month comes back as day 1 of the
  // next month. The day no longer equals 31, and the text is rejected.
  if (seconds == static_cast<std::time_t>(-1) || local.tm_mday != fields[2]) return std::nullopt;
  return static_cast<double>(seconds);
}

// Text that is not a valid day is passed through as an ordinary predicate value.
PredicateValue dateOrRaw(const PlainData& text) {
  if (std::optional<double> seconds = dayStart(text)) return PredicateValue::ofDate(*seconds);
  return predicateValueOf(text);
}

// An empty name and an empty path stand in for absent or non-text attributes, so such items sort
// first.
std::u16string displayNameOf(const platform::MetadataAttributes& item) {
  auto found = item.find("kMDItemDisplayName");
  return found != item.end() && found->is_string() ? values::utf8ToUtf16(found->get_ref<const std::string&>())
                                                   : std::u16string();
}

std::string pathOf(const platform::MetadataAttributes& item) {
  auto found = item.find("kMDItemPath");
  return found != item.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// ---- Script functions ----

Ref<PHPSearch> searchOf(NativeCall& call) {
  return call.ownerAs<PHPSearch>();
}

Value newSearchInSlot(NativeCall& call, bool slotB) {
  Ref<PHPSearch> search = searchOf(call);
  interpreter::PHPInterpretation* interpretation = call.interpretation();
  // Always answers 0, whether or not a search was started.
  if (!search || !interpretation) return Value::integer(0);
  const PlainData arguments = values::interpretationToJSON(call[1]);
  const PlainData scopes = values::interpretationToJSON(call[2]);
  auto worker = std::make_shared<FindFiles>(
      search->index(), Ref<interpreter::PHPInterpretation>(interpretation),
      Ref<values::PHPScriptFunction>(call.function(3)), Ref<values::PHPScriptFunction>(call.function(4)));
  // The worker goes into its slot before it starts, so a stop call for that slot already reaches
  // it.
  search->exchangeSearch(slotB, worker);
  // Argument 0 is the format and becomes empty text when it is not text. Arguments 1 and 2 are the
  // predicate arguments and the scopes.
  worker->startSearch(call[0].isText() ? std::u16string(call[0].textView()) : std::u16string(), arguments,
                      scopes);
  return Value::integer(0);
}

Value newSearch(NativeCall& call) {
  return newSearchInSlot(call, false);
}
Value newSearchB(NativeCall& call) {
  return newSearchInSlot(call, true);
}

Value stopSearchInSlot(NativeCall& call, bool slotB) {
  if (Ref<PHPSearch> search = searchOf(call)) {
    if (std::shared_ptr<FindFiles> worker = search->currentSearch(slotB)) worker->stopSearch();
  }
  return Value::integer(0);
}

Value stopSearch(NativeCall& call) {
  return stopSearchInSlot(call, false);
}
Value stopSearchB(NativeCall& call) {
  return stopSearchInSlot(call, true);
}

Value getResults(NativeCall& call) {
  Ref<PHPSearch> search = searchOf(call);
  if (!search) return Value();
  // With one argument it looks up a sub-result by that key. Any count other than 1 or 3 looks up
  // key 0, which subResult reads as the name "0".
  if (call.count() == 1)
    return call.makeIntoObjects(search->subResult(values::interpretationToJSON(call[0])));
  if (call.count() != 3) return call.makeIntoObjects(search->subResult(PlainData(0)));

  // The three-argument form is format, predicate arguments and items. The answer always has
  // "results" and "indicies" arrays, and both stay empty on any error.
  const PlainData arguments = values::interpretationToJSON(call[1]);
  const PlainData items = values::interpretationToJSON(call[2]);
  PlainData result = PlainData::object();
  result["results"] = PlainData::array();
  result["indicies"] = PlainData::array();
  if (!call[0].isText()) {
    call.log("get_results: the predicate format is not text");
    return call.makeIntoObjects(result);
  }
  std::vector<PredicateValue> values;
  // Unlike new_search, map arguments here go straight through predicateValueOf, with no date
  // handling. A null value or an empty map adds no argument, and any other single value becomes
  // the only one.
  if (arguments.is_array()) {
    for (const PlainData& argument : arguments) values.push_back(predicateValueOf(argument));
  } else if (!arguments.is_null() && !arguments.is_discarded() &&
             !(arguments.is_object() && arguments.empty())) {
    values.push_back(predicateValueOf(arguments));
  }
  Result<Predicate> predicate = Predicate::parse(call[0].textView(), std::move(values));
  if (!predicate) {
    call.log("get_results: " + predicate.error());
    return call.makeIntoObjects(result);
  }
  if (items.is_array()) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Each item is tested on its own, and the recorded index is its position in the given array.
      // For items [a, b, c] where only c matches, the results are [c] and the indices [2].
      if (!predicate->evaluate(PlainDataSubject(items[i]))) continue;
      result["results"].push_back(items[i]);
      result["indicies"].push_back(i);
    }
  }
  return call.makeIntoObjects(result);
}

constexpr NativeFunctionEntry kFunctions[] = {
    {u"new_search", &newSearch},      {u"new_search_b", &newSearchB}, {u"stop_search", &stopSearch},
    {u"stop_search_b", &stopSearchB}, {u"get_results", &getResults},
};

}  // namespace

// ---- PHPSearch ----

PHPSearch::PHPSearch(std::shared_ptr<platform::MetadataIndex> index) : index_(std::move(index)) {}

void PHPSearch::init(values::PHPScriptFunction& context) {
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kFunctions);
  // Registers makeMetadataItemFromPlain for the metadata item tag, but only when the
  // interpretation is a PHPInterpretation.
  if (auto* interpretation = dynamic_cast<interpreter::PHPInterpretation*>(this->interpretation())) {
    interpretation->addTaggedObjectMaker(kMetadataItemTag, &makeMetadataItemFromPlain);
  }
}

// An index that was not given at construction is opened lazily from the cache folder, under the
// mutex so concurrent callers share one.
std::shared_ptr<platform::MetadataIndex> PHPSearch::index() {
  std::lock_guard lock(mutex_);
  if (!index_) index_ = platform::metadataIndexAt(platform::metadataCacheFolder());
  return index_;
}

// Swaps the new worker into the chosen slot and returns the one it replaced.
std::shared_ptr<FindFiles> PHPSearch::exchangeSearch(bool slotB, std::shared_ptr<FindFiles> worker) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<FindFiles>& slot = slotB ? currentSearchB_ : currentSearch_;
  std::swap(slot, worker);
  return worker;
}

std::shared_ptr<FindFiles> PHPSearch::currentSearch(bool slotB) {
  std::lock_guard lock(mutex_);
  return slotB ? currentSearchB_ : currentSearch_;
}

// A text key is used as is, and a number key by its JSON text, so 3 looks up "3". Any other kind
// looks up the empty name. A missing name yields the "nothing" plain value.
PlainData PHPSearch::subResult(const PlainData& key) {
  std::lock_guard lock(mutex_);
  std::string name;
  if (key.is_string()) {
    name = key.get<std::string>();
  } else if (key.is_number()) {
    name = key.dump();
  }
  auto found = subResults_.find(name);
  return found == subResults_.end() ? values::nothingPlainData() : *found;
}

// ---- Arguments ----

std::vector<PredicateValue> searchArguments(const PlainData& arguments,
                                            const std::function<void(std::string_view)>& log) {
  std::vector<PredicateValue> out;
  // An empty script array converts to an empty map; a single value stands for a list of one.
  if (!arguments.is_array()) {
    // A null value, or an empty map from an empty script array, yields no arguments. Any other
    // single value is wrapped as a list of one.
    if (arguments.is_null() || arguments.is_discarded() || (arguments.is_object() && arguments.empty()))
      return out;
    return searchArguments(PlainData::array({arguments}), log);
  }
  for (const PlainData& argument : arguments) {
    if (!argument.is_object()) {
      out.push_back(predicateValueOf(argument));
      continue;
    }
    if (auto value = argument.find("date_value"); value != argument.end()) {
      out.push_back(dateOrRaw(*value));
    } else if (auto range = argument.find("date"); range != argument.end()) {
      std::vector<PredicateValue> ends;
      for (std::size_t i = 0; i < 2; ++i) {
        // A "date" map gives a two-element list for BETWEEN-style ranges. A one-element array
        // gives [that day, NULL], and a non-array gives [NULL, NULL].
        ends.push_back(range->is_array() && i < range->size() ? dateOrRaw((*range)[i])
                                                              : PredicateValue::null());
      }
      out.push_back(PredicateValue::ofList(std::move(ends)));
    } else {
      // Such a map adds no argument, so the format's placeholders may then outnumber the arguments
      // and fail to parse.
      log("new_search: a map argument without \"date_value\" or \"date\" adds nothing");
    }
  }
  return out;
}

std::vector<platform::MetadataSnapshot> matchingItems(std::vector<platform::MetadataSnapshot> items,
                                                      const Predicate& predicate) {
  struct Keyed {
    std::u16string name;
    std::string path;
    platform::MetadataSnapshot item;
  };
  std::vector<Keyed> kept;
  for (platform::MetadataSnapshot& item : items) {
    // Null snapshots are skipped before the predicate sees them.
    if (!item || !predicate.evaluate(MetadataItemSubject(*item))) continue;
    // The sort keys are computed once per kept item, not on every comparison.
    kept.push_back({displayNameOf(*item), pathOf(*item), std::move(item)});
  }
  std::sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
    // Orders by display name in UTF-16 code unit order, then by path in byte order. Items tie only
    // when both keys are equal.
    return a.name != b.name ? a.name < b.name : a.path < b.path;
  });
  std::vector<platform::MetadataSnapshot> out;
  out.reserve(kept.size());
  for (Keyed& entry : kept) out.push_back(std::move(entry.item));
  return out;
}

// ---- FindFiles ----

FindFiles::FindFiles(std::shared_ptr<platform::MetadataIndex> index,
                     Ref<interpreter::PHPInterpretation> interpretation,
                     Ref<values::PHPScriptFunction> initialCallback,
                     Ref<values::PHPScriptFunction> updateCallback)
    : index_(std::move(index)),
      interpretation_(std::move(interpretation)),
      initialCallback_(std::move(initialCallback)),
      updateCallback_(std::move(updateCallback)) {}

// Setting the flag on the shared Query reaches the running thread, which both the gathering and
// the delivery check. Dropping query_ detaches this worker from it.
void FindFiles::stopSearch() {
  std::lock_guard lock(mutex_);
  if (query_) query_->stopped = true;
  query_.reset();
}

void FindFiles::startSearch(const std::u16string& format, const PlainData& arguments,
                            const PlainData& scopes) {
  // Stops any earlier run of this worker first, so that run's delivery is skipped.
  stopSearch();
  auto query = std::make_shared<Query>();
  {
    std::lock_guard lock(mutex_);
    query_ = query;
  }
  Ref<interpreter::PHPInterpretation> interpretation = interpretation_;
  auto log = [interpretation](std::string_view line) { interpretation->diagnostic(line); };

  std::optional<Predicate> predicate;
  if (Result<Predicate> parsed = Predicate::parse(format, searchArguments(arguments, log))) {
    predicate = std::move(*parsed);
  } else {
    // A format that fails to parse still starts the thread, which then gathers nothing and
    // delivers an empty list to the callback.
    log("new_search: " + parsed.error() + "; the search gathers nothing");
  }
  std::vector<std::string> paths;
  // Scopes are an array of path strings or a single string, and anything else gives no paths.
  if (scopes.is_array()) {
    for (const PlainData& scope : scopes) {
      if (scope.is_string()) {
        paths.push_back(scope.get<std::string>());
      } else {
        log("new_search: a search scope that is not a path yields nothing");
      }
    }
  } else if (scopes.is_string()) {
    paths.push_back(scopes.get<std::string>());
  }

  // The run counts as busy until the callback has been handed to the main thread.
  platform::ActivityMonitor::Activity busy;
  // The hold moves into the thread and is released only after the delivery has been posted or run.
  if (platform::ActivityMonitor* monitor = interpretation->monitor()) busy = monitor->hold();
  std::thread([index = index_, interpretation, callback = initialCallback_, query,
               predicate = std::move(predicate), paths = std::move(paths), log,
               busy = std::move(busy)]() mutable {
    std::vector<platform::MetadataSnapshot> found;
    if (predicate && index) found = matchingItems(index->gather(paths, query->stopped, log), *predicate);
    auto deliver = [interpretation, callback, query, found = std::move(found)] {
      // Checked at delivery time, so a stop after the gathering still suppresses the callback.
      if (query->stopped || !callback) return;
      std::vector<Value> items;
      items.reserve(found.size());
      for (const platform::MetadataSnapshot& item : found)
        items.push_back(makeMetadataItemObject(item, *interpretation));
      Ref<values::PHPScriptObject> list = values::newListObject(std::move(items));
      // The list object is linked to the interpretation both as its own and as the one for its
      // contents.
      list->setInterpretation(Ref<values::InterpretationLink>(interpretation.get()));
      list->setInterpretationForObject(Ref<values::InterpretationLink>(interpretation.get()));
      interpreter::callWithArguments(callback, {Value::object(std::move(list))});
    };
    // Without a main queue, the delivery runs on this worker thread instead.
    if (platform::MainQueue* mainQueue = interpretation->mainQueue()) {
      mainQueue->post(std::move(deliver));
    } else {
      deliver();
    }
    busy.release();
  }).detach();
}

}  // namespace tovi::library
