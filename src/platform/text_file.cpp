/*
 * Reads a whole file as bytes, or returns an Error naming the path.
 */
#include "platform/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tovi::platform {

Result<std::string> readTextFile(const std::filesystem::path& path) {
  std::error_code ec;
  // With an error code, a failed check just returns false, so a missing path reaches the open and
  // reports its errno.
  if (std::filesystem::is_directory(path, ec)) {
    return Error{path.string() + ": is a folder, not a file"};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Error{path.string() + ": " + std::strerror(errno)};
  }
  std::ostringstream contents;
  contents << in.rdbuf();
  if (in.bad()) {
    return Error{path.string() + ": read error"};
  }
  return contents.str();
}

}  // namespace tovi::platform
