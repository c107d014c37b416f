/*
 * Parses a predicate format text into an immutable tree and evaluates that tree against a subject
 * that resolves key paths. Placeholders take the arguments in order. The parser is recursive
 * descent: OR binds loosest, then AND, then NOT, parentheses and single comparisons. Each
 * comparison node holds an optional quantifier, an operator, the [c] and [d] modifiers and two
 * operand expressions. Evaluation resolves the operands through the subject, fans lists out
 * element by element, and compares scalars; missing and null values satisfy only equality tests. A
 * MATCHES pattern given as constant text is compiled once, at parse time.
 */
#include "library/predicate.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "values/text.h"

namespace tovi::library {

namespace {

using Kind = PredicateValue::Kind;

// Deeper nesting than this is refused rather than recursed into (formats come from pages).
constexpr int kMaxNesting = 256;

enum class Operator {
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Between,
  In,
  Contains,
  BeginsWith,
  EndsWith,
  Like,
  Matches
};
// NoneOf is the NONE keyword; None means the comparison has no quantifier at all.
enum class Quantifier { None, Any, All, NoneOf };

// Only the fields of its type are used: keyPath for KeyPath, constant for Constant, elements for
// Aggregate, and none for Self. A default expression is a constant holding a default value.
struct Expression {
  enum class Type { KeyPath, Constant, Self, Aggregate };
  Type type = Type::Constant;
  std::string keyPath;
  PredicateValue constant;
  std::vector<Expression> elements;
};

}  // namespace

struct Predicate::Node {
  enum class Type { True, False, Not, And, Or, Comparison };
  Type type = Type::True;
  // One child for Not and two for And and Or; the fields below matter only for Comparison. Nodes
  // are shared and const, so copies of a predicate share one tree.
  std::vector<std::shared_ptr<const Node>> children;
  // Comparison
  Quantifier quantifier = Quantifier::None;
  Operator op = Operator::Equal;
  bool caseInsensitive = false;
  bool diacriticInsensitive = false;
  Expression left;
  Expression right;
  // Null when the right operand is not constant text; such patterns are compiled at each
  // evaluation instead.
  std::shared_ptr<const icu::RegexPattern> pattern;  // MATCHES with a constant pattern
};

namespace {

using Node = Predicate::Node;
using NodePointer = std::shared_ptr<const Node>;

// Any code unit from 0x80 up starts an identifier, so non-ASCII key paths need no quoting. '#' is
// allowed so a reserved word can be escaped.
bool isIdentifierStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$' || c == u'#' ||
         c >= 0x80;
}
bool isIdentifierPart(char16_t c) {
  // Dots and '@' continue a word, so "a.b" is read as one key path.
  return isIdentifierStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'@';
}

// Folds only ASCII lowercase to uppercase, so keywords match in any ASCII case ("and" is AND),
// while a word with non-ASCII letters never equals a keyword.
bool equalsKeyword(std::u16string_view word, std::u16string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char16_t c = word[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

class Parser {
 public:
  Parser(std::u16string_view format, std::vector<PredicateValue> arguments)
      : text_(format), arguments_(std::move(arguments)) {}

  Result<NodePointer> run() {
    NodePointer root = parseOr(0);
    if (!error_) {
      skipSpace();
      // Whole-input rule: after the top expression only whitespace may remain, and every argument
      // must be used. Two arguments with a single %@ in the format fails with "uses 1 of 2".
      if (at_ < text_.size()) fail("unexpected text");
    }
    if (!error_ && nextArgument_ != arguments_.size()) {
      fail("the format uses " + std::to_string(nextArgument_) + " of " + std::to_string(arguments_.size()) +
           " arguments");
    }
    if (error_) return Error{*error_};
    return root;
  }

 private:
  void fail(const std::string& what) {
    // Keeps only the first failure, so the message names the position, in UTF-16 code units, where
    // parsing first went wrong; later failures on the unwinding path are ignored.
    if (!error_) error_ = "predicate: " + what + " at position " + std::to_string(at_);
  }

  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == u' ' || text_[at_] == u'\t' || text_[at_] == u'\n' || text_[at_] == u'\r')) {
      ++at_;
    }
  }

