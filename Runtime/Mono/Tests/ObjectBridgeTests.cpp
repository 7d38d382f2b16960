/*
 * Checks how engine objects and their managed counterparts are matched, made, found and destroyed.
 * Each test builds its own BehaviourTestWorld, adds scripted behaviours to it, and acts either
 * through native functions or by calling a script method. Scripts report through the list that
 * RecordedCalls returns, so a test clears it when it wants to see only the calls of its next step.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Bindings/ScriptObjectOperations.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"

namespace
{
using Calls = std::vector<std::string>;

// The method is looked up on GameCode.Scripted without parameters and its result is dropped, so
// its effect shows only in RecordedCalls and the log.
void CallStatic(const char* method)
{
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "Scripted"), method, 0));
    call.Invoke(nullptr);
}

TEST(ObjectBridgeTest, WrappersAreMadeOnceAndScriptsGetTheirsWithTheInstance)
{
    BehaviourTestWorld world;
    MonoBehaviour* behaviour = world.Add("Scripted");
    GameObject* gameObject = behaviour->GetGameObject();
    ScriptingObjectPtr wrapper = GetScriptingWrapper(gameObject);
    ASSERT_NE(wrapper, nullptr);
    // The second request must give the same pointer, because scripts compare such objects by
    // reference.
    EXPECT_EQ(GetScriptingWrapper(gameObject), wrapper);
    EXPECT_EQ(ScriptingObjectToInstanceID(wrapper), gameObject->GetInstanceID());
    // A behaviour gets no separate wrapper: the instance of its script is the managed object.
    EXPECT_EQ(GetScriptingWrapper(behaviour), behaviour->GetInstance());
    EXPECT_EQ(GetScriptingWrapper(nullptr), nullptr);
    // Null maps to 0, so 0 stands for no object on the native side.
    EXPECT_EQ(ScriptingObjectToInstanceID(nullptr), 0);
}

TEST(ObjectBridgeTest, NativeTypesOfManagedClasses)
{
    BehaviourTestWorld world;
    // ScriptableObject has no native type of its own and shares that of MonoBehaviour.
    EXPECT_EQ(GetNativeTypeForScriptingClass(GetScriptingType("SorviEngine.dll", "SorviEngine", "ScriptableObject")),
              TypeOf<MonoBehaviour>());
    // A behaviour named "Camera" is a script, not the engine's camera.
    EXPECT_EQ(GetNativeTypeForScriptingClass(GetScriptingType("Game.dll", "GameCode", "Camera")),
              TypeOf<MonoBehaviour>());
    EXPECT_EQ(GetNativeTypeForScriptingClass(GetScriptingType("SorviEngine.dll", "SorviEngine", "GameObject")),
              TypeOf<GameObject>());
    // Probe does not derive from an engine class, so it has no native type and the answer is null.
    EXPECT_EQ(GetNativeTypeForScriptingClass(GetScriptingType("Game.dll", "GameCode", "Probe")), nullptr);
}

// A behaviour answers its script's class and that class's bases; another
// engine object answers the managed class of its native type.
TEST(ObjectBridgeTest, ObjectsAreOfTheirManagedClassAndItsBases)
{
    BehaviourTestWorld world;
    MonoBehaviour* behaviour = world.Add("Scripted");
    GameObject* gameObject = behaviour->GetGameObject();
    ScriptingClassPtr scripted = GetScriptingType("Game.dll", "GameCode", "Scripted");
    ScriptingClassPtr monoBehaviour = GetScriptingType("SorviEngine.dll", "SorviEngine", "MonoBehaviour");
    ScriptingClassPtr gameObjectClass = GetScriptingType("SorviEngine.dll", "SorviEngine", "GameObject");
    ScriptingClassPtr probe = GetScriptingType("Game.dll", "GameCode", "Probe");
    // The type index is passed next to the object and has to be that object's own.
    const uint32_t index = behaviour->GetRuntimeTypeIndex();
    EXPECT_TRUE(IsObjectOfScriptingClass(index, behaviour, scripted));
    EXPECT_TRUE(IsObjectOfScriptingClass(index, behaviour, monoBehaviour));
    EXPECT_FALSE(IsObjectOfScriptingClass(index, behaviour, probe));
    // A null class or a null object gives false, even with a valid type index.
    EXPECT_FALSE(IsObjectOfScriptingClass(index, behaviour, nullptr));
    EXPECT_FALSE(IsObjectOfScriptingClass(index, nullptr, scripted));
    EXPECT_TRUE(IsObjectOfScriptingClass(gameObject->GetRuntimeTypeIndex(), gameObject, gameObjectClass));
    EXPECT_FALSE(IsObjectOfScriptingClass(gameObject->GetRuntimeTypeIndex(), gameObject, monoBehaviour));
}

// A native record that is no engine object keeps one managed object while
// its handle holds it.
TEST(ObjectBridgeTest, TrackedRecordsKeepOneWrapper)
{
    BehaviourTestWorld world;
    ScriptingClassPtr probe = GetScriptingType("Game.dll", "GameCode", "Probe");
    // Only the address of this integer matters; it serves as the identity of the record.
    int record = 0;
    ManagedHandle handle;
    // The first call makes the managed object and stores it in the handle. The second finds it
    // there and returns it instead of making another.
    ScriptingObjectPtr made = GetTrackedReferenceWrapper(&record, &handle, probe);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(handle.GetTarget(), made);
    EXPECT_EQ(GetTrackedReferenceWrapper(&record, &handle, probe), made);
    // Without a record there is nothing to wrap, and without a handle there is nowhere to keep the
    // wrapper. Both give null.
    EXPECT_EQ(GetTrackedReferenceWrapper(nullptr, &handle, probe), nullptr);
    EXPECT_EQ(GetTrackedReferenceWrapper(&record, nullptr, probe), nullptr);
    // The handle is released by hand, so the managed object is not held beyond the test.
    handle.Release();
}

TEST(ObjectBridgeTest, ScriptableObjectsByNameAndByConstruction)
{
    BehaviourTestWorld world;
    // The script has to exist in the world before CallStatic, because creation by name searches
    // the known scripts.
    world.Script("Settings");
    CallStatic("MakeByName");
    EXPECT_EQ(RecordedCalls(), (Calls{"Settings.Awake", "Settings.OnEnable", "made"}));

    RecordedCalls().clear();
    // The capture starts after creation by name, so it covers only construction with new and the
    // missing script.
    LogCapture log;
    CallStatic("MakeWithNew");
    EXPECT_EQ(log.Messages(), (Calls{"GameCode.Settings must be instantiated using the ScriptableObject.CreateInstance "
                                     "method instead of new Settings."}));
    // Construction with new logs the message above, yet the object is complete: Awake and OnEnable
    // run as they do for creation by name.
    EXPECT_EQ(RecordedCalls(), (Calls{"Settings.Awake", "Settings.OnEnable", "new made"}));

    RecordedCalls().clear();
    CallStatic("MakeMissing");
    // A name without a script gives the caller null and a log message, not an exception.
    EXPECT_EQ(RecordedCalls(), (Calls{"null"}));
    EXPECT_EQ(log.Messages().back(),
              "Instance of Nothing couldn't be created because there is no script with that name.");
}

TEST(ObjectBridgeTest, SceneObjectSearchLeavesOutInactiveObjects)
{
    BehaviourTestWorld world;
    MonoBehaviour* active = world.Add("Scripted");
    // Added as inactive, so the world holds two behaviours of the class while the search reports
    // one.
    world.Add("Scripted", true, false);
    CallScript(active, "CountBehaviours");
    EXPECT_EQ(RecordedCalls(), (Calls{"found 1"}));
}

TEST(ObjectBridgeTest, DestroyDisablesBehavioursAtOnceAndDestroysLater)
{
    BehaviourTestWorld world;
    MonoBehaviour* parent = world.Add("Scripted");
    MonoBehaviour* child = world.Add("Lifecycle");
    // The child's object hangs below the parent's, so destroying the parent's object has to reach
    // the child's behaviour as well.
    child->GetGameObject()->GetTransform()->SetParent(parent->GetGameObject()->GetTransform());
    // Drops the calls recorded while the behaviours were added, so the next comparison sees only
    // those of the destruction.
    RecordedCalls().clear();
    // The ID is kept because the pointer may not be used once the object is gone, while a lookup
    // by ID then simply gives null.
    const int32_t parentID = parent->GetGameObject()->GetInstanceID();
    CallScript(parent, "DestroyOwnObject");
    EXPECT_EQ(RecordedCalls(), (Calls{"OnDisable", "enabled False"}));
    EXPECT_FALSE(child->GetEnabled());
    // Right after the script's call the behaviours are disabled but the object can still be found.
    // It goes with the next frame, so script code that is still running does not lose it.
    EXPECT_NE(Object::FindByInstanceID(parentID), nullptr);
    world.Frame();
    EXPECT_EQ(Object::FindByInstanceID(parentID), nullptr);
}

TEST(ObjectBridgeTest, UnloadAssetRefusesSceneObjects)
{
    BehaviourTestWorld world;
    MonoBehaviour* behaviour = world.Add("Scripted");
    LogCapture log;
    // A game object of the scene is no asset, so the request ends with this one message.
    UnloadAssetFromScripts(behaviour->GetGameObject());
    EXPECT_EQ(log.Messages(), (Calls{"UnloadAsset can only be used on assets;"}));
}

TEST(ObjectBridgeTest, UnusedAssetsThatScriptsReachStay)
{
    BehaviourTestWorld world;
    TextAsset* reached = Object::Produce<TextAsset>();
    TextAsset* unreached = Object::Produce<TextAsset>();
    // Both assets are marked alike, so the wrapper made below is the only difference between them.
    reached->SetBelongsToFile(true);
    unreached->SetBelongsToFile(true);
    ASSERT_NE(GetScriptingWrapper(reached), nullptr);
    // The IDs are read before the collection, since the unreached asset is deleted by it and its
    // pointer may not be followed afterwards.
    const int32_t reachedID = reached->GetInstanceID();
    const int32_t unreachedID = unreached->GetInstanceID();
    CollectUnusedAssets(true);
    EXPECT_EQ(Object::FindByInstanceID(reachedID), reached);
    EXPECT_EQ(Object::FindByInstanceID(unreachedID), nullptr);
    // The reached asset survived the collection, so the test destroys it itself.
    DestroyObjectInstance(reached);
}
} // namespace
