#pragma once
// SmallVector: a vector that keeps its first N elements inline. Engine run states collect one or two
// values per node almost always (statement results, continuations), and a heap buffer per node run
// costs more than the work it holds.

#include <cstddef>
#include <utility>
#include <vector>

namespace tovi::interpreter {

template <typename T, std::size_t N>
class SmallVector {
 public:
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  void push_back(T value) {
    if (size_ < N) {
      inline_[size_] = std::move(value);
    } else {
      overflow_.push_back(std::move(value));
    }
    ++size_;
  }

  T& operator[](std::size_t index) noexcept { return index < N ? inline_[index] : overflow_[index - N]; }
  const T& operator[](std::size_t index) const noexcept {
    return index < N ? inline_[index] : overflow_[index - N];
  }

  // Moves the elements out into a vector.
  std::vector<T> take() {
    std::vector<T> items;
    items.reserve(size_);
    for (std::size_t i = 0; i < size_ && i < N; ++i) items.push_back(std::move(inline_[i]));
    for (T& item : overflow_) items.push_back(std::move(item));
    overflow_.clear();
    size_ = 0;
    return items;
  }

  template <typename Visit>
  void forEach(Visit visit) const {
    for (std::size_t i = 0; i < size_; ++i) visit((*this)[i]);
  }

 private:
  T inline_[N];
  std::vector<T> overflow_;
  std::size_t size_ = 0;
};

}  // namespace tovi::interpreter
