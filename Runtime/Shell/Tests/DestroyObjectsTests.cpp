/*
 * Checks DestroyObjectChecked, which either destroys the component, game object or plain object it
 * is given or refuses and logs why. The tests build small hierarchies with Root and the support
 * helpers and hang callbacks on hook components, so that further destroy calls can be made in the
 * middle of a deactivation or a removal. The outcome is then read from whether an instance ID is
 * still alive, from the component count and from the captured log. IDs are fetched before the
 * destroy call, because the pointers may not be used after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"
#include "Runtime/Shell/Tests/GameObjectUtilityTestSupport.h"

using namespace GameObjectTestSupport;

namespace
{
// Expected when an object is destroyed again from the removal notice that its own destruction
// sends, for a script as well as for a whole game object.
const char* const kMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

// Without the deletion thread a batch is deleted at once, on this thread.
class DestroyObjectsTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running. The bodies look at IsAlive right
    // after a destroy call, which tells nothing if another thread does the deleting later.
    void SetUp() override { ASSERT_FALSE(IsBatchDeleteThreadRunning()); }
    void TearDown() override
    {
        // Goes by ID because a test may already have destroyed its root. The lookup then finds
        // nothing and the entry is skipped, where a stored pointer would dangle.
        for (int32_t id : m_Roots)
            if (GameObject* root = ObjectCast<GameObject>(Object::FindByInstanceID(id)))
                DestroyGameObjectHierarchy(*root);
    }

    // Makes a game object without a parent and registers it for TearDown. Children made below it
    // need no entry, as the whole hierarchy is destroyed with the root.
    GameObject* Root(const char* name, bool active = true)
    {
        GameObject* gameObject = MakeGameObject(name, nullptr, active);
        m_Roots.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // Lives as long as the fixture, so an expectation of no messages covers the set-up steps of a
    // test too.
    LogCapture m_Log;
    std::vector<int32_t> m_Roots;
};

TEST_F(DestroyObjectsTest, AComponentIsDeactivatedToldRemovedAndDestroyed)
{
    GameObject* box = Root("Box");
    HookComponent* hook = AttachNew<HookComponent>(*box);
    const int32_t id = hook->GetInstanceID();
    // Starts at a value other than the expected 1, so the test also fails if the callback never
    // runs.
    int indexWhenTold = -2;
    hook->onRemove = [&](HookComponent& self) { indexWhenTold = box->GetComponentIndex(&self); };

    DestroyObjectChecked(hook, false);

    EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(indexWhenTold, 1); // told while still attached
    // The one left is the Transform at index 0, which is also why the hook had index 1.
    EXPECT_EQ(box->GetComponentCount(), 1u);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(DestroyObjectsTest, ADetachedComponentOrAPlainObjectIsDestroyedAtOnce)
{
    HookComponent* loose = Object::Produce<HookComponent>();
    const int32_t looseID = loose->GetInstanceID();
    bool told = false;
    // The removal notice is sent even though no game object holds the component.
    loose->onRemove = [&](HookComponent&) { told = true; };
    DestroyObjectChecked(loose, false);
    EXPECT_TRUE(told);
    EXPECT_FALSE(IsAlive(looseID));

    TextAsset* text = Object::Produce<TextAsset>();
    const int32_t textID = text->GetInstanceID();
    DestroyObjectChecked(text, false);
    EXPECT_FALSE(IsAlive(textID));
    // Null is accepted and ignored without a message.
    DestroyObjectChecked(nullptr, false);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(DestroyObjectsTest, AComponentOfAnInactiveGameObjectIsNotDeactivated)
{
    // The hook is attached to an inactive game object, so there is no active state to leave: it is
    // removed without a deactivation callback. The second half repeats the call on an active game
    // object as the counterpart.
    GameObject* box = Root("Box", false);
    HookComponent* hook = AttachNew<HookComponent>(*box);
    bool deactivated = false;
    hook->onDeactivate = [&](HookComponent&) { deactivated = true; };
    DestroyObjectChecked(hook, false);
    EXPECT_FALSE(deactivated);
    EXPECT_EQ(box->GetComponentCount(), 1u);

    GameObject* active = Root("Active");
    HookComponent* second = AttachNew<HookComponent>(*active);
    std::vector<DeactivateMode> modes;
    // The list is copied out during the callback, because the component that owns it is gone when
    // the destroy call returns.
    second->onDeactivate = [&](HookComponent& self) { modes = self.deactivations; };
    DestroyObjectChecked(second, false);
    // The braces make a list with the single element 1: one deactivation, with mode 1.
    EXPECT_EQ(modes, std::vector<DeactivateMode>{1});
}

// Two destroy calls are nested here, the inner one made from the deactivation that the outer one
// causes. Together they must remove the component just once and log nothing, so the outer call has
// to cope with an object that may be gone when the callback returns.
TEST_F(DestroyObjectsTest, AComponentDestroyedDuringItsOwnDeactivationIsDestroyedOnce)
{
    GameObject* box = Root("Box");
    HookComponent* hook = AttachNew<HookComponent>(*box);
    const int32_t id = hook->GetInstanceID();
    hook->onDeactivate = [](HookComponent& self)
    {
        // Taken off before the nested call, so that a further deactivation cannot come back here
        // and recurse.
        self.onDeactivate = nullptr;
        DestroyObjectChecked(&self, false);
    };
    DestroyObjectChecked(hook, false);
    EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(box->GetComponentCount(), 1u);
    EXPECT_TRUE(m_Log.Messages().empty());
}

// Unlike a nested call during deactivation, one made from the removal notice comes when the
// destruction is already under way. It is refused with one message, and the outer call still
// finishes its work.
TEST_F(DestroyObjectsTest, AScriptDestroyingItselfWhileBeingRemovedIsRefusedOnce)
{
    GameObject* hero = Root("Hero");
    HookBehaviour* script = AttachNew<HookBehaviour>(*hero);
    const int32_t id = script->GetInstanceID();
    script->onRemove = [](HookBehaviour& self) { DestroyObjectChecked(&self, false); };
    DestroyObjectChecked(script, false);
    EXPECT_EQ(m_Log.Count(kMultipleTimes), 1u);
    EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(hero->GetComponentCount(), 1u);
}

// Each case brings about one state in which destroying is refused, tries it, and undoes the state
// again. The loop then checks that the component is as it was before.
TEST_F(DestroyObjectsTest, ComponentRefusalsLeaveTheComponentAttached)
{
    struct Case
    {
        const char* name;
        std::function<void(GameObject&, Component&)> act;
        std::string message;
    };
    const Case cases[] = {
        {"callback context",
         [](GameObject&, Component& component)
         {
             // The value 1 in the activity flags is what brings on this refusal. The earlier flags
             // are put back at once, or the following cases would be refused for this reason
             // instead of their own.
             const int previous = SetObjectActivityFlags(GetObjectActivityFlags() | 1);
             DestroyObjectChecked(&component, false);
             SetObjectActivityFlags(previous);
         },
         "Destroying components immediately is not permitted during physics trigger/contact, animation event "
         "callbacks or OnValidate. You must use Destroy instead."},
        {"game object being deactivated",
         [](GameObject& gameObject, Component& component)
         {
             // The destroy call has to come from within SetActive(false), so a second component
             // makes it from its deactivation callback while the game object is still changing
             // state.
             HookComponent* trigger = AttachNew<HookComponent>(gameObject);
             trigger->onDeactivate = [&component](HookComponent&) { DestroyObjectChecked(&component, false); };
             gameObject.SetActive(false);
             // Taken off so that no later deactivation reaches through the captured reference.
             trigger->onDeactivate = nullptr;
         },
         "Cannot destroy Component while GameObject is being activated or deactivated."},
        {"forbidding hide flags",
         [](GameObject&, Component& component)
         {
             // The message quotes "Box", the name of the game object, although the component is
             // what was passed.
             component.SetHideFlags(64);
             DestroyObjectChecked(&component, false);
             component.SetHideFlags(0);
         },
         "Destroying object \"Box\" is not allowed at this time."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* box = Root("Box");
        HookComponent* hook = AttachNew<HookComponent>(*box);
        // A fresh capture for each case keeps the expected count at 1, whatever was logged before.
        LogCapture log;
        c.act(*box, *hook);
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_GE(box->GetComponentIndex(hook), 1);
        EXPECT_TRUE(IsAlive(hook->GetInstanceID()));
        // The refusal comes before the removal notice, so the component never hears of the
        // attempt.
        EXPECT_EQ(hook->removeNotices, 0);
    }
}

TEST_F(DestroyObjectsTest, TransformsAreNotDestroyedOnTheirOwn)
{
    GameObject* box = Root("Box");
    LogCapture log;
    // Passing true skips the component rules, yet the Transform is still refused.
    DestroyObjectChecked(box->GetTransform(), true);
    EXPECT_EQ(log.Count("Can't destroy Transform component of 'Box'. If you want to destroy the game object, please "
                        "call 'Destroy' on the game object instead. Destroying the Transform component is not "
                        "allowed."),
              1u);

    // Built by hand because it needs a RectTransform as its transform. It therefore also has to be
    // registered for TearDown by hand.
    GameObject* panel = Object::Produce<GameObject>();
    panel->SetName("Panel");
    panel->AttachComponent(*Object::Produce<RectTransform>());
    m_Roots.push_back(panel->GetInstanceID());
    DestroyObjectChecked(panel->GetTransform(), false);
    EXPECT_EQ(log.Count("Can't destroy RectTransform component of 'Panel'. If you want to destroy the game object, "
                        "please call 'Destroy' on the game object instead. Destroying the RectTransform component "
                        "is not allowed."),
              1u);
    EXPECT_NE(box->GetTransform(), nullptr);
    EXPECT_NE(panel->GetTransform(), nullptr);
}

TEST_F(DestroyObjectsTest, TheComponentRulesGuardARemovalUnlessTheCheckIsSkipped)
{
    GameObject* box = Root("Box");
    String error;
    ASSERT_NE(AddComponentByName(*box, "HingeJoint", &error), nullptr) << error.CStr();
    // The test never adds a Rigidbody itself: adding the HingeJoint brought it along, since the
    // joint depends on it.
    Component* body = box->FindComponentOfType(GetTypeRegistry()->FindByName("Rigidbody"));
    ASSERT_NE(body, nullptr);
    const int32_t bodyID = body->GetInstanceID();

    DestroyObjectChecked(body, false);
    EXPECT_EQ(m_Log.Count("Can't remove Rigidbody because HingeJoint depends on it"), 1u);
    EXPECT_GE(box->GetComponentIndex(body), 0);
    // With the check skipped the body goes although the joint still needs it. Of the three
    // components, Transform and HingeJoint remain, which gives the count of 2.
    DestroyObjectChecked(body, true);
    EXPECT_FALSE(IsAlive(bodyID));
    EXPECT_EQ(box->GetComponentCount(), 2u);

    // The rules name the Transform themselves when they are asked.
    DestroyObjectChecked(box->GetTransform(), false);
    // This text differs from the one for a skipped check only in the lower-case "transform" of its
    // last sentence, so the exact wording shows which of the two refusals was reached.
    EXPECT_EQ(m_Log.Count("Can't destroy Transform component of 'Box'. If you want to destroy the game object, "
                          "please call 'Destroy' on the game object instead. Destroying the transform component is "
                          "not allowed."),
              1u);
}

TEST_F(DestroyObjectsTest, AssetBundlesAreNotDestroyedDirectly)
{
    // The asset-bundle class belongs to an area above the shell: made by name.
    Object* bundle =
        Object::ProduceFromType(GetTypeRegistry()->FindByName("AssetBundle"), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(bundle, nullptr);
    DestroyObjectChecked(bundle, false);
    EXPECT_EQ(m_Log.Count("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
                          "destroy an AssetBundle."),
              1u);
    ASSERT_TRUE(IsAlive(bundle->GetInstanceID()));
    // Goes around the refusal to clean up. TearDown would not do it, as m_Roots holds only game
    // objects.
    DestroyObjectInstance(bundle);
}

TEST_F(DestroyObjectsTest, AGameObjectGoesWithItsChildrenAndLeavesItsParent)
{
    GameObject* world = Root("World");
    GameObject* car = MakeGameObject("Car", world);
    GameObject* wheel = MakeGameObject("Wheel", car);
    // Both game objects and both transforms are listed, to show that components go together with
    // their owners through the hierarchy.
    const int32_t ids[] = {car->GetInstanceID(), car->GetTransform()->GetInstanceID(), wheel->GetInstanceID(),
                           wheel->GetTransform()->GetInstanceID()};
    DestroyObjectChecked(car, false);
    for (int32_t id : ids)
        EXPECT_FALSE(IsAlive(id));
    // The parent must drop its link to the destroyed child, or it would keep a dangling transform.
    EXPECT_EQ(world->GetTransform()->GetChildrenCount(), 0u);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(DestroyObjectsTest, DestroyingAGameObjectAgainFromItsOwnDestroyCallbackIsRefused)
{
    GameObject* box = Root("Box");
    HookComponent* hook = AttachNew<HookComponent>(*box);
    const int32_t id = box->GetInstanceID();
    // Both callbacks ask for the whole game object, not just the hook, while the outer call is
    // already destroying it.
    hook->onRemove = [box](HookComponent&) { DestroyObjectChecked(box, false); };
    hook->onDeactivate = [box](HookComponent&) { DestroyObjectChecked(box, false); };
    DestroyObjectChecked(box, false);
    // Neither refusal stops the outer call, which completes the destruction.
    EXPECT_FALSE(IsAlive(id));
    // Once from the deactivation (the game object is not marked yet but is
    // being deactivated) and once from the removal notice.
    EXPECT_EQ(m_Log.Count("Cannot destroy GameObject while it is being activated or deactivated."), 1u);
    EXPECT_EQ(m_Log.Count(kMultipleTimes), 1u);
}

TEST_F(DestroyObjectsTest, GameObjectRefusals)
{
    GameObject* box = Root("Box");
    {
        // Game objects are refused under the same flag as components, but with a message of their
        // own.
        const int previous = SetObjectActivityFlags(GetObjectActivityFlags() | 1);
        DestroyObjectChecked(box, false);
        SetObjectActivityFlags(previous);
        EXPECT_EQ(m_Log.Count("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead."),
                  1u);
    }
    {
        box->SetHideFlags(64);
        DestroyObjectChecked(box, false);
        box->SetHideFlags(0);
        EXPECT_EQ(m_Log.Count("Destroying object \"Box\" is not allowed at this time."), 1u);
    }
    {
        // A sibling destroyed while the parent walks its children.
        GameObject* first = MakeGameObject("First", box);
        GameObject* second = MakeGameObject("Second", box);
        HookComponent* hook = AttachNew<HookComponent>(*first);
        // Second is destroyed from the deactivation of First. What forbids it is the state of
        // their parent Box, hence a message that speaks of the parent.
        hook->onDeactivate = [second](HookComponent&) { DestroyObjectChecked(second, false); };
        box->SetActive(false);
        hook->onDeactivate = nullptr;
        EXPECT_EQ(m_Log.Count("Cannot destroy GameObject while it's parent is being activated or deactivated."), 1u);
        EXPECT_TRUE(IsAlive(second->GetInstanceID()));
    }
    EXPECT_TRUE(IsAlive(box->GetInstanceID()));
}

// The hide flag 64 protects an object from a direct destroy call, but not from the destruction of
// a parent. The messages are still logged in that case, although the objects go.
TEST_F(DestroyObjectsTest, ForbiddenObjectsInsideADestroyedHierarchyGoWithIt)
{
    GameObject* root = Root("Root");
    GameObject* kept = MakeGameObject("Kept", root);
    HookComponent* hook = AttachNew<HookComponent>(*kept);
    // Given to the components too.
    kept->SetHideFlags(64);
    const int32_t ids[] = {kept->GetInstanceID(), hook->GetInstanceID()};

    DestroyObjectChecked(kept, false);
    EXPECT_TRUE(IsAlive(ids[0]));
    DestroyObjectChecked(root, false);
    for (int32_t id : ids)
        EXPECT_FALSE(IsAlive(id));
    // One message comes from the refused direct call. The other three fit the three flagged
    // objects that go with the root: the game object Kept, its Transform and the hook, so 1 + 3 =
    // 4.
    EXPECT_EQ(m_Log.Count("Destroying object \"Kept\" is not allowed at this time."), 4u);
}
} // namespace
