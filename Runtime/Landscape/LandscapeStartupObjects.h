#pragma once

#include <cstdint>
#include <list>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/FixedBlockPool.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

class WindZone;

// Terrain and tree singletons: the objects of their deferred start-up rows,
// null (or empty) before the first create pass and after the destroy pass.
// Their contents come with the terrain and tree modules.

// The tree wind's list (label Physics): the wind zones that blow on trees.
// STAND-IN: TreeWindZoneList: no tree wind reads the zones; only the empty list
struct TreeWindZoneList
{
    std::list<WindZone*> zones;
};

// One tree's local wind: the shader values of its wind properties.
struct SpeedTreeLocalWind
{
    Vector4f values[16];
};

// The tree wind's shared state, built late (order 1) because resolving the
// wind property ids needs the property-name table, which an order-0 row
// builds: the pool of local winds ("SpeedTreeLocalWind", label Terrain), the
// wind objects, and the property sheet of the wind ids.
// STAND-IN: TreeWindSharedState: no tree wind evaluation; only the pool, the list and the property ids
struct TreeWindSharedState
{
    static constexpr int kPropertyCount = 17;
    static const char* const kPropertyNames[kPropertyCount];

    FixedBlockPool localWinds;
    std::list<void*> windObjects;
    FastPropertyName propertyIds[kPropertyCount];
};
TreeWindSharedState& GetTreeWindSharedState();

// The quad-tree node renderers: an intermediate renderer with the terrain
// renderer and the node it draws. Their pool ("QuadTreeNodeRenderer", label
// Terrain) is built early (order -1).
// STAND-IN: QuadTreeNodeRendererRecord: no terrain rendering makes these records; only their pool
struct QuadTreeNodeRendererRecord
{
    void* intermediateRenderer;
    void* terrainRenderer;
    void* node;
};
FixedBlockPool& GetQuadTreeNodeRendererPool();

// The terrain module's array of eight-byte records (label Default).
// STAND-IN: TerrainRecordArray: no terrain module fills the array
struct TerrainRecordArray
{
    DynamicArray<uint64_t> records{kMemDefault};
};
TerrainRecordArray* GetTerrainRecordArray();
