/*
 * Builds the view volume of one query job and tests axis-aligned boxes against it. Setup resolves
 * the camera, derives the near and far planes, finds the job's rectangle and passes it to
 * SetScreenRect, which adds the side planes and the world bounds. Planes face inward, so a value
 * of zero or more is inside. The box tests read activePlanes, signMasks, planeOrder and the
 * bounds, not planes, so a change to planes has no effect on them until those copies are
 * refreshed.
 */
#include "Runtime/Rendering/VisibilityQuery/QueryFrustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"

namespace
{
constexpr float kHuge = 3.4028235e38f;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float Pick(uint32_t mask, float ifSet, float ifClear)
{
    return mask != 0 ? ifSet : ifClear;
}

// The plane list a test runs over: the given one, or the frustum's own.
struct ListView
{
    uint32_t count;
    const uint32_t* indices;
};
// Entries of either list index activePlanes and signMasks. A null list selects the frustum's own
// order.
ListView ListOf(const QueryFrustum& f, const PlaneList* list)
{
    if (list != nullptr)
        return {list->count, list->indices};
    return {uint32_t(f.planeCount), reinterpret_cast<const uint32_t*>(f.planeOrder)};
}

// Evaluates the corner farthest along the plane's normal, which gives the largest value in the
// box; NearValue gives the smallest. For the plane x - 2 and a box from x = 1 to 3 they are 1 and
// -1, so the plane cuts the box.
float FarValue(const QueryFrustum& f, uint32_t plane, const Vec4& min, const Vec4& max)
{
    const uint32_t* m = f.signMasks[plane];
    return PlaneValue(f.activePlanes[plane], Pick(m[0], max.x, min.x), Pick(m[1], max.y, min.y),
                      Pick(m[2], max.z, min.z));
}

float NearValue(const QueryFrustum& f, uint32_t plane, const Vec4& min, const Vec4& max)
{
    const uint32_t* m = f.signMasks[plane];
    return PlaneValue(f.activePlanes[plane], Pick(m[0], min.x, max.x), Pick(m[1], min.y, max.y),
                      Pick(m[2], min.z, max.z));
}

void SetSignMask(uint32_t* mask, const Vec4& p)
{
    mask[0] = p.x > 0 ? ~0u : 0u;
    mask[1] = p.y > 0 ? ~0u : 0u;
    mask[2] = p.z > 0 ? ~0u : 0u;
    mask[3] = p.w > 0 ? ~0u : 0u;
}

Vec4 MatrixRow(const float* m, int i)
{
    return {m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]};
}
Vec4 Combine(const Vec4& a, float sa, const Vec4& b, float sb)
{
    return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

// Share of 4 blocks among n columns or rows, the remainder to the first ones.
int BlockStart(int k, int n)
{
    // With n = 3 the starts are 0, 2, 3 and 4, so the first share gets two blocks. Passing k = n
    // gives the end of the last share.
    return k * (4 / n) + std::min(k, 4 % n);
}
} // namespace

// Leaves planeCount and the active planes unset, so Setup or FromPlanes must follow before a box
// is tested.
void QueryFrustum::Init()
{
    std::memcpy(clip, kIdentity, sizeof clip);
    std::memcpy(clipTransposed, kIdentity, sizeof clipTransposed);
    std::memset(planes, 0, sizeof planes);
    cameraPosition = {0, 0, 0};
    std::memset(rect, 0, sizeof rect);
}

void QueryFrustum::Copy(QueryFrustum& destination, const QueryFrustum& source)
{
    std::memcpy(&destination, &source, sizeof source);
}

bool QueryFrustum::IntersectsBox(const Vec4& min, const Vec4& max) const
{
    if (planeCount == 0)
        return true;
    // The strict comparisons let boxes that only touch the bounds go on to the plane tests.
    if (max.x < boundsMin.x || max.y < boundsMin.y || max.z < boundsMin.z || boundsMax.x < min.x ||
        boundsMax.y < min.y || boundsMax.z < min.z)
        return false;
    bool inside = true;
    // A box fails only if it lies wholly behind a single plane, so one outside near an edge of the
    // volume can still pass.
    for (int i = 0; i < planeCount; ++i)
        inside &= FarValue(*this, uint32_t(planeOrder[i]), min, max) >= 0.0f;
    return inside;
}

