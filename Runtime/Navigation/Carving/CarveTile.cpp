/*
 * Cuts the footprints of obstacle shapes out of one baked tile and returns the result as a new
 * blob. Each shape is moved into the surface's space and turned into a hull, whose regions are
 * gathered over all shapes before the mesh is cut once. The cut mesh is then cleaned, relinked,
 * given detail and written. Geometry is handled relative to the tile's centre, which the writer
 * adds back. The status tells the caller whether to keep, replace or drop the tile.
 */
#include "Runtime/Navigation/Carving/CarveTile.h"

#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Navigation/Carving/CarveDetail.h"
#include "Runtime/Navigation/Carving/CarveHull.h"
#include "Runtime/Navigation/Carving/CarveRegions.h"

namespace
{
// The centre moves as a point, the axes as directions without translation. Extents are copied
// unchanged, and the bounds become an axis-aligned box again, which can be larger than the
// original when the surface is rotated.
CarveShape ToSurfaceSpace(const CarveShape& shape, const Matrix4x4f& worldToSurface)
{
    CarveShape local = shape;
    local.centre = worldToSurface.MultiplyPoint3(shape.centre);
    local.axisX = worldToSurface.MultiplyVector3(shape.axisX);
    local.axisY = worldToSurface.MultiplyVector3(shape.axisY);
    local.axisZ = worldToSurface.MultiplyVector3(shape.axisZ);
    TransformMinMaxAABB(shape.bounds, worldToSurface, local.bounds);
    return local;
}

// Regions of every shape in order; shapes of unknown kind or without a hull add nothing.
void CollectShapeRegions(std::vector<CarveRegion>& regions, const CarveShape* shapes, int32_t count,
                         const Matrix4x4f& worldToSurface, const Vector3f& centre, float agentHeight, float agentRadius,
                         const TileSurface& surface, const TileDataView& tile)
{
    CarveHull hull(kMemTempAlloc);
    hull.Reserve(32);
    std::vector<CarveRegion> found;
    for (int32_t s = 0; s < count; ++s)
    {
        const CarveShape local = ToSurfaceSpace(shapes[s], worldToSurface);
        hull.Clear();
        bool built = false;
        if (local.kind == kCarveShapeCapsule)
            built = CapsuleHullPoints(local, centre, hull, agentHeight, agentRadius);
        else if (local.kind == kCarveShapeBox)
            built = BoxHullPoints(local, centre, hull, agentHeight, agentRadius);
        if (!built)
            continue;
        // The hull is built around the tile centre, so the box is shifted there too. It grows
        // sideways by the radius term (0.5 gives 0.7075) and only downwards in height, because an
        // obstacle also blocks floor that lies below it within the agent's reach.
        MinMaxAABB queryBox(local.bounds.m_Min - centre, local.bounds.m_Max - centre);
        const float r = 1.415f * agentRadius;
        queryBox.m_Min.x -= r, queryBox.m_Min.z -= r;
        queryBox.m_Max.x += r, queryBox.m_Max.z += r;
        queryBox.m_Min.y -= 1.415f * agentHeight;
        found.clear();
        if (CollectCarveRegions(found, hull, queryBox, surface, tile))
            for (CarveRegion& region : found)
                regions.push_back(std::move(region));
    }
}
} // namespace

int32_t CarveTile(uint8_t*& data, int32_t& size, const uint8_t* tileData, int32_t tileSize, const CarveShape* shapes,
                  int32_t count, float agentHeight, float agentRadius, float weldTolerance,
                  const Vector3f& surfacePosition, const Quaternionf& surfaceRotation, bool* writeFailed,
                  CarvedTileAllocator allocate)
{
    data = nullptr;
    size = 0;
    if (writeFailed != nullptr)
        *writeFailed = false;
    if (count == 0)
        return kCarveStatusNothingCut;
    TileDataView tile;
    if (!ParseTileData(tileData, tileSize, tile))
        return kCarveStatusNoTileData;
    const NavMeshHeader& header = *tile.header;
    // Midpoint of the baked bounds: a tile from (10, 0, 20) to (20, 4, 30) has its centre at (15,
    // 2, 25).
    const Vector3f centre = (Vector3f(header.boundsMin[0], header.boundsMin[1], header.boundsMin[2]) +
                             Vector3f(header.boundsMax[0], header.boundsMax[1], header.boundsMax[2])) *
                            0.5f;
    TileSurface surface;
    BuildTileSurface(surface, tile, centre);
    Matrix4x4f worldToSurface;
    worldToSurface.SetTRInverse(surfacePosition, surfaceRotation);
    std::vector<CarveRegion> regions;
    CollectShapeRegions(regions, shapes, count, worldToSurface, centre, agentHeight, agentRadius, surface, tile);

    CarveMesh mesh(weldTolerance);
    LoadTileIntoCarveMesh(mesh, tile, centre);
    if (!mesh.CarveRegions(regions))
        return kCarveStatusNothingCut;
    // Everything was cut away. Null data with this status makes ApplyCarveResults remove the tile
    // without a replacement.
    if (mesh.polygons.Empty())
        return kCarveStatusCarved;
    // Adjacency comes last because the steps before it drop polygons and change vertex indices,
    // which would leave earlier links stale.
    SnapCarvedVertexHeights(mesh, surface);
    RemoveDegeneratePolygons(mesh);
    RemoveRepeatedVertices(mesh);
    CompactVertices(mesh);
    BuildPolygonAdjacency(mesh);
    // A welded short edge can take a vertex from a polygon that was not cut:
    // its baked detail no longer fits it, so it gets detail like a cut one.
    for (size_t i = 0; i < mesh.polygons.Size(); ++i)
        if (mesh.polygons[i].vertCount != tile.polygons[mesh.sourcePolygons[i]].vertexCount)
            mesh.polygons[i].carved = 1;
    std::vector<CarvedDetailMesh*> details;
    BuildCarvedDetailMeshes(details, mesh, surface, centre, weldTolerance);
    data = WriteCarvedTile(centre, mesh, size, details, tile, allocate);
    FreeCarvedDetailMeshes(details);
    // Degenerate removal may have emptied the mesh after the check above, and null data is then a
    // valid result. Only a null blob with polygons left counts as a failed write.
    if (data == nullptr && !mesh.polygons.Empty())
    {
        if (writeFailed != nullptr)
            *writeFailed = true;
        return kCarveStatusNothingCut;
    }
    return kCarveStatusCarved;
}
