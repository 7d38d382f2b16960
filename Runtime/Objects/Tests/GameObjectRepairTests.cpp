/*
 * Builds game objects with damaged component lists or links and checks what the repairs leave
 * behind and log. Loaded assembles an object that is not awake, then CheckConsistency or
 * RepairTransformComponents runs on it; LiveRepairTest repairs one that already stands in a scene.
 * The last fixture covers creation from script types, with fake scripting and rule interfaces
 * installed through seams for the length of a scope. GameObjectRepairTest destroys the objects it
 * lists, so one that becomes a child must be handed over with Owned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/RectTransform.h"

// Declared outside the unnamed namespace, since inside it the name would mean a different class.
class MonoBehaviour;

namespace
{
using Messages = std::vector<std::string>;

// The component comes back attached to no game object. The caller places it through Loaded,
// SetGameObjectInternal or AttachComponentSilently.
template <class T> T* NewComponent()
{
    T* component = Object::Produce<T>();
    component->Reset();
    return component;
}

// Writes both ends of the link directly instead of going through SetParent, so no tree is built
// and the repair finds only the stored links.
void Link(Transform* parent, Transform* child)
{
    parent->GetChildrenForLoading().PushBack(child);
    child->SetParentForLoading(parent);
}

// Game objects as loading leaves them before the repairs: the listed
// components linked back, no trees, nothing awake.
class GameObjectRepairTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyGameObjectTree(object);
    }
    // Each component is pointed back at the new object, even if it was listed elsewhere before. A
    // null entry is allowed and becomes a pair with type index 0, like a component that could not
    // be loaded; a component given twice gets two pairs. Tests that need a broken back reference
    // or index spoil it after this call.
    GameObject* Loaded(const char* name, std::initializer_list<Component*> components)
    {
        GameObject* object = Object::Produce<GameObject>();
        object->Reset();
        object->SetName(name);
        for (Component* component : components)
        {
            if (component != nullptr)
                component->SetGameObjectInternal(object);
            const int32_t index = component ? static_cast<int32_t>(component->GetType()->runtimeIndex) : 0;
            object->GetComponentListForLoading().PushBack(ComponentPair{index, component});
        }
        m_Objects.push_back(object);
        return object;
    }
    // Destroyed with its parent's tree.
    void Owned(GameObject* object) { m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), object)); }

    // Holds the objects TearDown destroys as the tops of their trees. A child left in here would
    // be destroyed once with its parent and then again.
    std::vector<GameObject*> m_Objects;
};

TEST_F(GameObjectRepairTest, TransformAndRectTransformMergeIntoTheRectTransformEitherWay)
{
    for (bool rectFirst : {false, true})
    {
        SCOPED_TRACE(rectFirst ? "RectTransform listed first" : "Transform listed first");
        Transform* parentTransform = NewComponent<Transform>();
        Loaded("P", {parentTransform});
        Transform* plain = NewComponent<Transform>();
        RectTransform* rect = NewComponent<RectTransform>();
        RecorderComponent* recorder = NewComponent<RecorderComponent>();
        // The recorder sits between the two transforms in both orders, so the checks below can
        // show that the survivor takes the front place and the other component keeps its order.
        GameObject* object = rectFirst ? Loaded("G", {rect, recorder, plain}) : Loaded("G", {plain, recorder, rect});
        Owned(object);
        plain->SetSerializedLocalValues(Vector3f(5, 6, 7), Quaternionf::Identity(), Vector3f(2, 2, 2));
        // Only the plain transform is linked to the parent, although it is the one that goes. The
        // repair has to carry the link over to rect.
        Link(parentTransform, plain);
        Transform* a = NewComponent<Transform>();
        Transform* b = NewComponent<Transform>();
        GameObject* childA = Loaded("A", {a});
        GameObject* childB = Loaded("B", {b});
        Owned(childA);
        Owned(childB);
        Link(plain, a);
        // Each transform gets one child, so the merge has to join two child lists and not just
        // keep the survivor's.
        Link(rect, b);
        // Taken before the repair, which destroys the plain transform; afterwards only the ID may
        // be used to ask for it.
        const int32_t plainID = plain->GetInstanceID();

        ObjectLogCapture log;
        object->CheckConsistency();
        EXPECT_EQ(log.Messages(), (Messages{"GameObject has multiple Transform components! Merged into single one."}));
        ASSERT_EQ(object->GetComponentCount(), 2u);
        // The RectTransform ends at index 0 whether it was listed first or last.
        EXPECT_EQ(object->GetComponentAtIndex(0), rect);
        EXPECT_EQ(object->GetComponentAtIndex(1), recorder);
        EXPECT_EQ(Object::FindByInstanceID(plainID), nullptr);
        EXPECT_EQ(rect->GetParent(), parentTransform);
        ASSERT_EQ(parentTransform->GetChildrenCount(), 1u);
        // The parent's entry now names rect. With a count of 1, it took the old entry's place and
        // was not added beside it.
        EXPECT_EQ(parentTransform->GetChild(0), rect);
        std::vector<Transform*> children(rect->GetChildren().begin(), rect->GetChildren().end());
        EXPECT_EQ(children.size(), 2u);
        // Searched for rather than compared by index: the order of the joined children is not
        // fixed by this test.
        EXPECT_NE(std::find(children.begin(), children.end(), a), children.end());
        EXPECT_NE(std::find(children.begin(), children.end(), b), children.end());
        EXPECT_EQ(a->GetParent(), rect);
        // The plain transform's values went over, its position as the anchored position.
        EXPECT_EQ(rect->GetSerializedLocalPosition(), Vector3f(5, 6, 7));
        EXPECT_EQ(rect->GetSerializedLocalScale(), Vector3f(2, 2, 2));
        EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(5, 6));
    }
}

TEST_F(GameObjectRepairTest, PreferLaterKeepsTheLaterTransformAndSameClassesMergeWithoutValues)
{
    RectTransform* rect = NewComponent<RectTransform>();
    Transform* plain = NewComponent<Transform>();
    GameObject* object = Loaded("G", {rect, plain});
    rect->SetSerializedLocalValues(Vector3f(1, 1, 1), Quaternionf::Identity(), Vector3f(1, 1, 1));
    // The first flag makes the later entry win, so plain survives even though the other is a
    // RectTransform. The answer is 2 for a list that held two transforms, one of which remains.
    EXPECT_EQ(object->RepairTransformComponents(true, false), 2);
    ASSERT_EQ(object->GetComponentCount(), 1u);
    EXPECT_EQ(object->GetComponentAtIndex(0), plain);
    // The classes differ, so the removed transform's values go over to the survivor.
    EXPECT_EQ(plain->GetSerializedLocalPosition(), Vector3f(1, 1, 1));

    Transform* second = NewComponent<Transform>();
    Transform* third = NewComponent<Transform>();
    GameObject* same = Loaded("S", {second, third});
    // Set only on the transform that will be removed. Both have the same class, so these values
    // are lost and the survivor keeps its zero position.
    third->SetSerializedLocalValues(Vector3f(9, 9, 9), Quaternionf::Identity(), Vector3f(1, 1, 1));
    EXPECT_EQ(same->RepairTransformComponents(false, false), 2);
    ASSERT_EQ(same->GetComponentCount(), 1u);
    EXPECT_EQ(same->GetComponentAtIndex(0), second);
    EXPECT_EQ(second->GetSerializedLocalPosition(), Vector3f(0, 0, 0));
}

TEST_F(GameObjectRepairTest, MissingTransformIsAddedAtTheFrontWithoutTheComponentRules)
{
    RecorderComponent* recorder = NewComponent<RecorderComponent>();
    GameObject* object = Loaded("Bare", {recorder});
    // Rules that refuse every addition: the repair must not ask them.
    struct RefuseAll final : GameObjectCreationInterface
    {
        // Refuses without an error text. If the repair asked these rules it would get no
        // Transform, and the count of 2 below would fail.
        Component* AddComponent(GameObject&, const TypeDescriptor*, ScriptingClassPtr, String*) override
        {
            return nullptr;
        }

        // The rest answers as while nothing is installed.
        GameObject* CreateGameObject(const char* name, const char* const* componentClassNames) override
        {
            return GameObjectCreationSeam().GetNullImplementation().CreateGameObject(name, componentClassNames);
        }
        Component* AddComponentByName(GameObject& gameObject, const char* className, String* error) override
        {
            return GameObjectCreationSeam().GetNullImplementation().AddComponentByName(gameObject, className, error);
        }
        bool CanRemoveComponent(Component& component, const TypeDescriptor* replacement, String* error) override
        {
            return GameObjectCreationSeam().GetNullImplementation().CanRemoveComponent(component, replacement, error);
        }
    } rules;
    ObjectLogCapture log;
    {
        // The refusing rules are in force for the repair alone; the block ends before the results
        // are checked.
        ScopedSeamInstall<GameObjectCreationInterface> install(GameObjectCreationSeam(), &rules);
        object->CheckConsistency();
    }
    EXPECT_EQ(log.Messages(), (Messages{"Transform component could not be found on game object. Adding one!"}));
    ASSERT_EQ(object->GetComponentCount(), 2u);
    EXPECT_NE(ObjectCast<Transform>(object->GetComponentAtIndex(0)), nullptr);
    // The added transform has to point back at the object too, not merely stand in its list.
    EXPECT_EQ(object->GetComponentAtIndex(0)->GetGameObject(), object);
    EXPECT_EQ(object->GetComponentAtIndex(1), recorder);
}

TEST_F(GameObjectRepairTest, PersistentGameObjectKeepsBothTransforms)
{
    Transform* plain = NewComponent<Transform>();
    RectTransform* rect = NewComponent<RectTransform>();
    GameObject* prefab = Loaded("Prefab", {plain, rect});
    // This mark turns the automatic merge into a mere report: CheckConsistency logs and leaves
    // both transforms in the list.
    prefab->SetBelongsToFile(true);
    ObjectLogCapture log;
    prefab->CheckConsistency();
    EXPECT_EQ(log.Messages(),
              (Messages{"Prefab has multiple Transform components! Removing them automatically would not be safe."}));
    EXPECT_EQ(prefab->GetComponentCount(), 2u);
    // Allowed explicitly, the merge happens.
    EXPECT_EQ(prefab->RepairTransformComponents(false, true), 2);
    EXPECT_EQ(prefab->GetComponentCount(), 1u);
    EXPECT_EQ(prefab->GetComponentAtIndex(0), rect);
    // Taken back so that TearDown does not meet an object still marked as belonging to a file.
    prefab->SetBelongsToFile(false);
}

TEST_F(GameObjectRepairTest, ComponentListLosesDuplicatesMissingAndForeignEntries)
{
    Transform* transform = NewComponent<Transform>();
    RecorderComponent* kept = NewComponent<RecorderComponent>();
    RecorderComponent* broken = NewComponent<RecorderComponent>();
    DerivedRecorderComponent* foreign = NewComponent<DerivedRecorderComponent>();
    // Made first, so that foreign already points back at Owner when it turns up in the list of G.
    GameObject* owner = Loaded("Owner", {NewComponent<Transform>(), foreign});
    GameObject* object = Loaded("G", {transform, kept, kept, nullptr, broken});
    // Pushed directly because Loaded would also point the component back at G, and then it would
    // no longer be foreign.
    object->GetComponentListForLoading().PushBack(ComponentPair{7, foreign});
    // Has to follow Loaded, which has just filled in this reference.
    broken->SetGameObjectInternal(nullptr);
    // Entry 1 is the first of the two entries for kept, the one that stays. Its type index is
    // expected to be restored below, and no message is logged for that.
    object->GetComponentListForLoading()[1].typeIndex = 0;

    ObjectLogCapture log;
    object->CheckConsistency();
    // The messages follow the list: the duplicate at index 2, the null at 3, the broken reference
    // at 4 and the foreign component at 5.
    EXPECT_EQ(log.Messages(),
              (Messages{"Object GameObject (named 'G') has multiple entries of the same RecorderComponent component. "
                        "Removing it!",
                        "Component could not be loaded when loading game object. Cleaning up!",
                        "Component (RecorderComponent) has a broken GameObject reference. Fixing!",
                        "Failed to load component (DerivedRecorderComponent)! Removing it!"}));
    // Of six entries three remain: the transform, the first entry for kept, and broken, which is
    // mended instead of removed.
    ASSERT_EQ(object->GetComponentCount(), 3u);
    EXPECT_EQ(object->GetComponentAtIndex(0), transform);
    EXPECT_EQ(object->GetComponentAtIndex(1), kept);
    EXPECT_EQ(object->GetComponentTypeIndexAt(1), static_cast<int32_t>(TypeOf<RecorderComponent>()->runtimeIndex));
    EXPECT_EQ(object->GetComponentAtIndex(2), broken);
    EXPECT_EQ(broken->GetGameObject(), object);
    // Only the entry in G goes; the component itself lives on and still belongs to Owner.
    EXPECT_EQ(foreign->GetGameObject(), owner);
    EXPECT_EQ(foreign->GetHideFlags(), 61u & Object::kHideFlagsMask);
}

TEST_F(GameObjectRepairTest, ComponentMissingFromItsGameObjectIsAttachedAgain)
{
    GameObject* object = Loaded("G", {NewComponent<Transform>()});
    RecorderComponent* stray = NewComponent<RecorderComponent>();
    RecorderComponent* detached = NewComponent<RecorderComponent>();
    // Half a link: the component names the object, but the object's list does not hold the
    // component.
    stray->SetGameObjectInternal(object);

    ObjectLogCapture log;
    // Neither a component without a game object nor one that is properly listed may be reported,
    // so the single message below comes from stray.
    detached->CheckConsistency();
    object->GetComponentAtIndex(0)->CheckConsistency();
    stray->CheckConsistency();
    EXPECT_EQ(log.Messages(),
              (Messages{"CheckConsistency: GameObject does not reference component RecorderComponent. Fixing."}));
    // Attached behind the Transform, at the end of the list.
    EXPECT_EQ(object->GetComponentIndex(stray), 1);
    // It belongs to no game object, so destroying the fixture's objects would not reach it.
    DestroyObjectInstance(detached);
}

class LiveRepairTest : public GameObjectTestBase
{
protected:
    TestSceneManager m_Scenes;
};

// Unlike the loaded objects above, this root has a tree and a place among the scene's roots. The
// repair must replace the transform in both while the child stays attached.
TEST_F(LiveRepairTest, ALiveRootReplacedByARectTransformKeepsItsSceneChildrenAndPlace)
{
    TestScene& scene = m_Scenes.AddScene();
    GameObject* root = Root("Root");
    GameObject* child = MakeGameObject("Child", root);
    root->GetTransform()->SetLocalPosition(Vector3f(3, 4, 5));
    child->GetTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    Transform* plain = root->GetTransform();
    ASSERT_EQ(scene.Roots(), (std::vector<Transform*>{plain}));

    RectTransform* rect = NewComponent<RectTransform>();
    // Gives the live object its second transform. GetTransform has to answer the new one after the
    // merge.
    root->AttachComponentSilently(*rect);
    EXPECT_EQ(root->RepairTransformComponents(false, false), 2);
    ASSERT_EQ(root->GetTransform(), rect);
    EXPECT_EQ(root->GetComponentAtIndex(0), rect);
    // The scene lists the new transform in place of the old one; keeping the old entry would leave
    // a pointer to a removed component.
    EXPECT_EQ(scene.Roots(), (std::vector<Transform*>{rect}));
    ASSERT_EQ(rect->GetChildrenCount(), 1u);
    EXPECT_EQ(child->GetTransform()->GetParent(), rect);
    // The hierarchy has a tree again, with the values the trees held.
    ASSERT_NE(rect->GetTree(), nullptr);
    EXPECT_EQ(rect->GetTree(), child->GetTransform()->GetTree());
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(3, 4, 5));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(3, 4));
    // The child's local offset survives and its new parent has the old position: (3, 4, 5) + (1,
    // 0, 0) = (4, 4, 5).
    EXPECT_EQ(child->GetTransform()->GetPosition(), Vector3f(4, 4, 5));
}

// ---------------------------------------------------------------------------
// Script-facing creation

ScriptingClassPtr FakeClass(uintptr_t n)
{
    // A small number in the form of a pointer. The fakes compare it or cast it back and do not
    // read through it.
    return reinterpret_cast<ScriptingClassPtr>(n);
}
ScriptingObjectPtr FakeObject(uintptr_t n)
{
    return reinterpret_cast<ScriptingObjectPtr>(n);
}

// Managed types 1..4: MonoBehaviour, a script deriving from it, an engine
// class by name, a class the registry does not know.
struct FakeScripting final : ComponentScriptingInterface
{
    std::vector<uintptr_t> ensured;
    ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) override
    {
        // Types 1 to 4 map to the class of the same number. A larger one, such as the 9 used
        // below, is a type for which no class is found.
        return reinterpret_cast<uintptr_t>(type) <= 4 ? FakeClass(reinterpret_cast<uintptr_t>(type)) : nullptr;
    }
    ScriptingClassPtr GetMonoBehaviourClass() override { return FakeClass(1); }
    bool IsSubclassOf(ScriptingClassPtr c, ScriptingClassPtr base) override
    {
        // True for one pair only, class 2 under class 1. MonoBehaviour does not count as its own
        // subclass, so a request for it has to be caught separately.
        return c == FakeClass(2) && base == FakeClass(1);
    }
    const char* GetClassName(ScriptingClassPtr c) override
    {
        return c == FakeClass(3) ? "RecorderComponent" : c == FakeClass(4) ? "NoSuchComponent" : "Script";
    }
    // Keeps the class numbers in order of the calls, so a test can see which classes were asked
    // for and how often.
    void EnsureScriptForClass(ScriptingClassPtr c) override { ensured.push_back(reinterpret_cast<uintptr_t>(c)); }
    // One fixed handle for any object, so a test can tell that the answer was fetched through this
    // interface.
    ScriptingObjectPtr GetScriptingWrapper(Object&) override { return FakeObject(0x5000); }
};

// Runs on the object model's direct path, without the player's rules.
class ScriptFacingCreationTest : public GameObjectTestBase
{
protected:
    // Installs the null implementation itself, which overrides any creation rules already set for
    // the test program until the fixture is gone.
    ScopedSeamInstall<GameObjectCreationInterface> m_DirectCreation{GameObjectCreationSeam(),
                                                                    &GameObjectCreationSeam().GetNullImplementation()};
    // No scripting runtime until a test installs the fake one.
    ScopedSeamInstall<ComponentScriptingInterface> m_NoScripting{ComponentScriptingSeam(), nullptr};
    FakeScripting m_Scripting;
};

TEST_F(ScriptFacingCreationTest, NewGameObjectsCarryATransformAndAreActive)
{
    // A null name is allowed and gives the default name checked below.
    GameObject* unnamed = CreateGameObjectWithTransform(nullptr);
    m_Roots.push_back(unnamed);
    EXPECT_STREQ(unnamed->GetName(), "New Game Object");
    EXPECT_TRUE(unnamed->IsActiveInHierarchy());
    ASSERT_EQ(unnamed->GetComponentCount(), 1u);
    EXPECT_EQ(unnamed->GetComponentAtIndex(0)->GetType(), TypeOf<Transform>());

    GameObject* named = CreateGameObjectWithTransform("Named");
    m_Roots.push_back(named);
    EXPECT_STREQ(named->GetName(), "Named");
    EXPECT_NE(named->GetTransform(), nullptr);
}

TEST_F(ScriptFacingCreationTest, AddComponentWithTypeRefusesWhatIsNoComponentClass)
{
    GameObject* object = Root("G", true, false);
    {
        ObjectLogCapture log;
        // Type 3 would lead to a known component class, but without a scripting interface it
        // cannot be resolved and counts as invalid.
        EXPECT_EQ(AddComponentWithType(*object, FakeObject(3)), nullptr);
        EXPECT_EQ(log.Messages(), (Messages{"AddComponent asking for invalid type"}));
    }
    ScopedSeamInstall<ComponentScriptingInterface> scripting(ComponentScriptingSeam(), &m_Scripting);
    ObjectLogCapture log;
    // Three different refusals in a row: type 1 is MonoBehaviour itself, type 4 has a class whose
    // name the registry does not know, and type 9 has no class at all.
    EXPECT_EQ(AddComponentWithType(*object, FakeObject(1)), nullptr);
    EXPECT_EQ(AddComponentWithType(*object, FakeObject(4)), nullptr);
    EXPECT_EQ(AddComponentWithType(*object, FakeObject(9)), nullptr);
    EXPECT_EQ(log.Messages(), (Messages{"AddComponent with MonoBehaviour is not allowed. Create a class that derives "
                                        "from MonoBehaviour and add it instead.",
                                        "AddComponent asking for \"NoSuchComponent\" which is not a Sorvi engine type.",
                                        "AddComponent asking for invalid type"}));
    // Only the Transform is there: a refused request leaves nothing behind.
    EXPECT_EQ(object->GetComponentCount(), 1u);
}

TEST_F(ScriptFacingCreationTest, AddComponentWithTypeGoesThroughTheEngineRules)
{
    GameObject* object = Root("G", true, false);
    ScopedSeamInstall<ComponentScriptingInterface> scripting(ComponentScriptingSeam(), &m_Scripting);
    // Class 3 is found by its name, RecorderComponent, in the engine's registry. The component is
    // added on the direct path and the answer is its scripting wrapper, not the component's
    // address.
    EXPECT_EQ(AddComponentWithType(*object, FakeObject(3)), FakeObject(0x5000));
    ASSERT_EQ(object->GetComponentCount(), 2u);
    EXPECT_EQ(object->GetComponentAtIndex(1)->GetType(), TypeOf<RecorderComponent>());

    // The rules refuse; their text is logged.
    struct RefusingRules final : GameObjectCreationInterface
    {
        const TypeDescriptor* asked = nullptr;
        ScriptingClassPtr script = nullptr;
        Component* AddComponent(GameObject&, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                                String* error) override
        {
            // Both arguments are kept so that the checks can see how a script class is passed on.
            asked = type;
            script = scriptClass;
            if (error != nullptr)
                error->Assign("Refused by the rules");
            return nullptr;
        }

        // The rest answers as while nothing is installed.
        GameObject* CreateGameObject(const char* name, const char* const* componentClassNames) override
        {
            return GameObjectCreationSeam().GetNullImplementation().CreateGameObject(name, componentClassNames);
        }
        Component* AddComponentByName(GameObject& gameObject, const char* className, String* error) override
        {
            return GameObjectCreationSeam().GetNullImplementation().AddComponentByName(gameObject, className, error);
        }
        bool CanRemoveComponent(Component& component, const TypeDescriptor* replacement, String* error) override
        {
            return GameObjectCreationSeam().GetNullImplementation().CanRemoveComponent(component, replacement, error);
        }
    } rules;
    // Goes on top of the fixture's direct path, so from here to the end of the test each addition
    // asks the refusing rules.
    ScopedSeamInstall<GameObjectCreationInterface> install(GameObjectCreationSeam(), &rules);
    ObjectLogCapture log;
    EXPECT_EQ(AddComponentWithType(*object, FakeObject(2)), nullptr);
    EXPECT_EQ(log.Messages(), (Messages{"Refused by the rules"}));
    // Only the script class was announced. The earlier request for class 3, an engine class, did
    // not call for a script.
    EXPECT_EQ(m_Scripting.ensured, (std::vector<uintptr_t>{2}));
    EXPECT_STREQ(rules.asked->className, TypeOf<MonoBehaviour>()->className);
    // For a script, the rules are asked for the engine type MonoBehaviour and get the script's own
    // class as a separate argument.
    EXPECT_EQ(rules.asked, TypeOf<MonoBehaviour>());
    EXPECT_EQ(rules.script, FakeClass(2));
}
} // namespace
