/*
 * Plays the commands that a client writes into a ring on the real graphics device, usually on a
 * thread of its own. Run calls ExecuteCommand, which reads an id and passes to the replay for it;
 * that reads the arguments, calls the device and wakes a waiting client. A display list pushes a
 * reader over its bytes onto a stack, and commands come from there until it is popped. Each replay
 * must read exactly what the client wrote, because the next id is read where the last payload
 * ended.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/threaded/CommandChunkPool.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/threaded/GfxJobDevices.h"
#include "Runtime/GfxDevice/threaded/ThreadedBatchMesh.h"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedPropertySheet.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclarationCache.h"

using namespace GfxWire;

namespace
{
constexpr uint32_t kReleaseEvery = 128;
// Marks commands with a hand-written payload, which the generic replay can't read.
constexpr uint32_t kWireBit = 1u << 7;
// How long a pumping wait for a present sleeps between two pumps.
constexpr uint32_t kPumpIntervalMs = 1;

void LogWorkerError(const char* message)
{
    LogMessage(message, 0, "", __LINE__, kLogModeErrorEntry);
}
} // namespace

SORVI_DEFINE_SEAM(GfxWindowMessagePumpSeam, GfxWindowMessagePumpInterface, NullGfxWindowMessagePumpInterface, GfxDevice,
                  kRequired)

bool ShouldPumpMessagesWhileWaitingForPresent(GraphicsApiKind api, int32_t d3d11FullscreenMode)
{
    return (api == kGfxApiD3D11 || api == kGfxApiD3D12) && d3d11FullscreenMode == 0;
}

GfxDeviceWorker::GfxDeviceWorker(int maxDepth, CommandRingBuffer* mainRing)
    : m_CurrentRing(mainRing), m_MainRing(mainRing), m_MaxDepth(maxDepth), m_ProgramRequests(LockFreeQueue::Create())
{
    // One reader and one list slot per nesting level. The slots start as null.
    m_NestedReaders = new CommandRingBuffer[static_cast<size_t>(maxDepth)];
    m_NestedLists = new GfxDisplayList*[static_cast<size_t>(maxDepth)]();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The thread uses the device, so it must end before the device is destroyed. Run returns only
    // after m_Quit is set; without that, this wait doesn't end.
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    if (m_Real != nullptr)
    {
        // The worker thread is gone, so this thread takes its place as the device's thread for the
        // destruction.
        SetRealGfxDeviceThread();
        DestroyRealGfxDevice();
        m_Real = nullptr;
    }
    while (m_Depth > 0)
        PopDisplayList();
    delete[] m_NestedReaders;
    delete[] m_NestedLists;
    LockFreeQueue::Destroy(m_ProgramRequests);
}

void GfxDeviceWorker::PushGpuProgramRequest(GpuProgramRequest* request)
{
    void* memory = LabelAlloc(sizeof(LockFreeQueueNode), 16, kMemThread, 0, __FILE__, __LINE__);
    auto* node = new (memory) LockFreeQueueNode();
    // The node carries only the pointer. Popping frees the node and leaves the request to the
    // caller.
    node->SetPayload(0, reinterpret_cast<uintptr_t>(request));
    m_ProgramRequests->Enqueue(node);
}

GpuProgramRequest* GfxDeviceWorker::PopGpuProgramRequest()
{
    LockFreeQueueNode* node = m_ProgramRequests->Dequeue();
    if (node == nullptr)
        return nullptr;
    auto* request = reinterpret_cast<GpuProgramRequest*>(node->GetPayload(0));
    LabelFree(node, kMemThread);
    return request;
}

GfxDevice* GfxDeviceWorker::CreateRealGfxDeviceWithWorker(GraphicsApiKind api, bool startThread,
                                                          bool referenceRasterizer)
{
    GfxDevice* real = CreateRealGfxDevice(api, referenceRasterizer);
    if (real == nullptr)
        return nullptr;
    // Stored before the thread starts, because StartThread does nothing without a device and
    // ThreadMain uses it at once.
    m_Real = real;
    SetRealGfxDevice(real);
    if (startThread)
        StartThread();
    return real;
}

void GfxDeviceWorker::StartThread()
{
    if (m_Thread != nullptr || m_Real == nullptr)
        return;
    m_Thread = new Thread();
    m_Thread->SetName("SorviGfxDeviceWorker");
    m_Thread->SetTempAllocatorSize(0x40000);
    // Ownership is given up here before the thread runs, so that ThreadMain can acquire it.
    m_Real->ReleaseThreadOwnership();
    m_Thread->Run(&GfxDeviceWorker::ThreadMain, this, 0, GetThreadAffinity());
    m_Thread->SetPriority(GetThreadPriority());
}

void* GfxDeviceWorker::ThreadMain(void* self)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(self);
    worker->m_Real->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    worker->m_Real->BindToCurrentThread(true);
    worker->Run();
    // The thread ends without the device: whoever destroys it can take its
    // context (a context left current on an ended thread cannot be).
    if (worker->m_OwnsDevice)
        worker->m_Real->ReleaseThreadOwnership();
    return nullptr;
}

void GfxDeviceWorker::Run()
{
    // Read once, while the current ring is still the main one; later a display list's reader may
    // be current. In threaded mode, consumed space goes back to the writer after every 128
    // commands, besides the releases that commands make themselves.
    const bool threadedRing = m_CurrentRing->GetMode() == CommandRingBuffer::kModeThreaded;
    uint32_t count = 0;
    while (!m_Quit)
    {
        ExecuteCommand(*m_CurrentRing);
        if (threadedRing && ++count >= kReleaseEvery)
        {
            m_CurrentRing->ReleaseReads();
            count = 0;
        }
    }
}

void GfxDeviceWorker::HandleUnknownCommand(uint32_t lastCommand, uint32_t command, CommandRingBuffer&)
{
    String message = FormatString("Gfx command not handled: %d (Last command: %d)", static_cast<int>(command),
                                  static_cast<int>(lastCommand));
    LogWorkerError(message.CStr());
}

// Fetches a block by one of three routes, which must match the client's choice: a pointer to
// memory that has to stay valid while the command runs, pieces streamed into scratch memory, or
// bytes inline in the ring. An empty inline block gives null.
const void* GfxDeviceWorker::ReadVariableData(CommandRingBuffer& ring, size_t size, bool byPointer)
{
    if (byPointer)
    {
        const void* data = ReadValue<const void*>(ring);
        ring.ReleaseReads();
        return data;
    }
    // A block larger than half the ring comes in pieces. A display list's reader is exempt.
    if (size > GetRingHalfSize(ring) && m_Depth == 0)
        return ReadStreamed(ring, size);
    ring.ReleaseReads();
    return size != 0 ? ReadBytes(ring, size) : nullptr;
}

void* GfxDeviceWorker::ReadStreamed(CommandRingBuffer& ring, size_t size)
{
    void* destination = nullptr;
    // The scratch buffer only grows here and is reused by later commands, so a returned pointer
    // lasts only until the next streamed read or ReleaseScratch.
    if (size != 0 && m_Scratch.Size() < size)
        m_Scratch.ResizeUninitialized(size);
    if (m_Scratch.Size() >= size)
        destination = m_Scratch.Data();
    // A failed allocation still reads the pieces, so the stream stays in step.
    if (ring.ReadCheckedStreamingData(destination, size, 4, kGfxStreamPieceSize))
        return destination;
    ReportMalformedData();
    return nullptr;
}

void GfxDeviceWorker::ReportMalformedData()
{
    // Stays set until ExecuteCommand starts the next command.
    m_DataMalformed = true;
    String message = FormatString("Gfx command %d carries malformed streamed data; the command is skipped",
                                  static_cast<int>(m_CurrentCommand));
    LogWorkerError(message.CStr());
}

void GfxDeviceWorker::ReleaseScratch()
{
    m_Scratch.ClearDealloc();
}

void GfxDeviceWorker::WaitForCPUFence(uint32_t fence)
{
    // The signed difference keeps the order right when the counter wraps: fence 2 against
    // completed 0xFFFFFFFF gives 3, so it waits, while the reverse gives -3 and returns. The loop
    // checks again because a signal may belong to an earlier fence.
    while (static_cast<int32_t>(fence - m_CompletedFence.load(std::memory_order_acquire)) > 0)
        m_FenceSignal.WaitForSignal();
}

void GfxDeviceWorker::WaitForPresent(bool pumpMessages)
{
    GfxWindowMessagePumpInterface& pump = GfxWindowMessagePumpSeam().Get();
    if (!pumpMessages || !pump.PumpsMessages())
    {
        m_PresentSignal.WaitForSignal();
        return;
    }
    // The wait times out each millisecond so that this thread can keep handling window messages,
    // which the present may depend on.
    while (!m_PresentSignal.WaitForSignal(kPumpIntervalMs))
        pump.PumpMessages();
}

void GfxDeviceWorker::CopyTimingStats(GfxDeviceStats& out)
{
    CriticalSection::AutoLock lock(m_StatsLock);
    out = m_TimingStats;
}

// Takes over one reference from the caller: released here if nesting is too deep, otherwise by
// PopDisplayList.
bool GfxDeviceWorker::PushDisplayList(GfxDisplayList* list)
{
    if (m_Depth >= m_MaxDepth)
    {
        LogWorkerError("Display list nesting is too deep; the call is skipped");
        list->Release();
        return false;
    }
    m_NestedLists[m_Depth] = list;
    CommandRingBuffer& reader = m_NestedReaders[m_Depth];
    reader.AttachForReading(list->GetBytes(), list->GetSize());
    m_CurrentRing = &reader;
    ++m_Depth;
    return true;
}

void GfxDeviceWorker::PopDisplayList()
{
    if (m_Depth == 0)
        return;
    --m_Depth;
    GfxDisplayList* list = m_NestedLists[m_Depth];
    m_NestedLists[m_Depth] = nullptr;
    // The reader lets go of the bytes before the list that holds them is released.
    m_NestedReaders[m_Depth].Reset();
    // Going from depth 2 to 1 resumes reader 0; going from 1 to 0 resumes the main ring.
    m_CurrentRing = m_Depth > 0 ? &m_NestedReaders[m_Depth - 1] : m_MainRing;
    if (list != nullptr)
        list->Release();
}

void GfxDeviceWorker::ExecuteDisplayListNow(GfxDisplayList* list)
{
    // This reference is the one PushDisplayList consumes, so the caller keeps its own.
    list->AddRef();
    if (!PushDisplayList(list))
        return;
    // Runs until the whole stack is empty, which covers nested lists and also any list already
    // there on entry.
    while (m_Depth > 0)
    {
        CommandRingBuffer& ring = *m_CurrentRing;
        // A view that ran dry (a list cut short) ends like its end command.
        if (ring.GetReadPosition() + 4 > ring.GetReadBufferSize())
        {
            PopDisplayList();
            continue;
        }
        ExecuteCommand(ring);
    }
}

// The generated replay: read the arguments, call the operation on the real
// device, hand back a result the client waits for.
template <int Slot> void GfxDeviceWorker::Replay(CommandRingBuffer& ring)
{
    using Op = GfxOperation<Slot>;
    using Result = typename Op::Result;
    constexpr uint32_t flags = GfxCommandOf<Slot>::kFlags;
    using Arguments = typename Op::Arguments;
    const Arguments args = std::apply([this](auto... a) { return Arguments{ResolveOnDevice(m_Real, a)...}; },
                                      ReadRealArgs<Arguments>(ring));
    if constexpr ((flags & GfxCommandFlags::W) != 0 && !std::is_void_v<Result>)
    {
        // The client's result address follows the arguments in the ring, so it is read after them
        // and before the call.
        Result* out = ReadValue<Result*>(ring);
        Result result = CallGfxOperation<Slot>(*m_Real, args);
        if (out != nullptr)
            *out = result;
    }
    else
        CallGfxOperation<Slot>(*m_Real, args);
    if constexpr ((flags & GfxCommandFlags::R) != 0)
        ring.ReleaseReads();
    // Signalling comes last: the client may go on as soon as it wakes, so the result must already
    // be stored.
    if constexpr ((flags & GfxCommandFlags::W) != 0)
        SignalClient();
}

// The general case for commands whose arguments can be read from their operation's signature.
// Commands with the wire bit need their own version, which must be declared before ExecuteCommand
// uses it; the assertion stops the build if one is missing.
template <uint32_t Id> void GfxDeviceWorker::Execute(CommandRingBuffer& ring)
{
    constexpr int slot = GfxCommandSlot<Id>::kSlot;
    static_assert(slot > 0 && (GfxCommandOf<slot>::kFlags & kWireBit) == 0,
                  "a command with a hand-written payload needs its hand-written replay");
    Replay<slot>(ring);
}

#include "Runtime/GfxDevice/threaded/GfxDeviceWorkerCommands.inl"

uint32_t GfxDeviceWorker::ExecuteCommand(CommandRingBuffer& ring)
{
    const uint32_t id = ReadWord(ring);
    m_CurrentCommand = id;
    m_DataMalformed = false;
    switch (id)
    {
// The command table expands into one case per entry, so a duplicate id fails to compile.
#define GFX_CMD(id, Name, flags)                                                                                       \
    case id:                                                                                                           \
        Execute<id>(ring);                                                                                             \
        break;
#define GFX_CMD_EXTRA(id, Name, flags) GFX_CMD(id, Name, flags)
#include "Runtime/GfxDevice/threaded/GfxThreadedCommands.def"
    default:
        HandleUnknownCommand(m_LastCommand, id, ring);
        break;
    }
    // Updated only after the command has run, so an unknown id is logged together with the one
    // before it.
    m_LastCommand = id;
    return id;
}
