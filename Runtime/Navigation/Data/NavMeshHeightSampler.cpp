/*
 * Finds the ground height under a point by searching a narrow vertical column through each
 * registered surface. Surfaces sit in one array sorted by key and keep only pointers into the
 * height data, so that data must outlive its entry here. A mesh query walks the tiles and their
 * node hierarchy, clips triangles to the column and raises the column's floor with each better
 * hit, which prunes the rest of the search. A terrain query asks the terrain interface instead,
 * and SampleHeight runs both and writes the closer result into the point.
 */
#include "Runtime/Navigation/Data/NavMeshHeightSampler.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"

// Replaces the surface when the key is already present, otherwise inserts it at its sorted place.
// With no meshes and no terrains it returns before the search, so an entry already stored under
// the key stays as it was.
void NavMeshHeightSampler::AddSurface(int32_t key, float halfWidth, float heightOffset,
                                      const HeightMeshTile* heightMeshes, size_t heightMeshCount,
                                      const NavMeshTerrainSource* terrainSources, size_t terrainSourceCount)
{
    // A null array counts as empty whatever count came with it, so the sampling loops never index
    // through it.
    if (heightMeshes == nullptr)
        heightMeshCount = 0;
    if (terrainSources == nullptr)
        terrainSourceCount = 0;
    if (heightMeshCount == 0 && terrainSourceCount == 0)
        return;
    // The minimum half-width keeps the column from collapsing to a line: a half-width of 0 still
    // searches a strip 0.002 wide.
    const Surface surface{
        key,         heightMeshes, heightMeshCount, terrainSources, terrainSourceCount, std::max(halfWidth, 0.001f),
        heightOffset};
    size_t i = 0;
    while (i < m_Surfaces.Size() && m_Surfaces[i].key < key)
        ++i;
    if (i < m_Surfaces.Size() && m_Surfaces[i].key == key)
        m_Surfaces[i] = surface;
    else
        m_Surfaces.Insert(i, surface);
}

void NavMeshHeightSampler::RemoveSurface(int32_t key)
{
    for (size_t i = 0; i < m_Surfaces.Size(); ++i)
    {
        if (m_Surfaces[i].key == key)
        {
            m_Surfaces.Erase(i);
            return;
        }
    }
}

namespace
{
// The search column: x and z around the point, y from the best height so far up to the top.
struct Column
{
    float minX, maxX, minZ, maxZ;
    float floorY, topY;

    // Touching counts as overlapping. Because floorY rises with every hit, a box lying wholly
    // below the best height so far is rejected here too.
    bool Overlaps(const float (&lo)[3], const float (&hi)[3]) const
    {
        return lo[0] <= maxX && hi[0] >= minX && lo[1] <= topY && hi[1] >= floorY && lo[2] <= maxZ && hi[2] >= minZ;
    }
};

// Keeps the part of the polygon where normal·v + d ≥ 0 for an axis plane
// (axis 0 x, 2 z; sign +1 keeps v ≥ value, −1 keeps v ≤ value).
int ClipPolygon(const Vector3f* in, int count, int axis, float sign, float value, Vector3f* out)
{
    // One pass of Sutherland-Hodgman clipping: corners on the kept side are copied, and each edge
    // that changes sides adds its crossing point. The input needs at least one corner, and out
    // must not be the input buffer.
    int written = 0;
    // Starting from the last corner makes the closing edge part of the loop.
    const Vector3f* previous = &in[count - 1];
    float previousDistance = sign * ((*previous)[axis] - value);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& current = in[i];
        const float distance = sign * (current[axis] - value);
        // The two distances lie on different sides here, so the divisor cannot be zero. Distances
        // 1 and -3 give 1 / 4, a crossing a quarter of the way along the edge.
        if ((previousDistance >= 0.0f) != (distance >= 0.0f))
            out[written++] = *previous + (current - *previous) * (previousDistance / (previousDistance - distance));
        if (distance >= 0.0f)
            out[written++] = current;
        previous = &current;
        previousDistance = distance;
    }
    return written;
}

// The highest point of the triangle's part inside the column, when there is one.
bool ClippedTriangleHeight(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Column& column,
                           float& outHeight)
{
    // A triangle clipped by four planes has at most seven corners.
    Vector3f buffers[2][8] = {{a, b, c}};
    int count = 3;
    int current = 0;
    const struct
    {
        int axis;
        float sign, value;
    } planes[4] = {{0, 1.0f, column.minX}, {0, -1.0f, column.maxX}, {2, 1.0f, column.minZ}, {2, -1.0f, column.maxZ}};
    // The two buffers swap roles after each plane. Leaving below three corners also keeps an empty
    // polygon from reaching ClipPolygon, which reads its last corner first.
    for (const auto& plane : planes)
    {
        count = ClipPolygon(buffers[current], count, plane.axis, plane.sign, plane.value, buffers[1 - current]);
        current = 1 - current;
        if (count < 3)
            return false;
    }
    // The clipped piece is flat, so its highest point is one of its corners. On a 45 degree slope
    // with half-width 0.5 this can be 0.5 above the height at the column's centre.
    float highest = buffers[current][0].y;
    for (int i = 1; i < count; ++i)
        highest = std::max(highest, buffers[current][i].y);
    outHeight = highest;
    return true;
}

