// The core device: creation and destruction, the frame road (flush, present,
// frame advance with three frames in flight), graphics jobs on context
// devices, state objects and buffers, the swap chains and displays.
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Buffer.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Caps.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12ComputeBuffers.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GpuProgram.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12SwapChain.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12UploadContext.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

// These four state types are plain copies of their descriptions, and making one creates no
// Direct3D 12 object. StateCache hands out one instance per distinct description, so states made
// from equal bytes share a pointer.
struct DeviceBlendState
{
    BlendStateDesc desc;
};
struct DeviceDepthState
{
    DepthStateDesc desc;
};
struct DeviceStencilState
{
    StencilStateDesc desc;
};
struct DeviceRasterState
{
    RasterStateDesc desc;
};

namespace
{
// Set in the constructor and cleared near the end of the destructor. It is also what stops
// CreateGfxDeviceD3D12 from making a second device beside a living one.
GfxDeviceD3D12* s_Core = nullptr;
constinit NullD3D12FrameWaitInterface s_NullFrameWait;
constinit Seam<D3D12FrameWaitInterface> s_FrameWaitSeam("GfxDevice", "D3D12FrameWaitInterface", SeamNeed::kOptional,
                                                        s_NullFrameWait);
// The main swap chain's size until the screen manager gives the window's.
constexpr uint32_t kInitialWidth = 640;
// Both sizes also stand in when ActivateDisplay finds no positive system size for a display.
constexpr uint32_t kInitialHeight = 480;

// Builds a signature with a single argument. The stride is the byte distance between commands in
// the argument buffer: 16 is four 32-bit values for a draw, 20 is five for an indexed draw and 12
// is three for a dispatch. Null means failure, which Initialize treats as fatal.
ID3D12CommandSignature* CreateSignature(D3D12_INDIRECT_ARGUMENT_TYPE type, UINT stride, const char* name)
{
    D3D12_INDIRECT_ARGUMENT_DESC argument = {};
    argument.Type = type;
    D3D12_COMMAND_SIGNATURE_DESC desc = {stride, 1, &argument, 0};
    ID3D12CommandSignature* signature = nullptr;
    // The root signature is null because the one argument is the draw or dispatch itself; Direct3D
    // 12 wants one only when a command also changes root bindings.
    const HRESULT result = GetD3D12Device()->CreateCommandSignature(&desc, nullptr, SORVI_IID(ID3D12CommandSignature),
                                                                    reinterpret_cast<void**>(&signature));
    if (FAILED(result))
    {
        PrintfConsole("d3d12: failed to create command signature %s [0x%X].\n", name, static_cast<unsigned>(result));
        return nullptr;
    }
    SetDebugName(signature, name);
    return signature;
}

// Takes the pointer by reference so it can null it after the release; a second call then does
// nothing.
template <class T> void ReleaseCom(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// One graphics job: made by ExecuteAsync, freed by the job.
struct D3D12GraphicsJob
{
    GraphicsJobFunction function;
    GraphicsJobRecord* record;
    void* userData;
    // Borrowed from the core device. The job does not give it back: the submission queue does,
    // once the recorded list has been submitted.
    GfxDeviceD3D12Base* device;
};
} // namespace

Seam<D3D12FrameWaitInterface>& D3D12FrameWaitSeam()
{
    return s_FrameWaitSeam;
}

GfxDeviceD3D12* GetCoreDeviceD3D12()
{
    return s_Core;
}

// The renderer is checked before the downcast because the thread's device may belong to another
// API or be missing. The core device is the fallback, and that is null when none exists.
GfxDeviceD3D12Base* GetCurrentD3D12Device()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxApiD3D12 ? static_cast<GfxDeviceD3D12Base*>(device)
                                                                      : s_Core;
}

template <class State, class Desc> State* GfxDeviceD3D12::StateCache<State, Desc>::Get(const Desc& desc)
{
    // The key is the raw bytes of the description, so two descriptions share a state only when all
    // their bytes match, padding included.
    const std::string key(reinterpret_cast<const char*>(&desc), sizeof(Desc));
    std::lock_guard<std::mutex> hold(lock);
    // A miss inserts an empty entry, which the test below fills. The state sits behind a
    // unique_ptr, so a pointer given out stays valid while the map grows, until the cache itself
    // is deleted with the device.
    std::unique_ptr<State>& state = states[key];
    if (state == nullptr)
        state.reset(new State{desc});
    return state.get();
}

// ---------------------------------------------------------------------------
// Creation and destruction

GfxDeviceD3D12::GfxDeviceD3D12(MemoryLabel label, bool graphicsJobs)
    : GfxDeviceD3D12Base(label), m_GraphicsJobs(graphicsJobs),
      m_BlendStates(new StateCache<DeviceBlendState, BlendStateDesc>()),
      m_DepthStates(new StateCache<DeviceDepthState, DepthStateDesc>()),
      m_StencilStates(new StateCache<DeviceStencilState, StencilStateDesc>()),
      m_RasterStates(new StateCache<DeviceRasterState, RasterStateDesc>())
{
    // Set before Initialize runs, so GetCurrentD3D12Device can already fall back on this device
    // while its parts are being made.
    s_Core = this;
    m_FreeRecord = &m_FreeRecordStorage;
}

