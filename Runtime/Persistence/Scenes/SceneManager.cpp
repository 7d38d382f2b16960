/*
 * Keeps the list of scene records and moves them between not loaded, loading, loaded and
 * unloading. A load is queued as a LoadSceneOperation, which calls back here to begin integration,
 * register the level managers and report completion; completion marks the record loaded and may
 * make it active. Unloading destroys the roots, announces the unload, destroys the level managers
 * and drops the list's reference. The scene list, the in-flight list and the survivor scene hold
 * counted references, while the active scene and the integration stack are bare pointers that rely
 * on them.
 */
#include "Runtime/Persistence/Scenes/SceneManager.h"

#include "Runtime/Persistence/PersistenceInstalls.h"

#include <vector>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Preload/UnloadOperations.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
SceneManager* s_SceneManager = nullptr;

// Fields whose references keep what they point to with their owner
// (hierarchy references: a component's game object, components, children).
constexpr TransferMetaFlags kKeepWithOwnerMetaFlag = 0x40;

// Slots are numbered across the global managers, while a record stores its ids from position 0, so
// callers subtract kFirstLevelManagerSlot once this check has passed.
bool IsLevelManagerSlot(int slot)
{
    return slot >= kFirstLevelManagerSlot && slot < kFirstLevelManagerSlot + kLevelManagerCount;
}

// The position of the record in the list, or -1.
ptrdiff_t IndexOf(const DynamicArray<SceneRecord*>& list, const SceneRecord* record)
{
    for (size_t i = 0; i < list.Size(); ++i)
        if (list[i] == record)
            return static_cast<ptrdiff_t>(i);
    return -1;
}

bool ScriptingRuntimeLoaded()
{
    return GetScriptingBackend().IsRuntimeLoaded();
}

// Records the references of one object that keep their target with it.
class KeptReferenceCollector : public GenerateIDFunctor
{
public:
    std::vector<int32_t> ids;
    int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) override
    {
        // A flag value of 0x41 has the 0x40 bit and is recorded; 0x01 does not and is skipped, as
        // is a null reference.
        if (oldInstanceID != 0 && (metaFlags & kKeepWithOwnerMetaFlag) != 0)
            ids.push_back(oldInstanceID);
        // Handing back the same id gives the transfer nothing new to store, so the walk serves
        // purely to read the references.
        return oldInstanceID;
    }
};

// Adds the object and, recursively, what its kept references reach.
void CollectKeptObjects(Object* first, std::set<Object*>& out)
{
    // The pending objects sit in an explicit stack, so a deep hierarchy costs heap memory and not
    // call depth.
    std::vector<Object*> work{first};
    while (!work.empty())
    {
        Object* object = work.back();
        work.pop_back();
        // An object already in the set is not walked again. This ends cycles, such as a component
        // and its game object pointing at each other, and lets several survivors share one output
        // set.
        if (!out.insert(object).second)
            continue;
        KeptReferenceCollector collector;
        RemapTransfer remap(collector, kTransferOptionsNone, false);
        object->TransferRemap(remap);
        for (int32_t id : collector.ids)
            if (Object* reached = ResolvePPtr(id))
                work.push_back(reached);
    }
}

} // namespace

SORVI_DEFINE_SEAM(SceneManagerPlayerSeam, SceneManagerPlayerInterface, NullSceneManagerPlayerInterface, Persistence,
                  kRequired)
SORVI_DEFINE_SEAM(SceneManagerAssetBundleSeam, SceneManagerAssetBundleInterface, NullSceneManagerAssetBundleInterface,
                  Persistence, kRequired)
SORVI_DEFINE_SEAM(SceneManagerScriptSeam, SceneManagerScriptInterface, NullSceneManagerScriptInterface, Persistence,
                  kRequired)

void DestroyObjectForScene(Object* object)
{
    // Null is accepted and ignored. The destruction goes through the player seam, so the installed
    // implementation decides how the object is destroyed.
    if (object != nullptr)
        SceneManagerPlayerSeam()->DestroyObject(object);
}

