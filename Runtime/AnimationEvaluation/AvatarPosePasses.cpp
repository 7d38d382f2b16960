/*
 * Moves poses between the animated value array, the human skeleton and the avatar skeleton, and
 * runs the human passes in between. RetargetEvalOutputPose turns the evaluated human pose into a
 * skeleton pose, RunHumanIKPass solves the weighted goals on it, and ApplyHumanPoseToAvatarPose
 * carries the result to the avatar's nodes. These three share the workspace's poses and do nothing
 * when the poses or the required bones are missing. The foot transforms in the memory link one
 * frame to the next. IK weights act as requests for one pass: they are cleared once handled, and
 * foot stabilisation raises them again.
 */
#include "Runtime/AnimationEvaluation/AvatarPosePasses.h"

#include <cmath>

#include "Runtime/AnimationEvaluation/HumanIK.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/Retargeting.h"

namespace
{
constexpr float kSmallW = 0.000001f;

// The gate for the passes that dereference the human skeleton and the workspace poses. A generic
// avatar fails it, because its workspace has null poses.
bool HasHumanSkeleton(const AvatarConstant& avatar, const AvatarWorkspace& workspace)
{
    return avatar.IsHuman() && workspace.m_HumanLocalPose != nullptr && workspace.m_HumanGlobalPose != nullptr &&
           workspace.m_HumanScratchPose != nullptr && HasRequiredHumanBones(*avatar.m_Human.Get());
}

// Each channel falls back separately, so a node with just an animated rotation keeps the
// fallback's position and scale. An index other than -1 has to lie within its value array.
void ReadBinding(const ValueArray& values, const TransformValueBinding& binding, const xform& fallback, xform& x)
{
    x.t = binding.m_PositionIndex != -1 ? values.m_PositionValues.Get()[binding.m_PositionIndex] : fallback.t;
    x.q = binding.m_RotationIndex != -1 ? values.m_QuaternionValues.Get()[binding.m_RotationIndex] : fallback.q;
    x.s = binding.m_ScaleIndex != -1 ? values.m_ScaleValues.Get()[binding.m_ScaleIndex] : fallback.s;
}

// The counterpart of ReadBinding: a channel with index -1 has no slot and is skipped.
void WriteBinding(ValueArray& values, const TransformValueBinding& binding, const xform& x)
{
    if (binding.m_PositionIndex != -1)
        values.m_PositionValues.Get()[binding.m_PositionIndex] = x.t;
    if (binding.m_RotationIndex != -1)
        values.m_QuaternionValues.Get()[binding.m_RotationIndex] = x.q;
    if (binding.m_ScaleIndex != -1)
        values.m_ScaleValues.Get()[binding.m_ScaleIndex] = x.s;
}

// The rotation vector of a quaternion: 2 atan of its vector part over w.
float3 RotationVector(const float4& q)
{
    // Near a half turn w approaches 0, and the floor keeps the division finite. For (1, 0, 0, 0)
    // the ratio is 1e6, and twice its arctangent is about pi.
    const float w = std::fabs(q.w) < kSmallW ? kSmallW : q.w;
    const float4 t = TwiceArctangent(float4{q.x / w, q.y / w, q.z / w, 0.0f});
    return float3{t.x, t.y, t.z, 0.0f};
}

// The inverse of RotationVector: the half-angle tangents form the vector part over a w of 1, and
// normalising gives the quaternion. A vector of (pi/2, 0, 0) becomes (1, 0, 0, 1) and then about
// (0.707, 0, 0, 0.707).
float4 FromRotationVector(const float3& v)
{
    const float4 t = HalfAngleTangent(float4{v.x, v.y, v.z, 0.0f});
    return NormalizeFast(float4{t.x, t.y, t.z, 1.0f});
}

// The global transform of a node from a local pose, walking up to the root.
xform ChainGlobal(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const int32_t parent = skeleton.m_Node.Get()[node].m_ParentId;
    if (parent == -1)
        return local.m_X.Get()[node];
    // The parent's global comes first in the composition. The recursion ends because a validated
    // skeleton stores parents before their children.
    return XFormCompose(ChainGlobal(skeleton, local, parent), local.m_X.Get()[node]);
}

// The speed a foot goal may move at. Up to low it is 0, which pins the foot; above high it is
// doubled, so that a fast foot can catch up. With limits 0.1 and 1, speed 0.05 gives 0, 0.5 gives
// 0.5 and 1.5 gives 3.
float Allowance(float speed, float low, float high)
{
    if (speed <= low)
        return 0.0f;
    return speed > high ? 2.0f * speed : speed;
}

// Clears the weights alone; goal transforms and hint positions stay for later use.
void ClearIKWeights(HumanPose& pose)
{
    for (size_t g = 0; g < kHumanGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_WeightT = 0.0f;
        pose.m_GoalArray[g].m_WeightR = 0.0f;
        pose.m_GoalArray[g].m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = float4{};
}

bool WantsIK(const HumanPose& pose)
{
    const float4& l = pose.m_LookAtWeight;
    if (l.x > 0.0f || l.y > 0.0f || l.z > 0.0f || l.w > 0.0f)
        return true;
    for (size_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f)
            return true;
    }
    return false;
}
} // namespace