  bool peekSymbol(std::u16string_view symbol) {
    skipSpace();
    // substr stops at the end of the text, so a remainder shorter than the symbol compares unequal
    // instead of overrunning.
    return text_.substr(at_, symbol.size()) == symbol;
  }
  bool takeSymbol(std::u16string_view symbol) {
    if (!peekSymbol(symbol)) return false;
    at_ += symbol.size();
    return true;
  }

  // The identifier at the position, without consuming it.
  std::u16string_view peekWord() {
    skipSpace();
    std::size_t end = at_;
    // The word is empty when the next character cannot start an identifier.
    if (end < text_.size() && isIdentifierStart(text_[end])) {
      ++end;
      while (end < text_.size() && isIdentifierPart(text_[end])) ++end;
    }
    return text_.substr(at_, end - at_);
  }
  bool takeKeyword(std::u16string_view keyword) {
    std::u16string_view word = peekWord();
    // Compares the whole word, so the key path "ORDER" is not taken as OR followed by "DER".
    if (!equalsKeyword(word, keyword)) return false;
    at_ += word.size();
    return true;
  }

  NodePointer combine(Node::Type type, NodePointer left, NodePointer right) {
    auto node = std::make_shared<Node>();
    node->type = type;
    node->children = {std::move(left), std::move(right)};
    return node;
  }

  // The loop builds left-nested nodes without recursion: "a OR b OR c" becomes Or(Or(a, b), c).
  NodePointer parseOr(int depth) {
    NodePointer left = parseAnd(depth);
    while (!error_ && (takeKeyword(u"OR") || takeSymbol(u"||")))
      left = combine(Node::Type::Or, left, parseAnd(depth));
    return left;
  }

  // AND is parsed below OR, so "a OR b AND c" groups as a OR (b AND c).
  NodePointer parseAnd(int depth) {
    NodePointer left = parseNot(depth);
    while (!error_ && (takeKeyword(u"AND") || takeSymbol(u"&&")))
      left = combine(Node::Type::And, left, parseNot(depth));
    return left;
  }

  NodePointer parseNot(int depth) {
    // Depth grows with NOT, parentheses and braces; past the limit the parse fails instead of
    // recursing further.
    if (depth > kMaxNesting) {
      fail("nesting too deep");
      return nullptr;
    }
    // A "!" that begins "!=" is left for the operator, so it is not read as a negation.
    if (takeKeyword(u"NOT") || (peekSymbol(u"!") && !peekSymbol(u"!=") && takeSymbol(u"!"))) {
      auto node = std::make_shared<Node>();
      node->type = Node::Type::Not;
      node->children = {parseNot(depth + 1)};
      return node;
    }
    return parsePrimary(depth);
  }

  NodePointer parsePrimary(int depth) {
    if (takeSymbol(u"(")) {
      NodePointer inner = parseOr(depth + 1);
      if (!error_ && !takeSymbol(u")")) fail("expected ')'");
      return inner;
    }
    for (const bool truth : {true, false}) {
      if (takeKeyword(truth ? u"TRUEPREDICATE" : u"FALSEPREDICATE")) {
        auto node = std::make_shared<Node>();
        node->type = truth ? Node::Type::True : Node::Type::False;
        return node;
      }
    }
    return parseComparison(depth);
  }

  // Symbols are tried before words, in table order. Two-character spellings come before their
  // one-character prefixes, so "a <= 3" takes "<=" and "a == 3" takes "==" rather than "=".
  std::optional<Operator> takeOperator() {
    struct Spelling {
      std::u16string_view text;
      Operator op;
    };
    // Longer symbols first, so "<=" is not read as "<".
    static constexpr Spelling kSymbols[] = {
        {u"==", Operator::Equal},        {u"!=", Operator::NotEqual},  {u"<>", Operator::NotEqual},
        {u"<=", Operator::LessEqual},    {u"=<", Operator::LessEqual}, {u">=", Operator::GreaterEqual},
        {u"=>", Operator::GreaterEqual}, {u"=", Operator::Equal},      {u"<", Operator::Less},
        {u">", Operator::Greater},
    };
    for (const Spelling& symbol : kSymbols) {
      if (takeSymbol(symbol.text)) return symbol.op;
    }
    static constexpr Spelling kWords[] = {
        {u"BETWEEN", Operator::Between},   {u"IN", Operator::In},
        {u"CONTAINS", Operator::Contains}, {u"BEGINSWITH", Operator::BeginsWith},
        {u"ENDSWITH", Operator::EndsWith}, {u"LIKE", Operator::Like},
        {u"MATCHES", Operator::Matches},
    };
    for (const Spelling& word : kWords) {
      if (takeKeyword(word.text)) return word.op;
    }
    return std::nullopt;
  }

