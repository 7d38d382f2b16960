/*
 * Runs one named scenario of the Mono tests in a process of its own and reports it as text.
 * RunMonoChild takes the role from argv[2] and hands the next argument, a library path or a data
 * folder, to the matching function. The roles that call managed code start Mono first and then
 * create the manager, whose assembly list fixes the names and indices used afterwards. Results go
 * back as printed lines, which the parent tests search, and as an exit code: 0 for a role that ran
 * through, 1 for an unknown role, 2 to 4 for a start that failed.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Services/PlayerServices.h"

// Present under LeakSanitizer only.
extern "C" void __lsan_disable() __attribute__((weak));
// A weak symbol that nothing defines has a null address, so callers must compare it with nullptr
// before calling it.
extern "C" void __lsan_enable() __attribute__((weak));

// Roles this test program plays in a child process; each prints what its
// test checks and returns the exit code.
namespace
{
// Counts within this process only, so a role begins at zero.
int s_InitializeRuns = 0;

void CountInitialize()
{
    ++s_InitializeRuns;
}

// The user data must be a null-terminated string, since it is cast and printed with %s.
void PrintBindingUserData(const void* userData)
{
    printf("binding callback user data: %s\n", static_cast<const char*>(userData));
}

// Returns 0 even when the load fails: the outcome is in the printed line, and a nonzero exit code
// would hide it behind the test's exit code assertion.
int LoadLibraryRole(const char* path)
{
    const bool loaded = LoadMono({String("Managed")}, String("etc"), String(path), nullptr, 0);
    printf("LoadMono returned %d\n", loaded ? 1 : 0);
    return 0;
}

// The player's order: the library mapped silently ahead, then loaded.
int MapThenLoadLibraryRole(const char* path)
{
    printf("MapMonoLibrary returned %d\n", MapMonoLibrary(String(path)) ? 1 : 0);
    // The test compares the position of this line with that of the load's messages. Left in the
    // stdio buffer, it could come out after messages that are written by another route.
    fflush(stdout);
    return LoadLibraryRole(path);
}

// Both callbacks are registered before the modules are initialized and Mono is started, so that
// neither step can pass them by.
int StartupRole(const char* dataFolder)
{
    // Static, so the pointer handed to the registration stays valid after this function returns.
    static const char kUserData[] = "binding data";
    GetModuleCallbacks().initialize.Register(&CountInitialize);
    GetModuleCallbacks().scriptBindings.Register(nullptr, &PrintBindingUserData, kUserData);
    InitializeEngineModules();
    // The repeated call is the point: the count printed below has to stay at 1.
    InitializeEngineModules();
    printf("initialize callbacks ran %d\n", s_InitializeRuns);
    if (!StartMono(dataFolder))
        return 2;
    printf("started\n");
    CleanupMono();
    UnloadMono();
    printf("cleaned up\n");
    return 0;
}

// Positions in the list are the image indices: 0 is the engine, 1 the empty name, 2 Game.dll and 3
// Extra.dll. An entry without a file keeps its position, so the later ones do not shift.
int ManagerRole(const char* dataFolder)
{
    if (!StartMono(dataFolder))
        return 2;
    // Starts at a value that the tests never expect, so a result that was not written shows up as
    // -1.
    int result = -1;
    MonoManager* manager = CreateMonoManager({"SorviEngine.dll", "", "Game.dll", "Extra.dll"}, &result);
    printf("reload result %d\n", result);
    printf("engine image %d, game image %d, extra image %d\n", manager->GetAssemblyImage(0) != nullptr ? 1 : 0,
           manager->GetAssemblyImage(2) != nullptr ? 1 : 0, manager->GetAssemblyImage(3) != nullptr ? 1 : 0);
    // Game.dll, or the copy named Extra.dll when Game.dll is the broken one.
    ManagedCall game("Game.dll", "GameCode", "Probe", "InitCount");
    ManagedCall extra("Extra.dll", "GameCode", "Probe", "InitCount");
    // A method that was not found is null, so a Game.dll that failed to load moves the call to
    // Extra.dll. When both are usable, Game.dll wins.
    ManagedCall& call = game.method.IsNull() ? extra : game;
    ScriptingExceptionPtr exception = nullptr;
    printf("class library initializer ran %d\n", call.InvokeInt(&exception));
    return 0;
}

int UnhandledRole(const char* dataFolder)
{
    if (!StartMono(dataFolder))
        return 2;
    CreateMonoManager({"SorviEngine.dll", "", "Game.dll"}, nullptr);
    ManagedCall call("Game.dll", "GameCode", "Probe", "ThrowOnThread");
    // No exception pointer is passed because the throw is expected on the managed thread, not in
    // this call. The line is printed only if the process outlives that throw.
    printf("thread call returned %d\n", call.InvokeInt(nullptr));
    return 0;
}

// The printed markers cut the output into sections, and the test counts log lines per section.
// Creating the manager does the first fill, so its messages come before the "second fill" marker.
int FillsRole(const char* dataFolder)
{
    if (!StartMono(dataFolder))
        return 2;
    CreateMonoManager({"SorviEngine.dll", ""}, nullptr);
    printf("second fill\n");
    FillCommonScriptingClasses();
    MonoManager* manager = GetMonoManager();
    printf("second reload\n");
    // Reopening the images makes the runtime keep blocks of its own that the
    // player never meets (it reloads nothing); they stay out of the report.
    if (__lsan_disable != nullptr)
        __lsan_disable();
    // Only this call sits between the disable and enable pair, so leaks from the rest of the role
    // are still reported.
    const int result = manager->ReloadAllAssemblies();
    if (__lsan_enable != nullptr)
        __lsan_enable();
    printf("second reload result %d\n", result);
    return 0;
}
// The texture scripts of GameCode.TextureProbe, each probe's lines printed
// as they come: on the null graphics device (batch mode without graphics),
// or with "glcore" the array probe on the OpenGL core device without a window
// (exit code 4 when that device cannot start here).
int TexturesRole(const char* dataFolder, const char* device)
{
    const bool glcore = strcmp(device, "glcore") == 0;
    static const char* const kNullArguments[] = {"MonoTests", "-batchmode", "-nographics"};
    static const char* const kCoreArguments[] = {"MonoTests", "-batchmode", "-force-glcore",
                                                 "-force-gfx-without-build"};
    // EGL reads this variable when it picks its platform, so it has to be set before the graphics
    // device is initialized.
    if (glcore)
        setenv("EGL_PLATFORM", "surfaceless", 1);
    // The count must equal the length of the chosen array: 3 for the null device, 4 for the core
    // one. The command line has to be in place before the graphics interface applies it below.
    SetupCommandLine(glcore ? 4 : 3, glcore ? kCoreArguments : kNullArguments);
    RunDeferredCreates();
    PlayerGraphicsInterface* graphics = PlayerGraphicsSeam().Installed();
    if (graphics == nullptr)
        return 3;
    graphics->ApplyGraphicsCommandLine();
    // Code 4 is kept for a core device that cannot start, which lets the caller tell it from the
    // setup failures that give 3.
    if (!graphics->InitializeGraphicsDevice())
        return glcore ? 4 : 3;
    if (!StartMono(dataFolder))
        return 2;
    CreateMonoManager({"SorviEngine.dll", "", "Game.dll"}, nullptr);
    ScriptingClassPtr probe = GetScriptingType("Game.dll", "GameCode", "TextureProbe");
    // Both lists end in nullptr, which is what stops the loop; a new probe goes in before it.
    static const char* const kNullProbes[] = {"Cubemaps",      "Volumes",      "Unsupported",
                                              "PropertyNames", "CubemapBlend", nullptr};
    static const char* const kCoreProbes[] = {"Arrays", nullptr};
    for (const char* const* probes = glcore ? kCoreProbes : kNullProbes; *probes != nullptr; ++probes)
    {
        const char* method = *probes;
        ScriptingExceptionPtr exception = nullptr;
        // Looked up as a method without parameters. It has to return a string, because the result
        // is cast to one without a check.
        ScriptingObjectPtr result = ManagedCall(FindScriptingMethodByName(probe, method, 0)).Invoke(&exception);
        printf("%s%s", exception != nullptr ? "probe threw\n" : "",
               ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr());
    }
    if (!glcore)
    {
        // Engine objects handed to the script methods that change and read
        // them: a custom render texture, a reflection probe and a renderer,
        // none of them on a game object.
        struct Handed
        {
            const char* className;
            const char* method;
            // Chooses how the new object is made ready: true runs OnCreatedOrLoaded, false only
            // Reset.
            bool created;
        };
        for (const Handed& handed : {Handed{"CustomRenderTexture", "CustomTexture", true},
                                     Handed{"ReflectionProbe", "ReflectionProbeSettings", false},
                                     Handed{"MeshRenderer", "ClosestReflectionProbes", false}})
        {
            Object* object = Object::ProduceFromType(GetTypeRegistry()->FindByName(handed.className), 0, kMemBaseObject,
                                                     kCreateObjectDefault);
            if (handed.created)
                object->OnCreatedOrLoaded(kAwakeModeDefault);
            else
                object->Reset();
            // These probes take one parameter, the managed wrapper of the native object.
            ManagedCall call(FindScriptingMethodByName(probe, handed.method, 1));
            call.AddObject(GetScriptingWrapper(object));
            ScriptingExceptionPtr exception = nullptr;
            ScriptingObjectPtr result = call.Invoke(&exception);
            printf("%s%s", exception != nullptr ? "probe threw\n" : "",
                   ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr());
            // Destroyed only after the result is printed, as the managed call works on this object
            // through its wrapper. The device goes last, once these objects are gone.
            DestroyObjectInstance(object);
        }
    }
    graphics->DestroyGraphicsDevice();
    return 0;
}
} // namespace

// argc must be at least 3, since argv[2] is read unconditionally. The later arguments are optional
// and default to an empty string, which for the textures role selects the null device.
int RunMonoChild(int argc, char** argv)
{
    const std::string role = argv[2];
    const char* argument = argc > 3 ? argv[3] : "";
    int code = 1;
    if (role == "load-library")
        code = LoadLibraryRole(argument);
    else if (role == "map-then-load-library")
        code = MapThenLoadLibraryRole(argument);
    else if (role == "startup")
        code = StartupRole(argument);
    else if (role == "manager")
        code = ManagerRole(argument);
    else if (role == "unhandled")
        code = UnhandledRole(argument);
    else if (role == "fills")
        code = FillsRole(argument);
    else if (role == "textures")
        code = TexturesRole(argument, argc > 4 ? argv[4] : "");
    // Pushes buffered text out before the code is returned, so the output is complete even if the
    // process then ends without the usual stdio cleanup.
    fflush(stdout);
    fflush(stderr);
    return code;
}
