#include "frontend/pre_filters.h"

#include <array>
#include <span>

#include "frontend/icu_regex.h"

namespace tovi::frontend {
namespace {

constexpr std::array<PreFilterDefinition, 18> kPreFilters{{
    {"VariableDefinition", u"\\$[_a-z0-9]+(\\=((\\$)?[a-z0-9(\\-\\>'\\[\\])]+))*"},
    {"ValueDivision", u".*\\/"},
    {"ValueModulo", u".*%"},
    {"ValueSubtraction", u".*\\-"},
    {"ValueAppend", u".*\\+"},
    {"ValueAppendString", u".*\\."},
    {"IdentifierPush", u".*\\[\\]\\="},
    {"NewValue", u"new\\s[_a-z0-9]+"},
    {"ReturnStatement", u"return\\s"},
    {"ValueParanthesis", u"\\(.+\\)"},
    {"ValueObjectDereference", u"^(?!(\\[|\\])$)[_a-z0-9]+\\[.+\\]$"},
    {"ValueDereferenceContinueSub", u"\\[.+\\]|\\-\\>[_a-z0-9]+"},
    {"FunctionDefinition", u"(async\\s)?function\\([\\$_a-z0-9\\,]*\\)\\{"},
    {"NamedFunctionDefinition", u"(async\\s)?function\\s[_a-z0-9]+\\([\\$_a-z0-9\\,(\\=\\S)?]*\\)\\{"},
    {"WhileLoop", u"while\\(.+\\)\\{"},
    {"ForEach", u"foreach\\(.+as.+\\)\\{"},
    {"ObjectDefinition", u"\\[.*\\]"},
    {"FunctionCall", u"[_a-z0-9]+\\(.*\\)"},
}};

// Compiled once per process; matchers are per parser.
const std::array<std::unique_ptr<const icu::RegexPattern>, kPreFilters.size()>& compiledPreFilters() {
  static const auto compiled = [] {
    std::array<std::unique_ptr<const icu::RegexPattern>, kPreFilters.size()> patterns;
    for (std::size_t i = 0; i < kPreFilters.size(); ++i)
      patterns[i] = compilePattern(kPreFilters[i].pattern, 0);
    return patterns;
  }();
  return compiled;
}

}  // namespace

std::span<const PreFilterDefinition> preFilterDefinitions() {
  return kPreFilters;
}

PreFilters::PreFilters(const documents::Labels& labels, std::u16string_view text)
    : text_(text),
      alias_(aliasText(text)),
      filter_of_state_(labels.size(), -1),
      matchers_(kPreFilters.size()) {
  for (std::size_t i = 0; i < kPreFilters.size(); ++i) {
    const documents::LabelId id = labels.find(kPreFilters[i].state);
    if (id != documents::kNoLabel) filter_of_state_[id] = static_cast<int>(i);
  }
}

PreFilters::~PreFilters() = default;

std::int32_t PreFilters::windowEnd(std::int32_t position) {
  if (position < window_from_ || position > window_end_) {
    const std::size_t semicolon = text_.find(u';', static_cast<std::size_t>(position));
    window_from_ = position;
    window_end_ = semicolon == std::u16string_view::npos ? static_cast<std::int32_t>(text_.size())
                                                         : static_cast<std::int32_t>(semicolon);
  }
  return window_end_;
}

bool PreFilters::admits(documents::LabelId state, std::int32_t position) {
  const int index = filter_of_state_[state];
  auto& matcher = matchers_[index];
  if (!matcher) matcher = makeMatcher(*compiledPreFilters()[index], alias_);
  ++runs_;
  UErrorCode status = U_ZERO_ERROR;
  matcher->region(position, windowEnd(position), status);
  const bool matched = matcher->lookingAt(status);
  return U_SUCCESS(status) && matched;
}

}  // namespace tovi::frontend
