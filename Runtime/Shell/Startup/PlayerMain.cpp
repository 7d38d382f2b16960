#include "Runtime/Shell/Startup/PlayerMain.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Archive/PlayerDataArchive.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Objects/DestroyAllObjects.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/Shell/Loop/BatchModeWindow.h"
#include "Runtime/Shell/Window/Cursors.h"
#include "Runtime/Shell/Linux/SingleInstance.h"
#include "Runtime/Shell/Linux/WindowUtilities.h"
#include "Runtime/Shell/Crash/LogFileChoice.h"
#include "Runtime/Shell/Loop/MainWindow.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/ShellInstalls.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Startup/PlayerWindowStartup.h"
#include "Runtime/Shell/Startup/ProcessCommandLine.h"

namespace
{
bool s_EngineSetUp = false;
bool s_EngineGraphicsInitialised = false;
bool s_DataFolderComputed = false;
String s_DataFolder;
bool s_DebuggerPromptShown = false;

void EarlyEngineSetup()
{
    if (s_EngineSetUp)
        return;
    s_EngineSetUp = true;
    MainThreadID = GetCurrentThreadID();
    CreateFileSystem();
    RunDeferredCreates();
}

void FinalCleanup()
{
    if (!s_EngineSetUp)
        return;
    s_EngineSetUp = false;
    RunDeferredDestroys(); // the plug-in event queue goes with them
    DestroyFileSystem();
}

String ExecutableFolderCandidate(const char* name)
{
    return AppendPathName(DeleteLastPathNameComponent(GetApplicationPath()), name);
}

void RegisterBuiltinResourceFiles(const String& resourcesFolder)
{
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    registry.AddPathRedirect("library/sorvi default resources",
                             AppendPathName(resourcesFolder, "Resources/sorvi default resources"));
    registry.AddPathRedirect("resources/sorvi_builtin_extra", "Resources/sorvi_builtin_extra");
}

void CleanupEngine()
{
    DestroyAllObjects();
    // The classes' clean-up stage (the behaviour lists, the game object and
    // transform tables...), once no object of theirs is left.
    if (const TypeRegistry* registry = GetTypeRegistry())
        registry->CallCleanupCallbacks();
    InitializeEngineModules();
    CleanupEngineModules();
    if (s_EngineGraphicsInitialised)
        DestroyBuiltinResources();
    s_EngineGraphicsInitialised = false;
    ShutdownBatchDeleteThread();
    DestroyCursorManager();
}

// Scripts clear the input manager's quit flags from OnApplicationQuit to
// refuse the quit.
bool PrepareQuit(bool force)
{
    if (GetPlayerSettings() == nullptr)
        return true;
    PlayerInputSeam()->SetQuitFlags();
    SendMessageToAllActive(kOnApplicationQuit);
    if (!force && PlayerInputSeam()->AreQuitFlagsClear())
        return false;
    GetPreloadQueue().Stop();
    return true;
}

void StartFirstSceneLoad()
{
    GetSceneManager().CreateStartupScene();
    if (PlayerVRDeviceSeam()->StartVRSplash())
        return;
    LoadFirstScene(false);
}

// The first scene loads asynchronously behind the splash screen, not let in
// until the splash is past its logos. False when nothing could be queued (the
// caller then loads it synchronously, so the game still starts). A VR device
// that shows a start-up scene of its own loads the first scene itself.
bool StartFirstSceneLoadBehindSplash()
{
    GetSceneManager().CreateStartupScene();
    PlayerState& state = GetPlayerState();
    if (PlayerVRDeviceSeam()->StartVRSplash())
    {
        state.firstSceneLoading = false;
        return true;
    }
    AsyncOperation* operation = LoadFirstScene(true);
    if (operation == nullptr)
        return false;
    operation->SetAllowSceneActivation(false);
    state.firstSceneOperation = operation;
    state.firstSceneLoading = true;
    PlayerSplashSeam()->BeginSplashScreen();
    return true;
}

int EndWithCleanup(int result, const char* previousLocale)
{
    // The preferences this run changed go into their values files whole.
    PreferenceStore::FoldJournals();
    FinalCleanup();
    KeepQuitSignalHandlersToTheEnd();
    setlocale(LC_ALL, previousLocale);
    return result;
}

// The application folders below the player's data folder, named after the
// player settings' company and product.
class PlayerApplicationFolders final : public ApplicationFolderInterface
{
public:
    String GetDataFolderPath() override { return GetDataFolder(); }
    bool GetCompanyAndProductName(String& company, String& product) override
    {
        return QueryCompanyAndProductName(company, product);
    }
    // Not built here: the answer of the null form.
    bool IsLowIntegrityProcess() override { return false; }
    // Not built here: the answer of the null form.
    String GetLocalLowFolder() override { return ApplicationFolderSeam().GetNullImplementation().GetLocalLowFolder(); }
    // Not built here: the answer of the null form.
    String GetTempFolder() override { return ApplicationFolderSeam().GetNullImplementation().GetTempFolder(); }
};
PlayerApplicationFolders s_PlayerFolders;
} // namespace

