// Links between neighbouring tiles of one surface. Portal edges are joined
// where their height profiles along the border, which follow the detail
// surface, come within one cell size of each other.
#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"

namespace
{
// Sizes the stack buffers of both the source and the target profile, and is the maximum passed to
// GetEdgeProfile; these uses must stay in step.
constexpr int kMaxProfilePoints = 16;
// Interior points only; the two edge ends bring the working array to 64.
constexpr int kMaxDetailProfilePoints = 62;
// The most links one edge can get into one target tile per call, as it sizes the interval and
// reference buffers.
constexpr int kMaxConnections = 4;

// The coordinate along the border: z for sides 0 and 4, x for 2 and 6.
bool AlongZ(int side)
{
    return (side & 7) == 0 || (side & 7) == 4;
}

// (u, y) pairs in ascending u.
int ToProfile2D(const Vector3f* points, int count, int side, float* out)
{
    // Writes two floats per point, so out must hold twice count.
    const bool alongZ = AlongZ(side);
    // The direction is judged from the end points alone. An edge running from x = 8 to x = 2 is
    // read backwards, giving 2 to 8, so that profiles of edges with opposite winding can be
    // compared.
    const bool forward = (alongZ ? points[count - 1].z : points[count - 1].x) > (alongZ ? points[0].z : points[0].x);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = points[forward ? i : count - 1 - i];
        out[i * 2] = alongZ ? p.z : p.x;
        out[i * 2 + 1] = p.y;
    }
    return count;
}

// A profile point with its position along the edge, 0 at the first vertex and 1 at the second.
struct ProfilePoint
{
    float t;
    Vector3f point;
};
} // namespace

// Compares every segment of one profile with every segment of the other, and succeeds at the first
// shared stretch where the heights cross or come within the threshold. Both profiles must be in
// ascending u, as ToProfile2D leaves them.
bool ProfilesOverlap(const float* a, int countA, const float* b, int countB, float eps, float threshold)
{
    const float limit = threshold * threshold;
    for (int i = 0; i + 1 < countA; ++i)
    {
        const float a0 = a[i * 2], ay0 = a[i * 2 + 1], a1 = a[i * 2 + 2], ay1 = a[i * 2 + 3];
        for (int j = 0; j + 1 < countB; ++j)
        {
            const float b0 = b[j * 2], by0 = b[j * 2 + 1], b1 = b[j * 2 + 2], by1 = b[j * 2 + 3];
            // Pulling both ends in by eps keeps profiles that merely meet at a corner apart: 0 to
            // 2 and 2 to 4 with eps 0.01 give lo 2.01 and hi 1.99. With a positive eps, a pair
            // that passes has segments at least 2 eps long, so the height divisions below are
            // never by zero.
            const float lo = std::max(a0 + eps, b0 + eps), hi = std::min(a1 - eps, b1 - eps);
            if (!(lo <= hi))
                continue;
            auto heightA = [&](float u) { return ay0 + (ay1 - ay0) * (u - a0) / (a1 - a0); };
            auto heightB = [&](float u) { return by0 + (by1 - by0) * (u - b0) / (b1 - b0); };
            // Both heights are linear, so their difference is too, and its two ends decide.
            // Differences of 3 and -2 cross somewhere between; 3 and 1 with a threshold of 0.5
            // never come close enough.
            const float d0 = heightA(lo) - heightB(lo), d1 = heightA(hi) - heightB(hi);
            if ((d0 < 0.0f) != (d1 < 0.0f) || d0 * d0 <= limit || d1 * d1 <= limit)
                return true;
        }
    }
    return false;
}

