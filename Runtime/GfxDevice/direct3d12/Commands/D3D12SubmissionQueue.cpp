/*
 * Hands work to the direct queue in call order, either at once on the caller or, when threaded,
 * through a ring buffer that one submission thread drains. The public methods write a command id
 * and its arguments, and DecodeCommand reads them back in the same order and runs the matching
 * step. Executing compares the states a list expects with the device-wide states in m_States,
 * records the missing transitions, and stores the states the list leaves behind. Transitions that
 * need a list of their own go into fix-up contexts, which are kept under the submission's fence
 * value and reused once the frame fence has passed it. Once the device is lost, executions, frame
 * fence signals, presents and tile mappings are skipped, while releases and context returns still
 * run.
 */
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12SubmissionQueue.h"

#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"

namespace
{
constexpr size_t kRingSize = 65536;
} // namespace

D3D12SubmissionQueue::D3D12SubmissionQueue(bool threaded, D3D12Fence* frameFence, D3D12Fence* copyFence)
    : m_Threaded(threaded), m_FrameFence(frameFence), m_CopyFence(copyFence)
{
    m_Barriers.reserve(512);
    if (!m_Threaded)
        return;
    // The ring has to exist before the thread starts, as the thread reads from it at once.
    m_Ring = new CommandRingBuffer(CommandRingBuffer::kModeThreaded, kRingSize, kMemGfxDevice);
    m_Thread.SetName("D3D12 Submission Thread");
    m_Thread.Run(&ThreadMain, this);
}

D3D12SubmissionQueue::~D3D12SubmissionQueue()
{
    if (m_Threaded)
    {
        // Quit returns only after the thread has drained the ring and exited; deleting the ring
        // earlier would pull it from under the reader.
        Quit();
        delete m_Ring;
    }
    // The highest possible value counts every pending submission as completed, so all fix-up
    // contexts land on the free list and are deleted below. The GPU must have finished with them
    // by now.
    m_FixUps.Recycle(~0ull);
    for (D3D12CommandContext* context : m_FixUps.GetFree())
        delete context;
}

void* D3D12SubmissionQueue::ThreadMain(void* self)
{
    D3D12SubmissionQueue* queue = static_cast<D3D12SubmissionQueue*>(self);
    while (queue->DecodeCommand())
    {
    }
    return nullptr;
}

