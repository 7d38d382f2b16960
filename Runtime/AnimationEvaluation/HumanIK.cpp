/*
 * Adjusts an already posed human skeleton so that it looks at a target and its limbs reach their
 * goals. The steps share one local and one global pose: a step refreshes the global transforms of
 * the chain it needs, computes a rotation there and writes it back to the local pose. The local
 * pose therefore carries the results from step to step, while global transforms outside a
 * refreshed chain may be stale. Look-at comes first, then goal positions and hints, then end
 * rotations, and a full local-to-global pass closes the solve.
 */
#include "Runtime/AnimationEvaluation/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AnimationData/LimbSolvers.h"
#include "Runtime/AnimationEvaluation/MuscleSpace.h"
#include "Runtime/AnimationEvaluation/Retargeting.h"

namespace
{
const float3 kHeadLookAxis{0.0f, 1.0f, 0.0f, 0.0f};
const float3 kEyeLookAxis{-1.0f, 0.0f, 0.0f, 0.0f};

// Returns -1 for a bone the avatar lacks. Within the solve, code that uses the result without a
// test relies on HasRequiredHumanBones having passed in SolveHumanIK.
int32_t NodeOf(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone];
}

float3 PositionOf(const SkeletonPose& pose, int32_t node)
{
    float3 t = pose.m_X.Get()[node].t;
    // float3 carries a fourth component; clearing it keeps a stray value out of the vector
    // arithmetic that follows.
    t.w = 0.0f;
    return t;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// rotate(q, v) for a quaternion that need not be of unit length.
float3 RotateUnnormalized(const float4& q, const float3& v)
{
    const float3 u{q.x, q.y, q.z, 0.0f};
    const float3 uv = Cross(u, v);
    return v + uv * (2.0f * q.w) + Cross(u, uv) * 2.0f;
}

float4 HeadAxesRotation(const Human& human, const SkeletonPose& global)
{
    const int32_t head = NodeOf(human, kHead);
    return BoneRotationToAxesFrame(human, head, global.m_X.Get()[head].q);
}

// Midpoint of the eyes in global space. It is built from the eyes' reference translations, taken
// as relative to the head, so turning an eye does not move the point. With either eye missing, the
// head's position is used.
float3 EyePoint(const Human& human, const SkeletonPose& global)
{
    const int32_t head = NodeOf(human, kHead);
    const int32_t left = NodeOf(human, kLeftEye), right = NodeOf(human, kRightEye);
    if (left == -1 || right == -1)
        return PositionOf(global, head);
    const xform& h = global.m_X.Get()[head];
    const xform* reference = human.m_SkeletonPose.Get()->m_X.Get();
    const float3 middle = (reference[left].t + reference[right].t) * 0.5f;
    float3 p = h.t + RotateVector(h.q, h.s * middle);
    p.w = 0.0f;
    return p;
}

// Moves a target back toward the line the head faces when it lies too far off that line. A larger
// clamp narrows the range that passes unchanged.
float3 ClampTarget(const Human& human, const SkeletonPose& global, const float3& target, float clamp)
{
    const float3 origin = EyePoint(human, global);
    const float d = Length3(target - origin);
    const float3 forward = RotateVector(HeadAxesRotation(human, global), float3{0.0f, -d, 0.0f, 0.0f});
    float4 k = NormalizeFast(ShortestArcRotation(forward, target - origin));
    // q and -q are the same rotation. With w not negative, w is the cosine of half the shorter
    // turn, which the limit test below compares.
    if (k.w < 0.0f)
        k = -k;
    // Half of the free turn: clamp 0.5 gives 45 degrees, so c is about 0.707 and targets up to 90
    // degrees off pass unchanged.
    const float halfLimit = (1.0f - clamp) * kAnimPi * 0.5f;
    const float c = std::cos(halfLimit);
    if (k.w < c && c > 0.0f)
    {
        // g runs from 0 at the limit to 1 for a target straight behind. At 0 the quaternion is
        // unchanged, so there is no jump; at 1 it is the identity and the target ends up straight
        // ahead. With c = 0.707 and w = 0.5, g is about 0.293 and the new w about 0.793. The
        // result is not of unit length, hence RotateUnnormalized.
        const float g = (c - k.w) / c;
        k = float4{(1.0f - g) * k.x, (1.0f - g) * k.y, (1.0f - g) * k.z, c + (1.0f - c) * g};
    }
    else if (k.w < c)
        k = float4{0.0f, 0.0f, 0.0f, 1.0f};
    float3 clamped = origin + RotateUnnormalized(k, forward);
    clamped.w = 0.0f;
    return clamped;
}

// Turns one bone of the look chain; the chain up to the head is brought up to date first.
void TurnBone(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t bone, const float3& target,
              float weight, bool fromEyes)
{
    const int32_t node = NodeOf(human, bone);
    if (node == -1)
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    LocalToGlobalNode(skeleton, local, global, NodeOf(human, kHead), node);
    const float3 origin = fromEyes ? EyePoint(human, global) : PositionOf(global, NodeOf(human, kHead));
    xform& x = global.m_X.Get()[node];
    // This bone turns, but the aim is measured at the head or the eyes: the delta is chosen so
    // that their line of sight, carried along by the bone, swings toward the target.
    const float4 delta = LookRotationTowards(x, origin, HeadAxesRotation(human, global), kHeadLookAxis, target, weight);
    x.q = NormalizeFast(QuaternionProduct(delta, x.q));
    // Writes back only this bone's rotation; the bones below it follow at the next refresh.
    GlobalToLocalRotationChain(skeleton, global, local, node, node);
}

void TurnEye(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t bone, const float3& target,
             float weight)
{
    const int32_t node = NodeOf(human, bone);
    if (node == -1)
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    LocalToGlobalNode(skeleton, local, global, node, NodeOf(human, kHead));
    xform& x = global.m_X.Get()[node];
    const float4 axes = BoneRotationToAxesFrame(human, node, x.q);
    // An eye aims from its own position along its own axes, unlike the spine, neck and head bones,
    // which turn on behalf of the head's line of sight.
    const float4 delta = LookRotationTowards(x, PositionOf(global, node), axes, kEyeLookAxis, target, weight);
    x.q = NormalizeFast(QuaternionProduct(delta, x.q));
    GlobalToLocalRotationChain(skeleton, global, local, node, node);
}

void SolveLookAt(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const float clamp = Clamp01(pose.m_LookAtWeight.x);
    const float body = Clamp01(pose.m_LookAtWeight.y);
    const float head = Clamp01(pose.m_LookAtWeight.z);
    const float eyes = Clamp01(pose.m_LookAtWeight.w);
    if (body <= 0.0f && head <= 0.0f && eyes <= 0.0f)
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    // ClampTarget reads the head's global transform, so the chain from hips to head has to be
    // current before it.
    LocalToGlobalNode(skeleton, local, global, NodeOf(human, kHead), NodeOf(human, kHips));
    float3 target = pose.m_LookAtPosition;
    target.w = 0.0f;
    if (clamp > 0.0f)
        target = ClampTarget(human, global, target, clamp);
    auto has = [&](int32_t bone) { return NodeOf(human, bone) != -1; };
    if (body > 0.0f)
    {
        // A bone takes half the weight when the next one exists, and the later bone then works on
        // what remains. Without a chest the spine gets the full body weight.
        TurnBone(human, local, global, kSpine, target, has(kChest) ? body * 0.5f : body, false);
        TurnBone(human, local, global, kChest, target, has(kUpperChest) ? body * 0.5f : body, false);
        TurnBone(human, local, global, kUpperChest, target, body, false);
    }
    if (head > 0.0f)
    {
        TurnBone(human, local, global, kNeck, target, head * 0.5f, true);
        // Turning the head also moves the eye point it aims from, so a single pass leaves an error
        // that the repeats reduce. Squaring softens low weights: 0.5 gives 0.25 per pass.
        for (int i = 0; i < 3; ++i)
            TurnBone(human, local, global, kHead, target, head * head, true);
    }
    if (eyes > 0.0f)
    {
        TurnEye(human, local, global, kLeftEye, target, eyes);
        TurnEye(human, local, global, kRightEye, target, eyes);
    }
}

// Moves one limb's end toward its goal, then swings the middle joint toward the hint. The two
// weights are independent, so a hint can act without a position goal.
void SolveGoalPosition(const Human& human, const HumanGoal& goal, int32_t index, SkeletonPose& local,
                       SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const LimbGoalBones& bones = GetLimbGoalBones(index);
    const int32_t top = NodeOf(human, bones.upper), middle = NodeOf(human, bones.middle);
    const int32_t end = NodeOf(human, bones.end), hips = NodeOf(human, kHips);
    float3 goalPosition = goal.m_X.t;
    goalPosition.w = 0.0f;
    const float w = std::min(goal.m_WeightT, 1.0f);
    if (w > 0.0f)
    {
        // The look-at may have turned the spine, so the limb's chain is rebuilt from the hips.
        LocalToGlobalNode(skeleton, local, global, end, hips);
        const float3 endPosition = PositionOf(global, end);
        // The stretch aims partway to the goal: an end at 0, a goal at 2 and weight 0.5 give 1.
        const float3 stretchTarget = endPosition + (goalPosition - endPosition) * w;
        const float stretch = index < 2 ? human.m_LegStretch : human.m_ArmStretch;
        StretchLimb(skeleton, top, middle, end, stretchTarget, w * stretch, local, global);
        // The stretch may have moved the joints, and the two-bone solve works from their
        // positions.
        LocalToGlobalNode(skeleton, local, global, end, hips);
        SolveTwoBoneLimb(skeleton, top, middle, end, goalPosition, w, local, global);
    }
    const float hw = std::min(goal.m_HintWeightT, 1.0f);
    if (hw > 0.0f)
    {
        LocalToGlobalNode(skeleton, local, global, end, hips);
        float3 hint = goal.m_HintT;
        hint.w = 0.0f;
        ApplyLimbHint(skeleton, top, middle, end, hint, hw, local, global, 0.05f);
    }
}

void SolveGoalRotation(const Human& human, const HumanGoal& goal, int32_t index, SkeletonPose& local,
                       SkeletonPose& scratch, SkeletonPose& global)
{
    const float wr = std::min(goal.m_WeightR, 1.0f);
    // Written as a negated test so that a NaN weight returns as well.
    if (!(wr > 0.0f))
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t end = NodeOf(human, GetLimbGoalBones(index).end);
    LocalToGlobalNode(skeleton, local, global, end, NodeOf(human, kHips));
    const float4 current = BoneRotationToAxesFrame(human, end, global.m_X.Get()[end].q);
    // The goal's rotation is given in the axes frame, so the current one was converted to it; the
    // blend is converted back to a bone rotation at the end.
    float4 wanted = goal.m_X.q;
    // Without the flip, two quaternions of opposite sign would blend the long way round.
    if (Dot4(current, wanted) < 0.0f)
        wanted = -wanted;
    const float4 blended = NormalizeFast(current + (wanted - current) * wr);
    SetGoalEndRotation(human, AxesFrameToBoneRotation(human, end, blended), index, local, scratch, global);
}
} // namespace

