/*
 * Creates, binds, presents and destroys OpenGL contexts. A hidden window carries a master context,
 * which has to exist before a window context can be made, because window contexts share with it
 * and ask for its level. One shared state holds the master, the current context, the master's
 * level and the windows that already have a pixel format. The platform object makes the
 * window-system calls, and the services object links to the graphics device. Creating a window
 * context, presenting and destroying take the device's thread ownership when called off the
 * device's own thread.
 */
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextInternals.h"

#include "Runtime/GfxDevice/opengles/GLDefinitions.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Services/PlayerServices.h"

// The function-local static is built on first call, so callers do not depend on the initialization
// order of other globals.
GraphicsContextState& GetGraphicsContextState()
{
    static GraphicsContextState s_State;
    return s_State;
}

namespace
{
using ContextState = GraphicsContextState;

ContextState& State()
{
    return GetGraphicsContextState();
}

GLContextPlatform* Platform()
{
    return GetGLContextPlatform();
}

String PlatformError()
{
    return Platform() != nullptr ? Platform()->GetLastErrorText() : String("no OpenGL window system");
}

// Indexed by context level, so the order of the rows must match the level constants. Entry 0
// stands for no level, the ES rows come next, then the desktop rows in rising version order.
const GLContextVersion kVersionTable[kGLContextLevelMax + 1] = {
    {0, 0, 0},
    {2, 0, kGLProfileES},
    {3, 0, kGLProfileES},
    {3, 1, kGLProfileES},
    {3, 1, kGLProfileES},
    {3, 2, kGLProfileCore},
    {3, 3, kGLProfileCore},
    {4, 0, kGLProfileCore},
    {4, 1, kGLProfileCore},
    {4, 2, kGLProfileCore},
    {4, 3, kGLProfileCore},
    {4, 4, kGLProfileCore},
    {4, 5, kGLProfileCore},
};

GraphicsContextServicesInterface& Services()
{
    return GraphicsContextServicesSeam().Get();
}

bool DeviceCreated()
{
    return Services().IsDeviceCreated();
}

bool OnRealDeviceThread()
{
    return Services().IsRealDeviceThread();
}

// Holds the device's thread ownership while it lives, when asked to.
class DeviceOwnership
{
public:
    // Ownership is taken only if asked for and a device exists. Scopes can nest, as when
    // CreateAndActivateWindowGraphicsContext calls ActivateGraphicsContext, so acquire and release
    // must balance.
    explicit DeviceOwnership(bool take)
    {
        // The decision is stored, so the destructor releases exactly what was acquired even if the
        // device is created or destroyed in between.
        m_Taken = take && DeviceCreated();
        if (m_Taken)
            Services().AcquireThreadOwnership();
    }
    ~DeviceOwnership()
    {
        if (m_Taken)
            Services().ReleaseThreadOwnership();
    }
    // A copy would release the same ownership a second time.
    DeviceOwnership(const DeviceOwnership&) = delete;
    DeviceOwnership& operator=(const DeviceOwnership&) = delete;

private:
    bool m_Taken = false;
};

// The level a context really has, read from its version string: "OpenGL ES
// M.m ..." for ES contexts, "M.m ..." for desktop ones. 0 below the family's
// minimum (ES 2.0, OpenGL 3.2) or when the string cannot be read.
GLContextLevel LevelFromVersionString(const char* version)
{
    if (version == nullptr)
        return kGLContextLevelNone;
    int major = 0, minor = 0;
    // sscanf returns the number of fields it filled, so both numbers must be read. "OpenGL ES 3.2"
    // gives 3 and 2 and ends up as ES31, the highest ES level returned here.
    if (sscanf(version, "OpenGL ES %d.%d", &major, &minor) == 2)
    {
        if (major == 2)
            return kGLContextLevelES20;
        if (major == 3 && minor == 0)
            return kGLContextLevelES30;
        if (major >= 3)
            return kGLContextLevelES31;
        return kGLContextLevelNone;
    }
    // A string that starts with neither the ES prefix nor a number fills no field and yields no
    // level.
    if (sscanf(version, "%d.%d", &major, &minor) != 2)
        return kGLContextLevelNone;
    if (major == 3 && minor == 2)
        return kGLContextLevelCore32;
    if (major == 3 && minor >= 3)
        return kGLContextLevelCore33;
    // Adding the minor number needs the levels Core40 to Core44 to be consecutive: "4.3" gives
    // Core40 + 3. Minor 5 and above is capped, so "4.6" gives Core45.
    if (major == 4)
        return minor >= 5 ? kGLContextLevelCore45 : kGLContextLevelCore40 + minor;
    if (major > 4)
        return kGLContextLevelCore45;
    return kGLContextLevelNone;
}

// Needs a context current on the calling thread, since glGetString answers for that one.
GLContextLevel LevelOfCurrentContext(GLContextLevel requested)
{
    using GetStringFunction = const GLubyte* (*)(GLenum);
    auto getString = reinterpret_cast<GetStringFunction>(Platform()->GetProcAddress("glGetString"));
    if (getString == nullptr)
        return kGLContextLevelNone;
    const GLContextLevel actual = LevelFromVersionString(reinterpret_cast<const char*>(getString(GL_VERSION)));
    // Levels are ordered across both families, so comparing an ES level with a desktop one would
    // mean nothing. A context of the other family counts as no level.
    if (actual == kGLContextLevelNone || IsGLESLevel(actual) != IsGLESLevel(requested))
        return kGLContextLevelNone;
    // The lower of the two wins: a request for Core45 on a "4.1" context gives Core41, and a
    // request for Core33 on the same context stays Core33.
    return actual < requested ? actual : requested;
}

void SetSwapIntervalFromQuality()
{
    // The vertical-sync count of the current quality level.
    Platform()->SetSwapInterval(PlayerRenderingSeam()->GetVSyncCount());
}

// A context at the level or, failing that, at each lower level of its family;
// the legacy context when none works.
GLContextPlatform::Context CreateGLContextForLevel(GLContextPlatform::Drawable drawable,
                                                   GLContextPlatform::Context share, GLContextLevel level,
                                                   GLContextLevel* obtainedLevel)
{
    // On success the returned context is current on the calling thread and the swap interval is
    // set; callers rely on this. On a 0 return the contexts made here have been deleted.
    GLContextPlatform* platform = Platform();
    GLContextPlatform::Context legacy = platform->CreateLegacyContext(drawable, share);
    // The legacy context comes first because extension entry points can be looked up only while
    // some context is current.
    if (legacy == 0 || !platform->MakeCurrent(drawable, legacy))
    {
        if (legacy != 0)
            platform->DeleteContext(legacy);
        *obtainedLevel = kGLContextLevelNone;
        return 0;
    }
    // Share is 0 for the master context, so the extensions are loaded then and the later window
    // contexts reuse them.
    if (share == 0)
        platform->LoadExtensions();

    // Without ES profile support an ES request becomes a desktop one at the top level, and the
    // search then steps down the desktop family. The level reported back is then a desktop level
    // too.
    if (IsGLESLevel(level) && !platform->HasCreateContextESProfile())
        level = kGLContextLevelCore45;
    if (IsGLDesktopLevel(level) && !platform->HasCreateContextProfile())
    {
        platform->MakeCurrent(0, 0);
        platform->DeleteContext(legacy);
        *obtainedLevel = kGLContextLevelNone;
        return 0;
    }

    *obtainedLevel = level;
    // The lower bound keeps the countdown inside one family. Without it a failed Core32 would go
    // on into the ES levels, which lie just below.
    const GLContextLevel lowest = IsGLESLevel(level) ? kGLContextLevelES20 : kGLContextLevelCore32;
    for (GLContextLevel tried = level; level != kGLContextLevelNone && tried >= lowest; --tried)
    {
        const GLContextVersion version = GetContextVersionAttribs(tried);
        // Forward compatibility is asked for with the core profile alone; compatibility and ES
        // contexts get no flags.
        const int flags = version.profile == kGLProfileCore ? kGLContextFlagForwardCompatible : 0;
        GLContextPlatform::Context context =
            platform->CreateContextAttribs(drawable, share, version.major, version.minor, flags, version.profile);
        if (context == 0)
            continue;
        *obtainedLevel = tried;
        // The legacy context is unbound before it is deleted, and it goes as soon as a versioned
        // one exists, so one context per call survives.
        platform->MakeCurrent(0, 0);
        platform->DeleteContext(legacy);
        // The legacy context is already gone here, so there is nothing to fall back on and the
        // call fails as a whole.
        if (!platform->MakeCurrent(drawable, context))
        {
            platform->DeleteContext(context);
            *obtainedLevel = kGLContextLevelNone;
            return 0;
        }
        SetSwapIntervalFromQuality();
        return context;
    }

    // No versioned context: the legacy one stays. Its level is what its
    // version string says, never more than was asked for, and 0 below the
    // family's minimum so that the device selection moves on.
    if (level != kGLContextLevelNone)
        *obtainedLevel = LevelOfCurrentContext(level);
    SetSwapIntervalFromQuality();
    return legacy;
}

// Returns false exactly when no drawable was obtained. The stereo output is written only the first
// time a window gets its format.
bool SetupPixelFormat(GLContextPlatform::Window window, bool doubleBuffered, bool legacyOnly, bool* stereo,
                      GLContextPlatform::Drawable* drawable)
{
    ContextState& state = State();
    GLContextPlatform::FormatRequest request;
    request.doubleBuffered = doubleBuffered;
    request.legacyOnly = legacyOnly;
    // Windows are remembered by their handle value, so an entry has to be erased when its window
    // is destroyed, or a new window with the same value would be taken as known.
    const bool known = state.windowsWithFormat.count(window) != 0;
    if (!known)
    {
        request.stereo = Services().GetVRStereo();
        // An sRGB format is requested only for real windows, and only when the platform reports
        // colorspace support.
        request.sRGB = !legacyOnly && Platform()->HasColorspace();
    }
    *drawable = Platform()->SetupPixelFormat(window, request);
    if (*drawable == 0)
    {
        LogPlayerMessage("OPENGL ERROR: failed to choose pixel format for dc %lx", static_cast<unsigned long>(window));
        return false;
    }
    // A window that already has a format keeps it and leaves stereo alone.
    if (known)
        return true;
    if (stereo != nullptr)
        *stereo = request.stereo;
    state.windowsWithFormat.insert(window);
    return true;
}

GraphicsContextRecord* NewRecord(GLContextPlatform::Drawable drawable, GLContextPlatform::Context context,
                                 GLContextPlatform::Window window)
{
    GraphicsContextRecord* record = NewLabelled<GraphicsContextRecord>(kMemGfxDevice);
    if (record != nullptr)
        *record = {drawable, context, window};
    return record;
}

bool IsMainThread()
{
    return CurrentThread::IsMainThread();
}
} // namespace

