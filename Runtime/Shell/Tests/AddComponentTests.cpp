/*
 * Exercises the rules for adding components to and removing them from a game object: requirements,
 * duplicates, conflicts, abstract types, transforms and script classes. Fixtures create game
 * objects through Make and destroy them in TearDown, and results are judged by the ordered list of
 * component names and the exact error text. Two tests read the facts in the type registry
 * directly, since the adding and removing code rests on them. The script tests add a fake
 * scripting runtime with a small class tree in which Boss derives from Player and Player from
 * MonoBehaviour.
 */
#include <initializer_list>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Physics2DClasses.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/ComponentRules.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/Tests/ComponentTestSupport.h"

namespace
{
using Names = std::vector<std::string>;

// Owns the game objects a test makes, so a test can leave at a failed ASSERT without cleaning up.
// Components go with their game object.
class AddComponentTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyTestGameObject(gameObject);
    }

    // An active game object without components.
    GameObject& Make(const char* name = "Thing")
    {
        m_Objects.push_back(CreateGameObject(name, nullptr));
        // The vector stores pointers, so this reference stays good when later calls to Make let
        // the vector grow.
        return *m_Objects.back();
    }
    template <class T> T* Add(GameObject& gameObject, String* error = nullptr)
    {
        // The cast relies on AddComponent returning a component of the requested type. A null
        // result stays null through the cast.
        return static_cast<T*>(AddComponent(gameObject, TypeOf<T>(), nullptr, error));
    }

    std::vector<GameObject*> m_Objects;
};

// Requirements are followed through several levels: HingeJoint needs Rigidbody, which needs
// Transform. The deepest one comes first in the component order.
TEST_F(AddComponentTest, RequiredComponentsAreCreatedFirst)
{
    GameObject& empty = Make();
    HingeJoint* hinge = Add<HingeJoint>(empty);
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(ComponentNames(empty), (Names{"Transform", "Rigidbody", "HingeJoint"}));
    EXPECT_EQ(hinge->GetGameObject(), &empty);

    GameObject& withTransform = Make();
    Add<Transform>(withTransform);
    // A requirement that is already present is not created again: the Transform added by hand
    // serves, and just the Rigidbody is brought in.
    EXPECT_NE(Add<HingeJoint>(withTransform), nullptr);
    EXPECT_EQ(ComponentNames(withTransform), (Names{"Transform", "Rigidbody", "HingeJoint"}));
}

