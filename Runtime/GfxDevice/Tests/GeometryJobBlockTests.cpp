#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/GfxDevice/Types/GeometryJobBlock.h"

namespace
{
// A record aligned past the block's header, counting its destructions.
struct alignas(64) CountedRecord
{
    static inline int destroyed = 0;
    int value = 7;
    ~CountedRecord() { ++destroyed; }
};
using CountedBlock = GeometryJobBlock<CountedRecord>;

TEST(GeometryJobBlockTest, LaysOutTheArraysInOneBlockAndReleasesTheRecordsMade)
{
    CountedRecord::destroyed = 0;
    CountedBlock* block = CountedBlock::Create(3);
    ASSERT_NE(block, nullptr);
    // The data pointers follow the header, the descriptors the pointers,
    // the records the descriptors at their own alignment.
    const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    EXPECT_EQ(at(block->data), at(block) + sizeof(CountedBlock));
    EXPECT_EQ(at(block->descriptors), at(block->data + 3));
    EXPECT_GE(at(block->records), at(block->descriptors + 3));
    EXPECT_EQ(at(block->records) % 64, 0u);
    EXPECT_EQ(block->count, 0);

    CountedRecord& first = block->Add();
    block->Add().value = 9;
    EXPECT_EQ(block->count, 2);
    EXPECT_EQ(block->data[0], &first);
    EXPECT_EQ(static_cast<CountedRecord*>(block->data[1])->value, 9);
    EXPECT_EQ(CountedBlock::FromData(block->data), block);

    // Only the two records made are destroyed; a null block is nothing.
    CountedBlock::Release(block);
    EXPECT_EQ(CountedRecord::destroyed, 2);
    CountedBlock::Release(nullptr);
    EXPECT_EQ(CountedRecord::destroyed, 2);
}
} // namespace
