#pragma once
// Audio level analysis for scripts: `PHPVideoOperations`, reached as "media.operations", with the one
// function "find_audio_levels"(files, callback, progress callback), which returns 0 at once and hands
// the files to a `VideoOperations` worker.
//
// The worker measures the files one at a time, in input order, each on a thread of its own while a
// task of the interpretation queue waits for it (a blocking wait the queue knows of, so the run stays
// busy). Before each file, and once more at the end, the progress callback gets [files finished /
// files × 100] (100 for an empty list); at the end the callback gets [list] with one map per file that
// gave levels: {"max_audio_level", "audio_level", "path", "id"}, the levels being the filter's texts
// unchanged. Each entry carries its own file's path and id: a file without levels (no audio, not
// media, missing, abandoned) gives no entry and moves no other file's levels. Callbacks are called
// through callCallback and not awaited.

#include <cstddef>
#include <string>
#include <vector>

#include "values/json_conversion.h"
#include "values/script_function.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

class PHPVideoOperations final : public values::PHPScriptObject {
 public:
  // Empty containers and the context's interpretation, then "find_audio_levels".
  void init(values::PHPScriptFunction& context);
};

// The stand-in for the media object until media tabs land: a native object holding only "operations".
values::Ref<values::PHPScriptObject> makeOperationsOnlyMedia(values::PHPScriptFunction& context);

// One run of "find_audio_levels".
class VideoOperations {
 public:
  // Starts the run with `filepaths` (plain data; anything but a list counts as an empty list) and
  // returns at once; either callback may be null.
  static void audioLevels(interpreter::PHPInterpretation& interpretation, const values::PlainData& filepaths,
                          values::Ref<values::PHPScriptFunction> callback,
                          values::Ref<values::PHPScriptFunction> progressCallback);

 private:
  struct Entry {
    std::string path;  // empty when the entry has no textual "path"
    values::PlainData id = values::nothingPlainData();
  };

  VideoOperations(interpreter::PHPInterpretation& interpretation, std::vector<Entry> entries,
                  values::Ref<values::PHPScriptFunction> callback,
                  values::Ref<values::PHPScriptFunction> progressCallback);

  static void audioLevel(std::shared_ptr<VideoOperations> self);
  void measureNext();
  values::PlainData resultList() const;

  // Immutable after the start.
  values::Ref<interpreter::PHPInterpretation> interpretation_;
  const std::vector<Entry> filepathsTotal_;
  const std::size_t totalLength_;
  const values::Ref<values::PHPScriptFunction> callback_;
  const values::Ref<values::PHPScriptFunction> progressCallback_;

  // Touched only by the step that runs; steps run one after another.
  std::size_t filepaths_ = 0;               // the first pending entry of filepathsTotal_
  std::vector<std::string> results_;        // maximum texts, one per file that gave levels
  std::vector<std::string> resultsMean_;    // mean texts, likewise
  std::vector<std::size_t> resultSources_;  // the entry each pair of texts belongs to
};

}  // namespace tovi::library
