/*
 * Checks the way from a render mesh to collision data: extracting triangles and welding vertices,
 * cooking them into kit meshes, cooking to bytes and loading those again, and using the result in
 * a scene. Meshes come from a helper that lives between the fixture's set-up and tear-down.
 * Handles travel as untyped pointers, so a test has to cast one to the kind it asked for, and it
 * releases what it created itself. Bad input is checked by the returned null or false together
 * with the number or text of log messages.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Physics3D/Components/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Kit/KitCookedBytes.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

// Collision data taken from meshes and cooked into kit meshes.
namespace
{
class CollisionMeshTest : public PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        m_Meshes.emplace();
    }
    void TearDown() override
    {
        m_Meshes.reset();
        PhysicsManagerTest::TearDown();
    }
    Mesh& MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& indices, int topology)
    {
        return m_Meshes->Make(vertices, indices, topology);
    }
    Mesh& Cube() { return m_Meshes->Cube(); }
    // Optional so that the meshes are made after the base fixture's set-up and destroyed before
    // its tear-down.
    std::optional<TestMeshes> m_Meshes;
};

PxBounds3 ConvexBounds(void* mesh)
{
    return static_cast<PxConvexMesh*>(mesh)->getLocalBounds();
}

TEST_F(CollisionMeshTest, StripsBecomeTriangleListsAndEqualPositionsWeld)
{
    Mesh& strip =
        MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}}, {0, 1, 2, 3, 4}, kPrimitiveTriangleStrip);
    DynamicArray<Vector3f> vertices;
    DynamicArray<uint16_t> indices, remap;
    ASSERT_TRUE(ExtractCollisionData(strip, vertices, indices, remap));
    // Five strip indices give three triangles. In the odd one, 1 2 3, the first two are swapped to
    // 2 1 3, so that its winding matches its neighbours.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));

    // Vertex 3 repeats vertex 1: it goes, and its triangle names the kept one.
    Mesh& twice =
        MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2, 3, 4, 2}, kPrimitiveTriangles);
    ASSERT_TRUE(ExtractCollisionData(twice, vertices, indices, remap));
    // The arrays still held the strip's data, so extraction has to replace, not append. With
    // vertex 3 gone, vertex 4 moves down to 3, which turns the triangle 3 4 2 into 1 3 2; remap
    // leads from an old index to the kept one.
    EXPECT_EQ(vertices.Size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(remap[3], 1);
}

TEST_F(CollisionMeshTest, UnusableMeshesAreReportedWithTheMeshContext)
{
    // The context opens with a comma because no scene object owns these meshes; its hierarchy part
    // is left out.
    const std::string context = " , Mesh asset path \"\" Mesh name \"M\"";
    const std::string unsupported = "Failed to extract collision data: Submesh 0 uses unsupported primitive type ";
    const std::vector<Vector3f> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case
    {
        int topology;
        std::string message;
    } cases[] = {
        {kPrimitiveQuads, unsupported +
                              "\"Quads\". Please use either \"TriangleStrip\" or \"Triangles\". Please make "
                              "sure you have unchecked \"Keep Quads\" on your model's Import Settings." +
                              context},
        {kPrimitiveLines, unsupported + "\"Lines\". Please use either \"TriangleStrip\" or \"Triangles\"." + context},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh(square, {0, 1, 2, 3}, c.topology);
        LogCapture log;
        DynamicArray<Vector3f> vertices;
        DynamicArray<uint16_t> indices, remap;
        EXPECT_FALSE(ExtractCollisionData(mesh, vertices, indices, remap));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
    }

    std::vector<Vector3f> eight(8, Vector3f(0, 0, 0));
    for (int i = 0; i < 8; ++i)
        eight[i] = Vector3f(float(i), float(i % 2), 0);
    // Vertex 7 is used by the second triangle, and the message prints its position, so x = 7 and
    // the NaN both show up in the expected text.
    eight[7].y = std::numeric_limits<float>::quiet_NaN();
    Mesh& bad = MakeMesh(eight, {0, 1, 2, 5, 6, 7}, kPrimitiveTriangles);
    LogCapture log;
    EXPECT_EQ(GetPhysicsInterface()->CreatePhysicsMesh(bad, 0), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Failed extracting collision mesh because vertex at index 7 contains a non-finite "
                                 "value (7.000000, nan, 0.000000)." +
                                     context);
}

TEST_F(CollisionMeshTest, TheContextNamesTheSceneObjectTheMeshWasMadeFor)
{
    GameObject* holder = CreateGameObject("Holder", "Transform", nullptr);
    Mesh& mesh = Cube();
    mesh.SetInstanceOwner(holder->GetInstanceID());
    EXPECT_EQ(std::string(MeshErrorContext(&mesh).CStr()),
              "Scene hierarchy path \"Holder\", Mesh asset path \"\" Mesh name \"M\"");
    EXPECT_EQ(std::string(MeshErrorContext(nullptr).CStr()), ",  Mesh name \"\"");
    EXPECT_STREQ(PrimitiveTypeName(4), "LineStrip");
    EXPECT_STREQ(PrimitiveTypeName(9), "Unknown type");
    DestroyTestObject(holder);
}

TEST_F(CollisionMeshTest, HullsAreCookedFromTheMeshAndInflatedByTheSkinWidth)
{
    Mesh& cube = Cube();
    Matrix4x4f identity;
    identity.SetIdentity();
    // A skin width of 0.1 is passed both times, but only the inflated hull uses it: the cube's
    // half size of 0.5 grows to 0.6.
    void* plain = CreatePhysXMesh(cube, true, false, identity, 0, 0.1f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<PxConvexMesh*>(plain)->getNbVertices(), 8u);
    EXPECT_NEAR(ConvexBounds(plain).maximum.x, 0.5f, 1e-5f);
    void* inflated = CreatePhysXMesh(cube, true, true, identity, 0, 0.1f);
    ASSERT_NE(inflated, nullptr);
    EXPECT_NEAR(ConvexBounds(inflated).maximum.x, 0.6f, 1e-4f);
    EXPECT_NEAR(ConvexBounds(inflated).minimum.z, -0.6f, 1e-4f);
    // Each cook puts the cooking parameters back.
    EXPECT_FLOAT_EQ(GetPhysXCooking()->getParams().skinWidth, 0.025f);
    static_cast<PxConvexMesh*>(plain)->release();
    static_cast<PxConvexMesh*>(inflated)->release();

    // A scale baked into the vertices; an odd number of negative axes flips the triangles.
    Matrix4x4f mirror;
    mirror.SetIdentity();
    mirror.Get(0, 0) = -2;
    // Both calls bake the same x scale of -2, which brings the half size from 0.5 to 1.0; they
    // differ in bit 4 alone, which swaps the second and third index of each triangle.
    auto* straight = static_cast<PxTriangleMesh*>(CreatePhysXMesh(cube, false, false, mirror, 2, 0));
    auto* flipped = static_cast<PxTriangleMesh*>(CreatePhysXMesh(cube, false, false, mirror, 2 | 4, 0));
    ASSERT_NE(straight, nullptr);
    ASSERT_NE(flipped, nullptr);
    EXPECT_NEAR(straight->getLocalBounds().maximum.x, 1.0f, 1e-5f);
    ASSERT_EQ(straight->getNbTriangles(), 12u);
    for (uint32_t t = 0; t < 12; ++t)
    {
        EXPECT_EQ(straight->getTriangles()[3 * t + 1], flipped->getTriangles()[3 * t + 2]);
        EXPECT_EQ(straight->getTriangles()[3 * t + 2], flipped->getTriangles()[3 * t + 1]);
    }
    straight->release();
    flipped->release();
}

TEST_F(CollisionMeshTest, AHullOfTooManyVerticesNeedsInflation)
{
    // Points on a sphere: their hull has every one of them as a vertex.
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices;
    for (int i = 0; i < 600; ++i)
    {
        // Spreads the points from near one pole to near the other; the first has y = 1 - 1/600,
        // about 0.998, which the last bound of 0.99 relies on.
        const float y = 1 - 2 * (i + 0.5f) / 600, r = std::sqrt(1 - y * y), a = 2.39996323f * float(i);
        points.emplace_back(r * std::cos(a), y, r * std::sin(a));
        indices.push_back(uint16_t(i));
    }
    indices.resize(597);
    Mesh& round = MakeMesh(points, indices, kPrimitiveTriangles);
    Matrix4x4f identity;
    identity.SetIdentity();
    LogCapture log;
    EXPECT_EQ(CreatePhysXMesh(round, true, false, identity, 0, 0.01f), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind("Failed to create Convex Mesh from source mesh \"M\". Source mesh is likely "
                                      "have too many smooth surface regions.",
                                      0),
              0u);
    auto* inflated = static_cast<PxConvexMesh*>(CreatePhysXMesh(round, true, true, identity, 0, 0.01f));
    ASSERT_NE(inflated, nullptr);
    // Inflation is what lets the cook succeed: the hull comes out with at most 256 vertices in
    // place of the 600 points.
    EXPECT_LE(inflated->getNbVertices(), 256u);
    EXPECT_GT(inflated->getLocalBounds().maximum.y, 0.99f);
    inflated->release();
}

TEST_F(CollisionMeshTest, CookedBytesMakeTheMeshAgainAndBadBytesAreRefusedOnce)
{
    Mesh& cube = Cube();
    const int platform = GetPhysXCooking()->getParams().targetPlatform;
    DynamicArray<uint8_t> triangles, convex;
    CookCollisionMeshToBytes(cube, false, false, true, triangles);
    CookCollisionMeshToBytes(cube, true, false, false, convex);
    ASSERT_FALSE(triangles.Empty());
    ASSERT_FALSE(convex.Empty());
    EXPECT_EQ(GetPhysXCooking()->getParams().targetPlatform, platform);

    PhysicsInterface& physics = *GetPhysicsInterface();
    // Kind 0 is a triangle mesh and kind 1 a convex one; the release call has to be the one for
    // the same kind.
    PhysicsMeshHandle mesh = physics.CreatePhysicsMeshFromBaked(0, triangles.Data(), triangles.Size());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<PxTriangleMesh*>(mesh)->getNbTriangles(), 12u);
    physics.ReleasePhysicsMeshKind0(mesh);
    mesh = physics.CreatePhysicsMeshFromBaked(1, convex.Data(), convex.Size());
    ASSERT_NE(mesh, nullptr);
    physics.ReleasePhysicsMeshKind1(mesh);

    // The shared cache of the mesh cooks once.
    PhysicsMeshHandle shared = cube.GetCollisionData().GetConvexMesh(cube);
    ASSERT_NE(shared, nullptr);
    // The same pointer comes back the second time. The mesh's collision data keeps it, so it is
    // not released here.
    EXPECT_EQ(cube.GetCollisionData().GetConvexMesh(cube), shared);

    std::vector<uint8_t> wrongTag(triangles.begin(), triangles.end()), wrongVersion = wrongTag, farIndex = wrongTag,
                                                                       shortBytes = wrongTag;
    wrongTag[0] = 'X';
    wrongVersion[4] = 2;
    farIndex[farIndex.size() - 4] = 200;
    shortBytes.pop_back();
    for (const std::vector<uint8_t>* bytes : {&wrongTag, &wrongVersion, &farIndex, &shortBytes})
    {
        LogCapture log;
        EXPECT_EQ(physics.CreatePhysicsMeshFromBaked(0, bytes->data(), bytes->size()), nullptr);
        EXPECT_EQ(log.Messages().size(), 1u);
    }
    LogCapture log;
    // Good triangle bytes offered as kind 1: the kind is checked against the data, and a mismatch
    // is refused with one message as well.
    EXPECT_EQ(physics.CreatePhysicsMeshFromBaked(1, triangles.Data(), triangles.Size()), nullptr);
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(CollisionMeshTest, AHullRestsOnATriangleMeshThatRaysAndOverlapsMeet)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Mesh& floor = m_Meshes->Floor();
    auto* triangles = static_cast<PxTriangleMesh*>(CreatePhysXMesh(floor, false, false, identity, 0, 0));
    auto* hull = static_cast<PxConvexMesh*>(CreatePhysXMesh(Cube(), true, false, identity, 0, 0));
    ASSERT_NE(triangles, nullptr);
    ASSERT_NE(hull, nullptr);
    PxMaterial* material = nullptr;
    // The scene set-up must already have made a material, since the pointer is dereferenced below
    // without a check.
    GetPhysicsObject()->getMaterials(&material, 1);
    PxRigidStatic* ground = GetPhysicsObject()->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    ground->createShape(PxTriangleMeshGeometry(triangles, PxMeshScale(PxVec3(5, 1, 5), PxQuat())), *material);
    PxRigidDynamic* body = GetPhysicsObject()->createRigidDynamic(PxTransform(PxVec3(3, 2, 0)));
    // Scaled by 2 in y the cube is 1.0 from centre to bottom, so from height 2 it falls 1.0 and
    // comes to rest with its centre at y = 1.
    body->createShape(PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(1, 2, 1), PxQuat())), *material);
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
    GetPhysicsScene()->addActor(*ground);
    GetPhysicsScene()->addActor(*body);
    // The shapes hold the meshes past their creator's release.
    triangles->release();
    hull->release();
    // The one reference left is the ground shape's.
    EXPECT_EQ(triangles->getReferenceCount(), 1u);

    Step(150);
    EXPECT_NEAR(body->getGlobalPose().p.y, 1.0f, 0.03f);
    EXPECT_NEAR(body->getGlobalPose().p.x, 3.0f, 0.05f);

    PxRaycastBuffer down;
    ASSERT_TRUE(GetPhysicsScene()->raycast(PxVec3(-4, 5, -4), PxVec3(0, -1, 0), 10, down));
    EXPECT_EQ(down.block.actor, ground);
    EXPECT_NEAR(down.block.distance, 5.0f, 1e-3f);
    EXPECT_NEAR(down.block.normal.y, 1.0f, 1e-3f);
    PxRaycastBuffer beside;
    EXPECT_FALSE(GetPhysicsScene()->raycast(PxVec3(-6, 5, 0), PxVec3(0, -1, 0), 10, beside));

    PxOverlapBuffer touching, above;
    // A sphere of radius 0.3 at height 0.2 reaches 0.1 below the surface; at 0.5 it ends 0.2 above
    // it.
    EXPECT_TRUE(GetPhysicsScene()->overlap(PxSphereGeometry(0.3f), PxTransform(PxVec3(-4, 0.2f, 4)), touching));
    EXPECT_EQ(touching.block.actor, ground);
    EXPECT_FALSE(GetPhysicsScene()->overlap(PxSphereGeometry(0.3f), PxTransform(PxVec3(-4, 0.5f, 4)), above));

    // Actors leave the scene before they are released; false asks the kit not to wake what they
    // touched.
    GetPhysicsScene()->removeActor(*body, false);
    GetPhysicsScene()->removeActor(*ground, false);
    body->release();
    ground->release();
}

TEST(CookingMemoryStreamTest, GrowsInStepsAndReadsWhatWasWritten)
{
    CookingMemoryStream stream(0, kMemPhysics);
    const std::vector<uint8_t> small(100, 7), large(5000, 9);
    EXPECT_EQ(stream.write(small.data(), 100), 100u);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    EXPECT_EQ(stream.write(large.data(), 5000), 5000u);
    // The first write gets 4096 bytes. The second needs 5100 in all, so the stream grows by twice
    // the size of that write, 10000.
    EXPECT_EQ(stream.GetCapacity(), 4096u + 10000u);
    uint8_t back[6000];
    // A read longer than what is left gives just the rest and its count, 5100 of 6000; the next
    // one gives 0.
    EXPECT_EQ(stream.read(back, 6000), 5100u);
    EXPECT_EQ(back[99], 7);
    EXPECT_EQ(back[100], 9);
    EXPECT_EQ(stream.read(back, 1), 0u);

    uint8_t buffer[8];
    CookingMemoryStream fixed(buffer, sizeof buffer);
    EXPECT_EQ(fixed.write(small.data(), 4), 4u);
    // A caller's buffer cannot grow: the write that would reach its end at 8 bytes is refused
    // whole.
    EXPECT_EQ(fixed.write(small.data(), 4), 0u);
}
} // namespace
