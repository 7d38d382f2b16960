#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Jobs/CommandRingBuffer.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12CommandContext.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12Fence.h"

class GfxDevice;
class RefCounted;

// What the queue presents: a swap chain.
class D3D12PresentTarget
{
public:
    virtual void Present() = 0;

protected:
    ~D3D12PresentTarget() = default;
};

// Items that come back once the fence value they were pushed with has
// completed (the fix-up contexts here, the copy lists of the upload context).
template <class T> class FenceRecycler
{
public:
    void Push(uint64_t value, T* item) { m_Pending.emplace_back(value, item); }
    // Moves every item whose value has completed onto the free stack; all
    // ones moves everything.
    void Recycle(uint64_t completed)
    {
        size_t done = 0;
        while (done < m_Pending.size() && m_Pending[done].first <= completed)
            m_Free.push_back(m_Pending[done++].second);
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<std::ptrdiff_t>(done));
    }
    // A free item, or null (the caller makes one).
    T* Take()
    {
        if (m_Free.empty())
            return nullptr;
        T* item = m_Free.back();
        m_Free.pop_back();
        return item;
    }
    std::vector<T*>& GetFree() { return m_Free; }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    std::vector<T*> m_Free;
    std::vector<std::pair<uint64_t, T*>> m_Pending;
};

// Commands of the submission thread's ring.
enum D3D12SubmissionCommand : uint32_t
{
    kD3D12CommandWaitForJobs = 10001,
    kD3D12CommandExecuteContexts = 10002,
    kD3D12CommandExecuteWithStates = 10003,
    kD3D12CommandReleaseObject = 10004,
    kD3D12CommandPresent = 10005,
    kD3D12CommandNothing = 10006,
    kD3D12CommandReturnContextDevice = 10007,
    kD3D12CommandSignalFence = 10008,
    kD3D12CommandSetCopyFenceValue = 10009,
    kD3D12CommandUpdateTileMappings = 10010,
    kD3D12CommandUnmapTileRegion = 10011,
    kD3D12CommandQuit = 10012,
};

// Every command list reaches the direct queue through this queue: at once on
// the calling thread, or on the "D3D12 Submission Thread" in ring order. It
// keeps the device-wide resource states and inserts, at submission, the
// barriers that take each resource from its state to the state a context
// first needed. Once the device is lost, submissions and signals return at
// once.
class D3D12SubmissionQueue
{
public:
    D3D12SubmissionQueue(bool threaded, D3D12Fence* frameFence, D3D12Fence* copyFence);
    ~D3D12SubmissionQueue();
    D3D12SubmissionQueue(const D3D12SubmissionQueue&) = delete;
    D3D12SubmissionQueue& operator=(const D3D12SubmissionQueue&) = delete;

    bool IsThreaded() const { return m_Threaded; }
    Thread& GetThread() { return m_Thread; }

    void ExecuteContexts(uint64_t frameFenceValue, D3D12CommandContext* const* contexts, uint32_t count);
    // One recorded list with the states its resources go from and to.
    struct StateEntry
    {
        ID3D12Resource* resource;
        uint32_t before;
        uint32_t after;
    };
    void ExecuteWithStates(uint64_t frameFenceValue, ID3D12CommandList* list, const StateEntry* entries,
                           uint32_t count);
    // Threaded: the thread waits and the caller's handle is emptied at once.
    void WaitForJobs(JobGroupHandle& jobs);
    void SignalFence(uint64_t value);
    void SetCopyFenceValue(uint64_t value);
    // Drops one reference of the object in submission order.
    void ReleaseOnQueue(RefCounted* object);
    // Presents after everything submitted before, then recycles the fix-up
    // contexts whose frames have completed. The two words are carried along
    // but not read.
    void PresentOnQueue(D3D12PresentTarget* target, uint32_t word0, uint32_t word1);
    // Hands a graphics-job context device back to its owner (through the
    // handler below) once everything it recorded has been submitted.
    using ContextDeviceReturn = void (*)(void* owner, GfxDevice* contextDevice);
    void SetContextDeviceReturn(ContextDeviceReturn handler, void* owner);
    void FinishContextOnQueue(GfxDevice* contextDevice);
    // The direct queue's call of that name with these regions and ranges.
    void UpdateTileMappings(ID3D12Resource* resource, uint32_t regionCount,
                            const D3D12_TILED_RESOURCE_COORDINATE* coordinates, const D3D12_TILE_REGION_SIZE* sizes,
                            ID3D12Heap* heap, uint32_t rangeCount, const D3D12_TILE_RANGE_FLAGS* rangeFlags,
                            const uint32_t* heapRangeOffsets, const uint32_t* rangeTileCounts,
                            D3D12_TILE_MAPPING_FLAGS flags);
    // Maps one region to no heap.
    void UnmapTileRegion(ID3D12Resource* resource, const D3D12_TILED_RESOURCE_COORDINATE& coordinate,
                         const D3D12_TILE_REGION_SIZE& size);
    // The queue that receives the work; the device's direct queue unless
    // another was given.
    void UseDirectQueue(ID3D12CommandQueue* queue) { m_DirectQueue = queue; }

