/*
 * Chooses, creates and tears down the graphics device of the run. The command line fills one
 * selection record; InitializeGfxDevice turns it, the processor count and the kind of run into
 * creation flags, then tries the forced API, the build's own list and fixed fallbacks in that
 * order. Each try goes through the client seam, whose null version makes the device from a table
 * of creators per API. The main device, the current device of a thread and the real device are
 * tracked separately. Command line and creator registrations must come before initialization to
 * have an effect on it.
 */
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"

#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Registry/RegistrationJournal.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/ThreadLocalSlot.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/SystemInfo.h"

namespace
{
// Indexed by API kind, so the position of an entry is its meaning and must not shift: 4 is Null,
// 18 is Direct3D 12.
const char* const kApiNames[kGfxApiKindCount] = {
    "OpenGL",
    "Direct3D 9",
    "Direct3D 11",
    "",
    "Null",
    "",
    "",
    "",
    "OpenGL ES 2",
    "",
    "",
    "OpenGL ES 3",
    "PS Vita",
    "PS4",
    "Xbox One",
    "PSM",
    "Metal",
    "OpenGL Core",
    "Direct3D 12",
    "Nintendo 3DS",
    "Wii U",
    "Vulkan",
    "Nintendo Switch (NVN)",
};

const char kNoDeviceMessage[] =
    "Failed to initialize Direct3D.\r\nMake sure you have at least DirectX 9.0c installed, have drivers for your\r\n"
    "graphics card and have not disabled 3D acceleration\r\nin display settings.";

GfxDeviceSelection s_Selection;
// Set only for a device made without kGfxCreateSecondary; DestroyGfxDevice deletes it.
GfxDevice* s_MainDevice = nullptr;
// Each thread has its own value, so setting a device on one thread leaves the others as they were.
ThreadLocalSlot s_CurrentDevice;
// Null means there is no separate real device and the main device stands for it.
GfxDevice* s_RealDevice = nullptr;
// Has a meaning only while s_RealDevice is set.
ThreadId s_RealDeviceThread = 0;
int32_t s_ThreadingMode = 0;
GlobalCallbackList<> s_BeforeDeviceCallbacks;

// The back ends that do not exist in this build yet answer null.
GfxDevice* CreateUnavailableDevice(GraphicsApiKind api, bool)
{
    // STAND-IN: CreateUnavailableDevice: no Direct3D 9 or 11 device; reports and answers null
    PrintfConsole("GfxDevice: %s device is not available in this build\n", GetGraphicsApiName(api));
    // Null is an ordinary answer here: it sends the caller on to the next API it can try.
    return nullptr;
}

GfxDevice* CreateNullDevice(GraphicsApiKind, bool)
{
    return CreateNullGfxDevice();
}

// Indexed by API kind like the names. A null entry means that no device can be made for the kind
// until SetRealGfxDeviceCreator fills it.
RealGfxDeviceCreator s_Creators[kGfxApiKindCount] = {
    nullptr,                 // 0 OpenGL (legacy)
    CreateUnavailableDevice, // 1 Direct3D 9
    CreateUnavailableDevice, // 2 Direct3D 11
    nullptr,
    CreateNullDevice, // 4 Null
    nullptr,
    nullptr,
    nullptr,
    nullptr, // 8 OpenGL ES 2: the OpenGL device registers itself
    nullptr,
    nullptr,
    nullptr, // 11 OpenGL ES 3
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr, // 17 OpenGL Core
    nullptr, // 18 Direct3D 12: the Direct3D 12 device registers itself
    nullptr,
    nullptr,
    CreateUnavailableDevice, // 21 Vulkan
    nullptr,
};

GfxDeviceWarmUp s_WarmUps[kGfxApiKindCount] = {};

// Checked before a kind from outside is used as a table index, and used as the loop condition when
// walking the whole warm-up table.
bool ApiInRange(GraphicsApiKind api)
{
    return api >= 0 && api < kGfxApiKindCount;
}

// constinit has the host and the seam ready before any dynamic initialiser runs, so code running
// at static start-up does not depend on the order of source files.
constinit SystemGfxDeviceHost s_SystemHost;
constinit Seam<GfxDeviceHostInterface> s_HostSeam("GfxDevice", "GfxDeviceHostInterface", SeamNeed::kOptional,
                                                  s_SystemHost);

bool GraphicsJobsOn()
{
    return s_HostSeam->GetGraphicsJobs();
}

// False both when the API is not in the list and when there is no list to read, so without
// settings a forced API counts as not built.
bool BuildListHas(GraphicsApiKind api)
{
    const int32_t* apis = nullptr;
    size_t count = 0;
    if (!s_HostSeam->GetGraphicsApis(&apis, &count))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (apis[i] == api)
            return true;
    return false;
}

// Sets the API and its OpenGL level together. The Direct3D and Vulkan options write forcedApi
// alone and leave the level as it was.
void SetForced(GraphicsApiKind api, int32_t level)
{
    s_Selection.forcedApi = api;
    s_Selection.openGLLevel = level;
}
} // namespace

