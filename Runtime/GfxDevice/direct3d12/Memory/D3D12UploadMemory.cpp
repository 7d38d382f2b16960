/*
 * Hands out mapped upload-heap memory and recycles it by frame. AllocateUploadMemory tries a
 * scratch block, then the owner's current buffer, then one from the free record, while oversized
 * requests get a committed buffer of their own. Upload buffers go on the frame's record as soon as
 * they are taken, so the owner only borrows them. Drain must run after the frame's fence has
 * passed: it moves reusable items to the free record and destroys the deferred ones.
 */
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12UploadMemory.h"

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BufferResource.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"

namespace
{
D3D12ScratchAllocator* s_Scratch = nullptr;

// The alignment must be zero or a power of two, as the mask works on bits: 300 at 256 gives 555 &
// ~255 = 512.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return alignment == 0 ? value : (value + alignment - 1) & ~(alignment - 1);
}

// A committed buffer in the upload heap, mapped with nothing to read.
ID3D12Resource* CreateMappedUploadBuffer(uint64_t size, uint8_t*& cpu)
{
    const D3D12_RESOURCE_DESC desc = GetBufferResourceDesc(static_cast<uint32_t>(size), 0, 1);
    D3D12_HEAP_PROPERTIES heap = {};
    GetD3D12HeapProperties(heap, desc, D3D12_HEAP_TYPE_UPLOAD);
    ID3D12Resource* resource = nullptr;
    if (FAILED(GetD3D12Device()->CreateCommittedResource(
            &heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, SORVI_IID(ID3D12Resource),
            reinterpret_cast<void**>(&resource))))
        return nullptr;
    // An empty read range tells the driver that the CPU will not read; the buffer then stays
    // mapped for as long as it is in use.
    const D3D12_RANGE nothing = {0, 0};
    void* mapped = nullptr;
    resource->Map(0, &nothing, &mapped);
    cpu = static_cast<uint8_t*>(mapped);
    return resource;
}
} // namespace

D3D12BlockPage* D3D12ScratchAllocator::CreatePage()
{
    D3D12ScratchPage* page = new D3D12ScratchPage();
    page->resource = CreateMappedUploadBuffer(kD3D12ScratchPageSize, page->cpu);
    if (page->resource != nullptr)
    {
        SetDebugNameFormat(page->resource, "ScratchBuffer_%d", static_cast<int>(kD3D12ScratchPageSize));
        page->gpu = page->resource->GetGPUVirtualAddress();
    }
    return page;
}

void D3D12ScratchAllocator::DestroyPage(D3D12BlockPage* base)
{
    D3D12ScratchPage* page = static_cast<D3D12ScratchPage*>(base);
    // A page whose buffer could not be made has nothing to unmap or release, but the page object
    // itself still goes.
    if (page->resource != nullptr)
    {
        const D3D12_RANGE nothing = {0, 0};
        page->resource->Unmap(0, &nothing);
        page->resource->Release();
    }
    delete page;
}

void D3D12ScratchAllocator::DescribeBlock(D3D12BlockPage* base, D3D12BlockAllocation& allocation)
{
    const D3D12ScratchPage* page = static_cast<const D3D12ScratchPage*>(base);
    // These are the addresses of the whole page; AllocateScratch adds the block's own start.
    allocation.gpuAddress = page->gpu;
    allocation.resource = page->resource;
    allocation.cpuPointer = page->cpu;
    allocation.used = 0;
}

D3D12ScratchAllocator& GetScratchAllocator()
{
    if (s_Scratch == nullptr)
    {
        s_Scratch = new D3D12ScratchAllocator();
        s_Scratch->Setup();
    }
    return *s_Scratch;
}

void DestroyScratchAllocator()
{
    delete s_Scratch;
    s_Scratch = nullptr;
}

