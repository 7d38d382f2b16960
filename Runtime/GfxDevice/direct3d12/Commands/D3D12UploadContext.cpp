/*
 * Sub-allocates upload memory from a mapped ring, records copies into one open copy list at a time
 * and submits that list to the copy queue followed by a fence signal. AllocateUpload tags a region
 * with the value after the last one signalled, and FlushCopies later signals for the list that
 * reads it; regions and lists are reused once the fence gets there. Record a region's copy before
 * asking for the next region, since one without a recorded copy can be handed out again.
 * D3D12UploadTarget routes the same operations here or to a command context.
 */
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12UploadContext.h"

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"

namespace
{
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    // The mask needs a power of two: 1000 at alignment 256 becomes 1255 with the low eight bits
    // cleared, so 1024. Zero is handled apart because the mask would then turn every value into 0.
    return alignment == 0 ? value : (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

D3D12UploadContext::D3D12UploadContext(D3D12Fence& copyFence, D3D12FrameRecord& releaseFrame)
    : m_CopyFence(copyFence), m_ReleaseFrame(releaseFrame)
{
    CreateStagingBuffer(m_Ring, kInitialRingSize);
    GetD3D12Device()->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_COPY, SORVI_IID(ID3D12CommandAllocator),
                                             reinterpret_cast<void**>(&m_Allocator));
}

D3D12UploadContext::~D3D12UploadContext()
{
    // The ring goes first: releasing it flushes, which moves an open list into m_Lists, so that
    // Recycle then finds all lists on the free stack.
    ReleaseRing(true);
    m_Lists.Recycle(~0ull);
    for (ID3D12GraphicsCommandList* list : m_Lists.GetFree())
        list->Release();
    if (m_Allocator != nullptr)
        m_Allocator->Release();
}

ID3D12GraphicsCommandList* D3D12UploadContext::GetCopyList()
{
    if (m_Current != nullptr)
        return m_Current;
    m_Current = m_Lists.Take();
    // A recycled list is closed and must be reset, while a newly created one is already recording.
    // The lists share one allocator, which permits a single recording list at a time; m_Current
    // keeps to that.
    if (m_Current != nullptr)
        m_Current->Reset(m_Allocator, nullptr);
    else
        GetD3D12Device()->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_COPY, m_Allocator, nullptr,
                                            SORVI_IID(ID3D12GraphicsCommandList), reinterpret_cast<void**>(&m_Current));
    return m_Current;
}

// A region whose copies were never recorded carries a value no flush has
// signalled; waiting for it would only time out, so the wait stops at the last
// value signalled.
void D3D12UploadContext::WaitForCopies(uint64_t value)
{
    const uint64_t signalled = m_CopyFence.GetLastValue();
    m_CopyFence.Wait(value < signalled ? value : signalled);
}

uint64_t D3D12UploadContext::FlushCopies()
{
    if (m_Current == nullptr)
        return m_CopyFence.GetLastValue();
    m_Current->Close();
    ID3D12CommandList* lists[1] = {m_Current};
    GetD3D12CopyQueue()->ExecuteCommandLists(1, lists);
    const uint64_t value = m_CopyFence.NextValue();
    // Queued behind the list, so the fence reaches the value only after its copies have run.
    m_CopyFence.Signal(GetD3D12CopyQueue(), value);
    m_Lists.Push(value, m_Current);
    m_Current = nullptr;
    return value;
}

void D3D12UploadContext::ReleaseRing(bool wait)
{
    FlushCopies();
    if (wait && !m_InFlight.empty())
        WaitForCopies(m_InFlight.back().fenceValue);
    m_InFlight.clear();
    if (m_Ring.resource == nullptr)
        return;
    m_Ring.resource->Unmap(0, nullptr);
    // Without a wait, submitted copies may still read the ring, so its release is left to the
    // frame record.
    if (wait)
        m_Ring.resource->Release();
    else
        m_ReleaseFrame.PushRelease(m_Ring.resource);
    m_Ring = {};
}

void D3D12UploadContext::FlushAfterCreation(bool uploaded, D3D12SubmissionQueue& queue)
{
    if (uploaded)
        queue.SetCopyFenceValue(FlushCopies());
}

