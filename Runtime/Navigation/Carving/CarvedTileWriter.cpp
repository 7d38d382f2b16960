/*
 * Turns a carved mesh into a tile blob in the baked format. WriteCarvedTile first counts the
 * detail data and checks the format's limits, then sizes and allocates the blob, and finally fills
 * its sections. Vertices go in before border edges are marked, since the marking reads them back
 * with the centre added. Counting and writing of detail sort polygons into the same three cases:
 * carved with a detail mesh, carved without one, and untouched; the two must stay in step or the
 * blob's size no longer matches its content.
 */
#include "Runtime/Navigation/Carving/CarvedTileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
// Totals are 64-bit so that FitsTileFormat can compare them with INT32_MAX before they are
// narrowed into the header.
struct DetailCounts
{
    int64_t vertices = 0;
    int64_t triangles = 0;
};

DetailCounts CountCarvedDetail(const CarveMesh& mesh, const TileDataView& tile,
                               const std::vector<CarvedDetailMesh*>& details)
{
    DetailCounts counts;
    for (size_t p = 0; p < mesh.polygons.Size(); ++p)
    {
        const CarvePolygon& polygon = mesh.polygons[p];
        if (polygon.carved != 0 && details[p] != nullptr)
        {
            counts.triangles += int64_t(details[p]->indices.Size() / 3);
            counts.vertices += int64_t(details[p]->vertices.Size());
        }
        else if (polygon.carved != 0)
            counts.triangles += polygon.vertCount - 2;
        else
        {
            const NavMeshDetailMesh& baked = tile.detailMeshes[mesh.sourcePolygons[p]];
            counts.triangles += baked.triangleCount;
            counts.vertices += baked.vertexCount;
        }
    }
    return counts;
}

bool Near(float a, float b)
{
    return std::fabs(a - b) < 0.01f;
}

// Marks unlinked edges on the tile's border so that they can connect to the next tile. Position
// alone is not enough: the edge must also run the right way for its side, as when going round the
// tile clockwise seen from above. With x from 0 to 10, an edge from (10, 6) to (10, 2) in x and z
// has dz = -4 and gets 0x8000; the reverse direction stays 0. Edges with a neighbour are left
// alone.
void MarkBorderPortals(int32_t count, NavMeshPolygon* polygons, const Vector3f* vertices, const NavMeshHeader& baked)
{
    for (int32_t i = 0; i < count; ++i)
    {
        NavMeshPolygon& polygon = polygons[i];
        for (int k = 0; k < polygon.vertexCount; ++k)
        {
            if (polygon.neighbours[k] != 0)
                continue;
            const Vector3f& a = vertices[polygon.vertices[k]];
            const Vector3f& b = vertices[polygon.vertices[(k + 1) % polygon.vertexCount]];
            const float dx = b.x - a.x, dz = b.z - a.z;
            uint16_t value = 0;
            if (dz < 0.0f && Near(a.x, baked.boundsMax[0]) && Near(b.x, baked.boundsMax[0]))
                value = 0x8000;
            else if (dx > 0.0f && Near(a.z, baked.boundsMax[2]) && Near(b.z, baked.boundsMax[2]))
                value = 0x8002;
            else if (dz > 0.0f && Near(a.x, baked.boundsMin[0]) && Near(b.x, baked.boundsMin[0]))
                value = 0x8004;
            else if (dx < 0.0f && Near(a.z, baked.boundsMin[2]) && Near(b.z, baked.boundsMin[2]))
                value = 0x8006;
            polygon.neighbours[k] = value;
        }
    }
}

// A carved polygon without detail: the fan of its own vertices.
uint32_t WriteFanDetailMesh(uint32_t triangleBase, NavMeshDetailMesh& out, int vertexCount,
                            NavMeshDetailTriangle* triangles)
{
    // No detail vertices of its own: indices below the polygon's vertex count refer to the
    // polygon's corners.
    out = {0, triangleBase, 0, uint16_t(vertexCount - 2)};
    for (int j = 2; j < vertexCount; ++j)
    {
        NavMeshDetailTriangle& t = triangles[triangleBase + uint32_t(j - 2)];
        t.vertices[0] = 0, t.vertices[1] = uint16_t(j - 1), t.vertices[2] = uint16_t(j);
        // Bits 1, 4 and 16 flag the triangle's first, second and third edge as lying on the
        // outline. The second always does, the first only in the first triangle, the third only in
        // the last. Five corners give 5, 4 and 20; a lone triangle gives 21.
        t.edgeFlags = uint16_t(4 | (j == 2 ? 1 : 0) | (j == vertexCount - 1 ? 16 : 0));
    }
    return triangleBase + uint32_t(vertexCount - 2);
}

