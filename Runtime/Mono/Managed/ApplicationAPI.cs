// The application, the machine, the frame clock, the screen and displays,
// logging, crash reports and the profiler.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 }
    public enum StackTraceLogType { None = 0, ScriptOnly = 1, Full = 2 }
    public enum RuntimePlatform { WindowsPlayer = 2 }
    public enum NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 }
    public enum UserAuthorization { WebCam = 1, Microphone = 2 }
    public enum ThreadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 4 }
    public enum SystemLanguage { English = 10, Unknown = 42 }
    public enum OperatingSystemFamily { Other = 0, MacOSX = 1, Windows = 2, Linux = 3 }
    public enum BatteryStatus { Unknown = 0, Charging = 1, Discharging = 2, NotCharging = 3, Full = 4 }
    public enum DeviceType { Unknown = 0, Handheld = 1, Console = 2, Desktop = 3 }
    public enum CursorLockMode { None = 0, Locked = 1, Confined = 2 }
    public enum CursorMode { Auto = 0, ForceSoftware = 1 }
    public enum ScreenOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 }

    public partial class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);
        public delegate void AdvertisingIdentifierCallback(string advertisingId, bool trackingEnabled, string errorMsg);
        static LogCallback s_LogCallback;

        public static event LogCallback logMessageReceived
        {
            add { s_LogCallback += value; SetLogCallbackDefined(true); }
            remove { s_LogCallback -= value; SetLogCallbackDefined(s_LogCallback != null); }
        }

        // Every engine log entry while a callback is set.
        internal static void CallLogCallback(string logString, string stackTrace, LogType type, bool invokedOnMainThread)
        {
            LogCallback callback = s_LogCallback;
            if (callback != null)
                callback(logString, stackTrace, type);
        }

        public static extern string productName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string companyName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string cloudProjectId { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string version { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string bundleIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string srcValue { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string absoluteURL { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string installerName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string webSecurityHostUrl { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string sorviVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string buildGUID { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string[] GetBuildTags();
        public static extern RuntimePlatform platform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern NetworkReachability internetReachability { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isWebPlayer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int installMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int sandboxType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isEditor { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool webSecurityEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int streamedBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasUserAuthorization(UserAuthorization mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AsyncOperation RequestUserAuthorization(UserAuthorization mode);
        public static extern bool submitAnalytics { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isBatchmode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static bool isBatchMode { get { return isBatchmode; } }
        public static extern bool isTestRun { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isHumanControllingUs { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isShowingSplashScreen { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isLoadingLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string dataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string streamingAssetsPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string persistentDataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string temporaryCachePath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool HasARGV(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string GetValueForARGV(string name);
        public static extern bool runInBackground { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int targetFrameRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern ThreadPriority backgroundLoadingPriority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern SystemLanguage systemLanguage { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern StackTraceLogType stackTraceLogType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern StackTraceLogType GetStackTraceLogType(LogType logType);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStackTraceLogType(LogType logType, StackTraceLogType stackTraceType);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CanStreamedLevelBeLoaded(int levelIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetStreamProgressForLevel(int levelIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool CanStreamedLevelBeLoadedByName(string levelName);
        public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetStreamProgressForLevelByName(string levelName);
        public static float GetStreamProgressForLevel(string levelName) { return GetStreamProgressForLevelByName(levelName); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Quit();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CancelQuit();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Unload();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ForceCrash(int mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void OpenURL(string url);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CaptureScreenshot(string filename, int superSize);
        public static void CaptureScreenshot(string filename) { CaptureScreenshot(filename, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ExternalCall(string script);
        public static void ExternalEval(string script) { Internal_ExternalCall(script); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLogCallbackDefined(bool defined);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool RequestAdvertisingIdentifierAsync(AdvertisingIdentifierCallback delegateMethod);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DontDestroyOnLoad(Object target);
    }

    public static partial class SystemInfo
    {
        public static extern string operatingSystem { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern OperatingSystemFamily operatingSystemFamily { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string processorType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int processorFrequency { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int processorCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int systemMemorySize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float batteryLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern BatteryStatus batteryStatus { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string deviceUniqueIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string deviceName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string deviceModel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern DeviceType deviceType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsAudio { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsAccelerometer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsGyroscope { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsLocationService { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsVibration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsRenderTextures { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int supportsStencil { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string graphicsDeviceName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string graphicsDeviceVendor { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string graphicsDeviceVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int graphicsDeviceID { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int graphicsDeviceVendorID { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int graphicsDeviceType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int graphicsMemorySize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int graphicsShaderLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool graphicsMultiThreaded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool graphicsUVStartsAtTop { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool usesReversedZBuffer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int npotSupport { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int copyTextureSupport { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int supportedRenderTargetCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int maxTextureSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int maxCubemapSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int maxRenderTextureSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsRenderToCubemap { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supports3DTextures { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supports2DArrayTextures { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supports3DRenderTextures { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsCubemapArrayTextures { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsComputeShaders { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsInstancing { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsSparseTextures { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsImageEffects { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsShadows { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsRawShadowDepthSampling { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsMotionVectors { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SupportsTextureFormat(TextureFormat format);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SupportsRenderTextureFormat(int format);
    }

    public static partial class Time
    {
        public static extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float fixedTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float unscaledTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float timeSinceLevelLoad { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float deltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float unscaledDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float smoothDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float fixedDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maximumDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maximumParticleDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float timeScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int frameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int renderedFrameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int captureFramerate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float realtimeSinceStartup { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static partial class Screen
    {
        public static extern int width { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int height { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float dpi { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool fullScreen { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void get_currentResolution(out Resolution resolution);
        public static Resolution currentResolution { get { Resolution r; get_currentResolution(out r); return r; } }
        public static extern Resolution[] resolutions { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate);
        // At the display's own refresh rate.
        public static void SetResolution(int width, int height, bool fullscreen) { SetResolution(width, height, fullscreen, 0); }
        public static extern int sleepTimeout { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern ScreenOrientation orientation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToPortrait { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToPortraitUpsideDown { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToLandscapeLeft { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToLandscapeRight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class Cursor
    {
        public static extern bool visible { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern CursorLockMode lockState { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static void SetCursor(Texture2D texture, Vector2 hotspot, CursorMode cursorMode) { INTERNAL_CALL_SetCursor(texture, ref hotspot, cursorMode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetCursor(Texture2D texture, ref Vector2 hotspot, CursorMode cursorMode);
    }

    // A render surface as scripts hold it: the render texture's instance id
    // (0 for the screen) and the surface.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct RenderBuffer { internal int m_RenderTextureInstanceID; internal IntPtr m_BufferPtr; }

    public partial class Display
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool GetActiveImp(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void GetSystemExtImpl(int index, out int w, out int h);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void GetRenderingExtImpl(int index, out int w, out int h);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void GetRenderingBuffersImpl(int index, out RenderBuffer color, out RenderBuffer depth);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetRenderingResolutionImpl(int index, int w, int h);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool ActivateDisplayImpl(int index, int width, int height, int refreshRate);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetParamsImpl(int index, int width, int height, int x, int y);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int RelativeMouseAtImpl(int x, int y, out int rx, out int ry);
    }

    public static partial class Debug
    {
        public static void Log(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Log, message != null ? message.ToString() : "Null", null);
        }
        public static void Log(object message, Object context)
        {
            DebugLogHandler.Internal_Log(LogType.Log, message != null ? message.ToString() : "Null", context);
        }
        public static void LogWarning(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Warning, message != null ? message.ToString() : "Null", null);
        }
        public static void LogError(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Error, message != null ? message.ToString() : "Null", null);
        }
        public static void LogException(Exception exception) { DebugLogHandler.Internal_LogException(exception, null); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearDeveloperConsole();
        public static extern bool developerConsoleVisible { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool isDebugBuild { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void OpenConsoleFile();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Break();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DebugBreak();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration, bool depthTest);
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest) { INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void GetDiagnosticSwitches(object list);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDiagnosticSwitch(string name, object value, bool setPersistent);
    }

    public sealed partial class DebugLogHandler
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_Log(LogType level, string msg, Object obj);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LogException(Exception exception, Object obj);
    }

    public sealed partial class SorviLogWriter
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void WriteStringToSorviLog(string s);
    }

    public sealed partial class CrashReport
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string[] GetReports();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string GetReportData(string id, out double secondsSinceUnixEpoch);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool RemoveReport(string id);
    }

    public sealed partial class RuntimeUndo
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetTransformParent(Transform transform, Transform newParent, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RecordObject(Object objectToUndo, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RecordObjects(Object[] objectsToUndo, string name);
    }

    public sealed partial class PlayerConnectionInternal
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Initialize();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void RegisterInternal(string messageId);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void UnregisterInternal(string messageId);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SendMessage(string messageId, byte[] data, int playerId);
    }
}

namespace SorviEngine.Rendering
{
    public partial class SplashScreen
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Begin();
        public static extern bool isFinished { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Draw();
    }
}

namespace SorviEngine.Diagnostics
{
    public static partial class PlayerConnection
    {
        public static extern bool connected { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SendFile(string remoteFilePath, byte[] data);
    }
}

namespace SorviEngine.Profiling
{
    public sealed partial class Profiler
    {
        public static extern bool supported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enableBinaryLog { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string logFile { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int maxNumberOfSamplesPerFrame { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern uint usedHeapSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BeginSample(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void BeginSampleOnly(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EndSample();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddFramesFromFile(string file);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetRuntimeMemorySize(Object o);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetMonoHeapSize();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetMonoUsedSize();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetTotalAllocatedMemory();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetTotalReservedMemory();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetTotalUnusedReservedMemory();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetTempAllocatorSize();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SetTempAllocatorRequestedSize(uint size);
    }

    public partial class Recorder
    {
        internal IntPtr m_Ptr;
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void DisposeNative();
        public extern int sampleBlockCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern long elapsedNanoseconds { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial class Sampler
    {
        internal IntPtr m_Ptr;
        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern Recorder GetRecorderInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Sampler GetSamplerInternal(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetSamplerNamesInternal(object namesScriptingPtr);
    }

    public partial class CustomSampler : Sampler
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern CustomSampler CreateInternal(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Begin();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void BeginWithObject(Object targetObject);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void End();
    }
}
