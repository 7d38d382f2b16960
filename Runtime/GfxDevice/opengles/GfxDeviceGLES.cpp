// The OpenGL device object: creation and level choice, start-up, context
// switching, the frame, the native plug-in bracket, shut-down, render state
// and buffers.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/opengles/GLGpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLProgramBinaryCache.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
// Property ids of the built-in stereo constant buffers.
enum StereoBufferId : int
{
    // Init fills a buffer for each of these ids, and LinkEyes then ties the per-eye ids to the
    // plain ones, so an id added here needs both steps there.
    kStereoGlobals = 0x4001,
    kStereoGlobalsLeftRight = 0x4002,
    kStereoEyeIndex = 0x4003,
    kEyeIndexLeft = 0x4004,
    kEyeIndexRight = 0x4005
};

// ES 2.0 is tested first because it has an api kind of its own; the other ES levels share one
// kind, and what is left counts as desktop core.
GraphicsApiKind ApiOfLevel(GLContextLevel level)
{
    if (level == kGLContextLevelES20)
        return kGfxApiOpenGLES2;
    if (IsGLESLevel(level))
        return kGfxApiOpenGLES3;
    return kGfxApiOpenGLCore;
}

// The offset is in bytes and 16 bytes are written, so the block must reach at least offset + 16.
// Copying with memcpy avoids any float alignment demand on the byte block.
void WriteVector(uint8_t* block, int offset, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    memcpy(block + offset, v, sizeof(v));
}
} // namespace

// The vertex declarations of the device: a copy of the channel layout.
class GLVertexDeclarationTracker : public GfxResourceTracker
{
protected:
    // The key's words are the raw channel layout, so the record is filled by a plain byte copy.
    // The result travels as void* and is cast back in GetVertexDeclaration.
    void* Create(const Key& key) override
    {
        GLVertexDeclarationRecord* record = NewLabelled<GLVertexDeclarationRecord>(kMemGfxDevice);
        memcpy(record->channels, key.words, sizeof(record->channels));
        return record;
    }
    // The cast restores the type that Create allocated, and the memory label has to be the same
    // one used there.
    void Release(void* object) override
    {
        DeleteLabelled(static_cast<GLVertexDeclarationRecord*>(object), kMemGfxDevice);
    }
};
// Record and key are copied as raw bytes, so a change in the size of one alone must stop the
// build.
static_assert(sizeof(GLVertexDeclarationRecord) == sizeof(GfxResourceTracker::Key));

// The level itself is the index, so both tables must keep the order of the level enum and have an
// entry for each value up to kGLContextLevelMax. A new level needs a name in both.
const char* GetContextLevelName(GLContextLevel level)
{
    static const char* const kNames[] = {
        " <OpenGL>",     " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
        " <OpenGL 3.2>", " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
        " <OpenGL 4.3>", " <OpenGL 4.4>",    " <OpenGL 4.5>"};
    static const char* const kClamped[] = {" <OpenGL>",
                                           " <OpenGL ES 2.0 (no extensions)>",
                                           " <OpenGL ES 3.0 (no extensions)>",
                                           " <OpenGL ES 3.1 (no extensions)>",
                                           " <OpenGL ES 3.1 AEP (no extensions)>",
                                           " <OpenGL 3.2 (no extensions)>",
                                           " <OpenGL 3.3 (no extensions)>",
                                           " <OpenGL 4.0 (no extensions)>",
                                           " <OpenGL 4.1 (no extensions)>",
                                           " <OpenGL 4.2 (no extensions)>",
                                           " <OpenGL 4.3 (no extensions)>",
                                           " <OpenGL 4.4 (no extensions)>",
                                           " <OpenGL 4.5 (no extensions)>"};
    // A level outside the tables is named like entry 0, plain " <OpenGL>", instead of reading past
    // the array.
    if (level < 0 || level > kGLContextLevelMax)
        level = 0;
    return HasCommandLineArgument(CommandLineOption::ForceClamped) ? kClamped[level] : kNames[level];
}