// Makes the parts in order of dependence: fences, frame records, upload context, submission queue,
// swap chain, first context. A false return cleans nothing up; the destructor copes with members
// that are still null.
bool GfxDeviceD3D12::Initialize()
{
    m_DrawIndirectSignature = CreateSignature(D3D12_INDIRECT_ARGUMENT_TYPE_DRAW, 16, "DrawIndirectSignature");
    m_DrawIndexedIndirectSignature =
        CreateSignature(D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED, 20, "DrawIndexedIndirectSignature");
    m_DispatchIndirectSignature =
        CreateSignature(D3D12_INDIRECT_ARGUMENT_TYPE_DISPATCH, 12, "DispatchIndirectSignature");
    if (m_DrawIndirectSignature == nullptr || m_DrawIndexedIndirectSignature == nullptr ||
        m_DispatchIndirectSignature == nullptr)
        return false;
    m_FrameFence = new D3D12Fence(kFrameCount);
    m_CopyFence = new D3D12Fence(0);
    if (m_FrameFence->GetFence() == nullptr || m_CopyFence->GetFence() == nullptr)
        return false;
    for (FrameSlot& slot : m_Frames)
    {
        // Each slot starts at 3, the number the frame fence was made with. The first two calls of
        // AdvanceFrame therefore open slots 1 and 2 against the value 3, and the third returns to
        // slot 0, which by then holds a signal of its own.
        slot.fenceValue = kFrameCount;
        slot.record = new D3D12FrameRecord(m_NodePool);
    }
    m_FrameIndex = 0;
    m_CurrentFrame = m_Frames[0].record;
    m_UploadContext = new D3D12UploadContext(*m_CopyFence, *m_Frames[0].record);

    const bool threaded = GetGfxDeviceSelection().threadingMode != kGfxThreadingDirect;
    m_SubmissionQueue = new D3D12SubmissionQueue(threaded, m_FrameFence, m_CopyFence);
    // Lets the queue hand a context device back to the free list after its job's list is
    // submitted, so ExecuteAsync can use it again.
    m_SubmissionQueue->SetContextDeviceReturn(&GfxDeviceD3D12::ReturnContextDevice, this);

    // No window is known yet, so the chain is made without a target at 640 by 480.
    // SetWindowSwapChain replaces it once there is a window.
    m_SwapChain = new D3D12SwapChain(D3D12SwapChain::kAllowExclusive, *m_SubmissionQueue);
    if (!m_SwapChain->CreateSwapChain(nullptr, kInitialWidth, kInitialHeight, false, nullptr) ||
        !m_SwapChain->Reset(0, 0, kInitialWidth, kInitialHeight, 0, false, false, 1, true))
        return false;
    SetBackBufferColorDepthSurface(&m_SwapChain->GetColorSurface(), &m_SwapChain->GetDepthSurface());

    m_CurrentContext = AcquireContext();
    if (m_CurrentContext == nullptr)
        return false;
    // The handlers are global, so the previous set is kept and the destructor puts it back. Until
    // then, releases of COM objects go through ReleaseComObject, which also clears the tracked
    // resource state.
    m_SavedReleaseHandlers = GetD3D12ReleaseHandlers();
    GetD3D12ReleaseHandlers().handlers[kD3D12ReleaseComObject] = &GfxDeviceD3D12::ReleaseComObject;
    GetD3D12ReleaseHandlers().handlers[kD3D12ReleaseComputeProgram] = &GfxDeviceD3D12::ReleaseComputeProgram;
    // From here on Initialize cannot fail. The destructor reads this flag to decide whether to
    // send the closing plugin event, restore the release handlers and destroy the scratch and
    // descriptor allocators.
    m_Initialized = true;
    SendGraphicsDeviceEventToPlugins(this, kGfxApiD3D12, 0);

    // One entry per display, indexed by display number. Entry 0 stays empty because display 0 is
    // shown by the main swap chain. A negative count is raised to 0 first, since the cast to
    // size_t would turn it into a huge size.
    m_SecondaryDisplays.assign(static_cast<size_t>(GetDisplayCount() > 0 ? GetDisplayCount() : 0), {});
    m_SelectedDisplay = 0;
    GetScratchAllocator();
    CreateDescriptorAllocators();
    CreateSamplerCache();
    m_TextureManager = new D3D12TextureManager();
    // What unbound slots read: written once, from the view pool.
    CreateNullDescriptors(m_TextureManager->GetCpuDescriptorPool());
    // The same two calls that AdvanceFrame makes at a frame's end, here with 0 as the completed
    // value and 3 as the signalled one, the number the slots start from.
    GetScratchAllocator().RetireFrame(0, kFrameCount);
    AdvanceDescriptorAllocators(0, kFrameCount);
    return true;
}

