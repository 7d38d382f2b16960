// A program of its own: it replaces the global allocation functions to count
// the heap blocks taken while a flag is up, which the engine's test programs
// cannot (the engine routes them through its memory labels). The occlusion
// runtime is built into it from source; it needs no other part of the engine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
// Atomics with constant initial values, since operator new can run on other threads and before
// main.
std::atomic<bool> g_Counting{false};
std::atomic<int> g_Allocations{0};

// The replaced operators take their memory here. posix_memalign needs an alignment of at least a
// pointer's size, and a size of 0 asks for one byte so that the result is a real block. std::free
// releases such memory, which is why the delete forms below just call that.
void* CountedAllocate(size_t size, size_t alignment)
{
    if (g_Counting.load(std::memory_order_relaxed))
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, size ? size : 1) != 0)
        return nullptr;
    return p;
}

// Counts the blocks taken while it lives; the count is put down after.
class AllocationCounter
{
public:
    AllocationCounter()
    {
        // Zeroed before the flag goes up, so no counted block is lost. Two counters must not
        // overlap, as they share both variables.
        g_Allocations.store(0);
        g_Counting.store(true);
    }
    ~AllocationCounter() { g_Counting.store(false); }
    int Count() const { return g_Allocations.load(); }
};
} // namespace

void* operator new(size_t size)
{
    if (void* p = CountedAllocate(size, 16))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    // Forwards without counting itself, so an array is counted once.
    return operator new(size);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    if (void* p = CountedAllocate(size, size_t(alignment)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
// The nothrow forms return null on failure, where the others throw.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocate(size, 16);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocate(size, 16);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace
{
struct AlignedBlock
{
    // aligned_alloc does not go through operator new, so these blocks stay out of the count.
    explicit AlignedBlock(size_t size) : bytes(std::aligned_alloc(16, size)) { std::memset(bytes, 0, size); }
    ~AlignedBlock() { std::free(bytes); }
    void* bytes;
};

// Looking along +x from eye, 90 degrees wide, clip z from 0 to w.
void LookAlongX(const Vec3& eye, float* m)
{
    // Clip w is the distance along x, and clip z is a * distance - b, which is 0 at n and equals w
    // at f. Clip x and y are the offsets in z and y; they reach w at 45 degrees to either side,
    // hence the 90 degree view.
    const float n = 0.1f, f = 50.0f, a = f / (f - n), b = n * f / (f - n);
    const float rows[16] = {0, 0, 1, -eye.z, 0, 1, 0, -eye.y, a, 0, 0, -a * eye.x - b, 1, 0, 0, -eye.x};
    std::memcpy(m, rows, sizeof rows);
}

TEST(QueryAllocationTest, CameraQueriesTakeNothingFromTheHeap)
{
    const std::vector<uint8_t> bytes = WriteVisibilityData(DescribeWallWithOpenings());
    VisibilityData* data = LoadVisibilityDataFromMemory(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(data, nullptr);
    AlignedBlock workspaceBlock(kQueryWorkspaceBlockSize), bufferBlock(kVisibilityBufferBlockSize);
    QueryWorkspace* workspace = CreateQueryWorkspace(workspaceBlock.bytes, data);
    // The storage passed to the queries is set up before counting starts; each list has room for
    // 64 entries.
    std::vector<uint32_t> items(64), groupItems(64);
    alignas(16) uint8_t objectHandle[kIndexListBlockSize], groupHandle[kIndexListBlockSize],
        resultBlock[kVisibilityResultBlockSize];
    IndexList* objects = IndexList::Init(objectHandle, items.data(), 64, 0);
    IndexList* groups = IndexList::Init(groupHandle, groupItems.data(), 64, 0);
    VisibilityBuffer::Init(bufferBlock.bytes);
    VisibilityResult* result =
        VisibilityResult::Init(resultBlock, objects, static_cast<VisibilityBuffer*>(bufferBlock.bytes));
    result->cellGroups = groups;
    const Vec3 eye = {1, 1, 2};
    float clip[16];
    LookAlongX(eye, clip);
    const uint32_t modes[] = {kQueryNearPlaneStart, kQueryNearPlaneStart | kQueryRaycast,
                              kQueryNearPlaneStart | kQueryReportStats};
    // Jobs 0 and 5, the first and last of six, under each flag set.
    for (uint32_t flags : modes)
        for (int job = 0; job < 6; job += 5)
        {
            QueryCamera camera;
            camera.Init();
            camera.SetMatrices(clip, eye, 0, 1);
            int status;
            int count;
            {
                // The scope holds just the query, so whatever the checks below allocate is not
                // counted.
                AllocationCounter counter;
                status = RunCameraQuery(*workspace, flags, *result, camera, 0.0f, -1.0f, nullptr, job, 6, 0);
                count = counter.Count();
            }
            EXPECT_EQ(status, 0) << flags;
            EXPECT_EQ(count, 0) << "flags " << flags << ", job " << job;
        }
    // The counter sees what it should: a block taken under it is counted.
    {
        AllocationCounter counter;
        // volatile keeps the compiler from dropping the new and delete pair. Without this check, a
        // count of 0 above could also mean that the replaced operators were not in use.
        int* volatile block = new int(1);
        delete block;
        EXPECT_EQ(counter.Count(), 1);
    }
    FreeVisibilityData(data, nullptr);
}
} // namespace
