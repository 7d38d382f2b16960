#include "Runtime/Rendering/VisibilityQuery/ObjectBatch.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

void PrepareObjectBatch(ObjectBatchPlanes& batch, const QueryFrustum& f, const PlaneList& tilePlanes,
                        const int* cellRect)
{
    batch.planeCount = tilePlanes.count;
    batch.testTile = tilePlanes.count != 0;
    batch.picksFollowSigns = true;
    for (uint32_t i = 0; i < tilePlanes.count; ++i)
    {
        const uint32_t plane = tilePlanes.indices[i];
        const Vec4& p = f.activePlanes[plane];
        batch.planes[i] = p;
        for (int k = 0; k < 3; ++k)
            batch.pickMax[i][k] = f.signMasks[plane][k];
        batch.picksFollowSigns = batch.picksFollowSigns && (batch.pickMax[i][0] != 0) == (p.x > 0.0f) &&
                                 (batch.pickMax[i][1] != 0) == (p.y > 0.0f) &&
                                 (batch.pickMax[i][2] != 0) == (p.z > 0.0f);
    }
    batch.boundsMin = f.boundsMin;
    batch.boundsMax = f.boundsMax;
    batch.padding = {f.padding.x, f.padding.y, f.padding.z};
    const float* m = f.clip;
    for (int c = 0; c < 4; ++c)
        batch.eye[c] = m[12 + c];
    for (int k = 0; k < 4; ++k)
    {
        // Inside edge k: x - e w >= 0 for the low edges, e w - x >= 0 for the high ones.
        const float edge = float(cellRect[k]) / 32.0f - 1.0f;
        const float* axisRow = m + 4 * (k & 1);
        const float sign = k < 2 ? 1.0f : -1.0f;
        for (int c = 0; c < 4; ++c)
            batch.edges[k][c] = sign * (axisRow[c] - edge * m[12 + c]);
    }
}

namespace
{
// c0 * x + c1 * y + c2 * z + c3 of the corner each coefficient's sign picks:
// the lowest value over the box, or the highest.
float Extreme(const float* c, const float* lo, const float* hi, bool highest)
{
    const float x = (c[0] >= 0) == highest ? hi[0] : lo[0], y = (c[1] >= 0) == highest ? hi[1] : lo[1],
                z = (c[2] >= 0) == highest ? hi[2] : lo[2];
    return c[0] * x + c[1] * y + c[2] * z + c[3];
}

uint8_t ClassifyOne(const ObjectBatchPlanes& b, const uint8_t* box)
{
    float raw[6];
    std::memcpy(raw, box, sizeof raw);
    const float lo[3] = {raw[0] - b.padding.x, raw[1] - b.padding.y, raw[2] - b.padding.z};
    const float hi[3] = {raw[3] + b.padding.x, raw[4] + b.padding.y, raw[5] + b.padding.z};
    uint8_t answer = 0;
    if (b.testTile)
    {
        bool outside = hi[0] < b.boundsMin.x || hi[1] < b.boundsMin.y || hi[2] < b.boundsMin.z ||
                       b.boundsMax.x < lo[0] || b.boundsMax.y < lo[1] || b.boundsMax.z < lo[2];
        for (uint32_t i = 0; i < b.planeCount && !outside; ++i)
        {
            const Vec4& p = b.planes[i];
            const uint32_t* pick = b.pickMax[i];
            outside = PlaneValue(p, pick[0] ? hi[0] : lo[0], pick[1] ? hi[1] : lo[1], pick[2] ? hi[2] : lo[2]) < 0.0f;
        }
        if (outside)
            return kObjectOutsideTile;
    }
    bool reach = true;
    // A corner at or behind the eye: left to the projection.
    if (Extreme(b.eye, lo, hi, false) > 0.0f)
        for (int k = 0; k < 4 && reach; ++k)
            reach = !(Extreme(b.edges[k], lo, hi, true) < 0.0f);
    return answer | (reach ? kObjectMayReachRect : 0);
}

struct Lanes
{
    __m128 lo[3], hi[3];
};

// The lanes' extreme along one plane: per axis the corner the plane picks,
// summed in the scalar form's order.
inline __m128 ExtremeLanes(const float* c, const Lanes& l, bool highest)
{
    const __m128 x = (c[0] >= 0) == highest ? l.hi[0] : l.lo[0], y = (c[1] >= 0) == highest ? l.hi[1] : l.lo[1],
                 z = (c[2] >= 0) == highest ? l.hi[2] : l.lo[2];
    __m128 v = _mm_mul_ps(_mm_set1_ps(c[0]), x);
    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(c[1]), y));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(c[2]), z));
    return _mm_add_ps(v, _mm_set1_ps(c[3]));
}

