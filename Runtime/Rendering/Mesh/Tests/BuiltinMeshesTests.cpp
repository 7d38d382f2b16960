/*
 * Builds six built-in primitives by resource name and checks each one's vertex count, bounds and
 * winding, then serializes the mesh into a byte buffer and reads it back into a fresh mesh to
 * compare the vertex count and indices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Tools/SerializedFile/BuiltinMeshes.h"

using namespace MeshTestSupport;

namespace
{
TEST(BuiltinMeshesTest, PrimitivesFaceOutwardAndRoundTrip)
{
    const struct
    {
        const char* resource;
        uint32_t vertices;
        // Half the size on each axis: 5 means a plane ten units wide, and 0 a mesh that is flat on
        // that axis.
        Vector3f extent;
    } cases[] = {
        {"Cube.fbx", 24, {0.5f, 0.5f, 0.5f}},      {"Quad.fbx", 4, {0.5f, 0.5f, 0}},
        {"New-Plane.fbx", 121, {5, 0, 5}},         {"New-Sphere.fbx", 425, {0.5f, 0.5f, 0.5f}},
        {"New-Capsule.fbx", 450, {0.5f, 1, 0.5f}}, {"New-Cylinder.fbx", 102, {0.5f, 1, 0.5f}},
    };
    for (const auto& c : cases)
    {
        MeshPtr mesh = NewMesh();
        ASSERT_TRUE(BuildBuiltinPrimitiveMesh(c.resource, *mesh)) << c.resource;
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices) << c.resource;
        EXPECT_NEAR(mesh->GetBounds().m_Extent.x, c.extent.x, 1e-5f) << c.resource;
        EXPECT_NEAR(mesh->GetBounds().m_Extent.y, c.extent.y, 1e-5f) << c.resource;
        EXPECT_NEAR(mesh->GetBounds().m_Extent.z, c.extent.z, 1e-5f) << c.resource;
        // Every non-degenerate triangle's face normal agrees with its vertex normals.
        const std::vector<uint32_t> triangles = Triangles(*mesh, 0);
        // Fatal, because the loop below takes three indices at a time and a remainder would be
        // read past the end.
        ASSERT_EQ(triangles.size() % 3, 0u);
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f a = Position(*mesh, triangles[t]);
            const Vector3f face = Cross(Position(*mesh, triangles[t + 1]) - a, Position(*mesh, triangles[t + 2]) - a);
            // The squared length of the cross product is four times the squared area, so this
            // skips triangles with an area below 5e-7, which have no dependable direction to
            // compare.
            if (SqrMagnitude(face) < 1e-12f)
                continue;
            // A positive dot product means the two directions are less than 90 degrees apart; only
            // the first corner's normal is compared.
            EXPECT_GT(Dot(face, ChannelVector3(*mesh, kShaderChannelNormal, triangles[t])), 0.0f)
                << c.resource << " triangle " << t / 3;
        }
        MeshPtr read = NewMesh();
        DynamicArray<uint8_t> buffer(kMemTempAlloc);
        WriteObjectToBuffer(buffer, *mesh, 0);
        ASSERT_TRUE(ReadObjectFromBuffer(*read, buffer, 0));
        EXPECT_EQ(read->GetVertexCount(), c.vertices);
        EXPECT_EQ(Triangles(*read, 0), triangles);
    }
    MeshPtr none = NewMesh();
    EXPECT_FALSE(BuildBuiltinPrimitiveMesh("Teapot.fbx", *none));
    EXPECT_EQ(Triangles(*NewQuad(), 0).size(), 6u);
}
} // namespace
