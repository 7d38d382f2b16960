#include "Runtime/Navigation/Data/NavMeshData.h"

#include <utility>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Navigation/Mesh/NavMeshTileData.h"

SORVI_DEFINE_SEAM(NavMeshDataInstancesSeam, NavMeshDataInstancesInterface, NullNavMeshDataInstancesInterface,
                  Navigation, kRequired)

NavMeshData::NavMeshData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

NavMeshData::~NavMeshData()
{
    // No loaded instance outlives its data.
    NavMeshDataInstancesSeam()->DataDestroyed(*this);
}

void NavMeshData::SwapTileBlobs()
{
    for (NavMeshTileData& tile : m_NavMeshTiles)
    {
        DynamicArray<uint8_t>& data = tile.m_MeshData;
        if (data.Empty())
            continue;
        if (data.Size() < sizeof(NavMeshHeader) || !NavMeshHeaderSwapEndian(&data[0]))
        {
            ErrorString("!NavMeshHeaderSwapEndian (&data[0])");
            continue;
        }
        if (!NavMeshDataSwapEndian(&data[0], data.Size()))
            ErrorString("!NavMeshDataSwapEndian (&data[0], data.size ())");
    }
}

void NavMeshData::UpdateTiles(const DynamicArray<int32_t>& removedIndices, TileArray& newTiles,
                              DynamicArray<int32_t>& addedIndices)
{
    addedIndices.Clear();
    TileArray previous;
    previous.swap(m_NavMeshTiles);
    for (int32_t index : removedIndices)
    {
        if (index < 0 || size_t(index) >= previous.size())
            continue;
        previous[index].m_MeshData.ClearDealloc();
        previous[index].m_Hash = Hash128();
    }
    m_NavMeshTiles.reserve(previous.size() + newTiles.size());
    for (NavMeshTileData& tile : previous)
        if (!tile.m_MeshData.Empty())
            m_NavMeshTiles.push_back(std::move(tile));
    for (NavMeshTileData& tile : newTiles)
    {
        addedIndices.PushBack(int32_t(m_NavMeshTiles.size()));
        m_NavMeshTiles.push_back(std::move(tile));
    }
    newTiles.clear();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(NavMeshData)
