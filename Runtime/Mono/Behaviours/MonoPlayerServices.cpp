// The scripting runtime's part of the player's start-up and shut-down.
#include "Runtime/Mono/Behaviours/MonoPlayerServices.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Shell/Services/PlayerServices.h"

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

// Script components left after the scene's game objects went (those of
// persistent objects) leave their update lists, which runs OnDisable for the
// enabled and active ones.
void DisableAllScripts()
{
    DynamicArray<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), found);
    std::vector<MonoBehaviour*> behaviours;
    for (Object* object : found)
        behaviours.push_back(static_cast<MonoBehaviour*>(object));
    std::stable_sort(behaviours.begin(), behaviours.end(),
                     [](const MonoBehaviour* a, const MonoBehaviour* b)
                     { return a->GetExecutionOrder() < b->GetExecutionOrder(); });
    for (MonoBehaviour* behaviour : behaviours)
        if (!behaviour->IsDestroying())
            behaviour->Deactivate(kNormalDeactivate);
}

class PlayerScripting final : public PlayerScriptingInterface
{
public:
    bool MapScriptingLibrary() override
    {
        String libraryPath, runtimeFolder;
        GetMonoPaths(libraryPath, runtimeFolder);
        return MapMonoLibrary(libraryPath);
    }
    bool LoadScriptingRuntime(const PlayerScriptingPaths& paths) override { return ::LoadScriptingRuntime(paths); }
    void ShutdownScriptingRuntime() override { CleanupMono(); }
    void UnloadScriptingRuntime() override { UnloadMono(); }
    void DisableAllScripts() override { ::DisableAllScripts(); }
    void CollectAllGarbage() override
    {
        if (GetScriptingBackend().IsRuntimeLoaded())
            ScriptingGCCollect(ScriptingGCMaxGeneration());
    }
};

PlayerScripting s_Scripting;
} // namespace

void InstallPlayerScriptingServices()
{
    PlayerScriptingSeam().Install(&s_Scripting);
}