// Four boxes of six floats into lanes: the first four floats and the last
// four of each box, transposed.
inline void LoadLanes(const ObjectBatchPlanes& b, const uint8_t* const* boxes, Lanes& l)
{
    __m128 r0 = _mm_loadu_ps(reinterpret_cast<const float*>(boxes[0])),
           r1 = _mm_loadu_ps(reinterpret_cast<const float*>(boxes[1])),
           r2 = _mm_loadu_ps(reinterpret_cast<const float*>(boxes[2])),
           r3 = _mm_loadu_ps(reinterpret_cast<const float*>(boxes[3]));
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3); // min x, min y, min z, max x
    __m128 s0 = _mm_loadu_ps(reinterpret_cast<const float*>(boxes[0]) + 2),
           s1 = _mm_loadu_ps(reinterpret_cast<const float*>(boxes[1]) + 2),
           s2 = _mm_loadu_ps(reinterpret_cast<const float*>(boxes[2]) + 2),
           s3 = _mm_loadu_ps(reinterpret_cast<const float*>(boxes[3]) + 2);
    _MM_TRANSPOSE4_PS(s0, s1, s2, s3); // min z, max x, max y, max z
    const __m128 px = _mm_set1_ps(b.padding.x), py = _mm_set1_ps(b.padding.y), pz = _mm_set1_ps(b.padding.z);
    l.lo[0] = _mm_sub_ps(r0, px), l.lo[1] = _mm_sub_ps(r1, py), l.lo[2] = _mm_sub_ps(r2, pz);
    l.hi[0] = _mm_add_ps(r3, px), l.hi[1] = _mm_add_ps(s2, py), l.hi[2] = _mm_add_ps(s3, pz);
}

// The lanes' value along tile plane i, in PlaneValue's order (y, x, z, w).
inline __m128 PlaneLanes(const ObjectBatchPlanes& b, uint32_t i, const Lanes& l)
{
    const Vec4& p = b.planes[i];
    const uint32_t* pick = b.pickMax[i];
    const __m128 x = pick[0] != 0 ? l.hi[0] : l.lo[0], y = pick[1] != 0 ? l.hi[1] : l.lo[1],
                 z = pick[2] != 0 ? l.hi[2] : l.lo[2];
    __m128 v = _mm_mul_ps(y, _mm_set1_ps(p.y));
    v = _mm_add_ps(v, _mm_mul_ps(x, _mm_set1_ps(p.x)));
    v = _mm_add_ps(v, _mm_mul_ps(z, _mm_set1_ps(p.z)));
    return _mm_add_ps(v, _mm_set1_ps(p.w));
}

