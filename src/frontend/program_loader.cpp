/*
 * Loads the program's script files in parallel and joins their trees under one root node, turning
 * failures into messages with a source line and column. loadProgramFiles queues one task per path,
 * and each reads and parses its file and reports through complete(), which stores the result by
 * index under the shared state's mutex. The loader blocks on a semaphore signalled once, when
 * every file has parsed or at the first failure, so one bad file ends the wait early.
 */
#include "frontend/program_loader.h"

#include <mutex>
#include <optional>

#include "frontend/expected_words.h"
#include "frontend/mistake_hints.h"
#include "platform/concurrent_queue.h"
#include "platform/semaphore.h"
#include "platform/text_file.h"

namespace tovi::frontend {

namespace {

// What the parse tasks and the waiting loader share. The loader may return (on the first error) while
// other tasks still run, so the tasks own it together with the loader.
struct LoadState {
  // One slot per path, so results land in path order whatever order the tasks finish in.
  explicit LoadState(std::size_t count) : files(count) {}

  platform::Semaphore finished;  // signalled exactly once: all trees present, or the first error

  // -- protected by mutex
  std::mutex mutex;
  std::vector<std::unique_ptr<LoadedFile>> files;
  std::size_t parsed_count = 0;
  std::optional<std::string> error;
  // Set just before the one signal; from then on complete() ignores every later outcome.
  bool signalled = false;
};

std::unique_ptr<LoadedFile> parseOne(const std::filesystem::path& path, const documents::Documents& documents,
                                     std::string& error) {
  auto text = platform::readTextFile(path);
  if (!text) {
    error = text.error();
    return nullptr;
  }
  auto file = std::make_unique<LoadedFile>();
  file->path = path;
  file->parsed = parseFile(*text, documents);
  // A file that was read but did not parse is reported at the place parsing got furthest.
  if (!file->parsed.ok()) {
    error = parseFailureMessage(path, file->parsed);
    return nullptr;
  }
  return file;
}

// The completion step: record one file's outcome; the task that completes the set, or the first that
// fails, wakes the loader.
void complete(LoadState& state, std::size_t index, std::unique_ptr<LoadedFile> file, std::string error) {
  std::lock_guard lock(state.mutex);
  // After the first error or a full set, later outcomes are dropped together with their files.
  if (state.signalled) return;
  if (!file) {
    state.error = std::move(error);
  } else {
    state.files[index] = std::move(file);
    ++state.parsed_count;
    // Only the task whose file brings the count to the number of paths falls through to signal.
    if (state.parsed_count < state.files.size()) return;
  }
  state.signalled = true;
  state.finished.signal();
}

}  // namespace

std::string sourcePosition(const ProgramTree& program, const ParseNode& node) {
  // Returns empty for a node without a position or one that no file's arena holds.
  if (node.start_index == kNoPosition) return {};
  for (const auto& file : program.files) {
    if (!file->parsed.arena->holds(&node)) continue;
    const SourceLocation at = file->parsed.preprocessed.locate(file->parsed.source, node.start_index);
    return file->path.string() + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
  }
  return {};
}

std::filesystem::path scriptResourcePath(const std::filesystem::path& resource_folder,
                                         std::string_view name) {
  return resource_folder / (std::string(name) + ".php");
}

namespace {

std::string located(const std::filesystem::path& path, SourceLocation where) {
  return path.string() + ":" + std::to_string(where.line) + ":" + std::to_string(where.column);
}

std::string withHint(std::string message, const std::string& hint) {
  return hint.empty() ? message : message + "; hint: " + hint;
}

}  // namespace

std::string parseFailureSummary(const std::filesystem::path& path, const ParsedFile& parsed) {
  // Checked in this order: no text left after preprocessing, then the size and depth limits, and
  // only then the furthest place, e.g. "a.php:3:5: " followed by the expected words.
  if (parsed.preprocessed.text.empty()) return path.string() + ": the file holds no statements";
  if (parsed.too_large) return path.string() + ": the file is too large to parse";
  if (parsed.too_deep) return path.string() + ": the file nests too deeply to parse";
  const ExpectedWords expected =
      expectedInWords(parsed.expectations, parsed.preprocessed.text, parsed.furthest_position);
  return located(path, parsed.preprocessed.locate(parsed.source, expected.position)) + ": " +
         (expected.words.empty() ? "the file does not parse here" : expected.words);
}

// Uses the same position as parseFailureSummary, so the place agrees with its message.
SourceLocation parseFailurePlace(const ParsedFile& parsed) {
  return parsed.preprocessed.locate(
      parsed.source,
      expectedInWords(parsed.expectations, parsed.preprocessed.text, parsed.furthest_position).position);
}

std::string parseFailureMessage(const std::filesystem::path& path, const ParsedFile& parsed) {
  return withHint(parseFailureSummary(path, parsed), parseFailureHint(parsed));
}

std::string unparsedTextMessage(const std::filesystem::path& path, const ParsedFile& parsed,
                                std::string_view severity) {
  if (!parsed.partlyUnparsed()) return {};
  const SourceLocation where = parsed.unparsedLocation();
  return located(path, where) + ": " + (severity.empty() ? "" : std::string(severity) + ": ") +
         "the text from line " + std::to_string(where.line) + ":" + std::to_string(where.column) +
         " on was not parsed";
}

Result<std::shared_ptr<ProgramTree>> loadProgramFiles(std::vector<std::filesystem::path> paths,
                                                      platform::ConcurrentQueue& queue,
                                                      const documents::Documents& documents) {
  auto state = std::make_shared<LoadState>(paths.size());
  // With no paths no task would signal, so the semaphore is signalled here; otherwise the wait
  // below would never return.
  if (paths.empty()) {
    state->signalled = true;
    state->finished.signal();
  }
  for (std::size_t index = 0; index < paths.size(); ++index) {
    // Each task holds its own reference to the state, so the state outlives a loader that returns
    // early on an error.
    queue.async([state, index, path = paths[index], &documents] {
      std::string error;
      auto file = parseOne(path, documents, error);
      complete(*state, index, std::move(file), std::move(error));
    });
  }
  state->finished.wait();

  // The lock orders these reads after the completion that signalled.
  std::lock_guard lock(state->mutex);
  if (state->error) return Error{*state->error};
  auto program = std::make_shared<ProgramTree>();
  program->files = std::move(state->files);
  // Files, trees and warnings follow path order, since files were stored by index.
  for (const auto& file : program->files) {
    program->file_trees.push_back(file->parsed.tree);
    std::string unparsed = unparsedTextMessage(file->path, file->parsed, "warning");
    if (!unparsed.empty())
      program->warnings.push_back(withHint(std::move(unparsed), unparsedTextHint(file->parsed)));
  }
  // The per-file trees become the children of one ScriptStatement root.
  program->root.label = documents.label("ScriptStatement");
  program->root.setChildren(program->file_trees);
  return program;
}

Result<std::shared_ptr<ProgramTree>> loadProgram(const std::filesystem::path& resource_folder,
                                                 platform::ConcurrentQueue& queue,
                                                 const documents::Documents& documents) {
  std::vector<std::filesystem::path> paths;
  for (std::string_view name : kProgramFiles) paths.push_back(scriptResourcePath(resource_folder, name));
  return loadProgramFiles(std::move(paths), queue, documents);
}

}  // namespace tovi::frontend
