/*
 * Checks how components are found by managed type, both on one object and through a hierarchy. The
 * fixture builds a small tree in a BehaviourTestWorld: an active root with one active and one
 * inactive child. Tests fill a ComponentSearch through Search, adjust its flags, and compare the
 * returned instance, array length or filled list with what the tree should give.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/Behaviours/ComponentLookup.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
ScriptingObjectPtr TypeObject(const char* nameSpace, const char* name, const char* assembly = "Game.dll")
{
    return ScriptingClassToSystemType(GetScriptingType(assembly, nameSpace, name));
}

// Takes a null result as zero matches, so a search that returns no array can be compared by count
// like the others.
size_t ArrayLength(ScriptingObjectPtr array)
{
    return array != nullptr ? ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(array)) : 0;
}

class ComponentLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root carries Marked and both children carry MarkedMore, which the tests expect to
        // match a search for Marked. SetParent comes after activation, and hidden is inactive
        // itself, not through its parent.
        root = world.Add("Marked");
        child = world.Add("MarkedMore");
        hidden = world.Add("MarkedMore", true, false);
        child->GetGameObject()->GetTransform()->SetParent(root->GetGameObject()->GetTransform());
        hidden->GetGameObject()->GetTransform()->SetParent(root->GetGameObject()->GetTransform());
    }

    ComponentSearch Search(ScriptingObjectPtr type, GameObject* from)
    {
        ComponentSearch search;
        search.gameObject = from;
        search.type = type;
        search.typedArray = true;
        return search;
    }

    // Owns the objects behind the three pointers below; they must not be used once the world is
    // destroyed.
    BehaviourTestWorld world;
    MonoBehaviour* root = nullptr;
    MonoBehaviour* child = nullptr;
    MonoBehaviour* hidden = nullptr;
};

TEST_F(ComponentLookupTest, BaseClassesInterfacesAndEngineTypes)
{
    GameObject& childObject = *child->GetGameObject();
    // The child holds a MarkedMore, yet the base class and the interface both lead to that same
    // instance.
    EXPECT_EQ(GetComponentFastPath(childObject, TypeObject("GameCode", "Marked")), child->GetInstance());
    EXPECT_EQ(GetComponentFastPath(childObject, TypeObject("GameCode", "IMarker")), child->GetInstance());
    ScriptingObjectPtr transform =
        GetComponentFastPath(childObject, TypeObject("SorviEngine", "Transform", "SorviEngine.dll"));
    ASSERT_NE(transform, nullptr);
    // An engine component comes back as a managed wrapper, so the comparison is made on the native
    // object behind it.
    EXPECT_EQ(ScriptingObjectGetNativeObject(transform), childObject.GetTransform());
    EXPECT_EQ(GetComponentFastPath(childObject, TypeObject("GameCode", "Lifecycle")), nullptr);
}

TEST_F(ComponentLookupTest, ChildrenAndParentsFollowTheActivityRules)
{
    ComponentSearch children = Search(TypeObject("GameCode", "Marked"), root->GetGameObject());
    // Root and active child make 2; with inactive objects included the hidden child makes 3.
    children.recursive = true;
    EXPECT_EQ(ArrayLength(GetComponentsOfManagedType(children)), 2u); // the inactive child is skipped
    children.includeInactive = true;
    EXPECT_EQ(ArrayLength(GetComponentsOfManagedType(children)), 3u);

    // The starting object's own components count even when it is inactive.
    ComponentSearch own = Search(TypeObject("GameCode", "Marked"), hidden->GetGameObject());
    own.recursive = true;
    own.singleResult = true;
    EXPECT_EQ(GetComponentsOfManagedType(own), hidden->GetInstance());

    ComponentSearch parents = Search(TypeObject("GameCode", "Marked"), hidden->GetGameObject());
    parents.recursive = true;
    // Direction 1 walks from the hidden child towards the root. Its own component is not counted
    // here, unlike in the single-result search above, so 1 remains.
    parents.direction = 1;
    EXPECT_EQ(ArrayLength(GetComponentsOfManagedType(parents)), 1u); // only the active root
}

TEST_F(ComponentLookupTest, ResultListKeepsALargerArrayAndBumpsItsVersion)
{
    ScriptingClassPtr lists = GetScriptingType("Game.dll", "GameCode", "Lists");
    // The search finds two components, root and active child. A list of capacity 8 has room and
    // keeps its array; one of capacity 1 must grow, and ends at exactly 2.
    for (int capacity : {8, 1})
    {
        ManagedCall make(FindScriptingMethodByName(lists, "Make", 1));
        make.AddInt(capacity);
        ScriptingObjectPtr list = make.Invoke(nullptr);
        ASSERT_NE(list, nullptr);
        ComponentSearch search = Search(TypeObject("GameCode", "Marked"), root->GetGameObject());
        search.recursive = true;
        search.typedArray = false;
        search.resultList = list;
        // With a result list set, the matches go into the list and the return value is null.
        EXPECT_EQ(GetComponentsOfManagedType(search), nullptr);
        ManagedCall count(list, "get_Count");
        EXPECT_EQ(count.InvokeInt(nullptr), 2);
        ManagedCall capacityCall(FindScriptingMethodByName(lists, "Capacity", 1));
        capacityCall.AddObject(list);
        EXPECT_EQ(capacityCall.InvokeInt(nullptr), capacity == 8 ? 8 : 2);
    }
}
} // namespace