void NullSceneManagerPlayerInterface::DestroyObject(Object* object)
{
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
    {
        DestroyObjectHierarchy(*gameObject);
        return;
    }
    // The component leaves its owner's component list before it is destroyed; otherwise the game
    // object would keep an entry for an instance that no longer exists. A negative index means the
    // owner does not list it.
    if (Component* component = ObjectCast<Component>(object))
        if (GameObject* owner = component->GetGameObject())
        {
            const int index = owner->GetComponentIndex(component);
            if (index >= 0)
                owner->DetachComponentAt(static_cast<size_t>(index));
        }
    DestroyObjectInstance(object);
}

// ---- construction -----------------------------------------------------------

SceneManager::SceneManager()
{
    // The marker callback is registered with this manager as its user data, so the destructor has
    // to unregister the same function and pointer pair. The two notifiers carry no manager,
    // because they just forward to the script seam.
    GetGlobalCallbacks().unusedAssetRoots.Register(nullptr, &MarkLevelManagerRoots, this);
    GetGlobalCallbacks().sceneUnloaded.Register(&NotifySceneUnloaded);
    GetGlobalCallbacks().activeSceneChanged.Register(&NotifyActiveSceneChanged);
}

SceneManager::~SceneManager()
{
    GetGlobalCallbacks().unusedAssetRoots.Unregister(&MarkLevelManagerRoots, this);
    GetGlobalCallbacks().sceneUnloaded.Unregister(&NotifySceneUnloaded);
    GetGlobalCallbacks().activeSceneChanged.Unregister(&NotifyActiveSceneChanged);
    // The loads still running go on without it.
    for (LoadSceneOperation* operation : m_Loads)
    {
        // Detaching comes first because Release may drop the last reference, after which the
        // operation must not be touched.
        operation->DetachSceneManager();
        operation->Release();
    }
    // The lists' references go with the lists.
    for (SceneRecord* record : m_LoadsInFlight)
        record->Release();
    for (SceneRecord* record : m_Scenes)
        record->Release();
    if (m_SurvivorScene != nullptr)
        m_SurvivorScene->Release();
}

void CreateSceneManager()
{
    if (s_SceneManager != nullptr)
        return;
    // The object is built by placement new in labelled memory, so plain delete does not fit:
    // DestroySceneManager runs the destructor itself and frees with the same label.
    void* memory = LabelAlloc(sizeof(SceneManager), alignof(SceneManager), kMemSceneManager, 0, __FILE__, __LINE__);
    s_SceneManager = new (memory) SceneManager();
    InstallSceneManagerScenes(s_SceneManager);
}

void InstallSceneManagerScenes(SceneManager* manager)
{
    // A null manager passes null to both seams. DestroySceneManager does this before the object
    // goes, so neither seam is left pointing into a destroyed manager.
    TransformSceneSeam().Install(manager != nullptr ? &manager->GetTransformScenes() : nullptr);
    SceneUnloadSeam().Install(manager != nullptr ? &manager->GetSceneUnload() : nullptr);
}

void DestroySceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    SceneManager* manager = s_SceneManager;
    // The global pointer and the seams are cleared before the destructor runs, so code reached
    // from the destruction gets null from GetSceneManagerPtr and not a half-destroyed manager.
    s_SceneManager = nullptr;
    InstallSceneManagerScenes(nullptr);
    manager->~SceneManager();
    LabelFree(manager, kMemSceneManager);
}

SceneManager& GetSceneManager()
{
    // Dereferences without a check: call this only between CreateSceneManager and
    // DestroySceneManager, and use GetSceneManagerPtr where the manager may be absent.
    return *s_SceneManager;
}

SceneManager* GetSceneManagerPtr()
{
    return s_SceneManager;
}

// ---- the transforms' and unload operations' side ------------------------------

void SceneManager::TransformScenes::AddRootTransform(Scene* scene, Transform& transform)
{
    if (scene != nullptr)
        m_Manager.AddRootToScene(SceneRecord::FromScene(scene), transform);
}

void SceneManager::TransformScenes::RemoveRootTransform(Transform& transform)
{
    SceneRecord::RemoveRoot(transform);
}

Scene* SceneManager::TransformScenes::GetActiveScene()
{
    return m_Manager.GetActiveScene();
}

Scene* SceneManager::TransformScenes::GetMostRecentlyAddedScene()
{
    // This is the scene whose integration began last, or null outside integration; unlike
    // GetActiveScene it does not consider the active scene.
    return m_Manager.GetIntegratingScene();
}

