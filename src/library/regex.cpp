/*
 * Compiles ICU patterns through a per-thread cache of the most recently used ones, then runs them
 * over UTF-16 text, either collecting every match or stopping at the first. The "reg_match" script
 * function is built on the collecting search, and init registers it on the regex object. Each
 * search gets the compiled pattern first, then builds a matcher over a read-only alias of the
 * subject text, so the text is not copied.
 */
#include "library/regex.h"

#include <unicode/regex.h>

#include <list>
#include <memory>
#include <utility>

#include "interpreter/native_binding.h"
#include "values/json_conversion.h"
#include "values/text.h"

namespace tovi::library {

using values::PlainData;
using values::Value;

namespace {

// Scripts search with a handful of fixed patterns, often in loops: each thread keeps the patterns it
// compiled last. Compiled patterns are immutable and cheap to match with; compiling is not.
constexpr std::size_t kCachedPatternsPerThread = 32;

// One cache entry. The same source compiled in the other case mode is a separate entry.
struct CachedPattern {
  std::u16string source;
  RegexCase mode;
  std::unique_ptr<icu::RegexPattern> pattern;  // null for a pattern that does not compile
};

// Returns the cached compilation after moving it to the front, or compiles, stores and returns a
// new one. The cache owns the pattern, and the pointer stays valid only until a later call on this
// thread evicts that entry. The callers here use it before compiling anything else.
const icu::RegexPattern* compiledPattern(std::u16string_view source, RegexCase mode) {
  thread_local std::list<CachedPattern> cache;  // most recently used first
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->mode == mode && it->source == source) {
      cache.splice(cache.begin(), cache, it);
      return cache.front().pattern.get();
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  const uint32_t flags = mode == RegexCase::insensitive ? UREGEX_CASE_INSENSITIVE : 0;
  std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
      icu::UnicodeString(false, source.data(), static_cast<int32_t>(source.size())), flags, parseError,
      status));
  // A failed compile is cached as null as well, so a bad pattern used in a loop is answered from
  // the cache instead of being recompiled each time.
  if (U_FAILURE(status)) pattern.reset();
  // Evicting before inserting keeps at most 32 entries, and the least recently used one goes.
  if (cache.size() >= kCachedPatternsPerThread) cache.pop_back();
  cache.push_front(CachedPattern{std::u16string(source), mode, std::move(pattern)});
  return cache.front().pattern.get();
}

Value regMatch(NativeCall& call) {
  // Argument 0 is the pattern and argument 1 the subject, and the search is always
  // case-insensitive.
  const std::vector<RegexMatch> matches = regexMatches(call.text(0), call.text(1), RegexCase::insensitive);
  PlainData list = PlainData::array();
  for (const RegexMatch& match : matches) {
    PlainData entry = PlainData::object();
    entry["position"] = match.position;
    entry["length_value"] = match.length;
    entry["value"] = values::utf16ToUtf8(match.value);
    list.push_back(std::move(entry));
  }
  return call.makeIntoObjects(list);
}

constexpr NativeFunctionEntry kRegexFunctions[] = {
    {u"reg_match", &regMatch},
};

}  // namespace

std::vector<RegexMatch> regexMatches(std::u16string_view pattern, std::u16string_view subject,
                                     RegexCase mode) {
  std::vector<RegexMatch> matches;
  const icu::RegexPattern* compiled = compiledPattern(pattern, mode);
  if (!compiled) return matches;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text(false, subject.data(), static_cast<int32_t>(subject.size()));
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
  if (U_FAILURE(status)) return matches;
  // find() moves past an empty match by itself, so each start position yields at most one match.
  while (matcher->find(status) && U_SUCCESS(status)) {
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status)) break;
    // ICU reports start and end in UTF-16 code units, the same units as the subject view, so the
    // matched text is cut straight from it. For the pattern "o" in "foo" this records positions 1
    // and 2, each of length 1.
    matches.push_back(RegexMatch{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start),
                                 std::u16string(subject.substr(static_cast<std::size_t>(start),
                                                               static_cast<std::size_t>(end - start)))});
  }
  return matches;
}

bool regexFinds(std::u16string_view pattern, std::u16string_view subject, RegexCase mode) {
  const icu::RegexPattern* compiled = compiledPattern(pattern, mode);
  if (!compiled) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text(false, subject.data(), static_cast<int32_t>(subject.size()));
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
  if (U_FAILURE(status)) return false;
  const bool found = matcher->find(status);
  // A matcher error counts as not found.
  return U_SUCCESS(status) && found;
}

void PHPRegex::init(values::PHPScriptFunction& context) {
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kRegexFunctions);
}

}  // namespace tovi::library
