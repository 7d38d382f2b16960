#pragma once

// Heights and detail meshes of carved polygons, from the baked detail
// triangles of the polygon each came from: a box query over one polygon's
// triangle tree hands triangles in batches to a collector.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Navigation/Carving/CarveMesh.h"
#include "Runtime/Navigation/Carving/TileSurface.h"

constexpr int kDetailBatchSize = 32;

class DetailCollector
{
public:
    virtual void Collect(const TileSurface& surface, const SurfacePolygon& polygon, const int32_t* triangles,
                         int count) = 0;

protected:
    ~DetailCollector() = default;
};

// The height of one point on the detail surface: of the last triangle that
// holds it, else of the nearest triangle edge met.
class DetailHeightCollector final : public DetailCollector
{
public:
    DetailHeightCollector(const Vector3f& p) : point(p), height(p.y) {}
    void Collect(const TileSurface& surface, const SurfacePolygon& polygon, const int32_t* triangles,
                 int count) override;

    Vector3f point;
    float height;
    float bestDistance = 3.4028235e38f;
};

// One carved polygon's detail mesh; vertices in tile coordinates once built.
struct CarvedDetailMesh
{
    int32_t polygon;
    DynamicArray<Vector3f> vertices{kMemTempAlloc};
    DynamicArray<uint16_t> indices{kMemTempAlloc}; // three per triangle
};

// The source triangles clipped to a carved polygon's prism, welded.
class DetailClipCollector final : public DetailCollector
{
public:
    DetailClipCollector(CarvedDetailMesh& r, const DynamicArray<Vector4f>& p, DetailVertexWelder& w)
        : result(r), planes(p), welder(w)
    {
        working.Reserve(32), scratch.Reserve(32);
    }
    void Collect(const TileSurface& surface, const SurfacePolygon& polygon, const int32_t* triangles,
                 int count) override;

    CarvedDetailMesh& result;
    const DynamicArray<Vector4f>& planes;
    DetailVertexWelder& welder;
    DynamicArray<Vector3f> working{kMemTempAlloc};
    DynamicArray<Vector3f> scratch{kMemTempAlloc};
};

// Every corner of the detail triangles clipped to a convex volume, welded.
class ClippedPointCollector final : public DetailCollector
{
public:
    ClippedPointCollector(const DynamicArray<Vector4f>& p, DetailVertexWelder& w) : planes(p), welder(w)
    {
        working.Reserve(32), scratch.Reserve(32);
    }
    void Collect(const TileSurface& surface, const SurfacePolygon& polygon, const int32_t* triangles,
                 int count) override;

    const DynamicArray<Vector4f>& planes;
    DetailVertexWelder& welder;
    DynamicArray<Vector3f> working{kMemTempAlloc};
    DynamicArray<Vector3f> scratch{kMemTempAlloc};
    bool hit = false;
};

// Triangles whose tree boxes meet the box on x and z (all of them without a tree).
void QueryPolygonDetail(const SurfacePolygon& polygon, const TileSurface& surface, const Vector3f& boxMin,
                        const Vector3f& boxMax, DetailCollector& collector);
void SnapCarvedVertexHeights(CarveMesh& mesh, const TileSurface& surface);
// slots gets one entry per mesh polygon (null where none was built).
void BuildCarvedDetailMeshes(std::vector<CarvedDetailMesh*>& slots, const CarveMesh& mesh, const TileSurface& surface,
                             const Vector3f& centre, float tolerance);
void FreeCarvedDetailMeshes(std::vector<CarvedDetailMesh*>& slots);

// Vertical planes of a clockwise polygon's edges, normals outward.
void ComputeEdgePlanes(const DynamicArray<Vector3f>& points, DynamicArray<Vector4f>& planes);
// -1 all inside (unchanged), 1 all outside, 0 clipped into out.
int ClipConvexToPlane(const Vector4f& plane, const DynamicArray<Vector3f>& in, DynamicArray<Vector3f>& out);
void ClipConvexToPlanes(DynamicArray<Vector3f>& points, const DynamicArray<Vector4f>& planes,
                        DynamicArray<Vector3f>& scratch);