void* SceneManager::SceneUnload::FindSceneByHandle(int32_t handle)
{
    return m_Manager.FindSceneByHandle(handle);
}

void SceneManager::SceneUnload::UnloadSceneInternal(void* scene)
{
    // The untyped pointer must be one that FindSceneByHandle returned, since the cast back to
    // SceneRecord is unchecked.
    m_Manager.UnloadSceneInternal(static_cast<SceneRecord*>(scene));
}

void SceneManager::SceneUnload::RemoveScene(void* scene)
{
    m_Manager.RemoveScene(static_cast<SceneRecord*>(scene));
}

// The leading :: selects the free function; without it this member would call itself without end.
void SceneManager::DestroyObjectForScene(Object* object)
{
    ::DestroyObjectForScene(object);
}

void SceneManager::ForgetFinishedLoads()
{
    // Walking from the back keeps the indices still to be visited valid when Erase closes a gap.
    for (size_t i = m_Loads.Size(); i-- > 0;)
        if (m_Loads[i]->IsDone())
        {
            m_Loads[i]->Release();
            m_Loads.Erase(i);
        }
}

SceneRecord* SceneManager::NewSceneRecord(MemoryLabel label)
{
    // The scene list takes over the reference the new record starts with; RemoveScene,
    // UnloadAllLoadedScenes or the destructor releases it.
    SceneRecord* record = SceneRecord::Create(AllocateInstanceIDLockFree(), label);
    m_Scenes.PushBack(record);
    return record;
}

// ---- loading ----------------------------------------------------------------

bool SceneManager::ResolveScene(const char* name, int32_t buildIndex, ResolvedScene& out) const
{
    out = ResolvedScene();
    SceneManagerPlayerInterface& player = SceneManagerPlayerSeam().Get();
    const int sceneCount = player.GetBuildSceneCount();
    if (name == nullptr)
        name = "";
    // A negative build index means lookup by name, with asset bundles asked before the build list.
    // Any other index is used directly and the name is ignored.
    if (buildIndex < 0)
    {
        String scenePath, filePath;
        // A bundle scene counts only when its file is registered as an explicit stream; otherwise
        // the search falls through to the build list.
        if (SceneManagerAssetBundleSeam()->FindAssetBundleScene(name, scenePath, filePath) &&
            GetSerializedFileRegistry().IsExplicitStream(filePath))
        {
            out.scenePath = scenePath;
            out.filePath = filePath;
            out.sharedAssetsPath = filePath;
            // A bundle scene's shared assets are named after its own file: "x/level" gives
            // "x/level.sharedAssets".
            out.sharedAssetsPath.Append(".sharedAssets");
            out.buildIndex = -1;
            return true;
        }
        const int index = player.FindBuildSceneIndex(name);
        if (index >= 0 && index < sceneCount && player.GetBuildScene(index, out.scenePath, out.filePath))
            out.buildIndex = index;
    }
    else
    {
        if (buildIndex >= sceneCount || !player.GetBuildScene(buildIndex, out.scenePath, out.filePath))
            return false;
        out.buildIndex = buildIndex;
    }
    // Catches a name that neither lookup found: the paths are then still empty from the reset at
    // the top.
    if (out.scenePath.Empty() && out.filePath.Empty())
        return false;
    // Build scenes are named by index, so build index 3 gives "sharedassets3.assets".
    out.sharedAssetsPath = FormatString("sharedassets%d.assets", out.buildIndex);
    return true;
}

AsyncOperation* SceneManager::LoadSceneAsync(const char* name, int32_t buildIndex, bool additive,
                                             bool mustCompleteNextFrame)
{
    ResolvedScene scene;
    if (ResolveScene(name, buildIndex, scene))
        return CreateSceneAndQueueLoad(scene.scenePath, scene.filePath, scene.sharedAssetsPath, GUID(),
                                       scene.buildIndex, additive ? kSceneLoadAdditive : kSceneLoadSingle,
                                       mustCompleteNextFrame, nullptr);
    // The message follows the kind of request: index 7 in a build of five scenes reports the
    // index, an empty name with index -1 reports both as invalid, and an unknown name reports the
    // name.
    if (buildIndex >= 0)
        ErrorString(FormatString("Scene with build index: %d couldn't be loaded because it has not been added to the "
                                 "build settings.\nTo add a scene to the build settings use the menu File->Build "
                                 "Settings...",
                                 buildIndex));
    else if (name == nullptr || name[0] == '\0')
        ErrorString(FormatString("Cannot load scene: Invalid scene name (empty string) and invalid build index %d",
                                 buildIndex));
    else
        ErrorString(FormatString("Scene '%s' couldn't be loaded because it has not been added to the build settings "
                                 "or the AssetBundle has not been loaded.\nTo add a scene to the build settings use "
                                 "the menu File->Build Settings...",
                                 name));
    return nullptr;
}

