#pragma once
// The program loader: reads the script files of a program, parses them in parallel on the
// interpretation queue and joins their trees, in the given order, under one "ScriptStatement" node.
//
//   auto program = loadProgram(resourceFolder, interpretationQueue);
//   if (!program) log(program.error());   // names the file and says why
//   else interpretation.setItemsMain((*program)->root ...);
//
// The wait ends as soon as every file has its tree or as soon as one file is missing, unreadable or
// does not parse: the caller decides what to do with the error. Tasks still parsing other files then
// finish on their own; they only touch state they share with the loader through a shared pointer.

#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "documents/documents.h"
#include "frontend/parse_file.h"
#include "platform/result.h"

namespace tovi::platform {
class ConcurrentQueue;
}

namespace tovi::frontend {

// The application's script files, by resource name, in the order of their trees in the program tree.
// Each is "<name>.php" in the resource folder; names with a folder part live in that subfolder.
// clang-format off
inline constexpr std::array<std::string_view, 14> kProgramFiles = {
    "larkspire2/preg_split", "larkspire2/style_manager", "larkspire2/css_parser", "larkspire2/html_parser",
    "larkspire2/html_element", "larkspire2/dom", "live_indexing", "cinema_indexing",
    "audio_normalization", "display_settings", "cinema", "player", "tv", "app"};
// clang-format on

struct LoadedFile {
  std::filesystem::path path;
  ParsedFile parsed;
};

struct ProgramTree {
  std::vector<std::unique_ptr<LoadedFile>> files;  // in program order
  std::vector<ParseNode*> file_trees;              // files[i]->parsed.tree
  // "ScriptStatement" with the file trees as children; no positions and no annotations of its own.
  ParseNode root;
  // What loaded but deserves the author's attention, one line each (unparsedTextMessage): the caller
  // writes them where its diagnostics go.
  std::vector<std::string> warnings;
};

// "path:line:column" of the node in the file as written, or an empty text when the node is not one of
// the program's files (the joined root).
std::string sourcePosition(const ProgramTree& program, const ParseNode& node);

// The path of a resource name in a resource folder.
std::filesystem::path scriptResourcePath(const std::filesystem::path& resource_folder, std::string_view name);

// Parses the files in parallel on `queue` and joins them in the order given. `documents` must outlive
// the tasks (the built-in documents live as long as the process).
Result<std::shared_ptr<ProgramTree>> loadProgramFiles(
    std::vector<std::filesystem::path> paths, platform::ConcurrentQueue& queue,
    const documents::Documents& documents = documents::builtInDocuments());

// The 14 files of kProgramFiles from a resource folder.
Result<std::shared_ptr<ProgramTree>> loadProgram(
    const std::filesystem::path& resource_folder, platform::ConcurrentQueue& queue,
    const documents::Documents& documents = documents::builtInDocuments());

// "path:line:column: expected ';' or an operator" for a parse failure: the furthest position the parser
// reached, in the file as written, and what it tried there in words (parseFailureSummary); then
// "; hint: ..." when a common mistake stands there (parseFailureHint in mistake_hints.h).
std::string parseFailureMessage(const std::filesystem::path& path, const ParsedFile& parsed);
std::string parseFailureSummary(const std::filesystem::path& path, const ParsedFile& parsed);
// Where parseFailureSummary places the failure, in the file as written.
SourceLocation parseFailurePlace(const ParsedFile& parsed);

// "path:line:column: the text from line L:C on was not parsed" for a file whose text parsed into more
// than one top-level node (only the first is the file tree); empty when the whole text is in the tree.
// `severity` ("warning") goes after the position. The loader adds the hint (unparsedTextHint) to its
// warnings.
std::string unparsedTextMessage(const std::filesystem::path& path, const ParsedFile& parsed,
                                std::string_view severity = {});

}  // namespace tovi::frontend