const char* GetGraphicsApiName(GraphicsApiKind api)
{
    // An out-of-range kind gives an empty text and not null, so the result can go straight into a
    // %s format.
    return ApiInRange(api) ? kApiNames[api] : "";
}

GfxDeviceSelection& GetGfxDeviceSelection()
{
    return s_Selection;
}

void ResetGfxDeviceSelection()
{
    s_Selection = GfxDeviceSelection();
}

// The API options are tested one after another and a later match overwrites an earlier one, so the
// order of the tests is their precedence: with both ForceGles30 and ForceD3d11 given, Direct3D 11
// wins. An option that is absent leaves its field untouched.
void ParseGfxDeviceCommandLine()
{
    // Here the first match wins instead: direct comes before client-only, and client-only before
    // threaded.
    if (HasCommandLineArgument(CommandLineOption::ForceGfxDirect))
        s_Selection.threadingMode = kGfxThreadingDirect;
    else if (HasCommandLineArgument(CommandLineOption::ForceGfxSt))
        s_Selection.threadingMode = kGfxThreadingClientOnly;
    else if (HasCommandLineArgument(CommandLineOption::ForceGfxMt))
        s_Selection.threadingMode = kGfxThreadingThreaded;

    if (HasCommandLineArgument(CommandLineOption::ForceD3d9))
        s_Selection.forcedApi = kGfxApiD3D9;

    // The position gives the level, 5 + i: ForceGlcore32 is level 5 and ForceGlcore45 level 12.
    // Keep the entries in version order.
    static constexpr CommandLineOption kCoreOptions[] = {
        CommandLineOption::ForceGlcore32, CommandLineOption::ForceGlcore33, CommandLineOption::ForceGlcore40,
        CommandLineOption::ForceGlcore41, CommandLineOption::ForceGlcore42, CommandLineOption::ForceGlcore43,
        CommandLineOption::ForceGlcore44, CommandLineOption::ForceGlcore45};
    bool coreLevel = false;
    // Stops at the first option found, so the lowest version wins when several are given.
    for (int i = 0; i < 8 && !coreLevel; ++i)
    {
        if (HasCommandLineArgument(kCoreOptions[i]))
        {
            SetForced(kGfxApiOpenGLCore, 5 + i);
            coreLevel = true;
        }
    }
    // An option without a version counts only if none with a version was given, and asks for level
    // 12, the same as ForceGlcore45.
    if (!coreLevel && (HasCommandLineArgument(CommandLineOption::ForceGlcore) ||
                       HasCommandLineArgument(CommandLineOption::ForceOpengl)))
        SetForced(kGfxApiOpenGLCore, 12);

    if (HasCommandLineArgument(CommandLineOption::ForceGles20))
        SetForced(kGfxApiOpenGLES2, 1);
    if (HasCommandLineArgument(CommandLineOption::ForceGles30))
        SetForced(kGfxApiOpenGLES3, 2);
    if (HasCommandLineArgument(CommandLineOption::ForceGles31))
        SetForced(kGfxApiOpenGLES3, 3);
    if (HasCommandLineArgument(CommandLineOption::ForceGles31aep))
        SetForced(kGfxApiOpenGLES3, 4);
    // Tested after the versioned ES options, so it replaces their level with 4, the one
    // ForceGles31aep also uses.
    if (HasCommandLineArgument(CommandLineOption::ForceGles))
        SetForced(kGfxApiOpenGLES3, 4);
    if (HasCommandLineArgument(CommandLineOption::ForceD3d11))
        s_Selection.forcedApi = kGfxApiD3D11;
    if (HasCommandLineArgument(CommandLineOption::ForceD3d12))
        s_Selection.forcedApi = kGfxApiD3D12;
    // Tested after the OpenGL, Direct3D 11 and Direct3D 12 options, so Direct3D 9 wins over them;
    // only Vulkan below can still replace it.
    if (HasCommandLineArgument(CommandLineOption::ForceD3d9))
        s_Selection.forcedApi = kGfxApiD3D9;
    // Does not force Direct3D 9 by itself; ComputeGfxThreadingFlags turns it into a creation flag
    // that is handed to whichever creator is called.
    if (HasCommandLineArgument(CommandLineOption::ForceD3d9Ref))
        s_Selection.d3d9ReferenceRasterizer = true;
    if (HasCommandLineArgument(CommandLineOption::ForceVulkan))
        s_Selection.forcedApi = kGfxApiVulkan;
    if (HasCommandLineArgument(CommandLineOption::Gpu))
    {
        const String value = GetCommandLineArgumentValue(CommandLineOption::Gpu);
        // Leading digits only; 0 when the text does not start with a number.
        s_Selection.adapterIndex = static_cast<int32_t>(strtol(value.CStr(), nullptr, 10));
    }
}