bool NullGraphicsContextServicesInterface::GetVRStereo()
{
    return HasCommandLineArgument(CommandLineOption::EnableStereoscopic3d);
}

SORVI_DEFINE_SEAM(GraphicsContextServicesSeam, GraphicsContextServicesInterface, NullGraphicsContextServicesInterface,
                  GfxDevice, kRequired)

GLContextVersion GetContextVersionAttribs(GLContextLevel level)
{
    // Turns a level into the version and profile to request. Usable before a platform is
    // installed; ES levels are then treated as forced to desktop.
    ContextState& state = State();
    GLContextPlatform* platform = Platform();
    const bool forced = HasCommandLineArgument(CommandLineOption::ForceDesktopGlcontext) ||
                        (IsGLESLevel(level) && (platform == nullptr || !platform->HasCreateContextESProfile()));
    // The desktop profile is fixed by the first call and kept for the rest of the run, so later
    // contexts use the same profile as the first.
    if (!state.profileChosen)
    {
        state.profileChosen = true;
        state.desktopProfile = forced ? kGLProfileCompatibility : kGLProfileCore;
    }
    if (level < 0 || level > kGLContextLevelMax)
        level = kGLContextLevelNone;
    // When forced, the level is ignored and the last row is used; the profile is then replaced
    // below by the chosen desktop one. Otherwise an out-of-range level reads entry 0, which has
    // version 0.0.
    GLContextVersion version = kVersionTable[forced ? kGLContextLevelMax : level];
    if (version.profile != kGLProfileES && version.major != 0)
        version.profile = state.desktopProfile;
    return version;
}

