// The 3D physics service: its installation and the world-space description
// of collider shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "modules/Physics/PhysicsServiceInterface.h"
#include "modules/Physics/Tests/PhysicsModuleTestFixture.h"

namespace
{
// Adds the installed service to the physics of the base fixture. The service goes in after the
// manager exists and comes out before it is destroyed.
class PhysicsServiceTest : public PhysicsModuleTest
{
protected:
    void SetUp() override
    {
        PhysicsModuleTest::SetUp();
        // Read before the installation, which replaces it.
        m_Previous = GetPhysicsInterface();
        InstallPhysicsServiceInterface();
    }
    void TearDown() override
    {
        RemovePhysicsServiceInterface();
        // Removal leaves the interface null, so the earlier one has to be put back after it, not
        // before.
        SetPhysicsInterface(m_Previous);
        PhysicsModuleTest::TearDown();
    }
    // Asks the service for a shape and checks that the answer is the expected one. The description
    // comes back even on a mismatch, so the caller's own checks still run.
    ColliderShapeDescription Describe(Object* object, bool expected = true)
    {
        ColliderShapeDescription description;
        PhysicsServiceInterface* service = dynamic_cast<PhysicsServiceInterface*>(GetPhysicsInterface());
        EXPECT_TRUE(service != nullptr && service->DescribeColliderShape(object, description) == expected);
        return description;
    }

private:
    // Holds the interface, not the manager: the base fixture keeps that in a private member of the
    // same name.
    PhysicsInterface* m_Previous = nullptr;
};

void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(PhysicsServiceTest, TheServiceIsInstalledOnlyBetweenStartAndStop)
{
    EXPECT_NE(dynamic_cast<PhysicsServiceInterface*>(GetPhysicsInterface()), nullptr);
    RemovePhysicsServiceInterface();
    EXPECT_EQ(GetPhysicsInterface(), nullptr);
    // Installed again so that TearDown finds the state it expects.
    InstallPhysicsServiceInterface();
    EXPECT_NE(GetPhysicsInterface(), nullptr);
}

TEST_F(PhysicsServiceTest, ASphereTakesItsLargestScale)
{
    SphereCollider& sphere = Add<SphereCollider>(Make(Vector3f(1.0f, 3.0f, 2.0f)));
    sphere.SetRadius(0.5f);
    const ColliderShapeDescription description = Describe(&sphere);
    EXPECT_EQ(description.type, 2);
    EXPECT_EQ(description.collider, &sphere);
    // A radius of 0.5 is a diameter of 1, and the largest scale is 3. That gives 3 on all axes,
    // because a sphere cannot be stretched along one of them.
    ExpectVector(description.size, Vector3f(3.0f, 3.0f, 3.0f));
}

TEST_F(PhysicsServiceTest, ACapsuleAlongXTurnsItsUpAxisOntoX)
{
    CapsuleCollider& capsule = Add<CapsuleCollider>(Make(Vector3f(1.0f, 1.0f, 1.0f)));
    capsule.SetRadius(0.5f);
    capsule.SetHeight(2.0f);
    // Direction 0 is the X axis.
    capsule.SetDirection(0);
    const ColliderShapeDescription description = Describe(&capsule);
    EXPECT_EQ(description.type, 3);
    // The size is given before the rotation: diameter 1 across, height 2 along Y. The rotation
    // then turns Y onto X.
    ExpectVector(description.size, Vector3f(1.0f, 2.0f, 1.0f));
    ExpectVector(RotateVectorByQuat(description.rotation, Vector3f(0.0f, 1.0f, 0.0f)), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(CapsuleColliderCast(&capsule), &capsule);
}

TEST_F(PhysicsServiceTest, ABoxIsTwiceItsScaledHalfExtents)
{
    BoxCollider& box = Add<BoxCollider>(Make(Vector3f(2.0f, 1.0f, 1.0f)));
    const ColliderShapeDescription description = Describe(&box);
    EXPECT_EQ(description.type, 1);
    // The collider keeps its default size, so the result equals the object's scale.
    ExpectVector(description.size, Vector3f(2.0f, 1.0f, 1.0f));
}

TEST_F(PhysicsServiceTest, OtherObjectsAndMeshlessMeshCollidersAreNotDescribed)
{
    GameObject& plain = Make(Vector3f(1.0f, 1.0f, 1.0f));
    // A transform, a null pointer and a mesh collider without a mesh are each refused with false.
    Describe(plain.FindComponent<Transform>(), false);
    Describe(nullptr, false);
    Describe(&Add<MeshCollider>(Make(Vector3f(1.0f, 1.0f, 1.0f))), false);
    EXPECT_EQ(CapsuleColliderCast(plain.FindComponent<Transform>()), nullptr);
}
} // namespace

namespace
{
// Other modules call the service by slot: each slot keeps its operation.
TEST(PhysicsServiceOperationsTest, TheSlotsKeepTheirOrder)
{
    // Position is the contract here: callers pick an operation by index, so a new name in the
    // middle would shift those behind it.
    static const char* const kExpected[] = {
        "Raycast",
        "DescribeColliderShape",
        "CollectColliders",
        "SetRigidbodyState",
        "GetRigidbodyState",
        "GetRigidbodyVelocity",
        "GetGravity",
        "GetIsKinematic",
        "SetCapsuleColliderHeight",
        "ConvertCollision",
        "GetColliderReference",
        "GetAttachedRigidbodyReference",
        "OverlapBox",
        "OverlapSphere",
        "ReleaseQueryResult",
        "GetSceneGeneration",
        "ReleaseOverlapResult",
        "ReleaseSweepResult",
        "FilteredRaycast",
        "FreeBlock",
    };
    // Stops the build when the count changes without this list, and keeps the loop below within
    // its bounds.
    static_assert(std::size(kExpected) == kPhysicsServiceOperationCount);
    const PhysicsServiceOperation* operations = GetPhysicsServiceOperations();
    for (size_t slot = 0; slot < kPhysicsServiceOperationCount; ++slot)
    {
        EXPECT_STREQ(operations[slot].name, kExpected[slot]) << slot;
        EXPECT_NE(operations[slot].function, nullptr) << slot;
    }
    // Names alone would not show a function in the wrong slot, so two slots are also checked by
    // address, one of them the last of the 20.
    EXPECT_EQ(operations[1].function, reinterpret_cast<const void*>(&PhysicsServiceOperations::DescribeColliderShape));
    EXPECT_EQ(operations[19].function, reinterpret_cast<const void*>(&PhysicsServiceOperations::FreeBlock));
}
} // namespace

TEST_F(PhysicsServiceTest, TheSlotsReachTheBodiesAndColliders)
{
    GameObject& root = Make(Vector3f(1.0f, 1.0f, 1.0f));
    CapsuleCollider& capsule = Add<CapsuleCollider>(root);
    BoxCollider& box = Add<BoxCollider>(root);
    // Disabled so that the last argument makes a difference: false leaves the box out, true brings
    // it in.
    box.SetEnabled(false);
    std::vector<Collider*> colliders;
    PhysicsServiceOperations::CollectColliders(root, true, colliders, false);
    EXPECT_EQ(colliders, std::vector<Collider*>{&capsule});
    // Emptied so that the 2 below counts the second call alone.
    colliders.clear();
    PhysicsServiceOperations::CollectColliders(root, true, colliders, true);
    EXPECT_EQ(colliders.size(), 2u);

    PhysicsServiceOperations::SetCapsuleColliderHeight(capsule, 3.0f);
    EXPECT_EQ(capsule.GetHeight(), 3.0f);
    Collider* reference = nullptr;
    // A game object is not a collider, even when it carries some, so the reference stays null.
    PhysicsServiceOperations::GetColliderReference(&root, reference);
    EXPECT_EQ(reference, nullptr);
    PhysicsServiceOperations::GetColliderReference(&capsule, reference);
    EXPECT_EQ(reference, &capsule);
}
