#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/D3D12Fence.h"
#include "Runtime/GfxDevice/direct3d12/D3D12SubmissionQueue.h"
#include "Runtime/GfxDevice/direct3d12/D3D12UploadMemory.h"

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
