/*
 * Turns a polygon list into the bytes of one navigation tile. WriteTileBlob first maps directed
 * edges to polygons, then builds the polygon and detail records, the header with its bounds and,
 * if asked for, a bounding box tree through Subdivide. The sections are copied out last, because
 * the header in front holds the counts of what was gathered. MakeGridTile produces a ready input
 * whose outer edges lie exactly on the tile box, which PortalCode depends on.
 */
#include "Tools/Navigation/TileBlobWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "Runtime/Navigation/Mesh/NavMeshTileData.h"

namespace
{
// A polygon's box in cellSize steps from the tile's lower corner, as the tree stores it.
struct BoundsItem
{
    uint16_t min[3];
    uint16_t max[3];
    int32_t polygon;
};

// Used for lower corners, with QuantizeUp for upper ones, so that rounding does not shrink a box.
uint16_t QuantizeDown(float value)
{
    const float q = std::floor(value);
    return uint16_t(std::clamp(q, 0.0f, 65535.0f));
}

uint16_t QuantizeUp(float value)
{
    const float q = std::ceil(value);
    return uint16_t(std::clamp(q, 0.0f, 65535.0f));
}

// Depth-first subdivision; answers the number of nodes written.
int Subdivide(std::vector<BoundsItem>& items, int begin, int end, std::vector<NavMeshBoundsNode>& nodes)
{
    // The node takes its place before its children, which gives depth-first order. The range must
    // not be empty; WriteTileBlob calls this with at least one polygon.
    const int first = int(nodes.size());
    nodes.push_back(NavMeshBoundsNode());
    if (end - begin == 1)
    {
        NavMeshBoundsNode& node = nodes[size_t(first)];
        std::memcpy(node.min, items[size_t(begin)].min, sizeof node.min);
        std::memcpy(node.max, items[size_t(begin)].max, sizeof node.max);
        // A leaf holds the polygon number, 0 or more; the sign tells it from an inner node.
        node.index = items[size_t(begin)].polygon;
        return 1;
    }
    uint16_t lo[3] = {65535, 65535, 65535}, hi[3] = {0, 0, 0};
    for (int i = begin; i < end; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], items[size_t(i)].min[a]);
            hi[a] = std::max(hi[a], items[size_t(i)].max[a]);
        }
    }
    const int ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
    // The longest side is split. z must be strictly the longest and x beats y on a tie, so sides
    // of 10, 2 and 10 split on x.
    const int axis = (ez > ex && ez > ey) ? 2 : (ex >= ey ? 0 : 1);
    std::sort(items.begin() + begin, items.begin() + end,
              [axis](const BoundsItem& x, const BoundsItem& y) { return x.min[axis] < y.min[axis]; });
    // Halves by count: with two or more items neither part is empty, so the recursion ends. Five
    // items give two and three.
    const int split = begin + (end - begin) / 2;
    Subdivide(items, begin, split, nodes);
    Subdivide(items, split, end, nodes);
    // Looked up only now, as push_back in the recursion may have moved the array.
    NavMeshBoundsNode& node = nodes[size_t(first)];
    std::memcpy(node.min, lo, sizeof lo);
    std::memcpy(node.max, hi, sizeof hi);
    // Minus the node count of this subtree, itself included, so a reader can step over it: two
    // polygons give a root of -3 followed by two leaves.
    node.index = -int32_t(nodes.size() - size_t(first));
    return int(nodes.size()) - first;
}

// Copies the object's raw bytes, in this machine's byte order and with any padding, so T must be
// trivially copyable.
template <class T> void Put(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

// An edge lies on a side when both its ends equal that side's coordinate exactly, with no
// tolerance. The low bits are the side number; a plain 0 is an edge without neighbour or portal.
uint16_t PortalCode(const TileBlobDescription& d, const Vector3f& a, const Vector3f& b)
{
    if (!d.hasTileBox)
        return 0;
    if (a.x == d.tileMaxX && b.x == d.tileMaxX)
        return kPortalFlag | 0;
    if (a.z == d.tileMaxZ && b.z == d.tileMaxZ)
        return kPortalFlag | 2;
    if (a.x == d.tileMinX && b.x == d.tileMinX)
        return kPortalFlag | 4;
    if (a.z == d.tileMinZ && b.z == d.tileMinZ)
        return kPortalFlag | 6;
    return 0;
}
} // namespace

