// SorviEngine.Application and SystemInfo: the player's identity, folders,
// command line, run state, quitting, loading queries, addresses,
// screenshots and the script log callback; the machine and the graphics
// device.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Bundles/AudioSupport.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/OnlineServices/Analytics/AdvertisingIdentifierQueue.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/TextureDrawing/SplashScreen.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Loop/TimeSource.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/OpenURL.h"
#include "Runtime/Shell/Window/Screenshots.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"
#include "modules/Core/SystemQueries.h"

namespace
{
// Reads one text setting through a pointer to member, so the getters that use it differ only in
// the member they name. Without player settings an empty String is converted, so a getter needs no
// null check of its own.
ScriptingStringPtr PlayerSetting(String PlayerSettings::*field)
{
    const PlayerSettings* settings = GetPlayerSettings();
    return NewScriptingString(settings != nullptr ? settings->*field : String());
}

// An operation that is over before it starts: scripts may wait for it.
class FinishedOperation final : public AsyncOperation
{
public:
    FinishedOperation() : AsyncOperation(kMemFile) {}
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 0.0f; }
    int32_t GetPriority() const override { return 0; }
    void SetPriority(int32_t) override {}
    bool GetAllowSceneActivation() const override { return true; }
    void SetAllowSceneActivation(bool) override {}
};

// Every log entry to the managed log callback, when a script domain is
// current on the calling thread.
void ForwardLogToScripts(const char* message, const char* stackTrace, int logType, bool mainThread)
{
    if (!ScriptingHasCurrentDomain())
        return;
    // The method is looked up by name for each entry. If it is not found, scripts do not get the
    // entry and nothing is reported, which also avoids logging from inside a log callback.
    ManagedCall call("SorviEngine.dll", "SorviEngine", "Application", "CallLogCallback");
    if (call.method.IsNull())
        return;
    // Arguments are positional, so this order has to match the parameters of the managed
    // CallLogCallback: message, stack trace, type, main-thread flag.
    call.AddString(message);
    call.AddString(stackTrace);
    call.AddEnum(logType);
    call.AddBool(mainThread);
    call.InvokeIgnoringException();
}

// Searches the global log callback list for ForwardLogToScripts. The entries hold their functions
// as the general AnyFunction type, so the forwarder is cast to that type for the comparison.
// Application_SetLogCallbackDefined relies on this to keep a single registration.
bool LogForwarderRegistered()
{
    const LogMessageCallbackList& list = GetGlobalCallbacks().logMessage;
    for (int i = 0; i < list.Count(); ++i)
        if (list.EntryAt(i).function == reinterpret_cast<GlobalCallbackListBase::AnyFunction>(&ForwardLogToScripts))
            return true;
    return false;
}

const GraphicsCaps& Caps()
{
    return GetGraphicsCaps();
}

// Needs both sides to agree: the build must have been made with shadows and the device must have
// native shadow maps. Without build settings the answer is false, whatever the device can do. Both
// shadow queries of SystemInfo go through here, so they cannot disagree on this part.
bool ShadowsSupported()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr && settings->hasShadows && Caps().hasNativeShadowMap;
}
} // namespace

ScriptingStringPtr Application_get_productName()
{
    return PlayerSetting(&PlayerSettings::productName);
}

ScriptingStringPtr Application_get_companyName()
{
    return PlayerSetting(&PlayerSettings::companyName);
}

ScriptingStringPtr Application_get_cloudProjectId()
{
    return PlayerSetting(&PlayerSettings::cloudProjectId);
}

ScriptingStringPtr Application_get_version()
{
    return PlayerSetting(&PlayerSettings::bundleVersion);
}

ScriptingStringPtr Application_get_bundleIdentifier()
{
    return PlayerSetting(&PlayerSettings::bundleIdentifier);
}

ScriptingStringPtr Application_get_srcValue()
{
    return PlayerSetting(&PlayerSettings::srcValue);
}

ScriptingStringPtr Application_get_absoluteURL()
{
    return PlayerSetting(&PlayerSettings::absoluteURL);
}

ScriptingStringPtr Application_EmptyString()
{
    return ScriptingStringNewUTF8("");
}

ScriptingStringPtr Application_get_sorviVersion()
{
    return ScriptingStringNewUTF8("5.6.0b4");
}

ScriptingStringPtr Application_get_buildGUID()
{
    const BuildSettings* settings = GetBuildSettings();
    // Without build settings a default-constructed GUID is formatted, so the script still gets a
    // GUID text.
    return NewScriptingString(GUIDToString(settings != nullptr ? settings->buildGUID : GUID()));
}