// Builds the edge's height profile from its two vertices and the detail vertices lying on it, in
// order from the first vertex to the second. On failure outCount is 0. The profile is thinned to
// maximum points, but both ends are always kept.
uint32_t TiledNavMesh::GetEdgeProfile(const NavMeshTile* tile, int polygonIndex, int edgeIndex, Vector3f* out,
                                      int& outCount, int maximum) const
{
    outCount = 0;
    const NavMeshPolygon& polygon = tile->polygons[polygonIndex];
    const NavMeshDetailMesh& detail = tile->detailMeshes[polygonIndex];
    const Vector3f va = tile->vertices[polygon.vertices[edgeIndex]];
    const Vector3f vb = tile->vertices[polygon.vertices[(edgeIndex + 1) % polygon.vertexCount]];
    if (maximum < 2)
        return kStatusFailure | kStatusBufferTooSmall;

    ProfilePoint points[kMaxDetailProfilePoints + 2];
    int count = 0;
    points[count++] = {0.0f, va};
    if (detail.vertexCount > 0)
    {
        const float dx = vb.x - va.x, dz = vb.z - va.z;
        const float length = dx * dx + dz * dz;
        // The length is squared, so this rejects edges shorter than 0.01 in the xz plane before
        // the division by it.
        if (length < 0.0001f)
            return kStatusFailure;
        int taken = 0;
        for (int k = 0; k < detail.vertexCount && taken < kMaxDetailProfilePoints; ++k)
        {
            const Vector3f& v = tile->detailVertices[detail.vertexBase + uint32_t(k)];
            // Projects the vertex onto the edge in the xz plane. On an edge from x = 0 to x = 10,
            // a vertex at x = 4 gives 40 / 100 = 0.4.
            const float t = Clamp01(((v.x - va.x) * dx + (v.z - va.z) * dz) / length);
            // Vertices at the ends would repeat va or vb, which are added separately.
            if (t < 0.0001f || t > 0.9999f)
                continue;
            const float ex = va.x + t * dx - v.x, ez = va.z + t * dz - v.z;
            // Keeps vertices within 0.01 of the edge in the xz plane. Height plays no part, since
            // the difference in height is what the profile records.
            if (ex * ex + ez * ez > 0.0001f)
                continue;
            points[count++] = {t, v};
            ++taken;
        }
        // Detail vertices come in no particular order along the edge. The sort leaves va in front
        // and runs before vb is appended.
        std::stable_sort(points + 1, points + count,
                         [](const ProfilePoint& x, const ProfilePoint& y) { return x.t < y.t; });
    }
    points[count++] = {1.0f, vb};
    // Too many points: drop the interior point that strays least from its neighbours' segment.
    while (count > maximum)
    {
        // maximum is at least 2, so at least three points remain here and index 1 is an interior
        // point.
        int best = 1;
        float bestDistance = INFINITY;
        for (int i = 1; i + 1 < count; ++i)
        {
            float s;
            // Distances are measured again in every round, because dropping a point gives its
            // neighbours a new segment.
            const float d = SegmentDistanceSqr(points[i].point, points[i - 1].point, points[i + 1].point, s);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        // Closes the gap by moving the tail down one place; a forward copy is valid here because
        // the destination starts before the source.
        std::copy(points + best + 1, points + count, points + best);
        --count;
    }
    for (int i = 0; i < count; ++i)
        out[i] = points[i].point;
    outCount = count;
    return kStatusSuccess;
}

// Looks for polygons of the target tile with a portal edge on the given side that meets the
// profile. The side is the target's own, opposite to that of the source edge. Each match yields a
// reference and a shared range along the border in world coordinates.
int TiledNavMesh::FindConnectingPolygons(const Vector3f* profile, int pointCount, const NavMeshTile* target, int side,
                                         float* outIntervals, PolygonRef* outRefs, int maximum, float cellSize) const
{
    if (pointCount < 2)
        return 0;
    float source[kMaxProfilePoints * 2];
    const int sourceCount = ToProfile2D(profile, std::min(pointCount, kMaxProfilePoints), side, source);
    const bool alongZ = AlongZ(side);
    // The border's fixed coordinate, x when the border runs along z and z otherwise.
    const float plane = alongZ ? profile[0].x : profile[0].z;
    const PolygonRef base = GetTileRef(target);
    const uint16_t code = uint16_t(kPortalFlag | uint16_t(side));
    int found = 0;
    for (int p = 0; p < target->header->polygonCount && found < maximum; ++p)
    {
        const NavMeshPolygon& polygon = target->polygons[p];
        for (int e = 0; e < polygon.vertexCount; ++e)
        {
            if (polygon.neighbours[e] != code)
                continue;
            const Vector3f& first = target->vertices[polygon.vertices[e]];
            // The side code alone does not prove that both edges lie on the same border line, so
            // the position must agree within 0.01.
            if (std::fabs((alongZ ? first.x : first.z) - plane) > 0.01f)
                continue;
            Vector3f points[kMaxProfilePoints];
            int count;
            if (NavStatusFailed(GetEdgeProfile(target, p, e, points, count, kMaxProfilePoints)))
                continue;
            float other[kMaxProfilePoints * 2];
            ToProfile2D(points, count, side, other);
            if (!ProfilesOverlap(source, sourceCount, other, count, 0.01f, cellSize))
                continue;
            outRefs[found] = base | PolygonRef(p);
            // The range is where the whole profiles overlap, not only the stretch whose heights
            // matched: 0 to 4 against 3 to 7 gives 3 to 4.
            outIntervals[found * 2] = std::max(source[0], other[0]);
            outIntervals[found * 2 + 1] = std::min(source[(sourceCount - 1) * 2], other[(count - 1) * 2]);
            ++found;
            // A polygon is reported once, at its first matching edge.
            break;
        }
    }
    return found;
}

// Adds links from the polygons of tileIndex to those of targetIndex only; the way back takes a
// call with the two swapped. A side of -1 takes the portal edges of all sides, and tiles of
// different surfaces are never linked.
void TiledNavMesh::ConnectExternalLinks(int32_t tileIndex, int32_t targetIndex, int side, float cellSize)
{
    if (m_Tiles[size_t(tileIndex)].surfaceId != m_Tiles[size_t(targetIndex)].surfaceId)
        return;
    const int count = m_Tiles[size_t(tileIndex)].header->polygonCount;
    for (int p = 0; p < count; ++p)
    {
        const NavMeshTile& tile = m_Tiles[size_t(tileIndex)];
        const NavMeshPolygon& polygon = tile.polygons[p];
        for (int e = 0; e < polygon.vertexCount; ++e)
        {
            const uint16_t code = polygon.neighbours[e];
            if (!(code & kPortalFlag))
                continue;
            // The low byte of a portal code holds the side.
            const int edgeSide = code & 0xFF;
            if (side != -1 && edgeSide != side)
                continue;
            Vector3f profile[kMaxProfilePoints];
            int pointCount;
            if (NavStatusFailed(GetEdgeProfile(&tile, p, e, profile, pointCount, kMaxProfilePoints)))
                continue;
            float intervals[kMaxConnections * 2];
            PolygonRef refs[kMaxConnections];
            // Adding 4 modulo 8 gives the facing side: 2 becomes 6, and 6 becomes 2.
            const int found = FindConnectingPolygons(profile, pointCount, &m_Tiles[size_t(targetIndex)],
                                                     (edgeSide + 4) % 8, intervals, refs, kMaxConnections, cellSize);
            const bool alongZ = AlongZ(edgeSide);
            const Vector3f& v0 = tile.vertices[polygon.vertices[e]];
            const Vector3f& v1 = tile.vertices[polygon.vertices[(e + 1) % polygon.vertexCount]];
            const float e0 = alongZ ? v0.z : v0.x, e1 = alongZ ? v1.z : v1.x;
            for (int k = 0; k < found; ++k)
            {
                // Turns the shared range into fractions of this edge. For an edge from 8 to 2 and
                // a range of 4 to 5 the results are 0.67 and 0.5, so the swap below restores
                // ascending order for edges that run downwards.
                float tmin = (intervals[k * 2] - e0) / (e1 - e0);
                float tmax = (intervals[k * 2 + 1] - e0) / (e1 - e0);
                if (tmin > tmax)
                    std::swap(tmin, tmax);
                // The pool may move while links are added: the head is re-read each time.
                AddLink(m_Tiles[size_t(tileIndex)].polygonLinks[p], refs[k], uint8_t(e), uint8_t(edgeSide),
                        PortionByte(tmin), PortionByte(tmax));
            }
        }
    }
}
