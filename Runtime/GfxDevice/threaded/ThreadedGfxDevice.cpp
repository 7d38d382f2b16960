/*
 * Implements the device interface for callers by writing operations as commands into a ring for a
 * worker, or by calling the real device directly. The operation list generates the methods; each
 * enters Dispatch, which picks the base behaviour or Client, and from there RecordOrForward leads
 * to Record, Forward or ForwardOwned. Commands go to m_CurrentRing and reach the reader when
 * submitted, and calls that need an answer then wait for the worker. Creation adopts the real
 * device before the worker thread starts, and destruction stops the worker before the rings and
 * proxies go. Secondary clients borrow the worker and the real device of the main client.
 */
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"

#include <new>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/GfxDevice/threaded/CommandChunkPool.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/threaded/GfxJobDevices.h"
#include "Runtime/GfxDevice/threaded/ThreadedBatchMesh.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/threaded/ThreadedPropertySheet.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclarationCache.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
using namespace GfxCommandFlags;

CommandRingBuffer* NewRing(CommandRingBuffer::Mode mode, size_t size)
{
    // The ring is built by placement new in 64-byte aligned memory, so it has to be destroyed
    // through DeleteRing and not with delete.
    void* memory = LabelAllocAligned(sizeof(CommandRingBuffer), kMemGfxThread, 64, __FILE__, __LINE__);
    return new (memory) CommandRingBuffer(mode, size, kMemGfxDevice);
}

void DeleteRing(CommandRingBuffer* ring)
{
    if (ring == nullptr)
        return;
    // Runs the destructor by hand and then frees the raw block under the label it was allocated
    // with.
    ring->~CommandRingBuffer();
    LabelFree(ring, kMemGfxThread);
}

ThreadedRenderSurface* NewSurfaceProxy(bool color, bool backBuffer)
{
    ThreadedRenderSurface* proxy = NewThreadedProxy<ThreadedRenderSurface>();
    // Resets only the RenderSurface part; the proxy's own members stay as NewThreadedProxy left
    // them.
    static_cast<RenderSurface&>(*proxy) = RenderSurface{};
    proxy->samples = 1;
    proxy->dim = 2;
    proxy->colorSurface = color ? 1 : 0;
    proxy->backBuffer = backBuffer ? 1 : 0;
    return proxy;
}

void LogClientError(const char* message)
{
    LogMessage(message, 0, "", __LINE__, kLogModeErrorEntry);
}

ThreadedRenderSurface* AsProxy(RenderSurface* surface)
{
    // The cast is unchecked, so it may only be given surfaces that really are client proxies.
    return static_cast<ThreadedRenderSurface*>(surface);
}
} // namespace

size_t GetRingHalfSize(const CommandRingBuffer& ring)
{
    // In the other modes the result is 0, so outside a display list data of even one byte counts
    // as larger than half and is streamed.
    return ring.GetMode() == CommandRingBuffer::kModeOwnerBuffers ? CommandChunkPool::kChunkSize / 2 : 0;
}

ThreadedGfxDevice::ThreadedGfxDevice(MemoryLabel label, bool threaded, uint32_t flags, size_t ringSize)
    : GfxDevice(label), m_CreateFlags(flags), m_Threaded(threaded), m_Recording(threaded),
      m_Secondary((flags & kGfxCreateSecondary) != 0)
{
    // A secondary client gets a callback ring and no worker of its own; the function that creates
    // it sets m_Worker afterwards.
    if (m_Secondary)
    {
        void* memory = LabelAllocAligned(sizeof(CallbackCommandRingBuffer), kMemGfxThread, 64, __FILE__, __LINE__);
        m_Contexts[0].ring = new (memory) CallbackCommandRingBuffer(0, kMemGfxDevice, nullptr, nullptr);
    }
    else if (threaded)
    {
        m_Contexts[0].ring = NewRing(CommandRingBuffer::kModeThreaded, ringSize);
        m_BatchedRing = m_Contexts[0].ring;
    }
    else
        m_Contexts[0].ring = NewRing(CommandRingBuffer::kModeReadView, 0);
    m_Contexts[1].ring = NewRing(CommandRingBuffer::kModeGrowable, 0);
    m_CurrentRing = m_Contexts[0].ring;
    // Built for an unthreaded client too, because the worker object also creates the real device.
    if (!m_Secondary)
        m_Worker = new GfxDeviceWorker(GfxDeviceWorker::kDefaultMaxDepth, m_Contexts[0].ring);
    m_BackColor = NewSurfaceProxy(true, true);
    m_BackDepth = NewSurfaceProxy(false, true);
    // The back buffer callers see is the client's proxy pair.
    m_BackBufferColor = m_BackColor;
    m_BackBufferDepth = m_BackDepth;
    m_Declarations = ThreadedVertexDeclarationCache::AddReference();
}

