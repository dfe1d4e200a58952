// The slots behind PhysicsId handles: each slot points at a live record or at nothing, and its
// generation moves on whenever its record goes, so every handle still naming the old record
// reads as absent. Freed slots are reused, newest first. Engine-only.
//
// Ownership: the table owns no record; a record removes itself when it is destroyed (see
// PhysicsBody and PhysicsJoint), so a handle cannot outlive what it names.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Physics.h"

namespace rb {

template <class Item, class Id>
class HandleTable {
 public:
  Id Add(Item* item) {
    std::uint32_t index;
    if (free_.empty()) {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back({});
    } else {
      index = free_.back();
      free_.pop_back();
    }
    Slot& slot = slots_[index];
    slot.item = item;
    return Id{index, slot.generation};
  }

  void Remove(Id id) {
    if (!Get(id)) return;
    Slot& slot = slots_[id.index];
    slot.item = nullptr;
    if (++slot.generation == 0) slot.generation = 1;  // 0 stays the empty handle
    free_.push_back(id.index);
  }

  // Room for this many slots, so adding up to them allocates nothing.
  void Reserve(std::size_t slots) {
    slots_.reserve(slots);
    free_.reserve(slots);
  }

  Item* Get(Id id) const {
    if (!id || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    return slot.generation == id.generation ? slot.item : nullptr;
  }

 private:
  struct Slot {
    Item* item = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace rb
