/*
 * Turns one tile's polygon mesh into a single contiguous binary blob. A sizing pass adds up every
 * section first, so the buffer is allocated once and zeroed, and later steps write in place. The
 * header goes in before anything else because the section pointers are derived from the blob
 * itself. Vertices, polygons and detail data follow, and the bounds tree comes last since it reads
 * the detail sections back. Recast meshes enter through an adapter that widens their narrow arrays
 * into temporaries living just long enough for the write.
 */
#include "Runtime/Navigation/Builder/TileDataWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <recastnavigation/Recast.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Navigation/Mesh/NavMeshTileData.h"
#include "Runtime/Navigation/Data/NavMeshData.h"

namespace
{
constexpr uint16_t kUnusedVertex = 0xFFFF;
constexpr uint16_t kRecastBorderBit = 0x8000;
// Counts from this value up are refused, so the highest index written is 65533 and 0xFFFF can't be
// mistaken for a real vertex.
constexpr uint32_t kMaxTileVertices = 65535;

int OwnVertexCount(const uint16_t* polygon, int maxVertices)
{
    int n = 0;
    while (n < maxVertices && polygon[n] != kUnusedVertex)
        ++n;
    return n;
}

// Recast's neighbour code of an edge as the blob stores it.
uint16_t BlobNeighbour(uint16_t code)
{
    // Polygon numbers are stored one higher so that 0 can mean no neighbour: polygon 0 becomes 1
    // and polygon 6 becomes 7.
    if ((code & kRecastBorderBit) == 0)
        return uint16_t(code + 1);
    static const uint16_t kBorderSides[4] = {0x8004, 0x8002, 0x8000, 0x8006}; // -x, +z, +x, -z
    // The low four bits select the side. 0x8001 gives 0x8002, while 0x800F gives 15, which is past
    // the table and becomes 0, no neighbour.
    const uint16_t border = code & 0xF;
    return border < 4 ? kBorderSides[border] : 0;
}

// One polygon's box while the tree is being sorted. All three axes are in units of the cell size,
// and index is the polygon number that ends up in the leaf.
struct BoundsItem
{
    uint16_t min[3];
    uint16_t max[3];
    int32_t index;
};

uint16_t QuantizeHeight(float value)
{
    // Clamping comes before the conversion because a height outside 0 to 65535 would wrap in 16
    // bits. The fraction is then cut off.
    const float clamped = std::min(std::max(value, 0.0f), 65535.0f);
    return uint16_t(int32_t(clamped));
}

// Writes the subtree of items [begin, end) from node *next on.
void Subdivide(BoundsItem* items, int begin, int end, NavMeshBoundsNode* nodes, int& next)
{
    // The node takes its slot before its children do, so the array is in depth-first order with a
    // parent directly before its first child. The range must hold at least one item: an empty one
    // would never reach the leaf case.
    const int first = next++;
    NavMeshBoundsNode& node = nodes[first];
    if (end - begin == 1)
    {
        std::memcpy(node.min, items[begin].min, sizeof(node.min));
        std::memcpy(node.max, items[begin].max, sizeof(node.max));
        node.index = items[begin].index;
        return;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        node.min[axis] = items[begin].min[axis];
        node.max[axis] = items[begin].max[axis];
        for (int i = begin + 1; i < end; ++i)
        {
            node.min[axis] = std::min(node.min[axis], items[i].min[axis]);
            node.max[axis] = std::max(node.max[axis], items[i].max[axis]);
        }
    }
    const int ex = node.max[0] - node.min[0], ey = node.max[1] - node.min[1], ez = node.max[2] - node.min[2];
    // Splits along the longest side. z wins only when strictly longer than both others, and x wins
    // a tie with y, so a cube is split on x.
    const int axis = ez > ex && ez > ey ? 2 : (ex >= ey ? 0 : 1);
    std::sort(items + begin, items + end,
              [axis](const BoundsItem& a, const BoundsItem& b) { return a.min[axis] < b.min[axis]; });
    // The split is by count, not by position, so both halves are non-empty for two or more items
    // and depth stays logarithmic even if all boxes coincide. Five items become two and three.
    const int split = begin + (end - begin) / 2;
    Subdivide(items, begin, split, nodes, next);
    Subdivide(items, split, end, nodes, next);
    // An inner node stores the negated size of its subtree, itself included, which lets a reader
    // jump over it. Three polygons make five nodes, so their root gets -5. A leaf's index is zero
    // or more, so the sign tells the two apart.
    node.index = -(next - first);
}

// Needs the detail sections already filled and at least one polygon. x and z bounds come straight
// from the cell coordinates, while heights go through world units because cell height and cell
// size may differ.
void BuildBoundsTree(const TileWriteParams& p, const NavMeshTileSections& sections, NavMeshBoundsNode* nodes)
{
    std::vector<BoundsItem> items(size_t(p.polygonCount));
    const int nvp = p.maxVerticesPerPolygon;
    for (int k = 0; k < p.polygonCount; ++k)
    {
        const uint16_t* polygon = p.polygons + size_t(k) * 2 * nvp;
        const int n = OwnVertexCount(polygon, nvp);
        BoundsItem& item = items[k];
        item.index = k;
        float lowest = 0.0f, highest = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            const uint16_t* v = p.vertices + size_t(polygon[j]) * 3;
            const float y = float(v[1]) * p.cellHeight + p.boundsMin[1];
            if (j == 0)
            {
                item.min[0] = item.max[0] = v[0];
                item.min[2] = item.max[2] = v[2];
                lowest = highest = y;
                continue;
            }
            item.min[0] = std::min(item.min[0], v[0]);
            item.max[0] = std::max(item.max[0], v[0]);
            item.min[2] = std::min(item.min[2], v[2]);
            item.max[2] = std::max(item.max[2], v[2]);
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
        const NavMeshDetailMesh& detail = sections.detailMeshes[k];
        // Extra detail vertices can lie above or below the flat polygon, so they widen the height
        // range. Only y is looked at; the x and z range stays that of the polygon's corners.
        for (uint32_t j = 0; j < detail.vertexCount; ++j)
        {
            const float y = sections.detailVertices[detail.vertexBase + j].y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
        // Heights are rounded to whole world units before the division by cell size. With a cell
        // size of 0.5, a range of 1.7 to 2.3 above the tile's minimum becomes 1 to 3 and is stored
        // as 2 to 6.
        item.min[1] = QuantizeHeight(std::floor(lowest - p.boundsMin[1]) / p.cellSize);
        item.max[1] = QuantizeHeight(std::ceil(highest - p.boundsMin[1]) / p.cellSize);
    }
    int next = 0;
    Subdivide(items.data(), 0, p.polygonCount, nodes, next);
}

// Fills the detail sections either from Recast's detail mesh or, without one, with a triangle fan
// per polygon. The totals reached here must match those WriteTileData used to size the blob.
void WriteDetail(const TileWriteParams& p, const NavMeshTileSections& s)
{
    // The sections are const views into the blob being built, whose bytes are writable, so the
    // casts only restore write access.
    NavMeshDetailMesh* meshes = const_cast<NavMeshDetailMesh*>(s.detailMeshes);
    Vector3f* detailVertices = const_cast<Vector3f*>(s.detailVertices);
    NavMeshDetailTriangle* triangles = const_cast<NavMeshDetailTriangle*>(s.detailTriangles);
    const int nvp = p.maxVerticesPerPolygon;
    uint32_t vertexTotal = 0, triangleTotal = 0;
    for (int k = 0; k < p.polygonCount; ++k)
    {
        const uint32_t n = uint32_t(OwnVertexCount(p.polygons + size_t(k) * 2 * nvp, nvp));
        NavMeshDetailMesh& mesh = meshes[k];
        if (p.detailMeshes != nullptr)
        {
            const uint32_t* d = p.detailMeshes + size_t(k) * 4;
            // Recast lists a polygon's own corners first among its detail vertices. The blob
            // already has those, so only the rest is copied: a quad with seven detail vertices
            // contributes three, starting at entry d[0] + 4.
            const uint32_t extra = d[1] - n;
            mesh.vertexBase = vertexTotal;
            // The triangle base is kept as it is because all triangles are copied below as one
            // block in their original order.
            mesh.triangleBase = d[2];
            mesh.vertexCount = uint16_t(extra);
            mesh.triangleCount = uint16_t(d[3]);
            std::memcpy(static_cast<void*>(detailVertices + vertexTotal), p.detailVertices + size_t(d[0] + n) * 3,
                        sizeof(Vector3f) * extra);
            vertexTotal += extra;
            continue;
        }
        mesh.vertexBase = 0;
        mesh.triangleBase = triangleTotal;
        mesh.vertexCount = 0;
        mesh.triangleCount = uint16_t(n - 2);
        // Fans out from corner 0: a quad gives (0, 1, 2) and (0, 2, 3).
        for (uint32_t i = 2; i < n; ++i)
        {
            NavMeshDetailTriangle& t = triangles[triangleTotal++];
            t.vertices[0] = 0;
            t.vertices[1] = uint16_t(i - 1);
            t.vertices[2] = uint16_t(i);
            // Each triangle edge has two bits, set to 1 where it is an edge of the polygon. The
            // middle edge always is, the first only in the first triangle and the last only in the
            // final one. A quad gets 5 and 0x14, a lone triangle 0x15.
            t.edgeFlags = uint16_t(4 | (i == 2 ? 1 : 0) | (i == n - 1 ? 0x10 : 0));
        }
    }
    if (p.detailMeshes != nullptr && p.detailTriangleCount > 0)
        std::memcpy(triangles, p.detailTriangles, sizeof(NavMeshDetailTriangle) * size_t(p.detailTriangleCount));
}

} // namespace

namespace RuntimeNavMeshBuilder
{
bool WriteTileData(const TileWriteParams& p, DynamicArray<uint8_t>& out)
{
    const int nvp = p.maxVerticesPerPolygon;
    if (nvp >= 7 || nvp < 1 || p.vertexCount <= 0 || p.vertices == nullptr || p.polygonCount <= 0 ||
        p.polygons == nullptr)
        return false;
    // Vertex and polygon indices are 16 bits wide in the blob; wrapping them would corrupt the tile.
    if (uint32_t(p.vertexCount) >= kMaxTileVertices || p.polygonCount > kNavMeshMaxPolygons)
    {
        ErrorString(FormatString("RuntimeNavMeshBuilder. Tile (%d, %d) too large: %d vertices, %d polygons", p.tileX,
                                 p.tileY, p.vertexCount, p.polygonCount));
        return false;
    }
    // Summed in 64 bits so that large inputs don't overflow before the size is known. Vertices
    // count only those beyond the polygon's corners.
    int64_t detailVertices = 0, detailTriangles = 0;
    for (int k = 0; k < p.polygonCount; ++k)
    {
        const int n = OwnVertexCount(p.polygons + size_t(k) * 2 * nvp, nvp);
        if (p.detailMeshes != nullptr)
            detailVertices += int64_t(p.detailMeshes[size_t(k) * 4 + 1]) - n;
        else
            detailTriangles += std::max(n - 2, 0);
    }
    if (p.detailMeshes != nullptr)
        detailTriangles = p.detailTriangleCount;
    // The 32 extra bytes are two tree nodes per polygon. A tree over n polygons fills 2n - 1 of
    // them, so the last node stays zero.
    const int64_t perPolygon = p.buildBoundsTree ? 76 : 44;
    const int64_t size =
        72 + 12 * int64_t(p.vertexCount) + perPolygon * p.polygonCount + 12 * detailVertices + 8 * detailTriangles;
    if (!out.Resize(size_t(size)))
        return false;
    // Later steps rely on this: corner and neighbour slots past a polygon's vertex count are never
    // written and must read as 0.
    std::memset(out.Data(), 0, out.Size());

    NavMeshHeader header = {};
    header.magic = kNavMeshMagic;
    header.version = kNavMeshVersion;
    header.tileX = p.tileX;
    header.tileY = p.tileY;
    header.agentTypeId = p.agentTypeID;
    header.polygonCount = p.polygonCount;
    header.vertexCount = p.vertexCount;
    header.detailMeshCount = p.polygonCount;
    header.detailVertexCount = int32_t(detailVertices);
    header.detailTriangleCount = int32_t(detailTriangles);
    header.boundsNodeCount = p.buildBoundsTree ? 2 * p.polygonCount : 0;
    std::memcpy(header.boundsMin, p.boundsMin, sizeof(header.boundsMin));
    std::memcpy(header.boundsMax, p.boundsMax, sizeof(header.boundsMax));
    header.boundsQuantization = 1.0f / p.cellSize;
    // The header has to be in the blob before the next call, which gets nothing but the data
    // pointer and so depends on the counts stored there.
    std::memcpy(out.Data(), &header, sizeof(header));

    const NavMeshTileSections s = GetNavMeshTileSections(out.Data());
    Vector3f* vertices = const_cast<Vector3f*>(s.vertices);
    for (int i = 0; i < p.vertexCount; ++i)
    {
        const uint16_t* v = p.vertices + size_t(i) * 3;
        // Cells become world positions: x cell 10 with a cell size of 0.2 and a minimum of 5 gives
        // 7.
        vertices[i] = Vector3f(float(v[0]) * p.cellSize + p.boundsMin[0], float(v[1]) * p.cellHeight + p.boundsMin[1],
                               float(v[2]) * p.cellSize + p.boundsMin[2]);
    }
    NavMeshPolygon* polygons = const_cast<NavMeshPolygon*>(s.polygons);
    for (int k = 0; k < p.polygonCount; ++k)
    {
        const uint16_t* source = p.polygons + size_t(k) * 2 * nvp;
        const int n = OwnVertexCount(source, nvp);
        NavMeshPolygon& polygon = polygons[k];
        for (int j = 0; j < n; ++j)
        {
            polygon.vertices[j] = source[j];
            // The second half of a polygon's source row holds the neighbour codes, so edge j's
            // code lies nvp entries after corner j.
            polygon.neighbours[j] = BlobNeighbour(source[nvp + j]);
        }
        polygon.vertexCount = uint8_t(n);
        polygon.flags = p.polygonFlags != nullptr ? p.polygonFlags[k] : 0;
        polygon.area = p.polygonAreas != nullptr ? p.polygonAreas[k] : 0;
    }
    // Must run before the bounds tree, which reads the detail vertices written here.
    WriteDetail(p, s);
    if (p.buildBoundsTree)
        BuildBoundsTree(p, s, const_cast<NavMeshBoundsNode*>(s.boundsNodes));
    return true;
}

void WriteEmptyTile(DynamicArray<uint8_t>& out, int32_t tileX, int32_t tileY, int32_t agentTypeID)
{
    if (!out.Resize(sizeof(NavMeshHeader)))
        return;
    NavMeshHeader header = {};
    header.magic = kNavMeshMagic;
    header.version = kNavMeshVersion;
    header.tileX = tileX;
    header.tileY = tileY;
    header.agentTypeId = agentTypeID;
    std::memcpy(out.Data(), &header, sizeof(header));
}

bool FillTileWriteParams(int32_t agentTypeID, int32_t tileX, int32_t tileY, const rcPolyMesh* polyMesh,
                         const rcPolyMeshDetail* detailMesh, NavMeshTileData& tile)
{
    if (polyMesh == nullptr || detailMesh == nullptr)
        return false;
    // Recast keeps 16-bit flags: each polygon's flags are its area's bit,
    // made here. Detail triangles are bytes there: widened.
    std::vector<uint32_t> flags(size_t(std::max(polyMesh->npolys, 0)));
    // Area 3 gives flag 8. Areas of 32 and up get no flag, since shifting a 32-bit value that far
    // is undefined.
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = polyMesh->areas != nullptr && polyMesh->areas[i] < 32 ? 1u << polyMesh->areas[i] : 0;
    // This vector and the flags are locals that the parameters merely point at. That works because
    // WriteTileData copies what it needs before returning.
    std::vector<uint16_t> triangles(size_t(std::max(detailMesh->ntris, 0)) * 4);
    for (size_t i = 0; i < triangles.size(); ++i)
        triangles[i] = detailMesh->tris[i];
    TileWriteParams p;
    p.vertices = polyMesh->verts;
    p.vertexCount = polyMesh->nverts;
    p.polygons = polyMesh->polys;
    p.polygonFlags = flags.data();
    p.polygonAreas = polyMesh->areas;
    p.polygonCount = polyMesh->npolys;
    p.maxVerticesPerPolygon = polyMesh->nvp;
    // A detail mesh with fewer entries than there are polygons is ignored as a whole, and the
    // writer makes fans instead of reading past its end.
    p.detailMeshes = detailMesh->nmeshes >= polyMesh->npolys ? detailMesh->meshes : nullptr;
    p.detailVertices = detailMesh->verts;
    p.detailVertexCount = detailMesh->nverts;
    p.detailTriangles = triangles.data();
    p.detailTriangleCount = detailMesh->ntris;
    p.agentTypeID = agentTypeID;
    p.tileX = tileX;
    p.tileY = tileY;
    std::memcpy(p.boundsMin, polyMesh->bmin, sizeof(p.boundsMin));
    std::memcpy(p.boundsMax, polyMesh->bmax, sizeof(p.boundsMax));
    p.cellSize = polyMesh->cs;
    p.cellHeight = polyMesh->ch;
    p.buildBoundsTree = true;
    return WriteTileData(p, tile.m_MeshData);
}
} // namespace RuntimeNavMeshBuilder
