#include "Runtime/Landscape/Terrain/TerrainManager.h"

#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The manager outlives every static object: objects destroyed during exit
// (a camera's LOD data, colliders) may still ask the installed interface.
TerrainManager& Manager()
{
    static TerrainManager* const manager = new TerrainManager();
    return *manager;
}

TerrainData* AsTerrainData(Object* object)
{
    return ObjectCast<TerrainData>(object);
}

void InstallTerrainManager()
{
    SetTerrainInterface(&Manager());
}

void RemoveTerrainManager()
{
    if (GetTerrainInterface() == &Manager())
        SetTerrainInterface(nullptr);
}
} // namespace

TerrainComponentHooks& GetTerrainComponentHooks()
{
    return Manager().GetComponentHooks();
}

bool TerrainManager::SampleNavMeshHeight(Object*, const NavMeshTerrainSource&, const Vector3f&, float&) const
{
    return false;
}

bool TerrainManager::SampleHeightAtWorldPosition(Object* terrainData, const Vector3f& terrainPosition,
                                                 const Vector3f& worldPosition, float& outHeight) const
{
    TerrainData* data = AsTerrainData(terrainData);
    if (data == nullptr)
        return false;
    const Heightmap& heights = data->GetHeightmap();
    const Vector3f size = heights.GetSize();
    const float u = (worldPosition.x - terrainPosition.x) * (1.0f / size.x);
    const float v = (worldPosition.z - terrainPosition.z) * (1.0f / size.z);
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    outHeight = heights.GetInterpolatedHeight(u, v) + terrainPosition.y;
    return true;
}

Heightmap* TerrainManager::GetHeightmap(Object* terrainData) const
{
    TerrainData* data = AsTerrainData(terrainData);
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

PxHeightField* TerrainManager::GetHeightField(Heightmap& heightmap)
{
    return heightmap.GetPhysicsHeightField();
}

Vector3f TerrainManager::GetTerrainSize(const Heightmap& heightmap) const
{
    return heightmap.GetSize();
}

Vector3f TerrainManager::GetHeightmapScale(const Heightmap& heightmap) const
{
    return heightmap.GetScale();
}

ListNode* TerrainManager::GetHeightmapColliders(Heightmap& heightmap)
{
    return &heightmap.GetColliders();
}

size_t TerrainManager::GetTreePrototypeCount(Object& terrainData) const
{
    TerrainData* data = AsTerrainData(&terrainData);
    return data != nullptr ? data->GetTreePrototypes().size() : 0;
}

GameObject* TerrainManager::GetTreePrototypePrefab(Object& terrainData, size_t index) const
{
    TerrainData* data = AsTerrainData(&terrainData);
    if (data == nullptr || index >= data->GetTreePrototypes().size())
        return nullptr;
    return data->GetTreePrototypes()[index].prefab.Resolve();
}

size_t TerrainManager::GetTreeInstanceCount(Object& terrainData) const
{
    TerrainData* data = AsTerrainData(&terrainData);
    return data != nullptr ? data->GetTreeInstances().size() : 0;
}

TerrainTreeView TerrainManager::GetTreeInstance(Object& terrainData, size_t index) const
{
    TerrainTreeView view;
    TerrainData* data = AsTerrainData(&terrainData);
    if (data == nullptr || index >= data->GetTreeInstances().size())
        return view;
    const TreeInstance& tree = data->GetTreeInstances()[index];
    view.position = tree.position;
    view.widthScale = tree.widthScale;
    view.heightScale = tree.heightScale;
    view.prototypeIndex = tree.index;
    return view;
}

void RegisterTerrainModule(TypeRegistry& registry)
{
    TerrainData::RegisterClass(registry);
    AddModuleInitializeStep(&InstallTerrainManager);
    GetModuleCallbacks().cleanup.Register(&RemoveTerrainManager);
}
