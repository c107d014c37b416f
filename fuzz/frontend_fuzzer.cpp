// Fuzz target for the front end: any bytes as a script file go through preprocessing, pre-tokenizing,
// parsing, post-processing and annotation. Nothing may crash or hang, what the result reports must hold
// together, and on short texts the parser must build the same trees as the reference parser.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontend/deep_stack.h"
#include "frontend/parse_file.h"
#include "frontend/pre_tokenizer.h"
#include "support/reference_parser.h"

namespace {

// The reference parser keeps every memo in maps; longer texts would only slow the search down.
constexpr std::size_t kOracleLength = 400;

void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tovi::frontend::ParsedFile parsed = tovi::frontend::parseFile(text);
  if (parsed.too_large || parsed.too_deep) return 0;
  if (parsed.ok()) {
    if (parsed.partlyUnparsed()) (void)parsed.unparsedLocation();
  } else {
    const auto length = static_cast<std::int32_t>(parsed.preprocessed.text.size());
    if (parsed.furthest_position < 0 || parsed.furthest_position > length)
      fail("failure outside the text", text);
    (void)parsed.failureLocation();
  }

  const std::u16string& preprocessed = parsed.preprocessed.text;
  if (preprocessed.size() > kOracleLength) return 0;
  std::string expected;
  std::string actual;
  tovi::frontend::runDeep([&] {
    const tovi::frontend::PreTokenIndexes tokens(preprocessed);
    expected = tovi::frontend::referenceParse(preprocessed, tokens);
    actual = tovi::frontend::parserParse(preprocessed, tokens);
  });
  if (actual != expected) fail("the parser and the reference parser disagree", text);
  return 0;
}