ScriptingArrayPtr Application_GetBuildTags()
{
    const BuildSettings* settings = GetBuildSettings();
    std::vector<String> tags;
    // The tags are copied by range into the vector of String that the array builder takes. Without
    // build settings the builder is given an empty list.
    if (settings != nullptr)
        tags.assign(settings->buildTags.begin(), settings->buildTags.end());
    return ScriptingStringArrayFromVector(tags);
}

int32_t Application_get_platform()
{
    // Application_get_isWebPlayer derives its answer from this value, so a change here can change
    // that one too.
    return 2;
}

int32_t Application_get_internetReachability()
{
    return 2;
}

bool Application_get_isWebPlayer()
{
    const int platform = Application_get_platform();
    // With the platform fixed at 2, neither comparison holds and the answer is false.
    return platform == 3 || platform == 5;
}

int32_t Application_ZeroInt()
{
    return 0;
}

// The requested mode is ignored and nothing is asked of the user. The script gets a managed
// AsyncOperation around a FinishedOperation, whose IsDone is true from the start, so code that
// waits for the authorization carries on.
ScriptingObjectPtr Application_RequestUserAuthorization(int32_t)
{
    ScriptingClassPtr klass = EngineClass("SorviEngine", "AsyncOperation");
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    // The wrapper is made before the native operation, so a failure here leaves no operation
    // behind without an owner.
    if (wrapper == nullptr)
        return nullptr;
    // Placement new into memory taken with the size and alignment of the derived class. The label
    // is kMemFile, the same one the constructor of FinishedOperation hands to its base.
    AsyncOperation* operation =
        new (LabelAlloc(sizeof(FinishedOperation), alignof(FinishedOperation), kMemFile, 0, __FILE__, __LINE__))
            FinishedOperation();
    // The pointer is stored as AsyncOperation*, the base type, and not as the derived class:
    // whoever reads the field back sees an untyped address and has to know which type it was
    // written as.
    ScriptingObjectWriteField(wrapper, "m_Ptr", operation);
    return wrapper;
}

bool Application_get_submitAnalytics()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetSubmitAnalytics();
}

bool Application_get_isPlaying()
{
    return IsPlayModeActive();
}

bool Application_get_isBatchmode()
{
    return IsBatchMode();
}

bool Application_get_isTestRun()
{
    return IsTestRun();
}

bool Application_get_isHumanControllingUs()
{
    return IsInteractiveRun();
}

bool Application_get_isShowingSplashScreen()
{
    return !SplashScreen::IsPastLogos();
}

bool Application_get_isLoadingLevel()
{
    // The answer covers the whole preload queue and is not tied to one particular level.
    return GetPreloadQueue().IsLoadingAnything();
}

ScriptingStringPtr Application_get_dataPath()
{
    return NewScriptingString(GetDataPath());
}

ScriptingStringPtr Application_get_streamingAssetsPath()
{
    return NewScriptingString(GetStreamingAssetsPath());
}

ScriptingStringPtr Application_get_persistentDataPath()
{
    return NewScriptingString(GetPersistentDataPath());
}

ScriptingStringPtr Application_get_temporaryCachePath()
{
    return NewScriptingString(GetTemporaryCachePath());
}

bool Application_HasARGV(ScriptingStringPtr name)
{
    // The temporary String lives until the end of the full expression, so the pointer from CStr
    // stays valid during the lookup. Splitting this into two statements would need a named String.
    return HasCommandLineArgumentNamed(ScriptingStringToEngineString(name).CStr());
}

ScriptingStringPtr Application_GetValueForARGV(ScriptingStringPtr name)
{
    return NewScriptingString(GetCommandLineArgumentValueNamed(ScriptingStringToEngineString(name).CStr()));
}

bool Application_get_runInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // Read straight from the player settings, while the setter goes through SetRunInBackground.
    // Without player settings the answer is false.
    return settings != nullptr && settings->runInBackground;
}

void Application_set_runInBackground(bool value)
{
    SetRunInBackground(value);
}

int32_t Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int32_t rate)
{
    SetTargetFrameRate(rate);
}

int32_t Application_get_backgroundLoadingPriority()
{
    // This priority belongs to the preload queue as a whole, not to a single operation in it.
    return GetPreloadQueue().GetPriority();
}

void Application_set_backgroundLoadingPriority(int32_t priority)
{
    GetPreloadQueue().SetPriority(priority);
}

int32_t Application_get_systemLanguage()
{
    return SystemQueriesSeam()->GetSystemLanguage();
}