  // Reads an optional bracket of modifier letters after the operator: "[cd]" sets both flags. Any
  // other letter, an empty "[]" or a missing ']' fails; "[c d]" fails too, because after "c" the
  // next symbol is "d", not ']'.
  void takeModifiers(Node& node) {
    skipSpace();
    if (at_ >= text_.size() || text_[at_] != u'[') return;
    ++at_;
    std::u16string_view word = peekWord();
    for (char16_t c : word) {
      if (c == u'c' || c == u'C') {
        node.caseInsensitive = true;
      } else if (c == u'd' || c == u'D') {
        node.diacriticInsensitive = true;
      } else {
        fail("unknown modifier");
        return;
      }
    }
    at_ += word.size();
    if (word.empty() || !takeSymbol(u"]")) fail("expected a modifier and ']'");
  }

  NodePointer parseComparison(int depth) {
    auto node = std::make_shared<Node>();
    node->type = Node::Type::Comparison;
    // Quantifiers come before the left operand; SOME is a synonym of ANY.
    if (takeKeyword(u"ANY") || takeKeyword(u"SOME")) {
      node->quantifier = Quantifier::Any;
    } else if (takeKeyword(u"ALL")) {
      node->quantifier = Quantifier::All;
    } else if (takeKeyword(u"NONE")) {
      node->quantifier = Quantifier::NoneOf;
    }
    node->left = parseExpression(depth);
    if (error_) return nullptr;
    std::optional<Operator> op = takeOperator();
    if (!op) {
      fail("expected a comparison operator");
      return nullptr;
    }
    node->op = *op;
    takeModifiers(*node);
    node->right = parseExpression(depth);
    if (error_) return nullptr;
    // A constant text pattern is compiled here, with [c] as the case-insensitive flag, so an
    // invalid pattern fails the parse. [d] is applied only to the subject text at evaluation.
    if (node->op == Operator::Matches && node->right.type == Expression::Type::Constant &&
        node->right.constant.kind == Kind::Text) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError where;
      const icu::UnicodeString pattern(false, node->right.constant.text.data(),
                                       static_cast<int32_t>(node->right.constant.text.size()));
      std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
          pattern, node->caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, where, status));
      if (U_FAILURE(status)) {
        fail("the MATCHES pattern is not a regular expression");
        return nullptr;
      }
      node->pattern = std::move(compiled);
    }
    return node;
  }

  // Each placeholder takes the next unused argument. When they run out the parse fails, and a
  // default value stands in until the error is reported.
  PredicateValue nextArgument() {
    if (nextArgument_ >= arguments_.size()) {
      fail("too few arguments for the placeholders");
      return {};
    }
    return arguments_[nextArgument_++];
  }

  Expression parseExpression(int depth) {
    Expression expression;
    skipSpace();
    if (at_ >= text_.size()) {
      fail("expected an operand");
      return expression;
    }
    const char16_t c = text_[at_];
    if (c == u'%') {
      const char16_t kind = at_ + 1 < text_.size() ? text_[at_ + 1] : u'\0';
      at_ += 2;
      // %K turns a text argument into a key path taken as it is, with no keyword check or '#'
      // stripping. The value placeholders insert the argument as a constant without checking its
      // kind.
      if (kind == u'K') {
        PredicateValue name = nextArgument();
        if (name.kind != Kind::Text && !error_) fail("%K needs a text argument");
        expression.type = Expression::Type::KeyPath;
        expression.keyPath = values::utf16ToUtf8(name.text);
      } else if (kind == u'@' || kind == u'd' || kind == u'i' || kind == u'f' || kind == u's') {
        expression.constant = nextArgument();
      } else {
        // Steps back to the '%' so the error position points at the placeholder; this also undoes
        // the step past the end when '%' is the last character.
        at_ -= 2;
        fail("unknown placeholder");
      }
      return expression;
    }
    if (c == u'\'' || c == u'"') return constant(parseQuoted(c));
    // A number starts with a digit, or with a sign or dot followed by a digit or dot. "-.5"
    // qualifies; "-x" does not, and then fails as a missing operand.
    if ((c >= u'0' && c <= u'9') ||
        ((c == u'-' || c == u'+' || c == u'.') && at_ + 1 < text_.size() &&
         ((text_[at_ + 1] >= u'0' && text_[at_ + 1] <= u'9') || text_[at_ + 1] == u'.'))) {
      return constant(parseNumber());
    }
    if (c == u'{') {
      ++at_;
      expression.type = Expression::Type::Aggregate;
      // "{}" is an empty list. Elements are comma-separated and can nest, each level adding to the
      // depth.
      if (takeSymbol(u"}")) return expression;
      if (depth > kMaxNesting) {
        fail("nesting too deep");
        return expression;
      }
      do {
        expression.elements.push_back(parseExpression(depth + 1));
      } while (!error_ && takeSymbol(u","));
      if (!error_ && !takeSymbol(u"}")) fail("expected '}'");
      return expression;
    }
    std::u16string_view word = peekWord();
    if (word.empty()) {
      fail("expected an operand");
      return expression;
    }
    struct Literal {
      std::u16string_view word;
      PredicateValue value;
    };
    // TRUE/YES and FALSE/NO are the numbers 1 and 0, not a boolean kind; NULL and NIL are null.
    const Literal literals[] = {
        {u"TRUE", PredicateValue::ofNumber(1)},  {u"YES", PredicateValue::ofNumber(1)},
        {u"FALSE", PredicateValue::ofNumber(0)}, {u"NO", PredicateValue::ofNumber(0)},
        {u"NULL", PredicateValue::null()},       {u"NIL", PredicateValue::null()},
    };
    for (const Literal& literal : literals) {
      if (equalsKeyword(word, literal.word)) {
        at_ += word.size();
        return constant(literal.value);
      }
    }
    if (equalsKeyword(word, u"SELF")) {
      at_ += word.size();
      expression.type = Expression::Type::Self;
      return expression;
    }
    static constexpr std::u16string_view kReserved[] = {
        u"AND",  u"OR",      u"NOT",           u"ANY",           u"SOME",       u"ALL",
        u"NONE", u"IN",      u"BETWEEN",       u"CONTAINS",      u"BEGINSWITH", u"ENDSWITH",
        u"LIKE", u"MATCHES", u"TRUEPREDICATE", u"FALSEPREDICATE"};
    // A reserved word where an operand is expected is an error rather than a key path.
    for (std::u16string_view reserved : kReserved) {
      if (equalsKeyword(word, reserved)) {
        fail("a keyword where an operand belongs");
        return expression;
      }
    }
    at_ += word.size();
    // "#IN" is the key path "IN"; a lone "#" leaves an empty key path.
    if (word.front() == u'#') word.remove_prefix(1);  // "#name" escapes a reserved word
    expression.type = Expression::Type::KeyPath;
    expression.keyPath = values::utf16ToUtf8(word);
    return expression;
  }

  static Expression constant(PredicateValue value) {
    Expression expression;
    expression.constant = std::move(value);
    return expression;
  }

  PredicateValue parseQuoted(char16_t quote) {
    ++at_;
    std::u16string text;
    while (at_ < text_.size() && text_[at_] != quote) {
      char16_t c = text_[at_++];
      // Only \n and \t are translated; any other escaped character is taken literally, so \' puts
      // a quote into the text. A backslash as the last character is kept, and the text then fails
      // as unterminated.
      if (c == u'\\' && at_ < text_.size()) {
        c = text_[at_++];
        if (c == u'n') c = u'\n';
        if (c == u't') c = u'\t';
      }
      text.push_back(c);
    }
    if (at_ >= text_.size()) {
      fail("unterminated text");
      return {};
    }
    ++at_;
    return PredicateValue::ofText(std::move(text));
  }

  PredicateValue parseNumber() {
    std::string digits;
    while (at_ < text_.size()) {
      const char16_t c = text_[at_];
      // Signs are accepted only at the start or right after an exponent letter, so "1e-5" stays
      // one number while "3-4" stops at the '-'.
      const bool sign =
          (c == u'-' || c == u'+') && (digits.empty() || digits.back() == 'e' || digits.back() == 'E');
      if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || sign)) break;
      digits.push_back(static_cast<char>(c));
      ++at_;
    }
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    // strtod has to consume every collected character: "1.2.3" is collected whole but parses only
    // to "1.2", so it fails as malformed.
    if (end != digits.c_str() + digits.size()) fail("malformed number");
    return PredicateValue::ofNumber(value);
  }

  std::u16string_view text_;
  std::size_t at_ = 0;
  std::vector<PredicateValue> arguments_;
  std::size_t nextArgument_ = 0;
  std::optional<std::string> error_;
};

