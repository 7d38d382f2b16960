/*
 * Turns a baked tile blob into a walkable surface that carving can work on. ParseTileData checks
 * the blob and fills a view of pointers into it, so the blob must outlive the view;
 * BuildTileSurface then copies what it needs and must be given a view that parsed, since it reads
 * the header at once. Polygons with more than six triangles also get a bounding box tree, built in
 * a work array and appended to the one array the whole tile shares.
 */
#include "Runtime/Navigation/Carving/TileSurface.h"

#include <algorithm>

namespace
{
// The index is the triangle's number within its polygon; it travels with the box, because sorting
// reorders the items.
struct TreeItem
{
    Vector3f bmin;
    Vector3f bmax;
    int32_t index;
};

Vector3f MinOf(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector3f MaxOf(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// Needs at least one item in begin..end. The node is added before its children, which gives the
// depth-first order, and it is reached again by its number n, as adding children can move the
// array.
void SubdivideTriangleTree(DynamicArray<TriangleTreeNode>& nodes, TreeItem* items, int32_t begin, int32_t end)
{
    const int32_t n = int32_t(nodes.Size());
    TriangleTreeNode node;
    node.bmin = items[begin].bmin;
    node.bmax = items[begin].bmax;
    for (int32_t i = begin + 1; i < end; ++i)
    {
        node.bmin = MinOf(node.bmin, items[i].bmin);
        node.bmax = MaxOf(node.bmax, items[i].bmax);
    }
    node.index = 0;
    nodes.PushBack(node);
    if (end - begin < 2)
    {
        nodes[size_t(n)].index = items[begin].index;
        return;
    }
    // Picks the longest side of the box, with ties going to the earlier axis. For an extent of (4,
    // 1, 6), x beats y and then z beats x.
    const Vector3f extent = node.bmax - node.bmin;
    int axis = extent.y > extent.x ? 1 : 0;
    if (extent.z > (axis == 1 ? extent.y : extent.x))
        axis = 2;
    auto centreOn = [axis](const TreeItem& item)
    {
        const float lo = axis == 0 ? item.bmin.x : axis == 1 ? item.bmin.y : item.bmin.z;
        const float hi = axis == 0 ? item.bmax.x : axis == 1 ? item.bmax.y : item.bmax.z;
        return (lo + hi) * 0.5f;
    };
    std::sort(items + begin, items + end,
              [&](const TreeItem& a, const TreeItem& b) { return centreOn(a) < centreOn(b); });
    // Splitting by count and not by position leaves neither half empty, so the recursion ends even
    // when the centres coincide.
    const int32_t mid = begin + (end - begin) / 2;
    SubdivideTriangleTree(nodes, items, begin, mid);
    SubdivideTriangleTree(nodes, items, mid, end);
    // Minus the number of descendants: seven triangles make 13 nodes, so the root gets 0 - 13 + 1
    // = -12. A reader can skip a subtree by going on at n - index + 1. An inner node has at least
    // two descendants, so its index can't be mistaken for leaf 0.
    nodes[size_t(n)].index = n - int32_t(nodes.Size()) + 1;
}
} // namespace

bool ParseTileData(const uint8_t* blob, int32_t size, TileDataView& view)
{
    view = TileDataView();
    // The exact size and every index checked as the mesh checks a tile it
    // adds, so that nothing below reads outside the blob.
    if (size < 0 || NavStatusFailed(CheckNavMeshDataHeader(blob, size_t(size))) ||
        NavStatusFailed(CheckNavMeshDataIndices(blob)))
        return false;
    const auto* header = reinterpret_cast<const NavMeshHeader*>(blob);
    const NavMeshTileSections sections = GetNavMeshTileSections(blob);
    view.header = header;
    view.vertices = sections.vertices;
    view.polygons = sections.polygons;
    view.detailMeshes = sections.detailMeshes;
    view.detailVertices = sections.detailVertices;
    view.detailTriangles = sections.detailTriangles;
    view.boundsNodes = header->boundsNodeCount != 0 ? sections.boundsNodes : nullptr;
    return true;
}

// Expects an empty surface, since the vertices are appended and the bases count from the array's
// present size.
void BuildTileSurface(TileSurface& surface, const TileDataView& tile, const Vector3f& centre)
{
    const NavMeshHeader& header = *tile.header;
    // A starting size and not a limit: vertices shared by polygons are copied into each block. Two
    // quads over 6 vertices with one detail vertex each reserve 8 and store 10.
    surface.vertices.Reserve(size_t(header.vertexCount) + size_t(header.detailVertexCount));
    surface.triangles.Resize(size_t(header.detailTriangleCount) * 4);
    surface.polygons.Resize(size_t(header.polygonCount));
    int32_t treeTotal = 0, largest = 0;
    for (int32_t p = 0; p < header.polygonCount; ++p)
    {
        const NavMeshPolygon& polygon = tile.polygons[p];
        const NavMeshDetailMesh& detail = tile.detailMeshes[p];
        SurfacePolygon& entry = surface.polygons[size_t(p)];
        entry = {int32_t(surface.vertices.Size()),
                 polygon.vertexCount + detail.vertexCount,
                 int32_t(detail.triangleBase),
                 detail.triangleCount,
                 0,
                 0};
        for (int v = 0; v < polygon.vertexCount; ++v)
            surface.vertices.PushBack(tile.vertices[polygon.vertices[v]] - centre);
        for (uint32_t j = 0; j < detail.vertexCount; ++j)
            surface.vertices.PushBack(tile.detailVertices[detail.vertexBase + j] - centre);
        // Triangles keep their position from the blob, so triangleBase serves both arrays. Their
        // corners count within the polygon's own block and need no shifting.
        for (uint32_t t = detail.triangleBase; t < detail.triangleBase + detail.triangleCount; ++t)
        {
            const NavMeshDetailTriangle& triangle = tile.detailTriangles[t];
            uint16_t* out = &surface.triangles[size_t(t) * 4];
            out[0] = triangle.vertices[0], out[1] = triangle.vertices[1], out[2] = triangle.vertices[2];
            out[3] = triangle.edgeFlags;
        }
        if (entry.triangleCount > 6)
        {
            treeTotal += entry.triangleCount;
            largest = std::max(largest, entry.triangleCount);
        }
    }
    if (treeTotal == 0)
        return;
    // A tree over n triangles has 2n - 1 nodes, so twice the total is enough for all the trees.
    surface.treeNodes.Reserve(size_t(treeTotal) * 2);
    DynamicArray<TriangleTreeNode> work(kMemTempAlloc);
    work.Reserve(size_t(largest));
    for (SurfacePolygon& entry : surface.polygons)
    {
        if (entry.triangleCount <= 6)
            continue;
        BuildPolygonTriangleTree(&surface.vertices[size_t(entry.vertexBase)], work,
                                 &surface.triangles[size_t(entry.triangleBase) * 4], entry.triangleCount);
        // Taken before the append, while the size is still the start of this tree. The nodes can
        // be copied as they are, because their indices are relative to the polygon or the subtree.
        entry.treeBase = int32_t(surface.treeNodes.Size());
        entry.treeNodeCount = int32_t(work.Size());
        surface.treeNodes.Append(work.Data(), work.Size());
    }
}

// Triangles are read in steps of four numbers, the fourth being the edge flags. A count of 0
// leaves the node array empty.
bool BuildPolygonTriangleTree(const Vector3f* blockVertices, DynamicArray<TriangleTreeNode>& nodes,
                              const uint16_t* triangles, int32_t count)
{
    nodes.ClearDealloc();
    DynamicArray<TreeItem> items(size_t(count), kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint16_t* t = triangles + size_t(i) * 4;
        TreeItem& item = items[size_t(i)];
        item.bmin = item.bmax = blockVertices[t[0]];
        for (int k = 1; k < 3; ++k)
        {
            item.bmin = MinOf(item.bmin, blockVertices[t[k]]);
            item.bmax = MaxOf(item.bmax, blockVertices[t[k]]);
        }
        item.index = i;
    }
    if (count > 0)
        SubdivideTriangleTree(nodes, items.Data(), 0, count);
    return true;
}
