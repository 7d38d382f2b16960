// A navigation tile blob of arbitrary bytes through the mesh's checks and,
// when the tile is accepted, the queries that read it: the nearest polygon,
// a path search across the tile and its corners. The blob is copied into
// 16-byte-aligned storage of exactly its size, as the asset gives it, so
// that reading past it is caught.

#include <cstdlib>
#include <cstring>

#include "Runtime/Navigation/Mesh/NavQuery.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    uint8_t* blob = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 15) & ~size_t(15)));
    if (blob == nullptr)
        return 0;
    std::memcpy(blob, data, size);
    {
        TiledNavMesh mesh;
        NavMeshBuildSettings settings;
        const int32_t surface = mesh.CreateSurface(1, settings, Vector3f(), Quaternionf());
        PolygonRef tileRef = 0;
        if (!NavStatusFailed(mesh.AddTile(blob, int32_t(size), 0, surface, &tileRef)))
        {
            const NavMeshHeader& h = *mesh.GetTileByRef(tileRef)->header;
            const Vector3f lo(h.boundsMin[0], h.boundsMin[1], h.boundsMin[2]);
            const Vector3f hi(h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]);
            NavQuery query(&mesh, 256);
            AreaFilter filter;
            PolygonRef startRef = 0, endRef = 0;
            Vector3f start, end;
            const Vector3f extents = (hi - lo) * 0.5f + Vector3f(1, 1, 1);
            query.FindNearestPolygon(lo, extents, filter, &startRef, &start);
            query.FindNearestPolygon(hi, extents, filter, &endRef, &end);
            if (startRef != 0 && endRef != 0 &&
                !NavStatusFailed(query.BeginPathSearch(startRef, endRef, start, end, &filter)))
            {
                query.ContinuePathSearch(4096, nullptr);
                int count = 0;
                PolygonRef path[64];
                if (!NavStatusFailed(query.FinishPathSearch(count)) &&
                    !NavStatusFailed(query.CopyPathResult(path, count, 64)))
                {
                    Vector3f corners[16];
                    uint8_t flags[16];
                    PolygonRef refs[16];
                    int cornerCount = 0;
                    query.FindCorners(start, end, path, count, corners, flags, refs, cornerCount, 16);
                }
            }
            mesh.RemoveTile(tileRef, surface, nullptr, nullptr);
        }
    }
    std::free(blob);
    return 0;
}
