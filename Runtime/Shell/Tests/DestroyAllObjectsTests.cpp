#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Objects/DestroyAllObjects.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Tests/GameObjectUtilityTestSupport.h"

using namespace GameObjectTestSupport;

namespace
{
struct Ids
{
    int32_t root, child, keptRoot, asset, keptAsset, buildSettings, playerSettings;
};
Ids s_Ids;
std::vector<bool> s_Before, s_After;

bool Alive(int32_t id)
{
    return FindInstanceIDInMap(id) != nullptr;
}

void RecordBefore()
{
    s_Before = {Alive(s_Ids.root), Alive(s_Ids.child), Alive(s_Ids.asset)};
}

// After the first deletion pass: plain objects are gone, those kept by hide
// flag 4 and the managers not yet.
void RecordAfter()
{
    s_After = {Alive(s_Ids.root),      Alive(s_Ids.child),         Alive(s_Ids.keptRoot),      Alive(s_Ids.asset),
               Alive(s_Ids.keptAsset), Alive(s_Ids.buildSettings), Alive(s_Ids.playerSettings)};
}

TEST(DestroyAllObjectsTest, ScenesGoFirstThenObjectsThenManagersThenTheRest)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child", root);
    GameObject* keptRoot = MakeGameObject("Kept");
    keptRoot->SetHideFlags(4);
    TextAsset* asset = Object::Produce<TextAsset>();
    TextAsset* keptAsset = Object::Produce<TextAsset>();
    keptAsset->SetHideFlags(4);
    BuildSettings* buildSettings = Object::Produce<BuildSettings>();
    PlayerSettings* playerSettings = Object::Produce<PlayerSettings>();
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, buildSettings);
    GlobalManagerSlots::SetManager(kPlayerSettingsSlot, playerSettings);
    s_Ids = {root->GetInstanceID(),          child->GetInstanceID(),     keptRoot->GetInstanceID(),
             asset->GetInstanceID(),         keptAsset->GetInstanceID(), buildSettings->GetInstanceID(),
             playerSettings->GetInstanceID()};

    GetBeforeDestroyAllObjectsCallbacks().Register(&RecordBefore);
    GetAfterDestroyAllObjectsCallbacks().Register(&RecordAfter);
    DestroyAllObjects();
    GetBeforeDestroyAllObjectsCallbacks().Unregister(&RecordBefore);
    GetAfterDestroyAllObjectsCallbacks().Unregister(&RecordAfter);

    EXPECT_EQ(s_Before, (std::vector<bool>{true, true, true}));
    // The hidden root went with the second scene pass, whatever its flags.
    EXPECT_EQ(s_After, (std::vector<bool>{false, false, false, false, true, true, true}));
    for (int32_t id : {s_Ids.keptAsset, s_Ids.buildSettings, s_Ids.playerSettings})
        EXPECT_FALSE(Alive(id));
    EXPECT_EQ(GlobalManagerSlots::GetManager(kBuildSettingsSlot), nullptr);
    EXPECT_EQ(GlobalManagerSlots::GetManager(kPlayerSettingsSlot), nullptr);
    DynamicArray<int32_t> left(kMemTempAlloc);
    FindAllDerivedInstanceIDs(TypeOf<Object>(), left);
    EXPECT_TRUE(left.Empty());
}

// A persistent game object is not destroyed with the scenes, and goes in the
// deletions after its components, whatever the order of their instance ids:
// a component's last call still reaches its game object.
TEST(DestroyAllObjectsTest, ComponentsOfPersistentGameObjectsGoBeforeTheirGameObject)
{
    // Made in both orders, so one pair has its game object first in the
    // instance id order and one its component.
    int32_t gameObjectIds[2] = {};
    bool reached[2] = {false, false};
    for (int i = 0; i < 2; ++i)
    {
        HookComponent* early = i == 0 ? Object::Produce<HookComponent>() : nullptr;
        GameObject* persistent = MakeGameObject("Loaded");
        persistent->SetBelongsToFile(true);
        HookComponent* hook = early != nullptr ? early : Object::Produce<HookComponent>();
        persistent->AttachComponent(*hook);
        gameObjectIds[i] = persistent->GetInstanceID();
        hook->onDestroy = [&, i](HookComponent&) { reached[i] = IsAlive(gameObjectIds[i]); };
    }
    DestroyAllObjects();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(reached[i]) << i;
        EXPECT_FALSE(IsAlive(gameObjectIds[i]));
    }
}

// A component deleted after its siblings (as an audio source made after its
// transform) walks a list holding only live ones, whatever order the
// deletions take: one hook is made before the game object and its transform
// (a higher instance id: the ids of objects made at run time count down) and
// one after, so one of them goes after the transform.
TEST(DestroyAllObjectsTest, LaterComponentsSeeNoDeletedSibling)
{
    HookComponent* first = Object::Produce<HookComponent>();
    GameObject* persistent = MakeGameObject("Loaded");
    persistent->SetBelongsToFile(true);
    HookComponent* last = Object::Produce<HookComponent>();
    persistent->AttachComponent(*first);
    persistent->AttachComponent(*last);
    const Component* transform = persistent->GetTransform();
    ASSERT_GT(first->GetInstanceID(), transform->GetInstanceID());
    ASSERT_LT(last->GetInstanceID(), transform->GetInstanceID());
    // The siblings by instance id, read while all are alive.
    const std::vector<std::pair<const Component*, int32_t>> known = {
        {transform, transform->GetInstanceID()}, {first, first->GetInstanceID()}, {last, last->GetInstanceID()}};
    std::vector<bool> live;
    auto walk = [&](HookComponent& self)
    {
        for (size_t i = 0; i < self.GetGameObject()->GetComponentCount(); ++i)
        {
            const Component* sibling = self.GetGameObject()->GetComponentAtIndex(i);
            bool alive = sibling == &self;
            for (const auto& [component, id] : known)
                alive = alive || (component == sibling && FindInstanceIDInMap(id) == sibling);
            live.push_back(alive);
        }
    };
    first->onDestroy = walk;
    last->onDestroy = walk;
    DestroyAllObjects();
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(std::count(live.begin(), live.end(), false), 0);
}

// An engine object that refuses high-level destruction (the renderers'
// identity transform carries flags 125) goes at shut-down without the
// refusal's error.
TEST(DestroyAllObjectsTest, ObjectsThatRefuseDestructionGoQuietly)
{
    GameObject* guarded = MakeGameObject("Guarded");
    guarded->SetHideFlags(125);
    const int32_t id = guarded->GetInstanceID();
    LogEntryCapture log;
    DestroyAllObjects();
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(log.Count(), 0u) << (log.Count() != 0 ? log.Messages()[0] : std::string());
}
} // namespace
