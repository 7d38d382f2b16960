/*
 * Carries motion between a concrete skeleton and the scale-free human pose. One direction fits the
 * input pose to the muscle axes, moves bend and twist between neighbouring limb joints, reads the
 * muscles and then derives the body root and limb goals. The other poses the reference skeleton
 * from muscles, centres the Hips on the body frame and puts the root into node 0. Both first call
 * HasRequiredHumanBones, because later steps index nodes without testing for -1. The work and
 * scratch poses belong to the caller and are overwritten in stages, so the order of steps matters.
 */
#include "Runtime/AnimationEvaluation/Retargeting.h"

#include <cmath>

#include "Runtime/AnimationData/LimbSolvers.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/MuscleSpace.h"

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kSmallW = 0.000001f;
const float4 kIdentityQ{0.0f, 0.0f, 0.0f, 1.0f};

int32_t NodeOf(const Human& human, int32_t bone)
{
    return bone >= 0 && bone < kHumanBoneCount ? human.m_HumanBoneIndex[bone] : -1;
}

bool Has(const Human& human, int32_t bone)
{
    return NodeOf(human, bone) != -1;
}

const Skeleton& SkeletonOf(const Human& human)
{
    return *human.m_Skeleton.Get();
}

int32_t ParentOf(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_Node.Get()[node].m_ParentId;
}

const Axes* AxesOfNode(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node.Get()[node].m_AxesId;
    return id == -1 ? nullptr : skeleton.m_AxesArray.Get() + id;
}

xform* X(SkeletonPose& pose)
{
    return pose.m_X.Get();
}

const xform* X(const SkeletonPose& pose)
{
    return pose.m_X.Get();
}

// The bone must be present, since a node of -1 would index before the array. Clearing w keeps it
// out of later sums and differences.
float3 Position(const Human& human, const SkeletonPose& pose, int32_t bone)
{
    float3 t = X(pose)[NodeOf(human, bone)].t;
    t.w = 0.0f;
    return t;
}

// A zero vector comes back as zero instead of dividing by zero, so coinciding joints give no
// direction.
float3 Normalize3(const float3& v)
{
    const float length = Length3(v);
    return length > 0.0f ? v * (1.0f / length) : float3{};
}

// A lane whose scale is below the guard is passed through undivided: a flattened axis yields the
// plain offset, not a huge value.
float3 SafeDivide(const float3& v, const float3& s)
{
    auto lane = [](float a, float b) { return std::fabs(b) < kScaleGuard ? a : a / b; };
    return float3{lane(v.x, s.x), lane(v.y, s.y), lane(v.z, s.z), 0.0f};
}

float3 Average(const float3& a, const float3& b)
{
    return (a + b) * 0.5f;
}

// The scratch global of a chain whose top has an identity parent: its
// global rotations are the rotations relative to the top's parent.
void ChainRotations(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& scratch, int32_t top,
                    int32_t end)
{
    // The identity parent makes the top's local and global rotations equal, which the transfer
    // functions rely on when they assign one value to both. This overwrites the parent's entry in
    // the scratch pose.
    const int32_t parent = ParentOf(skeleton, top);
    if (parent != -1)
        X(scratch)[parent].q = kIdentityQ;
    LocalToGlobalRotationNode(skeleton, local, scratch, end, top);
}

float4 ParentRelative(const float4& parent, const float4& global)
{
    return NormalizeFast(QuaternionProduct(QuaternionConjugate(parent), global));
}

// The tangents of a rotation in a node's axes frame, decomposed as swing
// after twist.
float4 SwingTwistTangents(const float4& local, const Axes& axes)
{
    const float4 r = ToAxesFrame(local, axes);
    // A half turn has w near 0. The floor keeps the tangents finite, at the price of very large
    // values.
    const float w = std::fabs(r.w) < kSmallW ? kSmallW : r.w;
    const float4 t{r.x / w, r.y / w, r.z / w, 1.0f};
    // Inverts the product built in FromSwingTwistTangents. With twist 1 and swing (0.5, 0) the
    // rotation's tangents are (1, 0.5, -0.5); here (0.5 + 0.5) / 2 gives 0.5 and (-0.5 + 0.5) / 2
    // gives 0 again.
    const float twist = t.x * t.x + 1.0f;
    return float4{t.x, (t.y - t.x * t.z) / twist, (t.z + t.x * t.y) / twist, 1.0f};
}

