/*
 * Implements the text built-ins behind "strings". The functions read their arguments through a
 * NativeCall, mostly work on UTF-16 code units (code points or grapheme clusters where noted) and
 * return a script Value. Ranges that run outside the text go through clampRange, which cuts them
 * and also reports whether a log line is due. Results that carry a position are built as plain
 * data and then turned into script objects. init sets up the native object and then registers the
 * kStringFunctions table in its order. compareTexts, the one exported helper, orders texts by
 * their canonical decompositions using ICU.
 */
#include "library/strings.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>

#include "interpreter/native_binding.h"
#include "values/json_conversion.h"
#include "values/operators.h"
#include "values/text.h"

namespace tovi::library {

using values::PlainData;
using values::Value;

namespace {

// A read-only alias of the text (no copy); the text must outlive it and every copy of it.
icu::UnicodeString toIcu(std::u16string_view text) {
  return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

std::u16string fromIcu(const icu::UnicodeString& text) {
  // Copies the code units out, so the result stays valid after the ICU string is gone.
  return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

// Code point at position and its length in code units.
std::pair<char32_t, std::size_t> codePointAt(std::u16string_view text, std::size_t at) {
  const char16_t unit = text[at];
  // A lead surrogate followed by a trail is read as one supplementary code point. An unpaired
  // surrogate, or a lead at the very end, comes back alone with length 1, so callers always
  // advance.
  if (U16_IS_LEAD(unit) && at + 1 < text.size() && U16_IS_TRAIL(text[at + 1])) {
    return {U16_GET_SUPPLEMENTARY(unit, text[at + 1]), 2};
  }
  return {unit, 1};
}

// White space and line breaks: the separators (Zs, Zl, Zp), tab, the line feeds U+000A to U+000D and
// the next-line character U+0085.
bool isWhiteSpaceOrNewline(char32_t c) {
  // These controls are not in the Z categories, so they are tested by value before the
  // general-category lookup.
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// The part of [location, location + length) that lies inside a text of `size` code units.
struct ClampedRange {
  std::size_t location;
  std::size_t length;
  bool clamped;
};

// Worked: size 5, location 3, length 4 gives end 7, from 3, to 5, so {3, 2, clamped}. Location -2,
// length 3 gives {0, 1, clamped}. A negative length makes to equal from, so the range is empty.
ClampedRange clampRange(double location, double length, std::size_t size) {
  const double end = location + length;
  const double from = std::clamp(location, 0.0, static_cast<double>(size));
  const double to = std::clamp(end, from, static_cast<double>(size));
  const bool clamped = !(location >= 0 && length >= 0 && end <= static_cast<double>(size)) ||
                       std::isnan(location) || std::isnan(length);
  // std::clamp passes a NaN straight through, so a NaN from or to is caught here and becomes an
  // empty range at 0 before any conversion to size_t.
  if (std::isnan(from) || std::isnan(to)) return {0, 0, true};
  return {static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), clamped};
}

double integerPart(double value) {
  // Truncates toward zero, so 2.7 becomes 2 and -1.5 becomes -1; NaN becomes 0.
  return std::isnan(value) ? 0 : std::trunc(value);
}

std::string describeText(std::u16string_view text) {
  constexpr std::size_t kShown = 40;  // enough to recognise the text in a log line
  std::string utf8 = values::utf16ToUtf8(text.substr(0, kShown));
  // Marks that the text was cut after its first 40 code units.
  if (text.size() > kShown) utf8 += "...";
  return "'" + utf8 + "'";
}

// The text conversion of a plain value, as the language converts the script value it stands for.
std::u16string textOfPlain(const PlainData& value) {
  // Integers are read as doubles and printed by numberToText, the same path as script numbers;
  // null, lists and objects give the empty text.
  switch (value.type()) {
    case PlainData::value_t::string:
      return values::utf8ToUtf16(value.get_ref<const std::string&>());
    case PlainData::value_t::boolean:
      return value.get<bool>() ? u"1" : u"0";
    case PlainData::value_t::number_integer:
    case PlainData::value_t::number_unsigned:
    case PlainData::value_t::number_float:
      return values::numberToText(value.get<double>());
    default:
      return {};
  }
}

// Builds a plain object with the keys "position" and "length_value" and lets the call convert it
// into a script object.
Value positionResult(NativeCall& call, double position, std::size_t length) {
  PlainData result = PlainData::object();
  result["position"] = position;
  result["length_value"] = length;
  return call.makeIntoObjects(result);
}

// ---- The functions ----

Value replaceRange(NativeCall& call) {
  // Arguments are the text, the replacement, a location, a length and an optional flag. The range
  // is truncated to integers, clamped, logged when cut and then replaced.
  const std::u16string text = call.text(0);
  const std::u16string replacement = call.text(1);
  const ClampedRange range =
      clampRange(integerPart(call.number(2)), integerPart(call.number(3)), text.size());
  // The log quotes the arguments as given, before truncation and clamping.
  if (range.clamped) {
    call.log("replace_range: range (" + values::utf16ToUtf8(values::numberToText(call.number(2))) + ", " +
             values::utf16ToUtf8(values::numberToText(call.number(3))) + ") cut to the text " +
             describeText(text));
  }
  std::u16string inserted;
  // With a truthy fifth argument the replacement is repeated once per code unit of the clamped
  // range: a range of length 3 and "ab" insert "ababab", and a length-0 range inserts nothing.
  if (call.has(4) && call.truth(4)) {
    inserted.reserve(replacement.size() * range.length);
    for (std::size_t i = 0; i < range.length; ++i) inserted += replacement;
  } else {
    inserted = replacement;
  }
  std::u16string result = text.substr(0, range.location);
  result += inserted;
  result += text.substr(range.location + range.length);
  return Value::text(std::move(result));
}

Value substr(NativeCall& call) {
  const std::u16string text = call.text(0);
  const double start = integerPart(call.number(1));
  // Without a length the rest of the text is taken. A start of -2 in a text of 5 gives length 7,
  // which clampRange cuts to the whole text and logs.
  const double length = call.has(2) ? integerPart(call.number(2)) : static_cast<double>(text.size()) - start;
  const ClampedRange range = clampRange(start, length, text.size());
  if (range.clamped) {
    call.log("substr: range (" + values::utf16ToUtf8(values::numberToText(start)) + ", " +
             values::utf16ToUtf8(values::numberToText(length)) + ") cut to the text " + describeText(text));
  }
  return Value::text(text.substr(range.location, range.length));
}

Value strlen(NativeCall& call) {
  const Value& value = call[0];
  // A text argument is measured through its view without conversion; any other value is measured
  // by its text conversion. Lengths are in code units, so a supplementary character counts 2.
  const std::size_t length = value.isText() ? value.textView().size() : call.text(0).size();
  return Value::integer(static_cast<std::int64_t>(length));
}

Value lower(NativeCall& call) {
  const std::u16string source = call.text(0);
  icu::UnicodeString text(source.data(), static_cast<int32_t>(source.size()));  // a copy: toLower writes
  // The root locale applies no language-specific casing rules; full case mapping can change the
  // length.
  text.toLower(icu::Locale::getRoot());
  return Value::text(fromIcu(text));
}

Value apos(NativeCall&) {
  return Value::text(u"'");
}

// Scans the text code point by code point for the first one that is in the set built from the
// first argument. When a third argument is present, whatever its value, the test is inverted.
// Returns the code-unit position and code-point length of the match. When nothing matches, the
// position is the largest int64 as a double and the length is 0.
Value indexOfCharacterSet(NativeCall& call) {
  const std::u16string characters = call.text(0);
  const std::u16string text = call.text(1);
  const bool invert = call.has(2);
  std::unordered_set<char32_t> set;
  for (std::size_t i = 0; i < characters.size();) {
    const auto [code, length] = codePointAt(characters, i);
    set.insert(code);
    i += length;
  }
  for (std::size_t i = 0; i < text.size();) {
    const auto [code, length] = codePointAt(text, i);
    if (set.contains(code) != invert) return positionResult(call, static_cast<double>(i), length);
    i += length;
  }
  return positionResult(call, static_cast<double>(std::numeric_limits<std::int64_t>::max()), 0);
}

Value encapsQuotes(NativeCall& call) {
  return Value::text(u"'" + call.text(0) + u"'");
}

Value strSplit(NativeCall& call) {
  const std::u16string text = call.text(0);
  std::vector<Value> units;
  units.reserve(text.size());
  // Splits by code unit, so a supplementary character becomes its two surrogates as separate
  // texts.
  for (const char16_t unit : text) units.push_back(Value::text(std::u16string(1, unit)));
  return call.newList(std::move(units));
}

Value isNumeric(NativeCall& call) {
  const std::u16string text = call.text(0);
  // Every code point must be a decimal digit (category Nd) of any script, so signs, points and
  // spaces fail. The empty text passes because the loop never runs.
  for (std::size_t i = 0; i < text.size();) {
    const auto [code, length] = codePointAt(text, i);
    if (u_charType(static_cast<UChar32>(code)) != U_DECIMAL_DIGIT_NUMBER) return Value::boolean(false);
    i += length;
  }
  return Value::boolean(true);
}

Value strrev(NativeCall& call) {
  // Only a text argument is reversed; any other value gives the integer 0.
  if (!call[0].isText()) return Value::integer(0);
  const std::u16string_view text = call[0].textView();
  UErrorCode status = U_ZERO_ERROR;
  // Creating a break iterator loads rules; each thread keeps one.
  thread_local std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // If the iterator cannot be created, the code units are reversed instead, which can split
  // surrogate pairs and combining sequences.
  if (!characters) return Value::text(std::u16string(text.rbegin(), text.rend()));
  const icu::UnicodeString source = toIcu(text);
  characters->setText(source);
  std::u16string reversed;
  reversed.reserve(text.size());
  // Walks the boundaries backwards from the end, appending the cluster between each earlier
  // boundary and the current end. For "ab", last() is 2, previous() gives 1 (append "b"), then 0
  // (append "a"), then DONE. A combining mark stays behind its base.
  std::int32_t end = characters->last();
  for (std::int32_t start = characters->previous(); start != icu::BreakIterator::DONE;
       end = start, start = characters->previous()) {
    reversed.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  }
  return Value::text(std::move(reversed));
}

Value split(NativeCall& call) {
  const std::u16string text = call.text(0);
  const std::u16string separator = call.text(1);
  std::vector<Value> pieces;
  // An empty separator does not split: the whole text comes back as a one-element list.
  if (separator.empty()) {
    pieces.push_back(Value::text(text));
    return call.newList(std::move(pieces));
  }
  std::size_t from = 0;
  // Each search resumes after the last separator, so matches do not overlap. Adjacent or trailing
  // separators leave empty pieces: "a,,b," split on "," gives "a", "", "b", "".
  for (std::size_t at = text.find(separator); at != std::u16string::npos; at = text.find(separator, from)) {
    pieces.push_back(Value::text(text.substr(from, at - from)));
    from = at + separator.size();
  }
  pieces.push_back(Value::text(text.substr(from)));
  return call.newList(std::move(pieces));
}

Value trim(NativeCall& call) {
  const Value& value = call[0];
  // Numbers are converted without a log line; other values that are not texts are logged.
  if (!value.isText() && !value.isNumber())
    call.log("trim: the argument is not a text; its text conversion is trimmed");
  const std::u16string text = call.text(0);
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    const auto [code, length] = codePointAt(text, begin);
    if (!isWhiteSpaceOrNewline(code)) break;
    begin += length;
  }
  while (end > begin) {
    std::size_t at = end - 1;
    // Steps back over a whole surrogate pair so a supplementary code point is tested as one. The
    // check at > begin keeps the step from reaching into the already trimmed front.
    if (U16_IS_TRAIL(text[at]) && at > begin && U16_IS_LEAD(text[at - 1])) --at;
    const auto [code, length] = codePointAt(text, at);
    if (!isWhiteSpaceOrNewline(code)) break;
    end = at;
  }
  return Value::text(text.substr(begin, end - begin));
}

Value strpos(NativeCall& call) {
  const std::u16string text = call.text(0);
  const std::u16string search = call.text(1);
  // An empty search text reports -1, the same as not found; otherwise the result is the first
  // match position in code units.
  if (search.empty()) return Value::integer(-1);
  const std::size_t at = text.find(search);
  return Value::integer(at == std::u16string::npos ? -1 : static_cast<std::int64_t>(at));
}

Value compare(NativeCall& call) {
  const int order = compareTexts(call.text(0), call.text(1));
  // The opposite of the usual sign: 1 places the first argument first, as "sort" wants it.
  return Value::integer(order < 0 ? 1 : (order > 0 ? -1 : 0));
}

Value strReplace(NativeCall& call) {
  const std::u16string search = call.text(0);
  const std::u16string replacement = call.text(1);
  std::u16string subject = call.text(2);
  // An empty search text would match everywhere, so the subject is returned unchanged.
  if (search.empty()) return Value::text(std::move(subject));
  std::u16string result;
  result.reserve(subject.size());
  std::size_t from = 0;
  // Matches are replaced left to right without overlap, and the scan continues in the subject,
  // never inside the inserted replacement. Replacing "aa" with "b" in "aaa" gives "ba".
  for (std::size_t at = subject.find(search); at != std::u16string::npos; at = subject.find(search, from)) {
    result.append(subject, from, at - from);
    result += replacement;
    from = at + search.size();
  }
  result.append(subject, from);
  return Value::text(std::move(result));
}

Value join(NativeCall& call) {
  // The list is read as plain data, so nested lists and objects join as the empty text through
  // textOfPlain.
  const PlainData list = values::interpretationToJSON(call[0]);
  const std::u16string separator = call.text(1);
  if (!list.is_array()) {
    call.log("join: the argument is not a list; its text conversion is returned");
    return Value::text(textOfPlain(list));
  }
  std::u16string joined;
  bool first = true;
  for (const PlainData& element : list) {
    if (!first) joined += separator;
    joined += textOfPlain(element);
    first = false;
  }
  return Value::text(std::move(joined));
}

// init registers these in this order; the names are the function names scripts see.
constexpr NativeFunctionEntry kStringFunctions[] = {
    {u"replace_range", &replaceRange},
    {u"substr", &substr},
    {u"strlen", &strlen},
    {u"lower", &lower},
    {u"apos", &apos},
    {u"index_of_character_set", &indexOfCharacterSet},
    {u"encaps_quotes", &encapsQuotes},
    {u"str_split", &strSplit},
    {u"is_numeric", &isNumeric},
    {u"strrev", &strrev},
    {u"split", &split},
    {u"trim", &trim},
    {u"strpos", &strpos},
    {u"compare", &compare},
    {u"str_replace", &strReplace},
    {u"join", &join},
};

}  // namespace

int compareTexts(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  auto threeWay = [](std::u16string_view x, std::u16string_view y) {
    const int order = x.compare(y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  };
  // Without the NFD data, plain code-unit order is used.
  if (U_FAILURE(status)) return threeWay(a, b);
  const icu::UnicodeString left = toIcu(a);
  const icu::UnicodeString right = toIcu(b);
  const bool leftDecomposed = nfd->isNormalized(left, status);
  const bool rightDecomposed = nfd->isNormalized(right, status);
  // When both texts are already in NFD, normalisation is skipped and they are compared as given.
  if (U_FAILURE(status) || (leftDecomposed && rightDecomposed)) return threeWay(a, b);
  const icu::UnicodeString leftNfd = leftDecomposed ? left : nfd->normalize(left, status);
  const icu::UnicodeString rightNfd = rightDecomposed ? right : nfd->normalize(right, status);
  if (U_FAILURE(status)) return threeWay(a, b);
  // Worked: U+00E9 against "e" followed by U+0301; the first decomposes to the second, so the
  // result is 0.
  return threeWay(fromIcu(leftNfd), fromIcu(rightNfd));
}

void PHPStrings::init(values::PHPScriptFunction& context) {
  // The native object is set up before the functions are registered on it.
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kStringFunctions);
}

}  // namespace tovi::library
