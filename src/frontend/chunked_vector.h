#pragma once
// An append-only sequence stored in fixed-size chunks: growing never copies what is already there and
// never holds twice the memory, as a doubling vector does at every reallocation.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace tovi::frontend {

template <typename T, unsigned kChunkBits = 12>
class ChunkedVector {
 public:
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;

  std::size_t size() const { return size_; }
  T& operator[](std::size_t index) { return chunks_[index >> kChunkBits][index & (kChunkSize - 1)]; }
  const T& operator[](std::size_t index) const {
    return chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
  }

  void push_back(const T& value) {
    if ((size_ & (kChunkSize - 1)) == 0 && (size_ >> kChunkBits) == chunks_.size()) {
      chunks_.push_back(std::make_unique_for_overwrite<T[]>(kChunkSize));
    }
    (*this)[size_++] = value;
  }

  // Frees the chunks that lie wholly below `index`; their elements must not be read again.
  void releaseBelow(std::size_t index) {
    for (std::size_t c = released_; c < (index >> kChunkBits) && c < chunks_.size(); ++c) chunks_[c].reset();
    released_ = std::max(released_, std::min(index >> kChunkBits, chunks_.size()));
  }
  // Whether the element's chunk is still there.
  bool holds(std::size_t index) const { return (index >> kChunkBits) >= released_; }

  void clear() {
    std::vector<std::unique_ptr<T[]>>().swap(chunks_);
    size_ = 0;
    released_ = 0;
  }

  std::size_t memoryBytes() const {
    return (chunks_.size() - released_) * kChunkSize * sizeof(T) + chunks_.capacity() * sizeof(chunks_[0]);
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
  std::size_t released_ = 0;  // chunks below this one are freed
};

}  // namespace tovi::frontend
