#pragma once
// Weak links (an object's link back to the context that created it). The object owns one anchor that
// all weak links share; when the object dies it clears the anchor, and a link that is read afterwards
// yields nothing. The anchor's spin lock makes "read the target and take a reference" atomic with
// respect to the clearing, so a link never hands out an object that is being destroyed.

#include <atomic>
#include <thread>

#include "values/managed.h"

namespace tovi::values {

class WeakAnchor final : public Managed {
 public:
  explicit WeakAnchor(const Managed* target) : target_(target) {}

  // A new strong reference to the target, or null when it has died.
  const Managed* retainTarget() const {
    Hold hold(busy_);
    if (target_ && target_->tryRetain()) return target_;
    return nullptr;
  }
  void clear() {
    Hold hold(busy_);
    target_ = nullptr;
  }

 private:
  struct Hold {
    explicit Hold(std::atomic_flag& flag) : flag_(flag) {
      while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~Hold() { flag_.clear(std::memory_order_release); }
    std::atomic_flag& flag_;
  };
  mutable std::atomic_flag busy_;
  const Managed* target_;
};

// Base of objects that weak links may point to. The anchor is made on first use.
class WeaklyReferenced : public Managed {
 public:
  ~WeaklyReferenced() override {
    if (WeakAnchor* anchor = anchor_.load(std::memory_order_acquire)) {
      anchor->clear();
      anchor->release();
    }
  }

  Ref<WeakAnchor> weakAnchor() const {
    WeakAnchor* anchor = anchor_.load(std::memory_order_acquire);
    if (!anchor) {
      auto* created = new WeakAnchor(this);
      created->retain();
      if (anchor_.compare_exchange_strong(anchor, created, std::memory_order_acq_rel)) {
        anchor = created;
      } else {
        created->release();
      }
    }
    return Ref<WeakAnchor>(anchor);
  }

 private:
  mutable std::atomic<WeakAnchor*> anchor_{nullptr};
};

template <typename T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(const T* object) {
    if (object) anchor_ = object->weakAnchor();
  }
  WeakRef(const Ref<T>& object) : WeakRef(object.get()) {}

  // A strong reference to the target while it lives, else null.
  Ref<T> lock() const {
    if (!anchor_) return nullptr;
    const Managed* target = anchor_->retainTarget();
    return Ref<T>::adopt(const_cast<T*>(static_cast<const T*>(target)));
  }
  bool isSet() const { return static_cast<bool>(anchor_); }
  void reset() { anchor_ = nullptr; }

 private:
  Ref<WeakAnchor> anchor_;
};

}  // namespace tovi::values