// lead: the plane that last put all four lanes outside, tried first (the
// answer does not depend on the order of the planes).
void ClassifyFour(const ObjectBatchPlanes& b, uint32_t& lead, const uint8_t* const* boxes, uint8_t* answers)
{
    Lanes l;
    LoadLanes(b, boxes, l);
    __m128 outside = _mm_setzero_ps();
    if (b.testTile)
    {
        const __m128 zero = _mm_setzero_ps();
        if (lead < b.planeCount && _mm_movemask_ps(_mm_cmplt_ps(PlaneLanes(b, lead, l), zero)) == 0xf)
        {
            std::memset(answers, kObjectOutsideTile, 4);
            return;
        }
        outside = _mm_or_ps(_mm_cmplt_ps(l.hi[0], _mm_set1_ps(b.boundsMin.x)),
                            _mm_cmplt_ps(l.hi[1], _mm_set1_ps(b.boundsMin.y)));
        outside = _mm_or_ps(outside, _mm_cmplt_ps(l.hi[2], _mm_set1_ps(b.boundsMin.z)));
        outside = _mm_or_ps(outside, _mm_cmplt_ps(_mm_set1_ps(b.boundsMax.x), l.lo[0]));
        outside = _mm_or_ps(outside, _mm_cmplt_ps(_mm_set1_ps(b.boundsMax.y), l.lo[1]));
        outside = _mm_or_ps(outside, _mm_cmplt_ps(_mm_set1_ps(b.boundsMax.z), l.lo[2]));
        for (uint32_t i = 0; i < b.planeCount && _mm_movemask_ps(outside) != 0xf; ++i)
        {
            const __m128 below = _mm_cmplt_ps(PlaneLanes(b, i, l), zero);
            if (_mm_movemask_ps(below) == 0xf)
                lead = i;
            outside = _mm_or_ps(outside, below);
        }
    }
    const int out = _mm_movemask_ps(outside);
    if (out == 0xf)
    {
        std::memset(answers, kObjectOutsideTile, 4);
        return;
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 ahead = _mm_cmpgt_ps(ExtremeLanes(b.eye, l, false), zero);
    __m128 beyond = _mm_cmplt_ps(ExtremeLanes(b.edges[0], l, true), zero);
    beyond = _mm_or_ps(beyond, _mm_cmplt_ps(ExtremeLanes(b.edges[1], l, true), zero));
    beyond = _mm_or_ps(beyond, _mm_cmplt_ps(ExtremeLanes(b.edges[2], l, true), zero));
    beyond = _mm_or_ps(beyond, _mm_cmplt_ps(ExtremeLanes(b.edges[3], l, true), zero));
    const int unreachable = _mm_movemask_ps(_mm_and_ps(ahead, beyond));
    for (int lane = 0; lane < 4; ++lane)
        answers[lane] = (out >> lane) & 1                  ? kObjectOutsideTile
                        : ((unreachable >> lane) & 1) != 0 ? uint8_t(0)
                                                           : kObjectMayReachRect;
}
// The eight-lane form of ClassifyFour where the processor has AVX: the
// same operations in the same order on each lane, so the same answers.
struct WideLanes
{
    __m256 lo[3], hi[3];
};

__attribute__((target("avx"))) inline __m256 WidePick(bool high, const WideLanes& l, int axis)
{
    return high ? l.hi[axis] : l.lo[axis];
}

__attribute__((target("avx"))) inline __m256 ExtremeWide(const float* c, const WideLanes& l, bool highest)
{
    const __m256 x = WidePick((c[0] >= 0) == highest, l, 0), y = WidePick((c[1] >= 0) == highest, l, 1),
                 z = WidePick((c[2] >= 0) == highest, l, 2);
    __m256 v = _mm256_mul_ps(_mm256_set1_ps(c[0]), x);
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(c[1]), y));
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(c[2]), z));
    return _mm256_add_ps(v, _mm256_set1_ps(c[3]));
}

__attribute__((target("avx"))) inline __m256 PlaneWide(const ObjectBatchPlanes& b, uint32_t i, const WideLanes& l)
{
    const Vec4& p = b.planes[i];
    const uint32_t* pick = b.pickMax[i];
    __m256 v = _mm256_mul_ps(WidePick(pick[1] != 0, l, 1), _mm256_set1_ps(p.y));
    v = _mm256_add_ps(v, _mm256_mul_ps(WidePick(pick[0] != 0, l, 0), _mm256_set1_ps(p.x)));
    v = _mm256_add_ps(v, _mm256_mul_ps(WidePick(pick[2] != 0, l, 2), _mm256_set1_ps(p.z)));
    return _mm256_add_ps(v, _mm256_set1_ps(p.w));
}