// ---- Evaluation ----

bool isNullish(const PredicateValue& value) {
  // A missing key and an explicit null are treated alike by every comparison.
  return value.kind == Kind::Missing || value.kind == Kind::Null;
}

// The text a comparison with modifiers sees: case folded ([c]) and without combining marks ([d]).
std::u16string normalized(const std::u16string& text, bool caseInsensitive, bool diacriticInsensitive) {
  if (!caseInsensitive && !diacriticInsensitive) return text;
  icu::UnicodeString unicode(text.data(), static_cast<int32_t>(text.size()));
  // Decomposes to NFD and drops non-spacing marks, so "é" compares as "e". If ICU fails, the marks
  // stay.
  if (diacriticInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
      icu::UnicodeString decomposed = nfd->normalize(unicode, status);
      if (U_SUCCESS(status)) {
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < decomposed.length();) {
          const UChar32 c = decomposed.char32At(i);
          if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
          i += U16_LENGTH(c);
        }
        unicode = stripped;
      }
    }
  }
  // Full case folding can change the length: "Straße" and "STRASSE" both fold to "strasse".
  if (caseInsensitive) unicode.foldCase();
  return std::u16string(reinterpret_cast<const char16_t*>(unicode.getBuffer()), unicode.length());
}

// * any run, ? one code unit; the whole text.
bool likeMatches(std::u16string_view text, std::u16string_view pattern) {
  // Matches the whole text, backtracking to the last '*' on a mismatch. For text "abc" and pattern
  // "a*c": 'a' matches and the star records t=1; 'c' fails against 'b', so the star absorbs 'b'
  // and t becomes 2; 'c' then matches and the pattern is used up. There is no escape for '*' or
  // '?', and '?' matches one UTF-16 code unit.
  std::size_t t = 0, p = 0, starP = std::u16string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starT = t;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool regexMatches(const std::u16string& text, const icu::RegexPattern& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString subject(false, text.data(), static_cast<int32_t>(text.size()));
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(subject, status));
  if (U_FAILURE(status)) return false;
  // matches() requires the pattern to cover the whole subject: "ab" does not match "xab". A
  // matcher that cannot be created counts as no match.
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

// -1, 0, 1 for values of one orderable kind; nothing otherwise.
std::optional<int> order(const PredicateValue& a, const PredicateValue& b, const Node& node) {
  // Values of different kinds have no order, so the number 5 and the text "5" are neither equal
  // nor ordered, and dates do not order against numbers. A NaN has no order. Texts are ordered by
  // UTF-16 code units after any modifiers, not by locale collation.
  if (a.kind != b.kind) return std::nullopt;
  switch (a.kind) {
    case Kind::Number:
    case Kind::Date:
      if (std::isnan(a.number) || std::isnan(b.number)) return std::nullopt;
      return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    case Kind::Text: {
      const std::u16string x = normalized(a.text, node.caseInsensitive, node.diacriticInsensitive);
      const std::u16string y = normalized(b.text, node.caseInsensitive, node.diacriticInsensitive);
      const int c = x.compare(y);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
      return std::nullopt;
  }
}

bool equal(const PredicateValue& a, const PredicateValue& b, const Node& node) {
  // Two lists are equal when they have the same length and their elements are equal pairwise,
  // recursively; every other pair is decided by order.
  if (a.kind == Kind::List && b.kind == Kind::List) {
    if (a.list.size() != b.list.size()) return false;
    for (std::size_t i = 0; i < a.list.size(); ++i) {
      if (!equal(a.list[i], b.list[i], node)) return false;
    }
    return true;
  }
  std::optional<int> c = order(a, b, node);
  return c && *c == 0;
}

bool textTest(const PredicateValue& a, const PredicateValue& b, const Node& node) {
  // For MATCHES, [d] strips marks from the subject only, while [c] acts through the pattern flag
  // rather than by folding. A pattern that is not constant is compiled on each call, and an
  // invalid one makes the test false.
  if (node.op == Operator::Matches && a.kind == Kind::Text) {
    const std::u16string subject = normalized(a.text, false, node.diacriticInsensitive);
    if (node.pattern) return regexMatches(subject, *node.pattern);
    if (b.kind != Kind::Text) return false;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString(false, b.text.data(), static_cast<int32_t>(b.text.size())),
        node.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, where, status));
    return U_SUCCESS(status) && regexMatches(subject, *pattern);
  }
  if (a.kind != Kind::Text || b.kind != Kind::Text) return false;
  const std::u16string x = normalized(a.text, node.caseInsensitive, node.diacriticInsensitive);
  const std::u16string y = normalized(b.text, node.caseInsensitive, node.diacriticInsensitive);
  switch (node.op) {
    case Operator::Contains:
      // An empty right text is found in any text, so CONTAINS, BEGINSWITH and ENDSWITH '' are
      // always true for a text left side.
      return x.find(y) != std::u16string::npos;
    case Operator::BeginsWith:
      return x.starts_with(y);
    case Operator::EndsWith:
      return x.ends_with(y);
    case Operator::Like:
      return likeMatches(x, y);
    default:
      return false;
  }
}

