/*
 * Records direct command lists and tracks, per context, the state a resource is first needed in
 * and the state it is left in. GetCommandList marks an idle context as recording, Close ends the
 * list, and Reset makes a closed context idle again with its states and bindings forgotten. The
 * graphics context adds shader-visible descriptors, cut from blocks of the descriptor allocators,
 * and CPU view heaps, which move from the free record to the record of the frame that uses them.
 */
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12CommandContext.h"

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"

D3D12_RESOURCE_BARRIER MakeTransitionBarrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                             D3D12_RESOURCE_STATES after, UINT subresource)
{
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = resource;
    barrier.Transition.Subresource = subresource;
    barrier.Transition.StateBefore = before;
    barrier.Transition.StateAfter = after;
    return barrier;
}

D3D12CommandContext::D3D12CommandContext()
{
    ID3D12Device* device = GetD3D12Device();
    // A failure here leaves m_List null, which is what IsValid reports.
    if (FAILED(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, SORVI_IID(ID3D12CommandAllocator),
                                              reinterpret_cast<void**>(&m_Allocator))))
        return;
    // Direct3D 12 creates a list already open for recording, so a new context starts idle and
    // needs no Reset before its first use.
    device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_Allocator, nullptr,
                              SORVI_IID(ID3D12GraphicsCommandList), reinterpret_cast<void**>(&m_List));
}

D3D12CommandContext::~D3D12CommandContext()
{
    if (m_Upload.scratch.HoldsBlock())
        GetScratchAllocator().Free(m_Upload.scratch);
    if (m_List != nullptr)
        m_List->Release();
    if (m_Allocator != nullptr)
        m_Allocator->Release();
}

ID3D12GraphicsCommandList* D3D12CommandContext::GetCommandList()
{
    // Only an idle context changes state. A closed one stays closed, so submission can fetch the
    // list after Close without marking it as recording again.
    if (m_State == kIdle)
        m_State = kRecording;
    return m_List;
}

void D3D12CommandContext::Close()
{
    m_List->Close();
    m_State = kClosed;
}

void D3D12CommandContext::Reset()
{
    // A context that was never closed still has an open list, and resetting its allocator under it
    // is not allowed. The caller must also know that the GPU has finished the list, as nothing
    // here waits for it.
    if (m_State != kClosed)
        return;
    // The allocator's memory is reclaimed first, then the list is reopened on it.
    m_Allocator->Reset();
    m_List->Reset(m_Allocator, nullptr);
    m_States.clear();
    // This call is virtual, so a graphics context drops its view heaps and applied state here too.
    ResetBindings();
    m_State = kIdle;
}

void D3D12CommandContext::RecordBarriers(const D3D12_RESOURCE_BARRIER* barriers, uint32_t count)
{
    if (count == 0)
        return;
    GetCommandList()->ResourceBarrier(count, barriers);
    m_RecordedBarriers += static_cast<int>(count);
}

bool D3D12CommandContext::Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                     D3D12_RESOURCE_STATES after, UINT subresource)
{
    // Direct3D 12 rejects a transition whose two states are equal.
    if (before == after)
        return false;
    const D3D12_RESOURCE_BARRIER barrier = MakeTransitionBarrier(resource, before, after, subresource);
    RecordBarriers(&barrier, 1);
    return true;
}

// Returns true only when a transition is needed, and sets before only then. A resource used as
// copy destination (0x400) and then as pixel shader resource (0x80) gives false on the first call,
// storing 0x400 as first and current. The second call gives true with before = 0x400 and leaves
// first at 0x400, current at 0x80. States are kept in 16 bits, so a tracked state has to fit in
// them.
bool D3D12CommandContext::ChangeState(ID3D12Resource* resource, D3D12_RESOURCE_STATES state,
                                      D3D12_RESOURCE_STATES& before)
{
    const uint16_t wanted = static_cast<uint16_t>(state);
    auto found = m_States.find(resource);
    if (found == m_States.end())
    {
        m_States.emplace(resource, TrackedState{wanted, wanted});
        return false;
    }
    if (found->second.current == wanted)
        return false;
    before = static_cast<D3D12_RESOURCE_STATES>(found->second.current);
    found->second.current = wanted;
    return true;
}

void D3D12CommandContext::TrackResourceState(ID3D12Resource* resource, D3D12_RESOURCE_STATES state)
{
    D3D12_RESOURCE_STATES before = D3D12_RESOURCE_STATE_COMMON;
    if (ChangeState(resource, state, before))
        Transition(resource, before, state);
}

