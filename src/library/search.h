#pragma once
// `PHPSearch`, the member "search" of "files": file searches through the metadata index in two
// independent slots ("new_search" / "stop_search" and the "_b" twins), and "get_results", which
// filters a list with a predicate. Each search is a `FindFiles` worker: it gathers the items beneath
// its scopes off the main thread, keeps those the predicate matches, sorted by display name, and the
// main thread calls the initial callback with them. The update callback is kept and never called.
//
// Choices where the search meets input it has no result for (each also writes a log line):
// - a malformed predicate (syntax, too few or too many arguments) gathers nothing: the initial
//   callback gets an empty list; "get_results" gives two empty lists;
// - a scope that is not an absolute folder path yields nothing;
// - a "date" range whose texts do not parse keeps the texts, as "date_value" does (they then match
//   no date).

#include <memory>
#include <mutex>

#include "library/predicate.h"
#include "platform/metadata_index.h"
#include "values/json_conversion.h"
#include "values/script_function.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

class FindFiles;

class PHPSearch final : public values::PHPScriptObject {
 public:
  // index: where searches look; null: the user's catalogue (platform::metadataCacheFolder()), opened
  // at the first search.
  explicit PHPSearch(std::shared_ptr<platform::MetadataIndex> index = nullptr);

  // Empty containers and the context's interpretation, then the functions in order; registers the
  // item maker with the interpretation.
  void init(values::PHPScriptFunction& context);

  std::shared_ptr<platform::MetadataIndex> index();
  // The worker of slot A (false) or B (true); replacing it does not stop the old one.
  std::shared_ptr<FindFiles> exchangeSearch(bool slotB, std::shared_ptr<FindFiles> worker);
  std::shared_ptr<FindFiles> currentSearch(bool slotB);
  // Stored results by key; nothing stores any.
  values::PlainData subResult(const values::PlainData& key);

 private:
  // -- protected by mutex_
  std::mutex mutex_;
  std::shared_ptr<platform::MetadataIndex> index_;
  std::shared_ptr<FindFiles> currentSearch_;
  std::shared_ptr<FindFiles> currentSearchB_;
  values::PlainData subResults_ = values::PlainData::object();
};

// The predicate's arguments as the search passes them: {"date_value": "yyyy-MM-dd"} → that day's
// midnight in the user's time zone, {"date": [from, to]} → one range of two dates, another map →
// nothing, anything else unchanged. Texts that do not parse as dates stay texts.
std::vector<PredicateValue> searchArguments(const values::PlainData& arguments,
                                            const std::function<void(std::string_view)>& log);

// One search: its query, the interpretation it reports to and its two callbacks.
class FindFiles final : public std::enable_shared_from_this<FindFiles> {
 public:
  FindFiles(std::shared_ptr<platform::MetadataIndex> index,
            values::Ref<interpreter::PHPInterpretation> interpretation,
            values::Ref<values::PHPScriptFunction> initialCallback,
            values::Ref<values::PHPScriptFunction> updateCallback);

  // Stops this worker's previous query, then gathers off the main thread.
  void startSearch(const std::u16string& format, const values::PlainData& arguments,
                   const values::PlainData& scopes);
  // A query stopped before its gathering ends never calls back.
  void stopSearch();

  struct Query {
    std::atomic<bool> stopped{false};
  };

 private:
  const std::shared_ptr<platform::MetadataIndex> index_;
  const values::Ref<interpreter::PHPInterpretation> interpretation_;
  const values::Ref<values::PHPScriptFunction> initialCallback_;
  const values::Ref<values::PHPScriptFunction> updateCallback_;
  // -- protected by mutex_
  std::mutex mutex_;
  std::shared_ptr<Query> query_;
};

// The matching items of a gathering sorted by display name (code units), ties by path.
std::vector<platform::MetadataSnapshot> matchingItems(std::vector<platform::MetadataSnapshot> items,
                                                      const Predicate& predicate);

}  // namespace tovi::library
