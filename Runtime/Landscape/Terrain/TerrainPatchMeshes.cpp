#include "Runtime/Landscape/Terrain/TerrainPatchMeshes.h"

#include <cstdio>
#include <cstring>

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

Mesh* BuildPatchMesh(int x, int y, int level, TerrainRenderer& renderer)
{
    const Heightmap* heights = renderer.ResolveHeightmap();
    if (heights == nullptr)
        return nullptr;
    // The vertices as the patch buffers hold them, split into channels.
    constexpr int kStride = TerrainRenderer::kStride;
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
    const std::vector<uint16_t>& strip = TerrainIndexLists::GetStrip(15);
    mesh->SetIndices16(strip.data(), strip.size(), 0, kPrimitiveTriangleStrip, false);
    mesh->SetBounds(heights->GetPatchBounds(x, y, level));
    return mesh;
}

void CreatePatchMeshes(TerrainRenderer& renderer, std::vector<Mesh*>& out)
{
    const TerrainData* data = renderer.ResolveTerrainData();
    if (data == nullptr)
        return;
    const int n = 1 << renderer.GetLevels();
    char name[256];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (Mesh* mesh = BuildPatchMesh(x, y, 0, renderer))
            {
                std::snprintf(name, sizeof(name), "%s[%i][%i]", data->GetName(), x, y);
                mesh->SetName(name);
                out.push_back(mesh);
            }
}
