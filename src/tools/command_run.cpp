#include <ostream>

#include "tools/command.h"

namespace tovi::tools {

int runRun(const CommandContext& context) {
  context.err << "tovi-script: run: not available yet\n";
  return kExitFailure;
}

}  // namespace tovi::tools