// Reads one command and returns false only for the quit command, which ends the thread's loop.
// Each case must read exactly the types its writer wrote, in that order; otherwise the next id is
// read from the middle of the arguments.
bool D3D12SubmissionQueue::DecodeCommand()
{
    uint32_t id = 0;
    m_Ring->ReadValueType(id);
    switch (id)
    {
    case kD3D12CommandExecuteContexts:
    {
        uint64_t value = 0;
        uint32_t count = 0;
        m_Ring->ReadValueType(value);
        m_Ring->ReadValueType(count);
        // The pointers are copied out so that the ring space is released before the slow
        // execution, and writers can go on meanwhile.
        std::vector<D3D12CommandContext*> contexts(count);
        for (D3D12CommandContext*& context : contexts)
            m_Ring->ReadValueType(context);
        m_Ring->ReleaseReads();
        RunExecuteContexts(value, contexts.data(), count);
        return true;
    }
    case kD3D12CommandExecuteWithStates:
    {
        uint64_t value = 0;
        ID3D12CommandList* list = nullptr;
        uint32_t count = 0;
        m_Ring->ReadValueType(value);
        m_Ring->ReadValueType(list);
        m_Ring->ReadValueType(count);
        std::vector<StateEntry> entries(count);
        for (StateEntry& entry : entries)
            m_Ring->ReadValueType(entry);
        m_Ring->ReleaseReads();
        RunExecuteWithStates(value, list, entries.data(), count);
        return true;
    }
    case kD3D12CommandWaitForJobs:
    {
        JobGroupHandle jobs;
        m_Ring->ReadValueType(jobs);
        m_Ring->ReleaseReads();
        // Commands queued behind this one are held back until the jobs are done, so a later
        // execution can rely on what they recorded.
        if (!jobs.IsEmpty())
            WaitForJobGroup(jobs);
        return true;
    }
    case kD3D12CommandSignalFence:
    case kD3D12CommandSetCopyFenceValue:
    {
        uint64_t value = 0;
        m_Ring->ReadValueType(value);
        m_Ring->ReleaseReads();
        // The two commands carry the same argument and share the reading. The copy fence value is
        // only stored here; the next execution of contexts waits for it.
        if (id == kD3D12CommandSignalFence)
            SignalFrameFence(value);
        else
            m_PendingCopyFenceValue = value;
        return true;
    }
    case kD3D12CommandReleaseObject:
    {
        RefCounted* object = nullptr;
        m_Ring->ReadValueType(object);
        m_Ring->ReleaseReads();
        // The ring carries a plain pointer, so this drops the reference that the caller of
        // ReleaseOnQueue gave up.
        object->Release();
        return true;
    }
    case kD3D12CommandPresent:
    {
        D3D12PresentTarget* target = nullptr;
        // The two words are read only to move past them; presenting does not use them.
        uint32_t words[2];
        m_Ring->ReadValueType(target);
        m_Ring->ReadValueType(words);
        m_Ring->ReleaseReads();
        RunPresent(target);
        return true;
    }
    case kD3D12CommandReturnContextDevice:
    {
        GfxDevice* contextDevice = nullptr;
        m_Ring->ReadValueType(contextDevice);
        m_Ring->ReleaseReads();
        RunReturnContextDevice(contextDevice);
        return true;
    }
    case kD3D12CommandUpdateTileMappings:
        // Releases its reads itself, and later than the other cases, since it uses the arrays
        // while they are still in the ring.
        return DecodeTileMappings();
    case kD3D12CommandUnmapTileRegion:
    {
        ID3D12Resource* resource = nullptr;
        D3D12_TILED_RESOURCE_COORDINATE coordinate;
        D3D12_TILE_REGION_SIZE size;
        m_Ring->ReadValueType(resource);
        m_Ring->ReadValueType(coordinate);
        m_Ring->ReadValueType(size);
        m_Ring->ReleaseReads();
        RunUnmapTileRegion(resource, coordinate, size);
        return true;
    }
    case kD3D12CommandNothing:
    {
        uint32_t words[2];
        m_Ring->ReadValueType(words);
        m_Ring->ReleaseReads();
        return true;
    }
    case kD3D12CommandQuit:
        m_Ring->ReleaseReads();
        return false;
    // Works only for an id written without arguments, since anything behind it would be taken for
    // the next id.
    default:
        // An id this thread does not know is consumed and ignored.
        m_Ring->ReleaseReads();
        return true;
    }
}

// Copies the items as one aligned block. ReadArray must be called with the same type and count so
// that size and padding match. A count of zero writes nothing, and ReadArray then gives null
// without touching the ring.
template <typename T> void D3D12SubmissionQueue::WriteArray(const T* items, uint32_t count)
{
    if (count != 0)
        memcpy(m_Ring->GetWriteDataPointer(sizeof(T) * count, alignof(T)), items, sizeof(T) * count);
}

// The pointer leads into the ring itself and holds only until ReleaseReads.
template <typename T> const T* D3D12SubmissionQueue::ReadArray(uint32_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<const T*>(m_Ring->GetReadDataPointer(sizeof(T) * count, alignof(T)));
}

bool D3D12SubmissionQueue::DecodeTileMappings()
{
    ID3D12Resource* resource = nullptr;
    ID3D12Heap* heap = nullptr;
    uint32_t regionCount = 0;
    uint32_t rangeCount = 0;
    uint32_t flags = 0;
    m_Ring->ReadValueType(resource);
    m_Ring->ReadValueType(regionCount);
    const D3D12_TILED_RESOURCE_COORDINATE* coordinates = ReadArray<D3D12_TILED_RESOURCE_COORDINATE>(regionCount);
    const D3D12_TILE_REGION_SIZE* sizes = ReadArray<D3D12_TILE_REGION_SIZE>(regionCount);
    m_Ring->ReadValueType(heap);
    m_Ring->ReadValueType(rangeCount);
    const D3D12_TILE_RANGE_FLAGS* rangeFlags = ReadArray<D3D12_TILE_RANGE_FLAGS>(rangeCount);
    const uint32_t* offsets = ReadArray<uint32_t>(rangeCount);
    const uint32_t* tileCounts = ReadArray<uint32_t>(rangeCount);
    m_Ring->ReadValueType(flags);
    // The arrays are read in place: the space is released after the call.
    RunUpdateTileMappings(resource, regionCount, coordinates, sizes, heap, rangeCount, rangeFlags, offsets, tileCounts,
                          static_cast<D3D12_TILE_MAPPING_FLAGS>(flags));
    m_Ring->ReleaseReads();
    return true;
}

