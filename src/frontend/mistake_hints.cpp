/*
 * Reads the preprocessed text around where parsing stopped, and the source behind it, to guess a
 * common mistake. parseFailureHint tries a fixed series of checks and returns the first hint that
 * applies, mostly confined to the statement window found by statementAround and to code units that
 * insideTexts marks as outside text literals. decimalLiterals finds numbers with a decimal point
 * for that hint and for callers, and unparsedTextHint covers a class placed after the statements.
 */
#include "frontend/mistake_hints.h"

#include <algorithm>

#include "frontend/expected_words.h"

namespace tovi::frontend {
namespace {

bool isWordCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Which code units of the preprocessed text lie inside a single-quoted text literal (quotes included).
std::vector<bool> insideTexts(std::u16string_view text) {
  std::vector<bool> inside(text.size(), false);
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each quote flips the state and no escape exists, so in "a'b'c" the units from the first
    // quote to the second are inside.
    if (text[i] == u'\'') {
      inside[i] = true;
      open = !open;
    } else {
      inside[i] = open;
    }
  }
  return inside;
}

// The statement around a position: from after the last ";", "{" or "}" before it up to the first ";"
// at or after it (outside text literals).
struct Window {
  std::size_t begin;
  std::size_t end;
};

// Begin stops after the nearest ';', '{' or '}' outside a text; end stops at the next ';' outside
// a text and excludes it, or at the text's end. In "$a=1;$b=2;" at 7 the window runs from 5 to 9.
Window statementAround(std::u16string_view text, const std::vector<bool>& inside, std::size_t at) {
  std::size_t begin = std::min(at, text.size());
  while (begin > 0) {
    const char16_t c = text[begin - 1];
    if (!inside[begin - 1] && (c == u';' || c == u'{' || c == u'}')) break;
    --begin;
  }
  std::size_t end = std::min(at, text.size());
  while (end < text.size() && (inside[end] || text[end] != u';')) ++end;
  return {begin, end};
}

// The first occurrence of `what` in the window outside text literals, or npos.
std::size_t findOutsideTexts(std::u16string_view text, const std::vector<bool>& inside, Window window,
                             std::u16string_view what) {
  // Only the start of a match must lie before the window's end; a match starting inside a text is
  // passed over for the next one.
  for (std::size_t at = text.find(what, window.begin); at != std::u16string_view::npos && at < window.end;
       at = text.find(what, at + 1)) {
    if (!inside[at]) return at;
  }
  return std::u16string_view::npos;
}

std::string quotedUtf8(std::u16string_view text) {
  return "'" + toUtf8(text) + "'";
}

// A line of the source ends without ";" right before the place: the place is the first thing on its
// line, and what precedes it is not the end of a statement or block.
std::string missingSemicolonHint(const ParsedFile& file, std::int32_t position) {
  // A position at the very end is accepted, so origins is also read at index text.size().
  if (position < 0 || static_cast<std::size_t>(position) > file.preprocessed.text.size()) return {};
  const std::u16string_view source = file.source;
  // The check runs on the source text, mapped back through origins, since line breaks are looked
  // for there.
  std::size_t at = static_cast<std::size_t>(file.preprocessed.origins[static_cast<std::size_t>(position)]);
  at = std::min(at, source.size());
  std::size_t before = at;
  bool lineBreak = false;
  while (before > 0 && isBlank(source[before - 1])) {
    if (source[before - 1] == u'\n' || source[before - 1] == u'\r') lineBreak = true;
    --before;
  }
  // The place must start a line, and something must precede it.
  if (!lineBreak || before == 0) return {};
  const char16_t last = source[before - 1];
  // A line ending in ';', '{' or '}' already ends a statement or block, so no hint; otherwise the
  // hint names the line of that last character.
  if (last == u';' || last == u'{' || last == u'}') return {};
  return "is a ';' missing at the end of line " +
         std::to_string(locateInText(source, static_cast<std::int32_t>(before - 1)).line) + "?";
}

// The name that stands at the position, after "->", "$", an access flag or "function ".
std::u16string nameAt(std::u16string_view text, std::size_t at) {
  // At most one access flag and then, in list order, each of "->", "$" and "function " is skipped:
  // "public function Foo(" gives "Foo".
  for (std::u16string_view prefix : {u"public ", u"private ", u"protected "}) {
    if (text.substr(at).starts_with(prefix)) at += prefix.size();
  }
  for (std::u16string_view prefix : {u"->", u"$", u"function "}) {
    if (text.substr(at).starts_with(prefix)) at += prefix.size();
  }
  std::size_t end = at;
  while (end < text.size() && isWordCharacter(text[end])) ++end;
  return std::u16string(text.substr(at, end - at));
}

std::string decimalHint(std::u16string_view text) {
  const std::size_t point = text.find(u'.');
  const std::u16string_view whole = text.substr(0, point);
  const std::u16string_view fraction = text.substr(point + 1);
  std::u16string digits(whole);
  digits += fraction;
  // Leading zeros go but one digit stays: "0.25" gives "25" over "100", and "0.0" gives "0"
  // because find_first_not_of yields npos and min picks size - 1.
  digits.erase(0, std::min(digits.find_first_not_of(u'0'), digits.size() - 1));
  std::u16string divisor = u"1";
  divisor.append(fraction.size(), u'0');
  return "there are no decimal numbers: " + quotedUtf8(text) + " joins the texts " + quotedUtf8(whole) +
         " and " + quotedUtf8(fraction) + "; divide instead (" + toUtf8(digits) + "/" + toUtf8(divisor) + ")";
}

}  // namespace