TEST_F(AddComponentTest, DuplicatesAndConflictsAreRefused)
{
    GameObject& gameObject = Make();
    ASSERT_NE(Add<BoxCollider>(gameObject), nullptr);
    EXPECT_NE(Add<BoxCollider>(gameObject), nullptr) << "colliders may appear more than once";
    // The object now holds Transform, two BoxColliders and Rigidbody. The collider and the
    // rigidbody both refuse 2D physics, and the expected message for Rigidbody2D names the
    // collider, which was added earlier.
    ASSERT_NE(Add<Rigidbody>(gameObject), nullptr);

    struct Case
    {
        const TypeDescriptor* type;
        const char* message;
    };
    const Case cases[] = {
        {TypeOf<Rigidbody>(),
         "Can't add component 'Rigidbody' to Thing because such a component is already added to the game object!"},
        {TypeOf<Rigidbody2D>(), "Can't add component 'Rigidbody2D' to Thing because it conflicts with the existing "
                                "'BoxCollider' derived component!"},
        {TypeOf<GameObject>(), "Can't add component because 'GameObject' is not derived from Component."},
        // The duplicate test comes before the transform's own.
        {TypeOf<Transform>(),
         "Can't add component 'Transform' to Thing because such a component is already added to the game object!"},
    };
    for (const Case& c : cases)
    {
        // Comparing the count before and after shows that a refused call adds nothing, including
        // the requirements it may already have gathered.
        const size_t before = gameObject.GetComponentCount();
        String error;
        EXPECT_EQ(AddComponent(gameObject, c.type, nullptr, &error), nullptr) << c.type->className;
        EXPECT_STREQ(error.CStr(), c.message);
        EXPECT_EQ(gameObject.GetComponentCount(), before);
    }

    GameObject& empty = Make("Empty");
    String error;
    // Joint is refused for being abstract before its required Rigidbody can be created, as the
    // component count of 0 at the end confirms.
    EXPECT_EQ(Add<Joint>(empty, &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Cannot add component of type 'Joint' because it is abstract. Add component of type "
                               "that is derived from 'Joint' instead.");
    // A null type is an ordinary refusal that returns null. The error text is left unchecked here.
    EXPECT_EQ(AddComponent(empty, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(empty.GetComponentCount(), 0u);
}

TEST_F(AddComponentTest, ConflictWithATypeCollectedInTheSameCall)
{
    // The effector conflicts with itself: a second effector-derived component
    // is refused, and so is a 2D joint that would bring a rigidbody next to a
    // 3D collider.
    GameObject& gameObject = Make();
    // Succeeding here matters: an effector's conflict with its own family must not make it refuse
    // itself when the object holds no other effector.
    ASSERT_NE(Add<AreaEffector2D>(gameObject), nullptr);
    String error;
    EXPECT_EQ(Add<PointEffector2D>(gameObject, &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Can't add component 'PointEffector2D' to Thing because it conflicts with the existing "
                               "'AreaEffector2D' derived component!");

    // A pending Rigidbody2D meets a requirement collected later in the call.
    GameObject& other = Make("Other");
    // Rigidbody2D and HingeJoint2D arrive in one call and both belong to 2D physics, so they must
    // not be taken for a conflict with each other.
    EXPECT_NE(Add<HingeJoint2D>(other), nullptr);
    EXPECT_EQ(ComponentNames(other), (Names{"Transform", "Rigidbody2D", "HingeJoint2D"}));
}

// The built-in audio filters require an audio behaviour, and are audio
// behaviours themselves: the filter being added meets its own requirement.
TEST_F(AddComponentTest, AnAudioFilterMeetsItsOwnAudioBehaviourRequirement)
{
    GameObject& gameObject = Make();
    const TypeDescriptor* echo = GetTypeRegistry()->FindByName("AudioEchoFilter");
    ASSERT_NE(echo, nullptr);
    ASSERT_TRUE(echo->isAbstract == false);
    String error;
    EXPECT_NE(AddComponent(gameObject, echo, nullptr, &error), nullptr) << error.CStr();
    // Exactly one component: no separate audio behaviour was brought in to meet the requirement,
    // and no Transform either.
    EXPECT_EQ(ComponentNames(gameObject), (Names{"AudioEchoFilter"}));
}

TEST_F(AddComponentTest, RefusedOnDestroyedOrGeneratedPrefabGameObjects)
{
    GameObject& dying = Make();
    // The object still exists after this call and is merely marked as going away, which is the
    // state AddComponent has to recognise.
    dying.BeginDestruction();
    String error;
    EXPECT_EQ(Add<Rigidbody>(dying, &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Can't add component to object that is being destroyed.");

    GameObject& prefab = Make("Prefab");
    // Both settings are made before the attempt, as the refusal concerns an object that has this
    // flag and also belongs to a file.
    prefab.SetHideFlags(8);
    prefab.SetBelongsToFile(true);
    EXPECT_EQ(Add<Rigidbody>(prefab, &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Can't add component 'Rigidbody' to Prefab because the game object is a generated "
                               "prefab and can only be modified through an AssetPostprocessor.");
    // TearDown still has to destroy this object, and does so with the file mark taken off.
    prefab.SetBelongsToFile(false);
}

TEST_F(AddComponentTest, RectTransformReplacesTheTransform)
{
    GameObject& gameObject = Make();
    Add<MeshFilter>(gameObject);
    ASSERT_NE(gameObject.GetTransform(), nullptr);
    // The ID is saved now because the old transform may not be touched once it has been replaced.
    const int32_t oldID = gameObject.GetTransform()->GetInstanceID();
    RectTransform* rect = Add<RectTransform>(gameObject);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(gameObject.GetTransform(), rect);
    // RectTransform takes the old transform's place at the front instead of being appended after
    // MeshFilter.
    EXPECT_EQ(ComponentNames(gameObject), (Names{"RectTransform", "MeshFilter"}));
    // The ID no longer resolves, so the old transform was destroyed and not just detached from the
    // game object.
    EXPECT_EQ(Object::FindByInstanceID(oldID), nullptr);
}

TEST_F(AddComponentTest, AddByName)
{
    GameObject& gameObject = Make();
    // The class name is accepted with its namespace in front, and a null error pointer is allowed.
    EXPECT_NE(AddComponentByName(gameObject, "SorviEngine.MeshFilter", nullptr), nullptr);
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "MeshFilter"}));

    String error;
    EXPECT_EQ(AddComponentByName(gameObject, "NoSuchThing", &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponentByName(gameObject, "GameObject", &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Can't add component because 'GameObject' is not derived from Component.");

    LogCapture log;
    // A refused name does not stop the rest: BoxCollider follows two failures and is still added.
    // This function has no error argument, so the refusals are expected in the log, in the order
    // of the names.
    AddComponentsByName(gameObject, "Rigidbody", "Rigidbody2D", "NoSuchThing", "BoxCollider", nullptr);
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "MeshFilter", "Rigidbody", "BoxCollider"}));
    EXPECT_EQ(log.Messages(), (Names{"Can't add component 'Rigidbody2D' to Thing because it conflicts with the "
                                     "existing 'Rigidbody' derived component!",
                                     "Can't add component because class 'NoSuchThing' doesn't exist!"}));
}

TEST_F(AddComponentTest, RulesFollowTheClassTree)
{
    // A requirement of a base class reaches every derived class; the allowed
    // set is exact.
    EXPECT_TRUE(ComponentRules::SetContains(GetRequiredComponents(TypeOf<ConfigurableJoint>()), TypeOf<Rigidbody>()));
    EXPECT_TRUE(ComponentRules::SetContains(GetRequiredComponents(TypeOf<MeshRenderer>()), TypeOf<Transform>()));
    EXPECT_TRUE(GetRequiredComponents(TypeOf<Transform>()).empty());
    // BoxCollider may appear more than once although its base Collider may not: the permission is
    // not passed along the class tree in either direction, unlike a requirement.
    EXPECT_TRUE(IsMultipleComponentAllowed(TypeOf<BoxCollider>()));
    EXPECT_FALSE(IsMultipleComponentAllowed(TypeOf<Collider>()));
    EXPECT_FALSE(IsMultipleComponentAllowed(TypeOf<CharacterController>()));
}

// Each class registers the components it requires: every one is a
// component class of the whole program.
TEST(RequiredComponentFactsTest, EveryRequirementNamesAComponentOfTheProgram)
{
    const TypeRegistry& registry = *GetTypeRegistry();
    const TypeDescriptor* component = registry.FindByName("Component");
    // Walks the registry by index, so a newly registered class is covered without being listed
    // here.
    for (uint32_t index = 0; index < registry.GetRuntimeTypeCount(); ++index)
    {
        const TypeDescriptor* type = registry.GetTypeByRuntimeIndex(index);
        for (const TypeDescriptor* required : type->facts.requiredComponents)
        {
            // The list of requirements can contain empty slots, which are passed over and do not
            // end it.
            if (required == nullptr)
                continue;
            // A descriptor can be pointed to without its class being registered. The runtime index
            // tells whether the registry has taken it in.
            EXPECT_NE(required->runtimeIndex, kRuntimeTypeIndexUnassigned) << type->className;
            // Checks the class that has the requirement, not the required one: something that is
            // not a component may not require any.
            EXPECT_TRUE(type->IsDerivedFrom(component)) << type->className;
            EXPECT_TRUE(required->IsDerivedFrom(component)) << type->className << " requires " << required->className;
        }
    }
}

// The facts in effect for a class: its own, and its bases' where the fact
// is inherited, so a class that lost its own registration, or a rule that
// stopped reaching derived classes, shows.
TEST(RequiredComponentFactsTest, EachClassHoldsItsOwnAndItsBasesFactsByTheirRules)
{
    const struct
    {
        const char* className;
        // A set, so the order in which requirements were registered does not matter, while a
        // missing or an additional one still fails. The lists hold direct requirements:
        // ConfigurableJoint names just Rigidbody, and Transform follows from that one when the
        // joint is added.
        std::set<std::string> required;
        bool allowMultiple;
        AwakeBucket awakeBucket;
        // A mask of the families this class refuses to share a game object with. It is compared as
        // a whole, so an additional family fails as well as a missing one.
        uint16_t conflictsWith;
    } kCases[] = {
        {"Transform", {}, false, kAwakeBucketTransforms, 0},
        // Transform's bucket holds for derived classes.
        {"RectTransform", {}, false, kAwakeBucketTransforms, 0},
        {"GameObject", {}, false, kAwakeBucketGameObjects, 0},
        // Component's bucket, under a class of its own.
        {"Camera", {"Transform"}, false, kAwakeBucketComponents, 0},
        {"MeshRenderer", {"Transform"}, false, kAwakeBucketComponents, kFamilySpriteRenderers},
        {"AudioSource", {"Transform"}, true, kAwakeBucketComponents, 0},
        {"Rigidbody", {"Transform"}, false, kAwakeBucketBodies, kFamilyPhysics2D},
        // Collider's requirement and conflicts reach its shapes; whether more
        // than one may come is each class's own.
        {"Collider", {"Transform"}, false, kAwakeBucketComponents, kFamilyPhysics2D},
        {"BoxCollider", {"Transform"}, true, kAwakeBucketComponents, kFamilyPhysics2D},
        {"ConfigurableJoint", {"Rigidbody"}, true, kAwakeBucketComponents, kFamilyPhysics2D},
        {"CompositeCollider2D",
         {"Rigidbody2D", "Transform"},
         false,
         kAwakeBucketCompositeColliders,
         kFamilyBodies3D | kFamilyJoints3D | kFamilyForces3D},
        {"MonoBehaviour", {}, true, kAwakeBucketScripts, 0},
    };
    const TypeRegistry& registry = *GetTypeRegistry();
    for (const auto& c : kCases)
    {
        const TypeDescriptor* type = registry.FindByName(c.className);
        // Stops at the first unknown name, since the lines below read through the descriptor.
        ASSERT_NE(type, nullptr) << c.className;
        std::set<std::string> required;
        for (const TypeDescriptor* each : type->facts.requiredComponents)
            if (each != nullptr)
                required.insert(each->className);
        EXPECT_EQ(required, c.required) << c.className;
        EXPECT_EQ(type->facts.allowMultiple, c.allowMultiple) << c.className;
        EXPECT_EQ(type->facts.awakeBucket, c.awakeBucket) << c.className;
        EXPECT_EQ(type->facts.conflictsWith, c.conflictsWith) << c.className;
    }
    // Flags that reach derived classes, and facts that stay with their class.
    const TypeDescriptor* rigidbody = registry.FindByName("Rigidbody");
    EXPECT_TRUE(rigidbody->facts.physicsBody3D);
    EXPECT_EQ(rigidbody->facts.families, kFamilyBodies3D);
    // BoxCollider belongs to no family, yet it keeps 2D physics away through its conflictsWith
    // mask. Being in a family and refusing one are separate facts.
    EXPECT_EQ(registry.FindByName("BoxCollider")->facts.families, 0);
    EXPECT_EQ(registry.FindByName("MonoBehaviour")->facts.scriptRole, kScriptRoleBehaviour);
    EXPECT_EQ(registry.FindByName("MonoScript")->facts.scriptRole, kScriptRoleAsset);
    // Tested as a bit, so other integration flags on the class do not disturb the check.
    EXPECT_NE(registry.FindByName("AnimationClip")->facts.integration & kIntegratedApart, 0);
    EXPECT_TRUE(registry.FindByName("AssetBundle")->facts.scriptUnloadRefused);
}

// Adds nothing to its base; the separate name groups the removal tests in a suite of their own.
class CanRemoveComponentTest : public AddComponentTest
{
};

TEST_F(CanRemoveComponentTest, DependentsBlockTheRemoval)
{
    GameObject& gameObject = Make();
    HingeJoint* hinge = Add<HingeJoint>(gameObject);
    Rigidbody* body = gameObject.FindComponent<Rigidbody>();
    // Starts out filled so that the successful check further down proves that the text is cleared,
    // not just left alone.
    String error("stale");
    EXPECT_FALSE(CanRemoveComponent(*body, nullptr, &error));
    EXPECT_STREQ(error.CStr(), "Can't remove Rigidbody because HingeJoint depends on it");
    // Nothing depends on the hinge, so it may go although the body it requires stays behind.
    EXPECT_TRUE(CanRemoveComponent(*hinge, nullptr, &error));
    EXPECT_TRUE(error.Empty());

    // Rigidbody depends on the transform as well, but the expected text is the transform's own.
    // That rule therefore has to come before the search for dependents.
    EXPECT_FALSE(CanRemoveComponent(*gameObject.GetTransform(), nullptr, &error));
    EXPECT_STREQ(error.CStr(), "Can't destroy Transform component of 'Thing'. If you want to destroy the game object, "
                               "please call 'Destroy' on the game object instead. Destroying the transform component "
                               "is not allowed.");
}

TEST_F(CanRemoveComponentTest, AnotherOfTheSameTypeTakesOver)
{
    GameObject& gameObject = Make();
    Add<MeshRenderer>(gameObject);
    Add<BoxCollider>(gameObject);
    Add<BoxCollider>(gameObject);
    // Both colliders and the renderer require the transform; two colliders
    // leave one behind.
    String error;
    EXPECT_TRUE(CanRemoveComponent(*gameObject.FindComponent<BoxCollider>(), nullptr, &error));

    GameObject& detached = Make("Detached");
    // Produced directly, without a game object. The fixture does not know about it, so it has to
    // be destroyed by hand below.
    BoxCollider* loose = Object::Produce<BoxCollider>();
    EXPECT_FALSE(CanRemoveComponent(*loose, nullptr, &error)) << "not on a game object";
    DestroyObjectInstance(loose);
    (void)detached;
}

// Adds managed classes and a fake scripting runtime to the component tests. The classes are
// members because they point to one another as parents and have to stay at one address for the
// whole test.
class ScriptComponentTest : public AddComponentTest
{
protected:
    ScriptComponentTest()
    {
        m_MonoBehaviour.name = "MonoBehaviour";
        m_MonoBehaviour.nameSpace = "SorviEngine";
        m_Player.name = "Player";
        m_Player.parent = &m_MonoBehaviour;
        m_Boss.name = "Boss";
        m_Boss.parent = &m_Player;
        m_RigidbodyClass.name = "Rigidbody";
        // The lower-case spelling is deliberate: a script requirement on this class must still be
        // matched with the engine's Rigidbody.
        m_RigidbodyClass.nameSpace = "sorviengine";
    }
    void SetUp() override
    {
        m_Runtime = std::make_unique<FakeScriptingRuntime>();
        // Ties the managed class to the native type, so a script that requires this class can be
        // given a native Rigidbody.
        m_Runtime->GetMonoManager()->SetClassForNativeType(TypeOf<Rigidbody>(), m_RigidbodyClass.Ptr());
    }
    void TearDown() override
    {
        // Script components are destroyed first, while the runtime that holds their scripts and
        // classes still exists. Resetting the runtime earlier would leave them without it during
        // their destruction.
        AddComponentTest::TearDown();
        m_Runtime.reset();
    }
    MonoBehaviour* AddScript(GameObject& gameObject, const FakeManagedClass& klass, String* error = nullptr)
    {
        // Script components share the native type MonoBehaviour. The class pointer is what tells a
        // Player from a Boss.
        return static_cast<MonoBehaviour*>(AddComponent(gameObject, TypeOf<MonoBehaviour>(), klass.Ptr(), error));
    }

    FakeManagedClass m_MonoBehaviour, m_Player, m_Boss, m_RigidbodyClass;
    std::unique_ptr<FakeScriptingRuntime> m_Runtime;
};

TEST_F(ScriptComponentTest, ScriptBehaviourIsBoundToItsScript)
{
    MonoScript* script = m_Runtime->AddScript(m_Player);
    GameObject& gameObject = Make();
    MonoBehaviour* behaviour = AddScript(gameObject, m_Player);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetScript(), script);
    EXPECT_EQ(behaviour->GetClass(), m_Player.Ptr());
    // A second Player is accepted because the class does not set allowOnce. The name is found
    // among the scripts, as no engine class is called Player.
    EXPECT_NE(AddComponentByName(gameObject, "Player", nullptr), nullptr) << "by script class name";
    // Two scripts and nothing else: MonoBehaviour has no requirement, so no Transform is created
    // for them.
    EXPECT_EQ(gameObject.GetComponentCount(), 2u);
}

TEST_F(ScriptComponentTest, UnusableScriptsAreRefused)
{
    struct Case
    {
        int status;
        bool editor;
        const char* message;
    };
    // The status picks the message, except for -1, where the editor flag decides: true reports an
    // editor script, false an unfinished compilation.
    const Case cases[] = {
        {-3, true,
         "Can't add script behaviour Player. The scripts file name does not match the name of the class defined in "
         "the script!"},
        {-1, true,
         "Can't add script behaviour Player because it is an editor script. To attach a script it needs to be "
         "outside the 'Editor' folder."},
        {-1, false,
         "Script Player has not finished compilation yet. Please wait until compilation of the script has finished "
         "and try again."},
        {-4, false, "Can't add script behaviour Player. The script class can't be abstract!"},
        {-5, false, "Can't add script behaviour Player. The script can't be an interface!"},
        {-6, false, "Can't add script behaviour Player. Generic MonoBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour Player. The script needs to derive from MonoBehaviour!"},
    };
    GameObject& gameObject = Make();
    for (const Case& c : cases)
    {
        // Each pass registers another script for the same class. The expected message belongs to
        // the newest one, so it has to be found ahead of those from earlier passes.
        MonoScript* script = m_Runtime->AddScript(m_Player, c.status, c.editor);
        String error;
        EXPECT_EQ(AddScript(gameObject, m_Player, &error), nullptr);
        EXPECT_STREQ(error.CStr(), c.message);
        // The script itself is refused too, without a game object being involved and with no place
        // to put the error.
        EXPECT_FALSE(CheckScriptCanBeAdded(script, nullptr));
    }
    String error;
    // A missing script has a message of its own, which cannot contain a class name.
    EXPECT_FALSE(CheckScriptCanBeAdded(nullptr, &error));
    EXPECT_STREQ(error.CStr(), "Can't add script behaviour because the script couldn't be found.");
    EXPECT_EQ(gameObject.GetComponentCount(), 0u);
}

TEST_F(ScriptComponentTest, AllowedOnceClassBlocksASecondScript)
{
    // Set on Player alone. Boss gets the restriction by deriving from Player, which the cases
    // below approach from both sides.
    m_Player.allowOnce = true;
    m_Runtime->AddScript(m_Player);
    m_Runtime->AddScript(m_Boss);
    GameObject& gameObject = Make();
    ASSERT_NE(AddScript(gameObject, m_Player), nullptr);

    String error;
    EXPECT_EQ(AddScript(gameObject, m_Player, &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Can't add 'Player' to Thing because a 'Player' is already added to the game object!");
    // Boss counts as a Player, so the Player already present blocks it.
    EXPECT_EQ(AddScript(gameObject, m_Boss, &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Can't add 'Boss' to Thing because a 'Player' is already added to the game object!");

    GameObject& other = Make("Other");
    ASSERT_NE(AddScript(other, m_Boss), nullptr);
    // Here the derived class came first. The message names the Boss that is in the way and adds a
    // second line with the class that carries the restriction, since Boss alone would not explain
    // the refusal.
    EXPECT_EQ(AddScript(other, m_Player, &error), nullptr);
    EXPECT_STREQ(error.CStr(), "Can't add 'Player' to Other because a 'Boss' is already added to the game "
                               "object!\nA GameObject can only contain one 'Player' component.");
}

TEST_F(ScriptComponentTest, ScriptRequirementsBringEngineAndScriptComponents)
{
    // Boss requires a Rigidbody (namespace in other letter case), a Helper
    // script, a null entry, a class that is neither, and Player, which Boss
    // itself is.
    FakeManagedClass helper, unknown;
    helper.name = "Helper";
    helper.parent = &m_MonoBehaviour;
    unknown.name = "Unknown";
    m_Boss.hasRequired = true;
    // Two of these five entries lead to a new component. The null and the unknown class are
    // skipped without an error, and Player is met by the Boss being added.
    m_Boss.required = {&m_RigidbodyClass, &helper, nullptr, &unknown, &m_Player};
    m_Runtime->AddScript(helper);
    m_Runtime->AddScript(m_Boss);

    GameObject& gameObject = Make();
    MonoBehaviour* boss = AddScript(gameObject, m_Boss);
    ASSERT_NE(boss, nullptr);
    // Transform comes in through Rigidbody, then the Helper script, and Boss itself is last. There
    // is no third MonoBehaviour, so no Player was created.
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour"}));
    // Both scripts show the same name in the list above, so their position and managed class are
    // needed to tell them apart.
    EXPECT_EQ(static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(2))->GetClass(), helper.Ptr());
    EXPECT_EQ(gameObject.GetComponentAtIndex(3), boss);

    // The requirement holds the Rigidbody and the Helper script in place.
    String error;
    // Requirements declared by a script protect engine components just as native ones do. The
    // message uses the script's class name, because MonoBehaviour would not say which script is
    // meant.
    EXPECT_FALSE(CanRemoveComponent(*gameObject.FindComponent<Rigidbody>(), nullptr, &error));
    EXPECT_STREQ(error.CStr(), "Can't remove Rigidbody because Boss (Script) depends on it");
    EXPECT_FALSE(CanRemoveComponent(*gameObject.GetComponentAtIndex(2), nullptr, &error));
    EXPECT_STREQ(error.CStr(), "Can't remove Helper (Script) because Boss (Script) depends on it");
}
} // namespace