bool QueryFrustum::ContainsBox(const Vec4& min, const Vec4& max, const PlaneList* list) const
{
    const ListView view = ListOf(*this, list);
    bool inside = true;
    for (uint32_t i = 0; i < view.count; ++i)
        inside &= NearValue(*this, view.indices[i], min, max) >= 0.0f;
    return inside;
}

bool QueryFrustum::StraddledPlanes(const Vec4& min, const Vec4& max, const PlaneList* list, PlaneList& out) const
{
    const ListView view = ListOf(*this, list);
    out.count = 0;
    // The result holds list positions, not plane numbers: if the list is {4, 7} and only plane 7
    // qualifies, it holds 1. A value of exactly 0 is listed here although ContainsBox accepts it,
    // and so is a plane the box lies wholly behind.
    for (uint32_t i = 0; i < view.count && i < uint32_t(kMaxFrustumPlanes); ++i)
        if (NearValue(*this, view.indices[i], min, max) <= 0.0f)
            out.indices[out.count++] = i;
    return out.count != 0;
}

void QueryFrustum::ClipBoxBounds(const Vec4& min, const Vec4& max, const PlaneList* list, Vec4& outMin,
                                 Vec4& outMax) const
{
    const ListView view = ListOf(*this, list);
    const float lo[3] = {std::max(min.x, boundsMin.x), std::max(min.y, boundsMin.y), std::max(min.z, boundsMin.z)};
    const float hi[3] = {std::min(max.x, boundsMax.x), std::min(max.y, boundsMax.y), std::min(max.z, boundsMax.z)};
    Vec3 corners[8];
    for (int k = 0; k < 8; ++k)
        corners[k] = {(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]};
    // Each plane's values at the eight corners (x varying fastest), four
    // corners at a time in PlaneValue's order, so each keeps its bits.
    const uint32_t count = std::min(view.count, uint32_t(kMaxFrustumPlanes));
    // The aligned stores below need this 16-byte alignment.
    alignas(16) float values[kMaxFrustumPlanes][8];
    const __m128 zero = _mm_setzero_ps();
    const __m128 xs = _mm_setr_ps(lo[0], hi[0], lo[0], hi[0]), ys = _mm_setr_ps(lo[1], lo[1], hi[1], hi[1]);
    const __m128 zs[2] = {_mm_set1_ps(lo[2]), _mm_set1_ps(hi[2])};
    __m128 below[2] = {zero, zero};
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vec4& p = activePlanes[view.indices[i]];
        for (int h = 0; h < 2; ++h)
        {
            __m128 v = _mm_mul_ps(ys, _mm_set1_ps(p.y));
            v = _mm_add_ps(v, _mm_mul_ps(xs, _mm_set1_ps(p.x)));
            v = _mm_add_ps(v, _mm_mul_ps(zs[h], _mm_set1_ps(p.z)));
            v = _mm_add_ps(v, _mm_set1_ps(p.w));
            _mm_store_ps(values[i] + 4 * h, v);
            below[h] = _mm_or_ps(below[h], _mm_cmplt_ps(v, zero));
        }
    }
    // Bit c is set when corner c is behind at least one plane. Corners 4 to 7 are those with the
    // upper z.
    const int outside = _mm_movemask_ps(below[0]) | (_mm_movemask_ps(below[1]) << 4);
    Vec3 a = {kHuge, kHuge, kHuge}, b = {-kHuge, -kHuge, -kHuge};
    auto join = [&](Vec3 p)
    {
        a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
        b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
    };
    for (int c = 0; c < 8; ++c)
    {
        if (((outside >> c) & 1) == 0)
        {
            join(corners[c]);
            continue;
        }
        for (int bit : {1, 2, 4})
        {
            // Flipping one bit of the corner number moves along one box edge to its neighbour.
            const int n = c ^ bit;
            float t = 1.0f;
            for (uint32_t i = 0; i < count; ++i)
            {
                const float inner = values[i][n], w = values[i][c];
                if (inner > 0.0f && w <= 0.0f)
                {
                    const float difference = inner - w;
                    // Gives the fraction of the way from the neighbour to the outside corner at
                    // which the edge meets the plane, keeping the smallest. Values 3 and -1 give t
                    // = 0.75.
                    t = std::min(t, inner * (difference == 0.0f ? 1.0f : 1.0f / difference));
                }
            }
            if (t < 1.0f)
                join(corners[n] + (corners[c] - corners[n]) * t);
        }
    }
    outMin = {a.x, a.y, a.z, 1.0f};
    outMax = {b.x, b.y, b.z, 1.0f};
}