void D3D12SubmissionQueue::ExecuteContexts(uint64_t value, D3D12CommandContext* const* contexts, uint32_t count)
{
    // Execution starts from contexts[0], so an empty submission must stop here.
    if (count == 0)
        return;
    if (!m_Threaded)
    {
        RunExecuteContexts(value, contexts, count);
        return;
    }
    // Nothing is handed to the thread until SubmitWrites, so the id and all its arguments arrive
    // together. The contexts themselves are not copied: the thread closes them later, so the
    // caller must leave them alone from here on.
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandExecuteContexts));
    m_Ring->WriteValueType(value);
    m_Ring->WriteValueType(count);
    for (uint32_t i = 0; i < count; ++i)
        m_Ring->WriteValueType(contexts[i]);
    m_Ring->SubmitWrites();
}

// For a list whose states the caller tracked itself: each entry names the state the list expects
// and the one it leaves. Without entries the list is still executed.
void D3D12SubmissionQueue::ExecuteWithStates(uint64_t value, ID3D12CommandList* list, const StateEntry* entries,
                                             uint32_t count)
{
    if (!m_Threaded)
    {
        RunExecuteWithStates(value, list, entries, count);
        return;
    }
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandExecuteWithStates));
    m_Ring->WriteValueType(value);
    m_Ring->WriteValueType(list);
    m_Ring->WriteValueType(count);
    for (uint32_t i = 0; i < count; ++i)
        m_Ring->WriteValueType(entries[i]);
    m_Ring->SubmitWrites();
}

void D3D12SubmissionQueue::WaitForJobs(JobGroupHandle& jobs)
{
    // Without a thread the caller itself blocks until the jobs are done; with one it returns at
    // once.
    if (!m_Threaded)
    {
        if (!jobs.IsEmpty())
            WaitForJobGroup(jobs);
        return;
    }
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandWaitForJobs));
    m_Ring->WriteValueType(jobs);
    m_Ring->SubmitWrites();
    // The wait now belongs to the queue, so the caller's handle is emptied although the jobs may
    // still be running.
    jobs.Clear();
}

void D3D12SubmissionQueue::SignalFence(uint64_t value)
{
    if (!m_Threaded)
    {
        SignalFrameFence(value);
        return;
    }
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandSignalFence));
    m_Ring->WriteValueType(value);
    m_Ring->SubmitWrites();
}

void D3D12SubmissionQueue::SetCopyFenceValue(uint64_t value)
{
    if (!m_Threaded)
    {
        m_PendingCopyFenceValue = value;
        return;
    }
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandSetCopyFenceValue));
    m_Ring->WriteValueType(value);
    m_Ring->SubmitWrites();
}

// Takes over one reference from the caller. Queued release keeps the object alive for the commands
// written before it.
void D3D12SubmissionQueue::ReleaseOnQueue(RefCounted* object)
{
    if (!m_Threaded)
    {
        object->Release();
        return;
    }
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandReleaseObject));
    m_Ring->WriteValueType(object);
    m_Ring->SubmitWrites();
}

void D3D12SubmissionQueue::PresentOnQueue(D3D12PresentTarget* target, uint32_t word0, uint32_t word1)
{
    if (!m_Threaded)
    {
        RunPresent(target);
        return;
    }
    const uint32_t words[2] = {word0, word1};
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandPresent));
    m_Ring->WriteValueType(target);
    m_Ring->WriteValueType(words);
    m_Ring->SubmitWrites();
}

// The handler and its owner are plain members that the submission thread reads without a lock, so
// they have to be set before the first FinishContextOnQueue. With a thread, the handler is called
// on that thread.
void D3D12SubmissionQueue::SetContextDeviceReturn(ContextDeviceReturn handler, void* owner)
{
    m_ContextDeviceReturn = handler;
    m_ContextDeviceOwner = owner;
}

void D3D12SubmissionQueue::FinishContextOnQueue(GfxDevice* contextDevice)
{
    if (!m_Threaded)
    {
        RunReturnContextDevice(contextDevice);
        return;
    }
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandReturnContextDevice));
    m_Ring->WriteValueType(contextDevice);
    m_Ring->SubmitWrites();
}