void SetGraphicsContextClassName(const WString& name)
{
    State().className = name;
}

GLContextLevel CreateMasterGraphicsContext(GLContextLevel level)
{
    ContextState& state = State();
    GLContextPlatform* platform = Platform();
    if (platform == nullptr)
        platform = InstallDefaultGLContextPlatform();
    if (platform == nullptr)
    {
        LogPlayerMessage("GLContext: failed to register master context class: %s", "no OpenGL window system");
        return kGLContextLevelNone;
    }
    // Starts with no context bound on this thread, whatever was current before.
    platform->MakeCurrent(0, 0);

    const GLContextPlatform::Window window = platform->CreateHiddenWindow();
    if (window == 0)
        LogPlayerMessage("GLContext: failed to create offscreen window: %s", PlatformError().CStr());

    GLContextPlatform::Drawable drawable = 0;
    // A failure here leaves the drawable at 0, which skips context creation and leads to the
    // shared cleanup below.
    if (window != 0 && !SetupPixelFormat(window, false, true, nullptr, &drawable))
        LogPlayerMessage("GLContext warn: failed to setup offscreen pixel format: %s", PlatformError().CStr());

    GLContextLevel obtained = kGLContextLevelNone;
    GLContextPlatform::Context context = drawable != 0 ? CreateGLContextForLevel(drawable, 0, level, &obtained) : 0;
    GraphicsContextRecord* record = context != 0 ? NewRecord(drawable, context, window) : nullptr;
    // A context can exist and still have no usable level, for example a legacy one reporting
    // "2.1". That counts as failure, and zero tells the caller to try something else.
    if (record == nullptr || obtained == kGLContextLevelNone)
    {
        LogPlayerMessage("GLContext: failed to create context: %s", PlatformError().CStr());
        if (context != 0)
        {
            platform->MakeCurrent(0, 0);
            platform->DeleteContext(context);
        }
        DeleteLabelled(record, kMemGfxDevice);
        if (drawable != 0)
            platform->ReleaseDrawable(window, drawable);
        platform->DestroyHiddenWindow(window);
        state.windowsWithFormat.erase(window);
        return kGLContextLevelNone;
    }
    // The state is written only after every step has succeeded, so a failed attempt leaves the
    // previous master, current and level values alone.
    state.master = GraphicsContextHandle(record);
    state.current = state.master;
    state.masterLevel = obtained;
    return obtained;
}

