#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

// The trees of one terrain for one camera.
// STAND-IN: TreeRenderer: keeps its settings only; no tree is culled or drawn
class TreeRenderer
{
public:
    TreeRenderer(int32_t terrainDataID, const Vector3f& position) : m_TerrainDataID(terrainDataID), m_Position(position)
    {
    }

    // The tree instances changed as a whole.
    void Reset() {}
    // A tree was added at the end of the instance list.
    void InjectTree(int index) { (void)index; }
    void RemoveTrees(const Vector3f& position, float radius, int prototype)
    {
        (void)position, (void)radius, (void)prototype;
    }
    void SetLODBiasMultiplier(float multiplier) { m_LODBiasMultiplier = multiplier; }
    float GetLODBiasMultiplier() const { return m_LODBiasMultiplier; }
    void SetRealtimeLightmap(int index, float value)
    {
        m_RealtimeLightmapIndex = index, m_RealtimeLightmapValue = value;
    }
    // Draws nothing yet; counts the passes that asked.
    void Render() { ++m_RenderCount; }
    int GetRenderCount() const { return m_RenderCount; }

    int32_t GetTerrainDataID() const { return m_TerrainDataID; }
    const Vector3f& GetPosition() const { return m_Position; }

private:
    int32_t m_TerrainDataID;
    Vector3f m_Position;
    float m_LODBiasMultiplier = 1.0f;
    int m_RealtimeLightmapIndex = -1;
    float m_RealtimeLightmapValue = 0.0f;
    int m_RenderCount = 0;
};