// Starts from the highest level of the requested api; Init then works with whatever level the
// context was really created at. For example, kGfxApiOpenGLES3 asks for ES 3.1 AEP and may end up
// with a lower one. Returns null when the platform, the allocation or Init fails.
GfxDevice* CreateGfxDeviceGLES(GraphicsApiKind api)
{
    GLContextLevel level = api == kGfxApiOpenGLES2    ? kGLContextLevelES20
                           : api == kGfxApiOpenGLES3  ? kGLContextLevelES31AEP
                           : api == kGfxApiOpenGLCore ? kGLContextLevelCore45
                                                      : kGLContextLevelNone;
    // A nonzero level in the device selection replaces the one derived from the api. The device's
    // renderer kind is later taken from the obtained level, not from the api passed in here.
    const int forced = GetGfxDeviceSelection().openGLLevel;
    if (forced != 0)
        level = forced;
    // Read before installing anything, so that the device counts as owner only of a platform
    // brought in by this call. One that was already there stays with whoever installed it.
    const bool installs = GetGLContextPlatform() == nullptr;
    if (installs && InstallDefaultGLContextPlatform() == nullptr)
        return nullptr;
    GfxDeviceGLES* device = NewLabelled<GfxDeviceGLES>(kMemGfxDevice);
    if (device == nullptr)
        return nullptr;
    // This has to come before Init: when Init fails the device goes straight to its destructor,
    // which decides there whether the platform is taken down too.
    device->SetOwnsContextPlatform(installs);
    if (!device->Init(level))
    {
        DeleteLabelled(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

// The three api kinds share one creator and one warm-up; the creator tells them apart by its api
// argument.
void RegisterGfxDeviceGLES()
{
    const RealGfxDeviceCreator creator = [](GraphicsApiKind api, bool) { return CreateGfxDeviceGLES(api); };
    // The window system and its driver are opened beside the player's start.
    GfxDeviceWarmUp warmUp;
    warmUp.start = PrepareDefaultGLContextPlatform;
    warmUp.discard = DiscardPreparedGLContextPlatform;
    for (GraphicsApiKind api : {kGfxApiOpenGLES2, kGfxApiOpenGLES3, kGfxApiOpenGLCore})
    {
        SetRealGfxDeviceCreator(api, creator);
        SetGfxDeviceWarmUp(api, warmUp);
    }
    // The makers are read, changed in one field and written back, so that the entries set by other
    // back ends survive.
    GpuProgramMakers makers = GetGpuProgramMakers();
    makers.openGL = MakeGLGpuProgram;
    SetGpuProgramMakers(makers);
}

// Sets up only what needs no context. The two back-buffer records get their fixed properties here,
// while their width and height follow in ReadBackBufferSize.
GfxDeviceGLES::GfxDeviceGLES() : GfxDevice(kMemGfxDevice)
{
    m_Declarations = NewLabelled<GLVertexDeclarationTracker>(kMemGfxDevice);
    for (GLRenderSurface* surface : {&m_BackBufferColorRecord, &m_BackBufferDepthRecord})
    {
        surface->samples = 1;
        surface->dim = 2;
        surface->backBuffer = 1;
    }
    m_BackBufferColorRecord.colorSurface = 1;
    m_BackBufferColor = &m_BackBufferColorRecord;
    m_BackBufferDepth = &m_BackBufferDepthRecord;
}

namespace
{
// Set near the end of Init and cleared early in the destructor. The services object below is
// static and outlives every device, so its methods test this pointer before they use it.
GfxDeviceGLES* s_ContextDevice = nullptr;

// What the context layer asks of the device: the OpenGL device of the
// moment, none between devices.
class GLDeviceContextServices final : public GraphicsContextServicesInterface
{
public:
    // Both tests are needed: the pointer is cleared while the destructor is still running, and
    // from then on the context layer must not count on the device.
    bool IsDeviceCreated() override { return s_ContextDevice != nullptr && IsGfxDeviceCreated(); }
    bool IsGLDevice() override { return s_ContextDevice != nullptr; }
    bool IsRealDeviceThread() override { return IsRealGfxDeviceThread(); }
    int GetThreadingMode() override { return int(GetGfxThreadingMode()); }
    void AcquireThreadOwnership() override {}
    void ReleaseThreadOwnership() override {}
    void MakeContextCurrent(GraphicsContextHandle handle, bool) override
    {
        if (s_ContextDevice != nullptr && handle.IsValid())
            s_ContextDevice->MakeContextCurrent(intptr_t(handle.Get()->context));
    }
    void FinishDeviceWork() override
    {
        if (s_ContextDevice != nullptr)
            s_ContextDevice->Finish();
    }
    // The registry keeps its records under the native context value, so the record must go when
    // that context does; otherwise a new context given the same value would meet stale framebuffer
    // state.
    void ContextDestroyed(GraphicsContextHandle handle) override
    {
        if (s_ContextDevice != nullptr && s_ContextDevice->GetContextRegistry() != nullptr && handle.IsValid())
            s_ContextDevice->GetContextRegistry()->Forget(uintptr_t(handle.Get()->context));
    }
    // A VR device whose eyes render into the left and right back buffers
    // asks for a stereo swap chain, as the command line may.
    bool GetVRStereo() override
    {
        // The VR device is asked first. With none, or one that does not need stereo back buffers,
        // the answer comes from the seam's null implementation.
        VRDeviceInterface* vr = GetVRDeviceInterface();
        if (vr != nullptr && vr->UsesStereoBackBuffer())
            return true;
        return GraphicsContextServicesSeam().GetNullImplementation().GetVRStereo();
    }
    void BeforePresent() override {}
    // The buffer pool's frame advances right after each buffer swap.
    void AfterPresent() override
    {
        if (s_ContextDevice != nullptr && GLBufferPool::Exists())
            GLBufferPool::Get().AdvanceFrame();
    }
};

GLDeviceContextServices s_ContextServices;

// Only swaps the device the services talk to. The services object itself is put into the seam
// separately, by InstallGLContextServices, and can be there before any device exists.
void InstallContextServices(GfxDeviceGLES* device)
{
    s_ContextDevice = device;
}
} // namespace

void InstallGLContextServices()
{
    GraphicsContextServicesSeam().Install(&s_ContextServices);
}

// The order matters: a current context first, then the API's entry points, then the state objects
// that use them, and only after that the context services and the plug-ins. The only failure exit
// comes before m_Contexts is made, which the destructor relies on.
bool GfxDeviceGLES::Init(GLContextLevel level)
{
    GetGfxDeviceSelection().openGLLevel = level;
    static const char16_t kClassName[] = u"WindowGLClassName";
    // The text is passed as a range of 17 characters, the length of "WindowGLClassName" without
    // its terminating zero. A different name needs a different count.
    SetGraphicsContextClassName(WString(kClassName, kClassName + 17, kMemString));
    GLContextLevel obtained = CreateMasterGraphicsContext(level);
    if (obtained == kGLContextLevelNone || !HasMasterGraphicsContext())
        return false;
    // OpenGL entry points and capabilities can only be queried with a context current on this
    // thread, so this precedes m_Api.Init.
    SetCurrentGraphicsContext(GetMasterGraphicsContext());
    ActivateMasterGraphicsContext();
    SetGLDeviceState(&m_State);
    m_Level = obtained;
    m_Renderer = ApiOfLevel(obtained);
    m_Contexts = NewLabelled<GLContextRegistry>(kMemGfxDevice, *this);
    // Takes the level by address and may change it, which is why m_Level and m_Renderer are
    // assigned again right after.
    m_Api.Init(&obtained);
    m_Level = obtained;
    m_Renderer = ApiOfLevel(obtained);
    m_State.SetApi(&m_Api);
    m_Api.SetDeviceState(&m_State);
    m_State.constantBuffers = &m_ConstantBuffers;
    m_State.device = this;
    m_State.ResetBarriers();
    m_State.CreateDefaultStates();
    // 1 is the registry's key for the master context. This gives that context its record, and with
    // it the framebuffer manager that GetFramebuffers relies on.
    MakeContextCurrent(1);
    InstallContextServices(this);

    const GraphicsCaps& caps = GetGraphicsCaps();
    // The entry point is null on contexts without debug output, and the message is of use only
    // while that output is switched on.
    if (m_Api.glDebugMessageInsert != nullptr && m_Api.IsEnabled(kGLCapDebugOutput))
    {
        const char* text = "OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n";
        m_Api.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, GL_DEBUG_SEVERITY_NOTIFICATION,
                                   GLsizei(strlen(text)), text);
    }
    GLContextPlatform* platform = GetGLContextPlatform();
    PrintfConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                  IsGLESLevel(obtained) ? " ES " : " ", caps.gl.glMajorVersion, caps.gl.glMinorVersion,
                  GetContextLevelName(obtained), int(platform != nullptr ? platform->GetCurrentContext() : 0));

    InvalidateState();
    m_DepthBias = m_SlopeDepthBias = 0.0f;

    // Each call writes 16 bytes, so the vectors lie back to back: 1056 to 1071 and 1072 to 1087.
    // The blocks must be filled before FindOrCreate below receives them as the buffers' initial
    // content.
    WriteVector(m_MonoBlock, 1056, 1, 1, 0, 0);
    WriteVector(m_MonoBlock, 1072, 1, 1, 0, 0);
    WriteVector(m_LeftRightBlock, 1056, 0.5f, 1, 0, 0);
    WriteVector(m_LeftRightBlock, 1072, 0.5f, 1, 0.5f, 0);
    // Slot 0 holds the index of the single-view block, slot 1 that of the left/right block.
    m_StereoBufferIndex[0] = m_ConstantBuffers.FindOrCreate(kStereoGlobals, kStereoBlockSize, m_MonoBlock);
    m_StereoBufferIndex[1] =
        m_ConstantBuffers.FindOrCreate(kStereoGlobalsLeftRight, kStereoBlockSize, m_LeftRightBlock);
    // The eye index is the first integer of a 16-byte vector: 0 for left, 1 for right. The shared
    // kStereoEyeIndex buffer starts out with the left eye's value.
    const int32_t zero[4] = {0, 0, 0, 0}, one[4] = {1, 0, 0, 0};
    m_ConstantBuffers.FindOrCreate(kStereoEyeIndex, 16, zero);
    m_ConstantBuffers.FindOrCreate(kEyeIndexLeft, 16, zero);
    m_ConstantBuffers.FindOrCreate(kEyeIndexRight, 16, one);
    // Both eyes name the same source here because one block carries the data of the two; the eye
    // index below has a separate source buffer for each eye.
    m_ConstantBuffers.LinkEyes(kStereoGlobalsLeftRight, kStereoGlobalsLeftRight, kStereoGlobals, kStereoBlockSize);
    m_ConstantBuffers.LinkEyes(kEyeIndexLeft, kEyeIndexRight, kStereoEyeIndex, 16);
    m_CurrentEye = 2;
    m_EyeMask = 3;
    m_SavedValid = false;

    // Sent last, so that a plug-in reacting to the start event finds a working context and a known
    // renderer. The destructor sends the matching event 1.
    SendGraphicsDeviceEventToPlugins(this, m_Renderer, 0);
    m_Displays.clear();
    return true;
}

// A null m_Contexts means Init failed early, so there are no GL objects to delete and only the
// parts made without a context are released. Otherwise GL objects go first, while the master
// context is current, then the registry, then the master context itself.
GfxDeviceGLES::~GfxDeviceGLES()
{
    ForgetSharedGLPrograms();
    if (m_Contexts != nullptr)
    {
        // The window's context (the screen manager's, made for the window's
        // size and mode) cannot outlive the master it shares: it goes first,
        // while this device still hears of it.
        if (HasMasterGraphicsContext())
            ReleaseWindowGraphicsContext();
        // The full-screen downscale pair is the device's own: the screen
        // manager lets it go only at its own end, after the device's.
        ReleaseDownscaleTargets(true);
        // From here on callbacks from the context layer find no device. Without this, destroying
        // the master context below could reach a registry that is already deleted.
        InstallContextServices(nullptr);
        if (HasMasterGraphicsContext())
        {
            // Deleting GL objects acts on the current context, so the master is made current in
            // the platform and in the registry before the clean-up starts.
            ActivateMasterGraphicsContext();
            m_Contexts->Activate(m_Api, 1);
        }
        m_Displays.clear();
        // Plug-ins are told while the master context is still current and the device's objects
        // exist, so they can release their own GL objects.
        SendGraphicsDeviceEventToPlugins(this, m_Renderer, 1);
        DestroyDynamicGeometryBuffer();
        m_ConstantBuffers.Clear();
        m_Declarations->ReleaseAll();
        if (GetGraphicsCaps().gl.hasSamplerObjects)
            m_State.DeleteSamplers();
        // Each context's framebuffer manager has its own blit program. They are destroyed here
        // because the records holding them vanish with the registry below.
        m_Contexts->ForEach([&](GLContextRecord& record) { record.framebuffers->GetBlitProgram().Destroy(m_Api); });
        DestroyComputeObjects();
        GLBufferPool::DestroyAll();
        DeleteLabelled(m_Contexts, kMemGfxDevice);
        m_Contexts = nullptr;
        DestroyMasterGraphicsContext();
    }
    // Textures still alive when the device ends keep their ids, not their
    // records: those are the device's (the GL names went with its contexts).
    if (GfxResourceIdMap* map = GetGfxResourceIdMap())
        map->RemoveAll([](void* record) { DeleteLabelled(static_cast<GLTextureRecord*>(record), kMemGfxDevice); });
    DeleteLabelled(m_Declarations, kMemGfxDevice);
    // The global is cleared only if it still points at this device's state; a pointer set by
    // another device must stay.
    if (GetGLDeviceState() == &m_State)
        SetGLDeviceState(nullptr);
    // The headless platform this device installed goes with it: ending its
    // display stops the driver's threads. The window platform's X display
    // stays open to the end of the process: closing it while the driver's
    // queue threads run can hang inside the driver.
    const GLContextPlatform* platform = GetGLContextPlatform();
    if (m_InstalledPlatform && platform != nullptr && strcmp(platform->GetName(), "EGL") == 0)
        DestroyDefaultGLContextPlatform();
}

// The cached state describes the context that was current before, so it is forgotten and the front
// face is sent again, as GL keeps it per context. Resync gets true here for a context switch,
// where InvalidateState passes false.
void GfxDeviceGLES::MakeContextCurrentRecord(GLContextRecord& record, uintptr_t)
{
    m_State.Reset();
    UpdateFrontFace();
    FlushMipmapQueue();
    record.framebuffers->Resync(true);
}

// Brings the device in line with a context that the context layer has already made current; it
// does not switch the platform's context itself. A handle that is not current is logged, and its
// record is still activated.
void GfxDeviceGLES::MakeContextCurrent(intptr_t context)
{
    if (m_Contexts == nullptr)
        return;
    GLContextPlatform* platform = GetGLContextPlatform();
    const uintptr_t current = platform != nullptr ? platform->GetCurrentContext() : 0;
    const uintptr_t handle = context == 1 ? 1 : uintptr_t(context);
    if (context != 1 && handle != current)
        PrintfConsole("GLContext: failed to activate %x: %s\n", unsigned(handle), "context is not current");
    GLContextRecord& record = m_Contexts->Activate(m_Api, handle);
    MakeContextCurrentRecord(record, handle);
}

// Needed whenever GL state may have changed behind the cache, as after a plug-in call. Dropping
// the cached values makes later state calls reach GL again, and the world matrix is marked so that
// it is sent again too.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State.Reset();
    m_WorldMatrixChanged = true;
    UpdateFrontFace();
    if (m_Contexts != nullptr && m_Contexts->GetCurrent() != nullptr)
        GetFramebuffers().Resync(false);
}

