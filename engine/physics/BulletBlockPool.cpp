#include "engine/physics/BulletBlockPool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

namespace rb {

namespace {

// Each block carries its size class in front of what Bullet sees, 16 bytes so that the payload
// keeps malloc's alignment.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;
constexpr std::size_t kLarge = kClasses;  // the class of a block the heap holds directly

struct Node {
  Node* next;
};

thread_local std::array<Node*, kClasses> tFree{};
thread_local std::uint64_t tHeapBlocks = 0;
std::atomic<bool> gInstalled{false};

std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGrain; }

void* BulletAlloc(std::size_t bytes) { return BulletBlockPool::Allocate(bytes); }
void BulletFree(void* block) { BulletBlockPool::Free(block); }

// Before main: nothing of Bullet's can be made with another allocator and freed by this one.
[[maybe_unused]] const bool kInstalledAtStart = (BulletBlockPool::Install(), true);

}  // namespace

void BulletBlockPool::Install() {
  if (gInstalled.exchange(true)) return;
  btAlignedAllocSetCustom(BulletAlloc, BulletFree);
}

bool BulletBlockPool::installed() { return gInstalled.load(); }

std::uint64_t BulletBlockPool::heapBlocks() { return tHeapBlocks; }

namespace {
void* HeapBlock(std::size_t bytes) {
  const std::size_t cls = ClassOf(bytes);
  const std::size_t payload = cls < kClasses ? (cls + 1) * kGrain : bytes;
  auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + payload));
  if (!raw) return nullptr;  // Bullet's own allocator answers a failed malloc the same way
  ++tHeapBlocks;
  *reinterpret_cast<std::size_t*>(raw) = cls < kClasses ? cls : kLarge;
  return raw + kHeader;
}
}  // namespace

void BulletBlockPool::Reserve(std::size_t bytes, std::size_t count) {
  const std::size_t cls = ClassOf(bytes);
  if (cls >= kClasses) return;
  std::size_t waiting = 0;
  for (Node* n = tFree[cls]; n && waiting < count; n = n->next) ++waiting;
  for (; waiting < count; ++waiting)
    if (void* block = HeapBlock(bytes)) Free(block);
}

void* BulletBlockPool::Allocate(std::size_t bytes) {
  const std::size_t cls = ClassOf(bytes);
  if (cls < kClasses) {
    if (Node* n = tFree[cls]) {
      tFree[cls] = n->next;
      return n;  // its header still names its class
    }
  }
  return HeapBlock(bytes);
}

void BulletBlockPool::Free(void* block) noexcept {
  if (!block) return;
  unsigned char* raw = static_cast<unsigned char*>(block) - kHeader;
  const std::size_t cls = *reinterpret_cast<const std::size_t*>(raw);
  if (cls >= kClasses) {
    std::free(raw);
    return;
  }
  Node* n = ::new (block) Node{tFree[cls]};
  tFree[cls] = n;
}

}  // namespace rb