    // Appends a command the thread ignores (10006, or an id it does not know).
    void AppendInert(uint32_t id);
    // Ends the thread after everything appended before and waits for it.
    void Quit();

    void RegisterResourceState(ID3D12Resource* resource, D3D12_RESOURCE_STATES state);
    void EraseResourceState(ID3D12Resource* resource);
    // False for a resource that is not registered.
    bool GetResourceState(ID3D12Resource* resource, uint16_t& state);

    uint64_t GetPendingCopyFenceValue() const { return m_PendingCopyFenceValue; }
    // How many lists the last ExecuteCommandLists call carried.
    uint32_t GetLastListCount() const { return m_LastListCount; }

private:
    static void* ThreadMain(void* self);
    bool DecodeCommand();
    void RunExecuteContexts(uint64_t value, D3D12CommandContext* const* contexts, uint32_t count);
    void RunExecuteWithStates(uint64_t value, ID3D12CommandList* list, const StateEntry* entries, uint32_t count);
    D3D12CommandContext* TakeFixUpContext();
    D3D12CommandContext* FixUpContext(D3D12CommandContext& context, D3D12CommandContext* carrier);
    void SignalFrameFence(uint64_t value);
    void RunPresent(D3D12PresentTarget* target);
    void RunReturnContextDevice(GfxDevice* contextDevice);
    void RunUpdateTileMappings(ID3D12Resource* resource, uint32_t regionCount,
                               const D3D12_TILED_RESOURCE_COORDINATE* coordinates, const D3D12_TILE_REGION_SIZE* sizes,
                               ID3D12Heap* heap, uint32_t rangeCount, const D3D12_TILE_RANGE_FLAGS* rangeFlags,
                               const uint32_t* heapRangeOffsets, const uint32_t* rangeTileCounts,
                               D3D12_TILE_MAPPING_FLAGS flags);
    void RunUnmapTileRegion(ID3D12Resource* resource, const D3D12_TILED_RESOURCE_COORDINATE& coordinate,
                            const D3D12_TILE_REGION_SIZE& size);
    bool DecodeTileMappings();
    template <typename T> void WriteArray(const T* items, uint32_t count);
    template <typename T> const T* ReadArray(uint32_t count);
    ID3D12CommandQueue* GetDirect();
    std::unique_lock<std::mutex> LockStates();

    bool m_Threaded;
    CommandRingBuffer* m_Ring = nullptr;
    Thread m_Thread;
    bool m_Quit = false;
    D3D12Fence* m_FrameFence;
    D3D12Fence* m_CopyFence;
    uint64_t m_PendingCopyFenceValue = 0;
    FenceRecycler<D3D12CommandContext> m_FixUps;
    std::unordered_map<ID3D12Resource*, uint16_t> m_States;
    std::mutex m_StatesLock;
    std::vector<D3D12_RESOURCE_BARRIER> m_Barriers;
    uint32_t m_LastListCount = 0;
    ID3D12CommandQueue* m_DirectQueue = nullptr;
    ContextDeviceReturn m_ContextDeviceReturn = nullptr;
    void* m_ContextDeviceOwner = nullptr;
};
