#pragma once

#include <iosfwd>
#include <string>

#include "frontend/parse_file.h"

namespace tovi::tools {

// Reports a file that does not parse: "<path>:<line>:<column>: ..." at the furthest position the
// parser reached, then the source line around it with a caret under that place.
void writeParseDiagnostic(std::ostream& err, const std::string& path, const frontend::ParsedFile& file);

}  // namespace tovi::tools
