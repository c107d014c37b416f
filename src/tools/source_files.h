#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace tovi::tools {

// Reads a script file named on the command line; on failure writes "tovi-script: <path>: <reason>".
std::optional<std::string> readSourceArgument(const std::string& path, std::ostream& err);

}  // namespace tovi::tools
