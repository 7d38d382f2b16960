#pragma once

// The editable polygon mesh of one tile while obstacles are cut out of it:
// a copy of the baked polygons in tile space (the tile centre subtracted),
// a spatial hash that welds vertices, plane and convex-volume clipping with
// edge tags, the merge of two convex polygons and the clean-up steps that
// run before the tile is written again. One mesh belongs to one job.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

struct CarveRegion;
struct TileDataView;

constexpr int kCarvePolygonVertices = 6;
// Tag of an edge made along clipping plane p: kCutEdgeTag | p.
constexpr uint8_t kCutEdgeTag = 0x80;

// Twice the signed area of a, b, c on x and z; positive for a clockwise turn
// seen from above (the winding of tile polygons).
inline float Area2D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
}

// A spatial hash over a vertex array owned by its user. Cells are ten times
// the weld distance, so a search visits at most two cells per axis.
template <int BucketCount> class VertexWelder
{
    static_assert((BucketCount & (BucketCount - 1)) == 0, "the bucket count is a power of two");

public:
    explicit VertexWelder(float weldTolerance, DynamicArray<Vector3f>* vertexArray = nullptr)
        : tolerance(weldTolerance), vertices(vertexArray)
    {
        Reset(vertexArray);
    }

    // Empty buckets and chains over another (or the same) vertex array.
    void Reset(DynamicArray<Vector3f>* vertexArray)
    {
        vertices = vertexArray;
        next.Clear();
        for (int32_t& head : buckets)
            head = -1;
    }

    int32_t AddVertex(const Vector3f& p)
    {
        const uint32_t b = Bucket(Cell(p.x), Cell(p.y), Cell(p.z));
        const int32_t index = int32_t(vertices->Size());
        vertices->PushBack(p);
        next.PushBack(buckets[b]);
        buckets[b] = index;
        return index;
    }

    int32_t FindOrAddVertex(const Vector3f& p)
    {
        const int32_t x0 = Cell(p.x - tolerance), x1 = Cell(p.x + tolerance);
        const int32_t y0 = Cell(p.y - tolerance), y1 = Cell(p.y + tolerance);
        const int32_t z0 = Cell(p.z - tolerance), z1 = Cell(p.z + tolerance);
        float best = tolerance * tolerance;
        int32_t found = -1;
        for (int32_t iz = z0; iz <= z1; ++iz)
            for (int32_t iy = y0; iy <= y1; ++iy)
                for (int32_t ix = x0; ix <= x1; ++ix)
                    for (int32_t v = buckets[Bucket(ix, iy, iz)]; v != -1; v = next[size_t(v)])
                    {
                        const float d = SqrMagnitude((*vertices)[size_t(v)] - p);
                        if (d < best)
                            best = d, found = v;
                    }
        return found != -1 ? found : AddVertex(p);
    }

    int32_t Cell(float value) const
    {
        // Below zero the cell is trunc(c - 0.99999994) taken without rounding
        // to float, so that exactly -1 cell stays in cell -1.
        float c = value / (tolerance * 10.0f);
        // Tile data is outside data: far, infinite or not-a-number positions
        // land in the outermost cells instead of overflowing the conversion.
        c = !(c > -1e9f) ? -1e9f : !(c < 1e9f) ? 1e9f : c;
        return c >= 0.0f ? int32_t(c) : int32_t(double(c) - double(0.99999994f));
    }

    static uint32_t Bucket(int32_t ix, int32_t iy, int32_t iz)
    {
        const uint32_t h = uint32_t(ix) * 0x8DA6B343u - uint32_t(iz) * 0x34E54CE1u - uint32_t(iy) * 0x27E9C7BFu;
        return h & uint32_t(BucketCount - 1);
    }

    float tolerance;
    DynamicArray<Vector3f>* vertices;
    DynamicArray<int32_t> next{kMemTempAlloc};
    int32_t buckets[BucketCount];
};

// A convex piece of a cut polygon, in the winding of its polygon.
using CarvePiece = DynamicArray<Vector3f>;
using CarvePieces = std::vector<CarvePiece>;

using MeshVertexWelder = VertexWelder<2048>;
using DetailVertexWelder = VertexWelder<64>;

struct CarvePolygon
{
    uint16_t neighbours[kCarvePolygonVertices]; // 0 none, else polygon + 1
    uint16_t verts[kCarvePolygonVertices];
    uint8_t vertCount;
    uint8_t carved; // 1 when made by carving
};

class CarveMesh
{
public:
    explicit CarveMesh(float tolerance) : welder(tolerance, &vertices), weldTolerance(tolerance) {}
    CarveMesh(const CarveMesh&) = delete;
    CarveMesh& operator=(const CarveMesh&) = delete;

    void AddPolygon(const uint16_t* indices, int count, int32_t source);
    void GetPolygonVertices(size_t polygon, DynamicArray<Vector3f>& out) const;
    // Cuts every listed polygon by its regions; true when one was cut.
    bool CarveRegions(const std::vector<CarveRegion>& regions);
    // The part of outline outside the clipped polygon inside, as triangles.
    void CutPolygonByRegion(CarvePieces& pieces, const DynamicArray<Vector3f>& outline,
                            const DynamicArray<Vector3f>& inside, const DynamicArray<uint8_t>& tags,
                            const CarveRegion& region) const;
    // The polygon at slot i removed: the last one moves into it.
    void RemovePolygonSwapBack(size_t i);

    DynamicArray<CarvePolygon> polygons{kMemTempAlloc};
    DynamicArray<Vector3f> vertices{kMemTempAlloc};
    DynamicArray<int32_t> sourcePolygons{kMemTempAlloc};
    MeshVertexWelder welder;
    float weldTolerance;
    // Set when a vertex index no longer fits the tile's 16 bits.
    bool overflowed = false;
};

void LoadTileIntoCarveMesh(CarveMesh& mesh, const TileDataView& tile, const Vector3f& centre);

// -1 entirely inside (unchanged), 1 entirely outside, 0 clipped into scratch
// (tags rewritten). Distances below the tolerance count as on the plane.
int ClipPolygonToPlane(const Vector4f& plane, const DynamicArray<Vector3f>& poly, DynamicArray<Vector3f>& scratch,
                       float tolerance, DynamicArray<uint8_t>& tags, int planeIndex);
// Keeps the part of poly inside every plane; tags[k] names the input edge
// (or kCutEdgeTag | plane) the edge ending at vertex k lies on.
void ClipPolygonToHull(const CarveMesh& mesh, DynamicArray<Vector3f>& poly, const DynamicArray<Vector4f>& planes,
                       DynamicArray<Vector3f>& scratch, DynamicArray<uint8_t>& tags);
// The union of two convex polygons sharing an edge, when it is convex with
// at most six vertices.
bool MergeConvexPolygons(DynamicArray<Vector3f>& out, const Vector3f* a, int na, const Vector3f* b, int nb);
void RemoveDegeneratePolygons(CarveMesh& mesh);
void RemoveRepeatedVertices(CarveMesh& mesh);
void CompactVertices(CarveMesh& mesh);
void BuildPolygonAdjacency(CarveMesh& mesh);