AsyncOperation* SceneManager::CreateSceneAndQueueLoad(const String& scenePath, const String& filePath,
                                                      const String& sharedAssetsPath, const GUID& guid,
                                                      int32_t buildIndex, int32_t mode, bool mustCompleteNextFrame,
                                                      SceneRecord** outRecord)
{
    SceneRecord* record = NewSceneRecord(kMemSceneLoad);
    record->SetPath(scenePath);
    record->SetSharedAssetsPath(sharedAssetsPath);
    record->SetGUID(guid);
    record->SetBuildIndex(buildIndex);

    LoadSceneOperation* operation =
        NewRefCounted<LoadSceneOperation>(kMemSceneLoad, *this, record, filePath, mode, mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr; // out of memory: the record stays listed as not loaded
    ForgetFinishedLoads();
    // The load list holds a reference of its own so that the destructor can still detach the
    // operation. The reference from creation goes to the caller, who has to release it, as
    // LoadSceneSync does.
    operation->Retain();
    m_Loads.PushBack(operation);
    // The state is set before the operation is queued. While it lasts, CanUnloadScene refuses the
    // record and UnloadAllLoadedScenes keeps it in the list.
    record->SetLoadingState(kSceneLoading);
    // The in-flight list needs a second reference besides the scene list's; SceneLoadComplete or
    // UnloadInFlightScenes gives it back.
    record->Retain();
    m_LoadsInFlight.PushBack(record);
    GetPreloadQueue().AddToQueue(operation);
    if (mode == kSceneLoadSingle)
    {
        // The cleanup is queued after the load that replaces the previous scenes. Nobody here
        // waits for it, so the returned reference is dropped at once.
        if (AsyncOperation* unload = QueueUnloadUnusedAssets(true))
            unload->Release();
    }
    if (outRecord != nullptr)
        *outRecord = record;
    return operation;
}

SceneRecord* SceneManager::LoadSceneSync(const String& scenePath, const String& filePath,
                                         const String& sharedAssetsPath, const GUID& guid, int32_t buildIndex,
                                         int32_t mode)
{
    // Stays null when no operation could be made, because the record is handed out only after
    // queueing; that null is then the result.
    SceneRecord* record = nullptr;
    AsyncOperation* operation =
        CreateSceneAndQueueLoad(scenePath, filePath, sharedAssetsPath, guid, buildIndex, mode, true, &record);
    if (operation != nullptr)
    {
        // A quit asked meanwhile leaves the loads the scene's scripts queued.
        GetPreloadQueue().WaitForAllAsyncOperationsToComplete(true);
        operation->Release();
    }
    return record;
}

SceneRecord* SceneManager::CreateScene()
{
    SceneRecord* record = NewSceneRecord(kMemSceneManager);
    // An empty queue holds no managers to find, so RegisterLevelManagers creates default ones for
    // the new scene.
    AwakeFromLoadQueue empty(kMemTempAlloc);
    RegisterLevelManagers(record, empty);
    record->SetLoadingState(kSceneLoaded);
    return record;
}

void SceneManager::CreateStartupScene()
{
    SceneRecord* record = CreateScene();
    // CreateScene leaves the active scene alone, so the start-up scene has to be made active here.
    if (record->IsLoaded() && record != m_ActiveScene)
        MakeActive(record);
}

void SceneManager::SetSceneName(SceneRecord* record, const char* name)
{
    if (record != nullptr)
        record->SetName(name);
}

// ---- unloading --------------------------------------------------------------

bool SceneManager::CanUnloadScene(SceneRecord* record) const
{
    // The list search compares pointers only, so a record that was already removed is turned away
    // before anything reads from it.
    if (record == nullptr || IndexOf(m_Scenes, record) < 0)
        return false;
    switch (record->GetLoadingState())
    {
    case kSceneLoading:
    case kSceneUnloading:
        return false;
    case kSceneLoaded:
        // The record itself is loaded here, so a count of 1 means it is the last one. Scenes still
        // loading do not count: one loaded and one loading scene still refuses the unload.
        if (CountLoadedScenes() == 1)
        {
            WarningString(FormatString("Unloading the last loaded scene %s(build index: %d), is not supported. Please "
                                       "use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to "
                                       "another scene.",
                                       record->GetPath().CStr(), record->GetBuildIndex()));
            return false;
        }
        return true;
    // A record that is not loaded may go, for example one left in the list because its load
    // operation could not be allocated.
    default:
        return true;
    }
}

AsyncOperation* SceneManager::UnloadSceneAsync(SceneRecord* record)
{
    if (!CanUnloadScene(record))
        return nullptr;
    // The operation is given the handle and not the record, so it does not keep the record alive.
    UnloadSceneOperation* operation = NewRefCounted<UnloadSceneOperation>(kMemSceneManager, record->GetHandle());
    if (operation == nullptr)
        return nullptr;
    // Set only once the operation exists: a record marked as unloading with nothing queued would
    // be refused by CanUnloadScene from then on.
    record->SetLoadingState(kSceneUnloading);
    GetPreloadQueue().AddToQueue(operation);
    return operation;
}

bool SceneManager::UnloadScene(SceneRecord* record)
{
    if (!CanUnloadScene(record))
        return false;
    // From here on CanUnloadScene refuses this record, so a callback or a destroyed object that
    // asks for the same unload again gets false.
    record->SetLoadingState(kSceneUnloading);
    UnloadSceneInternal(record);
    // This drops the scene list's reference, possibly the last one, so it has to come after every
    // other use of the record.
    RemoveScene(record);
    return true;
}

void SceneManager::UnloadSceneInternal(SceneRecord* record)
{
    if (record == nullptr)
        return;
    if (record == m_ActiveScene)
    {
        // The active scene never points at a scene that is going away: with
        // no other loaded scene there is none.
        SceneRecord* next = nullptr;
        for (SceneRecord* other : m_Scenes)
            if (other != record && other->IsLoaded())
            {
                next = other;
                break;
            }
        // The next scene and its managers are in place before the callback runs, and the old
        // scene's roots are destroyed afterwards, so listeners still find both scenes' objects.
        m_ActiveScene = next;
        if (next != nullptr)
            ActivateLevelManagers(next);
        GetGlobalCallbacks().activeSceneChanged.Invoke(record, next);
    }
    // The first root is read afresh in each round, because destroying one object may change the
    // root list.
    while (Transform* root = record->GetFirstRoot())
    {
        GameObject* gameObject = root->GetGameObject();
        DestroyObjectForScene(gameObject != nullptr ? static_cast<Object*>(gameObject) : root);
        // Whatever the destruction did, this root leaves the list.
        if (record->GetFirstRoot() == root)
            SceneRecord::RemoveRoot(*root);
    }
    // Listeners hear of the unload when the roots are gone but the level managers and the record
    // still exist.
    GetGlobalCallbacks().sceneUnloaded.Invoke(record->GetHandle());
    DestroyLevelManagers(record);
    record->SetLoadingState(kSceneNotLoaded);
}

bool SceneManager::RemoveScene(SceneRecord* record)
{
    const ptrdiff_t index = IndexOf(m_Scenes, record);
    // A record that is not listed returns false without a Release, so removing the same scene
    // twice does not drop a reference twice.
    if (index < 0)
        return false;
    m_Scenes.Erase(static_cast<size_t>(index));
    record->Release();
    return true;
}

bool SceneManager::MergeScenes(SceneRecord* source, SceneRecord* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return false;
    // The roots move first, so the unload below finds none left in the source and destroys none of
    // the merged objects.
    destination->SpliceRootsFrom(*source);
    GetGlobalCallbacks().scenesMerged.Invoke(source, destination);
    // The roots have already moved when this refuses. If the source is the last loaded scene, for
    // instance, the result is false and the emptied source stays listed.
    if (!CanUnloadScene(source))
        return false;
    source->SetLoadingState(kSceneUnloading);
    UnloadSceneInternal(source);
    return RemoveScene(source);
}

void SceneManager::UnloadAllLoadedScenes()
{
    // A separate pass runs the callbacks while the records are still listed, so a listener can
    // look up any of the scenes by handle.
    for (SceneRecord* record : m_Scenes)
        if (record->IsLoaded())
            GetGlobalCallbacks().sceneUnloaded.Invoke(record->GetHandle());
    DynamicArray<SceneRecord*> kept(kMemDynamicArray);
    for (SceneRecord* record : m_Scenes)
    {
        // Scenes still loading stay in the list with their reference, in their old order; the
        // single-mode load that replaces the others is among them.
        if (record->GetLoadingState() == kSceneLoading)
        {
            kept.PushBack(record);
            continue;
        }
        if (record->IsLoaded())
        {
            DestroyLevelManagers(record);
            // The roots are only unlinked from the record here; unlike UnloadSceneInternal, this
            // does not destroy them.
            record->DetachAllRoots();
        }
        record->Release();
    }
    m_Scenes.Swap(kept);
    // No change of active scene is announced here. The next SceneLoadComplete finds null and makes
    // its scene active, with null as the previous one.
    m_ActiveScene = nullptr;
}

void SceneManager::UnloadInFlightScenes()
{
    // Works without CanUnloadScene, which would refuse a scene that is loading. Each record leaves
    // the list before its unload starts, so callbacks no longer see it as in flight.
    while (!m_LoadsInFlight.Empty())
    {
        SceneRecord* record = m_LoadsInFlight[0];
        m_LoadsInFlight.Erase(0);
        // The in-flight reference is dropped last: it may be the final one.
        UnloadSceneInternal(record);
        RemoveScene(record);
        record->Release();
    }
    m_LoadsInFlight.ClearDealloc();
}

// ---- the active scene -------------------------------------------------------

void SceneManager::MakeActive(SceneRecord* record)
{
    SceneRecord* previous = m_ActiveScene;
    m_ActiveScene = record;
    // The level managers are switched before the callback, so listeners already see the new
    // scene's managers in the global slots.
    ActivateLevelManagers(record);
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous, record);
}

