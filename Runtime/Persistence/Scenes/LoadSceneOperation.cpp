/*
 * Loads a scene in two phases. The threaded part reads the preload list, the shared assets and the
 * scene file, and sorts the objects into an awake queue and an integration queue. Main-thread
 * steps then drain the integration queue, and the final integration replaces the previous scenes
 * or adds to them, registers the objects and wakes them. Neither the awake queue's objects nor the
 * previous scenes may be touched out of that order: in a single load the old scenes go before the
 * new objects are registered. The operation keeps a reference on its scene record until
 * integration or destruction.
 */
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"

#include <set>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/PreloadData.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Scenes/SceneRecord.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

namespace
{
// Flags bit 15 (hide-flag value 4) marks survivors while the previous scenes
// are destroyed.
constexpr uint32_t kSurvivorHideFlag = 4;
constexpr uint32_t kSurvivorBit = kSurvivorHideFlag << Object::kHideFlagsShift;

// Assets the integration queue takes one by one instead of the scene's awake
// pass: their classes say so (TypeFacts::integration).
bool IsIntegratedSeparately(const TypeDescriptor* type)
{
    // An unknown type counts as not integrated apart, so its object goes through the awake pass.
    return type != nullptr && (type->facts.integration & kIntegratedApart) != 0;
}

// Collects the instance ids from the tagged and untagged lists, then looks each one up again
// before sending. An object destroyed or deactivated by an earlier receiver is skipped, and one
// activated meanwhile gets no message.
void SendToAllActiveGameObjects(const ScriptMessageID& message, MessagePayload payload)
{
    const ActiveGameObjectLists* lists = GameObject::GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    // Receivers may activate or destroy game objects: the ids are taken first.
    std::vector<int32_t> ids;
    // The lists are circular with the head as sentinel, so the walk ends on returning to the head;
    // the null test covers a list that is not linked.
    for (const GameObjectListNode* list : {&lists->tagged, &lists->untagged})
        for (const ListNode* node = list->next; node != nullptr && node != list; node = node->next)
            ids.push_back(static_cast<const GameObjectListNode*>(node)->owner->GetInstanceID());
    for (int32_t id : ids)
        if (GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(id)))
            if (gameObject->IsActiveInHierarchy())
                gameObject->SendMessage(message, payload);
}

bool ProceduralMaterialsBusy()
{
    return IsSubstanceSystemBusyLoading();
}
// A scene's file (or its shared assets) that did not open: missing, or there
// but not readable (what the registry knows of it). A corrupt file's reader
// has said what it found.
// The reported text is what was logged for the file already.
void ReportFileNotLoaded(SerializedFileRegistry& registry, const String& path, const char* what,
                         const String& reported = String())
{
    if (!registry.IsFileThere(path))
    {
        ErrorString(FormatString("The %s '%s' is missing.", what, path.CStr()));
        return;
    }
    // A file that is there gives either the registry's own error or, without one, a general
    // message. An error equal to the text already logged is not repeated.
    const String error = registry.GetLoadErrorMessage(path);
    if (error.Empty())
        ErrorString(FormatString("The %s '%s' cannot be read.", what, path.CStr()));
    else if (error != reported)
        ErrorString(error);
}
} // namespace

SORVI_DEFINE_SEAM(SceneLoadPlayerSeam, SceneLoadPlayerInterface, NullSceneLoadPlayerInterface, Persistence, kRequired)
SORVI_DEFINE_SEAM(SceneLoadInputTimeSeam, SceneLoadInputTimeInterface, NullSceneLoadInputTimeInterface, Persistence,
                  kRequired)
SORVI_DEFINE_SEAM(SceneLoadAssetBundleSeam, SceneLoadAssetBundleInterface, NullSceneLoadAssetBundleInterface,
                  Persistence, kRequired)
SORVI_DEFINE_SEAM(SceneLoadAudioSeam, SceneLoadAudioInterface, NullSceneLoadAudioInterface, Persistence,
                  OptionalUntil(Audio))