// Recurses to the parent first, so the chain is filled from the top down to node. stopNode itself
// is not read, and a stopNode of -1 walks up to the root.
void SkeletonPoseFromValuesChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                                 const TransformValueBinding* bindings, const int32_t* nodeMap, SkeletonPose& pose,
                                 int32_t node, int32_t stopNode)
{
    if (node == -1 || node == stopNode)
        return;
    SkeletonPoseFromValuesChain(skeleton, defaultPose, values, bindings, nodeMap, pose,
                                skeleton.m_Node.Get()[node].m_ParentId, stopNode);
    // bindings and defaultPose are indexed by the mapped k, but pose by the skeleton's own node.
    // An unmapped node keeps its transform, while its ancestors have already been read.
    const int32_t k = nodeMap[node];
    if (k == -1)
        return;
    ReadBinding(values, bindings[k], defaultPose.m_X.Get()[k], pose.m_X.Get()[node]);
}

// Walks the chain like SkeletonPoseFromValuesChain, with the same meaning of stopNode and nodeMap,
// but writes from the pose into the values.
void ValuesFromSkeletonPoseChain(const Skeleton& skeleton, const SkeletonPose& pose,
                                 const TransformValueBinding* bindings, const int32_t* nodeMap, ValueArray& values,
                                 int32_t node, int32_t stopNode)
{
    if (node == -1 || node == stopNode)
        return;
    ValuesFromSkeletonPoseChain(skeleton, pose, bindings, nodeMap, values, skeleton.m_Node.Get()[node].m_ParentId,
                                stopNode);
    const int32_t k = nodeMap[node];
    if (k != -1)
        WriteBinding(values, bindings[k], pose.m_X.Get()[node]);
}

// Node i uses binding i without a map, and the shorter of nodeCount and the pose ends the loop.
void ValuesFromSkeletonPose(uint32_t nodeCount, const SkeletonPose& pose, const TransformValueBinding* bindings,
                            ValueArray& values)
{
    for (uint32_t i = 0; i < nodeCount && i < pose.m_Count; ++i)
        WriteBinding(values, bindings[i], pose.m_X.Get()[i]);
}

// Reads just the nodes whose flag is -1 and leaves the rest of the pose as it is; null flags read
// them all. bindings and defaultPose are indexed by node and have to cover the same range.
void SkeletonPoseFromValuesUnbound(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                                   const TransformValueBinding* bindings, const int32_t* nodeFlags, SkeletonPose& pose,
                                   bool skipRoot)
{
    for (uint32_t i = skipRoot ? 1 : 0; i < nodeCount && i < pose.m_Count; ++i)
        if (nodeFlags == nullptr || nodeFlags[i] == -1)
            ReadBinding(values, bindings[i], defaultPose.m_X.Get()[i], pose.m_X.Get()[i]);
}