void WriteCarvedDetailMeshes(NavMeshDetailMesh* detailMeshes, Vector3f* detailVertices,
                             NavMeshDetailTriangle* detailTriangles, const CarveMesh& mesh, const TileDataView& tile,
                             const Vector3f& centre, const std::vector<CarvedDetailMesh*>& details)
{
    uint32_t vb = 0, tb = 0;
    DynamicArray<uint32_t> mask(kMemTempAlloc);
    for (size_t i = 0; i < mesh.polygons.Size(); ++i)
    {
        const CarvePolygon& p = mesh.polygons[i];
        const CarvedDetailMesh* d = details[i];
        if (p.carved != 0 && d != nullptr)
        {
            Vector3f outline[kCarvePolygonVertices];
            // Detail vertices are stored below without an offset, so the outline gets the centre
            // added to be comparable with them.
            for (int k = 0; k < p.vertCount; ++k)
                outline[k] = mesh.vertices[p.verts[k]] + centre;
            const uint32_t triangleCount = uint32_t(d->indices.Size() / 3);
            detailMeshes[i] = {vb, tb, uint16_t(d->vertices.Size()), uint16_t(triangleCount)};
            mask.Resize(d->vertices.Size());
            for (size_t v = 0; v < d->vertices.Size(); ++v)
            {
                detailVertices[vb + v] = d->vertices[v];
                // Remembers which outline edges each detail vertex touches. Below, a triangle edge
                // counts as outline when both its ends share a bit: masks 3 and 2 share bit 1,
                // masks 1 and 2 share none.
                mask[v] = EdgesTouchingPoint(d->vertices[v], outline, p.vertCount);
            }
            for (uint32_t t = 0; t < triangleCount; ++t)
            {
                const uint16_t* index = &d->indices[size_t(t) * 3];
                NavMeshDetailTriangle& out = detailTriangles[tb + t];
                // The polygon's corners take the first index values, so detail vertices follow
                // them: with 4 corners, detail vertex 2 is stored as 6.
                for (int k = 0; k < 3; ++k)
                    out.vertices[k] = uint16_t(p.vertCount + index[k]);
                out.edgeFlags = uint16_t(((mask[index[0]] & mask[index[1]]) != 0 ? 1 : 0) |
                                         ((mask[index[1]] & mask[index[2]]) != 0 ? 4 : 0) |
                                         ((mask[index[2]] & mask[index[0]]) != 0 ? 16 : 0));
            }
            vb += uint32_t(d->vertices.Size());
            tb += triangleCount;
        }
        else if (p.carved != 0)
            tb = WriteFanDetailMesh(tb, detailMeshes[i], p.vertCount, detailTriangles);
        else
        {
            // Baked triangles can be copied as they are because their indices are relative to the
            // polygon; only the bases change. This relies on an unchanged vertex count, which
            // CarveTile ensures by marking polygons with a different count as carved.
            const NavMeshDetailMesh& b = tile.detailMeshes[mesh.sourcePolygons[i]];
            detailMeshes[i] = {vb, tb, b.vertexCount, b.triangleCount};
            std::memcpy(detailVertices + vb, tile.detailVertices + b.vertexBase, sizeof(Vector3f) * b.vertexCount);
            std::memcpy(detailTriangles + tb, tile.detailTriangles + b.triangleBase,
                        sizeof(NavMeshDetailTriangle) * b.triangleCount);
            vb += b.vertexCount;
            tb += b.triangleCount;
        }
    }
}

bool FitsTileFormat(const CarveMesh& mesh, const std::vector<CarvedDetailMesh*>& details, const DetailCounts& counts)
{
    if (mesh.overflowed || mesh.vertices.Size() > 0xFFFF || mesh.polygons.Size() > size_t(kNavMeshMaxPolygons))
        return false;
    if (counts.vertices > INT32_MAX || counts.triangles > INT32_MAX)
        return false;
    // Stored indices are 16-bit and shifted by the polygon's corner count, so room for the largest
    // polygon is added before the comparison.
    for (const CarvedDetailMesh* d : details)
        if (d != nullptr && (d->vertices.Size() + kCarvePolygonVertices > 0xFFFF || d->indices.Size() / 3 > 0xFFFF))
            return false;
    return true;
}
} // namespace