AsyncOperation* LoadFirstScene(bool async)
{
    PlayerTimeSeam()->ResetTimeForLevelLoad();
    BuildSettings* build = GetBuildSettings();
    const String scenePath = build != nullptr && !build->scenes.empty() ? build->scenes[0] : String();
    if (async)
        return GetSceneManager().CreateSceneAndQueueLoad(scenePath, "level0", "sharedassets0.assets", GUID(), 0, 2,
                                                         false, nullptr);
    GetSceneManager().LoadSceneSync(scenePath, "level0", "sharedassets0.assets", GUID(), 0, 2);
    return nullptr;
}

bool InitializeEngine()
{
    MainThreadID = GetCurrentThreadID();
    InitBatchDeleteThread();
    if (GetTypeRegistry() == nullptr)
        CreateTypeSystem();
    TypeRegistry& registry = *GetTypeRegistry();
    RegisterCoreClasses(registry);
    registry.InitializeRuntimeTypeIndices();
    CreateAsyncReadManager();
    GetMessageDispatchTable().Init(&registry, TypeOf<Object>());
    registry.CallInitCallbacks();
    GetMessageDispatchTable().Build();
    GlobalManagerSlots::FillSlotTypes();
    InitializeEngineModules();
    CreateSceneManager();
    RegisterPlayerLoopPhases();
    return true;
}

// A folder holding the game's first file, readable or not: one that cannot
// be read is reported when it is loaded, not as a missing folder.
bool IsDataFolder(const String& folder)
{
    return !folder.Empty() && (IsFileOrDirectoryCreated(AppendPathName(folder, "globalgamemanagers")) ||
                               IsFileOrDirectoryCreated(AppendPathName(folder, "data.sorvi3d")));
}

static String AbsoluteFromWorkingDirectory(const String& path)
{
    if (path.Empty() || path.CStr()[0] == '/')
        return path;
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    return error ? path : AppendPathName(String(working.string().c_str()), path);
}

// Paths are held in buffers of kMaxPathBytes bytes, the terminator included.
constexpr size_t kMaxPathBytes = 1040;

// False (with the reason printed) when the file is there but cannot be read.
bool IsReadableDataFile(const String& path)
{
    uint8_t first = 0;
    if (IsFileCreated(path) && (GetFileLength(path) == 0 || ReadFileRange(path, &first, 0, 1)))
        return true;
    PrintfConsole("The data file '%s' cannot be read.\n", path.CStr());
    return false;
}

String GetDataFolder()
{
    if (s_DataFolderComputed)
        return s_DataFolder;
    s_DataFolderComputed = true;
    s_DataFolder = String();
    if (HasCommandLineArgument(CommandLineOption::DataFolder))
    {
        // Made absolute once from the working directory: the file system's
        // current directory becomes the data folder itself.
        const String given = AbsoluteFromWorkingDirectory(GetCommandLineArgumentValue(CommandLineOption::DataFolder));
        if (IsDataFolder(given))
            s_DataFolder = given;
        return s_DataFolder;
    }
    const String candidates[] = {DeletePathNameExtension(GetApplicationPath()) + "_Data",
                                 ExecutableFolderCandidate("DataSource"), ExecutableFolderCandidate("Data")};
    for (const String& candidate : candidates)
    {
        if (IsDataFolder(candidate))
        {
            s_DataFolder = candidate;
            break;
        }
    }
    return s_DataFolder;
}

