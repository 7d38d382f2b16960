/*
 * Sends release, present, context-return and tile-mapping commands through a D3D12SubmissionQueue,
 * once directly and once by way of its thread, and expects the same trace from both. Objects
 * append their ids to one list through g_Order, while RecordingQueue keeps copies of the tile
 * calls that reach it. The list has no lock: the test's own thread appends to it only after Quit,
 * when the queue's thread has finished.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12SubmissionQueue.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
// A direct queue that records the tile-mapping calls it receives and counts
// the rest.
class RecordingQueue final : public StubD3D12Queue
{
public:
    // Owns copies of the argument arrays, so a call can still be examined after the caller's
    // arrays are gone.
    struct TileCall
    {
        ID3D12Resource* resource;
        std::vector<D3D12_TILED_RESOURCE_COORDINATE> coordinates;
        std::vector<D3D12_TILE_REGION_SIZE> sizes;
        std::vector<D3D12_TILE_RANGE_FLAGS> rangeFlags;
        // Tells a null pointer apart from an array with no entries, which the empty vector alone
        // could not.
        bool hasOffsets;
        std::vector<UINT> offsets;
        bool hasCounts;
        std::vector<UINT> counts;
        D3D12_TILE_MAPPING_FLAGS flags;
    };
    std::vector<TileCall> tileCalls;

    // Offsets and counts may be null and are then left empty; the coordinates, sizes and range
    // flags are read without a check, so callers have to supply them.
    void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource* resource, UINT regionCount,
                                              const D3D12_TILED_RESOURCE_COORDINATE* coordinates,
                                              const D3D12_TILE_REGION_SIZE* sizes, UINT rangeCount,
                                              const D3D12_TILE_RANGE_FLAGS* rangeFlags, UINT* offsets, UINT* counts,
                                              D3D12_TILE_MAPPING_FLAGS flags) override
    {
        TileCall call{resource, {}, {}, {}, offsets != nullptr, {}, counts != nullptr, {}, flags};
        call.coordinates.assign(coordinates, coordinates + regionCount);
        call.sizes.assign(sizes, sizes + regionCount);
        call.rangeFlags.assign(rangeFlags, rangeFlags + rangeCount);
        if (offsets != nullptr)
            call.offsets.assign(offsets, offsets + rangeCount);
        if (counts != nullptr)
            call.counts.assign(counts, counts + rangeCount);
        tileCalls.push_back(call);
    }
};

// Notes the order in which the queue's thread reached each object.
std::vector<int>* g_Order = nullptr;

// The id is noted by the destructor, so it marks the moment the last reference goes, not the
// moment a release is requested.
class CountedObject final : public RefCounted
{
public:
    CountedObject(MemoryLabel label, int id) : RefCounted(label), m_Id(id) {}
    ~CountedObject() override { g_Order->push_back(m_Id); }

private:
    int m_Id;
};

class Presenter final : public D3D12PresentTarget
{
public:
    explicit Presenter(int id) : m_Id(id) {}
    void Present() override { g_Order->push_back(m_Id); }

private:
    int m_Id;
};

// The owner is the pointer handed to SetContextDeviceReturn, here the run's returned list, and the
// cast relies on that pairing.
void NoteReturn(void* owner, GfxDevice* contextDevice)
{
    static_cast<std::vector<GfxDevice*>*>(owner)->push_back(contextDevice);
}

// Holds the recording queue and both lists outside the block where the submission queue lives, so
// they outlast it.
struct QueueRun
{
    RecordingQueue direct;
    std::vector<int> order;
    std::vector<GfxDevice*> returned;
};

// Runs every command of the queue once, threaded or at once; the queue is
// ended before the results are read, so the thread has run everything.
void RunCommands(bool threaded, QueueRun& run)
{
    g_Order = &run.order;
    {
        D3D12SubmissionQueue queue(threaded, nullptr, nullptr);
        queue.UseDirectQueue(&run.direct);
        queue.SetContextDeviceReturn(&NoteReturn, &run.returned);

        CountedObject* kept = NewRefCounted<CountedObject>(kMemTempJobAlloc, 1);
        CountedObject* dropped = NewRefCounted<CountedObject>(kMemTempJobAlloc, 2);
        // Raises the count to 2, so the queued release drops it to 1 and the object survives; the
        // other object has one reference and dies on the queue.
        kept->Retain();
        queue.ReleaseOnQueue(kept); // one reference is left
        // Lives on the stack while the queue holds its address, so Quit has to come before the end
        // of this block.
        Presenter presenter(3);
        queue.PresentOnQueue(&presenter, 7, 8);
        queue.ReleaseOnQueue(dropped);
        // An invented address, as for the resource below: the test only compares it and never
        // follows it.
        queue.FinishContextOnQueue(reinterpret_cast<GfxDevice*>(0x1230));

        ID3D12Resource* resource = reinterpret_cast<ID3D12Resource*>(0x4560);
        const D3D12_TILED_RESOURCE_COORDINATE coordinates[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        const D3D12_TILE_REGION_SIZE sizes[2] = {{9, TRUE, 1, 1, 1}, {2, FALSE, 0, 0, 0}};
        const D3D12_TILE_RANGE_FLAGS rangeFlags[3] = {D3D12_TILE_RANGE_FLAG_NONE, D3D12_TILE_RANGE_FLAG_SKIP,
                                                      D3D12_TILE_RANGE_FLAG_REUSE_SINGLE_TILE};
        const uint32_t offsets[3] = {10, 20, 30};
        const uint32_t counts[3] = {4, 5, 6};
        queue.UpdateTileMappings(resource, 2, coordinates, sizes, nullptr, 3, rangeFlags, offsets, counts,
                                 D3D12_TILE_MAPPING_FLAG_NO_HAZARD);
        // Pairs the second coordinate with the first size, so the recorded call should show Z 7
        // and 9 tiles.
        queue.UnmapTileRegion(resource, coordinates[1], sizes[0]);
        queue.Quit();
        // After Quit no other thread touches the list or the count. A 4 means exactly one
        // reference was left and -4 anything else; the release that follows frees the object and
        // appends 1.
        run.order.push_back(kept->GetRefCount() == 1 ? 4 : -4);
        kept->Release();
    }
    g_Order = nullptr;
}
} // namespace

TEST(D3D12QueueCommandTest, ReleasePresentContextAndTileCommandsActInOrderThreadedAndDirectAlike)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        // A fresh run for each mode, so nothing recorded directly can satisfy the threaded checks.
        QueueRun run;
        RunCommands(threaded, run);
        // Present between the two releases, the counted object kept alive,
        // then freed by the test's own release.
        EXPECT_EQ(run.order, (std::vector<int>{3, 2, 4, 1}));
        EXPECT_EQ(run.returned, (std::vector<GfxDevice*>{reinterpret_cast<GfxDevice*>(0x1230)}));

        // Stops here on a wrong number of calls, since the lines below index both of them.
        ASSERT_EQ(run.direct.tileCalls.size(), 2u);
        const RecordingQueue::TileCall& update = run.direct.tileCalls[0];
        EXPECT_EQ(update.resource, reinterpret_cast<ID3D12Resource*>(0x4560));
        ASSERT_EQ(update.coordinates.size(), 2u);
        EXPECT_EQ(update.coordinates[1].X, 5u);
        EXPECT_EQ(update.coordinates[1].Subresource, 8u);
        ASSERT_EQ(update.sizes.size(), 2u);
        EXPECT_EQ(update.sizes[0].NumTiles, 9u);
        EXPECT_EQ(update.sizes[0].UseBox, TRUE);
        EXPECT_EQ(update.rangeFlags,
                  (std::vector<D3D12_TILE_RANGE_FLAGS>{D3D12_TILE_RANGE_FLAG_NONE, D3D12_TILE_RANGE_FLAG_SKIP,
                                                       D3D12_TILE_RANGE_FLAG_REUSE_SINGLE_TILE}));
        EXPECT_EQ(update.offsets, (std::vector<UINT>{10, 20, 30}));
        EXPECT_EQ(update.counts, (std::vector<UINT>{4, 5, 6}));
        EXPECT_EQ(update.flags, D3D12_TILE_MAPPING_FLAG_NO_HAZARD);

        // One region to no heap: a single null range, no offsets or counts.
        const RecordingQueue::TileCall& unmap = run.direct.tileCalls[1];
        ASSERT_EQ(unmap.coordinates.size(), 1u);
        EXPECT_EQ(unmap.coordinates[0].Z, 7u);
        EXPECT_EQ(unmap.sizes[0].NumTiles, 9u);
        EXPECT_EQ(unmap.rangeFlags, (std::vector<D3D12_TILE_RANGE_FLAGS>{D3D12_TILE_RANGE_FLAG_NULL}));
        EXPECT_FALSE(unmap.hasOffsets);
        EXPECT_FALSE(unmap.hasCounts);
        EXPECT_EQ(unmap.flags, D3D12_TILE_MAPPING_FLAG_NONE);
    }
}