// Multiplies swing by twist with w fixed at 1, then normalises. A caller can thus zero one tangent
// and rebuild the rotation with the others unchanged.
float4 FromSwingTwistTangents(const float4& t, const Axes& axes)
{
    const float4 r = NormalizeFast(float4{t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f});
    return FromAxesFrame(r, axes);
}

// The input is the tangent of half the angle, so 1 gives 2 * 45 = 90 degrees. The sign is dropped
// because callers compare sizes.
float TangentAngleDegrees(float t)
{
    return std::fabs(2.0f * std::atan(t)) * kRadiansToDegrees;
}

void ConstrainBone(const Human& human, const SkeletonPose& reference, HumanPose& pose, SkeletonPose& global,
                   SkeletonPose& local, int32_t bone, int32_t stop)
{
    if (Has(human, bone))
        ConstrainHumanBone(human, reference, pose, global, local, bone, stop);
}

int32_t PresentOr(const Human& human, int32_t bone, int32_t fallback)
{
    return Has(human, bone) ? bone : fallback;
}

// Turns the whole limb about its top joint so that the end lies in the direction of the input's
// end. Only the direction is matched: a rotation cannot change the distance, so a limb whose bend
// differs still ends short or long.
void AimLimb(const Human& human, const SkeletonPose& globalIn, SkeletonPose& globalWork, SkeletonPose& localWork,
             int32_t endBone, int32_t topBone)
{
    const Skeleton& skeleton = SkeletonOf(human);
    const int32_t top = NodeOf(human, topBone), end = NodeOf(human, endBone);
    const float3 topPosition = Position(human, globalWork, topBone);
    const float3 u = Position(human, globalWork, endBone) - topPosition;
    // Both directions start from the working top position, so a top joint that has moved away from
    // the input still aims at the input's end point.
    const float3 v = Position(human, globalIn, endBone) - topPosition;
    X(globalWork)[top].q = NormalizeFast(QuaternionProduct(ShortestArcRotation(u, v), X(globalWork)[top].q));
    // Only the top's local rotation changes; the joints below keep theirs and get new globals from
    // the next call.
    GlobalToLocalRotationChain(skeleton, globalWork, localWork, top, top);
    LocalToGlobalNode(skeleton, localWork, globalWork, end, top);
}

// The translation must be reduced by the root before it is rotated by the inverse. The goal's
// scale is reset to 1.
void ExpressInRoot(const xform& root, xform& goal)
{
    const float4 inverse = QuaternionConjugate(root.q);
    goal.t = RotateVector(inverse, goal.t - root.t);
    goal.q = NormalizeFast(QuaternionProduct(inverse, goal.q));
    goal.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
}

void DivideByScale(float3& t, float scale)
{
    t.x /= scale;
    t.y /= scale;
    t.z /= scale;
}

void MultiplyByScale(float3& t, float scale)
{
    t.x *= scale;
    t.y *= scale;
    t.z *= scale;
}

bool IsFootGoal(int32_t goal)
{
    return goal == 0 || goal == 1;
}
} // namespace

bool HasRequiredHumanBones(const Human& human)
{
    // The counts must match because one node index is used for both the skeleton and its reference
    // pose.
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const SkeletonPose* pose = human.m_SkeletonPose.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0 || pose == nullptr || pose->m_Count != skeleton->m_Count)
        return false;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        if (IsRequiredBone(bone) && !Has(human, bone))
            return false;
    // Node 0 receives the body root while the Hips get their own transform, so the two cannot
    // share a node.
    if (NodeOf(human, kHips) == 0)
        return false;
    // Every bone hangs below the nearest bone above it in the model.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        // Missing bones are stepped over until a present one is found, so optional bones do not
        // fail the test. Other nodes may lie between the two; only ancestry counts.
        int32_t above = GetHumanParentBone(bone);
        while (above != -1 && !Has(human, above))
            above = GetHumanParentBone(above);
        if (above == -1)
            continue;
        const int32_t ancestor = NodeOf(human, above);
        int32_t node = ParentOf(*skeleton, NodeOf(human, bone));
        while (node != -1 && node != ancestor)
            node = ParentOf(*skeleton, node);
        if (node == -1)
            return false;
    }
    return true;
}

