#pragma once
// "math" (`PHPMath`): arithmetic and random numbers. Several functions work in single precision or
// in 32-bit integers, and those precisions are part of their results.
//
// Where no result exists ("mod" by a divisor whose integer value is 0, "random_int" with n of 0 or
// below) the function returns the null marker, whose type name "NULL" no number has, and logs it.
// "random_number" with max below min draws from [max, min].

#include <cstdint>

#include "values/script_function.h"

namespace tovi::library {

class PHPMath final : public values::PHPScriptObject {
 public:
  // Empty containers, the context's interpretation, then the ten functions in order.
  void init(values::PHPScriptFunction& context);

  // a + a uniform random integer below (b - a + 1): a value from a to b inclusive (a <= b).
  static std::int64_t randomValueBetween(std::int64_t a, std::int64_t b);
  static double mult(double a, double b) { return a * b; }
};

}  // namespace tovi::library
