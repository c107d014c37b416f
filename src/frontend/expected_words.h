#pragma once
// What a file that does not parse was expected to hold where the parser got stuck, in words for script
// authors: "expected ';' or an operator", "expected a name after '->'". The grammar's states become
// kinds of things ("a value", "a statement"), terminals are quoted, operators are named as one.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "documents/documents.h"
#include "frontend/parse_expectation.h"

namespace tovi::frontend {

struct ExpectedWords {
  std::int32_t position = 0;  // where the expectation stands in the preprocessed text
  std::string words;          // "expected ...", or empty when nothing was recorded
};

// "expected ..." for the expectations recorded at `position` of the preprocessed `text`, with
// "after '<token>'" when an operator, a bracket or a keyword stands right before the position.
// Pre-filters turn some states down before their first terminal is tried; when such a terminal does
// stand at the position and only a closing character or the end of the text follows it ("$o->;"), the
// words say what was expected after that terminal, one place further.
ExpectedWords expectedInWords(std::span<const ParseExpectation> expectations, std::u16string_view text,
                              std::int32_t position,
                              const documents::Documents& documents = documents::builtInDocuments());

// Whether the terminal is among the expectations.
bool expects(std::span<const ParseExpectation> expectations, std::u16string_view terminal);

}  // namespace tovi::frontend