float4 LookRotationTowards(const xform& bone, const float3& origin, const float4& originAxesRotation,
                           const float3& lookAxis, const float3& target, float weight)
{
    const float d = Length3(target - origin);
    // The look point is put as far from the origin as the target is. The arc is then measured from
    // the turning bone's position, which need not be the origin.
    const float3 look = origin - RotateVector(originAxesRotation, lookAxis * d);
    float3 position = bone.t;
    position.w = 0.0f;
    float4 q = ShortestArcRotation(look - position, target - position);
    q = NormalizeFast(q);
    // Only the vector part is scaled, so the angle does not shrink in proportion: a 90 degree turn
    // at weight 0.5 becomes about 53 degrees.
    return NormalizeFast(float4{q.x * weight, q.y * weight, q.z * weight, q.w});
}

// Reads the global transforms of the middle joint and, for goals 0 and 1, of the foot, so these
// must be current.
float3 DefaultHintPosition(const Human& human, const SkeletonPose& globalPose, int32_t goal)
{
    const LimbGoalBones& bones = GetLimbGoalBones(goal);
    float3 p = PositionOf(globalPose, NodeOf(human, bones.middle));
    if (goal < 2)
    {
        const int32_t foot = NodeOf(human, bones.end);
        const float4 frame = BoneRotationToAxesFrame(human, foot, globalPose.m_X.Get()[foot].q);
        p = p + RotateVector(frame, float3{0.0f, -0.25f * human.m_Scale, 0.0f, 0.0f});
        p.w = 0.0f;
    }
    return p;
}

