// SorviEngine.SceneManagement.Scene, SceneManager and SceneUtility, and the
// AsyncOperation handle: scenes by handle, the scene list, build settings
// lookups and loading operations.
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Persistence/Preload/UnloadOperations.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Scenes/SceneRecord.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "modules/Core/CoreBindingFunctions.h"

namespace
{
// Handle 0 stands for no scene and is refused before the lookup. The survivors' scene is not
// searched here, so operations that change a scene use this lookup, and only the reading queries
// go through SceneOrSurvivorsOf.
SceneRecord* SceneOf(int32_t handle)
{
    SceneManager* scenes = GetSceneManagerPtr();
    return handle != 0 && scenes != nullptr ? scenes->FindSceneByHandle(handle) : nullptr;
}

// SceneOf, or the survivors' scene, for the queries that only read a scene.
const SceneRecord* SceneOrSurvivorsOf(int32_t handle)
{
    if (const SceneRecord* record = SceneOf(handle))
        return record;
    // Reached only when the ordinary lookup failed. The handle is compared with that of the
    // survivors' scene, and 0 is refused again so that it can never match.
    const SceneManager* scenes = GetSceneManagerPtr();
    const SceneRecord* survivors = scenes != nullptr ? scenes->GetSurvivorScene() : nullptr;
    return handle != 0 && survivors != nullptr && survivors->GetHandle() == handle ? survivors : nullptr;
}

int32_t HandleOf(const SceneRecord* record)
{
    // The reverse of SceneOf: a null record becomes 0, which SceneOf turns back into null.
    return record != nullptr ? record->GetHandle() : 0;
}

int32_t BuildSceneCount()
{
    // Counts the scenes listed in the build settings, whether or not they are loaded. Missing
    // settings count as an empty list.
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? static_cast<int32_t>(settings->scenes.size()) : 0;
}
} // namespace

bool Scene_IsValidInternal(int32_t handle)
{
    // True for the survivors' scene as well, so a valid handle can still be refused by calls built
    // on SceneOf, such as SetActiveScene.
    return SceneOrSurvivorsOf(handle) != nullptr;
}

bool Scene_GetIsLoadedInternal(int32_t handle)
{
    const SceneRecord* record = SceneOrSurvivorsOf(handle);
    // Only the fully loaded state counts; a scene in another state reads false.
    return record != nullptr && record->GetLoadingState() == kSceneLoaded;
}

int32_t Scene_GetLoadingStateInternal(int32_t handle)
{
    const SceneRecord* record = SceneOrSurvivorsOf(handle);
    return record != nullptr ? record->GetLoadingState() : 0;
}

int32_t Scene_GetBuildIndexInternal(int32_t handle)
{
    const SceneRecord* record = SceneOrSurvivorsOf(handle);
    // The fallback is -1 because 0 is a usable build index.
    return record != nullptr ? record->GetBuildIndex() : -1;
}

int32_t Scene_GetRootCountInternal(int32_t handle)
{
    // Uses the narrower lookup, so the survivors' scene reports 0 roots, as an unknown handle
    // does.
    const SceneRecord* record = SceneOf(handle);
    return record != nullptr ? static_cast<int32_t>(record->GetRootCount()) : 0;
}

ScriptingStringPtr Scene_GetPathInternal(int32_t handle)
{
    const SceneRecord* record = SceneOrSurvivorsOf(handle);
    // An unknown handle gives a null string, which callers can tell from the empty path of a scene
    // that has none.
    return record != nullptr ? ScriptingStringNewUTF8(record->GetPath().CStr()) : nullptr;
}

ScriptingStringPtr Scene_GetNameInternal(int32_t handle)
{
    const SceneRecord* record = SceneOrSurvivorsOf(handle);
    return record != nullptr ? ScriptingStringNewUTF8(record->GetName().CStr()) : nullptr;
}

void Scene_SetNameInternal(int32_t handle, ScriptingStringPtr name)
{
    SceneRecord* record = SceneOf(handle);
    if (record == nullptr)
        return;
    // A path marks the scene as saved. Only scenes without one, such as those made by CreateScene,
    // can be renamed here.
    if (!record->GetPath().Empty())
    {
        RaiseInvalidOperationException(
            "Setting a name on a saved scene is not allowed (the filename is used as name). Scene: '%s'",
            record->GetPath().CStr());
        return;
    }
    // SceneOf found a record, so the manager exists and the getter that returns a reference can be
    // used.
    GetSceneManager().SetSceneName(record, ScriptingStringToEngineString(name).CStr());
}

