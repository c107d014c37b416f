/*
 * Implements the preprocess subcommand: one readable script file in, its preprocessed text out on
 * the output stream, followed by a newline.
 */
#include <ostream>

#include "frontend/preprocessor.h"
#include "tools/command.h"
#include "tools/source_files.h"

namespace tovi::tools {

int runPreprocess(const CommandContext& context) {
  if (context.args.empty()) return usageError(context.err, "preprocess: missing FILE");
  if (context.args.size() > 1) return usageError(context.err, "preprocess: one FILE only");
  const auto source = readSourceArgument(context.args.front(), context.err);
  if (!source) return kExitUsage;
  // The bytes read are decoded with fromUtf8 before preprocessing, and the result's text is
  // encoded again with toUtf8 for the byte stream.
  context.out << frontend::toUtf8(frontend::preprocess(frontend::fromUtf8(*source)).text) << '\n';
  return kExitOk;
}

}  // namespace tovi::tools