std::vector<uint8_t> WriteTileBlob(const TileBlobDescription& d)
{
    const int polygonCount = int(d.polygons.size());
    // Edges by their vertex pair, for the internal neighbours.
    std::map<std::pair<uint16_t, uint16_t>, int> edges;
    for (int p = 0; p < polygonCount; ++p)
    {
        const std::vector<uint16_t>& v = d.polygons[size_t(p)].vertices;
        // Keyed with direction. Two polygons of the same winding run along a shared edge in
        // opposite ways, so the neighbour is found under the reversed pair.
        for (size_t i = 0; i < v.size(); ++i)
            edges[{v[i], v[(i + 1) % v.size()]}] = p;
    }
    std::vector<NavMeshPolygon> polygons(static_cast<size_t>(polygonCount));
    std::vector<NavMeshDetailMesh> details(static_cast<size_t>(polygonCount));
    std::vector<Vector3f> detailVertices;
    std::vector<NavMeshDetailTriangle> triangles;
    for (int p = 0; p < polygonCount; ++p)
    {
        const TileBlobPolygon& source = d.polygons[size_t(p)];
        NavMeshPolygon& polygon = polygons[size_t(p)];
        // Clears unused vertex slots and padding too, so no stray memory ends up in the blob.
        std::memset(&polygon, 0, sizeof polygon);
        const size_t n = source.vertices.size();
        polygon.vertexCount = uint8_t(n);
        polygon.area = source.area;
        // One bit per area, area 3 giving 8; a shift of 32 or more is undefined, so those areas
        // get 0.
        polygon.flags = source.area < 32 ? 1u << source.area : 0u;
        for (size_t i = 0; i < n && i < 6; ++i)
        {
            polygon.vertices[i] = source.vertices[i];
            const uint16_t a = source.vertices[i], b = source.vertices[(i + 1) % n];
            // Given codes win, then the polygon across the edge, then a portal. Polygon numbers
            // are stored plus one because 0 means none: beside polygon 0 the code is 1.
            if (!source.neighbours.empty())
                polygon.neighbours[i] = source.neighbours[i];
            else if (auto it = edges.find({b, a}); it != edges.end())
                polygon.neighbours[i] = uint16_t(it->second + 1);
            else
                polygon.neighbours[i] = PortalCode(d, d.vertices[a], d.vertices[b]);
        }
        NavMeshDetailMesh& detail = details[size_t(p)];
        // The bases are the totals so far. The count covers just the extra vertices, as triangle
        // indices start with the polygon's own corners.
        detail.vertexBase = uint32_t(detailVertices.size());
        detail.triangleBase = uint32_t(triangles.size());
        detail.vertexCount = uint16_t(source.detailVertices.size());
        detailVertices.insert(detailVertices.end(), source.detailVertices.begin(), source.detailVertices.end());
        if (!source.detailTriangles.empty())
        {
            for (size_t t = 0; t + 4 <= source.detailTriangles.size(); t += 4)
                triangles.push_back(
                    {{source.detailTriangles[t], source.detailTriangles[t + 1], source.detailTriangles[t + 2]},
                     source.detailTriangles[t + 3]});
        }
        else
        {
            for (size_t i = 2; i < n; ++i)
            {
                // Two flag bits per triangle edge, set where that edge lies on the polygon's
                // outline. The middle edge of a fan triangle does so each time, the first and last
                // just at the fan's ends: a quad gives (0, 1, 2) with 5 and (0, 2, 3) with 0x14.
                const uint16_t flags = uint16_t(4 | (i == 2 ? 1 : 0) | (i == n - 1 ? 0x10 : 0));
                triangles.push_back({{0, uint16_t(i - 1), uint16_t(i)}, flags});
            }
        }
        detail.triangleCount = uint16_t(triangles.size() - detail.triangleBase);
    }

    NavMeshHeader header;
    std::memset(&header, 0, sizeof header);
    header.magic = kNavMeshMagic;
    header.version = kNavMeshVersion;
    header.tileX = d.tileX;
    header.tileY = d.tileY;
    header.agentTypeId = d.agentTypeId;
    header.polygonCount = polygonCount;
    header.vertexCount = int32_t(d.vertices.size());
    header.detailMeshCount = polygonCount;
    header.detailVertexCount = int32_t(detailVertices.size());
    header.detailTriangleCount = int32_t(triangles.size());
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const Vector3f& v : d.vertices)
    {
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    // Detail vertices widen just the height; x and z come from the polygon vertices or the tile
    // box.
    for (const Vector3f& v : detailVertices)
    {
        lo[1] = std::min(lo[1], v.y);
        hi[1] = std::max(hi[1], v.y);
    }
    if (d.hasTileBox)
    {
        lo[0] = d.tileMinX;
        lo[2] = d.tileMinZ;
        hi[0] = d.tileMaxX;
        hi[2] = d.tileMaxZ;
    }
    // Without vertices the bounds could still be infinite, so the whole box becomes zero.
    if (d.vertices.empty())
        std::fill(lo, lo + 3, 0.0f), std::fill(hi, hi + 3, 0.0f);
    std::memcpy(header.boundsMin, lo, sizeof lo);
    std::memcpy(header.boundsMax, hi, sizeof hi);
    // Steps per unit, 10 for a cellSize of 0.1; cellSize must not be 0.
    header.boundsQuantization = 1.0f / d.cellSize;

    std::vector<NavMeshBoundsNode> nodes;
    if (d.boundsTree && polygonCount > 0)
    {
        std::vector<BoundsItem> items(static_cast<size_t>(polygonCount));
        for (int p = 0; p < polygonCount; ++p)
        {
            float plo[3] = {INFINITY, INFINITY, INFINITY}, phi[3] = {-INFINITY, -INFINITY, -INFINITY};
            auto grow = [&](const Vector3f& v)
            {
                for (int a = 0; a < 3; ++a)
                {
                    plo[a] = std::min(plo[a], v[a]);
                    phi[a] = std::max(phi[a], v[a]);
                }
            };
            for (uint16_t v : d.polygons[size_t(p)].vertices)
                grow(d.vertices[v]);
            for (const Vector3f& v : d.polygons[size_t(p)].detailVertices)
                grow(v);
            for (int a = 0; a < 3; ++a)
            {
                // Relative to the header's lower bound: a coordinate 1.23 above it, at a cellSize
                // of 0.1, is 12.3 steps and becomes 12 as a minimum or 13 as a maximum.
                items[size_t(p)].min[a] = QuantizeDown((plo[a] - lo[a]) * header.boundsQuantization);
                items[size_t(p)].max[a] = QuantizeUp((phi[a] - lo[a]) * header.boundsQuantization);
            }
            items[size_t(p)].polygon = p;
        }
        Subdivide(items, 0, polygonCount, nodes);
        // The header counts this one as well: n polygons make 2n - 1 tree nodes and 2n stored
        // ones.
        nodes.push_back(NavMeshBoundsNode()); // writers leave one spare node
        std::memset(&nodes.back(), 0, sizeof(NavMeshBoundsNode));
    }
    header.boundsNodeCount = int32_t(nodes.size());

    std::vector<uint8_t> out;
    // Needs the counts in the header, so it comes after the last of them is set.
    out.reserve(size_t(ComputeNavMeshDataSize(header)));
    Put(out, header);
    for (const Vector3f& v : d.vertices)
        Put(out, v);
    for (const NavMeshPolygon& p : polygons)
        Put(out, p);
    for (const NavMeshDetailMesh& m : details)
        Put(out, m);
    for (const Vector3f& v : detailVertices)
        Put(out, v);
    for (const NavMeshDetailTriangle& t : triangles)
        Put(out, t);
    for (const NavMeshBoundsNode& n : nodes)
        Put(out, n);
    return out;
}

