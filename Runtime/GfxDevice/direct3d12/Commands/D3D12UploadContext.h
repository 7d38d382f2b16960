#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Commands/D3D12CommandContext.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12Fence.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12SubmissionQueue.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12UploadMemory.h"

// Uploads through the copy queue: a mapped upload ring (4 MiB at first) whose
// regions are handed out in order and reused once the copy fence has passed
// them, and copy command lists recorded and submitted on demand. The direct
// queue waits for the copy fence before the next rendering work. Used only by
// the thread that owns the device.
class D3D12UploadContext
{
public:
    static constexpr uint32_t kInitialRingSize = 4194304;

    D3D12UploadContext(D3D12Fence& copyFence, D3D12FrameRecord& releaseFrame);
    ~D3D12UploadContext();
    D3D12UploadContext(const D3D12UploadContext&) = delete;
    D3D12UploadContext& operator=(const D3D12UploadContext&) = delete;

    D3D12UploadAllocation AllocateUpload(uint32_t size, uint32_t alignment);
    ID3D12GraphicsCommandList* GetCopyList();
    // The new copy-fence value, or the current one when nothing was recorded.
    uint64_t FlushCopies();
    void ReleaseRing(bool wait);
    void FlushAfterCreation(bool uploaded, D3D12SubmissionQueue& queue);

    uint32_t GetRingSize() const { return m_Ring.size; }
    ID3D12Resource* GetRingResource() const { return m_Ring.resource; }
    size_t GetInFlightCount() const { return m_InFlight.size(); }

private:
    struct InFlight
    {
        uint64_t offset;
        uint64_t size;
        uint64_t fenceValue;
    };

    void WaitForCopies(uint64_t value);

    D3D12Fence& m_CopyFence;
    D3D12FrameRecord& m_ReleaseFrame;
    D3D12StagingBuffer m_Ring;
    std::vector<InFlight> m_InFlight;
    ID3D12CommandAllocator* m_Allocator = nullptr;
    FenceRecycler<ID3D12GraphicsCommandList> m_Lists;
    ID3D12GraphicsCommandList* m_Current = nullptr;
};

// Where an upload is recorded: on the copy queue through the upload context
// (the thread that owns the device, for a new resource), or on the calling
// thread's command context, whose upload memory belongs to its frame.
class D3D12UploadTarget
{
public:
    explicit D3D12UploadTarget(D3D12UploadContext& uploads) : m_Uploads(&uploads) {}
    D3D12UploadTarget(D3D12CommandContext& context, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord)
        : m_Context(&context), m_Frame(&frame), m_FreeRecord(&freeRecord)
    {
    }

    bool UsesCopyQueue() const { return m_Uploads != nullptr; }
    D3D12UploadAllocation AllocateUpload(uint32_t size, uint32_t alignment);
    // On a context the destination is tracked into the copy-destination state.
    void CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION& destination, UINT x, UINT y, UINT z,
                           const D3D12_TEXTURE_COPY_LOCATION& source, const D3D12_BOX* sourceBox);
    // On a context the destination goes from the given state to the
    // copy-destination state for the copy and back again.
    void CopyBufferRegion(D3D12_RESOURCE_STATES state, ID3D12Resource* destination, uint64_t destinationOffset,
                          ID3D12Resource* source, uint64_t sourceOffset, uint64_t bytes);

private:
    D3D12UploadContext* m_Uploads = nullptr;
    D3D12CommandContext* m_Context = nullptr;
    D3D12FrameRecord* m_Frame = nullptr;
    D3D12FrameRecord* m_FreeRecord = nullptr;
};
