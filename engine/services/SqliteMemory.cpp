#include "engine/services/SqliteMemory.h"

#include <sqlite3.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace rb::SqliteMemory {

namespace {

constexpr std::size_t kSmallest = 64;
constexpr std::size_t kLargestKept = std::size_t{1} << 20;
constexpr std::size_t kStepsPerDoubling = 4;
// 64, then 80..128, 160..256, ... up to 1 MiB.
constexpr std::size_t kClasses = 1 + (20 - 6) * kStepsPerDoubling;

// In front of each block: its usable size, for xSize and xRealloc, and room to keep the block's
// start aligned to 16 bytes as malloc's is.
struct alignas(16) Header {
  std::size_t size;
};
static_assert(sizeof(Header) == 16);

struct FreeBlock {
  FreeBlock* next;
};

// SQLite may be called from more than one thread (the store and the reminders each have a
// connection): the lists are shared behind one lock, held only to take or give one block.
std::mutex lock;
std::array<FreeBlock*, kClasses> lists{};
std::size_t heapBlocks = 0, keptBlocks = 0;

std::size_t ClassOf(std::size_t blockSize) {
  if (blockSize <= kSmallest) return 0;
  const unsigned e = static_cast<unsigned>(std::bit_width(blockSize - 1)) - 1;  // 2^e < size <= 2^(e+1)
  const std::size_t step = std::size_t{1} << (e - 2);
  return 1 + (e - 6) * kStepsPerDoubling + ((blockSize - (std::size_t{1} << e)) / step - 1);
}

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }

void* Malloc(int bytes) {
  const std::size_t size = BlockSize(bytes > 0 ? static_cast<std::size_t>(bytes) : 1);
  Header* h = nullptr;
  if (size <= kLargestKept) {
    std::lock_guard guard(lock);
    FreeBlock*& list = lists[ClassOf(size)];
    if (list) {
      h = reinterpret_cast<Header*>(list);
      list = list->next;
      --keptBlocks;
    } else {
      ++heapBlocks;
    }
  }
  if (!h) h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (!h) return nullptr;
  h->size = size;
  return h + 1;
}

void Free(void* p) {
  if (!p) return;
  Header* h = HeaderOf(p);
  if (h->size > kLargestKept) {
    std::free(h);
    return;
  }
  std::lock_guard guard(lock);
  FreeBlock*& list = lists[ClassOf(h->size)];
  list = ::new (static_cast<void*>(h)) FreeBlock{list};
  ++keptBlocks;
}

int Size(void* p) { return p ? static_cast<int>(HeaderOf(p)->size) : 0; }

void* Realloc(void* p, int bytes) {
  if (!p) return Malloc(bytes);
  if (bytes <= 0) {
    Free(p);
    return nullptr;
  }
  const std::size_t have = HeaderOf(p)->size;
  if (static_cast<std::size_t>(bytes) <= have) return p;
  void* grown = Malloc(bytes);
  if (!grown) return nullptr;  // SQLite keeps the old block on failure
  std::memcpy(grown, p, have);
  Free(p);
  return grown;
}

int Roundup(int bytes) { return static_cast<int>(BlockSize(bytes > 0 ? static_cast<std::size_t>(bytes) : 1)); }
int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

std::size_t BlockSize(std::size_t bytes) {
  if (bytes <= kSmallest) return kSmallest;
  if (bytes > kLargestKept) return (bytes + 15) & ~std::size_t{15};
  const unsigned e = static_cast<unsigned>(std::bit_width(bytes - 1)) - 1;
  const std::size_t step = std::size_t{1} << (e - 2);
  return (bytes + step - 1) & ~(step - 1);
}

bool Install() {
  static const bool installed = [] {
    static const sqlite3_mem_methods methods{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
  }();
  return installed;
}

std::size_t HeapBlocks() {
  std::lock_guard guard(lock);
  return heapBlocks;
}

std::size_t KeptBlocks() {
  std::lock_guard guard(lock);
  return keptBlocks;
}

}  // namespace rb::SqliteMemory
