/*
 * Builds box and capsule carve shapes and a two-quad tile, and stands in for the game's surfaces
 * with a small mesh that carving can cut for real. TestCarvingAccess keeps the baked blobs, and
 * the mesh is handed pointers into them, so a tile is back to its baked state when its data
 * pointer equals the blob's. Tile indices number the blobs in the order they were added, and a ref
 * of 0 means the tile is not in the mesh. The counters record calls, not changes to the mesh.
 */
#pragma once

// Small tiles, shapes and a tile access over a mesh of the tests' own, for
// the carving tests.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Navigation/Carving/ObstacleCarving.h"
#include "Runtime/Navigation/Mesh/NavQuery.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"
#include "Runtime/Navigation/Shapes/ObstacleShapes.h"
#include "Tools/Navigation/TileBlobWriter.h"

inline CarveShape MakeBoxShape(const Vector3f& centre, const Vector3f& extents)
{
    CarveShape shape;
    shape.kind = kCarveShapeBox;
    shape.centre = centre;
    shape.extents = extents;
    // The half size depends on the axes, which keep the defaults of CarveShape here, so the bounds
    // must be worked out again if a test turns them.
    const Vector3f half = BoxBoundsExtents(extents, shape.axisX, shape.axisY, shape.axisZ);
    shape.bounds = MinMaxAABB(centre - half, centre + half);
    return shape;
}

inline CarveShape MakeCapsuleShape(const Vector3f& centre, const Vector3f& extents)
{
    CarveShape shape = MakeBoxShape(centre, extents);
    shape.kind = kCarveShapeCapsule;
    // The box bounds set by MakeBoxShape are replaced, because the capsule reads the same extents
    // differently.
    const Vector3f half = CapsuleBoundsExtents(extents, shape.axisX, shape.axisY, shape.axisZ);
    shape.bounds = MinMaxAABB(centre - half, centre + half);
    return shape;
}

inline const NavMeshHeader& HeaderOf(const uint8_t* blob)
{
    return *reinterpret_cast<const NavMeshHeader*>(blob);
}

// Two quads side by side (x 0..4 and 4..8, z 0..4), each with a detail
// vertex at its middle and four detail triangles. The first one's middle is
// raised to centreHeight, so its detail surface is a pyramid; the second is
// flat at height 0.
inline TileBlobDescription PyramidAndFlatTile(float centreHeight)
{
    TileBlobDescription tile;
    tile.vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4),
                     Vector3f(4, 0, 0), Vector3f(8, 0, 4), Vector3f(8, 0, 0)};
    TileBlobPolygon a, b;
    // Both quads use vertices 2 and 3, which makes x = 4 their common edge. Index 4 in the
    // triangles below is the detail vertex, since a polygon's detail vertices are numbered after
    // its own four. The fourth number of a triangle holds its edge flags, and its first two
    // corners are an edge of the quad.
    a.vertices = {0, 1, 2, 3};
    a.detailVertices = {Vector3f(2, centreHeight, 2)};
    b.vertices = {3, 2, 4, 5};
    b.detailVertices = {Vector3f(6, 0, 2)};
    for (TileBlobPolygon* p : {&a, &b})
        p->detailTriangles = {0, 1, 4, 1, 1, 2, 4, 1, 2, 3, 4, 1, 3, 0, 4, 1};
    tile.polygons = {a, b};
    tile.hasTileBox = true;
    tile.tileMinX = 0, tile.tileMinZ = 0, tile.tileMaxX = 8, tile.tileMaxZ = 4;
    return tile;
}

// The carving's view of a mesh of the tests' own: one surface of tiles
// whose baked blobs it keeps, with counts of what carving asked of it.
class TestCarvingAccess final : public CarvingSurfaceAccess
{
public:
    TestCarvingAccess()
    {
        // 100 cells of 0.1 make a tile 10 units wide, which is the size of a grid of 2 x 2 quads
        // of 5 units.
        settings.cellSize = 0.1f;
        settings.tileSize = 100;
        settings.agentRadius = 0.5f;
        settings.agentHeight = 2.0f;
        surface = mesh.CreateSurface(8, settings, Vector3f(), Quaternionf::Identity());
    }