// Grows the list's items array when it is too short; an unknown handle
// stores nothing and sets the size 0.
void Scene_GetRootGameObjectsInternal(int32_t handle, ScriptingObjectPtr resultList)
{
    const SceneRecord* record = SceneOf(handle);
    DynamicArray<GameObject*> roots;
    // The roots are gathered first because the list can be sized only once their number is known.
    // Roots without a game object are left out, so the result can be shorter than the root count.
    if (record != nullptr)
        record->ForEachRoot(
            [&](Transform& root)
            {
                if (GameObject* gameObject = root.GetGameObject())
                    roots.PushBack(gameObject);
            });
    ScriptingClassPtr klass = GetScriptingType("SorviEngine.dll", "SorviEngine", "GameObject");
    ScriptingArrayPtr items = ResizeScriptingList(resultList, klass, roots.Size());
    if (items == nullptr)
        return;
    // Bounded by the number of roots, not by the array, which may be longer: with room for 8 and 3
    // roots, only slots 0 to 2 are written.
    for (size_t i = 0; i < roots.Size(); ++i)
        ScriptingArraySetRef(items, i, GetScriptingWrapper(roots[i]));
}

int32_t SceneManager_get_sceneCount()
{
    SceneManager* scenes = GetSceneManagerPtr();
    return scenes != nullptr ? static_cast<int32_t>(scenes->GetSceneCount()) : 0;
}

int32_t SceneManager_get_sceneCountInBuildSettings()
{
    return BuildSceneCount();
}

void SceneManager_INTERNAL_CALL_GetActiveScene(int32_t* scene)
{
    SceneManager* scenes = GetSceneManagerPtr();
    *scene = scenes != nullptr ? HandleOf(scenes->GetActiveScene()) : 0;
}

bool SceneManager_INTERNAL_CALL_SetActiveScene(const int32_t* scene)
{
    // An unknown handle and the survivors' scene both end in the first exception.
    SceneRecord* record = SceneOf(*scene);
    if (record == nullptr)
    {
        RaiseArgumentException("SceneManager.SetActiveScene failed; invalid scene");
        return false;
    }
    // Refuses only scenes that are not loaded at all, so one that is still loading passes.
    // MergeScenes is stricter and wants the loaded state.
    if (record->GetLoadingState() == kSceneNotLoaded)
    {
        RaiseArgumentException("SceneManager.SetActiveScene failed; scene '%s' is not loaded and therefore cannot be "
                               "set active",
                               record->GetName().CStr());
        return false;
    }
    return GetSceneManager().SetActiveScene(record);
}

void SceneManager_INTERNAL_CALL_GetSceneAt(int32_t index, int32_t* scene)
{
    // With two scenes, 0 and 1 pass and 2 raises. Without a manager the count is 0, so no index
    // passes and the reference getter below is reached only when a manager exists. The output is
    // not written when this raises.
    if (index < 0 || index >= SceneManager_get_sceneCount())
    {
        RaiseOutOfRangeException("Scene index \"%d\" is out of range.", index);
        return;
    }
    *scene = HandleOf(GetSceneManager().GetSceneAt(static_cast<size_t>(index)));
}

void SceneManager_INTERNAL_CALL_GetSceneByBuildIndex(int32_t index, int32_t* scene)
{
    // The limit is the length of the build list, not the number of loaded scenes. A listed scene
    // for which the manager has no record passes this test and comes out as handle 0.
    if (index < 0 || index >= BuildSceneCount())
    {
        RaiseArgumentException("GetSceneByBuildIndex: Invalid build index: %d\nTo add a scene to the build settings "
                               "use the menu File->Build Settings...",
                               index);
        return;
    }
    *scene = HandleOf(GetSceneManager().GetSceneByBuildIndex(index));
}

void SceneManager_INTERNAL_CALL_GetSceneByPath(ScriptingStringPtr path, int32_t* scene)
{
    // A path without a match gives handle 0 and no exception, so callers have to test the handle.
    // The lookup by name below works the same way.
    SceneManager* scenes = GetSceneManagerPtr();
    *scene = scenes != nullptr ? HandleOf(scenes->GetSceneByPath(ScriptingStringToEngineString(path).CStr())) : 0;
}

void SceneManager_INTERNAL_CALL_GetSceneByName(ScriptingStringPtr name, int32_t* scene)
{
    SceneManager* scenes = GetSceneManagerPtr();
    *scene = scenes != nullptr ? HandleOf(scenes->GetSceneByName(ScriptingStringToEngineString(name).CStr())) : 0;
}

