/*
 * Answers a patch query by walking the 2 x 2 grid, testing the world box of each patch against the
 * query box and building a new mesh for each hit. The vertices stay relative to the terrain, while
 * the bounds stored beside them are in world space.
 */
#include "Runtime/Navigation/Builder/Tests/FlatTerrainsTestSupport.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
// One flat patch of two triangles facing up, in the terrain's space, with
// its world bounds.
MeshSharedState* FlatPatch(float x0, float z0, float height, const AABB& world)
{
    // A new object for each call, and nothing here releases it: the reference goes to whoever
    // receives the output list.
    MeshSharedState* shared = NewRefCounted<MeshSharedState>(kMemVertexData, kMemVertexData);
    constexpr uint32_t kPositions = 1u << kShaderChannelPosition;
    EXPECT_TRUE(
        shared->vertexData.Resize(4, kPositions, ~kPositions, GetSingleStreamMasks(), GetDefaultChannelFormats()));
    const Vector3f corners[4] = {
        {x0, height, z0}, {x0, height, z0 + 10}, {x0 + 10, height, z0 + 10}, {x0 + 10, height, z0}};
    // Positions are written one stride apart, 12 bytes for three floats.
    uint8_t* out = shared->vertexData.GetChannelPointer(kShaderChannelPosition);
    for (int i = 0; i < 4; ++i)
        std::memcpy(out + i * shared->vertexData.GetChannelStride(kShaderChannelPosition), &corners[i], 12);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    shared->indexBuffer.Resize(sizeof(indices));
    std::memcpy(shared->indexBuffer.Data(), indices, sizeof(indices));
    SubMesh sub;
    sub.indexCount = 6;
    sub.vertexCount = 4;
    sub.topology = kPrimitiveTriangles;
    sub.localAABB = world;
    shared->subMeshes.PushBack(sub);
    return shared;
}
} // namespace

bool FlatTerrains::CollectTerrainPatchMeshesInBox(Object* terrainData, const Vector3f& at, const AABB& box,
                                                  std::vector<MeshSharedState*>& out) const
{
    // False means the data belongs to another terrain; a box that meets no patch still gives true.
    if (terrainData != data)
        return false;
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 2; ++x)
        {
            // With the terrain at (-10, 0, -10), patch (1, 0) is centred at (5, 2, -5).
            const AABB world(at + Vector3f(5.0f + 10.0f * float(x), height, 5.0f + 10.0f * float(z)),
                             Vector3f(5, 0.01f, 5));
            if (IntersectAABBAABB(world, box))
                out.push_back(FlatPatch(10.0f * float(x), 10.0f * float(z), height, world));
        }
    return true;
}
