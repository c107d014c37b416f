#pragma once
// Normalises a script file's text before pre-tokenizing and parsing: block comments and white space go,
// keyword spacing is kept as single spaces, spaces inside string literals survive. Every character of
// the result remembers where it came from, so diagnostics can name a line and column of the source as
// written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::frontend {

// Line and column (both from 1) in a source text; the column counts code points.
struct SourceLocation {
  int line = 1;
  int column = 1;
};

// Where each code unit of a text came from in an original: kept as runs of code units that come from
// consecutive places, a few bytes a run rather than four bytes a code unit.
class SourceMap {
 public:
  SourceMap() = default;
  explicit SourceMap(const std::vector<std::int32_t>& origins);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The original index of code unit `index` (below size()).
  std::int32_t operator[](std::size_t index) const;

 private:
  struct Run {
    std::int32_t start;   // the first code unit of the run
    std::int32_t origin;  // its original index; the run's next code units follow it
  };
  std::vector<Run> runs_;
  std::size_t size_ = 0;
};

struct PreprocessedText {
  std::u16string text;
  // origins[i]: the code-unit index in the original text of text[i]; one more element than the text,
  // the last being the original length, so the end of the text maps to the end of the source.
  SourceMap origins;

  // The place in `original` (the text preprocess was given) of a position of `text`.
  SourceLocation locate(std::u16string_view original, std::int32_t position) const;
};

PreprocessedText preprocess(std::u16string_view source);

// Convenience for tools and tests: UTF-8 in (malformed sequences become U+FFFD), UTF-8 out.
std::u16string fromUtf8(std::string_view utf8);
std::string toUtf8(std::u16string_view text);

// Line and column of a code-unit index of a text; "\r\n", "\n" and "\r" end lines.
SourceLocation locateInText(std::u16string_view text, std::int32_t index);

}  // namespace tovi::frontend