void ApplyGfxDeviceCommandLine()
{
    // NoGraphics counts only together with batch mode. The other graphics options are then not
    // read at all, so the threading mode and adapter keep the values they had.
    if (IsBatchMode() && HasCommandLineArgument(CommandLineOption::NoGraphics))
        s_Selection.forcedApi = kGfxApiNull;
    else
        ParseGfxDeviceCommandLine();
}

int SystemGfxDeviceHost::GetProcessorCount()
{
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    return ::GetProcessorCount();
}

bool SystemGfxDeviceHost::IsInteractiveRun()
{
    return ::IsInteractiveRun();
}

bool SystemGfxDeviceHost::GetGraphicsApis(const int32_t** apis, size_t* count)
{
    const BuildSettings* build = GetBuildSettings();
    // Both settings objects must exist. On failure the outputs are left unwritten, so callers must
    // test the result before using them.
    if (GetPlayerSettings() == nullptr || build == nullptr)
        return false;
    *apis = build->m_GraphicsAPIs.Data();
    *count = build->m_GraphicsAPIs.Size();
    return true;
}

bool SystemGfxDeviceHost::GetGraphicsJobs()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // Without player settings graphics jobs count as off, and EnableGraphicsJobs below drops its
    // request.
    return settings != nullptr && settings->graphicsJobs;
}

void SystemGfxDeviceHost::EnableGraphicsJobs()
{
    if (PlayerSettings* settings = GetPlayerSettings())
        settings->graphicsJobs = true;
}

Seam<GfxDeviceHostInterface>& GfxDeviceHostSeam()
{
    return s_HostSeam;
}

bool IsGfxGraphicsJobsEnabled()
{
    return s_HostSeam->GetGraphicsJobs();
}

int GetGfxProcessorCount()
{
    return s_HostSeam->GetProcessorCount();
}

// Works from its arguments alone. In the default mode 8 processors in an interactive run give the
// threaded flag, while 1 processor or a non-interactive run gives none. The threaded mode sets the
// flag whatever the processor count, and the direct mode adds kGfxCreateDirect to the automatic
// choice.
uint32_t ComputeGfxThreadingFlags(const GfxDeviceSelection& selection, int processorCount, bool interactive)
{
    const bool automatic = processorCount > 1 && interactive;
    uint32_t flags = 0;
    switch (selection.threadingMode)
    {
    case kGfxThreadingThreaded:
        flags |= kGfxCreateThreaded;
        break;
    case kGfxThreadingClientOnly:
        break;
    case kGfxThreadingDirect:
        flags |= (automatic ? kGfxCreateThreaded : 0u) | kGfxCreateDirect;
        break;
    default:
        flags |= automatic ? kGfxCreateThreaded : 0u;
        break;
    }
    if (selection.d3d9ReferenceRasterizer)
        flags |= kGfxCreateReferenceRasterizer;
    return flags;
}