ThreadedGfxDevice::~ThreadedGfxDevice()
{
    // Done first, while the worker and the real device are still there.
    if (!m_Secondary)
        DestroyGfxJobDevices();
    // The worker thread starts only after a real device is adopted, so without one there is nobody
    // to read a Quit and waiting for an answer could hang.
    if (m_Threaded && m_Real != nullptr && !m_Secondary)
    {
        // Quit goes to the ring the worker was built with, which need not be the current ring.
        CommandRingBuffer& ring = *m_Contexts[0].ring;
        GfxWire::WriteWord(ring, kGfxCmd_Quit);
        ring.SubmitWrites();
        m_Worker->WaitForSignal();
    }
    // A secondary client only borrows its worker and must leave it alive.
    if (!m_Secondary)
        delete m_Worker;
    m_Worker = nullptr;
    m_Real = nullptr;
    DeleteRing(m_Contexts[0].ring);
    DeleteRing(m_Contexts[1].ring);
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
    DeleteThreadedProxy(m_BackColor);
    DeleteThreadedProxy(m_BackDepth);
    // Dropped only once the worker has quit: its last commands may still
    // resolve declaration proxies.
    m_Declarations->Flush();
    ThreadedVertexDeclarationCache::DropReference();
    m_Declarations = nullptr;
}

namespace
{
// Asked once, before the worker owns the device: the flag only changes the
// device's own copies of the built-in values, which are set back at once.
bool RealDeviceInvertsProjection(GfxDevice& real)
{
    const bool before = real.GetInvertProjectionMatrix();
    real.SetInvertProjectionMatrix(!before);
    // A device that ignores the request still reports the old value, which makes the result false.
    const bool inverts = real.GetInvertProjectionMatrix() != before;
    real.SetInvertProjectionMatrix(before);
    return inverts;
}
} // namespace

void ThreadedGfxDevice::AdoptRealDevice(GfxDevice* real)
{
    m_Real = real;
    // Without a real device the client reports the null renderer and one queued frame, and
    // forwarded calls return default results.
    if (real == nullptr)
    {
        m_Renderer = kGfxApiNull;
        m_MaxQueuedFrames = 1;
        m_CurrentGpuIndex = 0;
        return;
    }
    m_Renderer = real->GetRenderer();
    m_MaxQueuedFrames = real->GetMaxQueuedFrames();
    m_CurrentGpuIndex = real->GetCurrentGpuIndex();
    // Stored with release order, so a thread that loads the pointer with acquire also sees what
    // was written before it.
    m_BackColor->real.store(real->GetBackBufferColorSurface().object, std::memory_order_release);
    m_BackDepth->real.store(real->GetBackBufferDepthSurface().object, std::memory_order_release);
    MirrorBackBufferSize();
}

void ThreadedGfxDevice::MirrorBackBufferSize()
{
    if (m_Real == nullptr)
        return;
    ThreadedRenderSurface* proxies[2] = {m_BackColor, m_BackDepth};
    const RenderSurfaceHandle reals[2] = {m_Real->GetBackBufferColorSurface(), m_Real->GetBackBufferDepthSurface()};
    for (int i = 0; i < 2; ++i)
    {
        // A proxy keeps its earlier size while the real surface is not valid.
        if (!reals[i].IsValid())
            continue;
        proxies[i]->width = reals[i].object->width;
        proxies[i]->height = reals[i].object->height;
    }
}

