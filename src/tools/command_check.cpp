#include <ostream>

#include "frontend/parse_file.h"
#include "tools/command.h"
#include "tools/parse_diagnostic.h"
#include "tools/source_files.h"

namespace tovi::tools {

int runCheck(const CommandContext& context) {
  if (context.args.empty()) return usageError(context.err, "check: missing FILE");
  // Unreadable files are usage errors and are reported before any parsing.
  std::vector<std::string> sources;
  for (const auto& path : context.args) {
    auto source = readSourceArgument(path, context.err);
    if (!source) return kExitUsage;
    sources.push_back(std::move(*source));
  }
  int result = kExitOk;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const frontend::ParsedFile file = frontend::parseFile(sources[i]);
    if (!file.ok()) {
      writeParseDiagnostic(context.err, context.args[i], file);
      result = kExitFailure;
      continue;
    }
    // The tree holds only the text up to there; running the file would silently drop the rest.
    if (writeUnparsedText(context.err, context.args[i], file)) result = kExitFailure;
    writeDecimalWarnings(context.err, context.args[i], file);
  }
  return result;
}

}  // namespace tovi::tools
