#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Foundation/Hashing/Hash128Transfer.h"
#include "Runtime/Navigation/Mesh/NavMeshBuildSettings.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

// One tile of navigation data: the tile blob (empty: the slot holds no tile)
// and the hash of the inputs it was built from.
struct NavMeshTileData
{
    DynamicArray<uint8_t> m_MeshData{kMemDynamicArray};
    Hash128 m_Hash;

    static const char* GetTypeString() { return "NavMeshTileData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MeshData, "m_MeshData");
        transfer.Align();
        transfer.Transfer(m_Hash, "m_Hash");
    }
};

// A terrain whose heightmap gives exact heights over part of the mesh.
struct HeightmapData
{
    Vector3f position;
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

// A node of a height mesh's bounding-volume tree, depth first: i >= 0 a leaf
// of the triangles i .. i + n - 1; i < 0 an inner node whose subtree is -i
// nodes long.
struct HeightMeshBVNode
{
    Vector3f min;
    Vector3f max;
    int32_t i = 0;
    int32_t n = 0;

    static const char* GetTypeString() { return "HeightMeshBVNode"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(i, "i");
        transfer.Transfer(n, "n");
    }
};
static_assert(sizeof(HeightMeshBVNode) == 32);

// A triangle mesh that gives exact heights where the tile polygons are coarse.
struct HeightMeshData
{
    DynamicArray<Vector3f> m_Vertices{kMemDynamicArray};
    DynamicArray<int32_t> m_Indices{kMemDynamicArray};
    DynamicArray<HeightMeshBVNode> m_Nodes{kMemDynamicArray};
    AABB m_Bounds;

    static const char* GetTypeString() { return "HeightMeshData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_Indices, "m_Indices");
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Nodes, "m_Nodes");
    }
};

// An off-mesh link the bake generated between ledges (32 bytes stored).
struct AutoOffMeshLinkData
{
    Vector3f m_Start;
    Vector3f m_End;
    float m_Radius = 0.0f;
    uint16_t m_LinkType = 0;
    uint8_t m_Area = 0;
    uint8_t m_LinkDirection = 0;

    static const char* GetTypeString() { return "AutoOffMeshLinkData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_LinkType, "m_LinkType");
        transfer.Transfer(m_Area, "m_Area");
        transfer.Transfer(m_LinkDirection, "m_LinkDirection");
    }
};
static_assert(sizeof(AutoOffMeshLinkData) == 32);

// The navigation data of one agent type ("NavMeshData", 238): its tiles as
// blobs, the settings they were built with, terrain heightmaps, height meshes
// and the automatic off-mesh links. The source bounds, rotation, position and
// the link agent type are run-time state, never stored.
class NavMeshData : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(NavMeshData, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    using TileArray = TransferVector<NavMeshTileData>;

    NavMeshData(MemoryLabel label, ObjectCreationMode mode);
    ~NavMeshData() override;

    // Replaces tiles after a run-time build: the removed tiles and every tile
    // without data leave (the others keep their order), then the new tiles are
    // appended, their indices written to addedIndices. newTiles is left empty.
    void UpdateTiles(const DynamicArray<int32_t>& removedIndices, TileArray& newTiles,
                     DynamicArray<int32_t>& addedIndices);

    const NavMeshBuildSettings& GetBuildSettings() const { return m_NavMeshBuildSettings; }
    void SetBuildSettings(const NavMeshBuildSettings& settings) { m_NavMeshBuildSettings = settings; }
    const TileArray& GetNavMeshTiles() const { return m_NavMeshTiles; }
    TileArray& GetNavMeshTiles() { return m_NavMeshTiles; }
    const TransferVector<HeightmapData>& GetHeightmaps() const { return m_Heightmaps; }
    const TransferVector<HeightMeshData>& GetHeightMeshes() const { return m_HeightMeshes; }
    TransferVector<HeightMeshData>& GetHeightMeshes() { return m_HeightMeshes; }
    const TransferVector<AutoOffMeshLinkData>& GetOffMeshLinks() const { return m_OffMeshLinks; }
    TransferVector<AutoOffMeshLinkData>& GetOffMeshLinks() { return m_OffMeshLinks; }

    const AABB& GetSourceBounds() const { return m_SourceBounds; }
    void SetSourceBounds(const AABB& bounds) { m_SourceBounds = bounds; }
    const Quaternionf& GetRotation() const { return m_Rotation; }
    void SetRotation(const Quaternionf& rotation) { m_Rotation = rotation; }
    const Vector3f& GetPosition() const { return m_Position; }
    void SetPosition(const Vector3f& position) { m_Position = position; }
    int32_t GetLinkAgentTypeID() const { return m_LinkAgentTypeID; }
    void SetLinkAgentTypeID(int32_t id) { m_LinkAgentTypeID = id; }

private:
    // Tile blobs of a file of the other byte order, once read.
    void SwapTileBlobs();

    NavMeshBuildSettings m_NavMeshBuildSettings;
    TileArray m_NavMeshTiles;
    TransferVector<HeightmapData> m_Heightmaps;
    TransferVector<HeightMeshData> m_HeightMeshes;
    TransferVector<AutoOffMeshLinkData> m_OffMeshLinks;
    AABB m_SourceBounds;
    Quaternionf m_Rotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_Position;
    int32_t m_LinkAgentTypeID = 0;
};

// The loaded instances of navigation data, told when the data is destroyed
// so that none outlives it; without the navigation system there are none.
class NavMeshDataInstancesInterface
{
public:
    virtual void DataDestroyed(const NavMeshData& data) = 0;

protected:
    ~NavMeshDataInstancesInterface() = default;
};

class NullNavMeshDataInstancesInterface final : public NavMeshDataInstancesInterface
{
public:
    void DataDestroyed(const NavMeshData&) override {}
};

Seam<NavMeshDataInstancesInterface>& NavMeshDataInstancesSeam();

// The build parameters of the first stored layout, read only to upgrade it.
struct NavMeshParams
{
    float walkableHeight = 0.0f;
    float walkableRadius = 0.0f;
    float walkableClimb = 0.0f;
    float cellSize = 0.0f;

    static const char* GetTypeString() { return "NavMeshParams"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(walkableHeight, "walkableHeight");
        transfer.Transfer(walkableRadius, "walkableRadius");
        transfer.Transfer(walkableClimb, "walkableClimb");
        transfer.Transfer(cellSize, "cellSize");
    }
};

template <class TransferFunction> void NavMeshData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
    transfer.Transfer(m_NavMeshBuildSettings, "m_NavMeshBuildSettings");
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
    transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersion(1))
        {
            NavMeshBuildSettings& s = m_NavMeshBuildSettings;
            NavMeshParams params{s.agentHeight, s.agentRadius, s.agentClimb, s.cellSize};
            transfer.Transfer(params, "m_NavMeshParams");
            s.agentHeight = params.walkableHeight;
            s.agentRadius = params.walkableRadius;
            s.agentClimb = params.walkableClimb;
            s.cellSize = params.cellSize;
        }
    }
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.HasOption(kTransferOptionSwapEndian))
            SwapTileBlobs();
    }
}