// Only ever adds kGfxCreateDirect and never clears a flag, so a caller's own direct flag survives
// for each API.
uint32_t AdjustGfxCreateFlagsForApi(GraphicsApiKind api, uint32_t flags, bool graphicsJobs)
{
    switch (api)
    {
    case kGfxApiOpenGL:
    case kGfxApiNull:
    case kGfxApiPSM:
    case kGfxApiD3D12:
    case kGfxApiNintendo3DS:
    // The kinds of the name table without a name.
    case 3:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
        return flags | kGfxCreateDirect;
    // Vulkan is the one kind whose answer depends on graphics jobs: direct with them, unchanged
    // without.
    case kGfxApiVulkan:
        return graphicsJobs ? flags | kGfxCreateDirect : flags;
    default:
        return flags;
    }
}

// Returns the creator that was replaced. Null can mean either an empty entry or a kind out of
// range.
RealGfxDeviceCreator SetRealGfxDeviceCreator(GraphicsApiKind api, RealGfxDeviceCreator creator)
{
    if (!ApiInRange(api))
        return nullptr;
    // Must be read before the table is written: both the undo and the return value need the old
    // creator. The undo captures it by value because it runs after this call has ended.
    RealGfxDeviceCreator previous = s_Creators[api];
    // Unregistering the areas puts back the creator a registration replaced.
    if (IsRecordingRegistration())
        RecordRegistrationUndo([api, previous] { s_Creators[api] = previous; });
    s_Creators[api] = creator;
    return previous;
}

RealGfxDeviceCreator GetRealGfxDeviceCreator(GraphicsApiKind api)
{
    return ApiInRange(api) ? s_Creators[api] : nullptr;
}

void SetGfxDeviceWarmUp(GraphicsApiKind api, GfxDeviceWarmUp warmUp)
{
    if (!ApiInRange(api))
        return;
    // The capture copies the old pair when the lambda is made, before the assignment below, so the
    // undo restores what was there.
    if (IsRecordingRegistration())
        RecordRegistrationUndo([api, previous = s_WarmUps[api]] { s_WarmUps[api] = previous; });
    s_WarmUps[api] = warmUp;
}

// With the null device forced nothing starts, with another API forced only its own warm-up, and
// with none forced each one that is registered.
void StartGfxDeviceWarmUps()
{
    const GraphicsApiKind forced = s_Selection.forcedApi;
    if (forced == kGfxApiNull)
        return;
    for (GraphicsApiKind api = 0; ApiInRange(api); ++api)
        if (s_WarmUps[api].start != nullptr && (forced == kGfxApiNone || forced == api))
            s_WarmUps[api].start();
}

// Runs over the whole table whatever API is forced and without knowing what was started, so a
// discard function must cope with a warm-up that never began.
void DiscardGfxDeviceWarmUps()
{
    for (GraphicsApiKind api = 0; ApiInRange(api); ++api)
        if (s_WarmUps[api].discard != nullptr)
            s_WarmUps[api].discard();
}

// A kind must be both in the list and have a creator; one registered for a kind outside the list
// is not called from here. Comparing with the list first also keeps an out-of-range kind from
// indexing the table.
GfxDevice* CreateRealGfxDevice(GraphicsApiKind api, bool useReferenceRasterizer)
{
    static const GraphicsApiKind kCreatable[] = {kGfxApiD3D9,   kGfxApiD3D11,     kGfxApiNull,      kGfxApiD3D12,
                                                 kGfxApiVulkan, kGfxApiOpenGLES2, kGfxApiOpenGLES3, kGfxApiOpenGLCore};
    for (GraphicsApiKind known : kCreatable)
        if (known == api && s_Creators[api] != nullptr)
            return s_Creators[api](api, useReferenceRasterizer);
    return nullptr;
}

GfxDevice* NullGfxDeviceClientInterface::MakeDevice(GraphicsApiKind api, uint32_t flags)
{
    GfxDevice* device = CreateRealGfxDevice(api, (flags & kGfxCreateReferenceRasterizer) != 0);
    // Recorded even when no device was made, so a mode left by an earlier device does not linger.
    s_ThreadingMode = 0;
    return device;
}

