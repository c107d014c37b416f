#pragma once
// RecycledBlocks<Size>: memory blocks of one size kept per thread for reuse. The engine makes and drops
// one run state per evaluated node; taking the block of the last one back from this thread's list
// costs far less than the allocator's round trip. A block freed on another thread than the one that
// made it joins that thread's list. Each list keeps at most kKept blocks and frees its blocks when the
// thread exits. Under AddressSanitizer every block goes to the allocator, so use after free is found.
//
//   static void* operator new(std::size_t size) { return RecycledBlocks<sizeof(T)>::allocate(size); }
//   static void operator delete(void* p, std::size_t size) { RecycledBlocks<sizeof(T)>::free(p, size); }

#include <cstddef>
#include <new>
#include <utility>

namespace tovi::interpreter {

#if defined(__SANITIZE_ADDRESS__)
#define TOVI_RECYCLED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVI_RECYCLED_BLOCKS 0
#endif
#endif
#ifndef TOVI_RECYCLED_BLOCKS
#define TOVI_RECYCLED_BLOCKS 1
#endif

template <std::size_t Size>
class RecycledBlocks {
 public:
  static constexpr std::size_t kKept = 256;

  static void* allocate(std::size_t size) {
#if TOVI_RECYCLED_BLOCKS
    if (size == Size && !tListGone) {
      List& list = tList;
      if (list.head != nullptr) {
        Block* block = list.head;
        list.head = block->next;
        --list.count;
        return block;
      }
    }
#endif
    return ::operator new(size);
  }

  static void free(void* pointer, std::size_t size) noexcept {
#if TOVI_RECYCLED_BLOCKS
    if (size == Size && !tListGone) {
      List& list = tList;
      if (list.count < kKept) {
        Block* block = static_cast<Block*>(pointer);
        block->next = list.head;
        list.head = block;
        ++list.count;
        return;
      }
    }
#endif
    giveBack(pointer, size);
  }

 private:
  // clang leaves sized deallocation off unless asked (-fsized-deallocation); gcc has it on.
  static void giveBack(void* pointer, std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(pointer, size);
#else
    (void)size;
    ::operator delete(pointer);
#endif
  }

  static_assert(Size >= sizeof(void*), "a block holds the link to the next free block");

  struct Block {
    Block* next;
  };
  struct List {
    Block* head = nullptr;
    std::size_t count = 0;
    ~List() {
      tListGone = true;
      while (head != nullptr) giveBack(std::exchange(head, head->next), Size);
    }
  };

  static thread_local List tList;
  // Trivially destructible, so still readable while the thread's other objects are destroyed.
  static thread_local bool tListGone;
};

template <std::size_t Size>
thread_local typename RecycledBlocks<Size>::List RecycledBlocks<Size>::tList;
template <std::size_t Size>
thread_local bool RecycledBlocks<Size>::tListGone = false;

}  // namespace tovi::interpreter
