// Where a joint record keeps its Bullet constraint: storage that lives as long as the record,
// so building the constraint again (a body rebuilt, a joint switched off and on, a record taken
// up by the next joint) allocates nothing. Each emplace constructs a constraint afresh in it,
// in every respect a new one. Engine-only.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "engine/physics/DrivenConstraint.h"

namespace rb {

class ConstraintSlot {
 public:
  ConstraintSlot() = default;
  ConstraintSlot(const ConstraintSlot&) = delete;
  ConstraintSlot& operator=(const ConstraintSlot&) = delete;
  ~ConstraintSlot() { reset(); }

  template <class... Args>
  DrivenConstraint& emplace(Args&&... args) {
    reset();
    constraint_ = ::new (static_cast<void*>(storage_)) DrivenConstraint(std::forward<Args>(args)...);
    return *constraint_;
  }
  void reset() {
    if (!constraint_) return;
    std::destroy_at(constraint_);
    constraint_ = nullptr;
  }

  DrivenConstraint* get() const { return constraint_; }
  DrivenConstraint& operator*() const { return *constraint_; }
  DrivenConstraint* operator->() const { return constraint_; }
  explicit operator bool() const { return constraint_ != nullptr; }

 private:
  // The pointer first: a step reads it for every joint, beside the record's other small fields.
  DrivenConstraint* constraint_ = nullptr;
  alignas(DrivenConstraint) unsigned char storage_[sizeof(DrivenConstraint)];
};

}  // namespace rb
