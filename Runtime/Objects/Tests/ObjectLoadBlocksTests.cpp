#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/SystemHeapBlocks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Lifetime/ObjectLoadBlocks.h"

namespace
{
constexpr MemoryLabel kLabel = kMemTest;
constexpr size_t kObjectSize = 208;

size_t UsedBytes()
{
    return GetMemorySystem()->GetAllocatorForLabel(kLabel)->GetUsedBytes();
}

// Carves count objects into objects, each filled with its own index. A
// caller that measures the label's bytes reserves the vector first: its
// storage comes from the same heap, and how much of it the heap counts
// depends on the blocks earlier tests left in the heap's cache.
void CarveInto(std::vector<uint8_t*>& objects, size_t count)
{
    objects.reserve(objects.size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* object = static_cast<uint8_t*>(ObjectLoadBlocks::Take(kObjectSize, 16, kLabel));
        if (object == nullptr)
            break;
        std::memset(object, static_cast<int>(i & 0xff), kObjectSize);
        objects.push_back(object);
    }
}

std::vector<uint8_t*> Carve(size_t count)
{
    std::vector<uint8_t*> objects;
    CarveInto(objects, count);
    return objects;
}
} // namespace

TEST(ObjectLoadBlocksTest, ABlockIsFreedOnlyOnceItsLoadEndedAndItsLastObjectIsGone)
{
    if (IsServedOnSystemHeap(kLabel))
    {
        EXPECT_FALSE(ObjectLoadBlocks::Begin(1 << 20, kLabel));
        GTEST_SKIP() << "labels are served from the C heap: nothing is carved";
    }
    // Room for about one and a half blocks of objects.
    const size_t count = ObjectLoadBlocks::kBlockSize * 3 / 2 / kObjectSize;
    std::vector<uint8_t*> objects;
    objects.reserve(count);
    std::vector<uint8_t*> late;
    late.reserve(10);
    const size_t before = UsedBytes();
    ASSERT_TRUE(ObjectLoadBlocks::Begin(count * kObjectSize, kLabel));
    EXPECT_FALSE(ObjectLoadBlocks::Begin(1024, kLabel));
    EXPECT_EQ(ObjectLoadBlocks::Take(kObjectSize, 16, kMemBaseObject), nullptr);
    EXPECT_EQ(ObjectLoadBlocks::Take(ObjectLoadBlocks::kLargestCarved + 1, 16, kLabel), nullptr);
    CarveInto(objects, count);
    ASSERT_EQ(objects.size(), count);
    for (size_t i = 0; i < count; ++i)
    {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(objects[i]) % 16, 0u);
        for (size_t b = 0; b < kObjectSize; ++b)
            ASSERT_EQ(objects[i][b], static_cast<uint8_t>(i & 0xff)) << i;
    }
    // Two blocks: the first full, the second sized to what was left.
    auto blockOf = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p) / ObjectLoadBlocks::kBlockSize; };
    const uintptr_t first = blockOf(objects.front());
    const uintptr_t second = blockOf(objects.back());
    ASSERT_NE(first, second);
    EXPECT_GE(UsedBytes(), before + ObjectLoadBlocks::kBlockSize + count * kObjectSize / 3);

    // Every object of the second block and all but one of the first go
    // while the load still carves: both blocks stay.
    uint8_t* last = nullptr;
    for (uint8_t* object : objects)
    {
        if (blockOf(object) == first && last == nullptr)
            last = object;
        else
            ObjectLoadBlocks::Free(object);
    }
    EXPECT_GE(UsedBytes(), before + ObjectLoadBlocks::kBlockSize);
    ObjectLoadBlocks::End();
    // The second block is gone; the first stays for its one object.
    EXPECT_GE(UsedBytes(), before + ObjectLoadBlocks::kBlockSize);
    EXPECT_LT(UsedBytes(), before + ObjectLoadBlocks::kBlockSize + 64 * 1024);
    ObjectLoadBlocks::Free(last);
    EXPECT_LT(UsedBytes(), before + 64 * 1024);
    // A block whose objects all went before its load ended goes at the end.
    ASSERT_TRUE(ObjectLoadBlocks::Begin(64 * 1024, kLabel));
    CarveInto(late, 10);
    for (uint8_t* object : late)
        ObjectLoadBlocks::Free(object);
    EXPECT_GE(UsedBytes(), before + 64 * 1024);
    ObjectLoadBlocks::End();
    EXPECT_LT(UsedBytes(), before + 64 * 1024);
}

