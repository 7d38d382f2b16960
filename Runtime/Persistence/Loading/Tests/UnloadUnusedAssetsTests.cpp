/*
 * Checks which objects CollectUnusedAssets deletes and which it keeps. The tests start from five
 * things loaded out of an in-memory file; most then add some kind of root (a scene component, a
 * hide flag, an asset reference, a managed wrapper, a manager slot), collect, and look up the
 * instance ids that should have stayed or gone. Two rules run through the file: a lookup after a
 * collection goes through IsLoaded, because Object::FindByInstanceID would load the asset again,
 * and the id of an object expected to go is read beforehand, because its pointer dangles
 * afterwards.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Shared/AssetReferenceStorage.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// Classes that take the runtime type of a registered class (they declare no
// type of their own) and store one extra pointer their remap pass visits.
template <class Base> class Holding : public Base
{
public:
    Holding(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    // The base reports its own references, then held is reported as one more, which is how marking
    // reaches the object it names. The counter tells a test whether, and how often, the object was
    // scanned.
    void TransferRemap(RemapTransfer& transfer) override
    {
        ++remapCalls;
        Base::TransferRemap(transfer);
        transfer.Transfer(held, "m_Held");
    }
    PPtr<Object> held;
    int remapCalls = 0;
};

// Makes an object that comes from no file and registers it, so that it can be found by instance
// id. The test must destroy it unless a collection is expected to do so.
template <class T> T* MakeRuntimeObject()
{
    T* object = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, kCreateObjectDefault));
    Object::RegisterNewInstance(object);
    return object;
}

// Looks only in the map of live objects, so asking never brings an unloaded asset back.
bool IsLoaded(int32_t instanceID)
{
    return FindInstanceIDInMap(instanceID) != nullptr;
}

// Holds the object lock for the whole walk, so the map cannot change under the iteration.
std::set<int32_t> LiveIDs()
{
    std::set<int32_t> ids;
    AutoObjectLock lock;
    GetInstanceIDMap()->ForEach([&ids](int32_t id, Object*) { ids.insert(id); });
    return ids;
}

// held (1) -> target (2); loose (3); kept (4) -> keptTarget (5).
std::string WriteAssetFile()
{
    // The last two arguments of ThingData are the target's file id and local id; file id 0 means
    // this same file. "held" therefore points at local id 2, and the things without those
    // arguments point at nothing.
    SerializedFileWriter writer;
    const int32_t type = AddThingType(writer);
    writer.AddObject(1, type, ThingData("held", 10, 0, 2));
    writer.AddObject(2, type, ThingData("target", 20));
    writer.AddObject(3, type, ThingData("loose", 30));
    writer.AddObject(4, type, ThingData("kept", 40, 0, 5));
    writer.AddObject(5, type, ThingData("keptTarget", 50));
    return WriteMemoryFile("unload/assets.assets", writer);
}

// Instance ids the registry hands out for local ids 1 to 5, two apart: "loose" has local id 3 and
// gets 6. They hold only while this file is the first to be given ids in the registry.
constexpr int32_t kHeld = 2, kTarget = 4, kLoose = 6, kKept = 8, kKeptTarget = 10;
constexpr uint32_t kHideFlagKeepLoaded = 32;

class UnloadUnusedAssetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetObjectLoader().LoadFileCompletely(WriteAssetFile().c_str()), 0);
        for (int32_t id : {kHeld, kTarget, kLoose, kKept, kKeptTarget})
            ASSERT_TRUE(IsLoaded(id)) << id;
        // Storage that already exists is left alone; the flag makes TearDown destroy it only when
        // this fixture created it.
        if (GetAssetReferenceStorage() == nullptr)
        {
            CreateAssetReferenceStorage();
            m_CreatedStorage = true;
        }
    }
    void TearDown() override
    {
        // Only objects that survive the test's collections may be listed here, since one already
        // deleted would be destroyed a second time.
        for (Object* object : m_RuntimeObjects)
            DestroyObjectInstance(object);
        if (m_CreatedStorage)
            DestroyAssetReferenceStorage();
    }

    // A scene component holding the pointer.
    Holding<LoadTestComponent>& SceneHolder(int32_t heldID)
    {
        auto* holder = MakeRuntimeObject<Holding<LoadTestComponent>>();
        holder->held.SetInstanceID(heldID);
        m_RuntimeObjects.push_back(holder);
        return *holder;
    }

    // As a member it is constructed before SetUp loads the file and destroyed after TearDown, so
    // it spans the whole life of the loaded objects.
    ScopedRegistry m_Scope;
    std::vector<Object*> m_RuntimeObjects;
    bool m_CreatedStorage = false;
};
} // namespace

TEST_F(UnloadUnusedAssetsTest, UnreferencedAssetIsUnloadedCountedAndReloadsUnderItsID)
{
    SceneHolder(kHeld);
    Object::FindByInstanceID(kKept)->SetHideFlags(kHideFlagKeepLoaded);
    // Taken after the holder exists and right before collecting, so the difference from the second
    // snapshot is just what the collection removed.
    const std::set<int32_t> before = LiveIDs();
    LogCapture log;
    CollectUnusedAssets(false);
    const std::set<int32_t> after = LiveIDs();

    // The scene's reference keeps its asset and what that asset references;
    // the keep-loaded object is a root of its own.
    for (int32_t id : {kHeld, kTarget, kKept, kKeptTarget})
        EXPECT_TRUE(IsLoaded(id)) << id;
    EXPECT_FALSE(IsLoaded(kLoose));
    std::set<int32_t> gone;
    for (int32_t id : before)
        if (after.count(id) == 0)
            gone.insert(id);
    EXPECT_EQ(gone.count(kLoose), 1u);
    // The expected counts come from the two snapshots, not from constants, so other objects alive
    // in the process do not upset the message.
    const std::string message =
        FormatString("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                     static_cast<int>(gone.size()), static_cast<int>(after.size()))
            .CStr();
    EXPECT_EQ(log.Count(message), 1u);
    bool timingLogged = false;
    // The times vary from run to run, so only the start of the entry and one fixed label are
    // compared.
    for (const std::string& entry : log.Messages())
        timingLogged |= entry.rfind("Total: ", 0) == 0 && entry.find(" ms  DeleteObjects: ") != std::string::npos;
    EXPECT_TRUE(timingLogged);

    // Dereferenced again, the asset comes back from its file under the same id.
    auto* reloaded = dynamic_cast<LoadTestThing*>(Object::FindByInstanceID(kLoose));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetInstanceID(), kLoose);
    EXPECT_EQ(reloaded->m_Value, 30);
    EXPECT_TRUE(reloaded->IsPersistent());
}

// The references inside the file do not help here: "held" points at "target", but a reference
// counts only when its owner is itself reached from a root.
TEST_F(UnloadUnusedAssetsTest, WithoutRootsEveryAssetGoes)
{
    CollectUnusedAssets(false);
    for (int32_t id : {kHeld, kTarget, kLoose, kKept, kKeptTarget})
        EXPECT_FALSE(IsLoaded(id)) << id;
}

namespace
{
// Records whether the held asset was still loaded when the list ran.
void NoteAfterUnload(const void* loadedAtCall)
{
    *static_cast<bool*>(const_cast<void*>(loadedAtCall)) = IsLoaded(kHeld);
}
} // namespace

TEST_F(UnloadUnusedAssetsTest, TheAfterUnloadListRunsOnceTheAssetsAreGone)
{
    // Starts as true so that the test also fails if the callback is never run.
    bool loadedAtCall = true;
    GetGlobalCallbacks().unusedAssetsUnloaded.Register(nullptr, &NoteAfterUnload, &loadedAtCall);
    CollectUnusedAssets(false);
    GetGlobalCallbacks().unusedAssetsUnloaded.Unregister(&NoteAfterUnload, &loadedAtCall);
    EXPECT_FALSE(loadedAtCall);
}

TEST_F(UnloadUnusedAssetsTest, ClassesWithoutReferencesAreNeverScanned)
{
    // Two keep-loaded roots that point at an asset: a texture (never scanned)
    // and an ordinary asset (scanned).
    auto* texture = MakeRuntimeObject<Holding<Texture2D>>();
    auto* thing = MakeRuntimeObject<Holding<LoadTestThing>>();
    m_RuntimeObjects = {texture, thing};
    // The texture itself survives through its flag, but its pointer is never visited, so kLoose
    // goes. The same pointer in the thing saves kTarget.
    texture->held.SetInstanceID(kLoose);
    thing->held.SetInstanceID(kTarget);
    texture->SetHideFlags(kHideFlagKeepLoaded);
    thing->SetHideFlags(kHideFlagKeepLoaded);
    CollectUnusedAssets(false);
    EXPECT_EQ(texture->remapCalls, 0);
    EXPECT_EQ(thing->remapCalls, 1);
    EXPECT_FALSE(IsLoaded(kLoose));
    EXPECT_TRUE(IsLoaded(kTarget));
}

TEST_F(UnloadUnusedAssetsTest, AssetReferenceKeepsAnAssetUntilTheLastOneIsReleased)
{
    AssetReferenceStorage& storage = *GetAssetReferenceStorage();
    AssetReference first(kLoose);
    // Copying adds a count of its own, giving kLoose two, while a reference to id 0 is not counted
    // at all.
    AssetReference second = first;
    AssetReference third(kTarget);
    AssetReference none(0);
    EXPECT_EQ(storage.GetReferenceCount(kLoose), 2);
    EXPECT_EQ(storage.GetReferenceCount(0), 0);

    CollectUnusedAssets(false);
    EXPECT_TRUE(IsLoaded(kLoose));
    EXPECT_TRUE(IsLoaded(kTarget));
    EXPECT_FALSE(IsLoaded(kHeld));
    // The count of kLoose drops from 2 to 1, and the copy alone still keeps it loaded.
    first.Release();
    CollectUnusedAssets(false);
    EXPECT_TRUE(IsLoaded(kLoose));
    // Reassigning moves the count to the new id.
    second = third;
    // The assignment took kLoose from 1 to 0 and kTarget from 1 to 2.
    EXPECT_EQ(storage.GetReferenceCount(kLoose), 0);
    EXPECT_EQ(storage.GetReferenceCount(kTarget), 2);
    CollectUnusedAssets(false);
    EXPECT_FALSE(IsLoaded(kLoose));
    EXPECT_TRUE(IsLoaded(kTarget));
}

TEST_F(UnloadUnusedAssetsTest, ScriptReachableObjectsStayWhileNoRuntimeTellsLiveness)
{
    // A managed wrapper is all a script needs to reach an object.
    static int managedStandIn = 0;
    for (bool includeScripting : {false, true})
    {
        SCOPED_TRACE(includeScripting);
        // Fetched anew in each pass: the first one unloads the object, so this lookup loads a
        // fresh instance that has no wrapper yet.
        Object* loose = Object::FindByInstanceID(kLoose);
        ASSERT_NE(loose, nullptr);
        loose->SetManagedWrapper(reinterpret_cast<ScriptingObjectPtr>(&managedStandIn));
        CollectUnusedAssets(includeScripting);
        EXPECT_EQ(IsLoaded(kLoose), includeScripting);
        // The wrapper holds only the object itself, not what it references.
        EXPECT_FALSE(IsLoaded(kKeptTarget));
    }
}

TEST_F(UnloadUnusedAssetsTest, PersistentHierarchyIsKeptThroughItsGameObject)
{
    // A prefab-like hierarchy: root game object with a transform and a child
    // whose game object holds a scanned component.
    auto* root = MakeRuntimeObject<GameObject>();
    auto* rootTransform = MakeRuntimeObject<Transform>();
    auto* child = MakeRuntimeObject<GameObject>();
    auto* childTransform = MakeRuntimeObject<Transform>();
    auto* childHolder = MakeRuntimeObject<Holding<LoadTestComponent>>();
    auto* lone = MakeRuntimeObject<GameObject>();
    root->AttachComponentSilently(*rootTransform);
    child->AttachComponentSilently(*childTransform);
    child->AttachComponentSilently(*childHolder);
    // The link is set by hand in both directions, child list and parent pointer.
    rootTransform->GetChildrenForLoading().PushBack(childTransform);
    childTransform->SetParentForLoading(rootTransform);
    childHolder->held.SetInstanceID(kLoose);
    // Marked as belonging to a file, these objects are no longer scene roots. The only way to
    // kLoose is then the chain from the scene holder: root, rootTransform, childTransform, child,
    // childHolder.
    for (Object* object : std::vector<Object*>{root, rootTransform, child, childTransform, childHolder, lone})
        object->SetBelongsToFile(true);
    SceneHolder(root->GetInstanceID());
    const int32_t loneID = lone->GetInstanceID();

    CollectUnusedAssets(false);
    for (Object* object : std::vector<Object*>{root, rootTransform, child, childTransform, childHolder})
        EXPECT_TRUE(IsLoaded(object->GetInstanceID())) << object->GetTypeName();
    EXPECT_TRUE(IsLoaded(kLoose));
    EXPECT_FALSE(IsLoaded(loneID));
    DestroyObjectHierarchy(*root);
}

TEST_F(UnloadUnusedAssetsTest, LargeCollectionsDeleteInBatches)
{
    // Ids are kept instead of pointers because all 600 objects are expected to be deleted.
    std::vector<int32_t> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(MakeRuntimeObject<LoadTestThing>()->GetInstanceID());
    CollectUnusedAssets(false);
    for (int32_t id : ids)
        ASSERT_FALSE(IsLoaded(id)) << id;
}

namespace
{
// The id travels inside the user-data pointer itself. Looking it up loads the asset if it is not
// in memory, which is what must not happen during marking.
void LoadWhileMarking(const void* id, UnusedAssetMarker&)
{
    Object::FindByInstanceID(static_cast<int32_t>(reinterpret_cast<intptr_t>(id)));
}
} // namespace

TEST_F(UnloadUnusedAssetsTest, LoadingDuringMarkingIsReportedAndTheLoadedObjectKept)
{
    // Unloads kLoose first; otherwise the callback would find it in memory and nothing would be
    // loaded.
    CollectUnusedAssets(false);
    ASSERT_FALSE(IsLoaded(kLoose));
    const void* id = reinterpret_cast<const void*>(static_cast<intptr_t>(kLoose));
    GetGlobalCallbacks().unusedAssetRoots.Register(nullptr, &LoadWhileMarking, id);
    LogCapture log;
    CollectUnusedAssets(false);
    GetGlobalCallbacks().unusedAssetRoots.Unregister(&LoadWhileMarking, id);
    EXPECT_EQ(log.Count("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                        "crashes."),
              1u);
    EXPECT_TRUE(IsLoaded(kLoose));
}

TEST_F(UnloadUnusedAssetsTest, GlobalManagersAreKeptScenesManagersAreLeftToTheirScenes)
{
    // Slots 0 to 24 are kept by the collector; the per-scene slots from 25
    // on are the scene manager's to mark.
    for (auto [slot, kept] : std::vector<std::pair<int, bool>>{{0, true}, {24, true}, {25, false}})
    {
        SCOPED_TRACE(slot);
        Object* previous = GlobalManagerSlots::GetManager(slot);
        auto* manager = MakeRuntimeObject<Holding<LoadTestManager>>();
        manager->held.SetInstanceID(kLoose);
        // Read now because the manager in slot 25 is deleted by the collection.
        const int32_t id = manager->GetInstanceID();
        GlobalManagerSlots::SetManager(slot, manager);
        CollectUnusedAssets(false);
        EXPECT_EQ(IsLoaded(id), kept);
        EXPECT_EQ(IsLoaded(kLoose), kept);
        // A kept manager must be destroyed by hand, while the one in slot 25 is already gone.
        // Either way the slot gets its previous pointer back and is not left with a dangling one.
        if (kept)
            DestroyObjectInstance(manager);
        GlobalManagerSlots::SetManager(slot, previous);
        // Loads kLoose again if this pass unloaded it, so a following pass starts with it in
        // memory.
        Object::FindByInstanceID(kLoose);
    }
}

// The exception concerns behaviours: the LoadTestComponent made by SceneHolder has no game object
// either, yet serves as a root in other tests.
TEST_F(UnloadUnusedAssetsTest, SceneComponentsAreRootsExceptBehavioursWithoutAGameObject)
{
    auto* attached = MakeRuntimeObject<Holding<MonoBehaviour>>();
    auto* detached = MakeRuntimeObject<Holding<MonoBehaviour>>();
    auto* gameObject = MakeRuntimeObject<GameObject>();
    gameObject->AttachComponentSilently(*attached);
    attached->held.SetInstanceID(kTarget);
    detached->held.SetInstanceID(kLoose);
    const int32_t detachedID = detached->GetInstanceID();
    CollectUnusedAssets(false);
    EXPECT_TRUE(IsLoaded(attached->GetInstanceID()));
    EXPECT_TRUE(IsLoaded(kTarget));
    EXPECT_FALSE(IsLoaded(detachedID));
    EXPECT_FALSE(IsLoaded(kLoose));
    // Destroys the attached behaviour along with its game object; the detached one was already
    // collected.
    DestroyObjectHierarchy(*gameObject);
}