bool SizeMasterGraphicsContextDrawable(int& width, int& height)
{
    ContextState& state = State();
    GLContextPlatform* platform = Platform();
    if (platform == nullptr || !state.master.IsValid())
        return false;
    return platform->ResizeDrawable(state.master.Get()->drawable, width, height);
}

GraphicsContextHandle GetMasterGraphicsContext()
{
    return State().master;
}
bool HasMasterGraphicsContext()
{
    return State().master.IsValid();
}

// Loss is never reported: the flag is cleared and the result just says whether a master exists.
bool CheckMasterGraphicsContext(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return HasMasterGraphicsContext();
}

GraphicsContextHandle GetCurrentGraphicsContext()
{
    return State().current;
}
// Records the handle without binding it; MakeGraphicsContextCurrent does the binding.
void SetCurrentGraphicsContext(GraphicsContextHandle handle)
{
    State().current = handle;
}
GLContextLevel GetGraphicsContextLevel()
{
    return State().masterLevel;
}

GraphicsContextHandle CreateGraphicsContextForWindow(GLContextPlatform::Window window, bool* stereo)
{
    ContextState& state = State();
    GLContextPlatform* platform = Platform();
    if (platform == nullptr || !state.master.IsValid())
        return GraphicsContextHandle();
    DeviceOwnership ownership(!OnRealDeviceThread());

    if (window == 0)
    {
        LogPlayerMessage("GLContext: failed to get DC for %lx: %s", static_cast<unsigned long>(window),
                         "invalid window");
        return GraphicsContextHandle();
    }
    GLContextPlatform::Drawable drawable = 0;
    if (!SetupPixelFormat(window, true, false, stereo, &drawable))
    {
        LogPlayerMessage("GLContext: failed to setup pixel format for window %lx: %s",
                         static_cast<unsigned long>(window), PlatformError().CStr());
        return GraphicsContextHandle();
    }
    GLContextLevel obtained = kGLContextLevelNone;
    // Sharing with the master lets its textures and buffers be used in the window's context.
    GLContextPlatform::Context context =
        CreateGLContextForLevel(drawable, state.master.Get()->context, state.masterLevel, &obtained);
    if (context == 0)
    {
        LogPlayerMessage("GLContext: failed to create context for %lx: %s", static_cast<unsigned long>(window),
                         PlatformError().CStr());
        platform->ReleaseDrawable(window, drawable);
        return GraphicsContextHandle();
    }
    // The new context is still current after creation, so the record takes its handles from the
    // platform.
    GraphicsContextRecord* record = NewRecord(platform->GetCurrentDrawable(), platform->GetCurrentContext(), window);
    return GraphicsContextHandle(record);
}

