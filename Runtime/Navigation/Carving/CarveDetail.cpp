/*
 * Carries the height detail of the source surface over to carved polygons. A query walks one
 * source polygon's triangle tree and hands the triangles near a box to a collector in batches; the
 * collectors sample a height, clip triangles into a new mesh or gather clipped points. Snapping
 * uses the height collector to put carved vertices back on the surface. Building clips source
 * triangles to each carved polygon's edge planes and welds the results into records, which the
 * caller must release with the matching free function.
 */
#include "Runtime/Navigation/Carving/CarveDetail.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
float Dot2D(float ax, float az, float bx, float bz)
{
    return ax * bx + az * bz;
}

// Each triangle takes four entries, of which the first three are corners counted from the
// polygon's vertex base. Corner 2 of triangle 5 is entry 22.
const Vector3f& TriangleVertex(const TileSurface& surface, const SurfacePolygon& polygon, int32_t triangle, int k)
{
    return surface.vertices[size_t(polygon.vertexBase + surface.triangles[size_t(triangle) * 4 + size_t(k)])];
}

// Squared distance on x and z from point to the segment p q, with the height there.
float EdgeDistance(const Vector3f& point, const Vector3f& p, const Vector3f& q, float& height)
{
    const float dx = q.x - p.x, dz = q.z - p.z;
    const float lengthSq = dx * dx + dz * dz;
    // A segment without length on x and z has no direction to project onto, so its start point is
    // used.
    float t = lengthSq > 0.0f ? Dot2D(point.x - p.x, point.z - p.z, dx, dz) / lengthSq : 0.0f;
    // Keeps the nearest point on the segment: for one from x = 0 to 4 and a point at x = 6, t
    // drops from 1.5 to 1 and the squared distance is 4.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = p.x + t * dx - point.x, ez = p.z + t * dz - point.z;
    height = p.y + t * (q.y - p.y);
    return ex * ex + ez * ez;
}

// Solves for the point's weights on x and z, u for c and v for b, and blends the heights with
// them. The height is written only on success.
bool HeightOnTriangle(const Vector3f& point, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height)
{
    const float e0x = c.x - a.x, e0z = c.z - a.z;
    const float e1x = b.x - a.x, e1z = b.z - a.z;
    const float e2x = point.x - a.x, e2z = point.z - a.z;
    const float d00 = Dot2D(e0x, e0z, e0x, e0z), d01 = Dot2D(e0x, e0z, e1x, e1z), d02 = Dot2D(e0x, e0z, e2x, e2z);
    const float d11 = Dot2D(e1x, e1z, e1x, e1z), d12 = Dot2D(e1x, e1z, e2x, e2z);
    // Zero for a triangle that is a line or point seen from above. The weights then come out
    // infinite or NaN, the test below fails and the triangle counts as missed.
    const float denominator = d00 * d11 - d01 * d01;
    const float u = (d11 * d02 - d01 * d12) / denominator;
    const float v = (d00 * d12 - d01 * d02) / denominator;
    // The small margin lets a point on an edge shared by two triangles hit at least one of them
    // despite rounding.
    if (u >= -0.0001f && v >= -0.0001f && u + v <= 1.0001f)
    {
        height = a.y + u * (c.y - a.y) + v * (b.y - a.y);
        return true;
    }
    return false;
}

// working = the triangle's corners clipped to the planes.
void ClipTriangle(const TileSurface& surface, const SurfacePolygon& polygon, int32_t triangle,
                  const DynamicArray<Vector4f>& planes, DynamicArray<Vector3f>& working,
                  DynamicArray<Vector3f>& scratch)
{
    working.Resize(3);
    for (int k = 0; k < 3; ++k)
        working[size_t(k)] = TriangleVertex(surface, polygon, triangle, k);
    ClipConvexToPlanes(working, planes, scratch);
}

bool OverlapsXZ(const TriangleTreeNode& node, const Vector3f& boxMin, const Vector3f& boxMax)
{
    // Height is ignored, and boxes that merely touch count as overlapping.
    return !(node.bmin.x > boxMax.x || boxMin.x > node.bmax.x || node.bmin.z > boxMax.z || boxMin.z > node.bmax.z);
}
} // namespace

