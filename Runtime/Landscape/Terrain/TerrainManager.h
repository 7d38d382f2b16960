#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"

class Material;
class Mesh;
class MeshSharedState;
class Terrain;
class TypeRegistry;
struct CullingNodeList;
struct ShadowCasterCullRecord;
struct ShadowCullData;

// The terrain module's object behind the terrain interface: the list of
// active terrains (in the order they joined, which is the order of the
// per-camera pass), the per-camera pass itself and the services other
// modules reach terrains through.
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
    // The LOD manager of every tree drawer of every active terrain.
    void AppendLODManagers(std::vector<LODGroupManager*>& managers) override;

    void CullAndDrawTerrains(Camera& camera, uint32_t cullingMask) override;
    // The tree nodes of every tree-drawing terrain in the camera's mask; the
    // processed marks of their wind then start the frame empty.
    void CollectTreeCullingInput(Camera& camera, std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) override;
    void UpdateVisibleTreeWind(const SceneNode* nodes, const int32_t* visible, int32_t visibleCount) override;
    // Shadow culling's hook for one light: its visible tree casters fetch
    // their wind too.
    void CullTreeShadowCasters(const ShadowCullData& data, const ShadowCasterCullRecord& record,
                               const CullingNodeList* lists);
    GameObject* CreateTerrainGameObject(Object* terrainData) override;
    void CollectTerrainSources(std::vector<TerrainSourceView>& out) const override;

    void AddActiveTerrain(Terrain* terrain);
    void RemoveActiveTerrain(Terrain* terrain);
    Terrain* GetFirstActiveTerrain() const { return m_ActiveTerrains.Empty() ? nullptr : m_ActiveTerrains[0]; }
    const DynamicArray<Terrain*>& GetActiveTerrains() const { return m_ActiveTerrains; }
    // Every patch renderer of every active terrain gives its device buffers back.
    void ReleaseTerrainPatchBuffers();
    Material* GetBaseMapMaterial(const Terrain& terrain) const;
    AABB GetTerrainBounds(const Terrain& terrain) const;
    Mesh* GetTerrainQuadMesh(Terrain& terrain) const;
    // Baked indices at or above bakedFrom (and below 65534) move by
    // bakedShift, realtime ones at or above realtimeFrom by realtimeShift.
    void ShiftTerrainLightmapIndices(int bakedFrom, int bakedShift, int realtimeFrom, int realtimeShift);
    // The objects of a scene's renderer lightmap table (instance ids) that
    // are terrains: baked and realtime indices move by the offsets.
    void ApplyTerrainLightmapOffsets(const int32_t* objectIDs, size_t count, int bakedOffset, int realtimeOffset);
    // Every live terrain that is not stored in a file loses its lightmaps.
    void ResetTerrainLightmaps();
    // The finest patches of a terrain data object at a position, as meshes
    // or as bare mesh data in a box; false for another object.
    bool CreateTerrainPatchMeshes(Object* terrainData, const Vector3f& position, std::vector<Mesh*>& out) const;
    bool CollectTerrainPatchMeshesInBox(Object* terrainData, const Vector3f& position, const AABB& box,
                                        std::vector<MeshSharedState*>& out) const override;

    // The ground height under a world position of a terrain at terrainPosition:
    // false for an object that is not terrain data or a point beside the map.
    bool SampleHeightAtWorldPosition(Object* terrainData, const Vector3f& terrainPosition,
                                     const Vector3f& worldPosition, float& outHeight) const;

private:
    // Pass 2: this frame's neighbours linked, then the constraint enforced.
    void LinkNeighbors(const std::vector<Terrain*>& collected, Camera& camera, uint32_t cullingMask);

    DynamicArray<Terrain*> m_ActiveTerrains{kMemRenderer};
    // One mark per entry of the last collected tree input: its wind fetched.
    std::vector<uint8_t> m_TreeWindProcessed;
};

// The installed manager, or null while the terrain module is not running.
TerrainManager* GetTerrainManager();

// The module's registration: TerrainData, and the manager installed while
// the modules run.
void RegisterTerrainModule(TypeRegistry& registry);
// How terrain data reaches its users' terrain components (answering only
// while the module runs).
void InstallTerrainComponentHooks();