// Gives the point where a bone's mass is taken to sit, mostly midway to the next joint. Optional
// bones are tested before their position is read; the other joints named here must exist.
float3 HumanBoneMassPoint(const Human& human, const SkeletonPose& g, int32_t bone)
{
    auto P = [&](int32_t b) { return Position(human, g, b); };
    const bool shoulders = Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder);
    switch (bone)
    {
    case kHips:
        return (P(kLeftUpperLeg) + P(kRightUpperLeg) + P(kSpine)) * (1.0f / 3.0f);
    case kSpine:
        if (Has(human, kChest))
            return Average(P(kSpine), P(kChest));
        // The weights 0.45, 0.45 and 0.1 sum to 1. With both upper arms at height 1.4 and the
        // spine at 1.0 the point lies at 1.26 + 0.1 = 1.36.
        return (P(kLeftUpperArm) + P(kRightUpperArm)) * 0.45f + P(kSpine) * 0.1f;
    case kChest:
        if (Has(human, kUpperChest))
            return Average(P(kChest), P(kUpperChest));
        if (shoulders)
            return (P(kChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder)) * 0.25f;
        return (P(kLeftUpperArm) + P(kChest) + P(kRightUpperArm)) * (1.0f / 3.0f);
    case kUpperChest:
        if (shoulders)
            return (P(kUpperChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder)) * 0.25f;
        return (P(kLeftUpperArm) + P(kUpperChest) + P(kRightUpperArm)) * (1.0f / 3.0f);
    case kNeck:
        return Average(P(kNeck), P(kHead));
    case kLeftUpperLeg:
        return Average(P(kLeftUpperLeg), P(kLeftLowerLeg));
    case kRightUpperLeg:
        return Average(P(kRightUpperLeg), P(kRightLowerLeg));
    case kLeftLowerLeg:
        return Average(P(kLeftLowerLeg), P(kLeftFoot));
    case kRightLowerLeg:
        return Average(P(kRightLowerLeg), P(kRightFoot));
    case kLeftShoulder:
        return Average(P(kLeftShoulder), P(kLeftUpperArm));
    case kRightShoulder:
        return Average(P(kRightShoulder), P(kRightUpperArm));
    case kLeftUpperArm:
        return Average(P(kLeftUpperArm), P(kLeftLowerArm));
    case kRightUpperArm:
        return Average(P(kRightUpperArm), P(kRightLowerArm));
    case kLeftLowerArm:
        return Average(P(kLeftHand), P(kLeftUpperArm));
    case kRightLowerArm:
        return Average(P(kRightHand), P(kRightLowerArm));
    default:
        return P(bone);
    }
}

float3 HumanCenterOfMass(const Human& human, const SkeletonPose& globalPose)
{
    float3 sum{};
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        const float m = human.m_HumanBoneMass[bone];
        sum = sum + HumanBoneMassPoint(human, globalPose, bone) * m;
        mass += m;
    }
    // Divides by the mass actually summed, so missing bones do not pull the centre towards the
    // origin. With no mass at all the undivided sum is returned.
    return mass > 0.0f ? sum * (1.0f / mass) : sum;
}

float4 QuaternionFromAxes(const float3& x, const float3& y, const float3& z)
{
    return NormalizeFast(QuaternionFromBasis(x, y, z));
}

// Builds a body frame from four joints: up runs from the middle of the upper legs to the middle of
// the upper arms, and side adds the left-to-right spans of legs and arms. Shoulder and hip turns
// therefore both count. The result is taken relative to the human's stored root rotation, so a
// pose whose frame equals that rotation gives the identity.
float4 HumanBodyRotation(const Human& human, const SkeletonPose& g)
{
    auto P = [&](int32_t b) { return Position(human, g, b); };
    const float3 up =
        Normalize3(Average(P(kLeftUpperArm), P(kRightUpperArm)) - Average(P(kLeftUpperLeg), P(kRightUpperLeg)));
    const float3 side = Normalize3((P(kRightUpperLeg) - P(kLeftUpperLeg)) + (P(kRightUpperArm) - P(kLeftUpperArm)));
    // The side vector need not be square to up, so z is taken from both and x is then rebuilt from
    // up and z.
    const float3 z = Cross(side, up);
    const float3 x = Cross(up, z);
    return NormalizeFast(QuaternionProduct(QuaternionFromAxes(x, up, z), QuaternionConjugate(human.m_RootX.q)));
}

float GetFootBottomHeight(const Human& human, bool left)
{
    return GetHumanBoneAxes(human, left ? kLeftFoot : kRightFoot).m_Length;
}