D3D12UploadAllocation D3D12UploadContext::AllocateUpload(uint32_t size, uint32_t alignment)
{
    if (size > m_Ring.size || m_Ring.resource == nullptr)
    {
        ReleaseRing(false);
        CreateStagingBuffer(m_Ring, size);
    }
    uint64_t offset = 0;
    while (!m_InFlight.empty())
    {
        const uint64_t completed = m_CopyFence.GetCompletedValue();
        // Regions are stored in submission order with values that never decrease, so the completed
        // ones are always a prefix.
        size_t done = 0;
        while (done < m_InFlight.size() && m_InFlight[done].fenceValue <= completed)
            ++done;
        m_InFlight.erase(m_InFlight.begin(), m_InFlight.begin() + static_cast<std::ptrdiff_t>(done));
        m_Lists.Recycle(completed);
        if (m_InFlight.empty())
            break;
        const uint64_t oldest = m_InFlight.front().offset;
        const uint64_t end = m_InFlight.back().offset + m_InFlight.back().size;
        uint64_t candidate = AlignUp(end, alignment);
        // Oldest before end means the used part has not wrapped. With 4194304 bytes, oldest
        // 1048576 and end 4000000, a request for 300000 does not fit behind the end, but it fits
        // at 0 because 300000 <= 1048576. Once wrapped, only the gap between end and oldest is
        // free.
        if (oldest < end)
        {
            // Free space after the newest up to the ring's end, then from 0.
            if (candidate + size <= m_Ring.size)
            {
                offset = candidate;
                break;
            }
            candidate = 0;
        }
        if (candidate + size <= oldest)
        {
            offset = candidate;
            break;
        }
        const bool recorded = m_Current != nullptr;
        FlushCopies();
        if (!recorded && m_InFlight.front().fenceValue > m_CopyFence.GetLastValue())
        {
            // No copy was recorded from these regions: nothing will read them.
            while (!m_InFlight.empty() && m_InFlight.back().fenceValue > m_CopyFence.GetLastValue())
                m_InFlight.pop_back();
            continue;
        }
        // The ring is full of submitted work: wait for the oldest region, then let the loop
        // reclaim it and try again. A lost device gives the caller an empty allocation.
        WaitForCopies(m_InFlight.front().fenceValue);
        if (IsD3D12DeviceLost())
            return {};
    }
    m_InFlight.push_back({offset, size, m_CopyFence.GetLastValue() + 1});
    return {m_Ring.cpu + offset, m_Ring.gpu + offset, m_Ring.resource, offset};
}

D3D12UploadAllocation D3D12UploadTarget::AllocateUpload(uint32_t size, uint32_t alignment)
{
    if (m_Uploads != nullptr)
        return m_Uploads->AllocateUpload(size, alignment);
    D3D12UploadAllocation allocation;
    AllocateUploadMemory(m_Context->GetUploadOwner(), *m_Frame, *m_FreeRecord, allocation, size, alignment);
    return allocation;
}

void D3D12UploadTarget::CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION& destination, UINT x, UINT y, UINT z,
                                          const D3D12_TEXTURE_COPY_LOCATION& source, const D3D12_BOX* sourceBox)
{
    if (m_Uploads != nullptr)
    {
        m_Uploads->GetCopyList()->CopyTextureRegion(&destination, x, y, z, &source, sourceBox);
        return;
    }
    // Tracked before the copy is recorded, so that the state change precedes it in the list. The
    // copy-queue path above tracks no state.
    m_Context->TrackResourceState(destination.pResource, D3D12_RESOURCE_STATE_COPY_DEST);
    m_Context->GetCommandList()->CopyTextureRegion(&destination, x, y, z, &source, sourceBox);
}

void D3D12UploadTarget::CopyBufferRegion(D3D12_RESOURCE_STATES state, ID3D12Resource* destination,
                                         uint64_t destinationOffset, ID3D12Resource* source, uint64_t sourceOffset,
                                         uint64_t bytes)
{
    if (m_Uploads != nullptr)
    {
        m_Uploads->GetCopyList()->CopyBufferRegion(destination, destinationOffset, source, sourceOffset, bytes);
        return;
    }
    // The caller must pass the state the buffer is really in at this point, since it is both the
    // start of the first transition and the end of the second.
    m_Context->Transition(destination, state, D3D12_RESOURCE_STATE_COPY_DEST);
    m_Context->GetCommandList()->CopyBufferRegion(destination, destinationOffset, source, sourceOffset, bytes);
    m_Context->Transition(destination, D3D12_RESOURCE_STATE_COPY_DEST, state);
}
