// The scripting runtime's part of the player's start-up and shut-down.
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/ManagedCall.h"
#include "Runtime/Mono/MonoLoader.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Shell/PlayerServices.h"

namespace
{
// The data folder's own runtime when it ships one, else the system's; the
// shell's paths name where the data folder would keep it.
bool LoadScriptingRuntime(const PlayerScriptingPaths& paths)
{
    String libraryPath, runtimeFolder;
    GetMonoPaths(libraryPath, runtimeFolder);
    return LoadMono(GetMonoSearchPaths(runtimeFolder), GetMonoConfigFolder(runtimeFolder), libraryPath,
                    paths.logFile.Empty() ? nullptr : paths.logFile.CStr(), 0);
}

// Objects loaded on the preload thread look their script classes up.
void AttachPreloadThread()
{
    if (IsMonoLoaded())
        AttachScriptingThreadIfNeeded(ScriptingRootDomainGet());
}

[[maybe_unused]] const int s_Installed = []
{
    GetGlobalCallbacks().preloadThread.Register(&AttachPreloadThread);
    PlayerServices& services = GetPlayerServices();
    services.loadScriptingRuntime = &LoadScriptingRuntime;
    services.shutdownScriptingRuntime = &CleanupMono;
    services.unloadScriptingRuntime = &UnloadMono;
    return 0;
}();
} // namespace