std::vector<DecimalLiteral> decimalLiterals(std::u16string_view text) {
  const std::vector<bool> inside = insideTexts(text);
  std::vector<DecimalLiteral> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A digit right after a word character or '$' belongs to a name, as in "$a1.5", and starts no
    // number.
    if (inside[i] || !isDigit(text[i]) || (i > 0 && (isWordCharacter(text[i - 1]) || text[i - 1] == u'$'))) {
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isDigit(text[end])) ++end;
    // A point followed by a digit makes a decimal; a trailing word character, as in "1.5x",
    // rejects it.
    if (end + 1 < text.size() && text[end] == u'.' && isDigit(text[end + 1])) {
      std::size_t stop = end + 1;
      while (stop < text.size() && isDigit(text[stop])) ++stop;
      if (stop == text.size() || !isWordCharacter(text[stop])) {
        found.push_back({static_cast<std::int32_t>(i), std::u16string(text.substr(i, stop - i))});
      }
      i = end;  // "1 . 2.5" is "1.2" without its spaces: look at "2.5" too
    } else {
      i = end;
    }
  }
  return found;
}

std::vector<DecimalLiteral> decimalLiterals(const ParsedFile& file) {
  std::vector<DecimalLiteral> written;
  for (DecimalLiteral& literal : decimalLiterals(file.preprocessed.text)) {
    const auto origin =
        static_cast<std::size_t>(file.preprocessed.origins[static_cast<std::size_t>(literal.position)]);
    // A literal is kept only if the source holds the same text at its origin; "1 . 2" becomes
    // "1.2" once its spaces are gone, but fails this check.
    if (std::u16string_view(file.source).substr(origin).starts_with(literal.text))
      written.push_back(std::move(literal));
  }
  return written;
}

std::string decimalLiteralAdvice(const DecimalLiteral& literal) {
  return decimalHint(literal.text);
}

