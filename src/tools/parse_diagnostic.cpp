/*
 * Formats parser reports for the check and tree commands. Each report is a summary line from the
 * frontend, then the source line clipped to sixty code points on each side of the column with a
 * caret under it, and a hint line when the hint is not empty. Lines are found in the UTF-16 source
 * and encoded to UTF-8 for the stream.
 */
#include "tools/parse_diagnostic.h"

#include <algorithm>
#include <ostream>

#include "frontend/mistake_hints.h"
#include "frontend/program_loader.h"

namespace tovi::tools {
namespace {

// How much of a long line is shown on each side of the failure.
constexpr std::size_t kContextCodePoints = 60;

bool isLineBreak(char16_t c) {
  return c == u'\n' || c == u'\r';
}

// The source line of a location, clipped around its column; `caret` receives the caret's column in
// the clipped text (code points from 0).
std::u16string lineAround(std::u16string_view source, frontend::SourceLocation location, std::size_t& caret) {
  std::size_t start = 0;
  for (int line = 1; line < location.line && start < source.size(); ++start) {
    if (source[start] == u'\n' ||
        (source[start] == u'\r' && (start + 1 >= source.size() || source[start + 1] != u'\n'))) {
      ++line;
    }
  }
  std::size_t end = start;
  while (end < source.size() && !isLineBreak(source[end])) ++end;
  // Split into code points so clipping never cuts a surrogate pair.
  std::vector<std::u16string> points;
  for (std::size_t i = start; i < end; ++i) {
    std::u16string point(1, source[i]);
    // A high surrogate takes the next unit along, so each entry is one code point. A high
    // surrogate that ends the line stays alone.
    if (source[i] >= 0xD800 && source[i] <= 0xDBFF && i + 1 < end) point += source[++i];
    // A tab becomes one space so the space-padded caret lines up however a terminal expands tabs.
    points.push_back(point == u"\t" ? u" " : point);
  }
  const std::size_t column = static_cast<std::size_t>(location.column - 1);
  // Example: location column 101 gives index 100, first 40, a leading "..." and caret 100 - 40 + 3
  // = 63, and last = min(size, 160).
  const std::size_t first = column > kContextCodePoints ? column - kContextCodePoints : 0;
  const std::size_t last = std::min(points.size(), column + kContextCodePoints);
  std::u16string clipped = first > 0 ? u"..." : u"";
  caret = column - first + clipped.size();
  for (std::size_t i = first; i < last; ++i) clipped += points[i];
  if (last < points.size()) clipped += u"...";
  return clipped;
}

void writeSourceLine(std::ostream& err, const frontend::ParsedFile& file, frontend::SourceLocation where) {
  std::size_t caret = 0;
  const std::u16string line = lineAround(file.source, where, caret);
  err << "  " << frontend::toUtf8(line) << '\n' << "  " << std::string(caret, ' ') << "^\n";
}

void writeHint(std::ostream& err, const std::string& hint) {
  if (!hint.empty()) err << "  hint: " << hint << '\n';
}

}  // namespace

void writeParseDiagnostic(std::ostream& err, const std::string& path, const frontend::ParsedFile& file) {
  err << frontend::parseFailureSummary(path, file) << '\n';
  // With no preprocessed text, or for a file too large or too deep, only the summary line is
  // written.
  if (file.preprocessed.text.empty() || file.too_large || file.too_deep) return;
  writeSourceLine(err, file, frontend::parseFailurePlace(file));
  writeHint(err, frontend::parseFailureHint(file));
}

bool writeUnparsedText(std::ostream& err, const std::string& path, const frontend::ParsedFile& file) {
  // When the whole text parsed, nothing is written and the result is false; runCheck counts true
  // as a failure.
  if (!file.partlyUnparsed()) return false;
  const frontend::SourceLocation where = file.unparsedLocation();
  err << frontend::unparsedTextMessage(path, file) << '\n';
  writeSourceLine(err, file, where);
  writeHint(err, frontend::unparsedTextHint(file));
  return true;
}

void writeDecimalWarnings(std::ostream& err, const std::string& path, const frontend::ParsedFile& file) {
  for (const frontend::DecimalLiteral& literal : frontend::decimalLiterals(file)) {
    // locate maps the literal's position, using the original source, to the line and column that
    // are printed and given to the caret.
    const frontend::SourceLocation where = file.preprocessed.locate(file.source, literal.position);
    err << path << ':' << where.line << ':' << where.column
        << ": warning: " << frontend::decimalLiteralAdvice(literal) << '\n';
    writeSourceLine(err, file, where);
  }
}

}  // namespace tovi::tools