__attribute__((target("avx"))) void ClassifyEight(const ObjectBatchPlanes& b, uint32_t& lead,
                                                  const uint8_t* const* boxes, uint8_t* answers)
{
    Lanes low, high;
    LoadLanes(b, boxes, low);
    LoadLanes(b, boxes + 4, high);
    WideLanes l;
    for (int k = 0; k < 3; ++k)
    {
        l.lo[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(low.lo[k]), high.lo[k], 1);
        l.hi[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(low.hi[k]), high.hi[k], 1);
    }
    const __m256 zero = _mm256_setzero_ps();
    __m256 outside = zero;
    if (b.testTile)
    {
        if (lead < b.planeCount && _mm256_movemask_ps(_mm256_cmp_ps(PlaneWide(b, lead, l), zero, _CMP_LT_OQ)) == 0xff)
        {
            std::memset(answers, kObjectOutsideTile, 8);
            return;
        }
        outside = _mm256_or_ps(_mm256_cmp_ps(l.hi[0], _mm256_set1_ps(b.boundsMin.x), _CMP_LT_OQ),
                               _mm256_cmp_ps(l.hi[1], _mm256_set1_ps(b.boundsMin.y), _CMP_LT_OQ));
        outside = _mm256_or_ps(outside, _mm256_cmp_ps(l.hi[2], _mm256_set1_ps(b.boundsMin.z), _CMP_LT_OQ));
        outside = _mm256_or_ps(outside, _mm256_cmp_ps(_mm256_set1_ps(b.boundsMax.x), l.lo[0], _CMP_LT_OQ));
        outside = _mm256_or_ps(outside, _mm256_cmp_ps(_mm256_set1_ps(b.boundsMax.y), l.lo[1], _CMP_LT_OQ));
        outside = _mm256_or_ps(outside, _mm256_cmp_ps(_mm256_set1_ps(b.boundsMax.z), l.lo[2], _CMP_LT_OQ));
        for (uint32_t i = 0; i < b.planeCount && _mm256_movemask_ps(outside) != 0xff; ++i)
        {
            const __m256 below = _mm256_cmp_ps(PlaneWide(b, i, l), zero, _CMP_LT_OQ);
            if (_mm256_movemask_ps(below) == 0xff)
                lead = i;
            outside = _mm256_or_ps(outside, below);
        }
    }
    const int out = _mm256_movemask_ps(outside);
    if (out == 0xff)
    {
        std::memset(answers, kObjectOutsideTile, 8);
        return;
    }
    const __m256 ahead = _mm256_cmp_ps(ExtremeWide(b.eye, l, false), zero, _CMP_GT_OQ);
    __m256 beyond = _mm256_cmp_ps(ExtremeWide(b.edges[0], l, true), zero, _CMP_LT_OQ);
    for (int k = 1; k < 4; ++k)
        beyond = _mm256_or_ps(beyond, _mm256_cmp_ps(ExtremeWide(b.edges[k], l, true), zero, _CMP_LT_OQ));
    const int unreachable = _mm256_movemask_ps(_mm256_and_ps(ahead, beyond));
    for (int lane = 0; lane < 8; ++lane)
        answers[lane] = (out >> lane) & 1                  ? kObjectOutsideTile
                        : ((unreachable >> lane) & 1) != 0 ? uint8_t(0)
                                                           : kObjectMayReachRect;
}

bool HasAVX()
{
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
} // namespace

void ClassifyObjectsScalar(const ObjectBatchPlanes& batch, const uint8_t* bounds, const uint32_t* indices, uint32_t n,
                           uint8_t* answers)
{
    for (uint32_t i = 0; i < n; ++i)
        answers[i] = ClassifyOne(batch, bounds + size_t(indices[i]) * 24);
}

