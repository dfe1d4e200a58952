// Storage for Bullet's heap blocks. Bullet takes a block from the heap whenever a body enters the
// world (its broadphase proxy and tree nodes), and a kept bullet re-enters on every shot: freed
// blocks are kept by size (in steps of 64 bytes, up to 4 KiB) and handed out again, so once the
// game has fired a few shots the broadphase allocates nothing for the next. Larger blocks go to
// the heap as usual.
//
// Installed as Bullet's allocator before the program's first physics world allocates anything,
// and never taken out again: a block must be freed by the allocator that made it. The lists
// belong to the thread that frees a block; the physics worlds run on the main loop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rb {

class BulletBlockPool {
 public:
  // Makes the pool Bullet's allocator; the first call does it, later calls nothing.
  static void Install();
  static bool installed();
  // Blocks this thread has taken from the heap for Bullet so far (the pool's misses).
  static std::uint64_t heapBlocks();

  // Makes sure at least `count` blocks for `bytes` wait in this thread's lists (taking the
  // rest from the heap now), so that many can be taken before one comes from the heap.
  static void Reserve(std::size_t bytes, std::size_t count);

  static void* Allocate(std::size_t bytes);
  static void Free(void* block) noexcept;
};

}  // namespace rb