void D3D12SubmissionQueue::UpdateTileMappings(ID3D12Resource* resource, uint32_t regionCount,
                                              const D3D12_TILED_RESOURCE_COORDINATE* coordinates,
                                              const D3D12_TILE_REGION_SIZE* sizes, ID3D12Heap* heap,
                                              uint32_t rangeCount, const D3D12_TILE_RANGE_FLAGS* rangeFlags,
                                              const uint32_t* heapRangeOffsets, const uint32_t* rangeTileCounts,
                                              D3D12_TILE_MAPPING_FLAGS flags)
{
    if (!m_Threaded)
    {
        RunUpdateTileMappings(resource, regionCount, coordinates, sizes, heap, rangeCount, rangeFlags, heapRangeOffsets,
                              rangeTileCounts, flags);
        return;
    }
    // The arrays are copied into the ring, so the caller can reuse its own as soon as this
    // returns. Each must hold as many items as its count says. The resource and the heap travel as
    // pointers and must outlive the command.
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandUpdateTileMappings));
    m_Ring->WriteValueType(resource);
    m_Ring->WriteValueType(regionCount);
    WriteArray(coordinates, regionCount);
    WriteArray(sizes, regionCount);
    m_Ring->WriteValueType(heap);
    m_Ring->WriteValueType(rangeCount);
    WriteArray(rangeFlags, rangeCount);
    WriteArray(heapRangeOffsets, rangeCount);
    WriteArray(rangeTileCounts, rangeCount);
    m_Ring->WriteValueType(static_cast<uint32_t>(flags));
    m_Ring->SubmitWrites();
}

void D3D12SubmissionQueue::UnmapTileRegion(ID3D12Resource* resource, const D3D12_TILED_RESOURCE_COORDINATE& coordinate,
                                           const D3D12_TILE_REGION_SIZE& size)
{
    if (!m_Threaded)
    {
        RunUnmapTileRegion(resource, coordinate, size);
        return;
    }
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandUnmapTileRegion));
    m_Ring->WriteValueType(resource);
    m_Ring->WriteValueType(coordinate);
    m_Ring->WriteValueType(size);
    m_Ring->SubmitWrites();
}

// Writes a command that has no effect on the GPU. Only kD3D12CommandNothing gets its two words;
// any other id is written bare, so it must be one that the decoder reads no arguments for.
void D3D12SubmissionQueue::AppendInert(uint32_t id)
{
    if (!m_Threaded)
        return;
    m_Ring->WriteValueType(id);
    if (id == kD3D12CommandNothing)
    {
        const uint32_t words[2] = {0, 0};
        m_Ring->WriteValueType(words);
    }
    m_Ring->SubmitWrites();
}

void D3D12SubmissionQueue::Quit()
{
    // The flag makes a second call do nothing, so the destructor can follow an explicit Quit.
    if (!m_Threaded || m_Quit)
        return;
    m_Quit = true;
    // Quit goes through the ring like any command, so everything queued before it still runs.
    // Nothing reads the ring afterwards.
    m_Ring->WriteValueType(static_cast<uint32_t>(kD3D12CommandQuit));
    m_Ring->SubmitWrites();
    m_Thread.WaitForExit(true);
}

ID3D12CommandQueue* D3D12SubmissionQueue::GetDirect()
{
    return m_DirectQueue != nullptr ? m_DirectQueue : GetD3D12DirectQueue();
}

// The signal goes to the same queue as the lists, after those already submitted, so the value is
// reached only when the GPU has finished them.
void D3D12SubmissionQueue::SignalFrameFence(uint64_t value)
{
    if (!IsD3D12DeviceLost() && m_FrameFence != nullptr)
        m_FrameFence->Signal(GetDirect(), value);
}

void D3D12SubmissionQueue::RunPresent(D3D12PresentTarget* target)
{
    // A lost device presents nothing more.
    if (!IsD3D12DeviceLost())
        target->Present();
    // Presenting is a second point where finished fix-up contexts come back, besides the end of
    // each execution of contexts.
    if (m_FrameFence != nullptr)
        m_FixUps.Recycle(m_FrameFence->GetCompletedValue());
}

void D3D12SubmissionQueue::RunReturnContextDevice(GfxDevice* contextDevice)
{
    if (m_ContextDeviceReturn != nullptr)
        m_ContextDeviceReturn(m_ContextDeviceOwner, contextDevice);
}