// One scalar left value against the right value.
bool compare(const PredicateValue& a, const PredicateValue& b, const Node& node) {
  // Equality rules: both nullish makes == true and != false; a nullish left side makes both false;
  // a nullish right side makes only != true. With x missing, "x != 3" is false and "x == NULL" is
  // true. A mismatch of kinds is false for both operators, so the number 3 is neither == 'a' nor
  // != 'a'.
  if (node.op == Operator::Equal || node.op == Operator::NotEqual) {
    // A missing or null value matches only a test against NULL.
    if (isNullish(a) && isNullish(b)) return node.op == Operator::Equal;
    if (isNullish(a)) return false;
    if (isNullish(b)) return node.op == Operator::NotEqual;
    if (a.kind != b.kind) return false;
    return equal(a, b, node) == (node.op == Operator::Equal);
  }
  // Ordering, range, membership and text tests are all false when either side is missing or null.
  if (isNullish(a) || isNullish(b)) return false;
  switch (node.op) {
    case Operator::Less:
    case Operator::LessEqual:
    case Operator::Greater:
    case Operator::GreaterEqual: {
      std::optional<int> c = order(a, b, node);
      if (!c) return false;
      if (node.op == Operator::Less) return *c < 0;
      if (node.op == Operator::LessEqual) return *c <= 0;
      if (node.op == Operator::Greater) return *c > 0;
      return *c >= 0;
    }
    case Operator::Between: {
      // The right side must be a two-element list, and both bounds are inclusive: 5 BETWEEN {1, 5}
      // gives orders 1 and 0, so it is true.
      if (b.kind != Kind::List || b.list.size() != 2) return false;
      std::optional<int> low = order(a, b.list[0], node);
      std::optional<int> high = order(a, b.list[1], node);
      return low && high && *low >= 0 && *high <= 0;
    }
    case Operator::In:
      // Membership in a list uses equal, so modifiers apply to text elements. Between two texts IN
      // means "is a substring of": 'ell' IN 'hello' is true.
      if (b.kind == Kind::List) {
        return std::any_of(b.list.begin(), b.list.end(),
                           [&](const PredicateValue& e) { return equal(a, e, node); });
      }
      if (a.kind == Kind::Text && b.kind == Kind::Text) {
        return normalized(b.text, node.caseInsensitive, node.diacriticInsensitive)
                   .find(normalized(a.text, node.caseInsensitive, node.diacriticInsensitive)) !=
               std::u16string::npos;
      }
      return false;
    default:
      return textTest(a, b, node);
  }
}

