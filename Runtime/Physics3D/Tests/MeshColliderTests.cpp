/*
 * Gives game objects mesh colliders and inspects the PhysX shape each one ends up with. The
 * fixture builds its meshes after the base scene and drops them after the objects. Tests compare
 * the shape's mesh pointer and scale with the collision data cached in the Mesh: an equal pointer
 * means the mesh is shared, while a collider that cooked its own has a scale of 1 and the
 * transform in its vertices. Refused setups show as a null shape or an unchanged property,
 * together with a counted log message.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

// Mesh colliders in a scene of the test's own: which kit mesh they use, the
// rules of concave shapes and their reactions to mesh changes.
namespace
{
const Vector3f kOne(1, 1, 1);
const std::string kConcaveBody = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Sorvi "
                                 "5.\nIf you want to use a non-convex mesh either make the Rigidbody kinematic or "
                                 "remove the Rigidbody component.";

class MeshColliderTest : public FallingBodyTest
{
protected:
    void SetUp() override
    {
        FallingBodyTest::SetUp();
        m_Meshes.emplace();
    }
    void TearDown() override
    {
        // Objects go last to first and before the meshes; resetting the meshes earlier would take
        // the shapes from colliders that are still alive.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyTestObject(*it);
        m_Objects.clear();
        m_Meshes.reset();
        FallingBodyTest::TearDown();
    }
    MeshCollider& Collider(GameObject& gameObject, Mesh& mesh, bool convex)
    {
        MeshCollider& collider = Add<MeshCollider>(gameObject);
        // Convexity is set before the mesh, so no shape of the other kind is tried first.
        collider.SetConvex(convex);
        collider.SetSharedMesh(mesh.GetInstanceID());
        return collider;
    }
    std::optional<TestMeshes> m_Meshes;
};

// The normal of the kit triangle mesh's first triangle.
Vector3f FirstNormal(const PxTriangleMesh& mesh)
{
    const uint32_t* t = mesh.getTriangles();
    const PxVec3* v = mesh.getVertices();
    const PxVec3 a = v[t[0]], b = v[t[1]], c = v[t[2]];
    const PxVec3 e1 = b - a, e2 = c - a;
    // The unnormalised cross product of e1 and e2, whose direction follows the winding. For a (-1,
    // 0, -1), b (-1, 0, 1) and c (1, 0, 1) the edges are (0, 0, 2) and (2, 0, 2), so y is 2 * 2 -
    // 0 * 2 = 4; with b and c swapped it is -4.
    return Vector3f(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
}

TEST_F(MeshColliderTest, AScaleTheKitAppliesKeepsTheSharedMesh)
{
    Mesh& cube = m_Meshes->Cube();
    MeshCollider& collider = Collider(Make(Vector3f(0, 0, 0), Vector3f(2, 3, 4)), cube, true);
    PxConvexMeshGeometry geometry;
    ASSERT_NE(collider.GetShape(), nullptr);
    ASSERT_TRUE(collider.GetShape()->getConvexMeshGeometry(geometry));
    EXPECT_TRUE(collider.UsesSharedPhysXMesh());
    EXPECT_EQ(static_cast<void*>(geometry.convexMesh), cube.GetCollisionData().GetConvexHandle());
    EXPECT_EQ(geometry.scale.scale, PxVec3(2, 3, 4));

    // Inflation always cooks for the collider, with the scale in the vertices.
    collider.SetInflateMesh(true);
    ASSERT_TRUE(collider.GetShape()->getConvexMeshGeometry(geometry));
    EXPECT_FALSE(collider.UsesSharedPhysXMesh());
    EXPECT_EQ(geometry.scale.scale, PxVec3(1, 1, 1));
    // The local bounds leave out the geometry's scale, so 2.01 shows that the z scale of 4 is in
    // the vertices.
    EXPECT_NEAR(geometry.convexMesh->getLocalBounds().maximum.z, 2.01f, 1e-3f);

    // A static concave collider shares the mesh's triangle mesh.
    Mesh& square = m_Meshes->Floor();
    MeshCollider& floor = Collider(Make(Vector3f(5, 0, 0), Vector3f(3, 1, 3)), square, false);
    PxTriangleMeshGeometry triangles;
    ASSERT_TRUE(floor.GetShape()->getTriangleMeshGeometry(triangles));
    EXPECT_EQ(static_cast<void*>(triangles.triangleMesh), square.GetCollisionData().GetTriangleHandle());
    EXPECT_EQ(triangles.scale.scale, PxVec3(3, 1, 3));
}

TEST_F(MeshColliderTest, AMirroredOrSkewedScaleCooksForTheColliderWithFlippedNormals)
{
    Mesh& floor = m_Meshes->Floor();
    // A child turned under a mirrored, non-uniformly scaled parent: skewed.
    GameObject& parent = Make(Vector3f(0, 0, 0), Vector3f(-1, 2, 1));
    GameObject& child = Make(Vector3f(0, 0, 0), kOne);
    child.FindComponent<Transform>()->SetParent(parent.FindComponent<Transform>(), true);
    // The quaternion is a turn of 45 degrees about z. The parent's scale takes the turned axes
    // (0.707, 0.707) and (-0.707, 0.707) to (-0.707, 1.414) and (0.707, 1.414). Their dot product
    // is 1.5, so they are no longer at right angles, which a scale per axis cannot express.
    child.FindComponent<Transform>()->SetLocalRotation(Quaternionf(0, 0, 0.3826834f, 0.9238795f));
    MeshCollider& collider = Collider(child, floor, false);
    PxTriangleMeshGeometry geometry;
    ASSERT_NE(collider.GetShape(), nullptr);
    ASSERT_TRUE(collider.GetShape()->getTriangleMeshGeometry(geometry));
    EXPECT_FALSE(collider.UsesSharedPhysXMesh());
    EXPECT_EQ(geometry.scale.scale, PxVec3(1, 1, 1));
    // The mirror turned the winding; the flag turns it back, so the face still looks up.
    const Vector3f shared = FirstNormal(*static_cast<PxTriangleMesh*>(floor.GetCollisionData().GetTriangleMesh(floor)));
    const Vector3f cooked = FirstNormal(*geometry.triangleMesh);
    EXPECT_GT(shared.y, 0);
    EXPECT_GT(cooked.y, 0);

    floor.SetIsReadable(false);
    LogCapture log;
    // Setting the same unchanged mesh again would do nothing, so it is cleared first. The new
    // attempt has to cook for this transform, which needs a readable mesh.
    collider.SetSharedMesh(0);
    collider.SetSharedMesh(floor.GetInstanceID());
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_EQ(log.Count("This MeshCollider requires the mesh to be marked as readable in order to be usable with "
                        "the given transform."),
              1u);
}

TEST_F(MeshColliderTest, AConcaveColliderWaitsForItsBodyToTurnKinematic)
{
    GameObject& holder = Make(Vector3f(0, 0, 0), kOne);
    Rigidbody& body = Add<Rigidbody>(holder);
    LogCapture log;
    MeshCollider& collider = Collider(holder, m_Meshes->Floor(), false);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.GetPendingMessage().IsInList());
    EXPECT_EQ(log.Count(kConcaveBody + " Scene hierarchy path \"Body\", Mesh asset path \"\" Mesh name \"M\""), 0u);
    // Assigning the mesh logged nothing. The message comes from the updates, and two of them still
    // give it only once.
    m_Manager->FixedUpdate();
    m_Manager->FixedUpdate();
    EXPECT_EQ(log.Count(kConcaveBody + " Scene hierarchy path \"Body\", Mesh asset path \"\" Mesh name \"M\""), 1u);

    // The switch itself builds the shape, with no update in between; turning the body dynamic
    // again takes it away.
    body.SetIsKinematic(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetAttachedRigidbody(), &body);
    EXPECT_FALSE(collider.GetPendingMessage().IsInList());
    body.SetIsKinematic(false);
    EXPECT_EQ(collider.GetShape(), nullptr);
}

TEST_F(MeshColliderTest, TriggersStayConvex)
{
    MeshCollider& collider = Collider(Make(Vector3f(0, 0, 0), kOne), m_Meshes->Cube(), true);
    collider.SetIsTrigger(true);
    LogCapture log;
    // The rule holds from both sides: a trigger refuses to turn concave, and a concave collider
    // refuses to become a trigger. Each refusal logs once, hence the count of 2.
    collider.SetConvex(false);
    EXPECT_TRUE(collider.GetConvex());
    MeshCollider& concave = Collider(Make(Vector3f(3, 0, 0), kOne), m_Meshes->Cube(), false);
    concave.SetIsTrigger(true);
    EXPECT_FALSE(concave.GetIsTrigger());
    EXPECT_EQ(log.Count("Triggers on concave MeshColliders are not supported"), 2u);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_NE(collider.GetShape()->getFlags() & PxShapeFlag::eTRIGGER_SHAPE, 0);
}

TEST_F(MeshColliderTest, MeshChangesMarkTheColliderAndADestroyedMeshTakesTheShape)
{
    Mesh& cube = m_Meshes->Cube();
    MeshCollider& collider = Collider(Make(Vector3f(0, 0, 0), Vector3f(2, 2, 2)), cube, true);
    PxShape* shape = collider.GetShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(collider.IsMeshDirty());
    // The same mesh again, unchanged, does nothing.
    collider.SetSharedMesh(cube.GetInstanceID());
    // An equal pointer shows that the shape was not rebuilt.
    EXPECT_EQ(collider.GetShape(), shape);

    std::vector<Vector3f> bigger;
    // Bits 0, 1 and 2 of i pick the signs of x, y and z: i = 5 gives (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        bigger.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    ASSERT_TRUE(cube.SetVertices(bigger.data(), bigger.size()));
    EXPECT_TRUE(collider.IsMeshDirty());
    EXPECT_TRUE(cube.GetCollisionData().NeedsRebuild());
    // The call that did nothing above now rebuilds the shape, because the vertices have changed.
    collider.SetSharedMesh(cube.GetInstanceID());
    PxConvexMeshGeometry geometry;
    ASSERT_TRUE(collider.GetShape()->getConvexMeshGeometry(geometry));
    // The stale shared mesh is not used: the collider cooks the new vertices itself.
    EXPECT_FALSE(collider.UsesSharedPhysXMesh());
    // The new corner at 1 times the object's scale of 2.
    EXPECT_NEAR(geometry.convexMesh->getLocalBounds().maximum.x, 2.0f, 1e-4f);

    // From here on cube refers to a destroyed mesh and must not be used; the collider is still
    // alive.
    m_Meshes.reset();
    EXPECT_EQ(collider.GetShape(), nullptr);
}

TEST_F(MeshColliderTest, RayHitsOnTheMeshGiveItsTextureCoordinates)
{
    Mesh& floor = m_Meshes->Floor();
    const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
    ASSERT_TRUE(floor.SetUV(0, uv, 2, 4));
    MeshCollider& collider = Collider(Make(Vector3f(0, 0, 0), kOne), floor, false);
    PhysicsQuery& query = m_Manager->GetPhysicsQuery();
    for (const Vector3f& at : {Vector3f(0.5f, 0, 0.5f), Vector3f(-0.8f, 0, 0.2f)})
    {
        PhysicsRaycastHit hit;
        ASSERT_TRUE(query.Raycast(at + Vector3f(0, 2, 0), Vector3f(0, -1, 0), 10, hit, 0xFFFFFFFFu, 0));
        EXPECT_EQ(hit.collider, &collider);
        EXPECT_GE(hit.faceID, 0);
        const Vector2f texCoord =
            PhysicsQuery::CalculateRaycastTexCoord(hit.collider, hit.barycentric, hit.point, hit.faceID, 0);
        // The floor runs from -1 to 1, so x 0.5 maps to u 0.75 and x -0.8 to u 0.1; likewise z 0.2
        // maps to v 0.6.
        EXPECT_NEAR(texCoord.x, (at.x + 1) / 2, 1e-4f);
        EXPECT_NEAR(texCoord.y, (at.z + 1) / 2, 1e-4f);
    }
    // With no collider there is no mesh to read coordinates from, and the result is zero.
    EXPECT_EQ(PhysicsQuery::CalculateRaycastTexCoord(nullptr, Vector2f(0.2f, 0.2f), Vector3f(), 0, 0), Vector2f(0, 0));

    // A concave collider has no closest point.
    LogCapture log;
    const Vector3f far(0, 5, 0);
    // The refused query hands back the point it was given.
    EXPECT_EQ(query.ClosestPoint(far, collider, Vector3f(0, 0, 0), Quaternionf::Identity()), far);
    EXPECT_EQ(log.Count("Physics.ClosestPoint can only be used with a BoxCollider, SphereCollider, CapsuleCollider "
                        "and a convex MeshCollider."),
              1u);
}
} // namespace
