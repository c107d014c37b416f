/*
 * Implements the tree subcommand: parses exactly one script file and writes its parse tree as
 * JSON, labelled with the built-in documents' labels. A parse failure goes to the error stream as
 * a diagnostic and exits with kExitFailure instead.
 */
#include <ostream>

#include "frontend/parse_file.h"
#include "frontend/tree_json.h"
#include "tools/command.h"
#include "tools/parse_diagnostic.h"
#include "tools/source_files.h"

namespace tovi::tools {

int runTree(const CommandContext& context) {
  if (context.args.empty()) return usageError(context.err, "tree: missing FILE");
  if (context.args.size() > 1) return usageError(context.err, "tree: one FILE only");
  const std::string& path = context.args.front();
  const auto source = readSourceArgument(path, context.err);
  // readSourceArgument has already written the reason.
  if (!source) return kExitUsage;
  const frontend::ParsedFile file = frontend::parseFile(*source);
  if (!file.ok()) {
    writeParseDiagnostic(context.err, path, file);
    return kExitFailure;
  }
  frontend::writeTreeJson(context.out, *file.tree, documents::builtInDocuments().labels());
  context.out << '\n';
  return kExitOk;
}

}  // namespace tovi::tools