bool SceneManager::SetActiveScene(SceneRecord* record)
{
    // Choosing the scene that is already active also returns false, and no callback runs.
    if (record == nullptr || !record->IsLoaded() || record == m_ActiveScene)
        return false;
    MakeActive(record);
    return true;
}

SceneRecord* SceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    // With no active scene, as after UnloadAllLoadedScenes, the scene being integrated stands in
    // for it; the result is null if there is none either.
    return GetIntegratingScene();
}

SceneRecord* SceneManager::GetIntegratingScene() const
{
    return m_Integrating.Empty() ? nullptr : m_Integrating.Back();
}

// ---- finding scenes ---------------------------------------------------------

SceneRecord* SceneManager::FindSceneByHandle(int32_t handle) const
{
    for (SceneRecord* record : m_Scenes)
        if (record->GetHandle() == handle)
            return record;
    return nullptr;
}

SceneRecord* SceneManager::GetSceneByPath(const char* path) const
{
    if (path == nullptr)
        return nullptr;
    // When the same path is loaded more than once, the record listed first wins.
    for (SceneRecord* record : m_Scenes)
        if (record->GetPath() == path)
            return record;
    return nullptr;
}

SceneRecord* SceneManager::GetSceneByName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // A name with a slash is compared with the whole scene name, one without with the last
    // component only. Case is ignored, so "intro" and "levels/INTRO" both find "Levels/Intro",
    // while "s/Intro" does not.
    const bool wholeName = strchr(name, '/') != nullptr;
    for (SceneRecord* record : m_Scenes)
    {
        const String candidate = wholeName ? record->GetName() : GetLastPathNameComponent(record->GetName());
        if (CaseInsensitiveCompare(candidate.CStr(), name) == 0)
            return record;
    }
    return nullptr;
}