Vec3 QueryFrustum::NearCorner(int index) const
{
    return IntersectThreePlanes(planes[0], planes[2 + ((index >> 1) & 1)], planes[4 + (index & 1)]);
}

void QueryFrustum::NearQuad(Vec3* corners) const
{
    // Corners 0, 1, 3, 2 run around the rectangle; plain index order would cross it.
    corners[0] = NearCorner(0);
    corners[1] = NearCorner(1);
    corners[2] = NearCorner(3);
    corners[3] = NearCorner(2);
}

// Takes the planes as given, without near, far or side roles, and leaves clip, rect and the camera
// fields alone. The count may not exceed 22. Open bounds leave the decision in IntersectsBox to
// the planes.
void QueryFrustum::FromPlanes(const Vec4* source, int count)
{
    planeCount = count;
    for (int i = 0; i < count; ++i)
    {
        planes[i] = source[i];
        activePlanes[i] = source[i];
        SetSignMask(signMasks[i], source[i]);
        planeOrder[i] = i;
    }
    padding = {0, 0, 0, 0};
    hasPadding = 0;
    boundsMin = {-kHuge, -kHuge, -kHuge, -kHuge};
    boundsMax = {kHuge, kHuge, kHuge, kHuge};
    jobIndex = 0;
    jobCount = 1;
}

JobGrid ChooseJobGrid(int n)
{
    JobGrid best = {1, 1};
    int bestWaste = n * n;
    // Looks for the smallest product that holds n jobs, with ties going to the first found. For 5
    // jobs this is 3 columns by 2 rows, for 7 it is 4 by 2. Zero or negative c gives a negative
    // waste for a positive n and drops out.
    for (int i = 1; i <= 4; ++i)
        for (int c = i - 2; c <= i; ++c)
        {
            const int waste = i * c - n;
            if (waste >= 0 && waste < bestWaste)
            {
                best = {i, c};
                bestWaste = waste;
                if (waste == 0)
                    return best;
            }
        }
    return best;
}

void QueryFrustum::Setup(QueryCamera& camera, const Vec4& paddingVector, int index, int count, int columnsRequest)
{
    jobIndex = index;
    jobCount = count;
    jobColumns = columnsRequest;
    // This may rewrite the camera's clip and position, so it has to come before they are read.
    camera.ResolveParameters();
    hasPadding =
        paddingVector.x * paddingVector.x + paddingVector.y * paddingVector.y + paddingVector.z * paddingVector.z >
        0.0f;
    padding = {paddingVector.x, paddingVector.y, paddingVector.z, 0.0f};
    depthMode = camera.depthMode;
    cameraPosition = camera.position;
    std::memcpy(clip, camera.clip, sizeof clip);
    mirrored = Determinant4(clip) < 0.0f;
    planeCount = camera.extraPlaneCount + 6;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            clipTransposed[4 * i + j] = clip[4 * j + i];
    const Vec4 row2 = MatrixRow(clip, 2), row3 = MatrixRow(clip, 3);
    Vec4 nearPlane = row2;
    const float inv =
        1.0f / std::sqrt(nearPlane.x * nearPlane.x + nearPlane.y * nearPlane.y + nearPlane.z * nearPlane.z);
    nearPlane = Combine(nearPlane, inv, nearPlane, 0.0f);
    // Uses the unscaled row 2, because w - z would no longer mark the far plane after the near
    // plane's normalisation.
    const Vec4 farPlane = Combine(row3, 1.0f, row2, -1.0f);
    planes[0] = nearPlane;
    planes[1] = farPlane;
    const Vec3 nearNormal = {nearPlane.x, nearPlane.y, nearPlane.z}, farNormal = {farPlane.x, farPlane.y, farPlane.z};
    // A projection without a far limit can have equal normals in rows 2 and 3, which cancel to
    // zero here. Rows (0, 0, 1, -1) and (0, 0, 1, 0) leave (0, 0, 0, 1), so finiteFar is false.
    finiteFar = std::sqrt(Dot(farNormal, farNormal)) > 0.0f && Dot(nearNormal, farNormal) < 0.0f;
    orthographic = row3.x == 0.0f && row3.y == 0.0f && row3.z == 0.0f;
    // A plane parallel to the near plane that passes through the camera position.
    cameraPlane = {nearPlane.x, nearPlane.y, nearPlane.z, -Dot(nearNormal, cameraPosition)};
    for (int i = 0; i < camera.extraPlaneCount; ++i)
        planes[6 + i] = camera.extraPlanes[i];

    JobGrid grid;
    if (columnsRequest > 0)
    {
        grid.columns = std::min(columnsRequest, count);
        grid.rows = (count + grid.columns - 1) / grid.columns;
    }
    else
        grid = ChooseJobGrid(count);
    const int column = index / grid.rows, row = index % grid.rows;
    int columnEnd = column + 1;
    // Jobs are numbered down each column, so the last column can have cells without a job. The job
    // to the left then covers them: with 5 jobs in 3 by 2 cells, job 3 spans columns 1 and 2 and
    // gets the rectangle 32, 32, 64, 64.
    if (index + grid.rows < grid.rows * grid.columns && index + grid.rows >= count)
        columnEnd = column + 2;
    SetScreenRect(16 * BlockStart(column, grid.columns), 16 * BlockStart(row, grid.rows),
                  16 * BlockStart(columnEnd, grid.columns), 16 * BlockStart(row + 1, grid.rows));
}