// Takes a global bone rotation and stores it relative to the parent, whose global rotation must be
// current. The twist transfer then works on the local pose, so the chain from middle to end is
// recomputed last.
void SetGoalEndRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& localPose,
                        SkeletonPose& scratchPose, SkeletonPose& globalPose)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const LimbGoalBones& bones = GetLimbGoalBones(goal);
    const int32_t end = NodeOf(human, bones.end), middle = NodeOf(human, bones.middle);
    const int32_t parent = skeleton.m_Node.Get()[end].m_ParentId;
    const float4 parentQ = parent != -1 ? globalPose.m_X.Get()[parent].q : float4{0.0f, 0.0f, 0.0f, 1.0f};
    localPose.m_X.Get()[end].q = NormalizeFast(QuaternionProduct(QuaternionConjugate(parentQ), rotation));
    TransferEndTwist(human, bones.middle, bones.end, 0.05f, 1, localPose, scratchPose);
    LocalToGlobalNode(skeleton, localPose, globalPose, end, middle);
}

void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose,
                  SkeletonPose& scratchPose)
{
    if (!HasRequiredHumanBones(human))
        return;
    SolveLookAt(human, pose, localPose, globalPose);
    // All positions come before the rotations, because solving a position turns the parents of the
    // end bone and would carry off an end rotation set earlier.
    for (int32_t goal = 0; goal < kHumanLimbGoalCount; ++goal)
        SolveGoalPosition(human, pose.m_GoalArray[goal], goal, localPose, globalPose);
    for (int32_t goal = 0; goal < kHumanLimbGoalCount; ++goal)
        SolveGoalRotation(human, pose.m_GoalArray[goal], goal, localPose, scratchPose, globalPose);
    // The steps above refresh single chains only; this brings the remaining nodes in line with the
    // local pose.
    LocalToGlobalPose(*human.m_Skeleton.Get(), localPose, globalPose);
}