GraphicsContextHandle CreateAndActivateWindowGraphicsContext(GLContextPlatform::Window window, int, int, bool* stereo)
{
    GraphicsContextHandle handle = CreateGraphicsContextForWindow(window, stereo);
    if (!handle.IsValid())
        return handle;
    DeviceOwnership ownership(true);
    GraphicsContextHandle replaced = State().current;
    ActivateGraphicsContext(handle, false);
    // Set before the old context is destroyed, so DestroyGraphicsContext does not see it as
    // current and switch to the master.
    State().current = handle;
    // The window context this one replaces (a new size or mode) is held by
    // nothing else any more.
    if (replaced.IsValid() && !(replaced == State().master))
        DestroyGraphicsContext(&replaced);
    return handle;
}

// Binds on the calling thread only. It neither changes the recorded current context nor takes
// thread ownership.
bool MakeGraphicsContextCurrent(GraphicsContextHandle handle)
{
    GLContextPlatform* platform = Platform();
    if (!handle.IsValid() || platform == nullptr)
    {
        ErrorString("!ctx.IsValid()");
        return false;
    }
    if (platform->MakeCurrent(handle.Get()->drawable, handle.Get()->context))
        return true;
    PrintfConsole("GLContext: failed to activate %lx: %s\n", static_cast<unsigned long>(handle.Get()->context),
                  PlatformError().CStr());
    return false;
}

bool ActivateGraphicsContext(GraphicsContextHandle handle, bool skipDeviceNotify)
{
    if (!handle.IsValid())
    {
        ErrorString("!ctx.IsValid()");
        return false;
    }
    const bool onMain = IsMainThread();
    bool result;
    {
        // The inner scope gives ownership back before the device is told about the context.
        DeviceOwnership ownership(onMain);
        result = MakeGraphicsContextCurrent(handle);
    }
    if (!skipDeviceNotify && DeviceCreated() && Services().IsGLDevice())
        Services().MakeContextCurrent(handle, onMain);
    return result;
}

bool ActivateMasterGraphicsContext()
{
    return ActivateGraphicsContext(State().master, false);
}