    // Returns the tile's index even when the blob is too short to hold a header; such a tile stays
    // out of the mesh with ref 0. Later calls may move the outer vector, but the inner buffers
    // keep their address, so the pointers given to the mesh stay good.
    int32_t AddBakedTile(std::vector<uint8_t> blob)
    {
        baked.push_back(std::move(blob));
        refs.push_back(0);
        const int32_t index = int32_t(baked.size() - 1);
        if (baked.back().size() >= sizeof(NavMeshHeader))
            mesh.AddTile(baked.back().data(), int32_t(baked.back().size()), 0, surface, &refs.back());
        return index;
    }
    // Compares addresses and not contents: a carved blob with the same bytes would still count as
    // carved.
    bool UsesBaked(int32_t tile) const
    {
        const NavMeshTile* t = mesh.GetTileByRef(refs[size_t(tile)]);
        return t != nullptr && t->data == baked[size_t(tile)].data();
    }
    const NavMeshTile* Tile(int32_t tile) const { return mesh.GetTileByRef(refs[size_t(tile)]); }

    void CollectTileBounds(std::vector<SurfaceTileBounds>& out) const override
    {
        out.clear();
        for (size_t i = 0; i < baked.size(); ++i)
        {
            // With listShortTiles set, a short blob is listed with these zeroed bounds, a point at
            // the origin, so an obstacle must cover the origin to reach it.
            SurfaceTileBounds bounds{};
            if (baked[i].size() >= sizeof(NavMeshHeader))
            {
                std::memcpy(bounds.boundsMin, HeaderOf(baked[i].data()).boundsMin, sizeof bounds.boundsMin);
                std::memcpy(bounds.boundsMax, HeaderOf(baked[i].data()).boundsMax, sizeof bounds.boundsMax);
            }
            else if (!listShortTiles)
                continue;
            bounds.surfaceId = surface;
            bounds.tileIndex = int32_t(i);
            out.push_back(bounds);
        }
    }
    const NavMeshBuildSettings& GetSurfaceBuildSettings(int32_t) const override { return settings; }
    bool GetSurfaceTileData(int32_t surfaceId, int32_t tileIndex, const uint8_t*& data, int32_t& size) const override
    {
        if (surfaceId != surface || tileIndex < 0 || size_t(tileIndex) >= baked.size())
            return false;
        // An empty blob is reported as found, with a null pointer and size 0, because data() of an
        // empty vector need not be null.
        data = baked[size_t(tileIndex)].empty() ? nullptr : baked[size_t(tileIndex)].data();
        size = int32_t(baked[size_t(tileIndex)].size());
        return true;
    }
    void ReloadSurfaceTile(int32_t, int32_t tileIndex) override
    {
        ++reloads;
        if (UsesBaked(tileIndex))
            return;
        // This goes through the counted removal, so reloading a carved tile raises removals as
        // well as reloads.
        RemoveSurfaceTile(surface, tileIndex);
        std::vector<uint8_t>& blob = baked[size_t(tileIndex)];
        if (blob.size() >= sizeof(NavMeshHeader))
            mesh.AddTile(blob.data(), int32_t(blob.size()), 0, surface, &refs[size_t(tileIndex)]);
    }
    void RemoveSurfaceTile(int32_t, int32_t tileIndex) override
    {
        ++removals;
        if (refs[size_t(tileIndex)] != 0)
            mesh.RemoveTile(refs[size_t(tileIndex)], surface, nullptr, nullptr);
        refs[size_t(tileIndex)] = 0;
    }
    void ReplaceSurfaceTile(int32_t, int32_t tileIndex, uint8_t* blob, int32_t size) override
    {
        ++replacements;
        // The flag passes the blob to the mesh. If adding fails, the blob still belongs to this
        // function, which must release it under the label it was allocated with.
        if (NavStatusFailed(mesh.AddTile(blob, size, kTileFlagOwnsData, surface, &refs[size_t(tileIndex)])))
            LabelFree(blob, kMemAI);
    }
    const TiledNavMesh* GetCarvingMesh() const override { return &mesh; }

    NavMeshBuildSettings settings;
    TiledNavMesh mesh;
    int32_t surface = 0;
    std::vector<std::vector<uint8_t>> baked;
    std::vector<PolygonRef> refs;
    bool listShortTiles = false;
    int reloads = 0, removals = 0, replacements = 0;
};

// An obstacle whose shape and version the test sets.
struct TestObstacle final : CarvingObstacle
{
    explicit TestObstacle(const CarveShape& s) : shape(s) {}
    int32_t GetCarveVersion() const override { return version; }
    void GetCarveShape(CarveShape& out) const override { out = shape; }
    // Raising the version is what tells carving that the obstacle changed; writing to shape alone
    // leaves it unnoticed.
    void MoveTo(const Vector3f& centre)
    {
        shape = MakeBoxShape(centre, shape.extents);
        ++version;
    }

    CarveShape shape;
    int32_t version = 0;
};