SceneRecord* SceneManager::GetSceneByBuildIndex(int32_t buildIndex) const
{
    // Scenes from asset bundles carry -1, so asking for -1 does not single out one scene.
    for (SceneRecord* record : m_Scenes)
        if (record->GetBuildIndex() == buildIndex)
            return record;
    return nullptr;
}

void SceneManager::GetLoadedScenes(DynamicArray<SceneRecord*>& out) const
{
    // Scenes that are loading or unloading are included, unlike in CountLoadedScenes: one loaded
    // and one loading scene give two entries here and a count of 1 there.
    for (SceneRecord* record : m_Scenes)
        if (record->GetLoadingState() != kSceneNotLoaded)
            out.PushBack(record);
}

int SceneManager::CountLoadedScenes() const
{
    int count = 0;
    for (SceneRecord* record : m_Scenes)
        count += record->IsLoaded() ? 1 : 0;
    return count;
}

// ---- roots and managers -----------------------------------------------------

void SceneManager::AddRootToScene(SceneRecord* record, Transform& root)
{
    if (record != nullptr)
        record->AddRoot(root);
}

void SceneManager::RemoveRootFromScene(Transform& root)
{
    SceneRecord::RemoveRoot(root);
}

Object* SceneManager::GetLevelManager(const SceneRecord* record, int slot) const
{
    if (record == nullptr || !IsLevelManagerSlot(slot))
        return nullptr;
    // The slot is turned into the record's position: kFirstLevelManagerSlot + 2 reads position 2.
    // An id of 0 means the scene has no manager there.
    const int32_t id = record->GetLevelManagerID(slot - kFirstLevelManagerSlot);
    return id != 0 ? ResolvePPtr(id) : nullptr;
}