// The threaded client installs itself through RegisterThreadedGfxDevice
// (called by this area's registration); without it devices run direct.
SORVI_DEFINE_SEAM(GfxDeviceClientSeam, GfxDeviceClientInterface, NullGfxDeviceClientInterface, GfxDevice,
                  OptionalUntil(GfxDevice))

GfxDevice* CreateGfxDevice(GraphicsApiKind api, uint32_t flags)
{
    return GfxDeviceClientSeam()->MakeDevice(api, flags);
}

namespace
{
// A fallback device is made at its own OpenGL level: a forced level belongs
// to the forced device only, and a failed OpenGL try leaves the level it
// asked for behind.
GfxDevice* CreateFallbackDevice(GraphicsApiKind api, uint32_t flags)
{
    // Must be cleared before the device is made, as the forced try may have used another level.
    s_Selection.openGLLevel = 0;
    return CreateGfxDevice(api, flags);
}
} // namespace

GfxDevice* CreateGfxDeviceFromPlayerList(uint32_t flags)
{
    const int32_t* apis = nullptr;
    size_t count = 0;
    if (!s_HostSeam->GetGraphicsApis(&apis, &count))
        return nullptr;
    const bool jobs = GraphicsJobsOn();
    // The order of the list is the order of preference, and the first device made ends the search.
    // Flags are adjusted afresh for each entry: with Direct3D 12 and then Vulkan in the list and
    // jobs off, the direct flag added for the first does not reach the second.
    for (size_t i = 0; i < count; ++i)
    {
        const GraphicsApiKind api = apis[i];
        if (GfxDevice* device = CreateFallbackDevice(api, AdjustGfxCreateFlagsForApi(api, flags, jobs)))
            return device;
    }
    return nullptr;
}

bool RegisterBeforeGfxDeviceCallback(BeforeGfxDeviceCallback callback)
{
    return s_BeforeDeviceCallbacks.Register(callback);
}

void UnregisterBeforeGfxDeviceCallback(BeforeGfxDeviceCallback callback)
{
    s_BeforeDeviceCallbacks.Unregister(callback);
}