// Also runs after a failed Initialize, hence the null tests. The order matters: submitted GPU work
// is waited for first, then the objects it used are freed, and the submission queue and s_Core go
// late because release handlers still read them.
GfxDeviceD3D12::~GfxDeviceD3D12()
{
    DestroySecondaryDisplays();
    if (m_Initialized)
        SendGraphicsDeviceEventToPlugins(this, kGfxApiD3D12, 1);
    delete m_SwapChain;
    m_SwapChain = nullptr;
    if (m_CurrentContext != nullptr)
    {
        m_CurrentContext->Close();
        // This context is closed but not executed, so it needs no new signal. Tagged with the last
        // value, it counts as passed after the wait below, and Recycle makes it free to delete.
        PushSubmitted(m_FrameFence != nullptr ? m_FrameFence->GetLastValue() : 0, m_CurrentContext);
        m_CurrentContext = nullptr;
    }
    // Everything submitted before has run once the last signal has.
    if (m_FrameFence != nullptr && m_SubmissionQueue != nullptr)
    {
        const uint64_t last = m_FrameFence->NextValue();
        // The signal is queued before Quit, behind all earlier submissions, and waited for
        // afterwards. Quitting first would leave the wait without a signal to end it.
        m_SubmissionQueue->SignalFence(last);
        m_SubmissionQueue->Quit();
        m_FrameFence->Wait(last);
    }
    else if (m_SubmissionQueue != nullptr)
        m_SubmissionQueue->Quit();
    const uint64_t completed = m_FrameFence != nullptr ? m_FrameFence->GetCompletedValue() : 0;

    for (GfxDeviceD3D12Base* device : m_AllContextDevices)
    {
        // The dynamic geometry buffer is shared with the core device, which destroys it once
        // below. The pointer is cleared so that the context device does not act on it as its
        // owner.
        device->m_DynamicGeometryBuffer = nullptr;
        device->ReleaseSharedBuffers();
        // The device was built with placement new in a labelled block, so the destructor and the
        // free are separate steps; a plain delete would not match the allocation.
        device->~GfxDeviceD3D12Base();
        LabelFree(device, kMemGfxDevice);
    }
    m_AllContextDevices.clear();
    m_ContextDevices.clear();
    GfxDevice::DestroyDynamicGeometryBuffer();
    GfxDevice::ReleaseSharedBuffers();
    delete m_UploadContext;
    m_UploadContext = nullptr;
    // The views of these buffers come from the texture manager's descriptor pool, so they are
    // given back while the manager still exists. The null descriptors below follow the same rule.
    if (m_TextureManager != nullptr)
        DestroyAllComputeBuffers(m_TextureManager->GetCpuDescriptorPool());
    // Records still in the id map give their resources back with the frames.
    if (GfxResourceIdMap* map = GetGfxResourceIdMap())
        map->RemoveAll(
            [](void* value)
            {
                auto* record = static_cast<D3D12TextureRecord*>(value);
                if (record->resource != nullptr)
                    record->resource->Release();
                record->sampler.Release();
                GetTextureRecordPool().FreeRecord(record);
            });
    if (m_TextureManager != nullptr)
        FreeNullDescriptors(m_TextureManager->GetCpuDescriptorPool());
    delete m_TextureManager;
    m_TextureManager = nullptr;
    m_Blitter.ReleaseAll();
    DestroySamplerCache();

    for (FrameSlot& slot : m_Frames)
    {
        if (slot.record == nullptr)
            continue;
        // Releases still waiting in a slot move to the free record, and DestroyAll below carries
        // them all out at once. That is allowed here because the last signal has been waited for.
        slot.record->Drain(m_FreeRecordStorage);
        delete slot.record;
        slot.record = nullptr;
    }
    m_CurrentFrame = nullptr;
    m_FreeRecordStorage.DestroyAll();

    // A context the GPU has not passed stays: it may still be executing.
    m_ContextPool.Recycle(completed);
    for (D3D12GraphicsContext* context : m_ContextPool.GetFree())
        delete context;
    m_ContextPool.GetFree().clear();
    // Both pipeline caches release through ReleaseComObject, which reads s_Core and
    // m_SubmissionQueue. Clearing them here, rather than leaving it to the member destructors,
    // means both are still there.
    m_ComputePipelineCache.ClearAll();
    m_GraphicsPipelineCache.ClearAll();
    m_RootSignatureCache.ClearAll();
    if (m_Initialized)
    {
        GetD3D12ReleaseHandlers() = m_SavedReleaseHandlers;
        DestroyScratchAllocator();
        DestroyDescriptorAllocators();
    }
    delete m_CopyFence;
    delete m_FrameFence;
    ReleaseCom(m_DrawIndirectSignature);
    ReleaseCom(m_DrawIndexedIndirectSignature);
    ReleaseCom(m_DispatchIndirectSignature);
    delete m_SubmissionQueue;
    delete m_BlendStates;
    delete m_DepthStates;
    delete m_StencilStates;
    delete m_RasterStates;
    s_Core = nullptr;
    CleanupD3D12();
}