void QueryFrustum::SetScreenRect(int x0, int y0, int x1, int y1)
{
    rect[0] = x0, rect[1] = y0, rect[2] = x1, rect[3] = y1;
    // Scales and shifts clip x so that the rectangle spans -w to w. For x0 = 32 and x1 = 64, sx is
    // 2 and ox is -1, so x = 0 goes to -w and x = w stays at w.
    const float sx = 64.0f / float(x1 - x0), ox = sx - 1.0f - 2.0f * sx * (float(x0) / 64.0f);
    const float sy = 64.0f / float(y1 - y0), oy = sy - 1.0f - 2.0f * sy * (float(y0) / 64.0f);
    const Vec4 row3 = MatrixRow(clip, 3);
    const Vec4 row0 = Combine(MatrixRow(clip, 0), sx, row3, ox);
    const Vec4 row1 = Combine(MatrixRow(clip, 1), sy, row3, oy);
    planes[2] = Combine(row3, 1.0f, row0, -1.0f);
    planes[3] = Combine(row3, 1.0f, row0, 1.0f);
    planes[4] = Combine(row3, 1.0f, row1, -1.0f);
    planes[5] = Combine(row3, 1.0f, row1, 1.0f);
    // An open volume has no finite corners, and the corners don't account for padding, so in both
    // cases the bounds are left open.
    if (hasPadding || !finiteFar)
    {
        boundsMin = {-kHuge, -kHuge, -kHuge, 1.0f};
        boundsMax = {kHuge, kHuge, kHuge, 1.0f};
    }
    else
    {
        Vec3 corners[8];
        CornersFromPlanes(planes, corners);
        Vec3 a = corners[0], b = corners[0];
        for (const Vec3& c : corners)
        {
            a = {std::min(a.x, c.x), std::min(a.y, c.y), std::min(a.z, c.z)};
            b = {std::max(b.x, c.x), std::max(b.y, c.y), std::max(b.z, c.z)};
        }
        boundsMin = {a.x, a.y, a.z, 1.0f};
        boundsMax = {b.x, b.y, b.z, 1.0f};
    }
    // Refreshes what the box tests read, including the extra planes, and resets planeOrder to 0,
    // 1, 2 and so on.
    for (int i = 0; i < planeCount; ++i)
    {
        planeOrder[i] = i;
        activePlanes[i] = planes[i];
        SetSignMask(signMasks[i], planes[i]);
    }
}

void SetupQueryFrustum(QueryFrustum& frustum, QueryCamera& camera, float padding, int jobIndex, int jobCount,
                       int jobColumns)
{
    frustum.Init();
    // Setup resolves the camera in place, so later jobs given the same camera reuse the finished
    // matrix.
    frustum.Setup(camera, {padding, padding, padding, 0.0f}, jobIndex, jobCount, jobColumns);
}
