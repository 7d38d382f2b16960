#include "Runtime/Mono/Scripts/MonoLoader.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <unistd.h>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoScriptingBackend.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"

namespace
{
void* s_Library = nullptr;
bool s_Running = false;
std::vector<String>* s_PlatformFolders = nullptr;

constexpr const char* kSystemMonoLibrary = "libmonosgen-2.0.so.1";
constexpr const char* kSystemAssemblyFolder = "/usr/lib";
constexpr const char* kSystemConfigFolder = "/etc";
constexpr const char* kRuntimeVersion = "v4.0.30319";

// The full path of a folder, '/'-separated; empty when it cannot be made.
String FullFolderPath(const String& folder)
{
    if (folder.Empty())
        return String();
    char buffer[PATH_MAX];
    if (realpath(folder.CStr(), buffer) == nullptr)
        return String();
    return String(buffer);
}

#define SORVI_MONO_COUNT(name, kind) +1
static_assert((0 SORVI_MONO_FUNCTIONS(SORVI_MONO_COUNT)) == kScriptingRuntimeFunctionCount);
#undef SORVI_MONO_COUNT

// Binds every slot; logs one line per missing export (when reporting) and
// goes on.
bool BindEntryPoints(void* library, bool report)
{
    bool complete = true;
#define SORVI_MONO_BIND_EXPORT(name)                                                                                   \
    SORVI_MONO.name = reinterpret_cast<decltype(SORVI_MONO.name)>(dlsym(library, #name));                              \
    if (SORVI_MONO.name == nullptr)                                                                                    \
    {                                                                                                                  \
        if (report)                                                                                                    \
            LogPlayerMessage("mono: function %s not found", #name);                                                    \
        complete = false;                                                                                              \
    }
#define SORVI_MONO_BIND_SHIM(name) SORVI_MONO.name = &MonoShim::name;
#define SORVI_MONO_BIND(name, kind) SORVI_MONO_BIND_##kind(name)
    SORVI_MONO_FUNCTIONS(SORVI_MONO_BIND)
    SORVI_MONO_SUPPLEMENT_FUNCTIONS(SORVI_MONO_BIND)
#undef SORVI_MONO_BIND
#undef SORVI_MONO_BIND_SHIM
#undef SORVI_MONO_BIND_EXPORT
    if (complete && !MonoShim::BindShimDependencies(library))
    {
        if (report)
            LogPlayerMessage("mono: the library lacks calls the engine's runtime layer needs");
        complete = false;
    }
    return complete;
}

// The process's own arguments, from /proc/self/cmdline.
std::vector<std::string> ReadCommandLine()
{
    std::vector<std::string> arguments;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    while (std::getline(file, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

// A chance to attach a debugger before the runtime starts: the process
// stops itself until a debugger (or "kill -CONT") continues it.
void ShowAttachDebuggerPrompt()
{
    if (getenv("SORVI_GIVE_CHANCE_TO_ATTACH_DEBUGGER") == nullptr)
        return;
    PrintfConsole("You can attach a debugger now (process %d); continue it to go on.\n", static_cast<int>(getpid()));
    raise(SIGSTOP);
}

bool HasMonoTree(const String& runtimeFolder)
{
    return IsFileCreated(AppendPathName(runtimeFolder, "lib/mono/4.5/mscorlib.dll"));
}
} // namespace

void GetMonoPaths(String& libraryPath, String& runtimeFolder)
{
    runtimeFolder = AppendPathName(GetDataPath(), "Mono");
    const String shipped = AppendPathName(runtimeFolder, kSystemMonoLibrary);
    libraryPath = IsFileCreated(shipped) ? shipped : String(kSystemMonoLibrary);
}

std::vector<String> GetMonoSearchPaths(const String& runtimeFolder)
{
    return {AppendPathName(GetDataPath(), "Managed"), runtimeFolder};
}

String GetMonoConfigFolder(const String& runtimeFolder)
{
    return AppendPathName(runtimeFolder, "etc");
}

namespace
{
// Opens the library unless it is open and binds the entry point table; with
// report, logs why it could not.
bool MapLibrary(const String& libraryPath, bool report)
{
    if (s_Library != nullptr)
        return true;
    void* library = dlopen(libraryPath.CStr(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
    {
        if (report)
        {
            const char* error = dlerror();
            LogPlayerMessage("Unable to load mono library from \"%s\" (error = %s).", libraryPath.CStr(),
                             error != nullptr ? error : "unknown");
        }
        return false;
    }
    if (!BindEntryPoints(library, report))
        return false;
    s_Library = library;
    return true;
}
} // namespace

bool MapMonoLibrary(const String& libraryPath)
{
    return MapLibrary(libraryPath, false);
}

bool LoadMono(const std::vector<String>& searchPaths, const String& configFolder, const String& libraryPath,
              const char* logFile, int flag)
{
    (void)logFile;
    (void)flag;
    // The library stays mapped for the rest of the process: a runtime cannot
    // be started twice, so it is never closed. It may be mapped already
    // (MapMonoLibrary); a failed mapping is tried again here, with its lines.
    if (!MapLibrary(libraryPath, true))
        return false;

    const std::vector<std::string> arguments = ReadCommandLine();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    if (!InitializeMonoRuntime(searchPaths, configFolder, static_cast<int>(argv.size()),
                               argv.empty() ? nullptr : argv.data()))
    {
        LogPlayerMessage("mono: initialization failed");
        s_Library = nullptr;
        return false;
    }
    return true;
}

void SetMonoPaths(const std::vector<String>& searchPaths, const String& configFolder)
{
    for (size_t i = 0; i < searchPaths.size(); ++i)
        PrintfConsole("Mono path[%d] = '%s'\n", static_cast<int>(i), searchPaths[i].CStr());
    PrintfConsole("Mono config path = '%s'\n", configFolder.CStr());

    // A data folder that ships a Mono tree brings its own core library;
    // otherwise the system's Mono folders serve (a missing core library
    // would end the process).
    const String runtimeFolder = searchPaths.size() > 1 ? searchPaths[1] : String();
    if (HasMonoTree(runtimeFolder))
        SORVI_MONO.mono_set_dirs(AppendPathName(runtimeFolder, "lib").CStr(), configFolder.CStr());
    else
        SORVI_MONO.mono_set_dirs(kSystemAssemblyFolder, kSystemConfigFolder);

    // Folders the data folder lacks (a game that uses the system's Mono ships
    // no "Mono" folder) are left out, so the runtime does not warn about them.
    String joined;
    for (const String& path : searchPaths)
    {
        if (!IsDirectoryCreated(path))
            continue;
        if (!joined.Empty())
            joined.Append(":");
        joined.Append(path.CStr());
    }
    SORVI_MONO.mono_set_assemblies_path(joined.CStr());

    if (s_PlatformFolders == nullptr)
        return;
    s_PlatformFolders->reserve(searchPaths.size());
    for (const String& path : searchPaths)
        s_PlatformFolders->push_back(FullFolderPath(path));
}

bool InitializeMonoRuntime(const std::vector<String>& searchPaths, const String& configFolder, int argc,
                           const char** argv)
{
    CreateLabelledGlobal(s_PlatformFolders, kMemMono);
    ShowAttachDebuggerPrompt();
    SetMonoPaths(searchPaths, configFolder);
    SORVI_MONO.mono_config_parse(nullptr);

    // Linux's abort signal is SIGABRT; Mono's own handlers chain to ours.
    std::signal(SIGABRT, &OnAbortSignal);
    SORVI_MONO.mono_set_signal_chaining(1);
    SORVI_MONO.mono_set_defaults(0, SORVI_MONO.mono_parse_default_optimizations(nullptr));
    static const char* kNoArguments[] = {""};
    if (argv == nullptr || argc == 0)
        SORVI_MONO.mono_set_commandline_arguments(1, kNoArguments, nullptr);
    else
        SORVI_MONO.mono_set_commandline_arguments(argc, argv, nullptr);

    // Engine threads attached to the runtime wait in native code without
    // telling it, so a collection must stop them with signals rather than
    // wait for them to reach a safe point.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    MonoDomain* domain = SORVI_MONO.mono_jit_init_version("Sorvi Root Domain", kRuntimeVersion);
    if (domain == nullptr)
        return false;
    s_Running = true;
    SORVI_MONO.mono_thread_set_main(SORVI_MONO.mono_thread_current());
    SORVI_MONO.mono_sorvi_set_embeddinghostname("Sorvi");
    SORVI_MONO.mono_runtime_unhandled_exception_policy_set(0);
    InstallMonoScriptingBackend();
    RegisterAllInternalCalls();
    return true;
}

void CleanupMono()
{
    if (!s_Running)
        return;
    s_Running = false;
    StackTraceProviderSeam().Install(nullptr);
    SORVI_MONO.mono_threads_set_shutting_down();
    SORVI_MONO.mono_runtime_set_shutting_down();
    SORVI_MONO.mono_thread_pool_cleanup();
    SORVI_MONO.mono_thread_suspend_all_other_threads();
    UninstallMonoScriptingBackend();
    SORVI_MONO.mono_jit_cleanup(SORVI_MONO.mono_get_root_domain());
    DeleteLabelledObject(s_PlatformFolders, kMemMono);
}

void UnloadMono()
{
    SORVI_MONO = ScriptingRuntimeFunctions{};
    // Mono cannot be started again in this process, so the mapping stays.
    s_Library = nullptr;
}

bool IsMonoLoaded()
{
    return s_Library != nullptr && s_Running;
}

String FindNativePluginFile(const char* name)
{
    String folder = AppendPathName(GetDataPath(), "Plugins");
    // The architecture sub-folder of this 64-bit player.
    const String architecture = folder + "/x86_64";
    if (IsDirectoryCreated(architecture))
        folder = architecture;
    const String file = AppendPathNameExtension(AppendPathName(folder, name), "so");
    return IsFileCreated(file) ? file : String(name);
}

bool IsPlatformAssemblyFolder(const String& folder)
{
    if (s_PlatformFolders == nullptr)
        return false;
    const String full = FullFolderPath(folder);
    for (const String& entry : *s_PlatformFolders)
        if (entry == full)
            return true;
    return false;
}

int PlatformAssemblyCallback(const char* imageName)
{
    const String folder = DeleteLastPathNameComponent(String(imageName != nullptr ? imageName : ""));
    const bool platform = IsPlatformAssemblyFolder(folder);
    PrintfConsole(platform ? "Platform assembly: %s (this message is harmless)\n"
                           : "Non platform assembly: %s (this message is harmless)\n",
                  imageName);
    return platform ? 1 : 0;
}

String GetMonoLibraryFolder()
{
    const String runtimeFolder = AppendPathName(GetDataPath(), "Mono");
    const String architecture = AppendPathName(runtimeFolder, "x86_64");
    return IsDirectoryCreated(architecture) ? architecture : runtimeFolder;
}

void* GetProcAddressByName(void* module, const String& name)
{
    return module != nullptr ? dlsym(module, name.CStr()) : nullptr;
}

void OnAbortSignal(int signal)
{
    (void)signal;
    PrintfConsole("Received abort signal from the operating system\n");
}
