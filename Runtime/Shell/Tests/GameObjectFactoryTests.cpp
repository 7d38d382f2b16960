/*
 * Tests the creation of game objects from lists of component names and of the built-in primitives.
 * The created objects pass through Keep, which hands them to the fixture for destruction after the
 * test. The checks look at the order of the components, at hide flags and active state, at the
 * wake-up calls a component receives and at collider sizes. Two further tests follow the material
 * that primitives share and the mesh that a filter passes to its renderer.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/Tests/ComponentTestSupport.h"

namespace
{
using Names = std::vector<std::string>;

class GameObjectFactoryTest : public ::testing::Test
{
protected:
    // Destroys through the stored pointers, so a test must not itself destroy an object it has
    // given to Keep.
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyTestGameObject(gameObject);
    }
    // Returns its argument so that it can wrap a create call. Null is passed on but not stored,
    // which leaves it to the test to report a failed creation.
    GameObject* Keep(GameObject* gameObject)
    {
        if (gameObject != nullptr)
            m_Objects.push_back(gameObject);
        return gameObject;
    }
    std::vector<GameObject*> m_Objects;
};

TEST_F(GameObjectFactoryTest, CreateGameObjectAddsTheNamedComponents)
{
    // The null ends the list of component names. Here the list is empty, and the object gets no
    // components, not even a Transform.
    GameObject* bare = Keep(CreateGameObject("Bare", nullptr));
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare->GetName(), "Bare");
    EXPECT_TRUE(bare->IsActiveInHierarchy());
    EXPECT_EQ(bare->GetComponentCount(), 0u);
    EXPECT_LT(bare->GetInstanceID(), 0);

    LogCapture log;
    // Transform is not in the list but still comes first in the result. The unknown class is
    // skipped with one message, and the name after it is still handled.
    GameObject* filtered = Keep(CreateGameObject("Filtered", "MeshFilter", "NoSuchThing", "Rigidbody", nullptr));
    EXPECT_EQ(ComponentNames(*filtered), (Names{"Transform", "MeshFilter", "Rigidbody"}));
    EXPECT_EQ(log.Messages(), (Names{"Can't add component because class 'NoSuchThing' doesn't exist!"}));

    // The object model's creation hook reaches the same path.
    const char* const names[] = {"Transform", nullptr};
    // Transform is named explicitly this time and must not appear twice.
    GameObject* hooked = Keep(CreateEngineGameObject("Hooked", names));
    EXPECT_EQ(ComponentNames(*hooked), (Names{"Transform"}));
}

TEST_F(GameObjectFactoryTest, FlagsAndInactiveCreation)
{
    // The arguments after the name are the active state and the hide flags, followed by the
    // component names up to the null.
    GameObject* hidden = Keep(CreateGameObjectWithFlags("Hidden", false, 1, "MeshFilter", nullptr));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsSelfActive());
    EXPECT_FALSE(hidden->IsActiveInHierarchy());
    EXPECT_EQ(hidden->GetHideFlags(), 1u);
    ASSERT_EQ(ComponentNames(*hidden), (Names{"Transform", "MeshFilter"}));
    EXPECT_EQ(hidden->GetComponentAtIndex(1)->GetHideFlags(), 1u) << "components take the game object's flags";

    GameObject* shown = Keep(CreateGameObjectWithFlags("Shown", true, 0, nullptr));
    EXPECT_TRUE(shown->IsActiveInHierarchy());
}

TEST_F(GameObjectFactoryTest, ComponentsAreAttachedAfterActivation)
{
    // Attaching wakes with 8 on an active game object and 0 on an inactive
    // one; the add then wakes the component with 4.
    using ComponentTestSupport::AwakeRecorder;
    GameObject* active = Keep(CreateGameObject("Active", "AwakeRecorder", nullptr));
    ASSERT_NE(active->FindComponent<AwakeRecorder>(), nullptr);
    // The leading 8 shows that the game object was already active when the component was attached.
    // Attaching before the activation would have recorded 0 instead.
    EXPECT_EQ(active->FindComponent<AwakeRecorder>()->modes, (std::vector<AwakeMode>{8, 4}));

    GameObject* inactive = Keep(CreateGameObjectWithFlags("Inactive", false, 0, "AwakeRecorder", nullptr));
    ASSERT_NE(inactive->FindComponent<AwakeRecorder>(), nullptr);
    EXPECT_EQ(inactive->FindComponent<AwakeRecorder>()->modes, (std::vector<AwakeMode>{0, 4}));
}

TEST_F(GameObjectFactoryTest, PrimitivesHaveTheirComponentsAndColliderSettings)
{
    struct Case
    {
        int type;
        const char* name;
        const char* collider;
    };
    // The collider does not always follow the shape's name: the cylinder uses a capsule, and the
    // plane and the quad use a mesh collider.
    const Case cases[] = {
        {kPrimitiveSphere, "Sphere", "SphereCollider"},      {kPrimitiveCapsule, "Capsule", "CapsuleCollider"},
        {kPrimitiveCylinder, "Cylinder", "CapsuleCollider"}, {kPrimitiveCube, "Cube", "BoxCollider"},
        {kPrimitivePlane, "Plane", "MeshCollider"},          {kPrimitiveQuad, "Quad", "MeshCollider"},
    };
    for (const Case& c : cases)
    {
        GameObject* primitive = Keep(CreatePrimitive(c.type));
        ASSERT_NE(primitive, nullptr) << c.name;
        EXPECT_STREQ(primitive->GetName(), c.name);
        // The order counts as well: the collider stands between the filter and the renderer.
        EXPECT_EQ(ComponentNames(*primitive), (Names{"Transform", "MeshFilter", c.collider, "MeshRenderer"}));
    }

    GameObject* cylinder = Keep(CreatePrimitiveWithName("Pillar", kPrimitiveCylinder));
    ASSERT_NE(cylinder, nullptr);
    EXPECT_STREQ(cylinder->GetName(), "Pillar");
    const CapsuleCollider* capsule = cylinder->FindComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    // The cylinder's capsule is set to a height of 2 when the primitive is made. The reset test at
    // the end shows that 1 is the component's own default.
    EXPECT_EQ(capsule->GetHeight(), 2.0f);
    EXPECT_EQ(cylinder->FindComponent<MeshCollider>(), nullptr);
}

TEST_F(GameObjectFactoryTest, UnknownPrimitiveCreatesNothing)
{
    // The game objects are counted before and after, because a null result alone would not reveal
    // one that was created and then left behind.
    DynamicArray<Object*> before(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), before);
    for (int type : {6, -1})
    {
        EXPECT_EQ(CreatePrimitive(type), nullptr);
        EXPECT_EQ(CreatePrimitiveWithName("Nothing", type), nullptr);
    }
    DynamicArray<Object*> after(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), after);
    EXPECT_EQ(after.Size(), before.Size());
}

TEST_F(GameObjectFactoryTest, PrimitivesShareOneMaterialMadeWhileTheStandardShaderIsLoaded)
{
    // Made before any shader named Standard exists in this test. The renderer already has its one
    // material slot, but nothing is in it.
    const MeshRenderer* early = Keep(CreatePrimitive(kPrimitiveCube))->FindComponent<MeshRenderer>();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->GetMaterialCount(), 1);
    EXPECT_EQ(early->GetMaterial(0).Resolve(), nullptr) << "no material without the shader";

    // A second shader under another name is produced first, so the lookup has to go by the name
    // and cannot just take the first shader it finds.
    Shader* legacy = Object::Produce<Shader>();
    legacy->SetName("Legacy");
    Shader* standard = Object::Produce<Shader>();
    standard->SetName("Standard");
    Material* first = Keep(CreatePrimitive(kPrimitiveSphere))->FindComponent<MeshRenderer>()->GetMaterial(0).Resolve();
    Material* second = Keep(CreatePrimitive(kPrimitiveQuad))->FindComponent<MeshRenderer>()->GetMaterial(0).Resolve();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetShader(), standard);
    // The sphere and the quad are created separately, yet they point to the same material object.
    EXPECT_EQ(second, first);
    // TearDown handles only game objects, so the material and the shaders are destroyed here. A
    // Standard shader left loaded would spoil the empty slot expected above if the test ran again
    // in the same process.
    DestroyObjectInstance(first);
    DestroyObjectInstance(standard);
    DestroyObjectInstance(legacy);
}

TEST_F(GameObjectFactoryTest, MeshFilterHandsItsMeshToTheRenderer)
{
    GameObject* gameObject = Keep(CreateGameObject("Drawn", "MeshFilter", "MeshRenderer", nullptr));
    Mesh* mesh = Object::Produce<Mesh>();
    gameObject->FindComponent<MeshFilter>()->SetSharedMesh(mesh);
    EXPECT_EQ(gameObject->FindComponent<MeshFilter>()->GetSharedMesh(), mesh);
    // The renderer is never given the mesh directly. It gets it from the MeshFilter on the same
    // game object when the shared mesh is set.
    EXPECT_EQ(gameObject->FindComponent<MeshRenderer>()->GetSharedMesh(), mesh);
    DestroyObjectInstance(mesh);
    // After the mesh is destroyed the renderer reports null, not a dangling pointer.
    EXPECT_EQ(gameObject->FindComponent<MeshRenderer>()->GetSharedMesh(), nullptr);
}

TEST_F(GameObjectFactoryTest, ResetAndAwakeRunsTheSetUpAgain)
{
    GameObject* capsuleObject = Keep(CreatePrimitive(kPrimitiveCapsule));
    CapsuleCollider* capsule = capsuleObject->FindComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->GetHeight(), 2.0f);
    // The reset replaces the height of 2 that the primitive was given with the default of 1, so
    // the change in value shows that the set-up really ran again.
    ResetAndAwakeObject(*capsule);
    EXPECT_EQ(capsule->GetHeight(), 1.0f);
}
} // namespace