void SceneManager_INTERNAL_CALL_CreateScene(ScriptingStringPtr name, int32_t* scene)
{
    // Tested before the conversion so that a null name and an empty one raise different
    // exceptions.
    if (name == nullptr)
    {
        RaiseArgumentNullException("The input scene name cannot be null");
        return;
    }
    const String text = ScriptingStringToEngineString(name);
    if (text.Empty())
    {
        RaiseArgumentException("The input scene name cannot be empty");
        return;
    }
    // Fetched after the name checks, so a bad name raises even when there is no manager.
    SceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr)
    {
        *scene = 0;
        return;
    }
    // Checked before the scene is created, so a name already in use leaves no unnamed scene
    // behind.
    if (scenes->GetSceneByName(text.CStr()) != nullptr)
    {
        RaiseArgumentException("Scene with name \"%s\" already exists", text.CStr());
        return;
    }
    // The scene starts without the name, which is set in a second step; the handle is handed out
    // only after both.
    SceneRecord* record = scenes->CreateScene();
    scenes->SetSceneName(record, text.CStr());
    *scene = HandleOf(record);
}

void SceneManager_INTERNAL_CALL_MergeScenes(const int32_t* source, const int32_t* destination)
{
    // The destination is checked before the source, so when both are bad the exception names the
    // destination.
    SceneRecord* to = SceneOf(*destination);
    if (to == nullptr)
        return RaiseArgumentException("DestinationScene is invalid");
    if (to->GetLoadingState() != kSceneLoaded)
        return RaiseArgumentException("Destination scene is not loaded");
    SceneRecord* from = SceneOf(*source);
    if (from == nullptr)
        return RaiseArgumentException("Source scene is invalid");
    if (from->GetLoadingState() != kSceneLoaded)
        return RaiseArgumentException("Source scene is not loaded");
    // Merging a scene into itself does nothing and raises nothing, but only after both handles
    // have passed the checks above.
    if (from != to)
        GetSceneManager().MergeScenes(from, to);
}

void SceneManager_INTERNAL_CALL_MoveGameObjectToScene(ScriptingObjectPtr gameObject, const int32_t* scene)
{
    SceneRecord* record = SceneOf(*scene);
    if (record == nullptr)
        return RaiseArgumentException("Destination scene is not valid");
    // A scene that is still loading is accepted as a destination.
    if (record->GetLoadingState() == kSceneNotLoaded)
        return RaiseArgumentException("Destination scene is not loaded");
    GameObject* object = ObjectCast<GameObject>(ScriptingObjectGetNativeObject(gameObject));
    if (object == nullptr)
        return RaiseNullReferenceExceptionForObject(gameObject);
    Transform* transform = object->GetTransform();
    // Only a root can move, because scenes list roots and children follow their parent. An object
    // without a transform gets the same exception.
    if (transform == nullptr || transform->GetParent() != nullptr)
        return RaiseArgumentException("Gameobject is not a root in a scene");
    SceneManager& scenes = GetSceneManager();
    // Removed before it is added, so the transform is not listed in two scenes at once. If the
    // target is its present scene, it leaves and joins that scene again.
    scenes.RemoveRootFromScene(*transform);
    scenes.AddRootToScene(record, *transform);
}

ScriptingStringPtr SceneUtility_GetScenePathByBuildIndex(int32_t index)
{
    const BuildSettings* settings = GetBuildSettings();
    // The order matters: the settings are tested before their list is read, and the sign before
    // the cast, since -1 as size_t would be a huge number. A bad index gives an empty string here,
    // where GetSceneByBuildIndex raises.
    if (settings == nullptr || index < 0 || static_cast<size_t>(index) >= settings->scenes.size())
        return ScriptingStringNewUTF8("");
    return ScriptingStringNewUTF8(settings->scenes[static_cast<size_t>(index)].CStr());
}

int32_t SceneUtility_GetBuildIndexByScenePath(ScriptingStringPtr path)
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetSceneIndex(ScriptingStringToEngineString(path).CStr()) : -1;
}

namespace
{
// The operation behind a managed AsyncOperation; "GetRef" when there is none.
AsyncOperation* OperationOf(ScriptingObjectPtr self)
{
    // The record's address is in the engine pointer field, as an engine object's is.
    AsyncOperation* operation = ScriptingObjectReadField<AsyncOperation*>(self, "m_Ptr");
    // Raises and still returns null, so each caller tests the result and falls back to its own
    // default.
    if (operation == nullptr)
        RaiseNullReferenceExceptionFormat("GetRef");
    return operation;
}
} // namespace

void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    if (AsyncOperation* operation = OperationOf(self))
    {
        // The field is cleared before the release, so the wrapper never holds the address of an
        // operation it has given up. A later call on the same wrapper finds null and raises.
        ScriptingObjectWriteField<void*>(self, "m_Ptr", nullptr);
        operation->Release();
    }
}

bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    AsyncOperation* operation = OperationOf(self);
    // After OperationOf has raised for a missing operation this reads false; the progress and
    // priority getters fall back to 0 in the same way.
    return operation != nullptr && operation->IsDone();
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    AsyncOperation* operation = OperationOf(self);
    return operation != nullptr ? operation->GetProgress() : 0.0f;
}

int32_t AsyncOperation_get_priority(ScriptingObjectPtr self)
{
    AsyncOperation* operation = OperationOf(self);
    return operation != nullptr ? operation->GetPriority() : 0;
}

void AsyncOperation_set_priority(ScriptingObjectPtr self, int32_t priority)
{
    AsyncOperation* operation = OperationOf(self);
    if (operation == nullptr)
        return;
    // A negative priority is logged and replaced, not refused: -3 is stored as 0.
    if (priority < 0)
    {
        LogMessage("Priority can't be set to negative value", 0, __FILE__, __LINE__, kLogModeErrorEntry);
        priority = 0;
    }
    operation->SetPriority(priority);
}

bool AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    AsyncOperation* operation = OperationOf(self);
    return operation != nullptr && operation->GetAllowSceneActivation();
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, bool allow)
{
    if (AsyncOperation* operation = OperationOf(self))
        operation->SetAllowSceneActivation(allow);
}

// A managed AsyncOperation holding the operation; it takes over the creation
// reference the caller got, which its finaliser gives back.
ScriptingObjectPtr WrapAsyncOperation(AsyncOperation* operation)
{
    // A null operation passes straight through, so callers can wrap a result without testing it
    // first.
    if (operation == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetScriptingType("SorviEngine.dll", "SorviEngine", "AsyncOperation");
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
    {
        // No wrapper means no finaliser to give the reference back, so it is released here;
        // otherwise the operation would leak.
        operation->Release();
        return nullptr;
    }
    ScriptingObjectWriteField(wrapper, "m_Ptr", operation);
    return wrapper;
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr sceneName, int32_t buildIndex,
                                                                bool additive, bool mustCompleteNextFrame)
{
    SceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr)
        return nullptr;
    // The text is held in a local so that it stays valid for the whole load call. The name and the
    // build index are both passed on, and the choice between them is left to the manager.
    const String name = ScriptingStringToEngineString(sceneName);
    return WrapAsyncOperation(scenes->LoadSceneAsync(name.CStr(), buildIndex, additive, mustCompleteNextFrame));
}

ScriptingObjectPtr SceneManager_UnloadSceneNameIndexInternal(ScriptingStringPtr sceneName, int32_t buildIndex,
                                                             bool immediately, bool* outSuccess)
{
    *outSuccess = false;
    // Only the immediate form is blocked while this bit is set; the asynchronous one goes on. The
    // success flag was cleared first, so the early returns below report failure.
    if (immediately && (GetObjectActivityFlags() & 1) != 0)
    {
        RaiseInvalidOperationException(
            "Scene cannot be unloaded synchronous during physics callbacks, use UnloadSceneAsync(...)");
        return nullptr;
    }
    SceneManager* scenes = GetSceneManagerPtr();
    const String name = ScriptingStringToEngineString(sceneName);
    SceneRecord* record = nullptr;
    if (scenes != nullptr)
    {
        // A build index other than -1 wins and the name is then ignored. Otherwise a slash
        // decides: "Level1" is looked up as a name, while "Levels/Level1" is first turned into a
        // scene path and looked up by that.
        if (buildIndex != -1)
            record = scenes->GetSceneByBuildIndex(buildIndex);
        else if (std::strchr(name.CStr(), '/') == nullptr)
            record = scenes->GetSceneByName(name.CStr());
        else
            record = scenes->GetSceneByPath(BuildSettings::GetScenePathFromName(name.CStr()).CStr());
    }
    // Also catches a missing manager, since the record then stays null. Past this point the
    // manager pointer can be used without another test.
    if (record == nullptr)
    {
        RaiseArgumentException("Scene to unload is invalid");
        return nullptr;
    }
    // The immediate form returns null even when it succeeds, so the caller must read the success
    // flag and not the returned object.
    if (immediately)
    {
        *outSuccess = scenes->UnloadScene(record);
        return nullptr;
    }
    AsyncOperation* operation = scenes->UnloadSceneAsync(record);
    // The flag stays false when no operation was started. When it is set, it says that the unload
    // has begun, not that it has finished.
    if (operation == nullptr)
        return nullptr;
    *outSuccess = true;
    return WrapAsyncOperation(operation);
}

ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    // The wrapper takes over the reference of the queued operation, as with scene loads, and a
    // null result becomes a null wrapper.
    return WrapAsyncOperation(QueueUnloadUnusedAssets(true));
}