int32_t Application_get_stackTraceLogType()
{
    // The property without a log type stands for kLogTypeLog alone, in the getter as in the
    // setter. The two functions that take a logType reach the other types.
    return GetStackTraceLogType(kLogTypeLog);
}

void Application_set_stackTraceLogType(int32_t policy)
{
    SetStackTraceLogType(kLogTypeLog, policy);
}

int32_t Application_GetStackTraceLogType(int32_t logType)
{
    return GetStackTraceLogType(logType);
}

void Application_SetStackTraceLogType(int32_t logType, int32_t policy)
{
    SetStackTraceLogType(logType, policy);
}

// Tests the index against the scene list of the build. With three scenes, 0 to 2 pass while -1 and
// 3 fail. The size is cast to a signed type so that the comparison with the signed index stays
// signed.
bool Application_CanStreamedLevelBeLoaded(int32_t index)
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr && index >= 0 && index < static_cast<int32_t>(settings->scenes.size());
}

// There is no partial progress: a level in the build counts as fully streamed at 1.0, and an index
// outside the list gives 0.0.
float Application_GetStreamProgressForLevel(int32_t index)
{
    return Application_CanStreamedLevelBeLoaded(index) ? 1.0f : 0.0f;
}

// Looks in two places: first the scenes of the build, then the scenes that loaded asset bundles
// offer. The index version above covers the build's scenes alone, so a bundle scene can be found
// by name but not by index.
bool Application_CanStreamedLevelBeLoadedByName(ScriptingStringPtr name)
{
    const String text = ScriptingStringToEngineString(name);
    const BuildSettings* settings = GetBuildSettings();
    // A negative index means that the build has no such scene. Index 0 is a valid scene, hence the
    // comparison with >= 0.
    if (settings != nullptr && settings->GetSceneIndex(text.CStr()) >= 0)
        return true;
    String scenePath, filePath;
    // The order matters: FindAssetBundleScene fills in filePath, which the registry check then
    // uses. When no bundle has the scene, the && stops before filePath is looked up.
    return SceneManagerAssetBundleSeam()->FindAssetBundleScene(text.CStr(), scenePath, filePath) &&
           GetSerializedFileRegistry().IsExplicitStream(filePath);
}

// Both flags: the idle tick runs the quit sequence unless a quit handler
// clears them again.
void Application_Quit()
{
    // Nothing ends here: the request is a mark on the input manager, and without an input manager
    // the call has no effect.
    if (InputManager* input = GetInputManager())
        input->SetQuitRequested(true);
}

void Application_CancelQuit()
{
    // Takes back a request made by Application_Quit, which works as long as the quit sequence has
    // not yet acted on the mark.
    if (InputManager* input = GetInputManager())
        input->SetQuitRequested(false);
}

void Application_Unload()
{
    WarningString("Application.Unload is only supported on iOS, Android and Windows Store apps.");
}

// 0 goes through the crash handler as an access violation, 1 is a fatal
// error entry, 2 aborts; other modes do nothing.
void Application_ForceCrash(int32_t mode)
{
    switch (mode)
    {
    case 0:
        std::printf("Forcing a crash -- Intentionally Dereferencing NULL pointer\n");
        // Standard output may be buffered and a process killed by a signal does not flush it, so
        // without this the message could be lost.
        std::fflush(stdout);
        // The signal is raised directly instead of reading through a null pointer, which would be
        // undefined behaviour that a compiler may remove. The break after it matters if a handler
        // returns.
        std::raise(SIGSEGV);
        break;
    case 1:
        LogStringMode("Intentionally caused fatal error", kLogModeFatalErrorEntry);
        break;
    case 2:
        // No break is needed, as abort does not return.
        std::abort();
    default:
        break;
    }
}

// Only http, https and mailto addresses reach the desktop's opener, as one
// argument and without a shell; anything else is a failure to open.
void Application_OpenURL(ScriptingStringPtr url)
{
    const String address = ScriptingStringToEngineString(url);
    if (!IsOpenableURL(address.CStr()))
    {
        // A refused address is reported in the console with the number of EINVAL, 22 on Linux. The
        // script gets no exception and the opener is not called.
        PrintfConsole("OpenURL failed with error %i\n", EINVAL);
        return;
    }
    OpenURL(address);
}

void Application_CaptureScreenshot(ScriptingStringPtr fileName, int32_t superSize)
{
    // The factor is clamped to 0 to 16 before the screenshot is queued: -3 becomes 0, 4 stays 4
    // and 20 becomes 16.
    QueueScreenshot(ScriptingStringToEngineString(fileName), superSize < 0 ? 0 : superSize > 16 ? 16 : superSize);
}

