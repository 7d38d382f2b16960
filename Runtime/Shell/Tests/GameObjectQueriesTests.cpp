/*
 * Exercises tag lookup, main camera lookup, hierarchy paths, descriptions, component searches and
 * broadcast messages on real game objects. The fixture puts a fresh tag manager in manager slot 2
 * for each test and records its root game objects by instance ID, so that teardown can take down
 * what a test left alive. Script classes and managed strings are stood in for by fakes, so no
 * scripting runtime is needed. Results are mostly compared by pointer and in exact order, because
 * the order of a search is part of what callers rely on.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"
#include "Runtime/Mono/Bindings/ScriptTags.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/Shell/Tests/ComponentTestSupport.h"
#include "Runtime/Shell/Tests/GameObjectUtilityTestSupport.h"

using namespace GameObjectTestSupport;

namespace
{
// Has to fit in 16 bits, because Tagged narrows the tag to uint16_t before setting it.
constexpr int32_t kEnemyTag = 20000;

// Only root game objects are tracked; a child made under a root goes down with its root's
// hierarchy. Objects made with Object::Produce directly are not tracked, so the test that makes
// them destroys them.
class GameObjectQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only "Enemy" is defined here. The tests also look up "MainCamera", which the manager
        // knows without help from the fixture.
        m_Tags = Object::Produce<TagManager>();
        m_Tags->Reset();
        m_Tags->DefineTag(kEnemyTag, "Enemy");
        GlobalManagerSlots::SetManager(2, m_Tags);
    }
    void TearDown() override
    {
        // Roots are looked up by ID instead of being kept as pointers, because a test may already
        // have destroyed one, as the message test does. The lookup then gives null and the root is
        // skipped; a stored pointer would dangle.
        for (int32_t id : m_Roots)
            if (GameObject* root = ObjectCast<GameObject>(Object::FindByInstanceID(id)))
                DestroyGameObjectHierarchy(*root);
        // The roots are gone and the slot is empty before the tag manager is destroyed, so nothing
        // can reach a dead manager through the slot.
        GlobalManagerSlots::SetManager(2, nullptr);
        DestroyObjectInstance(m_Tags);
    }

    // Every game object without a parent should be made through here or Tagged, otherwise teardown
    // does not know of it.
    GameObject* Root(const char* name, bool active = true)
    {
        GameObject* gameObject = MakeGameObject(name, nullptr, active);
        m_Roots.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // Creates the game object inactive, sets the tag and activates it last, so the tag is already
    // there at the moment of activation. Calls to Tagged therefore also fix the activation order
    // that the tag searches are checked against.
    GameObject* Tagged(const char* name, int32_t tag)
    {
        GameObject* gameObject = Root(name, false);
        gameObject->SetTag(static_cast<uint16_t>(tag));
        gameObject->Activate();
        return gameObject;
    }

    TagManager* m_Tags = nullptr;
    std::vector<int32_t> m_Roots;
};

// The parent is linked by pointer, so the parent class must stay alive and in place for as long as
// the derived one is used. Tests declare the parent first for that reason.
FakeManagedClass ManagedClass(const char* name, const char* nameSpace, const FakeManagedClass* parent = nullptr)
{
    FakeManagedClass klass;
    klass.name = name;
    klass.nameSpace = nameSpace;
    klass.parent = parent;
    return klass;
}

// Managed strings and exceptions of a pretend runtime: a managed string is a
// std::u16string, a raised exception is recorded.
struct ManagedSide final : ScriptingBindingServicesInterface
{
    // The list of raised exceptions is static and outlives each instance, so it is emptied here to
    // let a test compare the whole list.
    ManagedSide() { s_Raised.clear(); }

    // Works only on pointers made by String, which are addresses of std::u16string objects. The
    // length counts UTF-16 units, so u"Enemy" gives 5, and the returned characters live as long as
    // that string does. A null text must be dealt with before this is called, as it is
    // dereferenced at once.
    const uint16_t* StringChars(ScriptingStringPtr text, int32_t* length) override
    {
        const std::u16string* units = reinterpret_cast<const std::u16string*>(text);
        *length = static_cast<int32_t>(units->size());
        return reinterpret_cast<const uint16_t*>(units->data());
    }
    // Returns normally after recording, so the code that raised goes on and still has to give its
    // caller a value.
    void RaiseException(const char* exceptionClass, const char* message) override
    {
        s_Raised.emplace_back(exceptionClass, message);
    }

    static ScriptingStringPtr String(std::u16string& text) { return reinterpret_cast<ScriptingStringPtr>(&text); }
    static inline std::vector<std::pair<std::string, std::string>> s_Raised;

private:
    // Installs this object as the binding services for its own lifetime, so a test only needs a
    // local ManagedSide.
    ScopedSeamInstall<ScriptingBindingServicesInterface> m_Installed{ScriptingBindingServicesSeam(), this};
};

TEST_F(GameObjectQueriesTest, ScriptTagNamesMapToIndicesOrRaise)
{
    ManagedSide managed;
    std::u16string enemy = u"Enemy";
    std::u16string camera = u"MainCamera";
    std::u16string boss = u"Boss";
    EXPECT_EQ(ScriptTagToIndex(ManagedSide::String(enemy)), kEnemyTag);
    EXPECT_EQ(ScriptTagToIndex(ManagedSide::String(camera)), kMainCameraTag);
    EXPECT_TRUE(ManagedSide::s_Raised.empty());

    // An undefined name and a null string both give -1; only the recorded exception tells them
    // apart.
    EXPECT_EQ(ScriptTagToIndex(ManagedSide::String(boss)), -1);
    EXPECT_EQ(ScriptTagToIndex(nullptr), -1);
    // Comparing the whole list checks the order and also that the two successful lookups above
    // raised nothing.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"SorviException", "Tag: Boss is not defined."},
        {"NullReferenceException", "Tag: tag name is null."},
    };
    EXPECT_EQ(ManagedSide::s_Raised, expected);
}

// Four game objects are activated in the order First, Other, Second, Hidden, with Plain active but
// never given a tag.
TEST_F(GameObjectQueriesTest, TagSearchesSeeActiveTaggedGameObjectsInActivationOrder)
{
    Root("Plain");
    GameObject* first = Tagged("First", kEnemyTag);
    Tagged("Other", 1);
    GameObject* second = Tagged("Second", kEnemyTag);
    GameObject* hidden = Tagged("Hidden", kEnemyTag);
    // Deactivating takes Hidden out of the results although it keeps its tag.
    hidden->SetActive(false);

    EXPECT_EQ(FindGameObjectWithTag(kEnemyTag), first);
    // Plain is active and has no tag set, yet a search for 0 finds nothing: untagged game objects
    // are not searchable.
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);
    EXPECT_EQ(FindGameObjectWithTag(7), nullptr);
    DynamicArray<GameObject*> found(kMemTest);
    FindGameObjectsWithTag(kEnemyTag, found);
    // An ASSERT, because the lines below index the array and must not run on a shorter one.
    ASSERT_EQ(found.Size(), 2u);
    EXPECT_EQ(found[0], first);
    EXPECT_EQ(found[1], second);

    // Activated again, the first one becomes the newest.
    first->SetActive(false);
    first->SetActive(true);
    EXPECT_EQ(FindGameObjectWithTag(kEnemyTag), second);
}

TEST_F(GameObjectQueriesTest, TheMainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    // Activated first and tagged, but without a camera, so the search has to move on to the next
    // tagged game object instead of giving up.
    GameObject* noCamera = Tagged("NoCamera", kMainCameraTag);
    GameObject* first = Tagged("First", kMainCameraTag);
    GameObject* second = Tagged("Second", kMainCameraTag);
    Camera* firstCamera = AttachNew<Camera>(*first);
    Camera* secondCamera = AttachNew<Camera>(*second);
    // Has an enabled camera but no tag. It must never be chosen, which the final null result
    // confirms once both tagged cameras are out.
    GameObject* untagged = Root("Untagged");
    AttachNew<Camera>(*untagged);
    (void)noCamera;

    EXPECT_EQ(FindMainCamera(), firstCamera);
    // A camera drops out in two ways: the component is disabled here, and further down the whole
    // game object is deactivated.
    firstCamera->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), secondCamera);
    second->SetActive(false);
    EXPECT_EQ(FindMainCamera(), nullptr);
}

TEST_F(GameObjectQueriesTest, HierarchyPathsNameTheGameObjectFromTheRoot)
{
    GameObject* world = Root("World");
    GameObject* car = MakeGameObject("Car", world);
    GameObject* wheel = MakeGameObject("Wheel", car);
    HookComponent* hook = AttachNew<HookComponent>(*wheel);
    // An empty name in the middle of a path leaves an empty segment, "World/Car//Bolt". At the end
    // of a path it adds neither text nor a trailing slash, so this game object itself reads
    // "World/Car".
    GameObject* unnamed = MakeGameObject("", car);
    GameObject* below = MakeGameObject("Bolt", unnamed);

    EXPECT_STREQ(GetTransformPath(wheel).CStr(), "World/Car/Wheel");
    EXPECT_STREQ(GetTransformPath(hook).CStr(), "World/Car/Wheel");
    EXPECT_STREQ(GetTransformPath(world).CStr(), "World");
    EXPECT_STREQ(GetTransformPath(below).CStr(), "World/Car//Bolt");
    EXPECT_STREQ(GetTransformPath(unnamed).CStr(), "World/Car");
    EXPECT_STREQ(GetSceneHierarchyPathText(wheel).CStr(), "Scene hierarchy path \"World/Car/Wheel\"");

    // Three objects without a Transform to start from: a game object that was never given one, a
    // component attached to nothing, and an asset. Together with null they must all give empty
    // text.
    GameObject* bare = Object::Produce<GameObject>();
    bare->SetName("Bare");
    HookComponent* loose = Object::Produce<HookComponent>();
    TextAsset* text = Object::Produce<TextAsset>();
    for (const Object* object : {static_cast<const Object*>(bare), static_cast<const Object*>(loose),
                                 static_cast<const Object*>(text), static_cast<const Object*>(nullptr)})
    {
        EXPECT_TRUE(GetTransformPath(object).Empty());
        // The longer text is empty too, not a sentence around an empty pair of quotes.
        EXPECT_TRUE(GetSceneHierarchyPathText(object).Empty());
    }
    EXPECT_EQ(GetObjectTransform(hook), wheel->GetTransform());
    EXPECT_EQ(GetObjectTransform(car), car->GetTransform());
    EXPECT_EQ(GetObjectTransform(loose), nullptr);
    EXPECT_EQ(GetObjectTransform(text), nullptr);
    // Made without Root, so teardown would not find them.
    DestroyObjectInstance(bare);
    DestroyObjectInstance(loose);
    DestroyObjectInstance(text);
}

TEST_F(GameObjectQueriesTest, DescriptionsAndDisplayNames)
{
    ::FakeScriptingRuntime runtime;
    // One class with a namespace and one without: the first is described as "Game.Player", the
    // second as "Mover" with no leading dot.
    const FakeManagedClass playerClass = ManagedClass("Player", "Game");
    const FakeManagedClass moverClass = ManagedClass("Mover", "");
    const ScriptingClassPtr player = playerClass.Ptr();
    const ScriptingClassPtr mover = moverClass.Ptr();
    GameObject* box = Root("Box");
    Camera* camera = AttachNew<Camera>(*box);
    GameObject* hero = Root("Hero");
    MonoBehaviour* script = AttachNew<MonoBehaviour>(*hero);
    script->SetClass(player, nullptr);
    MonoBehaviour* plain = AttachNew<MonoBehaviour>(*hero);
    plain->SetClass(mover, nullptr);
    // Never given a class, so its description keeps the brackets but has nothing between them.
    MonoBehaviour* empty = AttachNew<MonoBehaviour>(*hero);
    HookBehaviour* derived = AttachNew<HookBehaviour>(*hero);
    derived->SetClass(player, nullptr);

    EXPECT_STREQ(GetObjectDescription(nullptr).CStr(), "null");
    EXPECT_STREQ(GetObjectDescription(camera).CStr(), "Box (SorviEngine.Camera)");
    EXPECT_STREQ(GetObjectDescription(box).CStr(), "Box (SorviEngine.GameObject)");
    EXPECT_STREQ(GetObjectDescription(script).CStr(), "Hero (Game.Player)");
    EXPECT_STREQ(GetObjectDescription(plain).CStr(), "Hero (Mover)");
    EXPECT_STREQ(GetObjectDescription(empty).CStr(), "Hero ()");
    // Only exactly MonoBehaviour shows its script.
    EXPECT_STREQ(GetObjectDescription(derived).CStr(), "Hero (SorviEngine.HookBehaviour)");

    // The display name drops the namespace. Unlike the description, it also treats classes derived
    // from MonoBehaviour as scripts.
    EXPECT_STREQ(GetComponentDisplayName(script).CStr(), "Player (Script)");
    EXPECT_STREQ(GetComponentDisplayName(derived).CStr(), "Player (Script)");
    EXPECT_STREQ(GetComponentDisplayName(camera).CStr(), "Camera");
    EXPECT_STREQ(GetComponentDisplayName(box).CStr(), "GameObject");
}

TEST_F(GameObjectQueriesTest, ComponentSearchesUpAndDownTheHierarchy)
{
    GameObject* root = Root("Root");
    HookComponent* rootHook = AttachNew<HookComponent>(*root);
    GameObject* a = MakeGameObject("A", root);
    HookComponent* aFirst = AttachNew<HookComponent>(*a);
    HookComponent* aSecond = AttachNew<HookComponent>(*a);
    // Inactive, and placed between A and B in the hierarchy, so its hook shows both whether
    // inactive game objects are visited and in which order.
    GameObject* aChild = MakeGameObject("AChild", a, false);
    HookComponent* inactiveHook = AttachNew<HookComponent>(*aChild);
    GameObject* b = MakeGameObject("B", root);
    HookComponent* bHook = AttachNew<HookComponent>(*b);
    const TypeDescriptor* hookType = TypeOf<HookComponent>();

    // The search starts at the game object itself, and the component attached first wins over a
    // second one of the same type.
    EXPECT_EQ(FindComponentInParents(*a, hookType), aFirst);
    EXPECT_EQ(FindComponentInParents(*aChild, TypeOf<Camera>()), nullptr);
    GameObject* plain = MakeGameObject("Plain", b);
    EXPECT_EQ(FindComponentInParents(*plain, hookType), bHook);
    // Types match as a range that includes derived types. Every component is a Component, and
    // MakeGameObject attaches the Transform first, so the Transform is the answer.
    EXPECT_EQ(FindComponentInParents(*plain, TypeOf<Component>()), plain->GetTransform());
    // Without a Transform there is no parent to climb to; the search ends with null.
    GameObject* bare = Object::Produce<GameObject>();
    EXPECT_EQ(FindComponentInParents(*bare, hookType), nullptr);
    DestroyObjectInstance(bare);

    // Gives each search a fresh array and copies the result into a std::vector, which can be
    // compared with a list in one step.
    auto collect = [&](auto&& run)
    {
        DynamicArray<Component*> out(kMemTest);
        run(out);
        return std::vector<Component*>(out.begin(), out.end());
    };
    EXPECT_EQ(collect([&](DynamicArray<Component*>& out) { CollectComponentsInChildren(*root, false, hookType, out); }),
              (std::vector<Component*>{rootHook, aFirst, aSecond, bHook}));
    // inactiveHook comes before bHook, so the walk is depth first: Root, A, AChild, then B.
    EXPECT_EQ(collect([&](DynamicArray<Component*>& out) { CollectComponentsInChildren(*root, true, hookType, out); }),
              (std::vector<Component*>{rootHook, aFirst, aSecond, inactiveHook, bHook}));
    EXPECT_EQ(collect([&](DynamicArray<Component*>& out) { CollectComponentsInHierarchy(*root, hookType, out); }),
              (std::vector<Component*>{rootHook, aFirst, aSecond, inactiveHook, bHook}));
    // Children of an inactive game object are inactive too.
    root->SetActive(false);
    EXPECT_TRUE(
        collect([&](DynamicArray<Component*>& out) { CollectComponentsInChildren(*root, false, hookType, out); })
            .empty());
}

TEST_F(GameObjectQueriesTest, ScriptSearchesMatchTheScriptClassOrDerivedClasses)
{
    ::FakeScriptingRuntime runtime;
    const FakeManagedClass enemyClass = ManagedClass("Enemy", "");
    // Boss derives from Enemy, so a search for the Enemy script must accept the boss component.
    const FakeManagedClass bossClass = ManagedClass("Boss", "", &enemyClass);
    const FakeManagedClass doorClass = ManagedClass("Door", "");
    const FakeManagedClass ghostClass = ManagedClass("Ghost", "");
    const ScriptingClassPtr boss = bossClass.Ptr();
    const ScriptingClassPtr door = doorClass.Ptr();
    GameObject* hero = Root("Hero");
    // Attached before the boss script, so a search that ignored the script class would return this
    // one and fail.
    MonoBehaviour* doorScript = AttachNew<MonoBehaviour>(*hero);
    doorScript->SetClass(door, nullptr);
    MonoBehaviour* bossScript = AttachNew<MonoBehaviour>(*hero);
    bossScript->SetClass(boss, nullptr);

    MonoScript* script = runtime.AddScript(enemyClass);
    const TypeDescriptor* behaviourType = TypeOf<MonoBehaviour>();
    EXPECT_EQ(FindComponentOfTypeOrScript(*hero, behaviourType, script), bossScript);
    EXPECT_EQ(FindComponentOfTypeOrScript(*hero, behaviourType, runtime.AddScript(doorClass)), doorScript);
    EXPECT_EQ(FindComponentOfTypeOrScript(*hero, behaviourType, runtime.AddScript(ghostClass)), nullptr);
    // Asking for MonoBehaviour without a script finds nothing, not just any behaviour.
    EXPECT_EQ(FindComponentOfTypeOrScript(*hero, behaviourType, nullptr), nullptr);
    // A script that has lost its class matches nothing, although the same script found the boss
    // above.
    script->SetClass(nullptr, kScriptTypeNotCompiled);
    EXPECT_EQ(FindComponentOfTypeOrScript(*hero, behaviourType, script), nullptr);
    // Any other type is an ordinary range search.
    EXPECT_EQ(FindComponentOfTypeOrScript(*hero, TypeOf<Behaviour>(), nullptr), doorScript);
    // The script has no class by now, yet the Transform is found: the script argument counts only
    // when MonoBehaviour itself is asked for.
    EXPECT_EQ(FindComponentOfTypeOrScript(*hero, TypeOf<Transform>(), script), hero->GetTransform());
}

TEST_F(GameObjectQueriesTest, MessagesReachEveryGameObjectActiveWhenItsTurnComes)
{
    GameObject* first = Root("First");
    HookComponent* firstHook = AttachNew<HookComponent>(*first);
    GameObject* second = Root("Second");
    HookComponent* secondHook = AttachNew<HookComponent>(*second);
    GameObject* inactive = Root("Inactive", false);
    HookComponent* inactiveHook = AttachNew<HookComponent>(*inactive);
    // Activated itself, but below an inactive parent. It counts as inactive in the hierarchy and
    // must not receive the message.
    GameObject* child = MakeGameObject("Child", inactive, true);
    HookComponent* childHook = AttachNew<HookComponent>(*child);

    SendMessageToAllActive(kOnLayersChanged);
    EXPECT_EQ(firstHook->layerMessages, 1);
    EXPECT_EQ(secondHook->layerMessages, 1);
    EXPECT_EQ(inactiveHook->layerMessages, 0);
    EXPECT_EQ(childHook->layerMessages, 0);

    // Each receiver destroys the other game object: whichever comes second
    // is gone by its turn, so only one receives the message.
    int delivered = 0;
    auto destroyOther = [&](HookComponent& self)
    {
        ++delivered;
        DestroyObjectChecked(self.GetGameObject() == first ? second : first, false);
    };
    // Set only after the first broadcast, which has to leave both game objects alive for its
    // counts.
    firstHook->onLayers = destroyOther;
    secondHook->onLayers = destroyOther;
    SendMessageToAllActive(kOnLayersChanged);
    // Counted in a local variable, because one of the two hooks is gone with its game object and
    // its own counter can no longer be read.
    EXPECT_EQ(delivered, 1);
}
} // namespace