bool PlayerInitEngineNoGraphics(const String& dataFolder, const String& resourcesFolder)
{
    if (getenv("SORVI_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr && !s_DebuggerPromptShown)
    {
        s_DebuggerPromptShown = true;
        ShowMessageBox("Debug", "You can attach a debugger now if you want");
    }
    GetFileSystem().SetCurrentDirectory(dataFolder.CStr());
    CreateSerializedFileRegistry();
    RegisterBuiltinResourceFiles(resourcesFolder);
    if (!InitializeEngine())
    {
        PrintfConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    MountPlayerDataArchive(GetFileSystem(), dataFolder.CStr(), AppendPathName(dataFolder, "data.sorvi3d").CStr());
    const String managers = AppendPathName(dataFolder, "globalgamemanagers");
    if (!IsFileOrDirectoryCreated(managers))
    {
        PrintfConsole("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    if (!IsReadableDataFile(managers))
        return false;
    const String failure = LoadEarlyGlobalManagers(managers);
    if (!failure.Empty())
    {
        LogPlayerMessage("%s", failure.CStr());
        PrintfConsole("PlayerInitEngineNoGraphics settings: %s\n", failure.CStr());
        return false;
    }
    GetGlobalCallbacks().earlyGlobalManagersLoaded.Invoke();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!s_EngineGraphicsInitialised)
    {
        PrintfConsole("Initialize engine version: %s\n", kPlayerVersionText);
        bool ok = PlayerGraphicsSeam()->InitializeGraphicsDevice();
        if (ok && !PlayerRenderingSeam()->InitializeShaderGraphics())
            return false;
        if (ok)
        {
            InitializeJobSystem();
            // The classes' graphics stage (built-in textures need the device).
            if (const TypeRegistry* registry = GetTypeRegistry())
                registry->CallPostInitCallbacks();
            InitializeBuiltinResources();
            s_EngineGraphicsInitialised = true;
        }
        if (!ok)
        {
            LogPlayerMessage("InitializeEngineGraphics failed");
            PrintfConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
            return false;
        }
    }
    const String dataFolder = GetDataFolder();
    const String failure = LoadGlobalManagers(AppendPathName(dataFolder, "globalgamemanagers"),
                                              AppendPathName(dataFolder, "globalgamemanagers.assets"), ~0u);
    if (!failure.Empty())
    {
        PrintfConsole("PlayerInitEngineGraphics: %s\n", failure.CStr());
        return false;
    }
    GetGlobalManagersLoadedCallbacks().Invoke();
    return true;
}

GlobalCallbackList<>& GetGlobalManagersLoadedCallbacks()
{
    static GlobalCallbackList<> list;
    return list;
}

void ReloadAfterLevelLoad()
{
    GetGlobalCallbacks().levelLoaded.Invoke();
    PlayerRenderingInterface& rendering = PlayerRenderingSeam().Get();
    rendering.ReleaseUnusedTemporaryRenderTextures();
    ScreenDeviceSeam()->InvalidateState();
    // File lookups keep no path cache here, so there is none to clear.
    PlayerScriptingSeam()->CollectAllGarbage();
    rendering.UpdateRenderersBeforeCulling();
    // The physics manager's loaded step (its scene made again when empty)
    // runs from the single-scene-loaded callbacks, right after this.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(16);
    rendering.ReapplyQualitySettings();
}

namespace
{
class PlayerQuitSequence final : public PlayerQuitSequenceInterface
{
public:
    bool TryQuit(bool force) override { return TryQuitPlayer(force); }
};
constinit PlayerQuitSequence s_PlayerQuitSequence;
} // namespace

void InstallPlayerQuitSequence()
{
    PlayerQuitSequenceSeam().Install(&s_PlayerQuitSequence);
}

bool TryQuitPlayer(bool force)
{
    SetPlayerPauseStateValue(2);
    if (!PrepareQuit(force))
    {
        SetPlayerPauseStateValue(0);
        return false;
    }
    GetApplicationQuitCallbacks().Invoke();
    DestroyPreloadQueue();
    CleanupEngine();
    PlayerScriptingSeam()->ShutdownScriptingRuntime();
    ShutdownJobSystem();
    DestroySceneManager();
    DestroySerializedFileRegistry();
    DestroyAsyncReadManager();
    return true;
}

int PlayerMain(int argc, char** argv)
{
    // SIGINT and SIGTERM quit the player the normal way from here to its end:
    // a request that comes before the engine runs is taken at the first frame.
    InstallQuitSignalHandlers();
    const String previousLocale(setlocale(LC_ALL, nullptr));
    setlocale(LC_ALL, "C");
    // Every area plugs into the others through the registry list, in its order.
    RegisterAllAreas();
    SetDpiAware();
    ReadProcessCommandLine(argc, argv);
    EarlyEngineSetup();
    if (!ProcessorFeatures.sse2)
    {
        LogPlayerMessage("This product requires a SSE2 capable CPU to run.");
        FatalError("SSE2 required");
    }
    if (!ParsePlayerCommandLine())
        return EndWithCleanup(0, previousLocale.CStr());

    const bool batchMode = IsBatchMode();
    const String dataFolder = GetDataFolder();
    // The preferences' key and the application folders are named after the
    // player settings' company and product.
    ApplicationFolderSeam().Install(&s_PlayerFolders);
    const String wantedFolder = HasCommandLineArgument(CommandLineOption::DataFolder)
                                    ? GetCommandLineArgumentValue(CommandLineOption::DataFolder)
                                    : DeletePathNameExtension(GetApplicationPath()) + "_Data";
    if (dataFolder.Empty() && wantedFolder.Length() >= kMaxPathBytes)
    {
        LogPlayerMessage("The data folder path is too long (%zu characters; at most %zu)", wantedFolder.Length(),
                         kMaxPathBytes - 1);
        FatalError("Data folder path too long");
        return EndWithCleanup(1, previousLocale.CStr());
    }
    if (dataFolder.Empty() && HasCommandLineArgument(CommandLineOption::DataFolder))
    {
        // The folder was named: the file it lacks is what to look for.
        const String managers = AppendPathName(AbsoluteFromWorkingDirectory(wantedFolder), "globalgamemanagers");
        LogPlayerMessage("The data file '%s' was not found", managers.CStr());
        FatalError("Data folder not found");
        return EndWithCleanup(1, previousLocale.CStr());
    }
    if (dataFolder.Empty())
    {
        // No log file is chosen: there is no data folder to hold it.
        LogPlayerMessage("There should be '%s_Data'\r\nfolder next to the executable",
                         DeletePathNameExtension(GetLastPathNameComponent(GetApplicationPath())).CStr());
        FatalError("Data folder not found");
        return EndWithCleanup(1, previousLocale.CStr());
    }
    // The scripting runtime's library is mapped before the graphics back
    // end starts loading its driver beside start-up: both take the dynamic
    // loader's lock, and the runtime's binding would wait for the driver.
    PlayerScriptingSeam()->MapScriptingLibrary();
    PlayerGraphicsSeam()->StartGraphicsWarmUp();
    const String logPath = ChooseLogFile(dataFolder);
    OpenLogFileRedirect();
    if (IsLowIntegrityProcess())
        PrintfConsole("Process is running in low integrity mode...\n");
    SetupCrashReporter(logPath);

    const String mono = AppendPathName(dataFolder, "Mono");
    const PlayerScriptingPaths paths{AppendPathName(dataFolder, "Managed"), mono, AppendPathName(mono, "etc"),
                                     AppendPathName(mono, "mono.dll"), logPath};
    if (!PlayerScriptingSeam()->LoadScriptingRuntime(paths))
    {
        FatalError("Failed to load mono");
        return EndWithCleanup(1, previousLocale.CStr());
    }
    if (!PlayerInitEngineNoGraphics(dataFolder, dataFolder))
    {
        FatalError("Failed to initialize player");
        return EndWithCleanup(1, previousLocale.CStr());
    }
    PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->forceSingleInstance && GetSingleInstance().IsAnotherInstanceRunning())
    {
        ShowErrorMessage("Player is already running");
        GetSingleInstance().ActivateOtherInstance();
        return EndWithCleanup(1, previousLocale.CStr());
    }
    ApplyWindowModeOption();

    BatchModeWindow* batchWindow = nullptr;
    if (batchMode)
    {
        batchWindow = BatchModeWindow::Create(settings != nullptr ? settings->productName : String());
        if (batchWindow == nullptr)
        {
            FatalError("Failed to create batch mode window.");
            return EndWithCleanup(1, previousLocale.CStr());
        }
        if (!CreateBatchModeScreen())
        {
            FatalError("Failed to set screen manager window.");
            return EndWithCleanup(1, previousLocale.CStr());
        }
    }
    else if (!CreateMainWindow())
        return EndWithCleanup(1, previousLocale.CStr());
    if (!PlayerInitEngineGraphics())
    {
        FatalError("Failed to initialize player");
        return EndWithCleanup(1, previousLocale.CStr());
    }
    if (!batchMode && !PrepareMainWindowForPlay())
        return EndWithCleanup(1, previousLocale.CStr());
    // Batch mode keeps the stored size, as far as the device's surface can take it.
    if (batchMode)
        GetScreenManager()->FitHeadlessSurface();
    PlayerState& state = GetPlayerState();
    state.firstSceneLoading = false;
    GetStartupSplashStepCallbacks().Invoke();
    const bool splash = !batchMode && settings != nullptr && settings->splashScreen.GetShowSplashScreen();
    if (!splash || !StartFirstSceneLoadBehindSplash())
    {
        StartFirstSceneLoad();
        ResendPauseAndFocus();
    }
    // Start-up is over: every seam the player needs has its implementation,
    // and every slot of the player loop was written by its owner.
    CheckRequiredSeams();
    CheckPlayerLoopOwners();
    if (getenv("SORVI_LOG_PLAYER_LOOP") != nullptr)
        LogPlayerLoopWriters();

    state.playerRunning = true;
    PlayerMessagePump();
    if (batchWindow != nullptr)
        batchWindow->Destroy();
    if (state.firstSceneOperation != nullptr)
    {
        // Quit while the splash still held the first scene back.
        state.firstSceneOperation->SetAllowSceneActivation(true);
        state.firstSceneOperation->Release();
        state.firstSceneOperation = nullptr;
    }

    // The graphics device (with its context on the window) goes before the window.
    ShutdownPlayer();
    DestroyMainWindow();
    DestroyBatchModeScreen();
    PlayerScriptingSeam()->UnloadScriptingRuntime();
    CloseLogFile();
    DestroyPlayerCrashHandler();
    return EndWithCleanup(0, previousLocale.CStr());
}
