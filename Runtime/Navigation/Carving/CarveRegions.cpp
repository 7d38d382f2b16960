/*
 * Finds which polygons of a tile one obstacle's hull reaches and turns the overlap into cutting
 * planes. CollectCarveRegions filters polygons by their bounds, lets GroupCandidates split them
 * into connected groups, then clips each group's detail surface against the hull and wraps the
 * points it gathers in one convex outline. Hull, query box and surface must share the same centred
 * tile coordinates. The last two functions are separate helpers for triangles and for pieces of
 * carved polygons.
 */
#include "Runtime/Navigation/Carving/CarveRegions.h"

#include "Runtime/Navigation/Carving/CarveDetail.h"

MinMaxAABB GetSurfacePolygonBounds(const TileSurface& surface, int32_t polygon)
{
    const SurfacePolygon& entry = surface.polygons[size_t(polygon)];
    MinMaxAABB bounds;
    for (int32_t v = 0; v < entry.vertexCount; ++v)
        bounds.Encapsulate(surface.vertices[size_t(entry.vertexBase + v)]);
    return bounds;
}

namespace
{
// Connected groups of the candidates (mark 1), adjacency inside the tile only.
void GroupCandidates(std::vector<CarveRegion>& regions, DynamicArray<uint8_t>& marks, const TileDataView& tile)
{
    // Flood fill with an explicit stack: mark 1 is a candidate not yet reached, 2 one already
    // taken. Marking on push rather than on pop keeps a polygon with several neighbours in the
    // group from entering the region twice.
    DynamicArray<int32_t> stack(kMemTempAlloc);
    for (size_t i = 0; i < marks.Size(); ++i)
    {
        if (marks[i] != 1)
            continue;
        marks[i] = 2;
        stack.PushBack(int32_t(i));
        CarveRegion& region = regions.emplace_back();
        while (!stack.Empty())
        {
            const int32_t p = stack.Back();
            stack.PopBack();
            region.polygons.PushBack(p);
            const NavMeshPolygon& polygon = tile.polygons[p];
            for (int k = 0; k < polygon.vertexCount; ++k)
            {
                const uint16_t link = polygon.neighbours[k];
                if (link == 0 || (link & kPortalFlag) != 0)
                    continue;
                // Links are stored one above the polygon index, as 0 means no neighbour: link 5 is
                // polygon 4.
                const size_t n = size_t(link - 1);
                if (n < marks.Size() && marks[n] == 1)
                {
                    marks[n] = 2;
                    stack.PushBack(int32_t(n));
                }
            }
        }
    }
}
} // namespace

bool CollectCarveRegions(std::vector<CarveRegion>& regions, const CarveHull& hull, const MinMaxAABB& queryBox,
                         const TileSurface& surface, const TileDataView& tile)
{
    const int32_t polygonCount = tile.header->polygonCount;
    DynamicArray<uint8_t> marks(size_t(polygonCount), kMemTempAlloc);
    size_t candidates = 0;
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        marks[size_t(i)] = GetSurfacePolygonBounds(surface, i).Overlaps(queryBox) ? 1 : 0;
        candidates += marks[size_t(i)];
    }
    // At worst each candidate forms a region of its own, so this room is enough for
    // GroupCandidates.
    regions.reserve(regions.size() + candidates);
    const size_t first = regions.size();
    GroupCandidates(regions, marks, tile);
    if (regions.size() == first)
        return false;

    DynamicArray<Vector3f> points(kMemTempAlloc);
    DetailVertexWelder welder(0.01f, &points);
    DynamicArray<Vector2f> flat(kMemTempAlloc), cut(kMemTempAlloc);
    for (size_t r = first; r < regions.size(); ++r)
    {
        CarveRegion& region = regions[r];
        points.Clear();
        welder.Reset(&points);
        ClippedPointCollector collector(hull, welder);
        for (size_t k = 0; k < region.polygons.Size();)
        {
            collector.hit = false;
            QueryPolygonDetail(surface.polygons[size_t(region.polygons[k])], surface, queryBox.m_Min, queryBox.m_Max,
                               collector);
            // EraseSwapBack moves the last polygon into slot k, so k stays put and that one is
            // tested next.
            if (collector.hit)
                ++k;
            else
                region.polygons.EraseSwapBack(k);
        }
        cut.Clear();
        if (!region.polygons.Empty() && !points.Empty())
        {
            flat.Clear();
            for (const Vector3f& p : points)
                flat.PushBack(Vector2f(p.x, p.z));
            ComputeConvexHull2D(cut, flat);
            SimplifyPolygon(cut, 0.01f);
        }
        // Fewer than three corners enclose no area. The region then stays in the list without
        // polygons, so a true result does not promise a cut.
        if (cut.Size() > 2)
            AppendEdgePlanes2D(region.planes, cut);
        else
            region.polygons.Clear();
    }
    return true;
}

bool IsCollinear3(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f n = Cross(b - a, c - a);
    return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
}

void MergeCarvedPieces(const CarveMesh&, CarvePieces& pieces)
{
    CarvePiece merged(kMemTempAlloc);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        CarvePiece current = pieces[i];
        // Walking j downwards keeps the indices valid: erasing piece j only shifts pieces that
        // were already tried against this one.
        for (size_t j = pieces.size() - 1; j > i; --j)
        {
            if (MergeConvexPolygons(merged, current.Data(), int(current.Size()), pieces[j].Data(),
                                    int(pieces[j].Size())))
            {
                current.Swap(merged);
                pieces.erase(pieces.begin() + std::ptrdiff_t(j));
            }
        }
        pieces[i].Swap(current);
    }
}