void TestTriangles(const HeightMeshTile& tile, size_t first, size_t count, Column& column)
{
    const size_t triangleCount = tile.indices.Size() / 3;
    // Clamping to whole triangles keeps a node's range inside the index array; 7 indices make 2
    // triangles.
    const size_t end = std::min(first + count, triangleCount);
    for (size_t t = first; t < end; ++t)
    {
        const uint32_t i0 = tile.indices[t * 3], i1 = tile.indices[t * 3 + 1], i2 = tile.indices[t * 3 + 2];
        // Indices of damaged data that point past the vertices are skipped.
        if (i0 >= tile.vertices.Size() || i1 >= tile.vertices.Size() || i2 >= tile.vertices.Size())
            continue;
        float height;
        // A hit must lie strictly between floor and top. It then becomes the new floor, so the
        // column ends up holding the highest hit.
        if (ClippedTriangleHeight(tile.vertices[i0], tile.vertices[i1], tile.vertices[i2], column, height) &&
            height > column.floorY && height < column.topY)
            column.floorY = height;
    }
}

void SampleTile(const HeightMeshTile& tile, Column& column)
{
    const Vector3f lo = tile.bounds.GetMin(), hi = tile.bounds.GetMax();
    if (!column.Overlaps({lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}))
        return;
    if (tile.nodes.Empty())
    {
        TestTriangles(tile, 0, tile.indices.Size() / 3, column);
        return;
    }
    size_t i = 0;
    // The depth-first order allows a walk without a stack. An inner node at 4 with index -7 leads
    // to 5 when it overlaps and to 11 when it does not; a leaf always leads to the next node.
    while (i < tile.nodes.Size())
    {
        const HeightSamplerNode& node = tile.nodes[i];
        const bool inner = node.index < 0;
        if (!column.Overlaps(node.min, node.max))
        {
            // Skip the node together with its subtree; always move on.
            i += inner ? std::max<size_t>(size_t(-int64_t(node.index)), 1) : 1;
            continue;
        }
        // A leaf with index 12 and triangleCount 4 tests triangles 12 to 15.
        if (!inner)
            TestTriangles(tile, size_t(node.index), node.triangleCount, column);
        ++i;
    }
}
} // namespace

// The best height carries over from surface to surface as the next column's floor, while the top
// is set anew from each surface's own height offset. outHeight is written only on success.
bool NavMeshHeightSampler::SampleMeshHeight(const Vector3f& point, float& outHeight) const
{
    float best = -kInfinity;
    for (const Surface& surface : m_Surfaces)
    {
        const float h = surface.halfWidth;
        Column column{point.x - h, point.x + h, point.z - h, point.z + h, best, point.y + surface.heightOffset};
        for (size_t t = 0; t < surface.heightMeshCount; ++t)
            SampleTile(surface.heightMeshes[t], column);
        best = column.floorY;
    }
    // The floor still at minus infinity means that no triangle was hit.
    if (best == -kInfinity)
        return false;
    outHeight = best;
    return true;
}

bool NavMeshHeightSampler::SampleTerrainHeight(const Vector3f& point, float& outHeight) const
{
    const TerrainInterface* terrains = GetTerrainInterface();
    if (terrains == nullptr)
        return false;
    float best = -kInfinity;
    for (const Surface& surface : m_Surfaces)
    {
        const Vector3f raised(point.x, point.y + surface.heightOffset, point.z);
        for (size_t i = 0; i < surface.terrainSourceCount; ++i)
        {
            const NavMeshTerrainSource& source = surface.terrainSources[i];
            // Terrains that are not in memory are not loaded for this.
            Object* terrain = FindInstanceIDInMap(source.GetTerrainInstanceID());
            float height;
            // The offset raises only the position handed to the terrain; an accepted height must
            // still lie below the point itself, unlike a mesh height, which may reach up to the
            // offset above it.
            if (terrains->SampleNavMeshHeight(terrain, source, raised, height) && height > best && height < point.y)
                best = height;
        }
    }
    if (best == -kInfinity)
        return false;
    outHeight = best;
    return true;
}

bool NavMeshHeightSampler::SampleHeight(Vector3f& point) const
{
    if (m_Surfaces.Empty())
        return false;
    float mesh = 0.0f, terrain = 0.0f;
    // Both queries run before point.y changes, since both measure from the original height.
    const bool hasMesh = SampleMeshHeight(point, mesh);
    const bool hasTerrain = SampleTerrainHeight(point, terrain);
    // With the point at 10, a mesh at 10.5 and a terrain at 9.8, the terrain wins by 0.2 to 0.5. A
    // tie also goes to the terrain.
    if (hasMesh && hasTerrain)
        point.y = std::fabs(mesh - point.y) < std::fabs(terrain - point.y) ? mesh : terrain;
    else if (hasMesh)
        point.y = mesh;
    else if (hasTerrain)
        point.y = terrain;
    else
        return false;
    return true;
}