void ReleaseWindowGraphicsContext()
{
    ContextState& state = State();
    DeviceOwnership ownership(!OnRealDeviceThread());
    if (!(state.current == state.master) && state.current.IsValid())
    {
        // Pending device work is finished while the old context still exists.
        if (DeviceCreated() && Services().IsGLDevice())
            Services().FinishDeviceWork();
        // A copy is needed because the recorded current handle is overwritten before the old
        // context is destroyed.
        GraphicsContextHandle old = state.current;
        ActivateGraphicsContext(state.master, false);
        state.current = state.master;
        DestroyGraphicsContext(&old);
    }
    // Also covers an invalid current handle, which falls back to the master without any binding.
    state.current = state.master;
}

void DestroyGraphicsContext(GraphicsContextHandle* handle)
{
    ContextState& state = State();
    if (handle == nullptr || !handle->IsValid())
        return;
    // The master has its own teardown in DestroyMasterGraphicsContext, which also destroys the
    // hidden window.
    if (*handle == state.master)
    {
        ErrorString("GetMasterGraphicsContext () == contextHandle");
        return;
    }
    DeviceOwnership ownership(!OnRealDeviceThread());
    GraphicsContextRecord* record = handle->Get();
    if (*handle == state.current)
    {
        state.current = state.master;
        if (state.master.IsValid())
            MakeGraphicsContextCurrent(state.master);
    }
    // The device is notified while the record is still alive, so the handle can still be resolved.
    Services().ContextDestroyed(*handle);
    GLContextPlatform* platform = Platform();
    // Unbinds only if this context is still current here, so a master bound just above stays
    // bound.
    if (platform->GetCurrentContext() == record->context)
        platform->MakeCurrent(0, 0);
    platform->DeleteContext(record->context);
    platform->ReleaseDrawable(record->window, record->drawable);
    DeleteLabelled(record, kMemGfxDevice);
    *handle = GraphicsContextHandle();
}

void DestroyMasterGraphicsContext()
{
    ContextState& state = State();
    if (!state.master.IsValid())
        return;
    DeviceOwnership ownership(!OnRealDeviceThread());
    GraphicsContextRecord* record = state.master.Get();
    GLContextPlatform* platform = Platform();
    platform->MakeCurrent(0, 0);
    platform->DeleteContext(record->context);
    platform->ReleaseDrawable(record->window, record->drawable);
    platform->DestroyHiddenWindow(record->window);
    // Forgets the hidden window, so a later window with the same handle value is given a format as
    // new.
    state.windowsWithFormat.erase(record->window);
    DeleteLabelled(record, kMemGfxDevice);
    // Compared before the master handle is cleared; a different current handle is left as it is.
    if (state.current == state.master)
        state.current = GraphicsContextHandle();
    state.master = GraphicsContextHandle();
    state.masterLevel = kGLContextLevelNone;
}

void PresentGraphicsContext(GraphicsContextHandle handle)
{
    if (!handle.IsValid())
        return;
    DeviceOwnership ownership(!OnRealDeviceThread());
    Services().BeforePresent();
    Platform()->SwapBuffers(handle.Get()->drawable);
    Services().AfterPresent();
}

void PresentCurrentGraphicsContext()
{
    PresentGraphicsContext(State().current);
}

// With threading mode 0 the context stays where it is and nothing is bound. Otherwise the recorded
// current context is bound to the calling thread.
bool AcquireGraphicsContextOnThread()
{
    if (Services().GetThreadingMode() == 0)
        return true;
    return MakeGraphicsContextCurrent(State().current);
}

// A context can be current on one thread at a time, so this thread must unbind it before another
// can acquire it.
void ReleaseGraphicsContextFromThread()
{
    if (Services().GetThreadingMode() != 0 && Platform() != nullptr)
        Platform()->MakeCurrent(0, 0);
}

bool HasWGLColorspace()
{
    return Platform() != nullptr && Platform()->HasColorspace();
}