void D3D12SubmissionQueue::RunUpdateTileMappings(ID3D12Resource* resource, uint32_t regionCount,
                                                 const D3D12_TILED_RESOURCE_COORDINATE* coordinates,
                                                 const D3D12_TILE_REGION_SIZE* sizes, ID3D12Heap* heap,
                                                 uint32_t rangeCount, const D3D12_TILE_RANGE_FLAGS* rangeFlags,
                                                 const uint32_t* heapRangeOffsets, const uint32_t* rangeTileCounts,
                                                 D3D12_TILE_MAPPING_FLAGS flags)
{
    if (IsD3D12DeviceLost())
        return;
    // vkd3d's declaration of this call has no heap argument (its queue maps
    // no tiles), so the heap is carried but not passed; the offsets and
    // counts are taken without const and only read.
    (void)heap;
    GetDirect()->UpdateTileMappings(resource, regionCount, coordinates, sizes, rangeCount, rangeFlags,
                                    const_cast<UINT*>(heapRangeOffsets), const_cast<UINT*>(rangeTileCounts), flags);
}

void D3D12SubmissionQueue::RunUnmapTileRegion(ID3D12Resource* resource,
                                              const D3D12_TILED_RESOURCE_COORDINATE& coordinate,
                                              const D3D12_TILE_REGION_SIZE& size)
{
    const D3D12_TILE_RANGE_FLAGS rangeFlag = D3D12_TILE_RANGE_FLAG_NULL;
    // One null range covers the whole region: with a single range and no tile count, Direct3D 12
    // takes all tiles of the region, and a null range needs no heap or offset. The null arrays go
    // straight to the call and never through WriteArray, because the queued command carries only
    // the coordinate and the size.
    RunUpdateTileMappings(resource, 1, &coordinate, &size, nullptr, 1, &rangeFlag, nullptr, nullptr,
                          D3D12_TILE_MAPPING_FLAG_NONE);
}

std::unique_lock<std::mutex> D3D12SubmissionQueue::LockStates()
{
    // Without a thread nobody else reads the states.
    std::unique_lock<std::mutex> lock(m_StatesLock, std::defer_lock);
    // The lock is returned held or not held, and releases itself at the end of the caller's scope
    // either way.
    if (m_Threaded)
        lock.lock();
    return lock;
}

// Only registered resources are reconciled at submission; for others the states in a context or
// entry are passed over. Registering again overwrites the known state.
void D3D12SubmissionQueue::RegisterResourceState(ID3D12Resource* resource, D3D12_RESOURCE_STATES state)
{
    std::unique_lock<std::mutex> lock = LockStates();
    m_States[resource] = static_cast<uint16_t>(state);
}

// The map is keyed by address, so an entry must go with its resource; a new resource at the same
// address would otherwise inherit the old state.
void D3D12SubmissionQueue::EraseResourceState(ID3D12Resource* resource)
{
    std::unique_lock<std::mutex> lock = LockStates();
    m_States.erase(resource);
}

bool D3D12SubmissionQueue::GetResourceState(ID3D12Resource* resource, uint16_t& state)
{
    std::unique_lock<std::mutex> lock = LockStates();
    auto found = m_States.find(resource);
    if (found == m_States.end())
        return false;
    state = found->second;
    return true;
}

D3D12CommandContext* D3D12SubmissionQueue::TakeFixUpContext()
{
    D3D12CommandContext* context = m_FixUps.Take();
    if (context == nullptr)
        return new D3D12CommandContext();
    // A context from the list was closed when it was submitted, and its submission has completed,
    // so it can be reset. A new one is already open.
    context->Reset();
    return context;
}

