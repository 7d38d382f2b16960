/*
 * Builds small meshes and runs the query sequences that the navigation mesh tests share. A tile
 * description is written to a blob, which the TestNavMesh stores and hands to its mesh by pointer.
 * FindPath turns two points into a polygon path, and FindAllCorners turns such a path into corner
 * points. Both take the output capacity from the caller, so a test can also provoke a buffer that
 * is too short.
 */
#pragma once

#include <cstring>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/Mesh/NavQuery.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"
#include "Tools/Navigation/TileBlobWriter.h"

// A mesh with the blobs it reads kept alive; surfaces of tiles 10 units wide
// (cell size 0.1, 100 cells a tile).
struct TestNavMesh
{
    TiledNavMesh mesh;
    std::deque<std::vector<uint8_t>> blobs;

    static NavMeshBuildSettings Settings(int32_t agentTypeId = 0)
    {
        NavMeshBuildSettings settings;
        settings.agentTypeID = agentTypeId;
        settings.cellSize = 0.1f;
        settings.tileSize = 100;
        return settings;
    }

    int32_t CreateSurface(const Vector3f& position = Vector3f(), const Quaternionf& rotation = Quaternionf(),
                          int32_t agentTypeId = 0)
    {
        return mesh.CreateSurface(4, Settings(agentTypeId), position, rotation);
    }

    uint32_t Add(const TileBlobDescription& description, int32_t surfaceId, PolygonRef* outRef = nullptr)
    {
        // The mesh gets a pointer into the stored blob. A deque leaves its elements in place when
        // it grows at the end, and no blob is dropped here, even when its tile is removed.
        blobs.push_back(WriteTileBlob(description));
        return mesh.AddTile(blobs.back().data(), int32_t(blobs.back().size()), 0, surfaceId, outRef);
    }

    PolygonRef AddOrFail(const TileBlobDescription& description, int32_t surfaceId)
    {
        PolygonRef ref = 0;
        // ASSERT_EQ returns without a value, so it cannot be used in a function that returns one.
        // After a failure the test therefore goes on with whatever ref holds.
        EXPECT_EQ(Add(description, surfaceId, &ref), kStatusSuccess);
        return ref;
    }
};

// A grid tile at its place in a surface of 10-unit tiles.
inline TileBlobDescription GridTileAt(int32_t tileX, int32_t tileY, int columns, int rows, float quadSize,
                                      float height = 0.0f)
{
    // The factor 10 must equal cellSize * tileSize from Settings, 0.1 * 100. Tile (2, 0) begins at
    // x = 20; tileY counts along z.
    return MakeGridTile(columns, rows, quadSize, Vector3f(float(tileX) * 10.0f, height, float(tileY) * 10.0f), tileX,
                        tileY);
}

// Two separate islands of one surface: tile 0 and tile 2 (not neighbours).
struct Islands
{
    // Members are initialised in the order they are declared: the surface needs t, and both tiles
    // need the surface.
    TestNavMesh t;
    int32_t surface = t.CreateSurface();
    PolygonRef a = t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
    PolygonRef b = t.AddOrFail(GridTileAt(2, 0, 1, 1, 10.0f), surface);

    OffMeshLinkParams Link(float startHeight = 0.0f) const
    {
        OffMeshLinkParams params;
        // The ends lie 0.5 inside the facing borders x = 10 and x = 20. startHeight lifts only the
        // start off the floor.
        params.start = Vector3f(9.5f, startHeight, 5);
        params.end = Vector3f(20.5f, 0, 5);
        return params;
    }
};
// The nearest polygon to a point (small search box), or 0.
inline PolygonRef NearestPolygon(const NavQuery& query, const Vector3f& point, const AreaFilter& filter = AreaFilter())
{
    PolygonRef ref = 0;
    query.FindNearestPolygon(point, Vector3f(0.5f, 1.0f, 0.5f), filter, &ref, nullptr);
    return ref;
}

// A full search: begin, continue to the end, finish and copy.
inline uint32_t FindPath(NavQuery& query, const Vector3f& start, const Vector3f& end, const AreaFilter& filter,
                         std::vector<PolygonRef>& path, int maximum = 256)
{
    path.assign(size_t(maximum), 0);
    const PolygonRef startRef = NearestPolygon(query, start, filter);
    // The end is looked up without the caller's filter, so an excluded end still gets a reference
    // and the search can give a partial path. The start does obey the filter.
    const PolygonRef endRef = NearestPolygon(query, end, AreaFilter());
    uint32_t status = query.BeginPathSearch(startRef, endRef, start, end, &filter);
    if (NavStatusFailed(status))
        return status;
    // One call with a large budget. Its status is not needed, because a search that failed also
    // fails in FinishPathSearch.
    query.ContinuePathSearch(65535, nullptr);
    int count = 0;
    status = query.FinishPathSearch(count);
    if (NavStatusFailed(status))
        return status;
    // count comes back as the number copied, at most maximum, and the resize drops the unused
    // zeros. The early returns above leave path at its full size.
    status = query.CopyPathResult(path.data(), count, maximum);
    path.resize(size_t(count));
    return status;
}

struct Corners
{
    // The three lists run in parallel: entry i of each belongs to corner i.
    std::vector<Vector3f> points;
    std::vector<uint8_t> flags;
    std::vector<PolygonRef> refs;
    uint32_t status = 0;
};

inline Corners FindAllCorners(const NavQuery& query, const Vector3f& start, const Vector3f& end,
                              const std::vector<PolygonRef>& path, int maximum = 16)
{
    Corners c;
    c.points.resize(size_t(maximum));
    c.flags.resize(size_t(maximum));
    c.refs.resize(size_t(maximum));
    int count = 0;
    c.status = query.FindCorners(start, end, path.data(), int(path.size()), c.points.data(), c.flags.data(),
                                 c.refs.data(), count, maximum);
    // The lists were sized to the capacity; now they shrink to what was written, which is nothing
    // for an invalid path.
    c.points.resize(size_t(count));
    c.flags.resize(size_t(count));
    c.refs.resize(size_t(count));
    return c;
}

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