void D3D12CommandContext::TrackResourceStateDeferred(ID3D12Resource* resource, D3D12_RESOURCE_STATES state,
                                                     std::vector<D3D12_RESOURCE_BARRIER>& barriers)
{
    D3D12_RESOURCE_STATES before = D3D12_RESOURCE_STATE_COMMON;
    // The tracked state changes at once, though the barrier is only in the caller's list. The
    // caller has to record that list before any command that relies on the new state.
    if (ChangeState(resource, state, before))
        barriers.push_back(MakeTransitionBarrier(resource, before, state));
}

D3D12GraphicsContext::~D3D12GraphicsContext()
{
    // The allocator can be gone before the context is, and then there is nothing to give the block
    // back to.
    if (m_ViewBlock.HoldsBlock() && GetDescriptorAllocator(0) != nullptr)
        GetDescriptorAllocator(0)->Free(m_ViewBlock);
    if (m_SamplerBlock.HoldsBlock() && GetDescriptorAllocator(1) != nullptr)
        GetDescriptorAllocator(1)->Free(m_SamplerBlock);
}

void D3D12GraphicsContext::ResetBindings()
{
    D3D12CommandContext::ResetBindings();
    m_ViewHeaps[0] = m_ViewHeaps[1] = nullptr;
    m_Applied = AppliedState();
}

bool D3D12GraphicsContext::TakeDescriptors(int type, uint32_t count, D3D12_CPU_DESCRIPTOR_HANDLE& cpu,
                                           D3D12_GPU_DESCRIPTOR_HANDLE& gpu)
{
    D3D12BlockAllocation& block = type == 0 ? m_ViewBlock : m_SamplerBlock;
    D3D12DescriptorHeapAllocator* allocator = GetDescriptorAllocator(type);
    if (allocator == nullptr)
        return false;
    // The descriptors must be contiguous, so a request never spans two blocks. With 256 per block
    // and 250 used, a request for 10 takes a new block and leaves the last 6 unused.
    if (!block.HoldsBlock() || block.used + count > block.perBlock)
    {
        // The full block lives until the GPU has finished this frame.
        if (block.HoldsBlock())
            allocator->Free(block);
        // Cleared first, so that a failed Allocate leaves a block that holds nothing and the next
        // call tries again.
        block = D3D12BlockAllocation();
        allocator->Allocate(block);
        // A count larger than a whole block fails, but the new block stays and serves later,
        // smaller requests.
        if (!block.HoldsBlock() || count > block.perBlock)
            return false;
    }
    cpu = GetBlockCpuHandle(block, block.used);
    gpu = GetBlockGpuHandle(block, block.used);
    block.used += count;
    return true;
}

D3D12CpuViewHeap* D3D12GraphicsContext::GetViewHeap(int kind, uint32_t count, D3D12FrameRecord& frame,
                                                    D3D12FrameRecord& freeRecord)
{
    D3D12CpuViewHeap* current = m_ViewHeaps[kind];
    if (current != nullptr && current->capacity - current->used >= count)
        return current;
    current = freeRecord.PopViewHeap(kind);
    if (current == nullptr)
    {
        const D3D12_DESCRIPTOR_HEAP_TYPE type =
            kind == 0 ? D3D12_DESCRIPTOR_HEAP_TYPE_RTV : D3D12_DESCRIPTOR_HEAP_TYPE_DSV;
        current = new D3D12CpuViewHeap();
        current->capacity = kind == 0 ? 512 : 128;
        const D3D12_DESCRIPTOR_HEAP_DESC desc = {type, current->capacity, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        if (FAILED(GetD3D12Device()->CreateDescriptorHeap(&desc, SORVI_IID(ID3D12DescriptorHeap),
                                                          reinterpret_cast<void**>(&current->heap))))
        {
            delete current;
            return nullptr;
        }
        current->increment = g_D3D12DescriptorIncrements[type];
        current->heap->GetCPUDescriptorHandleForHeapStart(&current->cpuStart);
    }
    // A heap from the free record still counts the views of its earlier use; these are dropped
    // before it is filled again.
    current->Reset();
    m_ViewHeaps[kind] = current;
    // The frame gets the heap when it is taken, not when it is full, so switching to another heap
    // later needs no further bookkeeping.
    frame.PushViewHeap(kind, current);
    return current;
}

D3D12CpuViewHeap* D3D12GraphicsContext::GetRenderTargetViewHeap(uint32_t count, D3D12FrameRecord& frame,
                                                                D3D12FrameRecord& freeRecord)
{
    return GetViewHeap(0, count, frame, freeRecord);
}

D3D12CpuViewHeap* D3D12GraphicsContext::GetDepthStencilViewHeap(uint32_t count, D3D12FrameRecord& frame,
                                                                D3D12FrameRecord& freeRecord)
{
    return GetViewHeap(1, count, frame, freeRecord);
}