TEST(ObjectLoadBlocksTest, ObjectsMadeWhileALoadCarvesAreFreedThroughTheirBlock)
{
    const bool carving = ObjectLoadBlocks::Begin(1 << 20, kLabel);
    EXPECT_EQ(carving, !IsServedOnSystemHeap(kLabel));
    Object* carved = Object::ProduceFromType(TypeOf<TextAsset>(), 0, kLabel, kCreateObjectDefault);
    Object* heap = Object::ProduceFromType(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(carved, nullptr);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ((carved->GetFlags() & Object::kLoadBlockBit) != 0, carving);
    EXPECT_EQ(heap->GetFlags() & Object::kLoadBlockBit, 0u);
    EXPECT_EQ(carved->GetMemoryLabel(), kLabel);
    if (carving)
        ObjectLoadBlocks::End();
    const size_t before = UsedBytes();
    DestroyObjectInstance(carved);
    DestroyObjectInstance(heap);
    // The block went with its last object.
    if (carving)
    {
        EXPECT_LE(UsedBytes() + 64 * 1024, before);
    }
}

TEST(ObjectLoadBlocksTest, DataBesideAnObjectComesFromItsBlockWhileTheLoadCarvesThere)
{
    if (IsServedOnSystemHeap(kLabel))
        GTEST_SKIP() << "labels are served from the C heap: nothing is carved";
    const size_t blocksBefore = ObjectLoadBlocks::CountLiveBlocks();
    // Two blocks' worth: the objects of the first are left behind.
    const size_t count = ObjectLoadBlocks::kBlockSize * 3 / 2 / kObjectSize;
    ASSERT_TRUE(ObjectLoadBlocks::Begin(count * kObjectSize, kLabel));
    uint8_t* early = static_cast<uint8_t*>(ObjectLoadBlocks::Take(kObjectSize, 16, kLabel));
    ASSERT_NE(early, nullptr);
    int heapObject = 0;
    const struct
    {
        const void* object;
        size_t size;
        size_t alignment;
        MemoryLabel label;
        bool taken;
    } cases[] = {
        {early, 24, 8, kLabel, true},
        {early, 24, 8, kMemBaseObject, false}, // another label
        {&heapObject, 24, 8, kLabel, false},   // not carved
        {early, ObjectLoadBlocks::kLargestCarved + 1, 8, kLabel, false},
        {early, 24, 4096, kLabel, false}, // more alignment than carving gives
    };
    for (const auto& c : cases)
    {
        void* data = ObjectLoadBlocks::TakeBeside(c.object, c.size, c.alignment, c.label);
        EXPECT_EQ(data != nullptr, c.taken) << c.size << " " << c.alignment << " " << c.label;
        if (data != nullptr)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % c.alignment, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) / ObjectLoadBlocks::kBlockSize,
                      reinterpret_cast<uintptr_t>(early) / ObjectLoadBlocks::kBlockSize);
        }
    }
    // Data beside an object does not take a share of the block: the block
    // goes with the load's end and the last object, as without the data.
    std::vector<uint8_t*> objects = Carve(count);
    ASSERT_EQ(objects.size(), count);
    EXPECT_EQ(ObjectLoadBlocks::TakeBeside(early, 24, 8, kLabel), nullptr) << "the load moved to another block";
    EXPECT_NE(ObjectLoadBlocks::TakeBeside(objects.back(), 24, 8, kLabel), nullptr);
    // The second block is smaller than its span: the rest is not its own.
    const uintptr_t span = reinterpret_cast<uintptr_t>(objects.back()) & ~(ObjectLoadBlocks::kBlockSize - 1);
    EXPECT_EQ(
        ObjectLoadBlocks::TakeBeside(reinterpret_cast<void*>(span + ObjectLoadBlocks::kBlockSize - 64), 24, 8, kLabel),
        nullptr);
    for (uint8_t* object : objects)
        ObjectLoadBlocks::Free(object);
    ObjectLoadBlocks::End();
    EXPECT_EQ(ObjectLoadBlocks::TakeBeside(early, 24, 8, kLabel), nullptr) << "the load ended";
    EXPECT_EQ(ObjectLoadBlocks::CountLiveBlocks(), blocksBefore + 1);
    ObjectLoadBlocks::Free(early);
    EXPECT_EQ(ObjectLoadBlocks::CountLiveBlocks(), blocksBefore);
}

TEST(ObjectLoadBlocksConcurrencyTest, ObjectsFreedOnOtherThreadsWhileTheLoadCarves)
{
    if (IsServedOnSystemHeap(kLabel))
        GTEST_SKIP() << "labels are served from the C heap: nothing is carved";
    const size_t before = UsedBytes();
    constexpr size_t kCount = 20000;
    constexpr int kFreeingThreads = 3;
    std::vector<std::atomic<uint8_t*>> handed(kCount);
    for (auto& slot : handed)
        slot.store(nullptr, std::memory_order_relaxed);
    std::atomic<size_t> freed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kFreeingThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (size_t i = static_cast<size_t>(t); i < kCount; i += kFreeingThreads)
                {
                    uint8_t* object = nullptr;
                    while ((object = handed[i].load(std::memory_order_acquire)) == nullptr)
                        std::this_thread::yield();
                    if (object[0] != static_cast<uint8_t>(i & 0xff))
                        ADD_FAILURE() << "object " << i << " was overwritten";
                    ObjectLoadBlocks::Free(object);
                    freed.fetch_add(1, std::memory_order_relaxed);
                }
            });
    ASSERT_TRUE(ObjectLoadBlocks::Begin(kCount * kObjectSize, kLabel));
    for (size_t i = 0; i < kCount; ++i)
    {
        uint8_t* object = static_cast<uint8_t*>(ObjectLoadBlocks::Take(kObjectSize, 16, kLabel));
        ASSERT_NE(object, nullptr);
        std::memset(object, static_cast<int>(i & 0xff), kObjectSize);
        handed[i].store(object, std::memory_order_release);
    }
    ObjectLoadBlocks::End();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(freed.load(), kCount);
    // Every block went (each is 1 MB here; the threads' own set-up may
    // take some memory of the heap too).
    EXPECT_LT(UsedBytes(), before + ObjectLoadBlocks::kBlockSize / 2);
}
