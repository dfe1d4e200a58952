// Storage for the small things a fight makes and drops as it goes. A hit, a sound or a tween
// starts a sequence every few steps, a reaction adds a joint: each would otherwise be a heap
// allocation in the middle of the fight. Freed blocks are kept by size (in steps of 64 bytes, up
// to 2 KiB) and handed out again, so once the game has made one of a size it allocates nothing
// for the next. The lists belong to the thread that frees a block; the scene runs on the main
// loop. Larger blocks go to the heap as usual.
//
// Each kind of thing has lists of its own (`Kind` only tells them apart), so that the many
// components a new fighter is built with never take the blocks kept ready for a fight's
// sequences: SmallBlockPool holds sequence frames and tween states, ObjectBlockPool scene
// objects, components and their life records, UiBlockPool the UI's listeners.
#pragma once

#include <array>
#include <cstddef>
#include <new>

namespace rb {

template <class Kind>
class BlockPool {
 public:
  static void* Allocate(std::size_t bytes) {
    const std::size_t cls = ClassOf(bytes);
    if (cls >= kClasses) return ::operator new(bytes);
    if (Node* n = free_[cls]) {
      free_[cls] = n->next;
      return n;
    }
    return ::operator new((cls + 1) * kGrain);
  }

  // Makes sure at least `count` blocks for frames of `bytes` wait in the lists, so that many
  // can be taken before one comes from the heap. Larger frames are not kept.
  static void Reserve(std::size_t bytes, std::size_t count) {
    const std::size_t cls = ClassOf(bytes);
    if (cls >= kClasses) return;
    std::size_t waiting = 0;
    for (Node* n = free_[cls]; n && waiting < count; n = n->next) ++waiting;
    for (; waiting < count; ++waiting) free_[cls] = ::new (::operator new((cls + 1) * kGrain)) Node{free_[cls]};
  }

  static void Free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    const std::size_t cls = ClassOf(bytes);
    if (cls >= kClasses) {
      ::operator delete(p);
      return;
    }
    Node* n = static_cast<Node*>(p);
    n->next = free_[cls];
    free_[cls] = n;
  }

 private:
  static constexpr std::size_t kGrain = 64;
  static constexpr std::size_t kClasses = 32;
  struct Node {
    Node* next;
  };
  static std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGrain; }
  static inline thread_local std::array<Node*, kClasses> free_{};
};

using SmallBlockPool = BlockPool<struct SequenceBlocks>;
using ObjectBlockPool = BlockPool<struct ObjectBlocks>;
using UiBlockPool = BlockPool<struct UiBlocks>;

// A standard allocator over a pool, for containers and shared records.
template <class T, class Pool = SmallBlockPool>
struct BlockAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = BlockAllocator<U, Pool>;
  };
  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U, Pool>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(Pool::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { Pool::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BlockAllocator<U, Pool>&) const { return true; }
};

}  // namespace rb