TileBlobDescription MakeGridTile(int columns, int rows, float quadSize, const Vector3f& origin, int32_t tileX,
                                 int32_t tileY)
{
    TileBlobDescription d;
    d.tileX = tileX;
    d.tileY = tileY;
    for (int z = 0; z <= rows; ++z)
    {
        for (int x = 0; x <= columns; ++x)
            d.vertices.push_back(origin + Vector3f(float(x) * quadSize, 0.0f, float(z) * quadSize));
    }
    // Vertices run along x first, then z: with two columns and one row, at(1, 1) is 4. Indices
    // have 16 bits, so the grid may have at most 65536 vertices.
    auto at = [columns](int x, int z) { return uint16_t(z * (columns + 1) + x); };
    for (int z = 0; z < rows; ++z)
    {
        for (int x = 0; x < columns; ++x)
        {
            TileBlobPolygon quad;
            // Clockwise seen from above: up z, along x, down z.
            quad.vertices = {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x + 1, z)};
            d.polygons.push_back(quad);
        }
    }
    d.hasTileBox = true;
    d.tileMinX = origin.x;
    d.tileMinZ = origin.z;
    // The same sums as for the outermost vertices, so PortalCode's exact comparisons match.
    d.tileMaxX = origin.x + float(columns) * quadSize;
    d.tileMaxZ = origin.z + float(rows) * quadSize;
    return d;
}
