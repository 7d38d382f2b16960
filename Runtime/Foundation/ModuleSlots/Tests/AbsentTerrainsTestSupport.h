/*
 * Gives tests a concrete terrain module that needs no terrain data, so a derived class overrides
 * just the operations its test exercises. The answers agree with one another: the counts are 0,
 * the lookups are null, and the collecting operations leave the caller's lists as they were.
 */
#pragma once

#include <vector>

#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"

// A terrain module with no terrains: every operation answers as for an
// object that is no terrain. Test terrain modules derive from it and answer
// the operations they exercise.
class AbsentTerrains : public TerrainInterface
{
public:
    // The height is left unwritten, so a caller may read it only after a true result.
    bool SampleNavMeshHeight(Object*, const NavMeshTerrainSource&, const Vector3f&, float&) const override
    {
        return false;
    }
    Heightmap* GetHeightmap(Object*) const override { return nullptr; }
    PxHeightField* GetHeightField(Heightmap&) override { return nullptr; }
    Vector3f GetTerrainSize(const Heightmap&) const override { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The steps are 1 although the size is zero, so dividing by a step stays finite.
    Vector3f GetHeightmapScale(const Heightmap&) const override { return Vector3f(1.0f, 1.0f, 1.0f); }
    ListNode* GetHeightmapColliders(Heightmap&) override { return nullptr; }
    size_t GetTreePrototypeCount(Object&) const override { return 0; }
    GameObject* GetTreePrototypePrefab(Object&, size_t) const override { return nullptr; }
    size_t GetTreeInstanceCount(Object&) const override { return 0; }
    // With a count of 0, a loop over the trees never reaches this default view.
    TerrainTreeView GetTreeInstance(Object&, size_t) const override { return TerrainTreeView(); }
    void AppendLODManagers(std::vector<LODGroupManager*>&) override {}
    void CullAndDrawTerrains(Camera&, uint32_t) override {}
    void CollectTreeCullingInput(Camera&, std::vector<SceneNode>&, std::vector<AABB>&) override {}
    void UpdateVisibleTreeWind(const SceneNode*, const int32_t*, int32_t) override {}
    GameObject* CreateTerrainGameObject(Object*) override { return nullptr; }
    void CollectTerrainSources(std::vector<TerrainSourceView>&) const override {}
    bool CollectTerrainPatchMeshesInBox(Object*, const Vector3f&, const AABB&,
                                        std::vector<MeshSharedState*>&) const override
    {
        return false;
    }
};