void D3D12UploadBuffer::Allocate(D3D12UploadAllocation& out, uint32_t size, uint32_t alignment)
{
    // The sum below is 64-bit, so it cannot wrap before the capacity test. With 100 bytes used,
    // 1000 bytes at alignment 256 start at 256 and leave used at 1256; a request that does not fit
    // leaves used alone.
    const uint64_t offset = AlignUp(used, alignment);
    if (offset + size > capacity)
    {
        out.cpu = nullptr;
        return;
    }
    used = static_cast<uint32_t>(offset + size);
    out = {cpu + offset, gpu + offset, resource, offset};
}

D3D12UploadBuffer* CreateUploadBuffer(uint32_t capacity)
{
    D3D12UploadBuffer* buffer = new D3D12UploadBuffer();
    buffer->resource = CreateMappedUploadBuffer(capacity, buffer->cpu);
    if (buffer->resource == nullptr)
    {
        delete buffer;
        return nullptr;
    }
    buffer->capacity = capacity;
    buffer->gpu = buffer->resource->GetGPUVirtualAddress();
    return buffer;
}

void DestroyUploadBuffer(D3D12UploadBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->resource->Unmap(0, nullptr);
    buffer->resource->Release();
    delete buffer;
}

D3D12ReleaseHandlers& GetD3D12ReleaseHandlers()
{
    static D3D12ReleaseHandlers handlers;
    return handlers;
}

void D3D12FrameRecord::ReleaseLater(void* object, D3D12ReleaseKind kind)
{
    if (object != nullptr)
        releases.Push(object, kind);
}

void D3D12FrameRecord::Drain(D3D12FrameRecord& freeRecord)
{
    // Each pop returns its node to the pool before the push takes one, so the move normally needs
    // no new node. Upload buffers keep their used count here and are rewound by GetUploadBuffer.
    for (int kind : {0, 1})
        while (D3D12CpuViewHeap* heap = PopViewHeap(kind))
            freeRecord.PushViewHeap(kind, heap);
    while (D3D12UploadBuffer* buffer = PopUploadBuffer())
        freeRecord.PushUploadBuffer(buffer);
    DrainReleases();
}

void D3D12FrameRecord::DrainReleases()
{
    const D3D12ReleaseHandlers& handlers = GetD3D12ReleaseHandlers();
    void* object = nullptr;
    uint32_t kind = 0;
    while (releases.Pop(object, kind))
    {
        // An installed handler replaces the plain Release, so a handler for COM objects must
        // release the object itself. The range test keeps an unknown kind from indexing past the
        // table.
        if (kind < kD3D12ReleaseKindCount && handlers.handlers[kind] != nullptr)
            handlers.handlers[kind](object);
        else if (kind == kD3D12ReleaseComObject)
            static_cast<IUnknown*>(object)->Release();
    }
}

// Waits for nothing, so the GPU must be done with everything on the record before the call.
void D3D12FrameRecord::DestroyAll()
{
    DrainReleases();
    while (D3D12UploadBuffer* buffer = PopUploadBuffer())
        DestroyUploadBuffer(buffer);
    for (int kind : {0, 1})
        while (D3D12CpuViewHeap* heap = PopViewHeap(kind))
        {
            heap->heap->Release();
            delete heap;
        }
}

D3D12UploadBuffer* GetUploadBuffer(D3D12FrameRecord& freeRecord)
{
    D3D12UploadBuffer* buffer = freeRecord.PopUploadBuffer();
    if (buffer == nullptr)
        return CreateUploadBuffer(kD3D12UploadBufferSize);
    // The old contents may be overwritten, because Drain moves a buffer to the free record only
    // after its frame.
    buffer->used = 0;
    return buffer;
}

void RetireUploadBuffer(D3D12FrameRecord& frame, D3D12UploadBuffer* buffer)
{
    frame.PushUploadBuffer(buffer);
}