// The flags are tested from narrow to wide. With m_Threaded false and m_Recording true, a THREADED
// command is forwarded, while a THREADED_OR_LIST command or one with neither flag is recorded.
bool ThreadedGfxDevice::ShouldRecord(uint32_t flags) const
{
    if ((flags & THREADED) != 0)
        return m_Threaded;
    if ((flags & THREADED_OR_LIST) != 0)
        return m_Threaded || m_Recording;
    return m_Recording;
}

bool ThreadedGfxDevice::FrameStatsOn() const
{
    return m_Stats.IsTimerRunning();
}

void ThreadedGfxDevice::WaitForWorker()
{
    // A secondary client returns at once, even though it holds the main client's worker.
    if (m_Worker != nullptr && !m_Secondary)
        m_Worker->WaitForSignal();
}

// Must choose by the same tests, in the same order, as WriteBufferData, which reserves this many
// bytes before writing. Otherwise the reservation would not fit the data. Ten bytes written inline
// take 12.
size_t GetBufferDataWireSize(const CommandRingBuffer& ring, size_t size, bool byPointer, bool inDisplayList)
{
    if (byPointer)
        return sizeof(void*);
    if (size > GetRingHalfSize(ring) && !inDisplayList)
        return CommandRingBuffer::GetStreamingDataSize(size, 4, kGfxStreamPieceSize);
    return (size + 3) & ~size_t{3};
}

void ThreadedGfxDevice::WriteBufferData(const void* data, size_t size, bool byPointer)
{
    CommandRingBuffer& ring = *m_CurrentRing;
    // The data ends its command and is published as it goes: on a chunked
    // ring it must not need another chunk once the first part is published.
    ring.ReserveContiguous(GetBufferDataWireSize(ring, size, byPointer, m_InDisplayList));
    // Only the address goes into the ring, so the memory behind it must stay alive until the
    // command has been carried out.
    if (byPointer)
        GfxWire::WriteValue(ring, data);
    else if (size > GetRingHalfSize(ring) && !m_InDisplayList)
        ring.WriteStreamingData(data, size, 4, kGfxStreamPieceSize);
    else
    {
        // Publishes the part of the command written so far, before the inline bytes. With a size
        // of 0 nothing follows it.
        ring.SubmitWrites();
        if (size != 0)
            GfxWire::WriteBytes(ring, data, size);
    }
    ring.SubmitWrites();
    ring.EndContiguous();
}

void ThreadedGfxDevice::WriteStreamedData(const void* const* data, const size_t* sizes, int32_t count)
{
    CommandRingBuffer& ring = *m_CurrentRing;
    size_t total = 0;
    // The streamed sizes are added up first so that one reservation covers all the blocks;
    // reserving block by block could need a new chunk after the first had been published.
    for (int32_t i = 0; i < count; ++i)
        total += CommandRingBuffer::GetStreamingDataSize(sizes[i], 4, kGfxStreamPieceSize);
    ring.ReserveContiguous(total);
    for (int32_t i = 0; i < count; ++i)
        ring.WriteStreamingData(data[i], sizes[i], 4, kGfxStreamPieceSize);
    ring.SubmitWrites();
    ring.EndContiguous();
}

// The generated paths of an operation.

template <int Slot, typename... A, typename Base>
typename GfxOperation<Slot>::Result ThreadedGfxDevice::Dispatch(Base&& base, A... args)
{
    // The branch not taken is discarded at compile time, so Client is not instantiated for an
    // operation the client does not own and its assertions cannot fail for one.
    if constexpr (!GfxOperation<Slot>::kThreadedClient)
        return base(args...);
    else
        return Client<Slot, A...>(args...);
}

template <int Slot, typename... A> typename GfxOperation<Slot>::Result ThreadedGfxDevice::Client(A... args)
{
    static_assert(GfxCommandOf<Slot>::kExists, "an operation of the threaded client without a command needs a "
                                               "hand-written client implementation");
    static_assert((GfxCommandOf<Slot>::kFlags & CLIENT) == 0,
                  "a command flagged CLIENT needs its hand-written client implementation");
    return RecordOrForward<Slot>(args...);
}