// Running out of memory yields null here, which WriteCarvedTile passes on as a failed write. The
// blob has to be freed under the same label, kMemAI.
uint8_t* AllocateCarvedTile(size_t size)
{
    return static_cast<uint8_t*>(
        LabelAlloc(size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

uint32_t EdgesTouchingPoint(const Vector3f& point, const Vector3f* outline, int count)
{
    // Measures the distance on x and z to the closest point of each edge; 1e-4 is 0.01 squared. A
    // zero-length edge is treated as its start point, which avoids dividing by zero. A corner
    // touches two edges: on the square (0,0), (0,1), (1,1), (1,0), the point (0,1) returns 3. One
    // bit per edge limits the outline to 32 edges.
    uint32_t bits = 0;
    for (int j = 0; j < count; ++j)
    {
        const Vector3f& a = outline[j];
        const Vector3f& b = outline[(j + 1) % count];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float lengthSq = dx * dx + dz * dz;
        float t = lengthSq > 0.0f ? ((point.x - a.x) * dx + (point.z - a.z) * dz) / lengthSq : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = a.x + t * dx - point.x, ez = a.z + t * dz - point.z;
        if (ex * ex + ez * ez < 1e-4f)
            bits |= 1u << j;
    }
    return bits;
}

uint8_t* WriteCarvedTile(const Vector3f& centre, const CarveMesh& mesh, int32_t& outSize,
                         const std::vector<CarvedDetailMesh*>& details, const TileDataView& tile,
                         CarvedTileAllocator allocate)
{
    outSize = 0;
    const DetailCounts counts = CountCarvedDetail(mesh, tile, details);
    if (!FitsTileFormat(mesh, details, counts))
        return nullptr;
    // Fields not overwritten here, such as the bounds, carry over from the baked tile. The counts
    // must be set before the size is computed from them.
    NavMeshHeader header = *tile.header;
    header.polygonCount = int32_t(mesh.polygons.Size());
    header.vertexCount = int32_t(mesh.vertices.Size());
    header.detailMeshCount = header.polygonCount;
    header.detailVertexCount = int32_t(counts.vertices);
    header.detailTriangleCount = int32_t(counts.triangles);
    header.boundsNodeCount = 0;
    const int64_t size = ComputeNavMeshDataSize(header);
    if (size > INT32_MAX)
        return nullptr;
    uint8_t* blob = allocate(size_t(size));
    if (blob == nullptr)
        return nullptr;
    std::memset(blob, 0, size_t(size));
    // The header has to be in the blob before the sections are looked up, since only the blob is
    // passed to that call.
    std::memcpy(blob, &header, sizeof header);
    const NavMeshTileSections sections = GetNavMeshTileSections(blob);
    auto* vertices = const_cast<Vector3f*>(sections.vertices);
    auto* polygons = const_cast<NavMeshPolygon*>(sections.polygons);
    for (size_t v = 0; v < mesh.vertices.Size(); ++v)
        vertices[v] = mesh.vertices[v] + centre;
    for (size_t i = 0; i < mesh.polygons.Size(); ++i)
    {
        const CarvePolygon& from = mesh.polygons[i];
        const uint8_t area = tile.polygons[mesh.sourcePolygons[i]].area;
        NavMeshPolygon& to = polygons[i];
        std::memcpy(to.vertices, from.verts, sizeof to.vertices);
        std::memcpy(to.neighbours, from.neighbours, sizeof to.neighbours);
        // One flag bit per area: area 5 gives 32. Areas from 32 up get no flag, as the shift would
        // exceed the 32-bit range.
        to.flags = area < 32 ? 1u << area : 0u;
        to.vertexCount = from.vertCount;
        to.area = area;
    }
    MarkBorderPortals(header.polygonCount, polygons, vertices, *tile.header);
    WriteCarvedDetailMeshes(const_cast<NavMeshDetailMesh*>(sections.detailMeshes),
                            const_cast<Vector3f*>(sections.detailVertices),
                            const_cast<NavMeshDetailTriangle*>(sections.detailTriangles), mesh, tile, centre, details);
    outSize = int32_t(size);
    return blob;
}