// Offers the collector each triangle whose tree box overlaps the query box, or all of them if the
// polygon has no tree. The batch array is reused between calls, so a collector must not keep the
// pointer. If nothing matches, the collector isn't called at all.
void QueryPolygonDetail(const SurfacePolygon& polygon, const TileSurface& surface, const Vector3f& boxMin,
                        const Vector3f& boxMax, DetailCollector& collector)
{
    int32_t batch[kDetailBatchSize];
    int count = 0;
    auto add = [&](int32_t triangle)
    {
        // Flushes before storing, so the array never overruns. What remains after the walk is sent
        // by the final call.
        if (count == kDetailBatchSize)
        {
            collector.Collect(surface, polygon, batch, count);
            count = 0;
        }
        batch[count++] = triangle;
    };
    if (polygon.treeNodeCount < 1)
    {
        for (int32_t t = 0; t < polygon.triangleCount; ++t)
            add(polygon.triangleBase + t);
    }
    else
    {
        const int32_t end = polygon.treeBase + polygon.treeNodeCount;
        for (int32_t i = polygon.treeBase; i < end;)
        {
            const TriangleTreeNode& node = surface.treeNodes[size_t(i)];
            const bool overlaps = OverlapsXZ(node, boxMin, boxMax);
            if (node.index >= 0)
            {
                if (overlaps)
                    add(polygon.triangleBase + node.index);
                ++i;
            }
            else
                i += overlaps ? 1 : -node.index;
        }
    }
    if (count > 0)
        collector.Collect(surface, polygon, batch, count);
}

// Keeps its best result across batches. A triangle containing the point beats any edge distance,
// and if several contain it, the last one seen sets the height.
void DetailHeightCollector::Collect(const TileSurface& surface, const SurfacePolygon& polygon, const int32_t* triangles,
                                    int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = TriangleVertex(surface, polygon, triangles[i], 0);
        const Vector3f& b = TriangleVertex(surface, polygon, triangles[i], 1);
        const Vector3f& c = TriangleVertex(surface, polygon, triangles[i], 2);
        float h = 0.0f;
        if (HeightOnTriangle(point, a, b, c, h))
        {
            height = h;
            bestDistance = 0.0f;
            continue;
        }
        // Once a triangle has contained the point, the distance is 0 and no edge can improve on
        // it, so only containment is still tested.
        if (!(bestDistance > 0.0f))
            continue;
        const Vector3f* ends[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
        float nearest = 0.0f, nearestHeight = 0.0f;
        for (int e = 0; e < 3; ++e)
        {
            float edgeHeight = 0.0f;
            const float d = EdgeDistance(point, *ends[e][0], *ends[e][1], edgeHeight);
            if (e == 0 || d < nearest)
                nearest = d, nearestHeight = edgeHeight;
        }
        if (nearest < bestDistance)
            bestDistance = nearest, height = nearestHeight;
    }
}

// Clips each triangle to the planes and splits what remains into a fan. Five corners give (0, 1,
// 2), (0, 2, 3) and (0, 3, 4).
void DetailClipCollector::Collect(const TileSurface& surface, const SurfacePolygon& polygon, const int32_t* triangles,
                                  int count)
{
    for (int i = 0; i < count; ++i)
    {
        ClipTriangle(surface, polygon, triangles[i], planes, working, scratch);
        const size_t n = working.Size();
        if (n <= 1)
            continue;
        const int32_t e = welder.FindOrAddVertex(working[0]);
        int32_t f = welder.FindOrAddVertex(working[1]);
        for (size_t k = 2; k < n; ++k)
        {
            const int32_t h = welder.FindOrAddVertex(working[k]);
            // Welding may map two nearby corners to one index, and such a triangle has no area.
            // The fan still moves on to the next corner afterwards.
            if (e != f && f != h && e != h)
            {
                result.indices.PushBack(uint16_t(e));
                result.indices.PushBack(uint16_t(f));
                result.indices.PushBack(uint16_t(h));
            }
            f = h;
        }
    }
}