template <int Slot, typename... A> typename GfxOperation<Slot>::Result ThreadedGfxDevice::RecordOrForward(A... args)
{
    constexpr uint32_t flags = GfxCommandOf<Slot>::kFlags;
    if (!ShouldRecord(flags))
        return Forward<Slot>(args...);
    // A display list replays later: a caller waiting for an answer is served now.
    if constexpr ((flags & W) != 0)
        if (m_RecordingDepth > 0)
            return ForwardOwned<Slot>(args...);
    return Record<Slot>(args...);
}

template <int Slot, typename... A> typename GfxOperation<Slot>::Result ThreadedGfxDevice::Record(A... args)
{
    using Result = typename GfxOperation<Slot>::Result;
    constexpr uint32_t flags = GfxCommandOf<Slot>::kFlags;
    // Marks the context itself, not just the command, so the mark remains after the command is
    // written.
    if constexpr ((flags & ONCE) != 0)
        m_Context->oneShot = 1;
    BeginCommand(GfxCommandOf<Slot>::kId);
    GfxWire::WriteArgs(*m_CurrentRing, args...);
    if constexpr ((flags & W) != 0 && !std::is_void_v<Result>)
    {
        Result result{};
        // The address of the local result is the last value of the command, and the worker writes
        // the answer through it. The wait must therefore finish before the return, or the worker
        // would write into a stack frame that is gone.
        Write(&result);
        Submit();
        WaitForWorker();
        return result;
    }
    else
    {
        // Without S the command stays unpublished in the ring until something later submits it.
        if constexpr ((flags & S) != 0)
            Submit();
        if constexpr ((flags & W) != 0)
            WaitForWorker();
        // Nothing has been computed for the caller at this point, so a non-void operation returns
        // its default result.
        return GfxNoopResult<Result>();
    }
}

template <int Slot, typename... A> typename GfxOperation<Slot>::Result ThreadedGfxDevice::Forward(A... args)
{
    if (m_Real == nullptr)
        return GfxNoopResult<typename GfxOperation<Slot>::Result>();
    // Client proxies among the arguments are replaced by the real objects first, since the real
    // device must not be handed a proxy.
    return CallGfxOperation<Slot>(*m_Real, std::tuple<A...>(ResolveOnDevice(m_Real, RealOf<A>::Get(args))...));
}

template <int Slot, typename... A> typename GfxOperation<Slot>::Result ThreadedGfxDevice::ForwardOwned(A... args)
{
    using Result = typename GfxOperation<Slot>::Result;
    // Takes the real device over from the worker for the length of one call. A result is kept in a
    // local so that ownership is given back before returning.
    AcquireThreadOwnership();
    if constexpr (std::is_void_v<Result>)
    {
        Forward<Slot>(args...);
        ReleaseThreadOwnership();
    }
    else
    {
        Result result = Forward<Slot>(args...);
        ReleaseThreadOwnership();
        return result;
    }
}

void ThreadedGfxDevice::SetContentState(RenderSurface* surface, int32_t state)
{
    if (surface != nullptr)
        AsProxy(surface)->contentState = state;
}

void ThreadedGfxDevice::UpdateSurfaceStates(int32_t count, RenderSurface* const* colors, RenderSurface* depth)
{
    // Must run before the active surfaces are replaced, as it compares old with new. If A and B
    // were bound and only A is bound now, B changes state and A keeps its own. Testing i against
    // count first keeps the loop from reading past the end of colors, and a state of 0 is left at
    // 0.
    for (int32_t i = 0; i < 8; ++i)
    {
        RenderSurface* active = m_ActiveColor[i];
        if (active != nullptr && (i >= count || colors[i] != active) && AsProxy(active)->contentState != 0)
            AsProxy(active)->contentState = kSurfaceContentUnboundWithContent;
    }
    if (m_ActiveDepth != nullptr && depth != m_ActiveDepth && AsProxy(m_ActiveDepth)->contentState != 0)
        AsProxy(m_ActiveDepth)->contentState = kSurfaceContentUnboundWithContent;
}

