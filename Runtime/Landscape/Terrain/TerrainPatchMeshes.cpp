/*
 * Turns terrain patches into standalone geometry, either as named Mesh objects with normals and
 * texture coordinates or as bare shared mesh data holding positions alone. Both forms use the same
 * 17 x 17 vertex grid and the unstitched strip, and both collecting functions walk the finest
 * level of the renderer's quadtree. The renderer serves as the source of heights, nodes and level
 * count; nothing is drawn here.
 */
#include "Runtime/Landscape/Terrain/TerrainPatchMeshes.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainIndexLists.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
constexpr uint32_t kHiddenFlags = 61;
constexpr int kVertexCount = TerrainIndexLists::kPatchVertexCount;
} // namespace

// Returns null when the heightmap does not resolve, and CreatePatchMeshes then skips the patch.
Mesh* BuildPatchMesh(int x, int y, int level, TerrainRenderer& renderer)
{
    const Heightmap* heights = renderer.ResolveHeightmap();
    if (heights == nullptr)
        return nullptr;
    // The vertices as the patch buffers hold them, split into channels.
    constexpr int kStride = TerrainRenderer::kStride;
    // One interleaved block is filled first, each channel starting at its own offset and advancing
    // by the same stride. The loop below then copies the channels into the separate arrays the
    // mesh setters take.
    std::vector<uint8_t> block(kStride * kVertexCount);
    renderer.FillPatchVertices(block.data(), block.data() + TerrainRenderer::kNormalOffset,
                               block.data() + TerrainRenderer::kTexCoordOffset, kStride, x, y, level);
    std::vector<Vector3f> positions(kVertexCount), normals(kVertexCount);
    std::vector<Vector2f> uvs(kVertexCount);
    for (int i = 0; i < kVertexCount; ++i)
    {
        const uint8_t* vertex = block.data() + i * kStride;
        std::memcpy(&positions[i], vertex, sizeof(Vector3f));
        std::memcpy(&normals[i], vertex + TerrainRenderer::kNormalOffset, sizeof(Vector3f));
        std::memcpy(&uvs[i], vertex + TerrainRenderer::kTexCoordOffset, sizeof(Vector2f));
    }

    Mesh* mesh = Object::Produce<Mesh>();
    mesh->SetHideFlags(kHiddenFlags);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUV(0, &uvs[0].x, 2, uvs.size());
    // Mask 15 has all four edges at full resolution. Patches of the same level share their border
    // vertices, so they need no stitching.
    const std::vector<uint16_t>& strip = TerrainIndexLists::GetStrip(15);
    mesh->SetIndices16(strip.data(), strip.size(), 0, kPrimitiveTriangleStrip, false);
    mesh->SetBounds(heights->GetPatchBounds(x, y, level));
    mesh->UploadMeshData();
    return mesh;
}

void CreatePatchMeshes(TerrainRenderer& renderer, std::vector<Mesh*>& out)
{
    const TerrainData* data = renderer.ResolveTerrainData();
    if (data == nullptr)
        return;
    // Each level doubles the patches along a side: 3 levels give 8 x 8, or 64 meshes.
    const int n = 1 << renderer.GetLevels();
    char name[256];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (Mesh* mesh = BuildPatchMesh(x, y, 0, renderer))
            {
                // The x index comes first, so the patch at x = 3, y = 0 ends in [3][0]. A name too
                // long for the buffer is cut short.
                std::snprintf(name, sizeof(name), "%s[%i][%i]", data->GetName(), x, y);
                mesh->SetName(name);
                out.push_back(mesh);
            }
}

MeshSharedState* BuildPatchMeshData(int x, int y, int level, const Heightmap& heights, const AABB& bounds)
{
    MeshSharedState* shared = NewRefCounted<MeshSharedState>(kMemVertexData, kMemVertexData);
    constexpr uint32_t kPositionOnly = 1u << kShaderChannelPosition;
    // Only the position channel is kept. If the resize fails, the returned object is not null but
    // has no indices and no submesh.
    if (!shared->vertexData.Resize(kVertexCount, kPositionOnly, ~kPositionOnly, GetSingleStreamMasks(),
                                   GetDefaultChannelFormats()))
        return shared;
    TerrainRenderer::FillPatchPositions(heights, shared->vertexData.GetChannelPointer(kShaderChannelPosition),
                                        static_cast<int>(shared->vertexData.GetChannelStride(kShaderChannelPosition)),
                                        x, y, level);
    const std::vector<uint16_t>& strip = TerrainIndexLists::GetStrip(15);
    // The buffer is sized in bytes, two for each index.
    shared->indexBuffer.Resize(strip.size() * sizeof(uint16_t));
    std::memcpy(shared->indexBuffer.Data(), strip.data(), strip.size() * sizeof(uint16_t));
    SubMesh sub;
    sub.indexCount = static_cast<uint32_t>(strip.size());
    sub.topology = kPrimitiveTriangleStrip;
    sub.vertexCount = kVertexCount;
    // The bounds come from the caller, so they are not worked out again from the vertices.
    sub.localAABB = bounds;
    shared->subMeshes.PushBack(sub);
    return shared;
}

void CollectPatchMeshDataInBounds(TerrainRenderer& renderer, std::vector<MeshSharedState*>& out, const AABB& box)
{
    const Heightmap* heights = renderer.ResolveHeightmap();
    if (heights == nullptr)
        return;
    const int n = 1 << renderer.GetLevels();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // The box is tested before any mesh data is built, so patches outside it cost only a
            // node lookup. Nothing here releases the objects added to the list.
            const QuadTreeNode* node = renderer.FindNode(x, y, 0);
            if (node != nullptr && IntersectAABBAABB(node->bounds, box))
                out.push_back(BuildPatchMeshData(x, y, 0, *heights, node->bounds));
        }
}
