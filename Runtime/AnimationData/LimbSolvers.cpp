/*
 * Poses a three-joint limb analytically: the middle joint bends until the end joint is at the
 * goal's distance, then the upper joint turns to aim it. Further steps lengthen the joint offsets
 * or swing the bend about the upper-to-end line. Positions are read from the global pose and
 * results go to the local one, so globals must be rebuilt between two calls on the same limb.
 */
#include "Runtime/AnimationData/LimbSolvers.h"

#include <algorithm>
#include <cmath>

namespace
{
float3 PositionOf(const SkeletonPose& pose, int32_t node)
{
    float3 t = pose.m_X.Get()[node].t;
    t.w = 0.0f;
    return t;
}

// q and -q are the same rotation; picking the sign nearer reference makes the blends below take
// the short way round.
float4 AlignedTo(const float4& q, const float4& reference)
{
    return Dot4(q, reference) < 0.0f ? -q : q;
}

// First column of the rotation matrix of a unit q: (0, 0, 0.7071, 0.7071), a quarter turn about Z,
// gives (0, 1, 0).
float3 XAxisOf(const float4& q)
{
    return float3{2.0f * (q.w * q.w + q.x * q.x) - 1.0f, 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y),
                  0.0f};
}
} // namespace

void SolveTwoBoneLimb(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float3& goal, float weight,
                      SkeletonPose& local, SkeletonPose& global)
{
    xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    const float4 qa0 = l[a].q;
    const float4 qb0 = l[b].q;

    float4 m = GetNodeAxisValues(skeleton, local, b);
    // The bend plane n comes from this adjusted pose, while qb0 keeps the original rotation for
    // the blend.
    m = float4{m.x * 1.0f, m.y * 0.0f, m.z * 0.9f, 0.0f};
    SetNodeAxisValues(skeleton, local, m, b);
    LocalToGlobalNode(skeleton, local, global, c, b);

    const float3 A = PositionOf(global, a), B = PositionOf(global, b), C = PositionOf(global, c);
    const float3 G{goal.x, goal.y, goal.z, 0.0f};
    const float ab = Length3(B - A), bc = Length3(C - B), ac = Length3(C - A), ag = Length3(G - A);
    const float current = LawOfCosinesAngle(ab, bc, ac);
    const float target = LawOfCosinesAngle(ab, bc, ag);

    float4 n = NormalizeFast(ToFloat4(Cross(B - A, C - B)));
    // Turning about n by the difference of the inner angles brings the a-to-c distance to ag. From
    // 120 to 90 degrees, half the turn is 15 degrees, or 0.0417 turns.
    const float half = (current - target) * 0.5f * kAnimInvTwoPi;
    const float sine = SineOfTurns(half), cosine = CosineOfTurns(half);
    const float4 r{n.x * sine, n.y * sine, n.z * sine, cosine};
    g[b].q = NormalizeFast(QuaternionProduct(r, g[b].q));
    GlobalToLocalChain(skeleton, global, local, b, b);

    const float4 mb = AlignedTo(l[b].q, qb0);
    // Weight 0 gives back qb0. The globals are then rebuilt so the aim below starts from the
    // weighted bend.
    l[b].q = NormalizeFast(qb0 + (mb - qb0) * weight);
    LocalToGlobalNode(skeleton, local, global, c, b);

    const float3 C2 = PositionOf(global, c);
    const float4 r2 = ShortestArcRotation(C2 - A, G - A);
    g[a].q = NormalizeFast(QuaternionProduct(r2, g[a].q));
    GlobalToLocalChain(skeleton, global, local, a, a);

    const float4 solved = l[a].q;
    const float4 s = AlignedTo(qa0, solved);
    // Share of the original rotation that is kept: weight 0.5 leaves about 0.0625, so the upper
    // joint follows the goal sooner than the middle one.
    const float k = PowFast(float(1.0 - double(weight)), 4.0f);
    l[a].q = NormalizeFast(solved + (s - solved) * k);
}

void StretchLimb(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float3& goal, float stretch,
                 SkeletonPose& local, SkeletonPose& global)
{
    (void)skeleton;
    const float3 A = PositionOf(global, a), B = PositionOf(global, b), C = PositionOf(global, c);
    const float3 G{goal.x, goal.y, goal.z, 0.0f};
    const float ratio = Length3(G - A) / (Length3(C - B) + Length3(B - A));
    if (!(ratio > 1.0f - stretch))
        return;
    // Eases in from ratio 1 - stretch to 1 + stretch: with stretch 0.1 and ratio 1, s is 0.5 and
    // factor 1.025.
    const float s = std::clamp((ratio - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const float factor = 1.0f + stretch * (s * s);
    for (int32_t node : {b, c})
    {
        float3& t = local.m_X.Get()[node].t;
        t.x *= factor;
        t.y *= factor;
        t.z *= factor;
    }
}

void ApplyLimbHint(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float3& hint, float weight,
                   SkeletonPose& local, SkeletonPose& global, float minimumBend)
{
    const float3 A = PositionOf(global, a), B = PositionOf(global, b), C = PositionOf(global, c);
    const float3 H{hint.x, hint.y, hint.z, 0.0f};
    const float o = Length3(C - A);
    if (!(o > 0.0f))
        return;
    const float3 line = (C - A) * (1.0f / o);
    const float3 ba = B - A;
    // Offset of the middle joint from the a-to-c line. A straight limb has none, so there is no
    // direction to turn.
    const float3 v = ba - line * Dot3(ba, line);
    const float bend = Length3(v);
    if (!(bend > 0.0f))
        return;
    const float3 ha = H - A;
    const float3 d = ha - line * Dot3(ha, line);
    if (!(Length3(d) > 0.0f))
        return;
    const double limbLength = double(Length3(C - B) + Length3(B - A));
    const float lower = float(limbLength * double(minimumBend));
    const float upper = float(2.0 * limbLength * double(minimumBend));
    if (!(bend > lower))
        return;
    // Fades in between one and two times the minimum: for limb length 1 and minimumBend 0.05, a
    // bend of 0.075 gets half the weight. With minimumBend 0 the first branch avoids dividing by
    // zero.
    const float w = weight * (bend > upper ? 1.0f : 1.0f - (upper - bend) / (upper - lower));

    const float3 axis = Cross(v, d);
    // Unnormalized rotation from v to d; a smaller w shrinks the turn. Its axis lies along the
    // a-to-c line, so the end joint stays in place.
    const float4 q{axis.x * w, axis.y * w, axis.z * w, std::sqrt(Dot3(v, v) * Dot3(d, d)) + Dot3(v, d)};
    xform* g = global.m_X.Get();
    g[a].q = NormalizeFast(QuaternionProduct(q, g[a].q));
    GlobalToLocalChain(skeleton, global, local, a, a);
}

void AlignBoneDirection(const Skeleton& skeleton, const float4& reference, float4& q, int32_t node)
{
    const int32_t axesId = skeleton.m_Node.Get()[node].m_AxesId;
    if (axesId == -1)
        return;
    const float4 post = skeleton.m_AxesArray.Get()[axesId].m_PostQ;
    const float3 u = XAxisOf(NormalizeFast(QuaternionProduct(reference, post)));
    const float3 e = XAxisOf(NormalizeFast(QuaternionProduct(q, post)));
    q = NormalizeFast(QuaternionProduct(ShortestArcRotation(e, u), q));
}

void AlignBoneDirection(const Skeleton& skeleton, const SkeletonPose& reference, SkeletonPose& pose, int32_t node)
{
    AlignBoneDirection(skeleton, reference.m_X.Get()[node].q, pose.m_X.Get()[node].q, node);
}