void ThreadedGfxDevice::WriteInvertProjection(bool enable)
{
    RecordOrForward<kGfxOp_SetInvertProjectionMatrix>(enable);
}

void ThreadedGfxDevice::ReapplyRenderState()
{
    // Sends the client's stored values again. RecordOrForward is called directly, which passes
    // over Client and any hand-written version there.
    WriteInvertProjection(m_InvertProjectionMatrix != 0);
    RecordOrForward<kGfxOp_SetUserBackfaceMode>(m_UserBackface != 0);
    RecordOrForward<kGfxOp_SetGlobalDepthBias>(m_DepthBias, m_SlopeDepthBias);
    RecordOrForward<kGfxOp_SetSRGBWrite>(m_SRGBWrite);
}

void ThreadedGfxDevice::WaitForPendingPresent()
{
    if (!m_PresentPending)
        return;
    const PlayerSettings* settings = GetPlayerSettings();
    // Without player settings the mode counts as 1. Together with the renderer it decides whether
    // messages are pumped during the wait.
    const int32_t fullscreenMode = settings != nullptr ? settings->d3d11FullscreenMode : 1;
    m_Worker->WaitForPresent(ShouldPumpMessagesWhileWaitingForPresent(m_Renderer, fullscreenMode));
    // Cleared after the wait, so another call returns at once until a new present is pending.
    m_PresentPending = false;
}

template <typename Proxy, typename Desc>
Proxy* ThreadedGfxDevice::InternState(std::map<std::string, Proxy>& cache, const Desc& desc, uint32_t command,
                                      bool& created)
{
    // The key is the raw bytes of the description, padding included, so two descriptions share a
    // proxy only if they match byte for byte.
    std::string key(reinterpret_cast<const char*>(&desc), sizeof(Desc));
    auto found = cache.find(key);
    created = found == cache.end();
    if (!created)
        return &found->second;
    // A std::map does not move its elements when others are inserted, so this address stays good
    // for callers and for the worker until the entry is erased.
    Proxy& proxy = cache[key];
    proxy.desc = desc;
    // Only the first request for a description writes a command. When not recording nothing is
    // sent, and the caller learns from created that the proxy is new.
    if (m_Recording)
    {
        BeginCommand(command);
        Write(&proxy);
        Submit();
    }
    return &proxy;
}

// The client's own implementations, one file per topic.
#define GFX_CLIENT(Name) template <> GfxOperation<kGfxOp_##Name>::Result ThreadedGfxDevice::Client<kGfxOp_##Name>
#include "Runtime/GfxDevice/threaded/ThreadedGfxDeviceClient.inl"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDeviceClientState.inl"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDeviceClientFrames.inl"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDeviceClientResources.inl"
#undef GFX_CLIENT

// Every operation of the interface: the base for those the client does not
// own, else its hand-written or generated client implementation.
#define GFX_TH_BASE_IMPL(Ret, Name) [this](auto... a) -> Ret { return GfxDevice::Name(a...); }
// Takes any arguments and ignores them, so one form serves operations of every signature.
#define GFX_TH_BASE_NOOP(Ret, Name) [](auto...) -> Ret { return GfxNoopResult<Ret>(); }
#define GFX_TH_BASE_PURE(Ret, Name) GFX_TH_BASE_NOOP(Ret, Name)
// Expands one row of the operation list into a method. The base column is pasted onto GFX_TH_BASE_
// to choose the fallback, and __VA_OPT__ drops the commas for an operation without parameters.
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    Ret ThreadedGfxDevice::Name(GFX_PARAMS(__VA_ARGS__))                                                               \
    {                                                                                                                  \
        return Dispatch<slot __VA_OPT__(, GFX_TYPES(__VA_ARGS__))>(GFX_TH_BASE_##base(Ret, Name) __VA_OPT__(, )        \
                                                                       GFX_ARGS(__VA_ARGS__));                         \
    }
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
#undef GFX_TH_BASE_IMPL
#undef GFX_TH_BASE_NOOP
#undef GFX_TH_BASE_PURE

