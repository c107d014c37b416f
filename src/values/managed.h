#pragma once
// Intrusive reference counting for every heap value of the script language (texts, objects, functions,
// lists and the transient wrappers). A count in the object itself keeps a `Value` at 16 bytes and makes
// copies one atomic increment. Every managed type can enumerate the strong references it holds, so that
// a cycle collector can walk the object graph without knowing the concrete types.
//
// Release never recurses: an object whose count reaches zero while another object is being destroyed on
// the same thread is put on that thread's work list instead of being deleted inside the destructor, and
// the outermost release deletes the list's objects one after the other. So a linked list, a nested map,
// a chain of contexts or of prototypes of any length is freed with a constant native stack.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace tovi::values {

class Managed;

// Receives each strong reference an object holds; used by cycle detection and by tests.
using ReferenceVisitor = std::function<void(const Managed&)>;

class Managed {
 public:
  Managed() = default;
  Managed(const Managed&) = delete;
  Managed& operator=(const Managed&) = delete;
  virtual ~Managed() = default;

  void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(this);
  }
  // Takes a reference only while the object is still alive (weak links use it).
  bool tryRetain() const noexcept {
    std::uint32_t count = refs_.load(std::memory_order_relaxed);
    while (count != 0) {
      if (refs_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
  }
  std::uint32_t referenceCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

  // Calls visitor once for each strong reference this object holds.
  virtual void enumerateReferences(const ReferenceVisitor& visitor) const {}

 private:
  // Deletes the object, or queues it when a deletion is already running on this thread.
  static void destroy(const Managed* object) noexcept;

  mutable std::atomic<std::uint32_t> refs_{0};
};

// Owning pointer to a managed object.
template <typename T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  explicit Ref(T* object) noexcept : object_(object) {
    if (object_) object_->retain();
  }
  Ref(const Ref& other) noexcept : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
  noexcept : Ref(static_cast<T*>(other.get())) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> Ref(Ref<U>&& other)
  noexcept : object_(other.leak()) {}
  ~Ref() {
    if (object_) object_->release();
  }

  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.object_ == b.object_; }
  friend bool operator==(const Ref& a, const T* b) noexcept { return a.object_ == b; }

  // Gives up ownership without releasing.
  T* leak() noexcept { return std::exchange(object_, nullptr); }
  // Takes over a reference that was already counted (the counterpart of leak).
  static Ref adopt(T* object) noexcept {
    Ref ref;
    ref.object_ = object;
    return ref;
  }

 private:
  T* object_ = nullptr;
};

template <typename T, typename... Args>
Ref<T> make(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

// Visits a strong reference if it is set.
template <typename T>
inline void visitReference(const ReferenceVisitor& visitor, const Ref<T>& ref) {
  if (ref) visitor(*ref);
}

}  // namespace tovi::values
