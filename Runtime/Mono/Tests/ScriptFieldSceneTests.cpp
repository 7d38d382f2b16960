/*
 * Checks that script fields survive a round trip: a filled behaviour is written to memory files,
 * destroyed, loaded again and described by its own script. The script asset and the game object go
 * into separate files, and the second refers to the first by path and local id. Both the filled
 * and the loaded instance are held against one expected string, so a wrong fill and a lossy load
 * fail at different places.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Mono/ManagedCall.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
// Runs on the managed instance, so it shows what the script itself sees. The instance must exist;
// the test asserts that before both uses.
std::string Describe(MonoBehaviour* behaviour)
{
    ManagedCall call(behaviour->GetInstance(), "Describe");
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
}

// Objects that are not persistent are passed over even if the name matches. Gives the first match,
// or null when there is none.
template <class T> T* FindLoaded(const char* name)
{
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<T>(), objects);
    for (Object* object : objects)
        if (object->IsPersistent() && strcmp(object->GetName(), name) == 0)
            return static_cast<T*>(object);
    return nullptr;
}

// A behaviour's script fields written by our writer into a file and read
// back by the player's loader: values, arrays, lists, nested classes, engine
// values and references to the objects of the same file.
TEST(ScriptFieldSceneTest, BehaviourFieldsSurviveTheWriterAndTheLoader)
{
    BehaviourTestWorld world;
    GetFileSystem().AcquireMemoryHandler();
    MonoScript* script = world.Script("SceneFields");
    ASSERT_NE(script, nullptr);
    GameObject* hero = CreateGameObjectWithTransform("FieldHero");
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*hero, TypeOf<MonoBehaviour>()));
    // Setting the script gives the behaviour the managed instance that is filled and described
    // below.
    behaviour->SetScript(script);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    {
        ManagedCall fill(behaviour->GetInstance(), "Fill");
        ScriptingExceptionPtr exception = nullptr;
        fill.Invoke(&exception);
        ASSERT_EQ(exception, nullptr);
    }
    // Twelve parts split by bars, in the order the script prints them; a change to the script's
    // Fill or Describe must be matched here.
    const std::string expected = "7|2.5|hello|1,2,3|x,y|4:deep:3|2:5:0|target|1:same|-1,0.5,9|2:3|11,44";
    SerializedFileWriter scripts;
    scripts.MapInstanceID(script->GetInstanceID(), 1);
    scripts.AddEngineObject(*script, 1);
    ASSERT_TRUE(scripts.WriteToFile("mem:/fields/scripts.assets"));
    SerializedFileWriter file;
    const Object* objects[] = {hero, hero->GetTransform(), behaviour};
    // All ids are mapped before any object is added, because the objects refer to each other: the
    // hero is 1, its transform 2, the behaviour 3.
    for (size_t i = 0; i < 3; ++i)
        file.MapInstanceID(objects[i]->GetInstanceID(), static_cast<int64_t>(i + 1));
    // The script lives in the other file, so its id maps to that path and the local id 1 given
    // above.
    file.MapInstanceID(script->GetInstanceID(), "mem:/fields/scripts.assets", 1);
    for (size_t i = 0; i < 3; ++i)
        file.AddEngineObject(*const_cast<Object*>(objects[i]), static_cast<int64_t>(i + 1));
    ASSERT_TRUE(file.WriteToFile("mem:/fields/level.assets"));
    // The writer's stream carried the fields: the filled instance and one
    // written from the file agree.
    EXPECT_EQ(Describe(behaviour), expected);
    // From here on only the files carry the field values.
    DestroyObjectHierarchy(*hero);

    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    // The scripts file goes first, so the script is loaded before the behaviour that refers to it.
    ASSERT_EQ(registry.LoadFileCompletely(String("mem:/fields/scripts.assets")), 0);
    ASSERT_EQ(registry.LoadFileCompletely(String("mem:/fields/level.assets")), 0);
    GameObject* loadedHero = FindLoaded<GameObject>("FieldHero");
    ASSERT_NE(loadedHero, nullptr);
    MonoBehaviour* loaded = loadedHero->FindComponent<MonoBehaviour>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(Describe(loaded), expected);
    DestroyObjectHierarchy(*loadedHero);
    // The script is not part of the hero's hierarchy and has to be destroyed on its own.
    if (MonoScript* loadedScript = FindLoaded<MonoScript>("SceneFields"))
        DestroyObjectInstance(loadedScript);
    GetFileSystem().ReleaseMemoryHandler();
}
} // namespace