// Creation.

GfxDevice* CreateThreadedGfxDevice(GraphicsApiKind api, uint32_t flags)
{
    // A direct device is returned as it is, with no client in front of it.
    if ((flags & kGfxCreateDirect) != 0)
        return CreateRealGfxDevice(api, (flags & kGfxCreateReferenceRasterizer) != 0);
    // A secondary client counts as threaded even if the threaded flag is not set.
    const bool threaded = (flags & (kGfxCreateThreaded | kGfxCreateSecondary)) != 0;
    PrintfConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingThreaded : kGfxThreadingClientOnly);
    void* memory = LabelAllocAligned(sizeof(ThreadedGfxDevice), kMemGfxDevice, 32, __FILE__, __LINE__);
    auto* client = new (memory) ThreadedGfxDevice(kMemGfxDevice, threaded, flags, kGfxThreadedRingSize);
    if ((flags & kGfxCreateSecondary) != 0)
    {
        // The cast gives null if the main device is not a threaded client. The new client then has
        // no worker and no real device, and m_RealInvertsProjection is set to true.
        auto* main = dynamic_cast<ThreadedGfxDevice*>(GetGfxDeviceOrMain());
        client->m_Worker = main != nullptr ? main->GetWorker() : nullptr;
        client->AdoptRealDevice(main != nullptr ? main->GetRealDevice() : nullptr);
        client->m_RealInvertsProjection = main == nullptr || main->m_RealInvertsProjection;
        return client;
    }
    GfxDevice* real =
        client->m_Worker->CreateRealGfxDeviceWithWorker(api, false, (flags & kGfxCreateReferenceRasterizer) != 0);
    if (real == nullptr)
    {
        // The mode was set before the outcome was known, so it is put back to direct. Deleting the
        // client sends no Quit, because no real device was adopted.
        SetGfxThreadingMode(kGfxThreadingDirect);
        DeleteGfxDevice(client);
        return nullptr;
    }
    // The real device is adopted before the worker thread takes it over.
    client->AdoptRealDevice(real);
    // Calls the real device without taking ownership, so it has to stay ahead of StartThread.
    client->m_RealInvertsProjection = RealDeviceInvertsProjection(*real);
    if (threaded)
        client->m_Worker->StartThread();
    // The worker thread may be running by now, so ownership is taken around the bind call and
    // given back afterwards.
    client->AcquireThreadOwnership();
    real->BindToCurrentThread(false);
    client->ReleaseThreadOwnership();
    return client;
}

ThreadedGfxDevice* CreateSecondaryGfxClient(ThreadedGfxDevice& main)
{
    void* memory = LabelAllocAligned(sizeof(ThreadedGfxDevice), kMemGfxDevice, 32, __FILE__, __LINE__);
    // Passing true for threaded makes the client record from the start; the secondary flag keeps
    // the constructor from making a worker.
    auto* client = new (memory) ThreadedGfxDevice(kMemGfxDevice, true, kGfxCreateSecondary, kGfxThreadedRingSize);
    // Both are borrowed, so main must outlive any use of this client.
    client->m_Worker = main.GetWorker();
    client->AdoptRealDevice(main.GetRealDevice());
    client->m_RealInvertsProjection = main.m_RealInvertsProjection;
    return client;
}

namespace
{
class ThreadedGfxDeviceClients final : public GfxDeviceClientInterface
{
public:
    GfxDevice* MakeDevice(GraphicsApiKind api, uint32_t flags) override { return CreateThreadedGfxDevice(api, flags); }
};

// Has static storage because the seam is given its address and may call it long after
// registration.
ThreadedGfxDeviceClients s_ThreadedClients;
} // namespace

void RegisterThreadedGfxDevice()
{
    // From here on, code that makes devices through the seam reaches CreateThreadedGfxDevice
    // without calling it by name.
    GfxDeviceClientSeam().Install(&s_ThreadedClients);
}