std::string parseFailureHint(const ParsedFile& file) {
  const std::u16string_view text = file.preprocessed.text;
  // Files the parser gave up on for size or depth get no hint.
  if (text.empty() || file.too_large || file.too_deep) return {};
  // A negative furthest position counts as 0, and one past the end is capped at the text's size.
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(file.furthest_position, 0)), text.size());
  const std::vector<bool> inside = insideTexts(text);
  const Window window = statementAround(text, inside, at);
  constexpr std::size_t npos = std::u16string_view::npos;

  const std::string doubleQuote = "texts are written in single quotes: 'like this'";
  // Checks run in this order and the first hit wins; a double quote right at the position comes
  // first.
  if (at < text.size() && text[at] == u'"') return doubleQuote;
  if (expects(file.expectations, u";")) {
    std::string hint = missingSemicolonHint(file, file.furthest_position);
    if (!hint.empty()) return hint;
  }
  if (findOutsideTexts(text, inside, window, u"\"") != npos) return doubleQuote;
  // If the text ends inside a literal whose last unit is not a quote, the last quote in the text
  // is the one that opened it.
  if (inside.back() && text.back() != u'\'') {
    const std::size_t opening = text.rfind(u'\'');
    const SourceLocation where = file.preprocessed.locate(file.source, static_cast<std::int32_t>(opening));
    return "the text opened at line " + std::to_string(where.line) + ":" + std::to_string(where.column) +
           " is not closed (a backslash does not escape a quote inside a text)";
  }
  if (findOutsideTexts(text, inside, window, u"//") != npos) {
    return "'//' does not begin a comment: only /* ... */ comments exist";
  }
  if (findOutsideTexts(text, inside, window, u"function (") != npos) {
    return "write 'function(' without a space before '('";
  }
  // Each "function(" in the window is checked: an '=' before its next ')', or with no ')' at all,
  // means a default value, as in "function($a = 1)". The search for ')' and '=' may run past the
  // window.
  for (std::size_t function = findOutsideTexts(text, inside, window, u"function("); function != npos;
       function = findOutsideTexts(text, inside, {function + 1, window.end}, u"function(")) {
    const std::size_t close = text.find(u')', function);
    const std::size_t equals = text.find(u'=', function);
    if (equals != npos && (close == npos || equals < close)) {
      return "a function literal takes no default values: give the parameter its default in the body";
    }
  }
  const std::u16string_view here = text.substr(at);
  const bool afterAccessFlag = text.substr(0, at).ends_with(u"public ") ||
                               text.substr(0, at).ends_with(u"private ") ||
                               text.substr(0, at).ends_with(u"protected ");
  // 9 is the length of "function ", so a name must follow it directly; declarations after an
  // access flag are left alone.
  if (here.starts_with(u"function ") && at + 9 < text.size() && isWordCharacter(text[at + 9]) &&
      !afterAccessFlag) {
    // When 'public' could stand here the advice is the method form; otherwise it is a function
    // literal.
    if (expects(file.expectations, u"public")) {
      return "a method is declared with 'public', 'protected' or 'private' before 'function'";
    }
    return "named functions exist only as methods of a class; elsewhere assign a function literal: "
           "$f = function() {...};";
  }
  // The name at the position, past its prefixes, drives the next two checks: "$Count" gives
  // "Count", which holds a capital.
  const std::u16string name = nameAt(text, at);
  if (name == u"null" || name == u"Null") return "the null value is written NULL";
  if (std::any_of(name.begin(), name.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; })) {
    return "names of methods, properties and variables are written in lower case: " + quotedUtf8(name) +
           " is not accepted here";
  }
  for (const DecimalLiteral& literal : decimalLiterals(file)) {
    const auto position = static_cast<std::size_t>(literal.position);
    // Only a decimal literal whose first digit lies in the window gives the hint.
    if (position >= window.begin && position < window.end) return decimalHint(literal.text);
  }
  // '[' is checked before '('; closers beyond the openers drive the depth negative and give no
  // hint.
  for (const auto& [open, close] : {std::pair{u'[', u']'}, std::pair{u'(', u')'}}) {
    int depth = 0;
    for (std::size_t i = window.begin; i < window.end; ++i) {
      if (inside[i]) continue;
      if (text[i] == open) ++depth;
      if (text[i] == close) --depth;
    }
    if (depth > 0)
      return "a '" + toUtf8(std::u16string(1, open)) + "' is not closed before the statement ends";
  }
  return {};
}

std::string unparsedTextHint(const ParsedFile& file) {
  // Only a file with text left out of its tree can get this hint, and only when that text begins
  // with "class ".
  if (!file.partlyUnparsed()) return {};
  const std::u16string_view rest =
      std::u16string_view(file.preprocessed.text)
          .substr(std::min(static_cast<std::size_t>(file.unparsed_from), file.preprocessed.text.size()));
  if (rest.starts_with(u"class ")) {
    return "a class declared after the first statement is not part of the file: declare classes before "
           "the statements";
  }
  return {};
}

}  // namespace tovi::frontend