void Application_Internal_ExternalCall(ScriptingStringPtr script)
{
    const String text = ScriptingStringToEngineString(script);
    // The call is written to the log and goes nowhere else. The script text is passed as an
    // argument and not as the format, so a percent sign in it is printed as it stands.
    LogString(FormatString("External Call: %s", text.CStr()));
}

void Application_SetLogCallbackDefined(bool defined)
{
    LogMessageCallbackList& list = GetGlobalCallbacks().logMessage;
    if (defined)
    {
        // Scripts may turn the callback on repeatedly. Without this check each further
        // registration could deliver every log entry to them once more.
        if (!LogForwarderRegistered())
            list.Register(&ForwardLogToScripts);
    }
    else
    {
        list.Unregister(&ForwardLogToScripts);
    }
}

ScriptingStringPtr SystemInfo_get_operatingSystem()
{
    return NewScriptingString(SystemQueriesSeam()->GetOperatingSystem());
}

int32_t SystemInfo_get_operatingSystemFamily()
{
    return 2;
}

ScriptingStringPtr SystemInfo_get_processorType()
{
    const String name = SystemQueriesSeam()->GetProcessorType();
    // An empty name from the system query becomes "Unknown", so scripts have something to show.
    return NewScriptingString(name.Empty() ? String("Unknown") : name);
}

int32_t SystemInfo_get_processorFrequency()
{
    return SystemQueriesSeam()->GetProcessorFrequencyMHz();
}

int32_t SystemInfo_get_processorCount()
{
    return SystemQueriesSeam()->GetProcessorCount();
}

int32_t SystemInfo_get_systemMemorySize()
{
    return SystemQueriesSeam()->GetSystemMemoryMB();
}

float SystemInfo_get_batteryLevel()
{
    return SystemQueriesSeam()->GetBatteryLevel();
}

int32_t SystemInfo_get_batteryStatus()
{
    return SystemQueriesSeam()->GetBatteryStatus();
}

ScriptingStringPtr SystemInfo_get_deviceUniqueIdentifier()
{
    return NewScriptingString(SystemQueriesSeam()->GetDeviceUniqueIdentifier());
}

ScriptingStringPtr SystemInfo_get_deviceName()
{
    return NewScriptingString(SystemQueriesSeam()->GetDeviceName());
}

ScriptingStringPtr SystemInfo_get_deviceModel()
{
    return NewScriptingString(SystemQueriesSeam()->GetDeviceModel());
}

bool SystemInfo_get_supportsAudio()
{
    return IsAudioSupported();
}

ScriptingStringPtr SystemInfo_get_graphicsDeviceName()
{
    return NewScriptingString(Caps().rendererString);
}

ScriptingStringPtr SystemInfo_get_graphicsDeviceVendor()
{
    return NewScriptingString(Caps().vendorString);
}

ScriptingStringPtr SystemInfo_get_graphicsDeviceVersion()
{
    return NewScriptingString(Caps().fixedVersionString);
}

int32_t SystemInfo_get_graphicsDeviceID()
{
    return Caps().rendererID;
}

int32_t SystemInfo_get_graphicsDeviceVendorID()
{
    return Caps().vendorID;
}

int32_t SystemInfo_get_graphicsDeviceType()
{
    const GfxDevice* device = GetGfxDevice();
    // Without a device the type is 0; otherwise it is the numeric value of the device's renderer,
    // so that enumeration has to keep the numbers scripts expect.
    return device != nullptr ? static_cast<int32_t>(device->GetRenderer()) : 0;
}

int32_t SystemInfo_get_graphicsMemorySize()
{
    return static_cast<int32_t>(Caps().videoMemoryMB);
}

int32_t SystemInfo_get_graphicsShaderLevel()
{
    return Caps().shaderLevel;
}

bool SystemInfo_get_graphicsMultiThreaded()
{
    // Compares with one mode, so every other threading mode is reported as not multithreaded.
    return GetGfxThreadingMode() == kGfxThreadingThreaded;
}

bool SystemInfo_get_graphicsUVStartsAtTop()
{
    // The capability is kept the other way round, as starting at the bottom, so it is inverted for
    // scripts.
    return !Caps().uvStartsAtBottom;
}

bool SystemInfo_get_usesReversedZBuffer()
{
    return Caps().usesReverseZ;
}

int32_t SystemInfo_get_npotSupport()
{
    return Caps().npot;
}

