#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"

// A node of a height mesh's bounding volume hierarchy, in depth-first order.
// A leaf (index ≥ 0) holds the triangles index .. index + count − 1; an inner
// node (index < 0) is followed by its subtree of −index nodes.
struct HeightSamplerNode
{
    float min[3];
    float max[3];
    int32_t index;
    uint32_t triangleCount;
};

// One tile of detailed height data, owned by the navigation data.
struct HeightMeshTile
{
    DynamicArray<Vector3f> vertices{kMemAI};
    DynamicArray<uint32_t> indices{kMemAI}; // three per triangle
    DynamicArray<HeightSamplerNode> nodes{kMemAI};
    AABB bounds;
};

// A terrain of a navigation surface: four words, the fourth the terrain's instance id.
struct NavMeshTerrainSource
{
    uint32_t words[4];
    int32_t GetTerrainInstanceID() const { return int32_t(words[3]); }
};

// The detailed height data of the loaded navigation surfaces, by surface key,
// and the ground height below a point.
class NavMeshHeightSampler
{
public:
    NavMeshHeightSampler() : m_Surfaces(kMemAI) {}

    // The arrays stay owned by the navigation data. Nothing is stored when both
    // are empty; the half-width is at least 0.001.
    void AddSurface(int32_t key, float halfWidth, float heightOffset, const HeightMeshTile* heightMeshes,
                    size_t heightMeshCount, const NavMeshTerrainSource* terrainSources, size_t terrainSourceCount);
    void RemoveSurface(int32_t key);
    size_t GetSurfaceCount() const { return m_Surfaces.Size(); }

    // The ground height closest to the point's height, searched in a small
    // column below it (meshes also a little above); the point's y becomes it.
    bool SampleHeight(Vector3f& point) const;
    bool SampleMeshHeight(const Vector3f& point, float& outHeight) const;
    bool SampleTerrainHeight(const Vector3f& point, float& outHeight) const;

private:
    struct Surface
    {
        int32_t key;
        const HeightMeshTile* heightMeshes;
        size_t heightMeshCount;
        const NavMeshTerrainSource* terrainSources;
        size_t terrainSourceCount;
        float halfWidth;
        float heightOffset;
    };

    // In key order.
    DynamicArray<Surface> m_Surfaces;
};