void GetHumanTranslations(const Human& human, const SkeletonPose& globalPose, const float3* reference,
                          float3* translations)
{
    for (int32_t i = 0; i < kHumanTranslationBoneCount; ++i)
    {
        const int32_t a = GetTranslationBone(i), b = GetTranslationReferenceBone(i);
        // Cleared before the test, so a missing bone leaves a zero translation and not an old
        // value.
        translations[i] = float3{};
        if (!Has(human, a) || !Has(human, b))
            continue;
        const xform& bx = X(globalPose)[NodeOf(human, b)];
        // The offset is measured in the reference bone's axes frame with its scale removed, so
        // turning or scaling that bone does not change it.
        const float4 frame = BoneRotationToAxesFrame(human, NodeOf(human, b), bx.q);
        float3 offset = SafeDivide(
            RotateVector(QuaternionConjugate(frame), Position(human, globalPose, a) - Position(human, globalPose, b)),
            bx.s);
        // The reference is in skeleton units and must be subtracted before the division by the
        // human scale. An offset of 0.5 with reference 0.3 and scale 2 gives 0.1. Without a
        // reference the full offset is stored.
        if (reference != nullptr)
            offset = offset - reference[i];
        DivideByScale(offset, human.m_Scale);
        offset.w = 0.0f;
        translations[i] = offset;
    }
}

// Adds each translation to the bone's present position, undoing the scale and frame steps of
// GetHumanTranslations. The scratch pose is left with partial chains relative to a reset parent,
// so its globals must be recomputed before they are used.
void SetHumanTranslations(const Human& human, const float3* translations, SkeletonPose& localPose,
                          SkeletonPose& globalScratch)
{
    const Skeleton& skeleton = SkeletonOf(human);
    for (int32_t i = 0; i < kHumanTranslationBoneCount; ++i)
    {
        const int32_t a = GetTranslationBone(i), b = GetTranslationReferenceBone(i);
        if (!Has(human, a) || !Has(human, b))
            continue;
        const int32_t an = NodeOf(human, a), bn = NodeOf(human, b);
        const int32_t bParent = ParentOf(skeleton, bn);
        // A neutral parent is enough: the shift is applied and turned back into a local transform
        // within the same frame, so what lies above cancels out.
        if (bParent != -1)
            X(globalScratch)[bParent] = xform();
        LocalToGlobalNode(skeleton, localPose, globalScratch, an, bn);
        const xform& bx = X(globalScratch)[bn];
        float3 offset = bx.s * translations[i];
        MultiplyByScale(offset, human.m_Scale);
        const float4 frame = BoneRotationToAxesFrame(human, bn, bx.q);
        X(globalScratch)[an].t = X(globalScratch)[an].t + RotateVector(frame, offset);
        // Written back at once, so a later translation whose chain includes this bone starts from
        // the moved position.
        GlobalToLocalChain(skeleton, globalScratch, localPose, an, an);
    }
}

// Moves the middle joint's y swing into the top joint while keeping the middle's rotation relative
// to the top's parent and the direction of the top bone. Removing the swing and restoring the
// direction work against each other, hence the loop.
void TransferMidJointBend(const Human& human, int32_t topBone, int32_t middleBone, float threshold, int32_t iterations,
                          SkeletonPose& local, SkeletonPose& scratch)
{
    const Skeleton& skeleton = SkeletonOf(human);
    const int32_t top = NodeOf(human, topBone), middle = NodeOf(human, middleBone);
    if (top == -1 || middle == -1)
        return;
    const Axes* axes = AxesOfNode(skeleton, middle);
    if (axes == nullptr)
        return;
    ChainRotations(skeleton, local, scratch, top, middle);
    // Larger than any angle TangentAngleDegrees can return, so the first pass is not taken for a
    // worsening one.
    float previous = 360.0f;
    for (int32_t i = 0; i < iterations; ++i)
    {
        float4 t = SwingTwistTangents(X(local)[middle].q, *axes);
        const float a = TangentAngleDegrees(t.y);
        // Stops below the threshold, or within ten times of it once the angle grows again. With
        // 0.1 a rise from 0.5 to 0.6 ends the loop, while a rise from 5 to 6 does not.
        if (a < threshold || (a < 10.0f * threshold && a > previous))
            break;
        previous = a;
        const float4 middleGlobal = X(scratch)[middle].q;
        const float4 topReference = X(scratch)[top].q;
        t.y = 0.0f;
        X(local)[middle].q = FromSwingTwistTangents(t, *axes);
        // Solves top * middle = middleGlobal for the top. The alignment then swings the top bone
        // back to its old direction, which can bring some of the y swing back.
        float4 topGlobal = NormalizeFast(QuaternionProduct(middleGlobal, QuaternionConjugate(X(local)[middle].q)));
        AlignBoneDirection(skeleton, topReference, topGlobal, top);
        X(scratch)[top].q = topGlobal;
        // Local equals global here because ChainRotations reset the parent above the top.
        X(local)[top].q = topGlobal;
        X(scratch)[middle].q = middleGlobal;
        // The middle absorbs what the alignment changed, so its global rotation stays the same in
        // each pass.
        X(local)[middle].q = ParentRelative(topGlobal, middleGlobal);
    }
}