void ClassifyObjects(const ObjectBatchPlanes& batch, const uint8_t* bounds, const uint32_t* indices, uint32_t n,
                     uint8_t* answers)
{
    uint32_t i = 0, lead = 0;
    if (n >= 8 && HasAVX())
        for (; i + 8 <= n; i += 8)
        {
            const uint8_t* boxes[8];
            for (int lane = 0; lane < 8; ++lane)
                boxes[lane] = bounds + size_t(indices[i + lane]) * 24;
            ClassifyEight(batch, lead, boxes, answers + i);
        }
    for (; i + 4 <= n; i += 4)
    {
        const uint8_t* boxes[4];
        for (int lane = 0; lane < 4; ++lane)
            boxes[lane] = bounds + size_t(indices[i + lane]) * 24;
        ClassifyFour(batch, lead, boxes, answers + i);
    }
    if (i == n)
        return;
    // The last one to three boxes in lanes of their own (the lanes do not
    // mix), the last one repeated in the rest.
    const uint8_t* boxes[4];
    uint8_t tail[4];
    for (uint32_t lane = 0; lane < 4; ++lane)
        boxes[lane] = bounds + size_t(indices[std::min(i + lane, n - 1)]) * 24;
    ClassifyFour(batch, lead, boxes, tail);
    std::memcpy(answers + i, tail, n - i);
}

namespace
{
// Whether none of the boxes inside the union box (min, max) lies outside the
// bounds or a tile plane: per plane the union's corner of lowest value, with
// the padding only widening each box (so no box's picked corner lies below).
bool RunBoxInsideTile(const ObjectBatchPlanes& b, const float* box)
{
    if (!b.testTile)
        return true;
    if (!(b.padding.x >= 0.0f && b.padding.y >= 0.0f && b.padding.z >= 0.0f))
        return false;
    const float lo[3] = {box[0] - b.padding.x, box[1] - b.padding.y, box[2] - b.padding.z};
    const float hi[3] = {box[3] + b.padding.x, box[4] + b.padding.y, box[5] + b.padding.z};
    bool inside = lo[0] >= b.boundsMin.x && lo[1] >= b.boundsMin.y && lo[2] >= b.boundsMin.z &&
                  hi[0] <= b.boundsMax.x && hi[1] <= b.boundsMax.y && hi[2] <= b.boundsMax.z;
    for (uint32_t i = 0; i < b.planeCount && inside; ++i)
    {
        const uint32_t* pick = b.pickMax[i];
        inside =
            PlaneValue(b.planes[i], pick[0] ? lo[0] : hi[0], pick[1] ? lo[1] : hi[1], pick[2] ? lo[2] : hi[2]) >= 0.0f;
    }
    return inside;
}
} // namespace

void ClassifyRunBoxes(const ObjectBatchPlanes& batch, const float* boxes, const uint32_t* indices, uint32_t n,
                      uint8_t* answers)
{
    // Each test of ClassifyObjects picks one corner per plane and every step
    // of its sum is monotonic in the corner's coordinates, so a union box
    // that fails a test fails it for each of its boxes. That needs each tile
    // plane's corner pick to follow its coefficients' signs (as the frustum
    // sets them); planes that do not leave every box undecided.
    if (batch.testTile && !batch.picksFollowSigns)
    {
        std::memset(answers, kObjectMayReachRect, n);
        return;
    }
    ClassifyObjects(batch, reinterpret_cast<const uint8_t*>(boxes), indices, n, answers);
    // The inside bit only where it decides: out of reach and not outside.
    for (uint32_t i = 0; i < n; ++i)
        if (answers[i] == 0 && RunBoxInsideTile(batch, boxes + size_t(indices[i]) * 6))
            answers[i] = kObjectInsideTile;
}
