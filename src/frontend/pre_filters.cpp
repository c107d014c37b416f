/*
 * Decides cheaply whether a parser state that has a pre-filter could start at a position. Each
 * filter ties a state name to an ICU regular expression that must match from the position inside
 * the window between the surrounding semicolons. admits maps the state to its filter, and
 * moveWindow sets the window and clears the cached searches. Then either a string check chosen by
 * the filter's shortcut kind decides, or the compiled pattern runs on a matcher kept per filter.
 * Shortcuts are turned off for texts holding a line terminator.
 */
#include "frontend/pre_filters.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>

#include "frontend/icu_regex.h"

namespace tovi::frontend {
namespace {

using enum PreFilterShortcut;

constexpr std::u16string_view kNameCharacters = u"_abcdefghijklmnopqrstuvwxyz0123456789";

// Each entry gives the state name, the pattern, the shortcut kind and the shortcut's text: the
// needle for kAnywhere, or the allowed first characters for kFirstCharacter.
constexpr std::array<PreFilterDefinition, 18> kPreFilters{{
    {"VariableDefinition", u"\\$[_a-z0-9]+(\\=((\\$)?[a-z0-9(\\-\\>'\\[\\])]+))*", kVariable, u""},
    {"ValueDivision", u".*\\/", kAnywhere, u"/"},
    {"ValueModulo", u".*%", kAnywhere, u"%"},
    {"ValueSubtraction", u".*\\-", kAnywhere, u"-"},
    {"ValueAppend", u".*\\+", kAnywhere, u"+"},
    {"ValueAppendString", u".*\\.", kAnywhere, u"."},
    {"IdentifierPush", u".*\\[\\]\\=", kAnywhere, u"[]="},
    {"NewValue", u"new\\s[_a-z0-9]+", kFirstCharacter, u"n"},
    {"ReturnStatement", u"return\\s", kReturn, u""},
    {"ValueParanthesis", u"\\(.+\\)", kParenthesised, u""},
    {"ValueObjectDereference", u"^(?!(\\[|\\])$)[_a-z0-9]+\\[.+\\]$", kFirstCharacter, kNameCharacters},
    {"ValueDereferenceContinueSub", u"\\[.+\\]|\\-\\>[_a-z0-9]+", kContinueSub, u""},
    {"FunctionDefinition", u"(async\\s)?function\\([\\$_a-z0-9\\,]*\\)\\{", kFunction, u""},
    {"NamedFunctionDefinition", u"(async\\s)?function\\s[_a-z0-9]+\\([\\$_a-z0-9\\,(\\=\\S)?]*\\)\\{",
     kNamedFunction, u""},
    {"WhileLoop", u"while\\(.+\\)\\{", kWhile, u""},
    {"ForEach", u"foreach\\(.+as.+\\)\\{", kForEach, u""},
    {"ObjectDefinition", u"\\[.*\\]", kBracketed, u""},
    {"FunctionCall", u"[_a-z0-9]+\\(.*\\)", kFirstCharacter, kNameCharacters},
}};

const std::array<std::unique_ptr<const icu::RegexPattern>, kPreFilters.size()>& compiledPreFilters() {
  // Compiled once, on the first call, and shared by every PreFilters.
  static const auto compiled = [] {
    std::array<std::unique_ptr<const icu::RegexPattern>, kPreFilters.size()> patterns;
    for (std::size_t i = 0; i < kPreFilters.size(); ++i)
      patterns[i] = compilePattern(kPreFilters[i].pattern, 0);
    return patterns;
  }();
  return compiled;
}

// The characters at which ICU's "." stops.
bool isLineTerminator(char16_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// "\s" of ICU: the White_Space property (no supplementary character has it).
bool isWhiteSpace(char16_t c) {
  return u_isUWhiteSpace(c);
}

// "[_a-z0-9]" without case folding.
bool isNameCharacter(char16_t c) {
  // Only lower-case ASCII letters, digits and underscore count; upper-case letters do not.
  return c < 128 && kNameCharacters.find(c) != std::u16string_view::npos;
}

// Marks a filter whose needle has not been searched for in the current window, as distinct from
// -1, which means searched and absent.
constexpr std::int32_t kNotLookedFor = -2;

}  // namespace

std::span<const PreFilterDefinition> preFilterDefinitions() {
  return kPreFilters;
}

PreFilters::PreFilters(const documents::Labels& labels, std::u16string_view text, Mode mode)
    : text_(text),
      alias_(aliasText(text)),
      shortcuts_(mode == Mode::kShortcuts),
      filter_of_state_(labels.size(), -1),
      matchers_(kPreFilters.size()),
      last_close_(kPreFilters.size(), kNotLookedFor) {
  for (std::size_t i = 0; i < kPreFilters.size(); ++i) {
    // States missing from the labels get no filter, and state ids without one keep -1.
    const documents::LabelId id = labels.find(kPreFilters[i].state);
    if (id != documents::kNoLabel) filter_of_state_[id] = static_cast<int>(i);
  }
  // Preprocessing removes every line break, so this only happens to texts parsed as they are.
  if (std::any_of(text_.begin(), text_.end(), isLineTerminator)) shortcuts_ = false;
}

PreFilters::~PreFilters() = default;

bool PreFilters::admits(documents::LabelId state, std::int32_t position) {
  return admitsFilter(static_cast<std::size_t>(filter_of_state_[state]), position);
}

bool PreFilters::admitsFilter(std::size_t filter, std::int32_t position) {
  moveWindow(position);
  return shortcuts_ ? shortcutAdmits(filter, position) : patternAdmits(filter, position);
}

void PreFilters::moveWindow(std::int32_t position) {
  // A position equal to window_end_, on the semicolon itself, keeps the current window.
  if (position >= window_start_ && position <= window_end_) return;
  // The window runs from just after the last ';' before the position to the next ';' at or after
  // it, or to the ends of the text: in "a;bc;d", position 3 gives [2, 4). Position 0 skips the
  // search, since position - 1 would wrap.
  const std::size_t before =
      position > 0 ? text_.rfind(u';', static_cast<std::size_t>(position - 1)) : std::u16string_view::npos;
  window_start_ = before == std::u16string_view::npos ? 0 : static_cast<std::int32_t>(before) + 1;
  const std::size_t semicolon = text_.find(u';', static_cast<std::size_t>(position));
  window_end_ = semicolon == std::u16string_view::npos ? static_cast<std::int32_t>(text_.size())
                                                       : static_cast<std::int32_t>(semicolon);
  // Cached needle positions belong to the old window.
  std::fill(last_close_.begin(), last_close_.end(), kNotLookedFor);
}

std::int32_t PreFilters::lastInWindow(std::u16string_view needle, std::int32_t& slot) {
  if (slot == kNotLookedFor) {
    const std::u16string_view window = text_.substr(window_start_, window_end_ - window_start_);
    const std::size_t found = window.rfind(needle);
    // The cached result is absolute: the start of the last occurrence, kept in the filter's slot
    // until the window moves.
    slot = found == std::u16string_view::npos ? -1 : window_start_ + static_cast<std::int32_t>(found);
  }
  return slot;
}

bool PreFilters::startsWith(std::int32_t position, std::u16string_view prefix) const {
  // The prefix must end at or before window_end_, so no check reads past the semicolon.
  return window_end_ - position >= static_cast<std::int32_t>(prefix.size()) &&
         text_.compare(static_cast<std::size_t>(position), prefix.size(), prefix) == 0;
}

bool PreFilters::shortcutAdmits(std::size_t filter, std::int32_t p) {
  const PreFilterDefinition& definition = kPreFilters[filter];
  std::int32_t& slot = last_close_[filter];
  const std::int32_t end = window_end_;
  switch (definition.shortcut) {
    case kAnywhere:
      // ".*x" matches from p exactly when x occurs at or after p in the window, so the last
      // occurrence decides: in "a/b/c" the last "/" is at 3, which admits p = 2 but not p = 4.
      return lastInWindow(definition.text, slot) >= p;
    case kVariable:
      return startsWith(p, u"$") && p + 1 < end && isNameCharacter(text_[p + 1]);
    case kReturn:
      return startsWith(p, u"return") && p + 6 < end && isWhiteSpace(text_[p + 6]);
    case kParenthesised:
      // "(" sits at p, ".+" needs at least p + 1, so the last ")" must be at p + 2 or later.
      return startsWith(p, u"(") && lastInWindow(u")", slot) >= p + 2;
    case kBracketed:
      // ".*" may be empty, so a "]" at p + 1 suffices.
      return startsWith(p, u"[") && lastInWindow(u"]", slot) >= p + 1;
    case kContinueSub:
      if (startsWith(p, u"[")) return lastInWindow(u"]", slot) >= p + 2;
      return startsWith(p, u"->") && p + 2 < end && isNameCharacter(text_[p + 2]);
    case kWhile:
      // "while(" fills p to p + 5 and ".+" needs p + 6, so "){" must start at p + 7 or later.
      return startsWith(p, u"while(") && lastInWindow(u"){", slot) >= p + 7;
    case kForEach: {
      // "foreach(" fills p to p + 7 and ".+" needs p + 8, so "as" starts at p + 9 at the earliest;
      // one more character must follow it, so "){" starts at as + 3 or later.
      if (!startsWith(p, u"foreach(") || p + 9 > end) return false;
      // The first "as" leaves the most room for ".+\)\{" after it.
      const std::size_t as = text_.substr(0, end).find(u"as", static_cast<std::size_t>(p + 9));
      return as != std::u16string_view::npos &&
             lastInWindow(u"){", slot) >= static_cast<std::int32_t>(as) + 3;
    }
    case kFunction:
    case kNamedFunction: {
      std::int32_t at = p;
      // An optional "async" followed by one white-space character is skipped.
      if (startsWith(at, u"async") && at + 5 < end && isWhiteSpace(text_[at + 5])) at += 6;
      if (definition.shortcut == kFunction) {
        if (!startsWith(at, u"function(")) return false;
        at += 9;
        while (at < end && (isNameCharacter(text_[at]) || text_[at] == u'$' || text_[at] == u',')) ++at;
        return startsWith(at, u"){");
      }
      // "function" must be followed by white space at at + 8, then a name of at least one
      // character, then "(".
      if (!startsWith(at, u"function") || at + 8 >= end || !isWhiteSpace(text_[at + 8])) return false;
      at += 9;
      const std::int32_t name = at;
      while (at < end && isNameCharacter(text_[at])) ++at;
      if (at == name || !startsWith(at, u"(")) return false;
      // Any run of non-white-space characters may stand between "(" and the closing "){".
      const std::int32_t open = at + 1;
      // The first "){" decides, because white space before it blocks every later one too. For
      // "function f(a=1){" the characters from "a" up to "){" hold no white space, so the state is
      // admitted.
      const std::size_t close = text_.substr(0, end).find(u"){", static_cast<std::size_t>(open));
      if (close == std::u16string_view::npos) return false;
      for (std::int32_t i = open; i < static_cast<std::int32_t>(close); ++i) {
        if (isWhiteSpace(text_[i])) return false;
      }
      return true;
    }
    case kFirstCharacter:
      // The first-character test only rejects early; a text that passes it still runs the full
      // pattern.
      if (p >= end || definition.text.find(text_[p]) == std::u16string_view::npos) return false;
      return patternAdmits(filter, p);
  }
  // Any shortcut kind the switch does not handle falls back to the pattern.
  return patternAdmits(filter, p);
}

bool PreFilters::patternAdmits(std::size_t filter, std::int32_t position) {
  // Counts every run of a regular expression, for the statistics.
  ++pattern_runs_;
  UErrorCode status = U_ZERO_ERROR;
  if (position > 0 && position < window_end_ && U16_IS_TRAIL(text_[position]) &&
      U16_IS_LEAD(text_[position - 1])) {
    // A window that starts inside a surrogate pair begins with a lone trailing surrogate. ICU cannot
    // start a region there (it reads outside the region), so such a window is matched as a string of
    // its own.
    const icu::UnicodeString window(text_.data() + position, window_end_ - position);
    // This matcher is built for one call on its own string and is not cached.
    std::unique_ptr<icu::RegexMatcher> matcher = makeMatcher(*compiledPreFilters()[filter], window);
    const bool matched = matcher->lookingAt(status);
    return U_SUCCESS(status) && matched;
  }
  auto& matcher = matchers_[filter];
  // One matcher per filter, made on first use over the aliased text, not text_; setting the region
  // resets it for each call.
  if (!matcher) matcher = makeMatcher(*compiledPreFilters()[filter], alias_);
  matcher->region(position, window_end_, status);
  // lookingAt anchors the match at the position but need not reach window_end_; a failing status
  // counts as no match.
  const bool matched = matcher->lookingAt(status);
  return U_SUCCESS(status) && matched;
}

}  // namespace tovi::frontend
