#pragma once
// A parser written straight from the parsing rules, without any of the parser's economies: maps for the
// memos, every failure recorded, memos consulted per alternative, pre-filters run as ICU patterns on a
// copy of the window, runs made as described. Tests and the front-end fuzzer compare the parser with it.
#include <string>
#include <string_view>

#include "frontend/pre_tokenizer.h"

namespace tovi::frontend {

// The top-level trees, rendered as "Label[start,stop)(children)" and joined by " | ", or "(no parse)".
std::string referenceParse(std::u16string_view text, const PreTokenIndexes& tokens);
// The same rendering of what the parser builds.
std::string parserParse(std::u16string_view text, const PreTokenIndexes& tokens);

}  // namespace tovi::frontend