void ClippedPointCollector::Collect(const TileSurface& surface, const SurfacePolygon& polygon, const int32_t* triangles,
                                    int count)
{
    for (int i = 0; i < count; ++i)
    {
        ClipTriangle(surface, polygon, triangles[i], planes, working, scratch);
        for (const Vector3f& p : working)
            welder.FindOrAddVertex(p);
        // Stays true once any triangle leaves something inside the planes, even a single touching
        // point.
        hit = hit || !working.Empty();
    }
}

void SnapCarvedVertexHeights(CarveMesh& mesh, const TileSurface& surface)
{
    // Source polygon per vertex, -1 for vertices that no carved polygon uses; those keep their
    // height. A vertex shared by several carved polygons takes the source of the last one.
    DynamicArray<int32_t> source(mesh.vertices.Size(), kMemTempAlloc);
    for (int32_t& s : source)
        s = -1;
    for (size_t p = 0; p < mesh.polygons.Size(); ++p)
    {
        const CarvePolygon& polygon = mesh.polygons[p];
        if (polygon.carved == 0)
            continue;
        for (int k = 0; k < polygon.vertCount; ++k)
            source[polygon.verts[k]] = mesh.sourcePolygons[p];
    }
    for (size_t v = 0; v < mesh.vertices.Size(); ++v)
    {
        if (source[v] == -1)
            continue;
        Vector3f& vertex = mesh.vertices[v];
        DetailHeightCollector collector(vertex);
        // The margin around the vertex makes the query include triangles whose boxes end right at
        // it. The box's y has no effect on the search.
        QueryPolygonDetail(surface.polygons[size_t(source[v])], surface, vertex - Vector3f(0.1f, 0.0f, 0.1f),
                           vertex + Vector3f(0.1f, 0.0f, 0.1f), collector);
        vertex.y = collector.height;
    }
}

void ComputeEdgePlanes(const DynamicArray<Vector3f>& points, DynamicArray<Vector4f>& planes)
{
    planes.Clear();
    const size_t n = points.Size();
    for (size_t k = 0; k < n; ++k)
    {
        const Vector3f& p = points[k];
        const Vector3f& q = points[(k + 1) % n];
        const float dx = q.x - p.x, dz = q.z - p.z;
        const float length = std::sqrt(dz * dz + dx * dx);
        Vector3f normal(0.0f, 0.0f, 0.0f);
        // The normal is horizontal and points out of the polygon for the winding used here: an
        // edge along +z gets -x, and the following one along +x gets +z. An edge too short to have
        // a direction keeps a zero normal, which puts every point at distance 0 and so clips
        // nothing, while planes and edges still match in number.
        if (length > 1e-5f)
            normal = Vector3f(-dz / length, 0.0f, dx / length);
        planes.PushBack(Vector4f(normal.x, normal.y, normal.z, -Dot(normal, p)));
    }
}

// Keeps the side where the distance is zero or less. Returns -1 if nothing lies beyond the plane,
// 1 if everything does, and 0 if the kept part was written to out, which is otherwise left alone.
// A polygon beyond the plane that just touches it returns 0 with only the touching points, so
// callers must handle one or two points.
int ClipConvexToPlane(const Vector4f& plane, const DynamicArray<Vector3f>& in, DynamicArray<Vector3f>& out)
{
    const size_t n = in.Size();
    // Up to 64 distances fit on the stack; larger polygons use the spill array, which must live as
    // long as the pointer to it.
    float d[64];
    DynamicArray<float> spill(kMemTempAlloc);
    float* distance = d;
    if (n > 64)
    {
        spill.Resize(n);
        distance = spill.Data();
    }
    float smallest = __builtin_huge_valf(), largest = -__builtin_huge_valf();
    for (size_t k = 0; k < n; ++k)
    {
        distance[k] = plane.x * in[k].x + plane.y * in[k].y + plane.z * in[k].z + plane.w;
        smallest = std::min(smallest, distance[k]);
        largest = std::max(largest, distance[k]);
    }
    // Also catches an empty input, whose largest distance is still negative infinity.
    if (largest <= 0.0f)
        return -1;
    if (smallest > 0.0f)
        return 1;
    out.Clear();
    for (size_t cur = 0, prev = n - 1; cur < n; prev = cur++)
    {
        if (distance[cur] < 0.0f && distance[prev] > 0.0f)
        {
            // Both branches weight the outer point by f and the inner one by 1 - f. An edge shared
            // by two triangles and walked in opposite directions thus gives the same crossing
            // point, which helps welding. Distances of 3 and -1 give f = 0.25.
            const float f = -distance[cur] / (distance[prev] - distance[cur]);
            out.PushBack(in[prev] * f + in[cur] * (1.0f - f));
        }
        else if (distance[cur] > 0.0f && distance[prev] < 0.0f)
        {
            const float f = -distance[prev] / (distance[cur] - distance[prev]);
            out.PushBack(in[cur] * f + in[prev] * (1.0f - f));
        }
        // Points exactly on the plane are kept here and create no crossing above, so they aren't
        // added twice.
        if (distance[cur] <= 0.0f)
            out.PushBack(in[cur]);
    }
    return 0;
}

