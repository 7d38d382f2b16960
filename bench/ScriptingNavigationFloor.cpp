/*
 * Builds a one-tile navigation mesh in memory, adds it to the global navigation system and samples
 * it in a loop; the build must have succeeded before any sampling.
 */
#include "bench/ScriptingNavigationFloor.h"

#include <vector>

#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Tools/Navigation/TileBlobWriter.h"

bool MakeBenchNavigationFloor()
{
    InitializeNavigationModule();
    NavMeshData* data = Object::Produce<NavMeshData>();
    NavMeshBuildSettings settings;
    // 100 cells of 0.1 make a tile 10 units wide, matching the grid's 2 quads of 5.
    settings.cellSize = 0.1f;
    settings.tileSize = 100;
    data->SetBuildSettings(settings);
    const std::vector<uint8_t> blob = WriteTileBlob(MakeGridTile(2, 2, 5.0f, Vector3f(), 0, 0));
    NavMeshTileData tile;
    for (uint8_t byte : blob)
        tile.m_MeshData.PushBack(byte);
    data->GetNavMeshTiles().push_back(tile);
    // A zero result from adding the mesh counts as failure.
    return GetNavigationSystem() != nullptr && GetNavigationSystem()->AddNavMeshDataAtOwnPose(*data) != 0;
}

int SampleBenchNavigationFloor(int count)
{
    const NavigationSystem* system = GetNavigationSystem();
    AreaFilter filter;
    // Over the first quad's middle, half a unit up, so within the search distance of 1.
    const Vector3f above(2.5f, 0.5f, 2.5f);
    int hits = 0;
    for (int i = 0; i < count; ++i)
    {
        QueryHit hit;
        hits += system->SamplePosition(hit, above, filter, 1.0f) ? 1 : 0;
    }
    return hits;
}
