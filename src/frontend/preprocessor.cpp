#include "frontend/preprocessor.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>

#include "frontend/icu_regex.h"
#include "text/utf.h"

namespace tovi::frontend {
namespace {

// Text under transformation, each code unit with the index it had in the original.
struct TrackedText {
  std::u16string text;
  std::vector<std::int32_t> origins;
};

struct Replacement {
  std::u16string_view pattern;
  std::u16string_view replacement;
};

// Applied in this order, each to the whole result of the previous one, case-insensitively. The last
// rule turns the markers back into spaces: the only white space left is keyword spacing and the
// spaces of string literals.
constexpr std::array<Replacement, 17> kReplacements{{
    {u"<\\?\\s", u""},
    {u"\\s\\?>", u""},
    {u"async\\s", u"async#"},
    {u"private\\s", u"private#"},
    {u"public\\s", u"public#"},
    {u"protected\\s", u"protected#"},
    {u"function\\s", u"function#"},
    {u"class\\s", u"class#"},
    {u"return\\s", u"return#"},
    {u"\\sextends\\s", u"#extends#"},
    {u"\\sas\\s", u"#as#"},
    {u"else\\sif", u"else#if"},
    {u"new\\s", u"new#"},
    {u"delete\\s", u"delete#"},
    {u"await\\s", u"await#"},
    {u"\\s+", u""},
    {u"#", u" "},
}};

struct Patterns {
  std::unique_ptr<const icu::RegexPattern> block_comment;
  std::unique_ptr<const icu::RegexPattern> string_literal;
  std::array<std::unique_ptr<const icu::RegexPattern>, kReplacements.size()> replacements;
};

const Patterns& patterns() {
  static const Patterns compiled = [] {
    Patterns p;
    p.block_comment = compilePattern(u"\\/\\*.*?\\*\\/", UREGEX_DOTALL);
    p.string_literal = compilePattern(u"'[^']*'", 0);
    for (std::size_t i = 0; i < kReplacements.size(); ++i) {
      p.replacements[i] = compilePattern(kReplacements[i].pattern, UREGEX_CASE_INSENSITIVE);
    }
    return p;
  }();
  return compiled;
}

// Replaces every match by a fixed text. A replacement character takes the origin of the matched
// character at the same offset (the last one when the replacement is longer), so "return\n" ->
// "return#" keeps each letter's place.
void replaceAll(const icu::RegexPattern& pattern, std::u16string_view replacement, TrackedText& input) {
  icu::UnicodeString alias = aliasText(input.text);
  auto matcher = makeMatcher(pattern, alias);
  TrackedText output;
  output.text.reserve(input.text.size());
  output.origins.reserve(input.origins.size());
  std::int32_t copied = 0;
  UErrorCode status = U_ZERO_ERROR;
  while (matcher->find(status) && U_SUCCESS(status)) {
    const auto start = static_cast<std::int32_t>(matcher->start(status));
    const auto end = static_cast<std::int32_t>(matcher->end(status));
    output.text.append(input.text, copied, start - copied);
    output.origins.insert(output.origins.end(), input.origins.begin() + copied,
                          input.origins.begin() + start);
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      output.text.push_back(replacement[i]);
      const std::int32_t from = std::min<std::int32_t>(start + static_cast<std::int32_t>(i), end - 1);
      output.origins.push_back(input.origins[std::max(from, start)]);
    }
    copied = end;
  }
  output.text.append(input.text, copied);
  output.origins.insert(output.origins.end(), input.origins.begin() + copied, input.origins.end());
  input = std::move(output);
}

// Marks the spaces inside '...' so the white-space removal leaves them alone; the length is unchanged.
void protectStringSpaces(const icu::RegexPattern& pattern, TrackedText& input) {
  icu::UnicodeString alias = aliasText(input.text);
  auto matcher = makeMatcher(pattern, alias);
  UErrorCode status = U_ZERO_ERROR;
  std::u16string& text = input.text;
  // The matcher reads the alias of `text`; marking after the scan keeps the input stable while it runs.
  std::vector<std::pair<std::int32_t, std::int32_t>> literals;
  while (matcher->find(status) && U_SUCCESS(status)) {
    literals.emplace_back(static_cast<std::int32_t>(matcher->start(status)),
                          static_cast<std::int32_t>(matcher->end(status)));
  }
  for (auto [start, end] : literals) {
    std::replace(text.begin() + start, text.begin() + end, u' ', u'#');
  }
}

}  // namespace

PreprocessedText preprocess(std::u16string_view source) {
  const Patterns& p = patterns();
  TrackedText tracked;
  tracked.text.assign(source);
  tracked.origins.resize(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) tracked.origins[i] = static_cast<std::int32_t>(i);

  replaceAll(*p.block_comment, u"", tracked);
  protectStringSpaces(*p.string_literal, tracked);
  for (std::size_t i = 0; i < kReplacements.size(); ++i) {
    replaceAll(*p.replacements[i], kReplacements[i].replacement, tracked);
  }

  PreprocessedText result;
  result.text = std::move(tracked.text);
  tracked.origins.push_back(static_cast<std::int32_t>(source.size()));
  result.origins = SourceMap(tracked.origins);
  return result;
}

SourceMap::SourceMap(const std::vector<std::int32_t>& origins) : size_(origins.size()) {
  for (std::size_t i = 0; i < origins.size(); ++i) {
    if (i == 0 || origins[i] != origins[i - 1] + 1)
      runs_.push_back({static_cast<std::int32_t>(i), origins[i]});
  }
  runs_.shrink_to_fit();
}

std::int32_t SourceMap::operator[](std::size_t index) const {
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), index, [](std::size_t i, const Run& run) {
    return i < static_cast<std::size_t>(run.start);
  });
  const Run& run = *(after - 1);
  return run.origin + static_cast<std::int32_t>(index - static_cast<std::size_t>(run.start));
}

SourceLocation PreprocessedText::locate(std::u16string_view original, std::int32_t position) const {
  if (origins.empty()) return {};
  position = std::clamp<std::int32_t>(position, 0, static_cast<std::int32_t>(origins.size()) - 1);
  return locateInText(original, origins[position]);
}

SourceLocation locateInText(std::u16string_view text, std::int32_t index) {
  SourceLocation location;
  const auto end = std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), text.size());
  for (std::size_t i = 0; i < end; ++i) {
    const char16_t c = text[i];
    if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
      ++location.line;
      location.column = 1;
    } else if (c == u'\r') {
      // the "\r" of "\r\n": the "\n" ends the line
    } else if (!(c >= 0xDC00 && c <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF)) {
      ++location.column;  // a trailing surrogate belongs to the code point already counted
    }
  }
  return location;
}

std::u16string fromUtf8(std::string_view utf8) {
  return text::utf8ToUtf16(utf8);
}

std::string toUtf8(std::u16string_view utf16) {
  return text::utf16ToUtf8(utf16);
}

}  // namespace tovi::frontend
