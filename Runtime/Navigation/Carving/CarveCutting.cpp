// Cutting the tile's polygons by the carve regions: each cut polygon is
// replaced by triangles covering its part outside the cut, merged back into
// convex polygons of at most six vertices.
#include <algorithm>

#include "Runtime/Navigation/Carving/CarveMesh.h"
#include "Runtime/Navigation/Carving/CarveRegions.h"

namespace
{
// Triangles without area are dropped here, so callers can pass degenerate corners without checking
// them first.
void AppendTriangle(CarvePieces& pieces, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    if (IsCollinear3(a, b, c))
        return;
    CarvePiece& piece = pieces.emplace_back(kMemTempAlloc);
    piece.Reserve(3);
    piece.PushBack(a), piece.PushBack(b), piece.PushBack(c);
}

bool RegionLists(const CarveRegion& region, int32_t source)
{
    return std::find(region.polygons.begin(), region.polygons.end(), source) != region.polygons.end();
}
} // namespace

// Covers the outline minus the cut part with triangles. Inside is the outline clipped to the
// region, and each of its vertices has a tag: either the outline corner it coincides with, or,
// with kCutEdgeTag set, the region plane that made the edge ending at it. The first pass puts one
// triangle on each cut edge, the second fills the wedges left around the inside corners.
void CarveMesh::CutPolygonByRegion(CarvePieces& pieces, const DynamicArray<Vector3f>& outline,
                                   const DynamicArray<Vector3f>& inside, const DynamicArray<uint8_t>& tags,
                                   const CarveRegion& region) const
{
    pieces.clear();
    const int n = int(outline.Size());
    const int m = int(inside.Size());
    // Marks outline corners that belong to the cut part or that a fan has already reached. The
    // walks below stop at them, which prevents overlapping triangles.
    DynamicArray<uint8_t> covered(size_t(n), kMemTempAlloc);
    for (uint8_t& c : covered)
        c = 0;
    for (int k = 0; k < m; ++k)
        if (tags[size_t(k)] < kCutEdgeTag && tags[size_t(k)] < n)
            covered[tags[size_t(k)]] = 1;
    // Wraps in both directions, which the backward walk needs: with n = 4, -1 becomes 3.
    auto at = [n](int i) { return size_t(((i % n) + n) % n); };
    // The cut is a single point, so the outline is fanned around it. If that point is corner 2 of
    // a quad, edge 1-2 is skipped as covered and edge 2-3 is dropped as collinear, leaving two
    // triangles.
    if (m == 1)
    {
        for (int first = 0; first < n; ++first)
        {
            const int e = int(at(first + 1));
            if (covered[size_t(e)] == 0)
                AppendTriangle(pieces, inside[0], outline[size_t(first)], outline[size_t(e)]);
        }
        return;
    }
    // For inside corner k, far is the outline corner chosen for the edge arriving at k and farPrev
    // the one for the edge leaving it. -1 means that edge got no triangle.
    DynamicArray<int32_t> far(size_t(m), kMemTempAlloc), farPrev(size_t(m), kMemTempAlloc);
    for (int k = 0; k < m; ++k)
        far[size_t(k)] = farPrev[size_t(k)] = -1;
    for (int k = 0; k < m; ++k)
    {
        const uint8_t tag = tags[size_t(k)];
        if ((tag & kCutEdgeTag) == 0 || size_t(tag & 0x7F) >= region.planes.Size())
            continue;
        const Vector4f& plane = region.planes[tag & 0x7F];
        int best = -1;
        // Starting at the weld tolerance means a cut edge running along the outline gets no
        // sliver: some corner must lie farther outside the plane than that.
        float bestDistance = weldTolerance;
        for (int e = 0; e < n; ++e)
        {
            const Vector3f& p = outline[size_t(e)];
            const float d = plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
            if (d > bestDistance)
                bestDistance = d, best = e;
        }
        if (best < 0)
            continue;
        const int prev = k == 0 ? m - 1 : k - 1;
        far[size_t(k)] = best;
        farPrev[size_t(prev)] = best;
        // The edge is taken from k back to its predecessor because the triangle lies on its outer
        // side. This keeps the outline's winding.
        AppendTriangle(pieces, inside[size_t(k)], inside[size_t(prev)], outline[size_t(best)]);
    }
    for (int k = 0; k < m; ++k)
    {
        const Vector3f& c = inside[size_t(k)];
        // Walks forward from the arriving edge's corner to the leaving edge's. With far 1 and
        // farPrev 3 it adds (c, 1, 2) and (c, 2, 3). Each step marks a corner, so the walk ends
        // even when farPrev is -1.
        if (far[size_t(k)] != -1)
            for (int j = far[size_t(k)]; j != farPrev[size_t(k)];)
            {
                const int j2 = int(at(j + 1));
                if (covered[size_t(j2)] != 0 || IsCollinear3(c, outline[size_t(j)], outline[size_t(j2)]))
                    break;
                AppendTriangle(pieces, c, outline[size_t(j)], outline[size_t(j2)]);
                covered[size_t(j2)] = 1;
                j = j2;
            }
        // Fills from the other end what the forward walk left, for example after it stopped at a
        // collinear corner or had no start. If the forward walk got all the way, farPrev is
        // already marked and nothing is added.
        if (farPrev[size_t(k)] != -1)
            for (int j = farPrev[size_t(k)]; j != far[size_t(k)];)
            {
                const int j2 = int(at(j - 1));
                if (covered[size_t(j)] != 0 || IsCollinear3(c, outline[size_t(j2)], outline[size_t(j)]))
                    break;
                AppendTriangle(pieces, c, outline[size_t(j2)], outline[size_t(j)]);
                covered[size_t(j)] = 1;
                j = j2;
            }
    }
}

