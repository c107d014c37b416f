#include "library/script_sort.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "interpreter/calls.h"
#include "platform/semaphore.h"
#include "values/operators.h"
#include "values/resolution.h"
#include "values/value_list.h"

namespace tovi::library {

using values::Value;

std::vector<Value> mergeSortItems(std::vector<Value> items, const ItemComparator& compare) {
  const std::size_t count = items.size();
  std::vector<Value> buffer(count);
  // Bottom-up: merge runs of width 1, 2, 4, ... from items into buffer, then swap.
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t left = 0; left < count; left += 2 * width) {
      const std::size_t middle = std::min(left + width, count);
      const std::size_t right = std::min(left + 2 * width, count);
      std::size_t i = left;
      std::size_t j = middle;
      std::size_t out = left;
      while (i < middle && j < right) {
        // The right item goes first only when the comparator places it before the left one.
        if (compare(items[j], items[i]) == 1) {
          buffer[out++] = std::move(items[j++]);
        } else {
          buffer[out++] = std::move(items[i++]);
        }
      }
      while (i < middle) buffer[out++] = std::move(items[i++]);
      while (j < right) buffer[out++] = std::move(items[j++]);
    }
    items.swap(buffer);
  }
  return items;
}

namespace {

long long comparatorResult(const Value& result) {
  const double number = std::trunc(values::numberOf(values::parseInputVariable(result)));
  if (!std::isfinite(number) || std::fabs(number) > 9e18) return 0;  // not -1, 0 or 1 either way
  return static_cast<long long>(number);
}

}  // namespace

long long callComparator(values::PHPScriptFunction& comparator, const Value& a, const Value& b) {
  if (comparator.hasClosure(u"main")) {
    // A native comparator (such as "compare") runs right here: this worker belongs to the
    // interpretation queue already, and a round trip through two more tasks would only add latency.
    values::ValueList parameterValues{
        values::makeList({values::parseInputVariable(values::resolveVariableReturn(a)),
                          values::parseInputVariable(values::resolveVariableReturn(b))})};
    return comparatorResult(comparator.callClosure(parameterValues, u"main"));
  }
  struct Pending {
    platform::Semaphore delivered;
    Value result;
  };
  auto pending = std::make_shared<Pending>();
  interpreter::callWithArguments(values::Ref<values::PHPScriptFunction>(&comparator),
                                 {values::resolveVariableReturn(a), values::resolveVariableReturn(b)},
                                 interpreter::Continuation::of([pending](Value result) {
                                   pending->result = std::move(result);
                                   pending->delivered.signal();
                                 }));
  pending->delivered.wait();
  return comparatorResult(pending->result);
}

}  // namespace tovi::library