void GfxDeviceGLES::BeginNativePluginCall()
{
    // Render target changes are held as pending until they are needed. A plug-in draws with GL
    // directly, so the framebuffer has to be really bound before it runs.
    GetFramebuffers().ApplyPending();
    CheckGLErrors(&m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::EndNativePluginCall()
{
    // Checked before InvalidateState, which issues GL calls of its own whose errors would
    // otherwise be reported as the plug-in's.
    CheckGLErrors(&m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    InvalidateState();
}

int32_t GfxDeviceGLES::GetDefaultQueryValue()
{
    return GetGraphicsCaps().gl.level;
}

// Advanced blend modes read the destination colour. Without coherent support, overlapping draws
// give undefined results unless a barrier stands between them; with it no barrier is needed.
void GfxDeviceGLES::ResolveOrFlushHook()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.glBlendBarrier != nullptr)
        m_Api.glBlendBarrier();
}

void GfxDeviceGLES::BeginFrame()
{
    m_RenderTarget.insideFrame = 1;
    GLFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.SetDefaultLoadActions(2);
    framebuffers.SetRenderTargets(framebuffers.GetDefaultSetup());
}

void GfxDeviceGLES::EndFrame()
{
    GLFramebufferManager& framebuffers = GetFramebuffers();
    if (GetGraphicsCaps().gl.hasInvalidateFramebuffer &&
        framebuffers.GetCurrentFramebuffer() == framebuffers.GetDefaultFramebuffer())
    {
        // All colour flags stay false because the colour is about to be shown; only depth and
        // stencil are given up, which spares tiled GPUs from storing them. This applies to the
        // default framebuffer alone, as the depth of another target may still be read later.
        const bool colors[8] = {};
        framebuffers.Invalidate(colors, true);
    }
    if (GetGraphicsCaps().gl.finishBeforeTextureUpload)
        EndFrameTextureMarker();
    m_RenderTarget.insideFrame = 0;
}

// The buffer pool's frame follows the buffer swaps. A frame that swapped
// nothing (batch mode renders its cameras and shows no back buffer) ends the
// pool's frame here, at the next frame of dynamic geometry: else every buffer
// let go would stay in flight, and in the driver, for the whole run.
void GfxDeviceGLES::SetDynamicGeometryFrame(int32_t frame)
{
    GfxDevice::SetDynamicGeometryFrame(frame);
    if (!GLBufferPool::Exists())
        return;
    GLBufferPool& pool = GLBufferPool::Get();
    // An unchanged frame number means that no swap has advanced the pool since the last call. Say
    // 7 was stored: after a swap the pool is at 8, so nothing is done and 8 is stored. With no
    // swap before the next call it is still at 8, so it is advanced here.
    if (pool.GetCurrentFrame() == m_BufferPoolFrame)
        pool.AdvanceFrame();
    // Stored after the possible advance; otherwise the next call would take this method's own step
    // for a buffer swap.
    m_BufferPoolFrame = pool.GetCurrentFrame();
}

void GfxDeviceGLES::PresentFrame()
{
    PresentCurrentGraphicsContext();
}

// The projection is never inverted on this device (the base would keep the flag).
void GfxDeviceGLES::SetInvertProjectionMatrix(bool) {}

bool GfxDeviceGLES::IsValidState()
{
    return HasMasterGraphicsContext();
}

// Recovery is possible only while the master context exists. Cached state is dropped first,
// because reading the size may bind and clear the back buffer.
bool GfxDeviceGLES::HandleInvalidState()
{
    if (!HasMasterGraphicsContext())
        return false;
    InvalidateState();
    ReadBackBufferSize();
    return true;
}

void GfxDeviceGLES::ReadBackBufferSize()
{
    GLFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.ReadBackBufferSize();
    const GLRenderSurface& back = *framebuffers.GetBackBufferColor();
    // Compared with the depth record before the loop overwrites it, since the colour record may
    // already hold the new size. With 1280x720 stored and 1920x1080 read, remade is true and the
    // clear below runs once; the next read finds equal sizes.
    const bool remade = back.width != m_BackBufferDepthRecord.width || back.height != m_BackBufferDepthRecord.height;
    for (GLRenderSurface* record : {&m_BackBufferColorRecord, &m_BackBufferDepthRecord})
    {
        record->width = back.width;
        record->height = back.height;
    }
    // A drawable of a new size starts with whatever its memory held (an
    // off-screen one on a software rasteriser reads depth 0): its depth and
    // stencil start cleared, so that draws into a back buffer no camera has
    // cleared (the last image effect's, after the camera rendered into a
    // texture) test against the far plane.
    if (remade && back.width > 0 && back.height > 0)
    {
        // This must be a copy, not a reference: the SetRenderTargets call below replaces the
        // pending setup, and the caller's targets are put back from here afterwards.
        const RenderTargetSetup pending = framebuffers.GetPendingSetup();
        const float black[4] = {0, 0, 0, 0};
        framebuffers.SetRenderTargets(framebuffers.GetDefaultSetup());
        framebuffers.Clear(6, black, 1.0f, 0);
        framebuffers.SetRenderTargets(pending);
    }
}

void GfxDeviceGLES::Flush()
{
    m_Api.Submit(0);
}
void GfxDeviceGLES::Finish()
{
    m_Api.Submit(1);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    if (GetGfxThreadingMode() != 0)
        AcquireGraphicsContextOnThread();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Queued commands are submitted before the context is let go, in every threading mode, so that
    // a thread taking over sees this one's work under way.
    m_Api.Submit(0);
    if (GetGfxThreadingMode() != 0)
        ReleaseGraphicsContextFromThread();
}

void GfxDeviceGLES::BindToCurrentThread(bool)
{
    // Activates the current context here without re-syncing the device.
    MakeGraphicsContextCurrent(GetCurrentGraphicsContext());
}

bool GfxDeviceGLES::ActivateDisplay(int32_t)
{
    // No display of the player shell is flagged for output here.
    return false;
}

// The index is tested before the element is touched, the negative case first because the cast to
// size_t would turn it into a huge number. On success the device follows the display's context and
// the viewport covers the whole display.
bool GfxDeviceGLES::SetActiveDisplay(int32_t displayIndex)
{
    if (displayIndex < 0 || size_t(displayIndex) >= m_Displays.size() || !m_Displays[displayIndex].usable)
        return false;
    OutputDisplay& display = m_Displays[displayIndex];
    MakeContextCurrentRecord(*display.context, display.context->handle);
    const RectInt rect{0, 0, display.width, display.height};
    SetViewport(&rect);
    return true;
}

// ---------------------------------------------------------------------------
// Render state

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const BlendStateDesc& desc)
{
    // m_State hands out const objects and the cast only fits the base class's return type; the
    // object must not be written through it. The same goes for the three methods below.
    return const_cast<DeviceBlendState*>(m_State.CreateBlendState(desc));
}
DeviceDepthState* GfxDeviceGLES::CreateDepthState(const DepthStateDesc& desc)
{
    return const_cast<DeviceDepthState*>(m_State.CreateDepthState(desc));
}
DeviceStencilState* GfxDeviceGLES::CreateStencilState(const StencilStateDesc& desc)
{
    return const_cast<DeviceStencilState*>(m_State.CreateStencilState(desc));
}
DeviceRasterState* GfxDeviceGLES::CreateRasterState(const RasterStateDesc& desc)
{
    return const_cast<DeviceRasterState*>(m_State.CreateRasterState(desc));
}