void D3D12SubmissionQueue::RunExecuteWithStates(uint64_t value, ID3D12CommandList* list, const StateEntry* entries,
                                                uint32_t count)
{
    if (IsD3D12DeviceLost())
        return;
    m_Barriers.clear();
    {
        // Held only while the states are compared and updated, not while barriers are recorded or
        // lists executed.
        std::unique_lock<std::mutex> lock = LockStates();
        for (uint32_t i = 0; i < count; ++i)
        {
            auto global = m_States.find(entries[i].resource);
            if (global == m_States.end())
                continue;
            // If the device-wide state is copy destination (0x400) and the list expects pixel
            // shader resource (0x80), a 0x400 to 0x80 barrier is added. If they match, none is.
            if (global->second != entries[i].before)
                m_Barriers.push_back(MakeTransitionBarrier(entries[i].resource,
                                                           static_cast<D3D12_RESOURCE_STATES>(global->second),
                                                           static_cast<D3D12_RESOURCE_STATES>(entries[i].before)));
            // Stored even when no barrier was needed, as the list itself may change the state. The
            // next submission compares with this value.
            global->second = static_cast<uint16_t>(entries[i].after);
        }
    }
    // Slot 0 is kept for a fix-up list that has to run before the caller's. Without one, first
    // stays 1 and only lists[1] is executed; with one, first is 0 and both are.
    ID3D12CommandList* lists[2] = {nullptr, list};
    uint32_t first = 1;
    if (!m_Barriers.empty())
    {
        D3D12CommandContext* fixUp = TakeFixUpContext();
        fixUp->RecordBarriers(m_Barriers.data(), static_cast<uint32_t>(m_Barriers.size()));
        fixUp->Close();
        // Kept under this submission's value, since its allocator must not be reset while the GPU
        // may still be reading the list.
        m_FixUps.Push(value, fixUp);
        lists[0] = fixUp->GetCommandList();
        first = 0;
    }
    m_LastListCount = 2 - first;
    GetDirect()->ExecuteCommandLists(m_LastListCount, lists + first);
}

// Brings the device-wide states to what this context expects, recording the transitions at the end
// of carrier. A null carrier is replaced by a fix-up context only if there is a barrier to record,
// so null comes back when nothing was needed. The carrier must still be open.
D3D12CommandContext* D3D12SubmissionQueue::FixUpContext(D3D12CommandContext& context, D3D12CommandContext* carrier)
{
    m_Barriers.clear();
    {
        std::unique_lock<std::mutex> lock = LockStates();
        for (const auto& [resource, tracked] : context.GetTrackedStates())
        {
            auto global = m_States.find(resource);
            if (global == m_States.end())
                continue;
            if (global->second != tracked.first)
                m_Barriers.push_back(MakeTransitionBarrier(resource, static_cast<D3D12_RESOURCE_STATES>(global->second),
                                                           static_cast<D3D12_RESOURCE_STATES>(tracked.first)));
            // The state this context leaves is what the next one starts from, so contexts have to
            // be passed in the order they will run.
            global->second = tracked.current;
        }
    }
    if (m_Barriers.empty())
        return carrier;
    if (carrier == nullptr)
        carrier = TakeFixUpContext();
    carrier->RecordBarriers(m_Barriers.data(), static_cast<uint32_t>(m_Barriers.size()));
    return carrier;
}

void D3D12SubmissionQueue::RunExecuteContexts(uint64_t value, D3D12CommandContext* const* contexts, uint32_t count)
{
    if (IsD3D12DeviceLost())
        return;
    ID3D12CommandQueue* direct = GetDirect();
    // Zero means no copy is pending. The direct queue, not this thread, waits for the copy fence,
    // and only if the value has not been reached yet.
    if (m_PendingCopyFenceValue != 0 && m_CopyFence != nullptr)
    {
        if (m_CopyFence->GetCompletedValue() < m_PendingCopyFenceValue)
            direct->Wait(m_CopyFence->GetFence(), m_PendingCopyFenceValue);
        // One wait is enough: later work on the same queue runs behind it.
        m_PendingCopyFenceValue = 0;
    }
    D3D12CommandContext* first = FixUpContext(*contexts[0], nullptr);
    // Each later context has its transitions recorded at the end of the one before it, so only the
    // first can need an extra list. If context 0 leaves a texture as render target (0x4) and
    // context 1 first samples it (0x80), the 0x4 to 0x80 barrier ends context 0's list.
    for (uint32_t i = 1; i < count; ++i)
        FixUpContext(*contexts[i], contexts[i - 1]);
    std::vector<ID3D12CommandList*> lists;
    // Room for the contexts and one possible fix-up list: three contexts give three or four lists.
    lists.reserve(count + 1);
    if (first != nullptr)
    {
        first->Close();
        lists.push_back(first->GetCommandList());
        m_FixUps.Push(value, first);
    }
    // Contexts are closed only now, because the loop above may still have added barriers to all
    // but the last of them.
    for (uint32_t i = 0; i < count; ++i)
    {
        contexts[i]->Close();
        lists.push_back(contexts[i]->GetCommandList());
    }
    m_LastListCount = static_cast<uint32_t>(lists.size());
    direct->ExecuteCommandLists(m_LastListCount, lists.data());
    // Fix-up contexts of submissions that have completed come back.
    if (m_FrameFence != nullptr)
        m_FixUps.Recycle(m_FrameFence->GetCompletedValue());
}