namespace
{
// A forced device made without what the folder needs (linear rendering
// without sRGB reads and writes) gives way to the fallbacks: it is deleted
// and the capability record starts afresh for the next device. False when
// the device keeps its place.
bool GiveWayWhenLacking(GfxDevice* device, GraphicsApiKind api)
{
    // Reads the capability record, so it has to run after the device was created. The null device
    // is exempt, as is any device when the active colour space is not 1.
    if (GetGraphicsCaps().hasSRGB || GetActiveColorSpace() != 1 || api == kGfxApiNull)
        return false;
    PrintfConsole("Forced GfxDevice '%s' doesn't support linear rendering, falling back to the next graphics API of "
                  "the build\n",
                  GetGraphicsApiName(api));
    DeleteGfxDevice(device);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The query is a hook and not a capability of the deleted device; it is carried over because
    // the fresh record would lose it.
    int (*const memoryQuery)() = caps.physicalMemoryQuery;
    caps = GraphicsCaps();
    caps.physicalMemoryQuery = memoryQuery;
    return true;
}

// Steps 4 and 5: the forced API, then the fallbacks. Null when none is made.
GfxDevice* ChooseAndCreate(uint32_t& flags)
{
    const GraphicsApiKind forced = s_Selection.forcedApi;
    if (ApiInRange(forced))
    {
        PrintfConsole("Forcing GfxDevice: %s\n", GetGraphicsApiName(forced));
        // The null device needs no entry in the build list, and Direct3D 12 also counts as built
        // when the list has Direct3D 11.
        const bool built =
            forced == kGfxApiNull || BuildListHas(forced) || (forced == kGfxApiD3D12 && BuildListHas(kGfxApiD3D11));
        // Without the override option a forced API that was not built is never tried; the code
        // goes straight on to the build's list.
        if (!built && !HasCommandLineArgument(CommandLineOption::ForceGfxWithoutBuild))
        {
            // The build has no programs for it: the build's own list plays
            // the folder instead.
            LogMessage(FormatString("Forced GfxDevice '%s' was not built from editor, falling back to the next "
                                    "graphics API of the build\n",
                                    GetGraphicsApiName(forced))
                           .CStr(),
                       0, nullptr, __LINE__, kLogModeWarningEntry);
        }
        else
        {
            if (!built)
                LogMessage(
                    FormatString("Forced GfxDevice '%s' was not built from editor, shaders will not be available\n",
                                 GetGraphicsApiName(forced))
                        .CStr(),
                    0, nullptr, __LINE__, kLogModeErrorEntry);
            // flags is a reference and keeps the adjustment: after a forced Direct3D 12 device
            // fails, the fallbacks below start with kGfxCreateDirect set as well.
            flags = AdjustGfxCreateFlagsForApi(forced, flags, GraphicsJobsOn());
            GfxDevice* device = CreateGfxDevice(forced, flags);
            // When GiveWayWhenLacking answers true the device is already deleted; afterwards the
            // pointer is only compared with null, to choose whether the message below is printed.
            if (device != nullptr && !GiveWayWhenLacking(device, forced))
                return device;
            if (device == nullptr)
                PrintfConsole(
                    "Forced GfxDevice '%s' could not be created, falling back to the next graphics API of the "
                    "build\n",
                    GetGraphicsApiName(forced));
        }
    }
    if (GfxDevice* device = CreateGfxDeviceFromPlayerList(flags))
        return device;
    // Reached when the list is missing, empty or has no API that works. The Direct3D kinds are
    // passed flags as they are, since AdjustGfxCreateFlagsForApi would not change them.
    if (GfxDevice* device = CreateFallbackDevice(kGfxApiD3D11, flags))
        return device;
    if (GfxDevice* device = CreateFallbackDevice(kGfxApiD3D9, flags))
        return device;
    // Linux has neither Direct3D device: its always-present API, OpenGL
    // core, takes their place as the last fallback.
    if (GfxDevice* device = CreateFallbackDevice(
            kGfxApiOpenGLCore, AdjustGfxCreateFlagsForApi(kGfxApiOpenGLCore, flags, GraphicsJobsOn())))
        return device;
    LogPlayerMessage("%s", kNoDeviceMessage);
    return nullptr;
}
} // namespace

GfxDevice* InitializeGfxDevice(uint32_t flags)
{
    // Comes first because the choice of flags for Vulkan reads the graphics jobs setting further
    // down.
    if (HasCommandLineArgument(CommandLineOption::ForceGfxJobs))
        s_HostSeam->EnableGraphicsJobs();
    // A secondary device skips the callbacks, does not become the main or current device, and
    // makes no resource maps; the caller just gets the pointer.
    const bool secondary = (flags & kGfxCreateSecondary) != 0;
    if (!secondary)
        s_BeforeDeviceCallbacks.Invoke();
    // The computed flags are added to those of the caller, so none that were passed in are lost.
    flags |= ComputeGfxThreadingFlags(s_Selection, s_HostSeam->GetProcessorCount(), s_HostSeam->IsInteractiveRun());

    GfxDevice* device = ChooseAndCreate(flags);
    if (device == nullptr)
        return nullptr;
    if (!secondary)
    {
        // Registered before the maps and the back buffer are set up, so that code called from
        // there can already find the device through GetGfxDevice.
        s_MainDevice = device;
        s_CurrentDevice.SetValue(device);
    }
    // Done only once a device exists, and for a secondary one as well.
    GetGraphicsCaps().Finalize();
    if (secondary)
        return device;
    CreateGfxResourceIdMap();
    GfxDeviceModuleSeam()->CreateRenderTextureMap();
    GfxDeviceModuleSeam()->ActivateBackBuffer();
    return device;
}

// Counterpart of placement new in kMemGfxDevice memory: the destructor is run by hand and the
// block goes back under its label. A device allocated in any other way must not be passed here.
// Null is accepted.
void DeleteGfxDevice(GfxDevice* device)
{
    if (device == nullptr)
        return;
    device->~GfxDevice();
    LabelFree(device, kMemGfxDevice);
}