void ClipConvexToPlanes(DynamicArray<Vector3f>& points, const DynamicArray<Vector4f>& planes,
                        DynamicArray<Vector3f>& scratch)
{
    for (const Vector4f& plane : planes)
    {
        if (points.Empty())
            return;
        const int r = ClipConvexToPlane(plane, points, scratch);
        if (r == 1)
        {
            points.Clear();
            return;
        }
        // The clipped result becomes the input for the next plane, and the old buffer is reused as
        // scratch.
        if (r == 0)
            points.Swap(scratch);
    }
}

void BuildCarvedDetailMeshes(std::vector<CarvedDetailMesh*>& slots, const CarveMesh& mesh, const TileSurface& surface,
                             const Vector3f& centre, float tolerance)
{
    // Slots run parallel to the mesh's polygons, and null means no separate detail mesh. Old
    // pointers are overwritten, so records from an earlier call must be freed first.
    slots.assign(mesh.polygons.Size(), nullptr);
    DynamicArray<Vector3f> points(kMemTempAlloc);
    DynamicArray<Vector4f> planes(kMemTempAlloc);
    points.Reserve(8), planes.Reserve(8);
    DetailVertexWelder welder(tolerance);
    for (size_t i = 0; i < mesh.polygons.Size(); ++i)
    {
        const CarvePolygon& polygon = mesh.polygons[i];
        const SurfacePolygon& source = surface.polygons[size_t(mesh.sourcePolygons[i])];
        if (polygon.carved == 0 || polygon.vertCount == source.vertexCount)
            continue;
        mesh.GetPolygonVertices(i, points);
        ComputeEdgePlanes(points, planes);
        Vector3f boxMin = points[0], boxMax = points[0];
        for (const Vector3f& p : points)
        {
            boxMin = Vector3f(std::min(boxMin.x, p.x), std::min(boxMin.y, p.y), std::min(boxMin.z, p.z));
            boxMax = Vector3f(std::max(boxMax.x, p.x), std::max(boxMax.y, p.y), std::max(boxMax.z, p.z));
        }
        // Widened so that triangles just touching the polygon's border are still found within the
        // weld tolerance.
        boxMin.x -= 2.0f * tolerance, boxMin.z -= 2.0f * tolerance;
        boxMax.x += 2.0f * tolerance, boxMax.z += 2.0f * tolerance;
        void* memory = LabelAlloc(sizeof(CarvedDetailMesh), 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        CarvedDetailMesh* record = new (memory) CarvedDetailMesh;
        record->polygon = int32_t(i);
        slots[i] = record;
        // Makes the welder start over on this record's vertex array, so indices are local to the
        // record and nothing is shared between polygons.
        welder.Reset(&record->vertices);
        DetailClipCollector collector(*record, planes, welder);
        QueryPolygonDetail(source, surface, boxMin, boxMax, collector);
        for (Vector3f& v : record->vertices)
            v = v + centre;
    }
}

void FreeCarvedDetailMeshes(std::vector<CarvedDetailMesh*>& slots)
{
    for (CarvedDetailMesh*& record : slots)
    {
        if (record == nullptr)
            continue;
        // The records were built with placement new in labelled memory, so the destructor is
        // called by hand and the memory returned under the same label. Clearing the slot makes a
        // second call harmless.
        record->~CarvedDetailMesh();
        LabelFree(record, kMemTempAlloc);
        record = nullptr;
    }
}
