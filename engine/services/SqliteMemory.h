// SQLite's own memory (a statement's values, a write's pages and temporary tables, the page
// cache) in blocks kept by size: what one write frees is the next write's, so saving progress in
// the middle of a level takes nothing from the heap once a write of its kind was made.
#pragma once

#include <cstddef>

namespace rb::SqliteMemory {

// Hands SQLite these blocks; before its first connection, once per process. False when SQLite
// was started already (it then keeps the C library's allocator, which works the same).
bool Install();

// The block size an allocation of `bytes` gets: 64 bytes, then four sizes for each doubling, so
// no block is more than a quarter larger than asked for. Past 1 MiB blocks are not kept.
std::size_t BlockSize(std::size_t bytes);

// Blocks taken from the C library so far, and those waiting to be handed out again.
std::size_t HeapBlocks();
std::size_t KeptBlocks();

}  // namespace rb::SqliteMemory