// Moves twist from the end joint, a hand or foot, into the bone above it. The end's global
// rotation and the direction of the middle bone are kept, so only the split of twist between the
// two changes.
void TransferEndTwist(const Human& human, int32_t middleBone, int32_t endBone, float threshold, int32_t iterations,
                      SkeletonPose& local, SkeletonPose& scratch)
{
    const Skeleton& skeleton = SkeletonOf(human);
    const int32_t middle = NodeOf(human, middleBone), end = NodeOf(human, endBone);
    if (middle == -1 || end == -1)
        return;
    const Axes* middleAxes = AxesOfNode(skeleton, middle);
    const Axes* endAxes = AxesOfNode(skeleton, end);
    if (middleAxes == nullptr || endAxes == nullptr)
        return;
    ChainRotations(skeleton, local, scratch, middle, end);
    const float4 target = X(scratch)[end].q;
    const float4 middleReference = X(scratch)[middle].q;
    float previous = 360.0f;
    for (int32_t pass = 0; pass < iterations; ++pass)
    {
        if (pass == 0)
        {
            // The first pass drops both joints' rotations and starts from zero axis values, so the
            // result does not start from the old split. Later passes clear just the end's twist.
            SetNodeAxisValues(skeleton, local, float4{}, middle);
            SetNodeAxisValues(skeleton, local, float4{}, end);
        }
        else
        {
            float4 t = SwingTwistTangents(X(local)[end].q, *endAxes);
            t.x = 0.0f;
            X(local)[end].q = FromSwingTwistTangents(t, *endAxes);
        }
        ChainRotations(skeleton, local, scratch, middle, end);
        // The global turn that brings the end back onto its target is applied to the middle bone.
        // Aligning afterwards restores that bone's direction and leaves it the turn about its own
        // axis.
        const float4 correction = NormalizeFast(QuaternionProduct(target, QuaternionConjugate(X(scratch)[end].q)));
        float4 middleGlobal = NormalizeFast(QuaternionProduct(correction, X(scratch)[middle].q));
        AlignBoneDirection(skeleton, middleReference, middleGlobal, middle);
        X(scratch)[middle].q = middleGlobal;
        X(local)[middle].q = middleGlobal;
        X(scratch)[end].q = target;
        X(local)[end].q = ParentRelative(middleGlobal, target);
        const float twist = TangentAngleDegrees(SwingTwistTangents(X(local)[end].q, *endAxes).x);
        // Tested after the pass has been stored, so at least one pass takes effect. A growing
        // twist is tolerated until the third pass.
        if (twist < threshold || (pass >= 2 && twist > previous))
            break;
        previous = twist;
    }
}

// Scales the twist of one bone and hands the rest to its child, whose global rotation is restored.
// With factor 0.5 a twist value of 0.8 becomes 0.4. A factor of 1 returns early and leaves the
// pose untouched.
void ScaleBoneTwist(const Human& human, int32_t bone, int32_t child, float factor, SkeletonPose& local,
                    SkeletonPose& scratch)
{
    const Skeleton& skeleton = SkeletonOf(human);
    const int32_t node = NodeOf(human, bone), childNode = NodeOf(human, child);
    if (node == -1 || childNode == -1 || factor == 1.0f)
        return;
    const Axes* axes = AxesOfNode(skeleton, node);
    if (axes == nullptr)
        return;
    ChainRotations(skeleton, local, scratch, node, childNode);
    const float4 childGlobal = X(scratch)[childNode].q;
    const float4 previous = X(scratch)[node].q;
    float4 muscles = QuaternionToAxisValues(X(local)[node].q, *axes);
    muscles.x *= factor;
    float4 rotation = AxisValuesToQuaternion(muscles, *axes);
    AlignBoneDirection(skeleton, previous, rotation, node);
    X(local)[node].q = rotation;
    X(scratch)[node].q = rotation;
    // Runs to the child's direct parent, not to the bone, so nodes lying between the two are
    // included when the child is made relative again.
    LocalToGlobalRotationNode(skeleton, local, scratch, ParentOf(skeleton, childNode), node);
    X(local)[childNode].q = ParentRelative(X(scratch)[ParentOf(skeleton, childNode)].q, childGlobal);
}

