#pragma once

// A terrain module of one terrain: 2 x 2 flat patches of 10 x 10 units at a
// height above its position, answering for one terrain data object (a
// navigation data object stands in for it). Installed while it lives.
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/ModuleSlots/Tests/AbsentTerrainsTestSupport.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Objects/BaseObject.h"

// As the module interfaces declare them (their header also declares the
// physics records, whose names the navigation query shares).
TerrainInterface* GetTerrainInterface();
void SetTerrainInterface(TerrainInterface* object);

struct FlatTerrains : AbsentTerrains
{
    Object* data = Object::Produce<NavMeshData>();
    // The terrain component: any component of a test game object.
    Component* terrain = nullptr;
    Vector3f position{-10, 0, -10};
    float height = 2.0f;
    TerrainInterface* previous = GetTerrainInterface();

    FlatTerrains() { SetTerrainInterface(this); }
    ~FlatTerrains() override
    {
        SetTerrainInterface(previous);
        DestroyObjectInstance(data);
    }
    FlatTerrains(const FlatTerrains&) = delete;
    FlatTerrains& operator=(const FlatTerrains&) = delete;

    NavMeshBuildSource Source() const
    {
        NavMeshBuildSource s;
        s.transform.SetTranslate(position);
        s.shape = kShapeTerrain;
        s.area = 3;
        s.sourceObjectID = data->GetInstanceID();
        return s;
    }

    void CollectTerrainSources(std::vector<TerrainSourceView>& out) const override
    {
        out.push_back({terrain, data, position, position + Vector3f(10, height, 10), Vector3f(10, 0.01f, 10)});
    }
    bool CollectTerrainPatchMeshesInBox(Object* terrainData, const Vector3f& at, const AABB& box,
                                        std::vector<MeshSharedState*>& out) const override;
};
