#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Memory/D3D12UploadMemory.h"

// One command allocator with its direct command list and what goes with them.
// Resource states are tracked per context without knowing the state a
// resource will be in when the list runs: the first use records the state it
// needs and emits no barrier; later changes emit transitions. Submission
// reconciles the first states with the device-wide states (the submission
// queue), so contexts can be recorded in parallel.
class D3D12CommandContext
{
public:
    enum State
    {
        kIdle = 0,
        kRecording = 1,
        kClosed = 2,
    };
    struct TrackedState
    {
        uint16_t first;
        uint16_t current;
    };

    D3D12CommandContext();
    virtual ~D3D12CommandContext();
    D3D12CommandContext(const D3D12CommandContext&) = delete;
    D3D12CommandContext& operator=(const D3D12CommandContext&) = delete;

    virtual bool IsPlainContext() const { return true; }
    virtual void ResetBindings() { m_Upload.current = nullptr; }

    ID3D12GraphicsCommandList* GetCommandList();
    void Close();
    // Only a closed context is reset; any other is left as it is.
    void Reset();
    bool Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after,
                    UINT subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
    void TrackResourceState(ID3D12Resource* resource, D3D12_RESOURCE_STATES state);
    // The same, appending a needed transition to the list instead.
    void TrackResourceStateDeferred(ID3D12Resource* resource, D3D12_RESOURCE_STATES state,
                                    std::vector<D3D12_RESOURCE_BARRIER>& barriers);
    // Records a list of barriers with one call.
    void RecordBarriers(const D3D12_RESOURCE_BARRIER* barriers, uint32_t count);

    int GetState() const { return m_State; }
    const std::unordered_map<ID3D12Resource*, TrackedState>& GetTrackedStates() const { return m_States; }
    D3D12UploadOwner& GetUploadOwner() { return m_Upload; }
    // Transition barriers recorded since creation.
    int GetRecordedBarrierCount() const { return m_RecordedBarriers; }
    bool IsValid() const { return m_List != nullptr; }

private:
    bool ChangeState(ID3D12Resource* resource, D3D12_RESOURCE_STATES state, D3D12_RESOURCE_STATES& before);

    ID3D12CommandAllocator* m_Allocator = nullptr;
    ID3D12GraphicsCommandList* m_List = nullptr;
    int m_State = kIdle;
    std::unordered_map<ID3D12Resource*, TrackedState> m_States;
    D3D12UploadOwner m_Upload;
    int m_RecordedBarriers = 0;
};

D3D12_RESOURCE_BARRIER MakeTransitionBarrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                             D3D12_RESOURCE_STATES after,
                                             UINT subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);

// The device's recording context: descriptor blocks of its own and the view
// heaps it makes render-target and depth-stencil views in.
class D3D12GraphicsContext final : public D3D12CommandContext
{
public:
    ~D3D12GraphicsContext() override;

    bool IsPlainContext() const override { return false; }
    // Also forgets the current view heaps: each stays on the list of the frame
    // it was taken in, so a later recording takes its own.
    void ResetBindings() override;

    // The current heap when it has room for count more views; otherwise one
    // from the free record (or a new one), which the frame keeps until its
    // fence has passed.
    D3D12CpuViewHeap* GetRenderTargetViewHeap(uint32_t count, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord);
    D3D12CpuViewHeap* GetDepthStencilViewHeap(uint32_t count, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord);

    D3D12BlockAllocation& GetViewBlock() { return m_ViewBlock; }
    D3D12BlockAllocation& GetSamplerBlock() { return m_SamplerBlock; }

    // What the last draw applied on this context's list; a new recording
    // (ResetBindings) starts with nothing applied.
    struct AppliedState
    {
        ID3D12DescriptorHeap* heaps[2] = {};
        ID3D12RootSignature* rootSignature = nullptr;
        ID3D12PipelineState* pipeline = nullptr;
        int32_t topology = -1;
        D3D12_VIEWPORT viewport = {};
        D3D12_RECT scissor = {};
        int32_t stencilRef = -1;
        // The descriptors last written for each stage's tables.
        std::vector<uint64_t> tables[10];
        D3D12_GPU_DESCRIPTOR_HANDLE tableHandles[10] = {};
        D3D12_VERTEX_BUFFER_VIEW streams[8] = {};
        uint32_t streamCount = 0;
        D3D12_INDEX_BUFFER_VIEW index = {};
        bool targets = false;
    };
    AppliedState& GetApplied() { return m_Applied; }
    // Whatever binds its own heaps, root signature, pipeline or targets on
    // the list behind the draws' back calls this, so that the next draw sets
    // all of its state again.
    void ForgetAppliedState() { m_Applied = AppliedState(); }
    // count contiguous descriptors of the view (0) or sampler (1) block,
    // taking a new block when the current one is full; false when none.
    bool TakeDescriptors(int type, uint32_t count, D3D12_CPU_DESCRIPTOR_HANDLE& cpu, D3D12_GPU_DESCRIPTOR_HANDLE& gpu);

private:
    D3D12CpuViewHeap* GetViewHeap(int kind, uint32_t count, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord);

    D3D12BlockAllocation m_ViewBlock;
    D3D12BlockAllocation m_SamplerBlock;
    D3D12CpuViewHeap* m_ViewHeaps[2] = {};
    AppliedState m_Applied;
};
