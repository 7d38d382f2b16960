#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Component;
class GameObject;
class Heightmap;
class LODGroupManager;
class ListNode;
class MeshSharedState;
class Object;
class PxHeightField;
struct AABB;
struct SceneNode;
struct NavMeshTerrainSource;

// One placed tree as the terrain's users read it: its position as fractions
// of the terrain's size, its scales and the index of its prototype.
struct TerrainTreeView
{
    Vector3f position;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    int32_t prototypeIndex = 0;
};

// One active terrain that has terrain data, as the navigation builder
// collects it: the component, its data, its position and its world bounds.
struct TerrainSourceView
{
    Component* terrain = nullptr;
    Object* terrainData = nullptr;
    Vector3f position;
    Vector3f boundsCenter;
    Vector3f boundsExtent;
};

// The terrain module's interface as code outside the module reaches it
// (GetTerrainInterface); the module installs its manager at start-up. Only the
// operations in use so far are here. The terrain data is passed as the
// object itself; a terrain interface answers nothing for another object.
class TerrainInterface
{
public:
    virtual ~TerrainInterface() = default;

    // The ground height of a terrain at the sample point for a navigation
    // surface's terrain record; the terrain is null when it is not in memory.
    virtual bool SampleNavMeshHeight(Object* terrain, const NavMeshTerrainSource& source, const Vector3f& point,
                                     float& outHeight) const = 0;

    // The height field of a terrain data object; null for another object.
    virtual Heightmap* GetHeightmap(Object* terrainData) const = 0;
    // The heightmap's physics height field, built on first request from its
    // samples; null when it cannot be built.
    virtual PxHeightField* GetHeightField(Heightmap& heightmap) = 0;
    // ((width - 1) x scale.x, scale.y, (height - 1) x scale.z).
    virtual Vector3f GetTerrainSize(const Heightmap& heightmap) const = 0;
    // The size of one sample step in x and z, and the height of a sample
    // value of 1 in y.
    virtual Vector3f GetHeightmapScale(const Heightmap& heightmap) const = 0;
    // The sentinel of the heightmap's list of terrain colliders; a collider
    // links its own node there and the heightmap tells the list when its
    // samples change.
    virtual ListNode* GetHeightmapColliders(Heightmap& heightmap) = 0;
    // The tree prototypes of a terrain data object and their prefabs (null
    // for a prefab that resolves to nothing).
    virtual size_t GetTreePrototypeCount(Object& terrainData) const = 0;
    virtual GameObject* GetTreePrototypePrefab(Object& terrainData, size_t index) const = 0;
    // The placed trees of a terrain data object, in their stored order.
    virtual size_t GetTreeInstanceCount(Object& terrainData) const = 0;
    virtual TerrainTreeView GetTreeInstance(Object& terrainData, size_t index) const = 0;
    // Adds the terrains' own LOD managers to the list a camera consults; the
    // list already holds the global manager, so an added manager's table
    // index is its position in the list.
    virtual void AppendLODManagers(std::vector<LODGroupManager*>& managers) = 0;
    // Camera culling's terrain step: every active terrain whose layer is in
    // the mask hands this camera its patch renderers (before the camera's
    // intermediate renderers are culled).
    virtual void CullAndDrawTerrains(Camera& camera, uint32_t cullingMask) = 0;
    // After the terrain step: the render nodes of the trees this camera's
    // terrains draw, with their world bounds, appended to the camera's
    // terrain list (culled like renderers).
    virtual void CollectTreeCullingInput(Camera& camera, std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) = 0;
    // The camera's visible entries of that list (indices into nodes): the
    // level-of-detail trees among them fetch this frame's wind.
    virtual void UpdateVisibleTreeWind(const SceneNode* nodes, const int32_t* visible, int32_t visibleCount) = 0;
    // A "Terrain" game object drawing the data (a terrain collider beside it
    // when the terrain physics module runs); null without the module.
    virtual GameObject* CreateTerrainGameObject(Object* terrainData) = 0;
    // The active terrains that have terrain data, in the order they became active.
    virtual void CollectTerrainSources(std::vector<TerrainSourceView>& out) const = 0;
    // The finest patches of a terrain data object placed at position whose
    // world bounds meet the box, as bare mesh data in the terrain's space
    // with world bounds (the caller holds one reference on each); false for
    // another object.
    virtual bool CollectTerrainPatchMeshesInBox(Object* terrainData, const Vector3f& position, const AABB& box,
                                                std::vector<MeshSharedState*>& out) const = 0;
};