// Allows one core device at a time. Ownership of the Direct3D 12 start-up passes to the device
// once it is constructed: before that, a failed allocation cleans up by hand, and after that the
// destructor does it.
GfxDevice* CreateGfxDeviceD3D12()
{
    if (s_Core != nullptr || !InitializeD3D12())
        return nullptr;
    FillCapsD3D12();
    const bool graphicsJobs = IsGfxGraphicsJobsEnabled();
    void* block = LabelAllocAligned(sizeof(GfxDeviceD3D12), kMemGfxDevice, 16, __FILE__, __LINE__);
    if (block == nullptr)
    {
        CleanupD3D12();
        return nullptr;
    }
    GfxDeviceD3D12* device = new (block) GfxDeviceD3D12(kMemGfxDevice, graphicsJobs);
    if (!device->Initialize())
    {
        // The destructor undoes what was made and cleans Direct3D 12 up.
        device->~GfxDeviceD3D12();
        LabelFree(block, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

VertexDeclaration* GfxDeviceD3D12::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    // A layout is eight four-byte channel records, the key's bytes.
    VertexLayoutKeyD3D12 key;
    std::memcpy(key, &layout, sizeof(key));
    return reinterpret_cast<VertexDeclaration*>(m_VertexDeclCache.Get(key));
}

// The lambda runs only on a miss and turns the key bytes into a record. The cache owns the result
// and destroys it through the function it was declared with.
D3D12RootSignatureRecord* GfxDeviceD3D12::GetRootSignature(const uint8_t key[kD3D12LayoutKeySize])
{
    return static_cast<D3D12RootSignatureRecord*>(m_RootSignatureCache.GetOrCreate(
        key, [](const uint8_t* bytes, void*) -> void* { return CreateRootSignatureRecord(bytes); }));
}

// The whole key struct is passed as raw bytes, so callers must fill it the same way each time; a
// stray difference, even in padding, would make a second pipeline state.
ID3D12PipelineState* GfxDeviceD3D12::GetGraphicsPipelineState(const D3D12GraphicsPipelineKey& key)
{
    return static_cast<ID3D12PipelineState*>(
        m_GraphicsPipelineCache.GetOrCreate(reinterpret_cast<const uint8_t*>(&key),
                                            [](const uint8_t* bytes, void*)
                                            {
                                                return static_cast<void*>(CreateGraphicsPipelineState(
                                                    *reinterpret_cast<const D3D12GraphicsPipelineKey*>(bytes)));
                                            }));
}

// The description holds the shader's address and length, not its code, so the key identifies a
// program by where its bytecode lies. The same code at another address is another key.
ID3D12PipelineState* GfxDeviceD3D12::GetComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC& key)
{
    return static_cast<ID3D12PipelineState*>(
        m_ComputePipelineCache.GetOrCreate(reinterpret_cast<const uint8_t*>(&key),
                                           [](const uint8_t* bytes, void*)
                                           {
                                               return static_cast<void*>(CreateComputePipelineState(
                                                   *reinterpret_cast<const D3D12_COMPUTE_PIPELINE_STATE_DESC*>(bytes)));
                                           }));
}

// Creates no device, only registers how to make one. The current program makers are read, the one
// Direct3D 12 entry is changed and the set is written back, which keeps the entries of other APIs.
void RegisterGfxDeviceD3D12()
{
    GpuProgramMakers makers = GetGpuProgramMakers();
    makers.d3d12 = [](int32_t type, const char* source, size_t size) -> GpuProgram* {
        return CreateD3D12GpuProgram(type, reinterpret_cast<const uint8_t*>(source), size,
                                     GetD3D12ResourceBindingTier());
    };
    SetGpuProgramMakers(makers);
    SetRealGfxDeviceCreator(kGfxApiD3D12, [](GraphicsApiKind, bool) { return CreateGfxDeviceD3D12(); });
}

// ---------------------------------------------------------------------------
// Contexts and the frame road

D3D12GraphicsContext* GfxDeviceD3D12::AcquireContext()
{
    // The pool gives out contexts whose fence value has been passed. A reused one must be reset
    // and must forget its bindings, because a reopened command list inherits none and remembered
    // ones would wrongly be skipped.
    D3D12GraphicsContext* context = m_ContextPool.Take();
    if (context != nullptr)
    {
        context->Reset();
        context->ResetBindings();
        return context;
    }
    context = new D3D12GraphicsContext();
    // A context that could not be made is dropped and null returned, so Initialize fails on it and
    // Flush can leave m_CurrentContext null.
    if (!context->IsValid())
    {
        delete context;
        return nullptr;
    }
    m_AllContexts.push_back(context);
    return context;
}

// Work recorded now is covered by the next signal. If 7 was the last value, contexts submitted now
// are tagged 8, and the next AdvanceFrame, Finish or ExecuteAndWait signals 8.
uint64_t GfxDeviceD3D12::GetRecordingFenceValue() const
{
    return m_FrameFence->GetLastValue() + 1;
}

// Passes the fence's value through the seam, which by default returns it unchanged. Only the
// decision to wait in AdvanceFrame uses this; Wait itself works on the real fence.
uint64_t GfxDeviceD3D12::GetCompletedFrameValue() const
{
    return s_FrameWaitSeam->CompletedValue(m_FrameFence->GetCompletedValue());
}

void GfxDeviceD3D12::PushSubmitted(uint64_t value, D3D12GraphicsContext* context)
{
    m_ContextPool.Push(value, context);
}

// Queues the context and tags it with the coming fence value, so the pool does not reuse it while
// the GPU may be reading it. No signal is sent here, and replacing m_CurrentContext is left to the
// caller.
void GfxDeviceD3D12::Submit(D3D12GraphicsContext* context)
{
    const uint64_t value = GetRecordingFenceValue();
    D3D12CommandContext* list[1] = {context};
    m_SubmissionQueue->ExecuteContexts(value, list, 1);
    PushSubmitted(value, context);
}

// Submits without waiting for the GPU. The new context has no render targets bound, so they are
// marked for binding again; otherwise the next draw would go out without them.
void GfxDeviceD3D12::Flush()
{
    if (m_CurrentContext != nullptr)
        Submit(m_CurrentContext);
    m_CurrentContext = AcquireContext();
    m_Tracker.targetsApplied = false;
}

void GfxDeviceD3D12::BeginNativePluginCall()
{
    Flush();
}

// Blocks until the GPU has run everything submitted so far. The flush comes before the signal, so
// the commands still being recorded are covered too. Without a fence or a queue there is nothing
// to wait for.
void GfxDeviceD3D12::Finish()
{
    if (m_FrameFence == nullptr || m_SubmissionQueue == nullptr)
        return;
    Flush();
    const uint64_t value = m_FrameFence->NextValue();
    m_SubmissionQueue->SignalFence(value);
    m_FrameFence->Wait(value);
}

void GfxDeviceD3D12::PresentFrame()
{
    // Secondary displays go first because each presents from the current context and leaves a
    // fresh one behind, which the main swap chain then uses.
    PresentSecondaryDisplays();
    if (m_CurrentContext != nullptr)
    {
        // The back buffer must be in the present state when it is shown, so the transition is the
        // last command recorded before the submit.
        m_SwapChain->TransitionForPresent(*m_CurrentContext);
        Submit(m_CurrentContext);
        // Left null so that AdvanceFrame acquires the next context after it has recycled the old
        // ones and can reuse one of them.
        m_CurrentContext = nullptr;
    }
    m_SubmissionQueue->PresentOnQueue(m_SwapChain, 0, 0);
    m_SwapChain->NextBackBuffer();
    AdvanceFrame();
}

// Closes the current slot with a new signal, then opens the next one, index 2 being followed by 0.
// With one signal per frame, closing slot 2 with 9 opens slot 0, which holds 7, so frames 8 and 9
// may still be running on the GPU.
void GfxDeviceD3D12::AdvanceFrame()
{
    const uint64_t signalled = m_FrameFence->NextValue();
    m_SubmissionQueue->SignalFence(signalled);
    m_Frames[m_FrameIndex].fenceValue = signalled;
    m_FrameIndex = (m_FrameIndex + 1) % kFrameCount;
    // Constant buffers live in the frame's upload memory: uploaded again.
    InvalidateConstantBuffers();
    FrameSlot& slot = m_Frames[m_FrameIndex];
    // At most three frames in flight: the one recorded now and two submitted.
    if (GetCompletedFrameValue() < slot.fenceValue)
    {
        s_FrameWaitSeam->WillWait(slot.fenceValue);
        m_FrameFence->Wait(slot.fenceValue);
    }
    // Only after the wait has the GPU finished with what this slot recorded, so its pending
    // releases and its contexts may be handed on now and not earlier.
    slot.record->Drain(m_FreeRecordStorage);
    m_ContextPool.Recycle(slot.fenceValue);
    m_CurrentFrame = slot.record;
    if (m_CurrentContext == nullptr)
        m_CurrentContext = AcquireContext();
    m_Tracker.targetsApplied = false;
    // Read again after the wait, and from the fence itself rather than the seam. The GPU may have
    // moved past the slot's value by now, in which case the allocators can take back more.
    const uint64_t completed = m_FrameFence->GetCompletedValue();
    GetScratchAllocator().RetireFrame(completed, signalled);
    AdvanceDescriptorAllocators(completed, signalled);
    if (m_TextureManager != nullptr)
        m_TextureManager->EndFrame();
}

// For work whose result the CPU needs at once. The context skips the pool: after the wait it is
// reset and stays with the caller. Commands in m_CurrentContext are not submitted here and run
// later.
void GfxDeviceD3D12::ExecuteAndWait(D3D12GraphicsContext* context)
{
    D3D12CommandContext* list[1] = {context};
    m_SubmissionQueue->ExecuteContexts(GetRecordingFenceValue(), list, 1);
    const uint64_t value = m_FrameFence->NextValue();
    m_SubmissionQueue->SignalFence(value);
    m_FrameFence->Wait(value);
    context->Reset();
}

// With advance false the frame goes on, so a new context is acquired straight away. With advance
// true that is left to AdvanceFrame, after its recycling. Without a current context nothing is
// submitted, but the present still happens.
void GfxDeviceD3D12::SubmitWithPresent(D3D12SwapChain& swapChain, bool advance)
{
    if (m_CurrentContext != nullptr)
    {
        swapChain.TransitionForPresent(*m_CurrentContext);
        Submit(m_CurrentContext);
        m_CurrentContext = nullptr;
    }
    if (!advance)
        m_CurrentContext = AcquireContext();
    m_SubmissionQueue->PresentOnQueue(&swapChain, 0, 0);
    swapChain.NextBackBuffer();
    if (advance)
        AdvanceFrame();
}

// State is copied from the core device to context devices, so the reverse is reported as an error
// and changes nothing.
void GfxDeviceD3D12::CopyStateFrom(GfxDevice*)
{
    ErrorString("d3d12: CopyContextDataFrom call is invalid on core device.");
}

bool GfxDeviceD3D12::UsesNativeGraphicsJobs()
{
    return m_GraphicsJobs;
}

// ---------------------------------------------------------------------------
// Graphics jobs

void GfxDeviceD3D12::RunGraphicsJob(void* data)
{
    D3D12GraphicsJob* job = static_cast<D3D12GraphicsJob*>(data);
    // The thread goes on to run other jobs, so its former device is put back at the end. In
    // between, code that asks for the current device gets the one this job records on.
    GfxDevice* previous = GetGfxDevice();
    GfxDeviceD3D12Base* device = job->device;
    if (device->m_CurrentContext != nullptr && device->m_CurrentContext->GetState() == D3D12CommandContext::kClosed)
        device->m_CurrentContext->Reset();
    SetGfxDeviceForThread(device);
    job->record->device = device;
    if (job->function != nullptr)
        job->function(job->record, job->userData);
    // Geometry jobs the recording started are done before its list is
    // executed.
    device->FinishPendingJobChunk();
    // The completion may free the record.
    job->record->device = nullptr;
    job->record->Complete();
    SetGfxDeviceForThread(previous);
    DeleteLabelled(job, kMemTempJobAlloc);
}

// QueryInterface tells resources from other objects and adds a reference of its own, which is
// dropped inside the block. The state entry is erased before the final release, since a later
// resource could get the same address and would inherit a stale state.
void GfxDeviceD3D12::ReleaseComObject(void* object)
{
    // A resource leaves the device-wide states first; anything else (a heap,
    // a pipeline state) is only released.
    IUnknown* unknown = static_cast<IUnknown*>(object);
    ID3D12Resource* resource = nullptr;
    if (s_Core != nullptr && s_Core->m_SubmissionQueue != nullptr &&
        SUCCEEDED(unknown->QueryInterface(SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(&resource))))
    {
        s_Core->m_SubmissionQueue->EraseResourceState(resource);
        resource->Release();
    }
    unknown->Release();
}

// Detaches the device before listing it, because ExecuteAsync may take it as soon as it is in the
// list. The lock guards the list against that same call on another thread.
void GfxDeviceD3D12::ReturnContextDevice(void* owner, GfxDevice* device)
{
    GfxDeviceD3D12* core = static_cast<GfxDeviceD3D12*>(owner);
    auto* context = static_cast<GfxDeviceD3D12Base*>(device);
    context->DetachContext();
    std::lock_guard<std::mutex> hold(core->m_ContextDevicesLock);
    core->m_ContextDevices.push_back(context);
}

// Starts one recording job per record, each on its own context device, and queues their lists as
// one submission. Without graphics jobs, records or a scheduler, the base class handles the call
// instead.
int32_t GfxDeviceD3D12::ExecuteAsync(int32_t count, GraphicsJobFunction jobFunction, GraphicsJobRecord** records,
                                     void* userData, JobGroupHandle* fence)
{
    JobScheduler* scheduler = GetJobScheduler();
    if (!m_GraphicsJobs || count <= 0 || scheduler == nullptr)
        return GfxDevice::ExecuteAsync(count, jobFunction, records, userData, fence);
    // The geometry jobs the render loop started on this device (a line's, a
    // trail's) fill a chunk the context devices draw: it is closed first.
    FinishPendingJobChunk();
    // Commands recorded so far are submitted ahead of the jobs' lists, which keeps them earlier on
    // the GPU timeline.
    Flush();
    const JobGroupHandle dependency = fence != nullptr ? *fence : JobGroupHandle();
    std::vector<GfxDeviceD3D12Base*> devices;
    std::vector<D3D12CommandContext*> lists;
    for (int32_t i = 0; i < count; ++i)
    {
        GfxDeviceD3D12Base* device = nullptr;
        {
            std::lock_guard<std::mutex> hold(m_ContextDevicesLock);
            if (!m_ContextDevices.empty())
            {
                device = m_ContextDevices.back();
                m_ContextDevices.pop_back();
            }
        }
        // New devices are made only when the free list is empty, so their number grows to the most
        // that were in use at once. All are kept in m_AllContextDevices, from which the destructor
        // frees them.
        if (device == nullptr)
        {
            void* block = LabelAllocAligned(sizeof(GfxDeviceD3D12Base), kMemGfxDevice, 16, __FILE__, __LINE__);
            device = new (block) GfxDeviceD3D12Base(kMemGfxDevice);
            m_AllContextDevices.push_back(device);
        }
        device->InvalidateState();
        device->InitContextDevice(*this);
        if (device->m_CurrentContext == nullptr)
        {
            ReturnContextDevice(this, device);
            continue;
        }
        devices.push_back(device);
        // Lists are collected in record order, so the GPU runs them in that order whichever job
        // finishes recording first.
        lists.push_back(device->m_CurrentContext);
        D3D12GraphicsJob* job = NewLabelled<D3D12GraphicsJob>(
            kMemTempJobAlloc, D3D12GraphicsJob{jobFunction, records[i], userData, device});
        JobGroupHandle handle = scheduler->SubmitGroup(&GfxDeviceD3D12::RunGraphicsJob, job, dependency, 1);
        // Queued ahead of ExecuteContexts below, so a list is not executed before its job has
        // finished recording it.
        m_SubmissionQueue->WaitForJobs(handle);
    }
    const uint64_t value = GetRecordingFenceValue();
    m_SubmissionQueue->ExecuteContexts(value, lists.data(), static_cast<uint32_t>(lists.size()));
    for (size_t i = 0; i < devices.size(); ++i)
    {
        // The context is read from the device before FinishContextOnQueue is queued, because that
        // step detaches it and returns the device for reuse. All the lists share one fence value.
        PushSubmitted(value, devices[i]->m_CurrentContext);
        m_SubmissionQueue->FinishContextOnQueue(devices[i]);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// State objects and buffers

DeviceBlendState* GfxDeviceD3D12::CreateBlendState(const BlendStateDesc& desc)
{
    return m_BlendStates->Get(desc);
}
DeviceDepthState* GfxDeviceD3D12::CreateDepthState(const DepthStateDesc& desc)
{
    return m_DepthStates->Get(desc);
}
DeviceStencilState* GfxDeviceD3D12::CreateStencilState(const StencilStateDesc& desc)
{
    return m_StencilStates->Get(desc);
}
DeviceRasterState* GfxDeviceD3D12::CreateRasterState(const RasterStateDesc& desc)
{
    return m_RasterStates->Get(desc);
}

DynamicGeometryBuffer* GfxDeviceD3D12::CreateDynamicGeometryBuffer()
{
    // One buffer, shared by every context device.
    if (m_DynamicGeometryBuffer == nullptr)
        m_DynamicGeometryBuffer = new D3D12DynamicGeometryBuffer(m_GeometryHost);
    return m_DynamicGeometryBuffer;
}

// Null means the allocation failed. The list lock is needed only with graphics jobs on, when
// context devices pass buffer creation on to this device from job threads. The buffer is built
// outside the lock to keep the locked part short.
GfxBuffer* GfxDeviceD3D12::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t)
{
    void* block = LabelAllocAligned(sizeof(GfxBufferD3D12), kMemGfxDevice, 16, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    GfxBufferD3D12* buffer = new (block) GfxBufferD3D12(*this, desc, initialData);
    if (m_GraphicsJobs)
    {
        std::lock_guard<std::mutex> hold(m_BufferListLock);
        RegisterBuffer(buffer);
    }
    else
        RegisterBuffer(buffer);
    return buffer;
}

// Null is accepted. The buffer leaves the device's list before it is destroyed, so nobody walking
// the list meets a dead one, and it is freed under the label CreateBuffer used.
void GfxDeviceD3D12::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (m_GraphicsJobs)
    {
        std::lock_guard<std::mutex> hold(m_BufferListLock);
        UnregisterBuffer(buffer);
    }
    else
        UnregisterBuffer(buffer);
    buffer->~GfxBuffer();
    LabelFree(buffer, kMemGfxDevice);
}

// ---------------------------------------------------------------------------
// Swap chains and displays

bool GfxDeviceD3D12::SetWindowSwapChain(const SwapChainParams* window, int32_t* values)
{
    // Filled in before the first return, so the caller gets these values even when the call fails.
    for (int i = 0; i < 3; ++i)
        values[i] = 4;
    if (window == nullptr)
        return true;
    // A size that is not positive falls back to the window's own: a width of 0 with a window width
    // of 1280 gives 1280. If either result is still 0, the call is refused.
    const uint32_t width = static_cast<uint32_t>(window->width > 0 ? window->width : window->windowWidth);
    const uint32_t height = static_cast<uint32_t>(window->height > 0 ? window->height : window->windowHeight);
    if (width == 0 || height == 0)
        return false;
    const uint32_t syncInterval = static_cast<uint32_t>(window->vSyncCount > 0 ? window->vSyncCount : 0);
    const bool onWindow = window->display != nullptr && window->window != 0;
    if (onWindow && (window->display != m_WindowDisplay || window->window != m_Window))
    {
        // The main swap chain moves onto the window; a window that cannot be
        // shown on keeps the one there is.
        DXGIWindow target = {window->display, window->window};
        // The new chain is built completely before the old one is touched, so a failure leaves the
        // device showing as before.
        D3D12SwapChain* swapChain = new D3D12SwapChain(D3D12SwapChain::kAllowExclusive, *m_SubmissionQueue);
        if (!swapChain->CreateSwapChain(&target, width, height, false, nullptr) ||
            !swapChain->Reset(0, 0, width, height, 0, false, false, syncInterval, true))
        {
            delete swapChain;
            return false;
        }
        // Submitted work may still use the old chain's buffers, so the GPU is drained before the
        // chain is deleted.
        Finish();
        delete m_SwapChain;
        m_SwapChain = swapChain;
        m_WindowDisplay = window->display;
        m_Window = window->window;
        // The back buffer pointers referred to surfaces inside the deleted chain and must be aimed
        // at the new one before anything draws.
        SetBackBufferColorDepthSurface(&m_SwapChain->GetColorSurface(), &m_SwapChain->GetDepthSurface());
        m_SwapChain->MakeSurfacesCurrent();
        return true;
    }
    // Reached when the window is the one already shown in, or when none is given: the existing
    // chain takes the new size and sync interval in place.
    return m_SwapChain->Reset(width, height, width, height, 0, false, false, syncInterval, false);
}

bool GfxDeviceD3D12::ResizeWindowSwapChain(int32_t width, int32_t height)
{
    // Refused before the casts, since -1 as an unsigned width would become 4294967295.
    if (width <= 0 || height <= 0)
        return false;
    m_SwapChain->Resize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return true;
}

bool GfxDeviceD3D12::ActivateDisplay(int32_t displayIndex)
{
    // Display 0 belongs to the main swap chain and is not activated here. A display that is
    // missing or already has a swap chain is refused further down.
    if (displayIndex <= 0 || static_cast<size_t>(displayIndex) >= m_SecondaryDisplays.size())
        return false;
    DisplayInfo* info = GetDisplayInfo(displayIndex);
    SecondaryDisplay& record = m_SecondaryDisplays[static_cast<size_t>(displayIndex)];
    if (info == nullptr || !info->present || record.swapChain != nullptr)
        return false;
    // The output is looked up only to learn whether the display has one, so the reference is
    // released at once.
    IDXGIOutput* output = FindDXGIOutput(displayIndex, nullptr);
    if (output == nullptr)
        return false;
    output->Release();
    const uint32_t width = static_cast<uint32_t>(info->systemWidth > 0 ? info->systemWidth : kInitialWidth);
    const uint32_t height = static_cast<uint32_t>(info->systemHeight > 0 ? info->systemHeight : kInitialHeight);
    // The display's own popup window, where the display shows.
    PlatformWindow* window = CreateDisplayPopupWindow(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (window == nullptr)
        return false;
    window->SetPlacement({info->left, info->top, static_cast<int32_t>(width), static_cast<int32_t>(height)},
                         kWindowZOrderTop, true);
    info->window = window;
    DXGIWindow target = {window->GetNativeDisplay(), static_cast<unsigned long>(window->GetNativeWindow())};
    D3D12SwapChain* swapChain = new D3D12SwapChain(0, *m_SubmissionQueue);
    if (!swapChain->CreateSwapChain(target.display != nullptr ? &target : nullptr, width, height, false, nullptr) ||
        !swapChain->Reset(0, 0, width, height, static_cast<uint32_t>(info->refreshRate), false, false,
                          m_SwapChain->GetSyncInterval(), true))
    {
        // A failed try leaves nothing behind, so a later one can succeed.
        delete swapChain;
        DestroyDisplayWindow(displayIndex, window);
        record = {};
        return false;
    }
    record = {displayIndex, static_cast<int32_t>(width), static_cast<int32_t>(height), window, swapChain};
    return true;
}

bool GfxDeviceD3D12::SetActiveDisplay(int32_t displayIndex)
{
    m_SelectedDisplay = displayIndex;
    D3D12SwapChain* swapChain = nullptr;
    // Index 0 selects the main chain, the others the chain ActivateDisplay stored. A display that
    // was not activated has none, and the call returns false without changing the targets.
    if (displayIndex == 0)
        swapChain = m_SwapChain;
    else if (displayIndex > 0 && static_cast<size_t>(displayIndex) < m_SecondaryDisplays.size())
        swapChain = m_SecondaryDisplays[static_cast<size_t>(displayIndex)].swapChain;
    if (swapChain == nullptr)
        return false;
    swapChain->MakeSurfacesCurrent();
    RenderSurface* color = m_BackBufferColor;
    SetRenderTargetsFromSurfaces(*this, 1, &color, m_BackBufferDepth, 0, -1, -1, 0);
    return true;
}

// Passes false so that the frame is not advanced per display: with two secondary displays active
// there are three presents, but PresentFrame still advances the frame once.
void GfxDeviceD3D12::PresentSecondaryDisplays()
{
    for (SecondaryDisplay& display : m_SecondaryDisplays)
        if (display.swapChain != nullptr)
            SubmitWithPresent(*display.swapChain, false);
}

// Each swap chain goes before the window it shows in. The entries are emptied but the vector keeps
// its size, so a second call finds nothing left to destroy.
void GfxDeviceD3D12::DestroySecondaryDisplays()
{
    for (SecondaryDisplay& display : m_SecondaryDisplays)
    {
        delete display.swapChain;
        if (display.window != nullptr)
            DestroyDisplayWindow(display.index, static_cast<PlatformWindow*>(display.window));
        display = {};
    }
}

void GfxDeviceD3D12::DestroyDisplayWindow(int32_t displayIndex, PlatformWindow* window)
{
    DisplayInfo* info = GetDisplayInfo(displayIndex);
    // The display's record is cleared only if it still names this window, and before the window
    // goes, so no one can find a destroyed window through it.
    if (info != nullptr && info->window == window)
        info->window = nullptr;
    window->Destroy();
    delete window;
}
