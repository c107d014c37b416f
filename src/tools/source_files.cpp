/*
 * Reads a script file named on the command line as text, turning a read failure into the standard
 * usage-error line and an empty result.
 */
#include "tools/source_files.h"

#include "platform/text_file.h"
#include "tools/command.h"

namespace tovi::tools {

std::optional<std::string> readSourceArgument(const std::string& path, std::ostream& err) {
  auto text = platform::readTextFile(path);
  if (!text) {
    usageError(err, text.error());
    return std::nullopt;
  }
  return std::move(text).value();
}

}  // namespace tovi::tools
