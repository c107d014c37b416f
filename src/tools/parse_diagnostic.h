#pragma once

#include <iosfwd>
#include <string>

#include "frontend/parse_file.h"

namespace tovi::tools {

// Reports a file that does not parse: "<path>:<line>:<column>: ..." at the furthest position the
// parser reached, then the source line around it with a caret under that place.
// What was expected there comes in words, and a hint follows when a common mistake stands there.
void writeParseDiagnostic(std::ostream& err, const std::string& path, const frontend::ParsedFile& file);

// Reports a file that parsed only up to a place ("the text from line L:C on was not parsed") with the
// source line and a hint; false when the whole text is in the file's tree.
bool writeUnparsedText(std::ostream& err, const std::string& path, const frontend::ParsedFile& file);

// "warning: '1.5' is not ..." for each decimal number of a file that parses.
void writeDecimalWarnings(std::ostream& err, const std::string& path, const frontend::ParsedFile& file);

}  // namespace tovi::tools