// m_HumanGlobalPose has to hold local transforms on entry, as ApplyHumanPoseToAvatarPose leaves
// it. The root and Hips in it are overwritten, so it has to be filled again before another call.
void WriteHumanSkeletonToAvatarPose(const AvatarConstant& avatar, const xform& rootX, AvatarWorkspace& workspace,
                                    SkeletonPose& avatarPose)
{
    if (!HasHumanSkeleton(avatar, workspace))
        return;
    const Human& human = *avatar.m_Human.Get();
    const Skeleton& humanSkeleton = *human.m_Skeleton.Get();
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton.Get();
    SkeletonPose& humanPose = *workspace.m_HumanGlobalPose;
    const int32_t* map = avatar.m_HumanSkeletonIndexArray.Get();
    // The avatar node that the human root lies on. Without one there is nothing to attach to, and
    // avatarPose stays untouched.
    const int32_t a = map[0];
    if (a == -1)
        return;

    // Starts from the stored avatar pose, so nodes the human does not map to keep its transforms.
    CopySkeletonPose(*avatar.m_AvatarSkeletonPose.Get(), avatarPose);
    avatarPose.m_X.Get()[0] = rootX;
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    // Taken before the human root is replaced below, since the Hips' old placement could not be
    // recovered afterwards.
    const xform hipsGlobal = ChainGlobal(humanSkeleton, humanPose, hips);
    const xform anchor = ChainGlobal(avatarSkeleton, avatarPose, a);
    // The Hips keep their placement, re-expressed under the avatar node of
    // the human root.
    humanPose.m_X.Get()[0] = anchor;
    // With the anchor at z 5, Hips at global (0, 1, 5) directly under it and no rotation or
    // scaling, the new local position is (0, 1, 0).
    const int32_t hipsParent = humanSkeleton.m_Node.Get()[hips].m_ParentId;
    if (hipsParent != -1)
        humanPose.m_X.Get()[hips] = XFormRelative(ChainGlobal(humanSkeleton, humanPose, hipsParent), hipsGlobal);
    // The anchor is a global transform and served just for the Hips. The copy writes locals, so
    // the root gets the local of node a back, and that node comes out unchanged.
    humanPose.m_X.Get()[0] = avatarPose.m_X.Get()[a];
    CopySkeletonPoseByIndex(humanPose, avatarPose, humanSkeleton.m_Count, map);
}

void ApplyHumanPoseToAvatarPose(const AvatarConstant& avatar, const xform& rootX, AvatarWorkspace& workspace,
                                SkeletonPose& avatarPose)
{
    if (!HasHumanSkeleton(avatar, workspace))
        return;
    const Human& human = *avatar.m_Human.Get();
    // The twists and the Hips change are made on a copy, so m_HumanLocalPose keeps the solved
    // pose.
    CopySkeletonPose(*workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose);
    DistributeLimbTwists(human, *workspace.m_HumanGlobalPose, *workspace.m_HumanScratchPose);
    WriteHumanSkeletonToAvatarPose(avatar, rootX, workspace, avatarPose);
}

void RunHumanIKPass(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalOutput& output,
                    AvatarMemory& memory, AvatarWorkspace& workspace, bool computeHints)
{
    (void)input;
    if (!HasHumanSkeleton(avatar, workspace))
        return;
    const Human& human = *avatar.m_Human.Get();
    HumanPose& pose = output.m_HumanPoseOutput;
    const bool wanted = WantsIK(pose);
    // The solver starts from the skeleton pose, so the evaluated root has to be in it first.
    workspace.m_HumanLocalPose->m_X.Get()[0] = pose.m_RootX;
    if (computeHints || wanted)
    {
        // The global pose costs a walk over the skeleton, so it is computed just when hints or a
        // solve need it.
        LocalToGlobalPose(*human.m_Skeleton.Get(), *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose);
        // Default hints come from the pose before the solve, and have to be set before
        // SolveHumanIK is given the goals.
        if (computeHints)
            for (int32_t goal = 0; goal < kHumanLimbGoalCount; ++goal)
                pose.m_GoalArray[goal].m_HintT = DefaultHintPosition(human, *workspace.m_HumanGlobalPose, goal);
        if (wanted)
            SolveHumanIK(human, pose, *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose,
                         *workspace.m_HumanScratchPose);
    }
    // Stored even when nothing was solved: StabilizeFootGoal measures the next foot movement from
    // these transforms.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    ClearIKWeights(pose);
}

