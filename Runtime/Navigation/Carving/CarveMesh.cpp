/*
 * Holds the steps that take a tile's polygons through carving: loading, clipping, merging and
 * clean-up. Clipping and merging work on plain point lists, while the clean-up rewrites the mesh's
 * index lists in place. Degenerate polygons go first, as their removal can leave repeated indices
 * in others; then repeated vertices are dropped, vertices are renumbered, and adjacency is built
 * last, because it stores polygon numbers and edge slots that the earlier steps change. The
 * polygon and source arrays run in parallel and must change together.
 */
#include "Runtime/Navigation/Carving/CarveMesh.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Navigation/Carving/TileSurface.h"

void CarveMesh::AddPolygon(const uint16_t* indices, int count, int32_t source)
{
    CarvePolygon polygon;
    // Zero means no neighbour and not carved, and unused vertex slots stay 0. The count must not
    // exceed kCarvePolygonVertices.
    std::memset(&polygon, 0, sizeof polygon);
    for (int k = 0; k < count; ++k)
        polygon.verts[k] = indices[k];
    polygon.vertCount = uint8_t(count);
    polygons.PushBack(polygon);
    sourcePolygons.PushBack(source);
}

void CarveMesh::GetPolygonVertices(size_t polygon, DynamicArray<Vector3f>& out) const
{
    const CarvePolygon& p = polygons[polygon];
    out.Resize(p.vertCount);
    for (int k = 0; k < p.vertCount; ++k)
        out[size_t(k)] = vertices[p.verts[k]];
}

void CarveMesh::RemovePolygonSwapBack(size_t i)
{
    // Slot i now holds a different polygon, so a loop that removes must look at i again before
    // moving on.
    polygons[i] = polygons.Back();
    sourcePolygons[i] = sourcePolygons.Back();
    polygons.PopBack();
    sourcePolygons.PopBack();
}

void LoadTileIntoCarveMesh(CarveMesh& mesh, const TileDataView& tile, const Vector3f& centre)
{
    const NavMeshHeader& header = *tile.header;
    mesh.polygons.Reserve(size_t(header.polygonCount));
    mesh.sourcePolygons.Reserve(size_t(header.polygonCount));
    mesh.vertices.Reserve(size_t(header.vertexCount));
    // Vertices are added without welding, so in an empty mesh each keeps its tile index and the
    // polygons' indices can be copied unchanged.
    for (int32_t v = 0; v < header.vertexCount; ++v)
        mesh.welder.AddVertex(tile.vertices[v] - centre);
    for (int32_t p = 0; p < header.polygonCount; ++p)
        mesh.AddPolygon(tile.polygons[p].vertices, tile.polygons[p].vertexCount, p);
}

