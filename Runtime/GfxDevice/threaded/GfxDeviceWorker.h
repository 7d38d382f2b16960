#pragma once

#include <cstdint>
#include <unordered_map>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/CommandRingBuffer.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDeviceStats.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/ThreadedBatchRecords.h"

class GfxDisplayList;
class LockFreeQueue;
class GpuProgram;
struct GpuProgramHolder;

// One program creation the client waits for: the worker creates the program,
// stores it at result and signals the client once the request is done.
struct GpuProgramRequest
{
    int32_t programType = 0;
    DynamicArray<char> source{kMemDynamicArray};
    GpuProgramHolder* holder = nullptr;
    GpuProgram** result = nullptr;
};

// The player's dispatch of the main window's pending messages (on X11 the
// window's queued events). The client runs it while it waits for a present
// that must keep them moving; the player's start-up installs it. Without a
// window whose messages to pump the wait is plain.
class GfxWindowMessagePumpInterface
{
public:
    virtual bool PumpsMessages() = 0;
    virtual void PumpMessages() = 0;

protected:
    ~GfxWindowMessagePumpInterface() = default;
};

class NullGfxWindowMessagePumpInterface final : public GfxWindowMessagePumpInterface
{
public:
    bool PumpsMessages() override { return false; }
    void PumpMessages() override {}
};

Seam<GfxWindowMessagePumpInterface>& GfxWindowMessagePumpSeam();
// Whether the wait for a present pumps window messages: Direct3D 11 and 12
// with the player setting d3d11FullscreenMode 0.
bool ShouldPumpMessagesWhileWaitingForPresent(GraphicsApiKind api, int32_t d3d11FullscreenMode);

// Upper bounds of the arrays that commands carry.
constexpr int32_t kMaxDrawStreams = 8;
constexpr int32_t kMaxComputeConstantBuffers = 16;
// Entries of each run of SetComputeResources.
constexpr int32_t kMaxComputeResources = 16;

// Reads the commands of a ThreadedGfxDevice and replays them on the real
// device, on its own thread ("SorviGfxDeviceWorker") or, for a client without
// a thread, synchronously when a display list is called.
class GfxDeviceWorker
{
public:
    static constexpr int kDefaultMaxDepth = 4;

    GfxDeviceWorker(int maxDepth, CommandRingBuffer* mainRing);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void HandleUnknownCommand(uint32_t lastCommand, uint32_t command, CommandRingBuffer& ring);
    virtual int GetThreadAffinity() { return -1; }
    virtual int GetThreadPriority() { return Thread::kNormalPriority; }
    virtual void Run();

    // Creates the real device; with startThread the worker thread takes it over.
    GfxDevice* CreateRealGfxDeviceWithWorker(GraphicsApiKind api, bool startThread, bool referenceRasterizer);
    GfxDevice* GetRealDevice() const { return m_Real; }
    // Starts the worker thread, which takes the real device over.
    void StartThread();

    uint32_t ExecuteCommand(CommandRingBuffer& ring);
    void ExecuteDisplayListNow(GfxDisplayList* list);
    // Variable-length data as the client's WriteBufferData sent it.
    const void* ReadVariableData(CommandRingBuffer& ring, size_t size, bool byPointer);
    // Streamed data into the scratch array (null when size cannot be held).
    // A stream whose size word or markers are wrong is logged and gives null;
    // the command that carried it is then skipped (DataMalformed).
    void* ReadStreamed(CommandRingBuffer& ring, size_t size);
    bool DataMalformed() const { return m_DataMalformed; }
    void ReleaseScratch();

    void SignalClient() { m_ClientSignal.Signal(); }
    void WaitForSignal() { m_ClientSignal.WaitForSignal(); }
    void WaitForCPUFence(uint32_t fence);
    // With pumpMessages (and a pump installed) the window's messages are
    // dispatched on the waiting thread until the present is signalled.
    void WaitForPresent(bool pumpMessages);

    int32_t GetLastPresentedFrame() const { return m_LastPresentedFrame; }
    bool OwnsDevice() const { return m_OwnsDevice; }
    // Present signals released and not yet taken by the client.
    int32_t GetPendingPresentSignals() const { return m_PresentSignal.GetCount(); }
    // The frame statistics of the real device, copied under the lock.
    void CopyTimingStats(GfxDeviceStats& out);

    // The queue of program creations (any thread enqueues, the worker takes).
    void PushGpuProgramRequest(GpuProgramRequest* request);
    GpuProgramRequest* PopGpuProgramRequest();

private:
    void ReportMalformedData();
    template <uint32_t Id> void Execute(CommandRingBuffer& ring);
    template <int Slot> void Replay(CommandRingBuffer& ring);
    bool PushDisplayList(GfxDisplayList* list);
    void PopDisplayList();
    static void* ThreadMain(void* worker);
    friend class ThreadedGfxDevice;

    DynamicArray<uint8_t> m_Scratch{kMemDynamicArray};
    Semaphore m_PresentSignal;
    Semaphore m_FenceSignal;
    Semaphore m_ClientSignal;
    CriticalSection m_StatsLock;
    GfxDeviceStats m_TimingStats;
    uint32_t m_LastCommand = 0;
    uint32_t m_CurrentCommand = 0;
    bool m_DataMalformed = false;
    GfxDevice* m_Real = nullptr;
    Thread* m_Thread = nullptr;
    CommandRingBuffer* m_CurrentRing;
    CommandRingBuffer* m_MainRing;
    CommandRingBuffer* m_NestedReaders;
    GfxDisplayList** m_NestedLists;
    int32_t m_Depth = 0;
    int32_t m_MaxDepth;
    std::atomic<uint32_t> m_CompletedFence{0};
    int32_t m_LastPresentedFrame = 0;
    bool m_OwnsDevice = true;
    bool m_Quit = false;
    LockFreeQueue* m_ProgramRequests;
    // The real chunks behind the client's released dynamic-geometry chunks.
    std::unordered_map<int32_t, DynamicGeometryChunkHandle> m_DynamicChunks;
    // Copies of the batcher's records, kept while their jobs may read them.
    ThreadedBatchRecords m_BatchRecords;
};