void RetargetEvalOutputPose(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalOutput& output,
                            AvatarMemory& memory, AvatarWorkspace& workspace, bool keepPose)
{
    if (!HasHumanSkeleton(avatar, workspace))
        return;
    const Human& human = *avatar.m_Human.Get();
    HumanPose temporary;
    InitHumanPose(temporary);
    const xform avatarX = memory.m_AvatarX;
    const HumanPose* musclePose = nullptr;
    if (keepPose)
        output.m_HumanPose = output.m_HumanPoseOutput;
    else
    {
        // The retarget call also takes m_HumanPoseOutput itself, so the muscle pose is passed as a
        // separate copy.
        temporary = output.m_HumanPoseOutput;
        musclePose = &temporary;
    }
    RetargetHumanPoseToSkeleton(human, output.m_HumanPose, musclePose, avatarX, output.m_HumanPoseOutput,
                                *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose);
    ClearIKWeights(output.m_HumanPoseOutput);
    // Has to follow the clearing of the weights, because StabilizeFootGoal sets the foot weights
    // to 1 for the next RunHumanIKPass.
    if (input.m_FootIK)
    {
        StabilizeFootGoal(true, avatar, input, memory, workspace, output);
        StabilizeFootGoal(false, avatar, input, memory, workspace, output);
    }
}

void StabilizeFootGoal(bool left, const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarMemory& memory,
                       const AvatarWorkspace& workspace, AvatarEvalOutput& output)
{
    if (!avatar.IsHuman())
        return;
    const Human& human = *avatar.m_Human.Get();
    HumanGoal& g = output.m_HumanPoseOutput.m_GoalArray[left ? 0 : 1];
    xform& m = left ? memory.m_LeftFootX : memory.m_RightFootX;
    const MotionOutput& motion = output.m_MotionOutput;
    const float dt = input.m_DeltaTime;

    // The root's movement over this frame. It exists only between UpdateFeetPivot, which sets the
    // workspace's root, and AdvanceAvatarX, which moves the memory's.
    const xform rootDelta = XFormRelative(memory.m_AvatarX, workspace.m_AvatarX);
    float3 rootMove = rootDelta.t;
    rootMove.w = 0.0f;
    const float rootSpeed = dt != 0.0f ? Length3(rootMove) / dt : 0.0f;
    const float rootAngularSpeed = dt != 0.0f ? Length3(RotationVector(rootDelta.q)) / dt : 0.0f;

    g.m_WeightT = 1.0f;
    g.m_WeightR = 1.0f;
    // Limiting needs an earlier foot transform and a time step to divide by. Without them the goal
    // keeps its transform and gets just the weights and the spacing.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt != 0.0f)
    {
        // The limit follows the foot's own speed plus the root's, so a foot that should be moving
        // is not held back.
        const float s = (left ? motion.m_LeftFootSpeed : motion.m_RightFootSpeed) + rootSpeed;
        const float r = (left ? motion.m_LeftFootAngularSpeed : motion.m_RightFootAngularSpeed) + rootAngularSpeed;
        xform relative = XFormRelative(m, g.m_X);
        float3 d = relative.t;
        d.w = 0.0f;
        const float distance = Length3(d);
        if (distance > 0.0f)
        {
            const float v = distance / dt;
            const float allowed = Allowance(s, 0.1f, 1.0f);
            // Shortens the move to the allowed speed. With dt 0.02 and a distance of 0.03, v is
            // 1.5; an allowance of 0.5 scales the move to a third, 0.01.
            d = d * (std::fmin(allowed, v) / v);
        }
        float3 a = RotationVector(relative.q);
        const float angle = Length3(a);
        float4 q = relative.q;
        if (angle > 0.0f)
        {
            const float w = angle / dt;
            // The same limit for the turn, in radians per second: the bounds are 10 and 100
            // degrees.
            const float allowed = Allowance(r, 0.17453292f, 1.7453292f);
            a = a * (std::fmin(allowed, w) / w);
            q = FromRotationVector(a);
        }
        // The limited step is applied in the foot's own frame, and the result becomes both the
        // remembered transform and the goal. The product is normalised so that rounding does not
        // build up over frames.
        m.t = m.t + RotateVector(m.q, m.s * d);
        m.t.w = 0.0f;
        m.q = NormalizeFast(QuaternionProduct(m.q, q));
        g.m_X = m;
    }
    // Spreads the feet along their own side axis: with a spacing of 0.1 at scale 1 and no
    // rotation, the left goal moves to x -0.1 and the right to +0.1.
    const float side = left ? -1.0f : 1.0f;
    float3 offset = RotateVector(g.m_X.q, float3{side * human.m_FeetSpacing * human.m_Scale, 0.0f, 0.0f, 0.0f});
    // A tilted foot turns part of the offset vertical; dropping it keeps the goal's height.
    offset.y = 0.0f;
    offset = offset * memory.m_AvatarX.s;
    g.m_X.t.x += offset.x;
    g.m_X.t.z += offset.z;
}
