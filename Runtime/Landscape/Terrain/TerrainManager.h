#pragma once

#include "Runtime/Foundation/Utilities/TerrainInterface.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"

class TypeRegistry;

// The terrain module's object behind the terrain interface.
// STAND-IN: TerrainManager: only the height field and tree services of terrain colliders; no terrains are culled or
// drawn
class TerrainManager final : public TerrainInterface
{
public:
    bool SampleNavMeshHeight(Object* terrain, const NavMeshTerrainSource& source, const Vector3f& point,
                             float& outHeight) const override;
    Heightmap* GetHeightmap(Object* terrainData) const override;
    PxHeightField* GetHeightField(Heightmap& heightmap) override;
    Vector3f GetTerrainSize(const Heightmap& heightmap) const override;
    Vector3f GetHeightmapScale(const Heightmap& heightmap) const override;
    ListNode* GetHeightmapColliders(Heightmap& heightmap) override;
    size_t GetTreePrototypeCount(Object& terrainData) const override;
    GameObject* GetTreePrototypePrefab(Object& terrainData, size_t index) const override;
    size_t GetTreeInstanceCount(Object& terrainData) const override;
    TerrainTreeView GetTreeInstance(Object& terrainData, size_t index) const override;
    // Terrains draw no trees yet, so they bring no LOD managers of their own.
    void AppendLODManagers(std::vector<LODGroupManager*>& managers) override { (void)managers; }

    // The ground height under a world position of a terrain at terrainPosition:
    // false for an object that is not terrain data or a point beside the map.
    bool SampleHeightAtWorldPosition(Object* terrainData, const Vector3f& terrainPosition,
                                     const Vector3f& worldPosition, float& outHeight) const;

    // How terrain data reaches the terrain components of its users.
    TerrainComponentHooks& GetComponentHooks() { return m_ComponentHooks; }

private:
    TerrainComponentHooks m_ComponentHooks;
};

// The module's registration: TerrainData, and the manager installed while
// the modules run.
void RegisterTerrainModule(TypeRegistry& registry);