// The state that reaches GL depends on the pending render targets as well as on the request, so
// the targets should be set first. A null state leaves the current one in place.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    const RenderTargetSetup& pending = GetFramebuffers().GetPendingSetup();
    // A first colour target without a buffer has nothing to write to, so a variant of the
    // requested state with the write masks of all targets at 0 is used. If the request itself
    // masks out target 0, the shared no-colour-write state serves instead.
    if (pending.color[0] != nullptr && !GLSurfaceHasBuffer(pending.color[0]))
    {
        BlendStateDesc desc = state->desc;
        for (BlendTargetDesc& t : desc.rt)
            t.writeMask = 0;
        state = m_State.CreateBlendState(desc);
    }
    else if (state->desc.rt[0].writeMask == 0)
        state = m_State.GetNoColorWriteBlendState();
    m_State.ApplyBlendState(state, pending.colorCount);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const RenderTargetSetup& pending = GetFramebuffers().GetPendingSetup();
    // With a depth surface that has no buffer behind it, the requested state is replaced by the
    // default one.
    if (pending.depth != nullptr && !GLSurfaceHasBuffer(pending.depth))
        state = m_State.GetDefaultDepthState();
    m_State.ApplyDepthState(state);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    m_State.ApplyStencilState(state, stencilRef);
}