void DestroyGfxDevice()
{
    // Done before the test for a main device, so the job devices go even if no main one was made.
    GfxDeviceModuleSeam()->DestroyGraphicsJobDevices();
    if (s_MainDevice == nullptr)
        return;
    // Users of the device let go of what they made on it while it still works.
    GetGlobalCallbacks().graphicsResourcesReleased.Invoke();
    // Comes after the callbacks and before the deletion, while the device can still be called.
    GfxDeviceModuleSeam()->ReleaseDeviceResources();
    // The calling thread's slot is cleared too, so it never holds a freed device.
    if (GetGfxDevice() == s_MainDevice)
        s_CurrentDevice.SetValue(nullptr);
    // The pointer is cleared only after the deletion, so code run by the destructor still gets
    // this device from GetMainGfxDevice, though no longer from GetGfxDevice on this thread.
    DeleteGfxDevice(s_MainDevice);
    s_MainDevice = nullptr;
    GetGraphicsCaps().ClearDescriptionStrings();
    DestroyGfxResourceIdMap();
    GfxDeviceModuleSeam()->DestroyRenderTextureMap();
}

bool IsGfxDeviceCreated()
{
    // A secondary device alone does not count, as it never becomes the main one.
    return s_MainDevice != nullptr;
}

GfxDevice* GetGfxDevice()
{
    return static_cast<GfxDevice*>(s_CurrentDevice.GetValue());
}

// For threads that may have no device of their own set: they get the main one, or null when that
// is missing too.
GfxDevice* GetGfxDeviceOrMain()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device : s_MainDevice;
}

// Changes the calling thread only and takes no ownership: the device it replaces is not deleted.
void SetGfxDeviceForThread(GfxDevice* device)
{
    s_CurrentDevice.SetValue(device);
}

GfxDevice* GetMainGfxDevice()
{
    return s_MainDevice;
}

GfxDevice* GetRealGfxDevice()
{
    return s_RealDevice != nullptr ? s_RealDevice : s_MainDevice;
}

// Also makes the calling thread the real device's thread. If another thread is to drive the
// device, that thread must call SetRealGfxDeviceThread itself. A previous real device is not
// deleted here.
void SetRealGfxDevice(GfxDevice* device)
{
    s_RealDevice = device;
    s_RealDeviceThread = GetCurrentThreadID();
}

void SetRealGfxDeviceThread()
{
    s_RealDeviceThread = GetCurrentThreadID();
}

// Without a separate real device the answer is true on any thread, so callers need not know
// whether the run is threaded.
bool IsRealGfxDeviceThread()
{
    return s_RealDevice == nullptr || s_RealDeviceThread == GetCurrentThreadID();
}

void DestroyRealGfxDevice()
{
    if (s_RealDevice == nullptr)
        return;
    DeleteGfxDevice(s_RealDevice);
    // The thread id may stay behind, as IsRealGfxDeviceThread looks at the pointer first.
    s_RealDevice = nullptr;
}

void SetGfxThreadingMode(int32_t mode)
{
    // Only records the mode; an existing device is not changed by it.
    s_ThreadingMode = mode;
}

int32_t GetGfxThreadingMode()
{
    return s_ThreadingMode;
}

SORVI_DEFINE_SEAM(GfxDeviceModuleSeam, GfxDeviceModuleInterface, NullGfxDeviceModuleInterface, GfxDevice, kRequired)

void InstallGfxDeviceFrameMaintenance()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kGfxDeviceFrameMaintenance, &GfxDeviceEndOfFrame);
}

// Works on the calling thread's current device, not the main one, and does nothing on a thread
// without one.
void GfxDeviceEndOfFrame()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // A device that recycles at present ends here only the frames that
    // presented nothing: their geometry tables and pending objects would
    // otherwise pile up for the whole run.
    if (device->RecycleAtPresent())
    {
        // True means that the frame was already ended at its present, so it must not be ended a
        // second time here.
        if (device->TakeRecycledAtPresent())
            return;
        // Batched draws go out before the pending objects are released and the geometry buffer
        // moves to the next frame.
        device->DynamicBatchFlush();
    }
    device->ReleasePendingObjects();
    // The render frame advances here only when this point is reached; the early returns above
    // leave it alone.
    device->SetDynamicGeometryFrame(GfxDeviceModuleSeam()->AdvanceRenderFrame());
}
