#pragma once
// Small builders shared by the value tests.

#include <atomic>
#include <string>

#include "values/deferred.h"
#include "values/script_function.h"
#include "values/value.h"
#include "values/value_list.h"

namespace tovi::values::testing {

inline Value num(double value) {
  return Value::number(value);
}
inline Value txt(std::u16string_view text) {
  return Value::text(text);
}
inline Value list(std::initializer_list<Value> items) {
  return makeList(std::vector<Value>(items));
}

// Texts of a value for readable expectations: numbers and texts as their text conversion, objects as
// "object", other kinds by name.
std::string describe(const Value& value);

// A deferred operand that delivers a fixed value at once and counts its evaluations.
class CountingDeferred final : public Deferred {
 public:
  explicit CountingDeferred(Value result) : result_(std::move(result)) {}
  void callFun(PHPScriptObject*, Continuation callback) override {
    calls.fetch_add(1);
    callback(result_);
  }
  std::atomic<int> calls{0};

 private:
  Value result_;
};

}  // namespace tovi::values::testing
