#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BlockAllocator.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12ReleaseLists.h"

// Upload memory the GPU reads once, in three tiers by size: up to 64 KiB from
// 64 KiB scratch blocks of 2 MiB mapped pages, up to 1 MiB from 1 MiB upload
// buffers that go round between a free list and the frames in flight, and
// anything larger from a buffer of its own. A region stays valid until the
// frame that used it has completed; nothing is freed earlier.

struct D3D12UploadAllocation
{
    uint8_t* cpu = nullptr;
    uint64_t gpu = 0;
    ID3D12Resource* resource = nullptr;
    uint64_t offset = 0;
};

constexpr uint32_t kD3D12ScratchPageSize = 0x200000;
constexpr uint32_t kD3D12ScratchBlockSize = 0x10000;
constexpr uint32_t kD3D12UploadBufferSize = 0x100000;

struct D3D12ScratchPage : D3D12BlockPage
{
    uint64_t gpu = 0;
    ID3D12Resource* resource = nullptr;
    uint8_t* cpu = nullptr;
};

class D3D12ScratchAllocator final : public D3D12BlockAllocator
{
public:
    ~D3D12ScratchAllocator() override { ReleaseAll(); }

protected:
    D3D12BlockPage* CreatePage() override;
    void DestroyPage(D3D12BlockPage* page) override;
    void DescribeBlock(D3D12BlockPage* page, D3D12BlockAllocation& allocation) override;
};

// The device-wide scratch allocator, made (with one page) on first use.
D3D12ScratchAllocator& GetScratchAllocator();
void DestroyScratchAllocator();

class D3D12UploadBuffer
{
public:
    uint32_t capacity = 0;
    uint32_t used = 0;
    ID3D12Resource* resource = nullptr;
    uint64_t gpu = 0;
    uint8_t* cpu = nullptr;

    // A null CPU pointer when the region does not fit.
    void Allocate(D3D12UploadAllocation& out, uint32_t size, uint32_t alignment);
};

// A committed, mapped upload buffer in the generic-read state; null when it
// cannot be made.
D3D12UploadBuffer* CreateUploadBuffer(uint32_t capacity);
void DestroyUploadBuffer(D3D12UploadBuffer* buffer);

// A CPU-only heap for the views a context makes while binding targets:
// 512 render-target views or 128 depth-stencil views.
struct D3D12CpuViewHeap
{
    ID3D12DescriptorHeap* heap = nullptr;
    uint32_t increment = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart = {};
    uint32_t used = 0;
    uint32_t capacity = 0;

    void Reset() { used = 0; }
};

// What a deferred release destroys once its frame has completed.
enum D3D12ReleaseKind : uint32_t
{
    kD3D12ReleaseGpuProgram = 0,     // a graphics program: its pipeline states leave the cache, then it is deleted
    kD3D12ReleaseComObject = 1,      // a COM object: Release
    kD3D12ReleaseComputeProgram = 2, // a compute program: it leaves the compute cache, then it is freed
    kD3D12ReleaseKindCount
};
// How the drain destroys each kind. The device installs its program kinds
// (and, for COM objects, the resource-state erasure before the Release) when
// it is made and puts the previous ones back when it goes; without a handler
// a COM object is released and a program is left alone.
using D3D12ReleaseHandler = void (*)(void* object);
struct D3D12ReleaseHandlers
{
    D3D12ReleaseHandler handlers[kD3D12ReleaseKindCount] = {};
};
D3D12ReleaseHandlers& GetD3D12ReleaseHandlers();

// What a frame in flight holds until its fence has passed, and the device's
// record of free items: lists of upload buffers, of render-target view heaps
// [0] and depth-stencil view heaps [1], and of deferred releases, all on the
// device's node pool. Pushes may come from several recording threads.
struct D3D12FrameRecord
{
    explicit D3D12FrameRecord(D3D12ReleaseNodePool& pool)
        : uploadBuffers(pool), viewHeaps{D3D12ReleaseList(pool), D3D12ReleaseList(pool)}, releases(pool)
    {
    }

    D3D12ReleaseList uploadBuffers;
    D3D12ReleaseList viewHeaps[2];
    D3D12ReleaseList releases;

    void PushUploadBuffer(D3D12UploadBuffer* buffer) { uploadBuffers.Push(buffer); }
    void PushRelease(IUnknown* object) { ReleaseLater(object, kD3D12ReleaseComObject); }
    // Destroys the object, as its kind says, once the frame has completed; a
    // null object is ignored.
    void ReleaseLater(void* object, D3D12ReleaseKind kind);
    D3D12UploadBuffer* PopUploadBuffer() { return static_cast<D3D12UploadBuffer*>(uploadBuffers.Pop()); }
    void PushViewHeap(int kind, D3D12CpuViewHeap* heap) { viewHeaps[kind].Push(heap); }
    D3D12CpuViewHeap* PopViewHeap(int kind) { return static_cast<D3D12CpuViewHeap*>(viewHeaps[kind].Pop()); }
    // Hands the frame's view heaps and upload buffers back to the free record
    // and destroys what waited for the frame (its fence has passed), the last
    // released first.
    void Drain(D3D12FrameRecord& freeRecord);
    void DrainReleases();
    // Destroys every upload buffer and view heap it holds (device teardown).
    void DestroyAll();
};

// A free upload buffer with nothing used, or a new 1 MiB one.
D3D12UploadBuffer* GetUploadBuffer(D3D12FrameRecord& freeRecord);
void RetireUploadBuffer(D3D12FrameRecord& frame, D3D12UploadBuffer* buffer);

// Sub-allocation from a caller-owned scratch block; false above 64 KiB.
bool AllocateScratch(D3D12BlockAllocation& block, D3D12UploadAllocation& out, uint32_t size, uint32_t alignment);

// What an owner of upload memory keeps (a command context, the dynamic
// geometry buffer): its scratch block and its current 1 MiB buffer.
struct D3D12UploadOwner
{
    D3D12BlockAllocation scratch;
    D3D12UploadBuffer* current = nullptr;
};

// The tiered allocation for an owner recording into the given frame.
void AllocateUploadMemory(D3D12UploadOwner& owner, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord,
                          D3D12UploadAllocation& out, uint32_t size, uint32_t alignment);
// A buffer of its own for a request above 1 MiB, released after the frame.
void CreateTemporaryUploadBuffer(D3D12FrameRecord& frame, D3D12UploadAllocation& out, uint32_t size);
// A mapped upload buffer of the size rounded up to whole MiB.
struct D3D12StagingBuffer
{
    uint32_t size = 0;
    ID3D12Resource* resource = nullptr;
    uint8_t* cpu = nullptr;
    uint64_t gpu = 0;
};
bool CreateStagingBuffer(D3D12StagingBuffer& owner, uint32_t size);