bool AllocateScratch(D3D12BlockAllocation& block, D3D12UploadAllocation& out, uint32_t size, uint32_t alignment)
{
    if (size > kD3D12ScratchBlockSize)
        return false;
    // Constant buffer views need addresses and sizes in steps of 256 bytes, so both are raised to
    // that: 300 bytes take 512, and 65400 bytes become a whole block of 65536.
    alignment = alignment < 256 ? 256 : alignment;
    size = static_cast<uint32_t>(AlignUp(size, 256));
    D3D12ScratchAllocator& allocator = GetScratchAllocator();
    auto describe = [&out](const D3D12BlockAllocation& from, uint64_t offset)
    {
        // The pointers are page bases, so offset 512 in block 3 starts at 3 * 65536 + 512 =
        // 197120.
        const uint64_t start = static_cast<uint64_t>(from.blockIndex) * kD3D12ScratchBlockSize + offset;
        out = {from.cpuPointer + start, from.gpuAddress + start, from.resource, start};
    };
    if (size == kD3D12ScratchBlockSize)
    {
        // A whole block by itself; the deferred free keeps it untouched until
        // the frame has completed.
        D3D12BlockAllocation whole;
        allocator.Allocate(whole);
        describe(whole, 0);
        allocator.Free(whole);
        return true;
    }
    // With 61440 bytes used, 4096 remain, so a request for 8192 gives the block up; the next test
    // relies on Free leaving it empty. The alignment must not exceed the block size, or the
    // subtraction could wrap.
    if (block.HoldsBlock() && kD3D12ScratchBlockSize - AlignUp(block.used, alignment) < size)
        allocator.Free(block);
    if (!block.HoldsBlock())
        allocator.Allocate(block);
    const uint64_t offset = AlignUp(block.used, alignment);
    describe(block, offset);
    block.used = static_cast<uint32_t>(offset + size);
    return true;
}

void CreateTemporaryUploadBuffer(D3D12FrameRecord& frame, D3D12UploadAllocation& out, uint32_t size)
{
    out = {};
    uint8_t* cpu = nullptr;
    ID3D12Resource* resource = CreateMappedUploadBuffer(size, cpu);
    if (resource == nullptr)
        return;
    // The frame's record takes over the reference at once; the caller gets borrowed pointers and
    // must not release the resource.
    frame.PushRelease(resource);
    out = {cpu, resource->GetGPUVirtualAddress(), resource, 0};
}

void AllocateUploadMemory(D3D12UploadOwner& owner, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord,
                          D3D12UploadAllocation& out, uint32_t size, uint32_t alignment)
{
    if (size > kD3D12UploadBufferSize)
    {
        CreateTemporaryUploadBuffer(frame, out, size);
        return;
    }
    if (AllocateScratch(owner.scratch, out, size, alignment))
        return;
    if (owner.current != nullptr)
    {
        owner.current->Allocate(out, size, alignment);
        if (out.cpu != nullptr)
            return;
    }
    // The previous buffer needs no hand-over, since it went on a frame's record when it was taken.
    owner.current = GetUploadBuffer(freeRecord);
    if (owner.current == nullptr)
    {
        out = {};
        return;
    }
    owner.current->used = 0;
    // Recorded now and not when full, so the owner must stop using the buffer before that frame is
    // drained.
    RetireUploadBuffer(frame, owner.current);
    owner.current->Allocate(out, size, alignment);
}

bool CreateStagingBuffer(D3D12StagingBuffer& owner, uint32_t size)
{
    // A size of 1 becomes 0x100000 and 0x100001 becomes 0x200000; the rounded size is stored even
    // when the buffer cannot be made.
    owner.size = (size + 0xFFFFF) & ~0xFFFFFu;
    owner.resource = CreateMappedUploadBuffer(owner.size, owner.cpu);
    owner.gpu = owner.resource != nullptr ? owner.resource->GetGPUVirtualAddress() : 0;
    return owner.resource != nullptr;
}