void SceneManager::RegisterLevelManagers(SceneRecord* record, const AwakeFromLoadQueue& queue)
{
    // Old ids are cleared first, because the search below treats a stored id that still resolves
    // as a duplicate.
    for (int i = 0; i < kLevelManagerCount; ++i)
        record->SetLevelManagerID(i, 0);
    const DynamicArray<AwakeFromLoadQueue::Item>& managers = queue.GetBucket(0);
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        const TypeDescriptor* type = GlobalManagerSlots::GetSlotType(kFirstLevelManagerSlot + i);
        if (type == nullptr)
            continue;
        for (const AwakeFromLoadQueue::Item& item : managers)
        {
            if (item.type != type)
                continue;
            const int32_t stored = record->GetLevelManagerID(i);
            // The first manager of a type wins and later ones are reported. A stored id that no
            // longer resolves does not count as a duplicate and is replaced.
            if (stored != 0 && ResolvePPtr(stored) != nullptr)
                ErrorString(FormatString("Multiple managers are loaded of type: %s", type->className));
            else
                record->SetLevelManagerID(i,
                                          ObjectCast<LevelGameManager>(item.object) != nullptr ? item.instanceID : 0);
        }
    }
    // Fills the positions the queue left empty, so a scene file without some manager still gets a
    // default one.
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        const TypeDescriptor* type = GlobalManagerSlots::GetSlotType(kFirstLevelManagerSlot + i);
        const int32_t stored = record->GetLevelManagerID(i);
        if (type == nullptr || (stored != 0 && ResolvePPtr(stored) != nullptr))
            continue;
        // If the type cannot be produced, the position stays as it is and later lookups return
        // null for it.
        Object* manager = Object::ProduceFromType(type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->OnCreatedOrLoaded(kAwakeModeDefault);
        manager->SetName(type->className);
        record->SetLevelManagerID(i, manager->GetInstanceID());
    }
}

void SceneManager::ActivateLevelManagers(SceneRecord* record)
{
    for (int i = 0; i < kLevelManagerCount; ++i)
        if (Object* manager = GetLevelManager(record, kFirstLevelManagerSlot + i))
            GlobalManagerSlots::SetManager(kFirstLevelManagerSlot + i, manager);
}

void SceneManager::DestroyLevelManagers(SceneRecord* record)
{
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        if (Object* manager = GetLevelManager(record, kFirstLevelManagerSlot + i))
            DestroyObjectForScene(manager);
        // Clearing the id keeps later lookups from using a destroyed manager and makes a second
        // call harmless.
        record->SetLevelManagerID(i, 0);
    }
}

void SceneManager::MarkLevelManagerRoots(const void* self, UnusedAssetMarker& marker)
{
    // The pointer is the one given at registration. A record refers to its managers by id alone,
    // so they are marked here to keep the unused-asset cleanup from taking them.
    const SceneManager* manager = static_cast<const SceneManager*>(self);
    for (const SceneRecord* record : manager->m_Scenes)
        for (int i = 0; i < kLevelManagerCount; ++i)
            MarkInstanceID(record->GetLevelManagerID(i), marker);
}

