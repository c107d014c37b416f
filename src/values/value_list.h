#pragma once
// An engine list: value lists with operator marks, operand and argument lists, collected statement
// results. Lists are shared by reference; the engine builds a list on one task and hands it on, so a
// list has no lock of its own.

#include <initializer_list>
#include <vector>

#include "values/value.h"

namespace tovi::values {

class ValueList final : public Managed {
 public:
  ValueList() = default;
  explicit ValueList(std::vector<Value> items) : items(std::move(items)) {}
  ValueList(std::initializer_list<Value> values) : items(values) {}

  std::size_t size() const noexcept { return items.size(); }
  bool empty() const noexcept { return items.empty(); }
  // Element at index, or nothing past the end.
  Value at(std::size_t index) const { return index < items.size() ? items[index] : Value(); }

  void enumerateReferences(const ReferenceVisitor& visitor) const override;

  std::vector<Value> items;
};

inline Value makeList(std::vector<Value> items = {}) {
  return Value::list(make<ValueList>(std::move(items)));
}

}  // namespace tovi::values