int ClipPolygonToPlane(const Vector4f& plane, const DynamicArray<Vector3f>& poly, DynamicArray<Vector3f>& scratch,
                       float tolerance, DynamicArray<uint8_t>& tags, int planeIndex)
{
    const size_t n = poly.Size();
    DynamicArray<float> d(n, kMemTempAlloc);
    float smallest = __builtin_huge_valf(), largest = -__builtin_huge_valf();
    for (size_t k = 0; k < n; ++k)
    {
        float distance = plane.x * poly[k].x + plane.y * poly[k].y + plane.z * poly[k].z + plane.w;
        // Snapping near distances to 0 keeps a vertex almost on the plane from producing a second
        // one right beside it.
        if (std::fabs(distance) < tolerance)
            distance = 0.0f;
        d[k] = distance;
        smallest = std::min(smallest, distance);
        largest = std::max(largest, distance);
    }
    // An empty polygon also ends here, since largest is still minus infinity.
    if (largest < 0.0f)
        return -1;
    if (smallest > 0.0f)
        return 1;
    // A lone vertex that gets this far lies on the plane and counts as inside; it has no edge to
    // cut.
    if (n == 1)
        return -1;
    // The plane index must stay below 128, or it would run into the tag bit and name another
    // plane.
    const uint8_t cutTag = uint8_t(kCutEdgeTag | planeIndex);
    DynamicArray<uint8_t> newTags(kMemTempAlloc);
    newTags.Reserve(n + 1);
    scratch.Clear();
    for (size_t cur = 0, prev = n - 1; cur < n; prev = cur++)
    {
        if (d[cur] < 0.0f && d[prev] > 0.0f)
        {
            // Both crossings weigh from the inside vertex towards the outside one, so two polygons
            // that walk a shared edge in opposite directions compute the same point. Distances -1
            // inside and 3 outside give f = 0.25.
            const float f = -d[cur] / (d[prev] - d[cur]);
            scratch.PushBack(poly[prev] * f + poly[cur] * (1.0f - f));
            // On the way in, the edge ending at the new point runs along the plane, hence the cut
            // tag. On the way out, the new point still ends a piece of the old edge and keeps that
            // edge's tag.
            newTags.PushBack(cutTag);
        }
        else if (d[cur] > 0.0f && d[prev] < 0.0f)
        {
            const float f = -d[prev] / (d[cur] - d[prev]);
            scratch.PushBack(poly[cur] * f + poly[prev] * (1.0f - f));
            newTags.PushBack(tags[cur]);
        }
        if (d[cur] <= 0.0f)
        {
            scratch.PushBack(poly[cur]);
            // A vertex on the plane after an outside one ends the cut edge itself, as no crossing
            // point was added for it.
            newTags.PushBack(d[prev] > 0.0f && d[cur] == 0.0f ? cutTag : tags[cur]);
        }
    }
    tags.Swap(newTags);
    return 0;
}

void ClipPolygonToHull(const CarveMesh& mesh, DynamicArray<Vector3f>& poly, const DynamicArray<Vector4f>& planes,
                       DynamicArray<Vector3f>& scratch, DynamicArray<uint8_t>& tags)
{
    tags.Resize(poly.Size());
    for (size_t k = 0; k < poly.Size(); ++k)
        tags[k] = uint8_t(k);
    for (size_t i = 0; i < planes.Size(); ++i)
    {
        const int r = ClipPolygonToPlane(planes[i], poly, scratch, mesh.weldTolerance, tags, int(i));
        if (r == 1)
        {
            poly.Clear();
            tags.Clear();
            return;
        }
        // Only a result of 0 has filled scratch; after -1 it holds stale points and poly must stay
        // as it is.
        if (r == 0)
            poly.Swap(scratch);
    }
}