int32_t SystemInfo_get_copyTextureSupport()
{
    return Caps().copyTextureSupport;
}

int32_t SystemInfo_get_supportedRenderTargetCount()
{
    return Caps().maxMRTs;
}

int32_t SystemInfo_get_maxTextureSize()
{
    return Caps().maxTextureSize;
}

int32_t SystemInfo_get_maxCubemapSize()
{
    return Caps().maxCubeMapSize;
}

int32_t SystemInfo_get_maxRenderTextureSize()
{
    return Caps().maxRenderTextureSize;
}

bool SystemInfo_get_supportsRenderToCubemap()
{
    return Caps().hasRenderToCubemap;
}

bool SystemInfo_get_supports3DTextures()
{
    return Caps().has3DTexture;
}

bool SystemInfo_get_supports2DArrayTextures()
{
    return Caps().supports2DArrayTextures;
}

bool SystemInfo_get_supports3DRenderTextures()
{
    return Caps().supports3DRenderTextures;
}

bool SystemInfo_get_supportsCubemapArrayTextures()
{
    return Caps().supportsCubemapArrayTextures;
}

bool SystemInfo_get_supportsComputeShaders()
{
    return Caps().hasComputeShaders;
}

bool SystemInfo_get_supportsInstancing()
{
    return Caps().hasInstancing;
}

bool SystemInfo_get_supportsSparseTextures()
{
    // The capability is a number and not a flag; a value other than zero counts as support.
    return Caps().supportsSparseTextures != 0;
}

bool SystemInfo_get_supportsImageEffects()
{
    return Caps().imageEffectsLevel >= 1;
}

bool SystemInfo_get_supportsShadows()
{
    return ShadowsSupported();
}

bool SystemInfo_get_supportsRawShadowDepthSampling()
{
    // Raw depth sampling is of use only where shadows work at all, so a device that can do it
    // still answers false when the build has no shadows.
    return Caps().rawShadowDepthSampling && ShadowsSupported();
}

// Three things have to hold: the graphics settings name a shader for motion vectors, that shader
// is supported, and the device supports render texture format 13. The null checks come first, so
// missing settings or a missing shader give false without raising anything.
bool SystemInfo_get_supportsMotionVectors()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return false;
    const Shader* shader = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader;
    return shader != nullptr && shader->IsSupported() && Caps().supportsRenderTextureFormat[13];
}

bool SystemInfo_SupportsTextureFormat(int32_t format)
{
    // The format is used as an index into the capability table, so it has to be checked first.
    // Valid values are 1 to 61: 0 and 62 both raise. The return after the raise keeps the table
    // from being read with a bad index.
    if (format < 1 || format > 61)
    {
        RaiseArgumentException("Failed SupportsTextureFormat; format is not a valid TextureFormat");
        return false;
    }
    return Caps().supportsTextureFormat[format];
}

bool SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    // Here 0 is a valid format, unlike in SystemInfo_SupportsTextureFormat, so the range is 0 to
    // 23 and -1 or 24 raises.
    if (format < 0 || format > 23)
    {
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
        return false;
    }
    return Caps().supportsRenderTextureFormat[format];
}

namespace
{
// The managed delegate's Invoke with the answer.
void InvokeAdvertisingIdentifierCallback(int32_t handle, const String& identifier, bool trackingEnabled,
                                         const String& error)
{
    // The handle is resolved but not freed here. If its target is gone, or has no Invoke method,
    // the answer is dropped without an error.
    ScriptingObjectPtr callback = GetScriptingBackend().GetHandleTarget(handle);
    if (callback == nullptr)
        return;
    ManagedCall call(callback, "Invoke");
    if (call.method.IsNull())
        return;
    call.AddString(identifier.CStr());
    call.AddBool(trackingEnabled);
    call.AddString(error.CStr());
    call.InvokeIgnoringException();
}
} // namespace

bool Application_RequestAdvertisingIdentifierAsync(ScriptingObjectPtr callback)
{
    // The strong handle keeps the delegate from being collected while the answer is pending, when
    // perhaps no script refers to it any more. A null callback is passed on as the invalid handle,
    // so the request is still made.
    const int32_t handle = callback != nullptr ? GetScriptingBackend().NewHandle(callback, ManagedHandle::kStrong)
                                               : ManagedHandle::kInvalidHandle;
    // The queue receives a plain handle and a function to call with it, so the managed call itself
    // stays in this file. The current time goes along with the request.
    return RequestAdvertisingIdentifier(handle, GetHighResolutionTime(), &InvokeAdvertisingIdentifierCallback);
}
