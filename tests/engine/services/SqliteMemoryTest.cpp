#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "engine/services/Database.h"
#include "engine/services/SqliteMemory.h"
#include "engine/services/SqliteStore.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

TEST(SqliteMemory, BlocksAreAtMostAQuarterLargerThanAsked) {
  struct Case {
    std::size_t asked, block;
  };
  const Case cases[] = {{1, 64},
                        {64, 64},
                        {65, 80},
                        {80, 80},
                        {81, 96},
                        {128, 128},
                        {129, 160},
                        {4096, 4096},
                        {4097, 5120},
                        {4400, 5120},
                        {5121, 6144},
                        {std::size_t{1} << 20, std::size_t{1} << 20},
                        // past the kept sizes, only aligned
                        {(std::size_t{1} << 20) + 1, (std::size_t{1} << 20) + 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(SqliteMemory::BlockSize(c.asked), c.block) << c.asked;
    EXPECT_GE(SqliteMemory::BlockSize(c.asked), c.asked);
    if (c.asked > 64) {
      EXPECT_LE(SqliteMemory::BlockSize(c.asked), c.asked + c.asked / 4 + 16) << c.asked;
    }
  }
}

// Saving the same progress key again (the coins of a purchase in the middle of a level) takes
// nothing from the heap: SQLite's blocks come back from the last write, and so does the key's
// mark. What was written is on the disk all the same.
TEST(SqliteMemory, RepeatedWritesTakeNoNewBlocksAndReachTheDisk) {
  test::TempDir dir;
  const auto file = dir.path() / "store.db";
  auto db = std::make_unique<Database>(file);
  ASSERT_TRUE(SqliteMemory::Install()) << "the store's database is the first SQLite use in this process";
  auto store = std::make_unique<SqliteStore>(*db);
  // The first writes of each kind warm the statement, the pages and the journal.
  for (int i = 0; i < 3; ++i) {
    store->SetInt("Coins", i);
    store->Settle();
  }

  const std::size_t heapBefore = SqliteMemory::HeapBlocks();
  test::AllocationCounter::Start();
  // Each set lands while the writer may still be busy with the last one; the wait for the writer
  // counts too.
  for (int i = 0; i < 20; ++i) store->SetInt("Coins", 100 + i);
  store->Settle();
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  EXPECT_EQ(SqliteMemory::HeapBlocks(), heapBefore);
  EXPECT_GT(SqliteMemory::KeptBlocks(), 0u);
  EXPECT_EQ(store->unwritten(), 0u);

  store.reset();
  db.reset();
  Database reopened(file);
  EXPECT_EQ(SqliteStore(reopened).GetInt("Coins", -1), 119);
}

}  // namespace
}  // namespace rb