void NullSceneLoadPlayerInterface::SendMessageToAllActive(const ScriptMessageID& message, MessagePayload payload)
{
    // The null player still delivers the message, by walking the active game objects directly.
    SendToAllActiveGameObjects(message, payload);
}

SceneLoadTimingCallbackList& GetSceneLoadTimingCallbacks()
{
    // Built on the first call, so code that registers during static initialization does not depend
    // on the order of translation units.
    static SceneLoadTimingCallbackList s_Callbacks;
    return s_Callbacks;
}

LoadSceneOperation::LoadSceneOperation(MemoryLabel label, SceneLoadSceneManagerInterface& sceneManager,
                                       SceneRecord* scene, const String& filePath, int32_t mode,
                                       bool mustCompleteNextFrame)
    : LoadObjectsOperation(label), m_SceneManager(&sceneManager), m_Scene(scene), m_LoadMode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame ? 1 : 0)
{
    m_FilePath = filePath;
    // This reference is given back either at the end of integration or in the destructor.
    if (m_Scene != nullptr)
        m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation()
{
    // Integration sets the pointer to null after its release, so the reference is not dropped
    // twice.
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::ReportTiming(float threadedMs, float integrationMs, float mainThreadMs, float totalMs)
{
    GetSceneLoadTimingCallbacks().Invoke(threadedMs, integrationMs, mainThreadMs, totalMs, GetDebugName());
}

// Fills pathIDs with the objects to read and awakePositions with indexes into pathIDs, not into
// the file's full list. For a file holding a global manager, a game object, an object integrated
// apart and a transform, pathIDs gets three entries and awakePositions gets 0 and 2.
void LoadSceneOperation::GetSceneLoadList(const String& filePath, DynamicArray<int64_t>& pathIDs,
                                          DynamicArray<int32_t>& awakePositions)
{
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    registry.LockLoad();
    DynamicArray<int64_t> ids(kMemTempAlloc);
    DynamicArray<const TypeDescriptor*> types(kMemTempAlloc);
    registry.GetAllFileIDsAndTypes(filePath, ids, types);
    const TypeDescriptor* globalManager = TypeOf<GlobalGameManager>();
    for (size_t i = 0; i < ids.Size(); ++i)
    {
        // The type list may be shorter than the id list; an id without a type is still loaded and
        // awakened.
        const TypeDescriptor* type = i < types.Size() ? types[i] : nullptr;
        // Project-wide managers come only from the global managers file.
        if (type != nullptr && type->IsKindOf(globalManager))
            continue;
        pathIDs.PushBack(ids[i]);
        if (type == nullptr || !IsIntegratedSeparately(type))
            awakePositions.PushBack(static_cast<int32_t>(pathIDs.Size() - 1));
    }
    registry.UnlockLoad();
}

void LoadSceneOperation::LoadPreloadList(DynamicArray<int32_t>& preloadList)
{
    const String& sharedAssetsPath = m_Scene->GetSharedAssetsPath();
    if (sharedAssetsPath.Empty())
        return;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    // The preload data is looked for under file id 1 of the shared assets file. If that object is
    // missing or of another type, the list stays empty and the load goes on without it.
    const int32_t id = registry.GetInstanceIDFromPathAndFileID(sharedAssetsPath, 1);
    // An object already in the map is reused; the loader is asked only when the lookup finds
    // nothing.
    Object* object = FindInstanceIDInMap(id);
    if (object == nullptr)
        object = GetObjectLoader().LoadObject(id);
    PreloadData* preloadData = ObjectCast<PreloadData>(object);
    if (preloadData == nullptr)
        return;
    preloadData->GetAssets(preloadList);
    SceneLoadAssetBundleSeam()->PrepareAssetBundlePreload(preloadList, preloadData->m_Dependencies);
}

// Reads in a fixed order: preload list, shared assets, scene file. Each LoadObjects or
// LoadFileCompletely call leaves objects pending, and these must be handed to a queue before the
// next group needs to be told apart from them.
void LoadSceneOperation::Perform()
{
    if (PreloadSubstanceSeam()->SubstanceSystemExists())
        PreloadSubstanceSeam()->IncrementSubstanceLoadCounter();

    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    ObjectLoader& loader = GetObjectLoader();
    const String sharedAssetsPath = m_Scene->GetSharedAssetsPath();
    DynamicArray<int32_t> preloadList(kMemSerialization);
    LoadPreloadList(preloadList);

    // Logged before reading, and kept so that a failed scene load below does not report the same
    // text again.
    const String error = registry.GetLoadErrorMessage(m_FilePath);
    if (!error.Empty())
        ErrorString(error);

    DynamicArray<int64_t> pathIDs(kMemSerialization);
    DynamicArray<int32_t> awakePositions(kMemSerialization);
    GetSceneLoadList(m_FilePath, pathIDs, awakePositions);

    LoadProgress progress;
    progress.progressOutput = &m_Progress;
    // The last tenth is left for integration, which sets progress to 1.
    progress.maximumProgress = 0.9f;
    // Counts the preload list and the scene's objects, not those of the shared assets file: 30
    // preloads and 70 scene objects give 100.
    progress.total = static_cast<float>(preloadList.Size() + pathIDs.Size());
    progress.processed = 0.0f;
    progress.callbacks.emplace_back(&IntegrationQueue::OnObjectLoaded, &m_IntegrationQueue);

    loader.LoadObjects(preloadList.begin(), preloadList.Size(), progress);
    preloadList.ClearDealloc();
    if (!sharedAssetsPath.Empty())
    {
        DynamicArray<int64_t> sharedPathIDs(kMemSerialization);
        DynamicArray<int32_t> sharedInstanceIDs(kMemSerialization);
        if (loader.LoadFileCompletely(sharedAssetsPath, sharedPathIDs, sharedInstanceIDs, -1, false, progress) != 0)
            ReportFileNotLoaded(registry, sharedAssetsPath, "shared assets file");
    }
    // Queues what the preload list and shared assets left pending before the scene file is read,
    // so that the awake selection below deals with the scene's own objects.
    m_IntegrationQueue.QueueAllPendingForIntegration();

    // Held until the streams are unloaded, so the file pointer fetched next is used under the same
    // lock.
    registry.LockLoad();
    if (SerializedFile* file = registry.GetSerializedFile(m_FilePath))
        file->SetSceneMemoryLabel(m_Scene->GetMemoryLabel());
    DynamicArray<int32_t> instanceIDs(kMemSerialization);
    if (loader.LoadFileCompletely(m_FilePath, pathIDs, instanceIDs, static_cast<int32_t>(pathIDs.Size()), true,
                                  progress) != 0)
        ReportFileNotLoaded(registry, m_FilePath, "scene file", error);
    DynamicArray<int32_t> awakeList(kMemSerialization);
    // Positions index pathIDs, and instanceIDs is read by the same index. After a failed or
    // partial load it can be shorter, so positions past its end are dropped.
    for (int32_t position : awakePositions)
        if (static_cast<size_t>(position) < instanceIDs.Size())
            awakeList.PushBack(instanceIDs[static_cast<size_t>(position)]);
    // Must come before the next queueing call, which takes everything still pending and would
    // otherwise take the awake objects as well.
    loader.MovePendingObjectsToAwakeQueue(awakeList.begin(), awakeList.Size(), m_AwakeQueue);
    // What stays pending (textures, meshes, materials, sprites, clips) goes
    // to the main thread one by one.
    m_IntegrationQueue.QueueAllPendingForIntegration();

    // The scene's objects keep their ids but can no longer be read again.
    if (!registry.IsExplicitStream(m_FilePath))
        registry.UnloadStream(m_FilePath, true);
    // A stream registered explicitly stays open, as for the scene file above.
    if (!sharedAssetsPath.Empty() && !registry.IsExplicitStream(sharedAssetsPath))
        registry.UnloadStream(sharedAssetsPath, true);
    registry.UnlockLoad();
    SetProgress(0.9f);
}

bool LoadSceneOperation::UpdatePreloading(int32_t budgetMs)
{
    // While this queue or the procedural materials are still busy the step ends here, so the
    // one-step wait below does not begin until both are done.
    if (!m_IntegrationQueue.Step(budgetMs))
        return false;
    if (ProceduralMaterialsBusy())
        return false;
    // Integration comes at least one main-thread step after the threaded part.
    if (GetState() == kStateThreadedDone && m_WaitedOneStep == 0)
    {
        // The first call to get here with the threaded part done only sets the flag; the next one
        // can report finished.
        m_WaitedOneStep = 1;
        return false;
    }
    return true;
}

// Has three outcomes. With a manager and a scene, the scene is activated by load mode; without a
// manager, the objects read are destroyed; in each case the scene reference, both queues and the
// progress are settled at the end.
void LoadSceneOperation::IntegrateMainThread()
{
    if (m_SceneManager != nullptr && m_Scene != nullptr)
    {
        SceneLoadSceneManagerInterface& scenes = *m_SceneManager;
        scenes.BeginIntegration(m_Scene);
        m_IntegrationQueue.FreeStorage();
        switch (m_LoadMode)
        {
        case kSceneLoadSingle:
            ActivateSingleScene();
            break;
        case kSceneLoadFirstScene:
            ActivateSingleScene();
            // The first scene takes the same path as a single load, after which the physics
            // manager, if there is one, gets its loaded call again.
            if (Object* physics = GlobalManagerSlots::GetManager(kPhysicsManagerSlot))
                physics->OnCreatedOrLoaded(kAwakeModeDefault);
            break;
        default:
            // Other modes leave the previous scenes alone, so there is no survivor marking or
            // unloading; registration still has to precede the awake pass.
            m_AwakeQueue.RegisterObjects();
            AwakeScene();
            break;
        }
        scenes.SceneLoadComplete(m_Scene, m_LoadMode);
        if (m_LoadMode == kSceneLoadFirstScene)
            SceneLoadPlayerSeam()->ExecuteInitializeOnLoad(0);
    }
    else if (m_SceneManager == nullptr)
        DiscardReadObjects();
    if (m_Scene != nullptr)
    {
        m_Scene->Release();
        // Null tells the destructor that the reference is already gone.
        m_Scene = nullptr;
    }
    m_AwakeQueue.Clear();
    m_IntegrationQueue.FreeStorage();
    SetProgress(1.0f);
}

// A load whose manager ended has no scene to give what it read: the objects
// are entered in the map and destroyed as an unloaded scene's are, roots
// first (a root takes its hierarchy with it).
void LoadSceneOperation::DiscardReadObjects()
{
    // Comes first because the loops below find objects through the instance map.
    m_AwakeQueue.RegisterObjects();
    DynamicArray<int32_t> ids(kMemTempAlloc);
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
        for (const AwakeFromLoadQueue::Item& item : m_AwakeQueue.GetBucket(bucket))
            ids.PushBack(item.instanceID);
    // The ids were copied beforehand, since destroying a root also removes other listed objects.
    // For a root, its child and a loose asset, this pass destroys the root with its child, and the
    // next finds just the asset.
    for (int32_t id : ids)
        if (GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(id)))
        {
            Transform* transform = gameObject->GetTransform();
            if (transform == nullptr || transform->GetParent() == nullptr)
                DestroyObjectForScene(gameObject);
        }
    for (int32_t id : ids)
        if (Object* object = FindInstanceIDInMap(id))
            DestroyObjectForScene(object);
}

void LoadSceneOperation::AwakeScene()
{
    SceneLoadSceneManagerInterface& scenes = *m_SceneManager;
    scenes.RegisterLevelManagers(m_Scene, m_AwakeQueue);
    // An additive load registers its level managers but does not activate them.
    if (m_LoadMode != kSceneLoadAdditive)
        scenes.ActivateLevelManagers(m_Scene);
    const int32_t handle = m_Scene->GetHandle();
    GetGlobalCallbacks().beforeSceneAwake.Invoke(handle, m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.AwakeFromLoadThreaded();
    GetGlobalCallbacks().afterSceneAwake.Invoke(handle, m_AwakeQueue, m_LoadMode);
}

// Marks the survivors, unloads the previous scenes, clears the marks, and only then registers and
// wakes the new scene. Player and input notifications follow the awake pass, so they meet the new
// scene's objects.
void LoadSceneOperation::ActivateSingleScene()
{
    SceneLoadPlayerInterface& player = SceneLoadPlayerSeam().Get();
    SceneLoadInputTimeInterface& inputTime = SceneLoadInputTimeSeam().Get();
    std::set<Object*> survivors;
    m_SceneManager->CollectSurvivors(survivors);
    std::vector<int32_t> marked;
    // Objects that already carry the bit are not recorded, so the clearing loop leaves their flag
    // as it was.
    for (Object* object : survivors)
        if ((object->GetFlags() & kSurvivorBit) == 0)
        {
            // Only the bit: a game object's own setter would pass it on.
            object->Object::SetHideFlags(object->GetHideFlags() | kSurvivorHideFlag);
            // Ids are kept instead of pointers because unloading runs before the marks are
            // cleared; an id that no longer resolves is skipped.
            marked.push_back(object->GetInstanceID());
        }
    SceneLoadAudioSeam()->AudioSceneChange();

    UnloadPreviousScenes();

    for (int32_t id : marked)
        if (Object* object = ResolvePPtr(id))
            object->Object::SetHideFlags(object->GetHideFlags() & ~kSurvivorHideFlag);
    inputTime.ResetInputState();

    // Registering earlier would expose the new game objects to UnloadPreviousScenes, which
    // destroys those that are neither persistent nor marked.
    m_AwakeQueue.RegisterObjects();
    AwakeScene();

    player.ReloadAfterLevelLoad();
    // The first scene of a run sends no level-loaded message.
    if (m_LoadMode != kSceneLoadFirstScene)
    {
        const MessagePayload buildIndex = MessagePayload::WithInt(m_Scene->GetBuildIndex());
        player.SendMessageToAllActive(kOnLevelWasLoaded, buildIndex);
    }
    GetGlobalCallbacks().singleSceneLoaded.Invoke();
    inputTime.DidFinishLoadingLevel();
}

void LoadSceneOperation::UnloadPreviousScenes()
{
    const int64_t start = GetTimeTicks();
    DynamicArray<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects, false);
    SceneLoadSceneManagerInterface& scenes = *m_SceneManager;
    DynamicArray<int32_t> ids(kMemDynamicArray);
    // Persistent objects and marked survivors are left out, which is why the marks must be set
    // before this call.
    for (Object* object : gameObjects)
        if ((object->GetFlags() & (Object::kPersistentBit | kSurvivorBit)) == 0)
            ids.PushBack(object->GetInstanceID());
    gameObjects.ClearDealloc();

    // Roots first: destroying a root destroys its hierarchy.
    for (int32_t id : ids)
        if (GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(id)))
        {
            Transform* transform = gameObject->GetTransform();
            if (transform == nullptr || transform->GetParent() == nullptr)
                scenes.DestroyObjectForScene(gameObject);
        }
    // Catches listed objects the first pass did not reach, such as an unmarked child whose parent
    // survives. Ids already destroyed with their root find nothing.
    for (int32_t id : ids)
        if (Object* object = FindInstanceIDInMap(id))
            scenes.DestroyObjectForScene(object);

    // Follows the destruction of the game objects; the callback after it can count on both having
    // run.
    scenes.UnloadAllLoadedScenes();
    GetGlobalCallbacks().afterPreviousScenesUnloaded.Invoke();
    // Converts nanoseconds to milliseconds, so 2500000 ns prints as 2.5 ms.
    const double elapsedMs = static_cast<double>(ElapsedNanoseconds(GetTimeTicks() - start)) / 1000000.0;
    PrintfConsole("UnloadTime: %f ms\n", elapsedMs);
}