void DistributeLimbTwists(const Human& human, SkeletonPose& localPose, SkeletonPose& globalScratch)
{
    if (!HasRequiredHumanBones(human))
        return;
    struct Twist
    {
        int32_t bone, child;
        float factor;
    };
    // Each lower bone comes before its upper bone. The twist an upper bone gives up lands on the
    // lower one and stays there; in the reverse order it would be scaled a second time and passed
    // on to the hand or foot.
    const Twist twists[] = {
        {kLeftLowerArm, kLeftHand, human.m_ForeArmTwist},   {kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist},
        {kRightLowerArm, kRightHand, human.m_ForeArmTwist}, {kRightUpperArm, kRightLowerArm, human.m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, human.m_LegTwist},       {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, human.m_LegTwist},     {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist},
    };
    for (const Twist& t : twists)
        ScaleBoneTwist(human, t.bone, t.child, t.factor, localPose, globalScratch);
}

void RetargetSkeletonToHumanPose(const Human& human, const SkeletonPose& localIn, HumanPose& pose,
                                 SkeletonPose& globalIn, SkeletonPose& globalWork, SkeletonPose& localWork,
                                 SkeletonPose& scratch, const float3* referenceTranslations)
{
    if (!HasRequiredHumanBones(human))
        return;
    const Skeleton& skeleton = SkeletonOf(human);
    const SkeletonPose& reference = *human.m_SkeletonPose.Get();
    LocalToGlobalPose(skeleton, localIn, globalIn);
    CopySkeletonPose(globalIn, globalWork);
    CopySkeletonPose(localIn, localWork);

    // Nodes that are no human bone keep their reference rotation.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        if (skeleton.m_Node.Get()[i].m_AxesId == -1)
        {
            // Reads the parent's rotation from the pose being changed, so a parent must come
            // before its children for the update to reach them.
            const int32_t parent = ParentOf(skeleton, int32_t(i));
            const float4 parentQ = parent != -1 ? X(globalWork)[parent].q : kIdentityQ;
            X(globalWork)[i].q = NormalizeFast(QuaternionProduct(parentQ, X(reference)[i].q));
        }
    // Human bones kept their input global rotations, so their locals now take up whatever the
    // nodes above them lost.
    GlobalToLocalRotations(skeleton, globalWork, localWork);

    // If this is skipped the pose keeps the translations it came with.
    if (human.m_HasTDoF && referenceTranslations != nullptr)
    {
        // The translations read a pose rooted at identity with the Hips in place.
        const int32_t hips = NodeOf(human, kHips);
        // The root and Hips are swapped just for this reading and restored below, because the
        // following steps go on using the working pose.
        const xform keepRoot = X(localWork)[0];
        const xform keepHips = X(localWork)[hips];
        X(localWork)[0] = xform();
        X(localWork)[hips] = X(globalIn)[hips];
        LocalToGlobalPose(skeleton, localWork, scratch);
        GetHumanTranslations(human, scratch, referenceTranslations, pose.m_TDoFArray.elements);
        X(localWork)[0] = keepRoot;
        X(localWork)[hips] = keepHips;
    }

    // Without a shoulder the upper arm is its own stop. Shoulders, upper limbs and lower limbs
    // follow in that order, so each bone is fitted below a parent that is already fitted.
    const int32_t leftShoulderStop = PresentOr(human, kLeftShoulder, kLeftUpperArm);
    const int32_t rightShoulderStop = PresentOr(human, kRightShoulder, kRightUpperArm);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kLeftShoulder, kLeftShoulder);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kRightShoulder, kRightShoulder);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kLeftUpperArm, leftShoulderStop);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kRightUpperArm, rightShoulderStop);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kLeftUpperLeg, kLeftUpperLeg);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kRightUpperLeg, kRightUpperLeg);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kLeftLowerArm, kLeftUpperArm);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kRightLowerArm, kRightUpperArm);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kLeftLowerLeg, kLeftUpperLeg);
    ConstrainBone(human, globalIn, pose, globalWork, localWork, kRightLowerLeg, kRightUpperLeg);

    TransferMidJointBend(human, kLeftUpperArm, kLeftLowerArm, 0.1f, 10, localWork, scratch);
    TransferMidJointBend(human, kRightUpperArm, kRightLowerArm, 0.1f, 10, localWork, scratch);
    TransferMidJointBend(human, kLeftUpperLeg, kLeftLowerLeg, 0.1f, 10, localWork, scratch);
    TransferMidJointBend(human, kRightUpperLeg, kRightLowerLeg, 0.1f, 10, localWork, scratch);

    // Reading and writing all muscles reduces the whole pose to what they can express. That shifts
    // hands and feet slightly, so the limbs are aimed at the input afterwards.
    GetAllHumanMuscles(human, localWork, pose);
    SetAllHumanMuscles(human, pose, localWork);
    LocalToGlobalPose(skeleton, localWork, globalWork);

    AimLimb(human, globalIn, globalWork, localWork, kLeftFoot, kLeftUpperLeg);
    AimLimb(human, globalIn, globalWork, localWork, kRightFoot, kRightUpperLeg);
    AimLimb(human, globalIn, globalWork, localWork, kLeftHand, kLeftUpperArm);
    AimLimb(human, globalIn, globalWork, localWork, kRightHand, kRightUpperArm);

    for (int32_t bone : {kLeftHand, kRightHand, kLeftFoot, kRightFoot, kHead})
    {
        const int32_t node = NodeOf(human, bone);
        // These bones take the input's global rotation. For hands and feet this can leave twist at
        // the wrist or ankle, which the transfers below move up the limb, so they have to run
        // after this loop.
        X(globalWork)[node].q = X(globalIn)[node].q;
        GlobalToLocalRotationChain(skeleton, globalWork, localWork, node, node);
    }

    TransferEndTwist(human, kLeftLowerArm, kLeftHand, 0.1f, 5, localWork, scratch);
    TransferEndTwist(human, kRightLowerArm, kRightHand, 0.1f, 5, localWork, scratch);
    TransferEndTwist(human, kLeftLowerLeg, kLeftFoot, 0.1f, 5, localWork, scratch);
    TransferEndTwist(human, kRightLowerLeg, kRightFoot, 0.1f, 5, localWork, scratch);

    GetAllHumanMuscles(human, localWork, pose);
    // Rebuilds the pose from the reference and the final muscles alone. The centre of mass and
    // body rotation must come from this pose, since it is what the muscles reproduce later.
    CopySkeletonPose(reference, localWork);
    SetAllHumanMuscles(human, pose, localWork);
    LocalToGlobalPose(skeleton, localWork, globalWork);

    // The body, carried from the reference-rooted hips onto the input hips.
    const float3 com = HumanCenterOfMass(human, globalWork);
    const float4 rotation = HumanBodyRotation(human, globalWork);
    const int32_t hips = NodeOf(human, kHips);
    const xform& hw = X(globalWork)[hips];
    const xform& hi = X(globalIn)[hips];
    // The rotation that takes the rebuilt Hips onto the input Hips; applied to the body rotation
    // it gives the body's rotation in the input pose.
    const float4 carry = NormalizeFast(QuaternionProduct(hi.q, QuaternionConjugate(hw.q)));
    pose.m_RootX.q = NormalizeFast(QuaternionProduct(carry, rotation));
    // The offset from Hips to centre of mass is brought into the Hips' own frame, scaled by the
    // input Hips and turned with them, so the centre follows the actual character.
    pose.m_RootX.t = hi.t + RotateVector(hi.q, hi.s * RotateVector(QuaternionConjugate(hw.q), com - hw.t));
    pose.m_RootX.t.w = 0.0f;
    pose.m_RootX.s = float3{1.0f, 1.0f, 1.0f, 1.0f};

    for (int32_t goal = 0; goal < kHumanLimbGoalCount; ++goal)
    {
        const int32_t node = NodeOf(human, GetLimbGoalBones(goal).goal);
        xform& x = pose.m_GoalArray[goal].m_X;
        x.t = X(globalIn)[node].t;
        x.t.w = 0.0f;
        x.q = BoneRotationToAxesFrame(human, node, X(globalIn)[node].q);
        // Foot goals are moved along the x axis of their axes frame by the foot's bottom height,
        // so they mark the sole rather than the ankle.
        if (IsFootGoal(goal))
            x.t = x.t + RotateVector(x.q, float3{GetFootBottomHeight(human, goal == 0), 0.0f, 0.0f, 0.0f});
        ExpressInRoot(pose.m_RootX, x);
        DivideByScale(x.t, human.m_Scale);
    }
    // Divided last because the goals above are expressed against the unscaled root. With scale 2,
    // root 4 and goal 6 the goal becomes (6 - 4) / 2 = 1; dividing the root first would give (6 -
    // 2) / 2 = 2.
    DivideByScale(pose.m_RootX.t, human.m_Scale);
}