namespace
{
bool SamePoint(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

int Wrap(int i, int n)
{
    // The remainder of a negative number is negative in C++, so n is added: Wrap(-1, 6) gives 5.
    return ((i % n) + n) % n;
}
} // namespace

bool MergeConvexPolygons(DynamicArray<Vector3f>& out, const Vector3f* a, int na, const Vector3f* b, int nb)
{
    out.Clear();
    // The two ends of the shared edge are counted once each, so two quads give 4 + 4 - 2 = 6 and
    // just fit.
    if (na < 3 || nb < 3 || na + nb - 2 > kCarvePolygonVertices)
        return false;
    int ei = -1, ej = -1;
    for (int i = 0; i < na && ei < 0; ++i)
        for (int j = 0; j < nb; ++j)
            if (SamePoint(a[i], b[Wrap(j + 1, nb)]) && SamePoint(a[Wrap(i + 1, na)], b[j]))
            {
                ei = i, ej = j;
                break;
            }
    if (ei < 0)
        return false;
    // Only the corners at the two ends of the shared edge change, so they are tested first. The
    // negated comparison also rejects a not-a-number area.
    if (!(Area2D(a[Wrap(ei - 1, na)], a[ei], b[Wrap(ej + 2, nb)]) > 0.0f) ||
        !(Area2D(a[Wrap(ei + 1, na)], a[Wrap(ei + 2, na)], b[Wrap(ej - 1, nb)]) > 0.0f))
        return false;
    // Each polygon leaves out one end of the shared edge: a skips a[ei], which b supplies as b[ej
    // + 1], and b skips b[ej], already present as a[ei + 1].
    for (int k = 1; k < na; ++k)
        out.PushBack(a[Wrap(ei + k, na)]);
    for (int k = 1; k < nb; ++k)
        out.PushBack(b[Wrap(ej + k, nb)]);
    const int n = int(out.Size());
    for (int k = 0; k < n; ++k)
        if (!(Area2D(out[size_t(Wrap(k - 1, n))], out[size_t(k)], out[size_t(Wrap(k + 1, n))]) > 0.01f))
            return false;
    return true;
}

namespace
{
bool IsDegenerate(const CarveMesh& mesh, const CarvePolygon& polygon)
{
    const int n = polygon.vertCount;
    if (n < 3)
        return true;
    const Vector3f& v0 = mesh.vertices[polygon.verts[0]];
    float sum = 0.0f, m = 0.0f;
    for (int k = 2; k < n; ++k)
        sum += Area2D(v0, mesh.vertices[polygon.verts[k - 1]], mesh.vertices[polygon.verts[k]]);
    for (int k = 1; k < n; ++k)
        m = std::max(m, SqrMagnitude(mesh.vertices[polygon.verts[k]] - v0));
    const float t = mesh.weldTolerance * 0.01f;
    // Twice the area over the longest reach from v0 is roughly a width, compared here in squares
    // to avoid a root. With a weld tolerance of 0.01, a sliver 10 long is degenerate up to a width
    // of 0.0001. A sum of 0 or less catches reversed and upright polygons.
    return sum <= 0.0f || sum * sum <= t * t * m;
}

// Welds the ends of the polygon's short edges in every polygon of the mesh,
// then removes the polygon.
void CollapsePolygon(CarveMesh& mesh, size_t k)
{
    // A copy, because the welding below rewrites this polygon's indices in the mesh as well.
    const CarvePolygon polygon = mesh.polygons[k];
    int count = polygon.vertCount;
    uint16_t indices[kCarvePolygonVertices];
    float lengths[kCarvePolygonVertices];
    for (int j = 0; j < count; ++j)
    {
        indices[j] = polygon.verts[j];
        lengths[j] = SqrMagnitude(mesh.vertices[polygon.verts[(j + 1) % count]] - mesh.vertices[polygon.verts[j]]);
    }
    const float limit = mesh.weldTolerance * mesh.weldTolerance;
    while (count > 2)
    {
        int j = 0;
        for (int e = 1; e < count; ++e)
            if (lengths[e] < lengths[j])
                j = e;
        if (lengths[j] > limit)
            break;
        const uint16_t from = indices[j], to = indices[(j + 1) % count];
        // Replacing the index everywhere keeps neighbours joined without a crack. It can leave the
        // same index twice in a row in them, which RemoveRepeatedVertices strips.
        if (from != to)
            for (CarvePolygon& other : mesh.polygons)
                for (int v = 0; v < other.vertCount; ++v)
                    if (other.verts[v] == from)
                        other.verts[v] = to;
        for (int e = j; e + 1 < count; ++e)
            indices[e] = indices[e + 1], lengths[e] = lengths[e + 1];
        --count;
    }
    mesh.RemovePolygonSwapBack(k);
}
} // namespace

void RemoveDegeneratePolygons(CarveMesh& mesh)
{
    for (size_t k = 0; k < mesh.polygons.Size();)
    {
        if (IsDegenerate(mesh, mesh.polygons[k]))
            CollapsePolygon(mesh, k);
        else
            ++k;
    }
}

void RemoveRepeatedVertices(CarveMesh& mesh)
{
    for (size_t p = 0; p < mesh.polygons.Size();)
    {
        CarvePolygon& polygon = mesh.polygons[p];
        for (int k = 0; k < polygon.vertCount && polygon.vertCount > 1;)
        {
            const int next = (k + 1) % polygon.vertCount;
            if (polygon.verts[k] != polygon.verts[next])
            {
                ++k;
                continue;
            }
            // k stays put, so runs collapse fully: 5, 5, 5, 7, 9 becomes 5, 7, 9. For the last
            // vertex next is 0, and the first one is dropped instead. The neighbours array is not
            // shifted along.
            for (int j = next; j + 1 < polygon.vertCount; ++j)
                polygon.verts[j] = polygon.verts[j + 1];
            polygon.verts[--polygon.vertCount] = 0;
        }
        if (polygon.vertCount < 3)
            mesh.RemovePolygonSwapBack(p);
        else
            ++p;
    }
}

void CompactVertices(CarveMesh& mesh)
{
    DynamicArray<int32_t> remap(mesh.vertices.Size(), kMemTempAlloc);
    for (int32_t& r : remap)
        r = -1;
    DynamicArray<Vector3f> compacted(kMemTempAlloc);
    compacted.Reserve(mesh.vertices.Size());
    for (CarvePolygon& polygon : mesh.polygons)
        for (int k = 0; k < polygon.vertCount; ++k)
        {
            int32_t& r = remap[polygon.verts[k]];
            // New numbers follow first use, so a polygon 4, 2, 7 at the start becomes 0, 1, 2, and
            // vertices no polygon uses disappear.
            if (r == -1)
            {
                r = int32_t(compacted.Size());
                compacted.PushBack(mesh.vertices[polygon.verts[k]]);
            }
            polygon.verts[k] = uint16_t(r);
        }
    // The welder's chains still hold the old numbers, so no vertex may be welded through it after
    // this.
    mesh.vertices.Swap(compacted);
}

void BuildPolygonAdjacency(CarveMesh& mesh)
{
    struct Edge
    {
        uint16_t vertexA, vertexB, polyA, polyB, edgeA, edgeB;
    };
    // This value marks an unmatched edge, so polygon numbers must stay below 0xFFFF.
    constexpr uint16_t kNone = 0xFFFF;
    DynamicArray<Edge> edges(kMemTempAlloc);
    edges.Reserve(mesh.polygons.Size() * kCarvePolygonVertices);
    // Chains by first vertex; int32 links, as a full tile holds more edges than 16 bits count.
    DynamicArray<int32_t> head(mesh.vertices.Size(), kMemTempAlloc);
    for (int32_t& h : head)
        h = -1;
    DynamicArray<int32_t> next(kMemTempAlloc);
    next.Reserve(mesh.polygons.Size() * kCarvePolygonVertices);
    for (size_t p = 0; p < mesh.polygons.Size(); ++p)
    {
        const CarvePolygon& polygon = mesh.polygons[p];
        for (int e = 0; e < polygon.vertCount; ++e)
        {
            const uint16_t a = polygon.verts[e], b = polygon.verts[(e + 1) % polygon.vertCount];
            // With consistent winding a shared edge rises in one polygon and falls in the other.
            // This pass records the rising side, and the next looks up the falling side under the
            // same lower vertex.
            if (a < b)
            {
                edges.PushBack({a, b, uint16_t(p), kNone, uint16_t(e), kNone});
                next.PushBack(head[a]);
                head[a] = int32_t(edges.Size() - 1);
            }
        }
    }
    for (size_t p = 0; p < mesh.polygons.Size(); ++p)
    {
        const CarvePolygon& polygon = mesh.polygons[p];
        for (int e = 0; e < polygon.vertCount; ++e)
        {
            const uint16_t a = polygon.verts[e], b = polygon.verts[(e + 1) % polygon.vertCount];
            if (b >= a)
                continue;
            for (int32_t i = head[b]; i != -1; i = next[size_t(i)])
                if (edges[size_t(i)].vertexA == b && edges[size_t(i)].vertexB == a)
                {
                    edges[size_t(i)].polyB = uint16_t(p);
                    edges[size_t(i)].edgeB = uint16_t(e);
                    break;
                }
        }
    }
    for (const Edge& edge : edges)
    {
        // An edge without a partner keeps the 0 set by AddPolygon.
        if (edge.polyB == kNone)
            continue;
        // Stored one higher because 0 means none: polygons 0 and 3 sharing an edge store 4 and 1.
        mesh.polygons[edge.polyA].neighbours[edge.edgeA] = uint16_t(edge.polyB + 1);
        mesh.polygons[edge.polyB].neighbours[edge.edgeB] = uint16_t(edge.polyA + 1);
    }
}