// Aggregates are evaluated element by element, so one list can mix key paths, SELF and constants.
// Constants are returned by copy.
PredicateValue evaluateExpression(const Expression& expression, const PredicateSubject& subject) {
  switch (expression.type) {
    case Expression::Type::KeyPath:
      return subject.valueForKeyPath(expression.keyPath);
    case Expression::Type::Self:
      return subject.self();
    case Expression::Type::Aggregate: {
      std::vector<PredicateValue> values;
      values.reserve(expression.elements.size());
      for (const Expression& element : expression.elements)
        values.push_back(evaluateExpression(element, subject));
      return PredicateValue::ofList(std::move(values));
    }
    case Expression::Type::Constant:
      break;
  }
  return expression.constant;
}

bool evaluateComparison(const Node& node, const PredicateSubject& subject) {
  const PredicateValue left = evaluateExpression(node.left, subject);
  const PredicateValue right = evaluateExpression(node.right, subject);
  auto test = [&](const PredicateValue& element) { return compare(element, right, node); };
  // Each element of a list on the left is tested against the right value, and a non-list value
  // counts as a one-element list. On an empty list ALL and NONE are true and ANY is false.
  if (node.quantifier != Quantifier::None) {
    const std::vector<PredicateValue> single{left};
    const std::vector<PredicateValue>& elements = left.kind == Kind::List ? left.list : single;
    switch (node.quantifier) {
      case Quantifier::All:
        return std::all_of(elements.begin(), elements.end(), test);
      case Quantifier::NoneOf:
        return std::none_of(elements.begin(), elements.end(), test);
      default:
        return std::any_of(elements.begin(), elements.end(), test);
    }
  }
  // A list on the left matches when one element does; a list compared as a whole (== {a, b}) also
  // matches when equal.
  if (left.kind == Kind::List) {
    if ((node.op == Operator::Equal || node.op == Operator::NotEqual) && right.kind == Kind::List) {
      return equal(left, right, node) == (node.op == Operator::Equal);
    }
    // With no quantifier, a list matches when any element does: if tags holds "a" and "b", "tags
    // == 'b'" is true.
    return std::any_of(left.list.begin(), left.list.end(), test);
  }
  return test(left);
}

