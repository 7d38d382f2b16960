/*
 * Runs the evaluation passes on avatars built by the fixture: skeleton poses go to muscle space
 * and back, IK moves limbs and head towards goals, feet are held in place, and poses are exchanged
 * with value arrays. A skeleton pose is local or global, and the tests keep the two forms in
 * separate buffers, filling the global one before positions are read from it. The root of a human
 * pose is measured in units of the human's scale, so expected positions are divided by that scale.
 * The feet tests share a memory, a workspace and an output, which one pass fills and the next
 * reads. The last tests need no avatar and use a three-node skeleton made by hand.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/AvatarPosePasses.h"
#include "Runtime/AnimationEvaluation/HumanIK.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/MuscleSpace.h"
#include "Runtime/AnimationEvaluation/Retargeting.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// Clears the fourth component so that sums and differences of results are plain vectors. With a
// global pose this is a position; with a local one it is the offset from the parent.
float3 P(const SkeletonPose& pose, int32_t node)
{
    float3 t = pose.m_X.Get()[node].t;
    t.w = 0.0f;
    return t;
}

float AngleDegrees(const float3& a, const float3& b)
{
    // Computed in double and clamped below, because rounding can push the cosine of two parallel
    // vectors just past 1, where acos returns NaN.
    const double c = double(Dot3(a, b)) / (double(Length3(a)) * double(Length3(b)));
    return float(std::acos(std::min(1.0, std::max(-1.0, c))) * 57.29577951308232);
}

// The human of a built avatar with work poses of its skeleton.
struct HumanPoses
{
    // Points into the avatar's asset, so the avatar must outlive this struct.
    const Human* human = nullptr;
    HeapBlobAllocator heap{kMemTest};
    // The slots have no fixed roles: each test decides which hold local, global or saved poses and
    // which serve as scratch.
    SkeletonPose* pose[8] = {};

    explicit HumanPoses(const Avatar& avatar)
    {
        human = avatar.GetAsset()->m_Human.Get();
        for (SkeletonPose*& p : pose)
            p = CreateSkeletonPose(*human->m_Skeleton.Get(), heap);
    }
    // The body runs before the heap member is destroyed, so the poses are handed back to an
    // allocator that still exists.
    ~HumanPoses()
    {
        for (SkeletonPose* p : pose)
            DestroySkeletonPose(p, heap);
    }
    // An index into the human skeleton, not the avatar's, and therefore valid just for poses made
    // from Bones().
    int32_t Node(int32_t bone) const { return human->m_HumanBoneIndex[bone]; }
    const Skeleton& Bones() const { return *human->m_Skeleton.Get(); }
};

class AvatarEvaluationTest : public HierarchyFixture
{
};

TEST_F(AvatarEvaluationTest, ReferencePoseRetargetsToZeroMusclesAndTheCentreOfMass)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    HumanPoses w(*avatar);
    const Human& human = *w.human;
    // Works on a copy, since the next line changes node 0 and the avatar's own reference pose must
    // stay as built.
    CopySkeletonPose(*human.m_SkeletonPose.Get(), *w.pose[0]);
    // With node 0 at identity the human stands at the origin, so the expected centre of mass
    // depends on the bones alone.
    w.pose[0]->m_X.Get()[0] = xform();
    HumanPose pose;
    InitHumanPose(pose);
    RetargetSkeletonToHumanPose(human, *w.pose[0], pose, *w.pose[1], *w.pose[2], *w.pose[3], *w.pose[4], nullptr);
    // Muscle 0 is the default frame of each bone: the body, neck, head and
    // feet stand in it; the limbs' default frames hold the T pose's leg and
    // arm angles, which the retargeted pose reads as the reference pose does.
    HumanPose reference;
    InitHumanPose(reference);
    GetAllHumanMuscles(human, *w.pose[0], reference);
    for (size_t m = 0; m < kHumanMuscleCount; ++m)
    {
        EXPECT_NEAR(pose.m_DoFArray[m], reference.m_DoFArray[m], 2e-3f) << "muscle " << m;
        const int32_t bone = BodyBoneFromMuscle(int32_t(m));
        // Both ranges rely on the bone order, in which the upper and lower bones of the two sides
        // are neighbours. Feet and hands fall outside and must read 0.
        const bool limb =
            (bone >= kLeftUpperLeg && bone <= kRightLowerLeg) || (bone >= kLeftUpperArm && bone <= kRightLowerArm);
        if (!limb)
        {
            EXPECT_NEAR(pose.m_DoFArray[m], 0.0f, 2e-3f) << "muscle " << m;
        }
    }
    // A quaternion and its negative are the same rotation, so the sign of w is left open.
    EXPECT_NEAR(std::fabs(pose.m_RootX.q.w), 1.0f, 1e-5f);
    // Pose 1 was scratch for the retargeting above and has to be filled again before the centre of
    // mass is taken from it.
    LocalToGlobalPose(w.Bones(), *w.pose[0], *w.pose[1]);
    const float3 com = HumanCenterOfMass(human, *w.pose[1]);
    EXPECT_NEAR(pose.m_RootX.t.x, com.x / human.m_Scale, 1e-4f);
    EXPECT_NEAR(pose.m_RootX.t.y, com.y / human.m_Scale, 1e-4f);
    // In the reference pose the scale equals the height of the centre of mass, so the normalised
    // height comes out as 1.
    EXPECT_NEAR(pose.m_RootX.t.y, 1.0f, 1e-4f);
    EXPECT_NEAR(pose.m_RootX.t.z, com.z / human.m_Scale, 1e-4f);
}

TEST_F(AvatarEvaluationTest, SkeletonToPoseToSkeletonKeepsLimbDirections)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    HumanPoses w(*avatar);
    const Human& human = *w.human;
    HumanPose source;
    InitHumanPose(source);
    source.m_RootX.t = float3{0.1f, 1.0f, 0.2f, 0.0f};
    // Pairs of muscle index and value. The index is kept as a float and cast back below, which is
    // exact for numbers this small.
    const float values[][2] = {{9, 0.3f},  {21, -0.4f}, {23, 0.5f}, {24, 0.2f}, {29, 0.4f}, {33, -0.3f}, {39, 0.2f},
                               {41, 0.6f}, {42, -0.2f}, {43, 0.3f}, {48, 0.5f}, {50, 0.4f}, {51, 0.1f}};
    for (const auto& v : values)
        source.m_DoFArray[size_t(v[0])] = v[1];
    HumanPose work;
    // Pose 0 receives the local result and pose 1 the global one.
    RetargetHumanPoseToSkeleton(human, source, nullptr, xform(), work, *w.pose[0], *w.pose[1]);

    HumanPose read;
    InitHumanPose(read);
    // Scratch poses 2 to 5 keep clear of pose 1, which holds the first result needed for the
    // comparison below. The second trip then writes to 6 and 7.
    RetargetSkeletonToHumanPose(human, *w.pose[0], read, *w.pose[2], *w.pose[3], *w.pose[4], *w.pose[5], nullptr);
    RetargetHumanPoseToSkeleton(human, read, nullptr, xform(), work, *w.pose[6], *w.pose[7]);

    const int32_t limbs[][2] = {{kLeftUpperArm, kLeftLowerArm},   {kLeftLowerArm, kLeftHand},
                                {kRightUpperArm, kRightLowerArm}, {kRightLowerArm, kRightHand},
                                {kLeftUpperLeg, kLeftLowerLeg},   {kLeftLowerLeg, kLeftFoot},
                                {kRightUpperLeg, kRightLowerLeg}, {kRightLowerLeg, kRightFoot}};
    for (const auto& limb : limbs)
    {
        // A limb's direction is its child's position minus its own. Comparing directions after a
        // second trip checks that what the first trip read back describes the same pose.
        const float3 before = P(*w.pose[1], w.Node(limb[1])) - P(*w.pose[1], w.Node(limb[0]));
        const float3 after = P(*w.pose[7], w.Node(limb[1])) - P(*w.pose[7], w.Node(limb[0]));
        EXPECT_LT(AngleDegrees(before, after), 0.1f) << GetBoneName(limb[0]);
    }
}

TEST_F(AvatarEvaluationTest, BoneTranslationsRoundTrip)
{
    HumanoidOptions options;
    options.translationDoF = true;
    Avatar* avatar = BuildHumanoid(options);
    ASSERT_TRUE(avatar->IsHuman());
    HumanPoses w(*avatar);
    const Human& human = *w.human;
    ASSERT_TRUE(human.m_HasTDoF);
    // The reference offsets, in world units.
    float3 reference[kHumanTranslationCount];
    LocalToGlobalPose(w.Bones(), *human.m_SkeletonPose.Get(), *w.pose[1]);
    // Without a reference the call yields the bones' own offsets in units of the human scale. The
    // loop below multiplies them back, since the retargeting takes its reference in world units.
    GetHumanTranslations(human, *w.pose[1], nullptr, reference);
    for (float3& r : reference)
        r = r * human.m_Scale;

    HumanPose source;
    InitHumanPose(source);
    source.m_RootX.t = float3{0, 1, 0, 0};
    source.m_TDoFArray[0] = float3{0.01f, 0.02f, 0, 0};
    // Offsets are set in slots 0 and 4 alone. Slot 5 is compared as well, to catch an offset that
    // spills into a neighbour.
    source.m_TDoFArray[4] = float3{0, -0.015f, 0.005f, 0};
    HumanPose work;
    RetargetHumanPoseToSkeleton(human, source, nullptr, xform(), work, *w.pose[0], *w.pose[1]);
    HumanPose read;
    InitHumanPose(read);
    RetargetSkeletonToHumanPose(human, *w.pose[0], read, *w.pose[2], *w.pose[3], *w.pose[4], *w.pose[5], reference);
    for (size_t i : {size_t(0), size_t(4), size_t(5)})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((&read.m_TDoFArray[i].x)[c], (&source.m_TDoFArray[i].x)[c], 2e-4f) << i << " " << c;
}

TEST_F(AvatarEvaluationTest, MalformedHumanIsLeftAlone)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    HumanPoses w(*avatar);
    Human& human = const_cast<Human&>(*w.human);
    EXPECT_TRUE(HasRequiredHumanBones(human));
    // The right hand hung straight on the hips: no longer below its lower arm.
    Node& hand = human.m_Skeleton.Get()->m_Node.Get()[w.Node(kRightHand)];
    // Saved and put back before the hips are changed, so that each fault is tested by itself.
    const int32_t parent = hand.m_ParentId;
    hand.m_ParentId = w.Node(kHips);
    EXPECT_FALSE(HasRequiredHumanBones(human));
    HumanPose pose;
    InitHumanPose(pose);
    // The 5s are markers: a refused retargeting must return without writing the root, so they are
    // still there afterwards.
    pose.m_RootX.t = float3{5, 5, 5, 0};
    RetargetSkeletonToHumanPose(human, *human.m_SkeletonPose.Get(), pose, *w.pose[1], *w.pose[2], *w.pose[3],
                                *w.pose[4], nullptr);
    EXPECT_EQ(pose.m_RootX.t.x, 5.0f);
    hand.m_ParentId = parent;
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    // Node 0 stands for the hips' parent, so hips placed on it would have none.
    human.m_HumanBoneIndex[kHips] = 0;
    EXPECT_FALSE(HasRequiredHumanBones(human));
    human.m_HumanBoneIndex[kHips] = hips;
}

TEST_F(AvatarEvaluationTest, IKWithoutWeightsLeavesPosesAlone)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    HumanPoses w(*avatar);
    const Human& human = *w.human;
    CopySkeletonPose(*human.m_SkeletonPose.Get(), *w.pose[0]);
    LocalToGlobalPose(w.Bones(), *w.pose[0], *w.pose[1]);
    // Poses 3 and 4 keep the state before solving; pose 2 is the solver's scratch.
    CopySkeletonPose(*w.pose[0], *w.pose[3]);
    CopySkeletonPose(*w.pose[1], *w.pose[4]);
    HumanPose pose;
    InitHumanPose(pose);
    // Targets well away from the pose are set but no weight is, so any movement would come from a
    // goal used without its weight.
    pose.m_LookAtPosition = float3{0, 2, 5, 0};
    pose.m_GoalArray[2].m_X.t = float3{-2, 0, 0, 0};
    SolveHumanIK(human, pose, *w.pose[0], *w.pose[1], *w.pose[2]);
    for (uint32_t i = 0; i < w.Bones().m_Count; ++i)
    {
        const xform& a = w.pose[0]->m_X.Get()[i];
        const xform& b = w.pose[3]->m_X.Get()[i];
        // The local pose is compared bit by bit, since an idle solver must not write to it. The
        // global pose gets a small tolerance below and may be recomputed.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(float) * 11), 0) << "node " << i;
        EXPECT_NEAR(Length3(P(*w.pose[1], i) - P(*w.pose[4], i)), 0.0f, 1e-6f);
    }
}

TEST_F(AvatarEvaluationTest, HandGoalOutOfReachStretchesTheArmByAtMostItsStretch)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    HumanPoses w(*avatar);
    const Human& human = *w.human;
    // The factor 1.05 below rests on this stretch: an arm of length 0.5 may grow to 0.525 and no
    // further.
    ASSERT_EQ(human.m_ArmStretch, 0.05f);
    CopySkeletonPose(*human.m_SkeletonPose.Get(), *w.pose[0]);
    LocalToGlobalPose(w.Bones(), *w.pose[0], *w.pose[1]);
    const int32_t top = w.Node(kLeftUpperArm), middle = w.Node(kLeftLowerArm), hand = w.Node(kLeftHand);
    // Reads pose 1 on each call, so the same lambda measures the arm before and after solving.
    auto armLength = [&]() {
        return Length3(P(*w.pose[1], middle) - P(*w.pose[1], top)) +
               Length3(P(*w.pose[1], hand) - P(*w.pose[1], middle));
    };
    const float length = armLength();
    HumanPose pose;
    InitHumanPose(pose);
    // About 3.05 units from the shoulder, far beyond the arm. The goal is given in the space of
    // the global pose.
    pose.m_GoalArray[2].m_X.t = P(*w.pose[1], top) + float3{-3.0f, -0.5f, 0.2f, 0.0f};
    pose.m_GoalArray[2].m_WeightT = 1.0f;
    SolveHumanIK(human, pose, *w.pose[0], *w.pose[1], *w.pose[2]);
    EXPECT_NEAR(armLength() / length, 1.05f, 1e-4f);
    // The straight distance cannot exceed the summed segments, so the stretched length bounds it
    // too.
    EXPECT_LE(Length3(P(*w.pose[1], hand) - P(*w.pose[1], top)), length * 1.05f + 1e-4f);
    // The arm points at the goal.
    EXPECT_LT(AngleDegrees(P(*w.pose[1], hand) - P(*w.pose[1], top), pose.m_GoalArray[2].m_X.t - P(*w.pose[1], top)),
              1.0f);
}

TEST_F(AvatarEvaluationTest, RotationGoalTurnsTheHandInPlaceAndLookAtTurnsTheHead)
{
    HumanoidOptions options;
    options.eyes = true;
    Avatar* avatar = BuildHumanoid(options);
    ASSERT_TRUE(avatar->IsHuman());
    HumanPoses w(*avatar);
    const Human& human = *w.human;
    CopySkeletonPose(*human.m_SkeletonPose.Get(), *w.pose[0]);
    LocalToGlobalPose(w.Bones(), *w.pose[0], *w.pose[1]);
    const int32_t hand = w.Node(kRightHand), head = w.Node(kHead);
    // A copy, because solving overwrites pose 1.
    const float3 handBefore = P(*w.pose[1], hand);
    HumanPose pose;
    InitHumanPose(pose);
    // The factor is a 30 degree turn about z, with sine and cosine of 15 degrees as its parts.
    // Goal rotations are expressed in the bone's axes frame, so the hand's present rotation is
    // converted before it is turned.
    const float4 wanted = NormalizeFast(QuaternionProduct(
        float4{0, 0, 0.2588190f, 0.9659258f}, BoneRotationToAxesFrame(human, hand, w.pose[1]->m_X.Get()[hand].q)));
    pose.m_GoalArray[3].m_X.q = wanted;
    // The translation weight is left alone, so the hand has to turn without leaving its place.
    pose.m_GoalArray[3].m_WeightR = 1.0f;
    // A target off to the side and behind; the clamp keeps the head within 90 degrees.
    pose.m_LookAtPosition = P(*w.pose[1], head) + float3{3, 0, -1, 0};
    pose.m_LookAtWeight = float4{0.5f, 0, 1, 0};
    SolveHumanIK(human, pose, *w.pose[0], *w.pose[1], *w.pose[2]);
    EXPECT_LT(Length3(P(*w.pose[1], hand) - handBefore), 1e-4f);
    const float4 reached = BoneRotationToAxesFrame(human, hand, w.pose[1]->m_X.Get()[hand].q);
    // The dot product is the cosine of half the angle between the rotations: 0.9999 allows about
    // 1.6 degrees. The absolute value accepts either sign of the quaternion.
    EXPECT_GT(std::fabs(Dot4(reached, wanted)), 0.9999f);
    // The head now looks (down its axes' y) towards the target's side.
    const float4 headFrame = BoneRotationToAxesFrame(human, head, w.pose[1]->m_X.Get()[head].q);
    const float3 look = RotateVector(headFrame, float3{0, -1, 0, 0});
    // Looking straight at the target would give an x of about 0.95. The looser bound leaves room
    // for the clamp while still requiring a clear turn to that side.
    EXPECT_GT(look.x, 0.5f);
}

TEST_F(AvatarEvaluationTest, HeadWithoutNeckOrChestMeasuresTowardsTheSpine)
{
    HumanoidOptions options;
    // With these three gone, the Spine is the nearest human bone above the Head, and the Head the
    // next one above the Spine.
    options.neck = options.chest = options.upperChest = false;
    Avatar* avatar = BuildHumanoid(options);
    ASSERT_TRUE(avatar->IsHuman());
    HumanPoses w(*avatar);
    const Human& human = *w.human;
    LocalToGlobalPose(w.Bones(), *human.m_SkeletonPose.Get(), *w.pose[1]);
    const float3 headToSpine = P(*w.pose[1], w.Node(kSpine)) - P(*w.pose[1], w.Node(kHead));
    const float spineToHead = Length3(headToSpine);
    // The axes kernel scales a measured length by the factor's magnitude once
    // more: 0.25 x 0.25 of the distance.
    EXPECT_NEAR(GetHumanBoneAxes(human, kHead).m_Length, 0.0625f * spineToHead, 1e-5f);
    const float4 headFrame = BoneRotationToAxesFrame(human, w.Node(kHead), w.pose[1]->m_X.Get()[w.Node(kHead)].q);
    // Measured backwards: the bone axis runs from the Spine through the Head.
    EXPECT_LT(AngleDegrees(RotateVector(headFrame, float3{1, 0, 0, 0}), float3{} - headToSpine), 0.01f);
    // The Spine measures forwards to the Head at full length. At a distance of 0.4 it stores 0.4,
    // while the Head stores 0.025.
    EXPECT_NEAR(GetHumanBoneAxes(human, kSpine).m_Length, spineToHead, 1e-5f);
    // The masses of the missing bones end on the Spine.
    EXPECT_EQ(human.m_HumanBoneMass[kChest], 0.0f);
    EXPECT_EQ(human.m_HumanBoneMass[kNeck], 0.0f);
    // Compared with the default mass, since the Spine must carry its own share plus what the
    // missing bones would have had.
    EXPECT_GT(human.m_HumanBoneMass[kSpine], DefaultHumanBoneMasses()[kSpine]);
    // It still retargets.
    HumanPose pose;
    InitHumanPose(pose);
    RetargetSkeletonToHumanPose(human, *human.m_SkeletonPose.Get(), pose, *w.pose[1], *w.pose[2], *w.pose[3],
                                *w.pose[4], nullptr);
    EXPECT_NEAR(pose.m_DoFArray[kHumanMuscleCount - 1], 0.0f, 2e-3f);
}

// Feet pivot and root advance.
class FeetPivotTest : public HierarchyFixture
{
protected:
    // Each test calls this once after building its avatar; TearDown gives back what is created
    // here. The human poses must be initialised before the foot goals are set, or the goals would
    // be overwritten.
    void Prepare(Avatar* avatar)
    {
        constant = avatar->GetAsset();
        memory = CreateAvatarMemory(*constant, heap);
        workspace = CreateAvatarWorkspace(*constant, heap);
        output = CreateAvatarEvalOutput(heap);
        InitHumanPose(output->m_HumanPose);
        InitHumanPose(output->m_HumanPoseOutput);
        output->m_MotionOutput.m_DeltaTime = 0.5f;
        // With the step of 0.5 this moves the root by 0.5 along x in one evaluation.
        output->m_MotionOutput.m_Velocity = float4{1, 0, 0, 0};
        output->m_MotionOutput.m_BodyHorizontalWeight = 1.0f;
        // The feet stand at x -0.1 and 0.1, so the pivot can be read from its weight: 0 is the
        // left foot, 1 the right, and 0.5 the middle at x 0.
        output->m_HumanPose.m_GoalArray[0].m_X.t = float3{-0.1f, 0, 0, 0};
        output->m_HumanPose.m_GoalArray[1].m_X.t = float3{0.1f, 0, 0, 0};
    }
    void TearDown() override
    {
        // The evaluation objects go first, then the heap must be empty, and the base fixture comes
        // last because the constant belongs to its avatar.
        DestroyAvatarEvalOutput(output, heap);
        DestroyAvatarWorkspace(workspace, heap);
        DestroyAvatarMemory(memory, heap);
        EXPECT_EQ(heap.GetLiveCount(), 0u);
        HierarchyFixture::TearDown();
    }
    HeapBlobAllocator heap{kMemTest};
    const AvatarConstant* constant = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarEvalOutput* output = nullptr;
    AvatarEvalInput input;
};

TEST_F(FeetPivotTest, GenericAvatarIsLeftAlone)
{
    Avatar* avatar = BuildGeneric();
    ASSERT_TRUE(avatar->IsValid());
    Prepare(avatar);
    // Without a human there is no human pose to hold, so this pointer also tells the two kinds of
    // workspace apart.
    EXPECT_EQ(workspace->m_HumanLocalPose, nullptr);
    // A copy of the whole memory, to compare with after the call.
    const AvatarMemory before = *memory;
    const float4 velocity = output->m_MotionOutput.m_Velocity;
    // Rules out the first-evaluation path as the reason why nothing changes.
    memory->m_FirstEval = false;
    UpdateFeetPivot(*constant, input, *memory, *workspace, *output);
    EXPECT_EQ(memory->m_PivotWeight, before.m_PivotWeight);
    EXPECT_EQ(memory->m_Pivot.x, before.m_Pivot.x);
    EXPECT_EQ(output->m_MotionOutput.m_Velocity.x, velocity.x);
    EXPECT_EQ(workspace->m_AvatarX.t.x, 0.0f);
    // The root advances by the unscaled delta.
    AdvanceAvatarX(*constant, input, *output, *memory);
    EXPECT_FLOAT_EQ(memory->m_AvatarX.t.x, 0.5f);
}

TEST_F(FeetPivotTest, PivotWeightAndFirstEvaluation)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    Prepare(avatar);
    ASSERT_NE(workspace->m_HumanLocalPose, nullptr);
    // First evaluation: the velocity stays, the pivot is taken.
    memory->m_Pivot = float3{5, 5, 5, 0};
    // The left foot travels and the right one rests, so the resting foot takes the pivot at x 0.1.
    output->m_MotionOutput.m_LeftFootX.t = float3{0.2f, 0, 0, 0};
    UpdateFeetPivot(*constant, input, *memory, *workspace, *output);
    EXPECT_EQ(output->m_MotionOutput.m_Velocity.x, 1.0f);
    EXPECT_EQ(memory->m_PivotWeight, 1.0f) << "only the left foot moves: the pivot goes to the right";
    EXPECT_FLOAT_EQ(memory->m_Pivot.x, 0.1f);
    // The root moves by velocity times step times human scale: a scale of 1.1 would give 0.55. A
    // generic avatar goes without the scale.
    EXPECT_NEAR(workspace->m_AvatarX.t.x, 0.5f * constant->m_Human.Get()->m_Scale, 1e-6f);
    ClearFirstEvaluation(*memory, 0.0f);
    EXPECT_TRUE(memory->m_FirstEval);
    // A step of 0 leaves the flag set, so an evaluation without time still counts as the first.
    // NaN is not equal to 0 and clears it.
    ClearFirstEvaluation(*memory, std::nanf(""));
    EXPECT_FALSE(memory->m_FirstEval);

    // Feet at rest, or no time step: weight 0.5 whatever the body weight.
    output->m_MotionOutput.m_LeftFootX = xform();
    // The first round has resting feet and a real step; the second has a moving left foot but a
    // step of 0. Neither gives a foot speed to choose by.
    for (float dt : {0.5f, 0.0f})
    {
        output->m_MotionOutput.m_DeltaTime = dt;
        output->m_MotionOutput.m_LeftFootX.t = float3{dt == 0.0f ? 0.3f : 0.0f, 0, 0, 0};
        UpdateFeetPivot(*constant, input, *memory, *workspace, *output);
        EXPECT_EQ(memory->m_PivotWeight, 0.5f) << dt;
    }
    // A vertical slide of the pivot leaves the motion alone.
    output->m_MotionOutput.m_DeltaTime = 0.5f;
    output->m_MotionOutput.m_LeftFootX = xform();
    // Set afresh, because the updates in the loop above may have folded pivot movement into it.
    output->m_MotionOutput.m_Velocity = float4{1, 0, 0, 0};
    // The feet start the frame at x 0.4 and 0.6 (the frame delta carries them).
    memory->m_Pivot = float3{0.5f, 0.3f, 0, 0};
    // The feet at 0.4 and 0.6 put the middle pivot at 0.5, which matches the remembered x. Only
    // the height of 0.3 differs, and that must not enter the velocity.
    UpdateFeetPivot(*constant, input, *memory, *workspace, *output);
    EXPECT_FLOAT_EQ(output->m_MotionOutput.m_Velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(output->m_MotionOutput.m_Velocity.y, 0.0f);
    // A horizontal one is folded into it.
    memory->m_Pivot = float3{0.7f, 0, 0, 0};
    UpdateFeetPivot(*constant, input, *memory, *workspace, *output);
    // The remembered pivot is 0.2 ahead of the present 0.5. Making that up in a step of 0.5 adds
    // 0.4, so the velocity becomes 1.4.
    EXPECT_NEAR(output->m_MotionOutput.m_Velocity.x, 1.0f + 0.2f / 0.5f, 1e-5f);
}

TEST_F(FeetPivotTest, SlowFootStaysWhereTheMemoryHoldsIt)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    Prepare(avatar);
    // The step comes from the input here, not from the motion output that Prepare filled.
    input.m_DeltaTime = 0.5f;
    input.m_StabilizeFeet = true;
    memory->m_FirstEval = false;
    memory->m_LeftFootX.t = float3{-0.1f, 0, 0.3f, 0};
    // The root is where the memory left it, so the gap between foot and goal is the foot's own
    // 0.02 along z.
    workspace->m_AvatarX = memory->m_AvatarX;
    output->m_HumanPoseOutput.m_GoalArray[0].m_X.t = float3{-0.1f, 0, 0.32f, 0};
    output->m_MotionOutput.m_LeftFootSpeed = 0.05f;
    StabilizeFootGoal(true, *constant, input, *memory, *workspace, *output);
    const HumanGoal& goal = output->m_HumanPoseOutput.m_GoalArray[0];
    // Both weights are raised to 1 so that a later IK pass pulls the foot fully to the held place.
    EXPECT_EQ(goal.m_WeightT, 1.0f);
    EXPECT_EQ(goal.m_WeightR, 1.0f);
    EXPECT_FLOAT_EQ(goal.m_X.t.z, 0.3f);
    EXPECT_FLOAT_EQ(memory->m_LeftFootX.t.z, 0.3f);
    // A fast foot follows its goal.
    output->m_HumanPoseOutput.m_GoalArray[1].m_X.t = float3{0.1f, 0, 0.32f, 0};
    memory->m_RightFootX.t = float3{0.1f, 0, 0.3f, 0};
    // Ten times the speed of the left foot. The test fixes that 0.05 holds and 0.5 lets go, not
    // where between them the change happens.
    output->m_MotionOutput.m_RightFootSpeed = 0.5f;
    StabilizeFootGoal(false, *constant, input, *memory, *workspace, *output);
    EXPECT_NEAR(output->m_HumanPoseOutput.m_GoalArray[1].m_X.t.z, 0.32f, 1e-5f);
}

TEST_F(FeetPivotTest, RetargetAndIKPassesWriteTheAvatarPose)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    Prepare(avatar);
    output->m_HumanPoseOutput.m_RootX.t = float3{0, 1, 0, 0};
    output->m_HumanPoseOutput.m_GoalArray[0].m_WeightT = 0.0f;
    // The order matters: retargeting fills the workspace's human local pose, the IK pass corrects
    // it, and ApplyHumanPoseToAvatarPose then carries it over to the avatar skeleton.
    RetargetEvalOutputPose(*constant, input, *output, *memory, *workspace, true);
    RunHumanIKPass(*constant, input, *output, *memory, *workspace, true);
    EXPECT_EQ(output->m_HumanPoseOutput.m_LookAtWeight.x, 0.0f);
    // The test's own poses live in a second heap, apart from the one whose live count TearDown
    // checks.
    HeapBlobAllocator heap2(kMemTest);
    const Skeleton& avatarSkeleton = *constant->m_AvatarSkeleton.Get();
    const Human& human = *constant->m_Human.Get();
    SkeletonPose* avatarPose = CreateSkeletonPose(avatarSkeleton, heap2);
    SkeletonPose* avatarGlobal = CreateSkeletonPose(avatarSkeleton, heap2);
    SkeletonPose* humanGlobal = CreateSkeletonPose(*human.m_Skeleton.Get(), heap2);
    LocalToGlobalPose(*human.m_Skeleton.Get(), *workspace->m_HumanLocalPose, *humanGlobal);
    xform root;
    root.t = float3{0, 0, 2, 0};
    ApplyHumanPoseToAvatarPose(*constant, root, *workspace, *avatarPose);
    LocalToGlobalPose(avatarSkeleton, *avatarPose, *avatarGlobal);
    EXPECT_EQ(avatarPose->m_X.Get()[0].t.z, 2.0f);
    // The human skeleton keeps the placement the retargeting gave it (the
    // memory's root); the root X only moves the avatar's node 0.
    const int32_t* map = constant->m_HumanSkeletonIndexArray.Get();
    for (int32_t bone : {kHips, kLeftHand, kRightFoot, kHead})
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        const float3 expected = P(*humanGlobal, node);
        // The map takes the human node to the avatar node. Positions agree although the avatar's
        // node 0 stands at z 2, so the nodes below it have to make up for that offset.
        EXPECT_NEAR(Length3(P(*avatarGlobal, map[node]) - expected), 0.0f, 1e-4f) << GetBoneName(bone);
    }
    DestroySkeletonPose(humanGlobal, heap2);
    DestroySkeletonPose(avatarGlobal, heap2);
    DestroySkeletonPose(avatarPose, heap2);
}

TEST(AvatarPosePasses, ValuesAndSkeletonPoseChains)
{
    ChainedBlockAllocator allocator(4096, kMemTest);
    Skeleton* skeleton = CreateSkeleton(3, 0, allocator);
    // Parents -1, 0 and 1 make a single chain from node 2 up to the root.
    for (int32_t i = 0; i < 3; ++i)
        skeleton->m_Node.Get()[i].m_ParentId = i - 1;
    SkeletonPose* defaults = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    // Each default x equals its node number, so a result shows where it came from: a default, or
    // the 7 in the values.
    for (int32_t i = 0; i < 3; ++i)
        defaults->m_X.Get()[i].t = float3{float(i), 0, 0, 0};
    float3 positions[2] = {float3{7, 7, 7, 0}, float3{}};
    ValueArray values;
    values.m_PositionCount = 2;
    // The value array points at the local positions, so writes through it can be read from there
    // directly.
    values.m_PositionValues.Set(positions);
    TransformValueBinding bindings[3];
    // Only node 1 is bound, to position slot 0.
    bindings[1].m_PositionIndex = 0;
    const int32_t map[3] = {0, 1, 2};
    SkeletonPoseFromValuesChain(*skeleton, *defaults, values, bindings, map, *pose, 2, 2);
    EXPECT_EQ(pose->m_X.Get()[2].t.x, 0.0f) << "node equal to the stop node changes nothing";
    // Walks up from node 2 and stops before node 0. Node 1 takes the 7 from its slot, while the
    // unbound node 2 takes its default of 2.
    SkeletonPoseFromValuesChain(*skeleton, *defaults, values, bindings, map, *pose, 2, 0);
    EXPECT_EQ(pose->m_X.Get()[1].t.x, 7.0f);
    EXPECT_EQ(pose->m_X.Get()[2].t.x, 2.0f);
    EXPECT_EQ(pose->m_X.Get()[0].t.x, 0.0f);
    pose->m_X.Get()[1].t = float3{3, 0, 0, 0};
    // No node is numbered -1, so the walk runs through the root. Node 1 writes its 3 into slot 0,
    // and unbound nodes write nothing.
    ValuesFromSkeletonPoseChain(*skeleton, *pose, bindings, map, values, 2, -1);
    EXPECT_EQ(positions[0].x, 3.0f);
    const int32_t flags[3] = {0, -1, -1};
    // Cleared so that the 3 expected below can only come from the values. Node 1 is flagged -1 and
    // is therefore filled by the unbound pass.
    pose->m_X.Get()[1].t = float3{};
    SkeletonPoseFromValuesUnbound(3, *defaults, values, bindings, flags, *pose, true);
    EXPECT_EQ(pose->m_X.Get()[1].t.x, 3.0f);
}

TEST(AvatarPosePasses, ValuesFromSkeletonPoseWritesEveryBoundNode)
{
    ChainedBlockAllocator allocator(4096, kMemTest);
    Skeleton* skeleton = CreateSkeleton(3, 0, allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    for (int32_t i = 0; i < 3; ++i)
        pose->m_X.Get()[i].t = float3{float(i + 1), 0, 0, 0};
    float3 positions[2] = {};
    ValueArray values;
    values.m_PositionCount = 2;
    values.m_PositionValues.Set(positions);
    TransformValueBinding bindings[3];
    // The slots are crossed on purpose: node 0 writes slot 1 and node 2 writes slot 0. A pass that
    // used the node number as the slot would swap the results.
    bindings[0].m_PositionIndex = 1;
    bindings[2].m_PositionIndex = 0;
    ValuesFromSkeletonPose(3, *pose, bindings, values);
    EXPECT_EQ(positions[0].x, 3.0f);
    EXPECT_EQ(positions[1].x, 1.0f);
    // A node count past the pose stops at the pose's nodes.
    positions[0] = float3{};
    // There are just three bindings too, so the limit also keeps that array from being read past
    // its end. Slot 0 was cleared first, so the 3 shows that the pass still ran.
    ValuesFromSkeletonPose(9, *pose, bindings, values);
    EXPECT_EQ(positions[0].x, 3.0f);
}
} // namespace
