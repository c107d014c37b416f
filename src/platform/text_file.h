#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace tovi::platform {

// Reads a whole file as bytes (UTF-8 for script sources). The error names the path and the reason.
Result<std::string> readTextFile(const std::filesystem::path& path);

}  // namespace tovi::platform