// ---- survivors --------------------------------------------------------------

bool SceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = ObjectCast<GameObject>(object);
    if (gameObject == nullptr)
        if (Component* component = ObjectCast<Component>(object))
            gameObject = component->GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // A child object is refused with a warning, since its parent could still be destroyed with the
    // scene. A game object without a transform has no parent and is accepted.
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    // The id is stored and not the pointer, so a survivor destroyed later shows up as an id that
    // no longer resolves. Marking an object twice lists it twice, which the set in
    // CollectSurvivors absorbs.
    m_Survivors.PushBack(gameObject->GetInstanceID());
    if (transform != nullptr)
        RemoveRootFromScene(*transform);
    if (m_SurvivorScene == nullptr)
    {
        // Made once, on the first survivor, and kept out of the scene list, so lookups and the
        // loaded-scene count do not see it.
        m_SurvivorScene = SceneRecord::Create(AllocateInstanceIDLockFree(), kMemSceneManager);
        m_SurvivorScene->SetName("DontDestroyOnLoad");
        m_SurvivorScene->SetLoadingState(kSceneLoaded);
    }
    return true;
}

bool SceneManager::IsSurvivor(int32_t instanceID) const
{
    if (instanceID == 0)
        return false;
    // Only the marked game objects are listed; children and components they keep alive give false
    // here.
    for (int32_t survivor : m_Survivors)
        if (survivor == instanceID)
            return true;
    return false;
}

void SceneManager::CollectSurvivors(std::set<Object*>& out)
{
    out.clear();
    for (size_t i = 0; i < m_Survivors.Size();)
    {
        Object* survivor = ResolvePPtr(m_Survivors[i]);
        if (survivor == nullptr)
        {
            // The last id moves into this place, so the index must not advance: with a, gone, c
            // the c lands at index 1 and is checked next.
            m_Survivors.EraseSwapBack(i);
            continue;
        }
        CollectKeptObjects(survivor, out);
        ++i;
    }
}

// ---- integration ------------------------------------------------------------

void SceneManager::BeginIntegration(SceneRecord* record)
{
    // No reference is taken; the scene list and the in-flight list keep the record alive until
    // SceneLoadComplete pops it.
    m_Integrating.PushBack(record);
}

// Completes the scene whose integration began last, whichever record is passed, so nested
// integrations have to finish in the reverse order of their start.
void SceneManager::SceneLoadComplete(SceneRecord* record, int32_t mode)
{
    (void)record;
    if (m_Integrating.Empty())
        return;
    SceneRecord* taken = m_Integrating.Back();
    // Has to precede the IsLoaded test below, which otherwise would not let the scene become
    // active.
    taken->SetLoadingState(kSceneLoaded);
    const ptrdiff_t inFlight = IndexOf(m_LoadsInFlight, taken);
    if (inFlight >= 0)
    {
        m_LoadsInFlight.Erase(static_cast<size_t>(inFlight));
        taken->Release();
    }
    m_Integrating.PopBack();
    // After a single-mode load has cleared the active scene, the new scene takes its place; an
    // additive load leaves an existing active scene as it is.
    if (m_ActiveScene == nullptr && taken->IsLoaded())
        MakeActive(taken);
    // Scripts hear of the load last, so a script that asks for the active scene already gets the
    // result of the step above.
    if (ScriptingRuntimeLoaded())
        SceneManagerScriptSeam()->SceneLoaded(taken->GetHandle(), mode);
}

// ---- script notifications ---------------------------------------------------

void SceneManager::NotifySceneUnloaded(int32_t handle)
{
    if (ScriptingRuntimeLoaded())
        SceneManagerScriptSeam()->SceneUnloaded(handle);
}

void SceneManager::NotifyActiveSceneChanged(SceneRecord* previous, SceneRecord* next)
{
    // Scripts receive handles, not records, and a missing scene on either side is passed as 0.
    if (ScriptingRuntimeLoaded())
        SceneManagerScriptSeam()->ActiveSceneChanged(previous != nullptr ? previous->GetHandle() : 0,
                                                     next != nullptr ? next->GetHandle() : 0);
}
