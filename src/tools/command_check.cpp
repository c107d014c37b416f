#include <ostream>

#include "tools/command.h"
#include "tools/source_files.h"

namespace tovi::tools {

int runCheck(const CommandContext& context) {
  if (context.args.empty()) return usageError(context.err, "check: missing FILE");
  for (const auto& path : context.args) {
    if (!readSourceArgument(path, context.err)) return kExitUsage;
  }
  context.err << "tovi-script: check: not available yet\n";
  return kExitFailure;
}

}  // namespace tovi::tools