// Builds from the state last requested, not the one last applied, so repeated calls do not add the
// biases twice. A forced cull mode of -1 means none is forced.
void GfxDeviceGLES::ApplyRasterWithOverrides()
{
    const DeviceRasterState* state = m_RequestedRaster;
    if (state == nullptr)
        return;
    if (m_DepthBias != 0.0f || m_SlopeDepthBias != 0.0f || m_ForcedCullMode != -1)
    {
        RasterStateDesc desc = state->desc;
        // The cast drops the fraction: a global bias of 2.7 on a state with bias 1 gives 3, and a
        // global bias of 0.5 adds nothing. The slope bias keeps its fraction.
        desc.depthBias += int32_t(m_DepthBias);
        desc.slopeScaledDepthBias += m_SlopeDepthBias;
        if (m_ForcedCullMode != -1)
            desc.cullMode = m_ForcedCullMode;
        state = m_State.CreateRasterState(desc);
    }
    m_State.ApplyRasterState(state);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    // The pointer is kept and read again when the forced cull mode changes, so the state object
    // has to stay alive while it is the requested one.
    m_RequestedRaster = state;
    ApplyRasterWithOverrides();
}

void GfxDeviceGLES::SetForceCullMode(int32_t cullMode)
{
    if (cullMode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = cullMode;
    ApplyRasterWithOverrides();
}

// Only stores the values. They take effect at the next SetRasterState or at a change of the forced
// cull mode, so set the bias before the raster state it is meant for.
void GfxDeviceGLES::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_State.SetSRGBWrite(enable);
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A request counts only where the hardware has sRGB and lets the write conversion be switched;
    // otherwise the answer is false whatever was asked.
    return caps.hasSRGB && caps.gl.hasSRGBWriteControl && m_State.GetRequestedSRGBWrite();
}

