#pragma once
// The predicate format language the file search and "get_results" accept: one parser, one evaluator.
//
//   kMDItemDisplayName BEGINSWITH[c] %@ AND (kMDItemDurationSeconds > 60 OR kMDItemCodecs == 'H.264')
//
// Comparisons ==, =, !=, <>, <, <=, =<, >, >=, =>, BETWEEN, IN, CONTAINS, BEGINSWITH, ENDSWITH,
// LIKE (* and ?), MATCHES (ICU, whole text), each with the modifiers [c], [d] or [cd]; NOT / !,
// AND / &&, OR / || (binding in that order), parentheses, ANY / SOME / ALL / NONE, TRUEPREDICATE,
// FALSEPREDICATE. Operands: key paths (dotted, SELF), %@ (the next argument), %K (the next argument
// as a key path), quoted texts, numbers, TRUE / FALSE / YES / NO, NULL / NIL and {a, b}. Keywords are
// read in any case.
//
// Evaluation rules: a list value on the left matches when one of its elements does; a missing value
// matches only tests against NULL; values of different kinds never match (not even with !=); BETWEEN
// is inclusive. Malformed formats, and formats that use fewer or more arguments than given, do not
// parse: the error names the position.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tovi::library {

struct PredicateValue {
  enum class Kind { Missing, Null, Number, Text, Date, List, Other };

  Kind kind = Kind::Missing;
  double number = 0;  // Number (booleans as 1 and 0), Date (seconds since 1970, UTC)
  std::u16string text;
  std::vector<PredicateValue> list;

  static PredicateValue missing() { return {}; }
  static PredicateValue null() { return make(Kind::Null); }
  static PredicateValue other() { return make(Kind::Other); }
  static PredicateValue ofNumber(double value) { return make(Kind::Number, value); }
  static PredicateValue ofDate(double seconds) { return make(Kind::Date, seconds); }
  static PredicateValue ofText(std::u16string value) {
    PredicateValue result = make(Kind::Text);
    result.text = std::move(value);
    return result;
  }
  static PredicateValue ofList(std::vector<PredicateValue> values) {
    PredicateValue result = make(Kind::List);
    result.list = std::move(values);
    return result;
  }

 private:
  static PredicateValue make(Kind kind, double number = 0) {
    PredicateValue result;
    result.kind = kind;
    result.number = number;
    return result;
  }
};

// What a predicate is evaluated against.
class PredicateSubject {
 public:
  virtual ~PredicateSubject() = default;
  virtual PredicateValue valueForKeyPath(std::string_view keyPath) const = 0;
  virtual PredicateValue self() const = 0;
};

class Predicate {
 public:
  // Parses the format, filling the placeholders from arguments in order.
  static Result<Predicate> parse(std::u16string_view format, std::vector<PredicateValue> arguments);

  bool evaluate(const PredicateSubject& subject) const;

  struct Node;

 private:
  explicit Predicate(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const Node> root_;
};

}  // namespace tovi::library
