// The component and children lists of game objects and transforms that a
// whole-file load made: they take their storage from the load's object
// blocks, and must grow, shrink, outlive the load and go with their objects
// as lists of the heap do.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/SystemHeapBlocks.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Lifetime/ObjectLoadBlocks.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Scenes/Tests/SceneTestSupport.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

namespace
{
// Enough game objects that the load carves them from blocks.
constexpr int kRoots = 40;
// The tests spell out the children 0 to 8 in their expected lists and name child 8 directly, so a
// change here means changing those too. With 40 roots of nine children the file holds 400 game
// objects.
constexpr int kChildren = 9;

std::string RootName(int root)
{
    return "Root" + std::to_string(root);
}
std::string ChildName(int root, int child)
{
    return "Child" + std::to_string(root) + "_" + std::to_string(child);
}

// Children are added in index order, and the tests count on the load giving them back in that
// order. The reference to the root is used again after further objects were added, so the builder
// must not move the game objects it has made.
void AddHierarchy(SceneFileBuilder& scene)
{
    for (int r = 0; r < kRoots; ++r)
    {
        GameObject& root = scene.AddGameObject(RootName(r).c_str());
        for (int c = 0; c < kChildren; ++c)
            scene.AddGameObject(ChildName(r, c).c_str(), &root);
    }
}

// Goes through the transform's children list and from there to the game objects, so a comparison
// checks the sibling order and also that the entries still lead to live objects.
std::vector<std::string> ChildNames(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (const Transform* child : gameObject.GetTransform()->GetChildren())
        names.emplace_back(child->GetGameObject()->GetName());
    return names;
}

std::vector<std::string> LoadedChildNames(int root, std::initializer_list<int> children)
{
    std::vector<std::string> names;
    for (int child : children)
        names.push_back(ChildName(root, child));
    return names;
}

void RemoveComponent(GameObject& gameObject, const TypeDescriptor* type)
{
    Component* component = gameObject.FindComponentOfType(type);
    ASSERT_NE(component, nullptr);
    // Detaching comes first, so that the game object's list holds no pointer to the component when
    // it is destroyed.
    gameObject.DetachComponentAt(static_cast<size_t>(gameObject.GetComponentIndex(component)));
    DestroyObjectInstance(component);
}

class LoadedHierarchyTest : public SceneTestBase
{
protected:
    SceneRecord* LoadAndDrain(const char* name)
    {
        AsyncOperation* operation = Scenes().LoadSceneAsync(name, -1, false, false);
        EXPECT_NE(operation, nullptr);
        // The EXPECT above records the failure without leaving the function, which returns a value
        // and so cannot use ASSERT; this return keeps the Release below from a null pointer.
        if (operation == nullptr)
            return nullptr;
        Drain();
        operation->Release();
        return Scenes().GetSceneByName(name);
    }

    // A missing game object ends the test with its name.
    static GameObject& Find(const std::string& name)
    {
        GameObject* gameObject = FindGameObject(name.c_str());
        // GoogleTest's ASSERT macros need a function that returns void, so a missing object is
        // reported by an exception, which the framework turns into a failure of the running test.
        if (gameObject == nullptr)
            throw std::runtime_error("no game object " + name);
        return *gameObject;
    }
};
} // namespace

