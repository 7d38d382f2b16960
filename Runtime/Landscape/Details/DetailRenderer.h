#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Camera;

// The grass and detail meshes of one terrain for one camera.
// STAND-IN: DetailRenderer: keeps its settings and counts reloads; no detail patch is built or drawn
class DetailRenderer
{
public:
    DetailRenderer(int32_t terrainDataID, const Vector3f& position, uint32_t lightmapIndices)
        : m_TerrainDataID(terrainDataID), m_Position(position), m_LightmapIndices(lightmapIndices)
    {
    }

    // Every cached patch mesh dropped (density or heights changed).
    void ReloadAllDetails() { ++m_ReloadCount; }
    // The patches whose densities changed dropped.
    void RemoveDirtyPatches() {}
    void Render(Camera& camera, float viewDistance, int layer, float density, bool collectPatches)
    {
        (void)camera, (void)viewDistance, (void)layer, (void)density, (void)collectPatches;
    }

    void SetLightmapIndices(uint32_t indices) { m_LightmapIndices = indices; }
    uint32_t GetLightmapIndices() const { return m_LightmapIndices; }
    void SetLightmapScaleOffset(int slot, const Vector4f& scaleOffset) { m_LightmapScaleOffset[slot] = scaleOffset; }
    const Vector4f& GetLightmapScaleOffset(int slot) const { return m_LightmapScaleOffset[slot]; }
    int GetReloadCount() const { return m_ReloadCount; }

private:
    int32_t m_TerrainDataID;
    Vector3f m_Position;
    uint32_t m_LightmapIndices;
    Vector4f m_LightmapScaleOffset[2] = {{1, 1, 0, 0}, {1, 1, 0, 0}};
    int m_ReloadCount = 0;
};
