#pragma once
// Hints for the mistakes script authors make most often, read from the text around the place where a
// file stops parsing: a double-quoted text, a missing ";" at the end of a line, a default value or a
// space in a function literal, a line comment, a name with capitals, a decimal number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/parse_file.h"

namespace tovi::frontend {

// The hint for a file that does not parse, or an empty text when none applies.
std::string parseFailureHint(const ParsedFile& file);

// The hint for a file whose text from `unparsed_from` on is not part of its tree, or an empty text.
std::string unparsedTextHint(const ParsedFile& file);

// A number written with a decimal point ("1.5"): the language has none, so it joins the texts of
// the two numbers. Positions in the preprocessed text, outside text literals.
struct DecimalLiteral {
  std::int32_t position;
  std::u16string text;
};
std::vector<DecimalLiteral> decimalLiterals(std::u16string_view text);
// Those of a parsed file that are written without spaces in the source ("1 . 2" joins on purpose).
std::vector<DecimalLiteral> decimalLiterals(const ParsedFile& file);

// "'1.5' is not a number: ..." for a decimal literal.
std::string decimalLiteralAdvice(const DecimalLiteral& literal);

}  // namespace tovi::frontend
