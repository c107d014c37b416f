/*
 * Registers the script function "find_audio_levels" and runs it. The native function turns its
 * arguments into a file list and two callbacks. VideoOperations::audioLevels builds one entry per
 * list item and wraps the run in a shared pointer. audioLevel then alternates with queued tasks:
 * it reports progress, and either calls the final callback or dispatches a task that measures one
 * entry and calls audioLevel again. The shared pointer moves from step to step, so the run lives
 * until its last step has finished.
 */
#include "library/video_operations.h"

#include <memory>

#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "library/audio_levels.h"

namespace tovi::library {

using values::PHPScriptFunction;
using values::PHPScriptObject;
using values::PlainData;
using values::Ref;
using values::Value;

namespace {

Value findAudioLevels(NativeCall& call) {
  interpreter::PHPInterpretation* interpretation = call.interpretation();
  // Without an interpretation nothing is started, but the script still gets 0.
  if (!interpretation) return Value::integer(0);
  PlainData files = values::interpretationToJSON(call[0]);
  if (!files.is_array()) {
    call.log("find_audio_levels: the files are not a list; measuring none");
    // Substituting an empty list lets the run finish normally: the progress callback gets 100 and
    // the callback gets an empty list.
    files = PlainData::array();
  }
  Ref<PHPScriptFunction> callback(call.function(1));
  Ref<PHPScriptFunction> progressCallback(call.function(2));
  // A missing callback is only logged; files are still measured and progress is still reported.
  if (!callback) call.log("find_audio_levels: the second argument is not a function; the levels go nowhere");
  VideoOperations::audioLevels(*interpretation, files, std::move(callback), std::move(progressCallback));
  return Value::integer(0);
}

constexpr NativeFunctionEntry kVideoOperationsFunctions[] = {
    {u"find_audio_levels", &findAudioLevels},
};

}  // namespace

void PHPVideoOperations::init(PHPScriptFunction& context) {
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kVideoOperationsFunctions);
}

// Builds a plain native object whose only member is "operations", a freshly initialised
// PHPVideoOperations.
Ref<PHPScriptObject> makeOperationsOnlyMedia(PHPScriptFunction& context) {
  auto media = values::make<PHPScriptObject>();
  initNativeObject(*media, context);
  auto operations = values::make<PHPVideoOperations>();
  operations->init(context);
  registerNativeMember(*media, u"operations", std::move(operations));
  return media;
}

VideoOperations::VideoOperations(interpreter::PHPInterpretation& interpretation, std::vector<Entry> entries,
                                 Ref<PHPScriptFunction> callback, Ref<PHPScriptFunction> progressCallback)
    : interpretation_(&interpretation),
      filepathsTotal_(std::move(entries)),
      totalLength_(filepathsTotal_.size()),
      callback_(std::move(callback)),
      progressCallback_(std::move(progressCallback)) {}

void VideoOperations::audioLevels(interpreter::PHPInterpretation& interpretation, const PlainData& filepaths,
                                  Ref<PHPScriptFunction> callback, Ref<PHPScriptFunction> progressCallback) {
  std::vector<Entry> entries;
  if (filepaths.is_array()) {
    entries.reserve(filepaths.size());
    for (const PlainData& item : filepaths) {
      Entry entry;
      // An item that is not an object still becomes an entry with an empty path, so it counts
      // toward the total and is skipped with a diagnostic later.
      if (item.is_object()) {
        // Only a string "path" is kept, while an "id" of any type is copied as it is.
        if (auto path = item.find("path"); path != item.end() && path->is_string()) entry.path = *path;
        if (auto id = item.find("id"); id != item.end()) entry.id = *id;
      }
      entries.push_back(std::move(entry));
    }
  }
  // Uses new directly because the constructor is private, which std::make_shared cannot reach.
  std::shared_ptr<VideoOperations> run(new VideoOperations(interpretation, std::move(entries),
                                                           std::move(callback), std::move(progressCallback)));
  audioLevel(std::move(run));
}

void VideoOperations::audioLevel(std::shared_ptr<VideoOperations> self) {
  // Files finished of files given; all of nothing is done.
  const double progress = self->totalLength_ == 0 ? 100.0
                                                  : static_cast<double>(self->filepaths_) /
                                                        static_cast<double>(self->totalLength_) * 100.0;
  if (self->progressCallback_) interpreter::callCallback(self->progressCallback_, {PlainData(progress)});
  // With 4 files and 1 finished, progress is 1 / 4 × 100 = 25; once all 4 are finished it reports
  // 100 and the run ends here.
  if (self->filepaths_ == self->totalLength_) {
    if (self->callback_) interpreter::callCallback(self->callback_, {self->resultList()});
    return;
  }
  // The run stays busy while the task waits for the measurement, and the task starts the next step
  // (enqueuing its callbacks) before it returns.
  Ref<interpreter::PHPInterpretation> interpretation = self->interpretation_;
  // The task takes over the run's shared pointer, so the object outlives this call until the task
  // has measured and started the next step.
  interpretation->dispatch([self = std::move(self)]() mutable {
    self->measureNext();
    audioLevel(std::move(self));
  });
}

void VideoOperations::measureNext() {
  // The index advances before measuring, so entries without a path and failed measurements still
  // count toward progress and completion.
  const std::size_t index = filepaths_++;
  const Entry& entry = filepathsTotal_[index];
  if (entry.path.empty()) {
    interpretation_->diagnostic("find_audio_levels: entry " + std::to_string(index) +
                                " has no path text; it gives no levels");
    return;
  }
  Result<AudioLevels> levels = measureAudioLevelsWatched(entry.path);
  if (!levels) {
    interpretation_->diagnostic("find_audio_levels: " + entry.path + ": " + levels.error());
    return;
  }
  // The three vectors grow together, so index i in each refers to the same measured file.
  results_.push_back(std::move(levels->maxVolume));
  resultsMean_.push_back(std::move(levels->meanVolume));
  resultSources_.push_back(index);
}

PlainData VideoOperations::resultList() const {
  PlainData list = PlainData::array();
  for (std::size_t i = 0; i < results_.size(); ++i) {
    // resultSources_ maps each result back to its own entry, so a skipped file never shifts
    // another file's path or id.
    const Entry& source = filepathsTotal_[resultSources_[i]];
    PlainData item = PlainData::object();
    item["max_audio_level"] = results_[i];
    item["audio_level"] = resultsMean_[i];
    item["path"] = source.path;
    // The id is left out when it is a discarded value.
    if (!source.id.is_discarded()) item["id"] = source.id;
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace tovi::library