void RetargetHumanPoseToSkeleton(const Human& human, const HumanPose& humanPose, const HumanPose* musclePose,
                                 const xform& rootX, HumanPose& work, SkeletonPose& localOut, SkeletonPose& globalOut)
{
    if (!HasRequiredHumanBones(human))
        return;
    const Skeleton& skeleton = SkeletonOf(human);
    // The work pose may be humanPose itself, which is then changed in place. Otherwise humanPose
    // stays intact and work is overwritten here, before musclePose is read.
    if (&work != &humanPose)
        work = humanPose;
    // The stored translation is scale-free, so it is multiplied up before rootX is applied; rootX
    // is already in skeleton units.
    MultiplyByScale(work.m_RootX.t, human.m_Scale);
    work.m_RootX = XFormCompose(rootX, work.m_RootX);

    const HumanPose& goalSource = musclePose != nullptr ? *musclePose : humanPose;
    for (int32_t goal = 0; goal < kHumanLimbGoalCount; ++goal)
    {
        HumanGoal& g = work.m_GoalArray[goal];
        g = goalSource.m_GoalArray[goal];
        MultiplyByScale(g.m_X.t, human.m_Scale);
        g.m_X = XFormCompose(rootX, g.m_X);
        // Shifts a foot goal from the sole back to the ankle, scaled by the goal: height 0.1 with
        // scale 2 moves it by -0.2 along its x axis.
        if (IsFootGoal(goal))
            g.m_X.t = g.m_X.t + RotateVector(g.m_X.q, float3{-GetFootBottomHeight(human, goal == 0) * g.m_X.s.x, 0.0f,
                                                             0.0f, 0.0f});
    }

    CopySkeletonPose(*human.m_SkeletonPose.Get(), localOut);
    // Folding changes the muscles in work, so it has to come before they are written to the
    // skeleton.
    FoldMissingBoneMuscles(human, work);
    SetAllHumanMuscles(human, work, localOut);
    LocalToGlobalPose(skeleton, localOut, globalOut);

    const float3 com = HumanCenterOfMass(human, globalOut);
    const float4 rotation = HumanBodyRotation(human, globalOut);
    const int32_t hips = NodeOf(human, kHips);
    const xform hipsGlobal = X(globalOut)[hips];
    // Expresses the Hips relative to the centre of mass and body rotation. Once node 0 holds the
    // body root, the body frame lands on that root and not the Hips.
    const float4 inverse = QuaternionConjugate(rotation);
    X(localOut)[hips].t = RotateVector(inverse, hipsGlobal.t - com);
    X(localOut)[hips].q = NormalizeFast(QuaternionProduct(inverse, hipsGlobal.q));
    X(localOut)[hips].s = hipsGlobal.s;

    // The Hips were placed using humanPose, and writing muscles skips them, so swapping in the
    // other pose's muscles changes the limbs but not that placement. The new values are raw and
    // need folding again.
    if (musclePose != nullptr)
    {
        work.m_DoFArray = musclePose->m_DoFArray;
        CopyHandMuscles(work.m_LeftHandPose, musclePose->m_LeftHandPose);
        CopyHandMuscles(work.m_RightHandPose, musclePose->m_RightHandPose);
        work.m_TDoFArray = musclePose->m_TDoFArray;
        FoldMissingBoneMuscles(human, work);
        SetAllHumanMuscles(human, work, localOut);
    }
    // Comes after the final muscles because each shift is turned by the reference bone's current
    // rotation.
    if (human.m_HasTDoF)
        SetHumanTranslations(human, work.m_TDoFArray.elements, localOut, globalOut);
    X(localOut)[0] = work.m_RootX;
    // Needed even though globals were computed before: the Hips, root and possibly the muscles
    // have changed, and the translation step used this pose as scratch.
    LocalToGlobalPose(skeleton, localOut, globalOut);
}