void GfxDeviceGLES::UpdateFrontFace()
{
    // Two reversals cancel out: with both flags off or both on the front face is clockwise, with
    // exactly one on it is counter-clockwise.
    if (m_Api.glFrontFace != nullptr)
        m_Api.glFrontFace((m_UserBackface != 0) == m_InvertedWinding ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if ((m_UserBackface != 0) == enable)
        return;
    m_UserBackface = enable ? 1 : 0;
    UpdateFrontFace();
}

void GfxDeviceGLES::SetInvertedWorldWinding(bool inverted)
{
    if (m_InvertedWinding == inverted)
        return;
    m_InvertedWinding = inverted;
    UpdateFrontFace();
}

// ---------------------------------------------------------------------------
// Buffers

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t)
{
    GLBuffer* buffer = NewLabelled<GLBuffer>(kMemGfxDevice, desc);
    if (buffer == nullptr)
        return nullptr;
    // Storage must exist before Update, which takes no size and so relies on the buffer's own.
    // Without initial data the content stays undefined until the first write.
    buffer->EnsureStorage(desc.size);
    if (initialData != nullptr)
        buffer->Update(initialData);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer != nullptr)
        static_cast<GLBuffer*>(buffer)->Update(data);
}

// Each successful call needs a matching EndBufferWrite, which passes on how many bytes were
// written. A null buffer gives null, so callers have to test the result.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? static_cast<GLBuffer*>(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        static_cast<GLBuffer*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    DeleteLabelled(static_cast<GLBuffer*>(buffer), kMemGfxDevice);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr || !GetGraphicsCaps().gl.hasDebugLabel)
        return;
    DataBufferGLES* data = static_cast<GLBuffer*>(buffer)->GetData();
    // A label can be attached only to an existing GL object, and name 0 stands for no buffer.
    if (data != nullptr && data->GetName() != 0)
        m_Api.SetObjectLabel(0, data->GetName(), GLsizei(strlen(name)), name);
}