TEST_F(LoadedHierarchyTest, ListsOfALoadedSceneGrowShrinkAndGoWithTheirObjects)
{
    AddBuildScene("Assets/Big.sorvi");
    AddBuildScene("Assets/Next.sorvi");
    SceneFileBuilder big;
    AddHierarchy(big);
    WriteBuildSceneFiles(0, big);
    SceneFileBuilder next;
    next.AddGameObject("NextRoot");
    WriteBuildSceneFiles(1, next);
    ASSERT_NE(LoadAndDrain("Big"), nullptr);

    GameObject& root0 = Find(RootName(0));
    // Outside the sanitizer's builds the lists lie in the load's blocks.
    const bool carved = !IsServedOnSystemHeap(root0.GetMemoryLabel());
    // Compared with the flag rather than with true, so that the same checks hold in both kinds of
    // build: carved objects carry the block bit and their lists do not own their storage, heap
    // objects the other way round.
    EXPECT_EQ((root0.GetFlags() & Object::kLoadBlockBit) != 0, carved);
    EXPECT_EQ(root0.GetTransform()->GetChildren().OwnsStorage(), !carved);
    EXPECT_EQ(root0.GetComponentList().OwnsStorage(), !carved);

    // A child added to a full list; children moved away and back; a child
    // destroyed; a whole loaded hierarchy destroyed.
    GameObject* added = MakeGameObject("Added", &root0);
    GameObject& root1 = Find(RootName(1));
    GameObject& moved = Find(ChildName(1, 0));
    // Root 1 traced: children 0 to 8 lose 0 and 8, which leaves 1 to 7; child 0 comes back at the
    // end; child 4 then moves to the front. That gives 4, 1, 2, 3, 5, 6, 7, 0, and child 8 stays a
    // root of the scene.
    ASSERT_TRUE(moved.GetTransform()->SetParent(nullptr, false));
    ASSERT_TRUE(Find(ChildName(1, 8)).GetTransform()->SetParent(nullptr, false));
    ASSERT_TRUE(moved.GetTransform()->SetParent(root1.GetTransform(), false));
    Find(ChildName(1, 4)).GetTransform()->SetSiblingIndex(0);
    DestroyObjectHierarchy(Find(ChildName(2, 3)));
    DestroyObjectHierarchy(Find(RootName(3)));
    // Components added to and removed from loaded game objects.
    GameObject& listening = Find(ChildName(4, 0));
    ASSERT_NE(AddComponentUnchecked(listening, TypeOf<LevelLoadedListener>()), nullptr);
    GameObject& shrunk = Find(ChildName(4, 1));
    ASSERT_NE(AddComponentUnchecked(shrunk, TypeOf<LevelLoadedListener>()), nullptr);
    RemoveComponent(shrunk, TypeOf<LevelLoadedListener>());

    std::vector<std::string> expected0 = LoadedChildNames(0, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    expected0.push_back("Added");
    EXPECT_EQ(ChildNames(root0), expected0);
    EXPECT_EQ(added->GetTransform()->GetParent(), root0.GetTransform());
    EXPECT_EQ(ChildNames(root1), LoadedChildNames(1, {4, 1, 2, 3, 5, 6, 7, 0}));
    EXPECT_EQ(ChildNames(Find(RootName(2))), LoadedChildNames(2, {0, 1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(FindGameObject(RootName(3).c_str()), nullptr);
    EXPECT_EQ(FindGameObject(ChildName(3, 5).c_str()), nullptr);
    EXPECT_EQ(listening.GetComponentCount(), 2u);
    EXPECT_EQ(listening.GetComponentAtIndex(0), listening.GetTransform());
    EXPECT_NE(listening.FindComponent<LevelLoadedListener>(), nullptr);
    EXPECT_EQ(shrunk.GetComponentCount(), 1u);
    EXPECT_EQ(shrunk.GetTransform()->GetGameObject(), &shrunk);

    // One loaded game object survives the scene's unload: its lists (from a
    // block whose other objects all go) keep working until it is destroyed.
    GameObject& survivor = Find(RootName(5));
    ASSERT_TRUE(Scenes().DontDestroyOnLoad(&survivor));
    // The ids are read before the next load, because the added object goes with its scene and its
    // pointer must not be followed afterwards.
    const int32_t survivorID = survivor.GetInstanceID();
    const int32_t addedID = added->GetInstanceID();
    ASSERT_NE(LoadAndDrain("Next"), nullptr);
    EXPECT_EQ(FindGameObject(RootName(0).c_str()), nullptr);
    EXPECT_EQ(FindInstanceIDInMap(addedID), nullptr);
    // This child was made a root earlier, so it goes with the scene and not through Root1.
    EXPECT_EQ(FindGameObject(ChildName(1, 8).c_str()), nullptr);
    ASSERT_EQ(FindInstanceIDInMap(survivorID), &survivor);
    EXPECT_EQ(ChildNames(survivor), LoadedChildNames(5, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    MakeGameObject("AddedAfterUnload", &survivor);
    DestroyObjectHierarchy(Find(ChildName(5, 0)));
    ASSERT_NE(AddComponentUnchecked(survivor, TypeOf<LevelLoadedListener>()), nullptr);
    std::vector<std::string> expected5 = LoadedChildNames(5, {1, 2, 3, 4, 5, 6, 7, 8});
    expected5.push_back("AddedAfterUnload");
    EXPECT_EQ(ChildNames(survivor), expected5);
    EXPECT_EQ(survivor.GetComponentCount(), 2u);
    DestroyObjectHierarchy(survivor);
    EXPECT_EQ(FindGameObject(ChildName(5, 3).c_str()), nullptr);
}

// Loads the file through the loader itself, without a scene, so the test destroys the loaded
// objects by hand. The number of live blocks is compared at four points: after the load, after the
// lists changed, with one hierarchy and one detached child left, and at the end.
TEST_F(LoadedHierarchyTest, ALoadsBlocksGoWithTheirLastObjectWhateverTheirListsDid)
{
    SceneFileBuilder builder;
    AddHierarchy(builder);
    const String path(builder.Write("loaded/hierarchy.assets").c_str());
    ObjectLoader& loader = GetObjectLoader();
    // Taken before the load, so that blocks already alive from elsewhere do not disturb the
    // comparisons.
    const size_t blocksBefore = ObjectLoadBlocks::CountLiveBlocks();
    DynamicArray<int64_t> pathIDs(kMemTest);
    DynamicArray<int32_t> ids(kMemTest);
    LoadProgress progress;
    ASSERT_EQ(loader.LoadFileCompletely(path, pathIDs, ids, -1, false, progress), 0);
    loader.IntegratePendingObjects();
    std::vector<GameObject*> roots;
    // Ids of other types cast to null and drop out, and so do the 360 children, which have a
    // parent; the 40 roots remain.
    for (int32_t id : ids)
        if (GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(id)))
            if (gameObject->GetTransform()->GetParent() == nullptr)
                roots.push_back(gameObject);
    ASSERT_EQ(roots.size(), static_cast<size_t>(kRoots));
    // Copied because it is still needed at the end, when roots[0] has been destroyed.
    const MemoryLabel label = roots[0]->GetMemoryLabel();
    const size_t blocksAfterLoad = ObjectLoadBlocks::CountLiveBlocks();
    EXPECT_EQ(blocksAfterLoad > blocksBefore, !IsServedOnSystemHeap(label));

    // Lists grown and shrunk after the load: the blocks stay as they were.
    MakeGameObject("Added", roots[0]);
    ASSERT_NE(AddComponentUnchecked(*roots[1], TypeOf<LevelLoadedListener>()), nullptr);
    RemoveComponent(*roots[1], TypeOf<LevelLoadedListener>());
    roots[2]->GetTransform()->GetChild(0)->SetParent(roots[3]->GetTransform(), false);
    // This child leaves its hierarchy and is not in roots, so the loop below passes it by; it
    // needs its own destroy call at the end.
    GameObject* newRoot = roots[4]->GetTransform()->GetChild(0)->GetGameObject();
    newRoot->GetTransform()->SetParent(nullptr, false);
    EXPECT_EQ(ObjectLoadBlocks::CountLiveBlocks(), blocksAfterLoad);
    // Every hierarchy but the last goes; the last keeps its block and lists.
    for (size_t i = 0; i + 1 < roots.size(); ++i)
        DestroyObjectHierarchy(*roots[i]);
    GameObject* last = roots.back();
    EXPECT_EQ(ObjectLoadBlocks::CountLiveBlocks() > blocksBefore, !IsServedOnSystemHeap(label));
    MakeGameObject("AddedLast", last);
    EXPECT_EQ(last->GetTransform()->GetChildrenCount(), static_cast<size_t>(kChildren) + 1);
    EXPECT_EQ(last->GetTransform()->GetChild(0)->GetParent(), last->GetTransform());
    DestroyObjectHierarchy(*last);
    DestroyObjectHierarchy(*newRoot);
    for (int32_t id : ids)
        EXPECT_EQ(FindInstanceIDInMap(id), nullptr);
    EXPECT_EQ(ObjectLoadBlocks::CountLiveBlocks(), blocksBefore);
    EXPECT_TRUE(GetMemorySystem()->GetAllocatorForLabel(label)->ValidatePools());
}