bool evaluateNode(const Node& node, const PredicateSubject& subject) {
  switch (node.type) {
    case Node::Type::True:
      return true;
    case Node::Type::False:
      return false;
    case Node::Type::Not:
      return !evaluateNode(*node.children[0], subject);
    case Node::Type::And:
      // AND and OR short-circuit, so the second child is not evaluated when the first decides the
      // result.
      return evaluateNode(*node.children[0], subject) && evaluateNode(*node.children[1], subject);
    case Node::Type::Or:
      return evaluateNode(*node.children[0], subject) || evaluateNode(*node.children[1], subject);
    case Node::Type::Comparison:
      return evaluateComparison(node, subject);
  }
  return false;
}

}  // namespace

Result<Predicate> Predicate::parse(std::u16string_view format, std::vector<PredicateValue> arguments) {
  Parser parser(format, std::move(arguments));
  Result<NodePointer> root = parser.run();
  // A failure returns the parser's first message, such as "predicate: expected ')' at position 7".
  if (!root) return Error{root.error()};
  return Predicate(std::move(*root));
}

bool Predicate::evaluate(const PredicateSubject& subject) const {
  // A predicate without a root evaluates to false for every subject.
  return root_ && evaluateNode(*root_, subject);
}

}  // namespace tovi::library
