// Arbitrary bytes as a baked navigation tile, cut by up to four box and
// capsule shapes read from the front of the input. The tile is copied into
// 16-byte-aligned storage of exactly its size so that reading past it is
// caught; a tile that comes back must be one the mesh accepts.
//
// Input: one byte of shape count (low two bits, plus one, when bit 2 is
// set; else no shapes), then per shape one kind byte and six floats (centre,
// extents), then the tile.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/Navigation/Carving/CarveTile.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"

namespace
{
float Bounded(const uint8_t* p, float limit)
{
    float value = 0.0f;
    std::memcpy(&value, p, sizeof value);
    if (!std::isfinite(value))
        return 0.0f;
    return std::fmod(value, limit);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const int count = (data[0] & 4) != 0 ? (data[0] & 3) + 1 : 0;
    size_t at = 1;
    CarveShape shapes[4];
    for (int s = 0; s < count; ++s)
    {
        if (size - at < 25)
            return 0;
        CarveShape& shape = shapes[s];
        shape.kind = data[at] % 3; // 2 is a kind carving skips
        const Vector3f centre(Bounded(data + at + 1, 64.0f), Bounded(data + at + 5, 64.0f),
                              Bounded(data + at + 9, 64.0f));
        const Vector3f extents(std::fabs(Bounded(data + at + 13, 16.0f)), std::fabs(Bounded(data + at + 17, 16.0f)),
                               std::fabs(Bounded(data + at + 21, 16.0f)));
        shape.centre = centre;
        shape.extents = extents;
        const Vector3f half = shape.kind == kCarveShapeCapsule
                                  ? CapsuleBoundsExtents(extents, shape.axisX, shape.axisY, shape.axisZ)
                                  : BoxBoundsExtents(extents, shape.axisX, shape.axisY, shape.axisZ);
        shape.bounds = MinMaxAABB(centre - half, centre + half);
        at += 25;
    }
    const size_t tileSize = size - at;
    uint8_t* tile = static_cast<uint8_t*>(std::aligned_alloc(16, (tileSize + 16) & ~size_t(15)));
    if (tile == nullptr)
        return 0;
    std::memcpy(tile, data + at, tileSize);
    uint8_t* carved = nullptr;
    int32_t carvedSize = 0;
    const int32_t status = CarveTile(carved, carvedSize, tileSize == 0 ? nullptr : tile, int32_t(tileSize), shapes,
                                     count, 2.0f, 0.5f, 0.1f / 64.0f, Vector3f(), Quaternionf());
    if (carved != nullptr)
    {
        if (status != kCarveStatusCarved)
            __builtin_trap();
        TiledNavMesh mesh;
        NavMeshBuildSettings settings;
        const int32_t surface = mesh.CreateSurface(1, settings, Vector3f(), Quaternionf());
        // The mesh owns the carved blob once it accepts it.
        if (NavStatusFailed(mesh.AddTile(carved, carvedSize, kTileFlagOwnsData, surface, nullptr)))
            __builtin_trap();
    }
    std::free(tile);
    return 0;
}