void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    DataBufferGLES* data = buffer != nullptr ? static_cast<GLBuffer*>(buffer)->GetData() : nullptr;
    // The pointer is the GL buffer name stored in pointer form, not an address: cast it back to an
    // integer and never dereference it. A name of 0 also comes out as null.
    return data != nullptr ? reinterpret_cast<void*>(uintptr_t(data->GetName())) : nullptr;
}

void* GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    // GL uses the same kind of buffer object for vertices and indices, so the name is fetched the
    // same way.
    return GetNativeVertexBufferPointer(buffer);
}

DynamicGeometryBuffer* GfxDeviceGLES::CreateDynamicGeometryBuffer()
{
    // Where a buffer range can be mapped for writing, the generic implementation runs in mode 2
    // with 1048576 and 65536 as its sizes; elsewhere it runs in mode 1 with both at 0.
    if (GetGraphicsCaps().gl.hasMapBufferRangeWrite)
        return CreateGenericDynamicGeometryBuffer(this, 2, 1048576, 65536);
    return CreateGenericDynamicGeometryBuffer(this, 1, 0, 0);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    GfxResourceTracker::Key key;
    // The layout's raw bytes are the key, so layouts with equal bytes share one declaration. The
    // tracker owns the result and frees it when the device ends; callers must not delete it.
    memcpy(key.words, &layout, sizeof(key.words));
    return static_cast<VertexDeclaration*>(m_Declarations->GetOrCreate(key));
}
