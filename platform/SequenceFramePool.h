// Storage for the frames of timed sequences. A hit, a sound or a tween starts one every few
// steps, and each would otherwise be a heap allocation in the middle of the fight: freed frames
// are kept by size (in steps of 64 bytes, up to 2 KiB) and handed out again, so once the game
// has run each kind of sequence it allocates nothing for it. The lists belong to the thread
// that frees a frame; sequences run on the main loop. Larger frames go to the heap as usual.
#pragma once

#include <array>
#include <cstddef>
#include <new>

namespace rb {

class SequenceFramePool {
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

}  // namespace rb