bool CarveMesh::CarveRegions(const std::vector<CarveRegion>& regions)
{
    bool result = false;
    DynamicArray<Vector3f> inside(kMemTempAlloc), outline(kMemTempAlloc), scratch(kMemTempAlloc);
    DynamicArray<uint8_t> tags(kMemTempAlloc);
    CarvePieces pieces;
    pieces.reserve(12);
    for (const CarveRegion& region : regions)
    {
        // The count is fixed before cutting, so pieces appended during this pass aren't cut again
        // by the same region. Later regions do visit them, because they carry the same source
        // polygon.
        const size_t n = polygons.Size();
        size_t removed = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const int32_t source = sourcePolygons[i];
            if (!RegionLists(region, source))
                continue;
            GetPolygonVertices(i, inside);
            ClipPolygonToHull(*this, inside, region.planes, scratch, tags);
            if (inside.Empty())
                continue;
            result = true;
            // Fetched again because clipping has replaced the contents of inside.
            GetPolygonVertices(i, outline);
            CutPolygonByRegion(pieces, outline, inside, tags, region);
            MergeCarvedPieces(*this, pieces);
            // Moves a polygon from the front into the freed slot, so one erase at the end removes
            // all cut ones. Cutting 1 and 3 out of 0, 1, 2, 3 leaves 2, 0 and then the new pieces.
            // Polygon order is therefore not kept.
            polygons[i] = polygons[removed];
            sourcePolygons[i] = sourcePolygons[removed];
            ++removed;
            for (const CarvePiece& piece : pieces)
            {
                uint16_t indices[kCarvePolygonVertices];
                for (size_t k = 0; k < piece.Size(); ++k)
                {
                    const int32_t index = welder.FindOrAddVertex(piece[k]);
                    // Stays set once any index exceeds 16 bits, since the cast below would turn
                    // 65536 into 0.
                    overflowed = overflowed || index > 0xFFFF;
                    indices[k] = uint16_t(index);
                }
                AddPolygon(indices, int(piece.Size()), source);
                polygons.Back().carved = 1;
            }
        }
        polygons.Erase(0, removed);
        sourcePolygons.Erase(0, removed);
    }
    return result;
}
