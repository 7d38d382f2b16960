/*
 * Connects the scene and resource loading seams to the shell's own objects and functions.
 * InstallShellLoadingServices puts one static adapter into each of three seams, and the adapters
 * forward to free functions. Those look up the build settings, resource manager or run-on-load
 * manager at each call, so the services can be installed before these objects exist. When one is
 * absent, the queries answer -1, 0 or false and the run-on-load step does nothing.
 */
#include "Runtime/Shell/Startup/ShellLoadingServices.h"

#include <vector>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/Shell/Objects/ResourceManager.h"
#include "Runtime/Shell/Startup/PlayerMain.h"
#include "Runtime/Shell/Startup/RuntimeInitializeOnLoadManager.h"

namespace
{
void DestroyForSceneManager(Object* object)
{
    DestroyObjectChecked(object, false);
}

void ExecuteInitializeOnLoad(int kind)
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(kind);
}

// The range is half open, so equal ends add nothing. Each entry contributes what
// GatherDependencies collects for its object, all into the caller's one list.
void AppendRange(const ResourceManager& manager, ResourceManager::Range range, std::vector<int32_t>& ids)
{
    for (const ResourceManagerEntry* entry = range.first; entry != range.second; ++entry)
    {
        // An empty entry names nothing to load.
        const int32_t id = entry->second.GetInstanceID();
        if (id != 0)
            manager.GatherDependencies(id, ids);
    }
}
} // namespace

namespace
{
// The build settings' scenes and the checked destruction.
class BuildSettingsScenes final : public SceneManagerPlayerInterface
{
public:
    int FindBuildSceneIndex(const char* name) override { return FindBuildSettingsSceneIndex(name); }
    int GetBuildSceneCount() override { return GetBuildSettingsSceneCount(); }
    bool GetBuildScene(int index, String& scenePath, String& filePath) override
    {
        return GetBuildSettingsScene(index, scenePath, filePath);
    }
    void DestroyObject(Object* object) override { DestroyForSceneManager(object); }
};
// The seam is given this object's address, so it has static storage and outlives the install call.
BuildSettingsScenes s_BuildScenes;

// The broadcast to active game objects, the run-on-load methods and the
// player's reload after a level load.
class ShellSceneLoadSteps final : public SceneLoadPlayerInterface
{
public:
    void SendMessageToAllActive(const ScriptMessageID& message, MessagePayload payload) override
    {
        ::SendMessageToAllActive(message, payload);
    }
    // The leading :: is needed here and in the other forwarding members: without it the name would
    // find the member itself, which would call itself without end.
    void ExecuteInitializeOnLoad(int kind) override { ::ExecuteInitializeOnLoad(kind); }
    void ReloadAfterLevelLoad() override { ::ReloadAfterLevelLoad(); }
};
ShellSceneLoadSteps s_SceneLoadSteps;

class ResourceManagerEntries final : public GatherResourceInstanceIDsInterface
{
public:
    bool GatherResourceInstanceIDs(const String& path, DynamicArray<int32_t>& out) override
    {
        return ::GatherResourceInstanceIDs(path, out);
    }
};
ResourceManagerEntries s_ResourceEntries;
} // namespace

int FindBuildSettingsSceneIndex(const char* name)
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr && name != nullptr ? settings->GetSceneIndex(name) : -1;
}

// Counts the scene paths alone. GetBuildSettingsScene also needs an entry in the levels list, so
// an index below this count can still be refused if that list is shorter.
int GetBuildSettingsSceneCount()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? static_cast<int>(settings->scenes.size()) : 0;
}

bool GetBuildSettingsScene(int index, String& scenePath, String& filePath)
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr || index < 0)
        return false;
    // The negative test above comes before this cast. Both lists are checked before either output
    // is written, so a false answer leaves the caller's strings untouched.
    const size_t i = static_cast<size_t>(index);
    if (i >= settings->scenes.size() || i >= settings->levels.size())
        return false;
    scenePath = settings->scenes[i];
    filePath = settings->levels[i];
    return true;
}

bool GatherResourceInstanceIDs(const String& path, DynamicArray<int32_t>& out)
{
    const ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return false;
    // An empty path selects every entry of the manager. If nothing matches, the answer is false
    // and the output list stays as it was.
    const ResourceManager::Range range = path.Empty() ? manager->GetAll() : manager->GetPathRange(path.CStr());
    if (range.first == range.second)
        return false;
    // One list for every entry, so that an object two entries need is loaded once.
    std::vector<int32_t> ids(out.begin(), out.end());
    // The work list starts with what the caller already had, and only the part past this mark is
    // copied back. With 5 already in the output and 8 and 9 gathered, the mark is 1 and the output
    // becomes 5, 8, 9.
    const size_t before = ids.size();
    AppendRange(*manager, range, ids);
    for (size_t i = before; i < ids.size(); ++i)
        out.PushBack(ids[i]);
    // True means that entries matched, even if they added no new ids.
    return true;
}

void InstallShellLoadingServices()
{
    SceneManagerPlayerSeam().Install(&s_BuildScenes);
    SceneLoadPlayerSeam().Install(&s_SceneLoadSteps);
    GatherResourceInstanceIDsSeam().Install(&s_ResourceEntries);
}
