#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/HumanSetup.h"
#include "Runtime/AnimationEvaluation/MuscleSpace.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Strings/String.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Builds a quaternion from half the angle. The axis is not normalised here, so callers must pass
// one of unit length. AxisAngle(0, 1, 0, 0.6f) gives y = sin(0.3) = 0.2955 and w = cos(0.3) =
// 0.9553.
float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return float4{x * s, y * s, z * s, std::cos(angle / 2)};
}

// A human whose skeleton has one node per body bone (node i is bone i) and
// a left hand of 15 finger nodes, with axes set up from the default
// records on a spread-out reference pose.
struct HumanFixture
{
    // The human, both poses and the results of NewPose point into this allocator and are not freed
    // one by one, so they may be used only while the fixture lives.
    ChainedBlockAllocator allocator{1 << 16, kMemTest};
    Human* human = nullptr;
    // The reference pose in global space. The constructor fills it from the local pose, and the
    // axes setup reads it.
    SkeletonPose* global = nullptr;

    // Builds in a fixed order: skeleton and bone maps, local reference pose, global pose, and last
    // the axes, which are derived from the global pose.
    HumanFixture()
    {
        human = NewRecord<Human>(allocator);
        const uint32_t count = kHumanBoneCount + kHandBoneCount;
        Skeleton* skeleton = CreateSkeleton(count, count, allocator);
        human->m_Skeleton.Set(skeleton);
        Hand* hand = NewRecord<Hand>(allocator);
        human->m_LeftHand.Set(hand);
        human->m_HasLeftHand = true;
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t scriptBone = int32_t(i);
            // A node number is also a script bone number here. Left finger bones are numbered
            // straight after the body bones, so the parent the table returns is a valid node index
            // without conversion.
            skeleton->m_Node.Get()[i].m_ParentId = GetHumanParentBone(scriptBone);
            // Each node gets its own axes record, so setting up one bone cannot overwrite the axes
            // of another.
            skeleton->m_Node.Get()[i].m_AxesId = int32_t(i);
            skeleton->m_ID.Get()[i] = 1000 + i;
        }
        // The identity mapping lets the tests index poses directly with bone constants such as
        // kJaw or kLeftUpperArm.
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            human->m_HumanBoneIndex[bone] = bone;
        for (int32_t finger = 0; finger < kHandBoneCount; ++finger)
            hand->m_HandBoneIndex[finger] = kHumanBoneCount + finger;

        SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
        // The offsets vary with the node number so that bones point in different directions, and y
        // = 0.2 keeps every one of them from having zero length. Node 7 gets t = (0.12, 0.2,
        // 0.05). The root is skipped and keeps the transform it was created with.
        for (uint32_t i = 1; i < count; ++i)
        {
            local->m_X.Get()[i].t = float3{0.1f + 0.01f * float(i % 5), 0.2f, 0.05f * float(i % 3), 0};
            // The four components do not have unit length as written, so they must be normalised
            // before they can serve as a rotation.
            local->m_X.Get()[i].q = NormalizeFast(float4{0.05f * float(i % 4), 0.1f, -0.03f * float(i % 2), 1});
        }
        human->m_SkeletonPose.Set(local);
        global = CreateSkeletonPose(*skeleton, allocator);
        // Must run before the loop below, because the axes setup takes the bones' global
        // transforms.
        LocalToGlobalPose(*skeleton, *local, *global);
        for (uint32_t i = 0; i < count; ++i)
        {
            const bool finger = i >= uint32_t(kHumanBoneCount);
            // The finger table counts from 0 within the hand, so the body bone count is
            // subtracted: the first finger node asks for finger record 0.
            const AxesBoneDescription& d =
                finger ? GetFingerBoneDefaults(int32_t(i) - kHumanBoneCount) : GetBodyBoneDefaults(int32_t(i));
            SetupAxesFromBoneDescription(*skeleton, *global, d, int32_t(i), -1, true, 1.0f);
        }
    }
    const Skeleton& skeleton() const { return *human->m_Skeleton.Get(); }
    SkeletonPose* NewPose() { return CreateSkeletonPose(skeleton(), allocator); }
};

// A hand stored with only 10 entries.
struct ShortHand
{
    StaticVector<int32_t, 10> values;
    // Reports the real type's name, so that together with the matching field name the record
    // stands for a Hand with fewer entries.
    static const char* GetTypeString() { return "Hand"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferStaticVector(transfer, values, "m_HandBoneIndex");
    }
};

// A Human as a stream with 30 body bone indices (stored data wider than
// the model).
struct WideHuman
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<HumanCollider> m_ColliderArray;
    // Five entries more than the model's 25. The reader has to consume them to find the fields
    // that follow.
    StaticVector<int32_t, 30> m_HumanBoneIndex;
    StaticVector<float, 25> m_HumanBoneMass;
    StaticVector<int32_t, 25> m_ColliderIndex;
    float m_Scale = 1.75f;

    static const char* GetTypeString() { return "Human"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // A binary stream carries no field names, so this order is the layout. It must follow the
        // order in which Human reads its fields, or later values land in the wrong members.
        transfer.Transfer(m_RootX, "m_RootX");
        TransferBlobPtr(transfer, m_Skeleton, "m_Skeleton");
        TransferBlobPtr(transfer, m_SkeletonPose, "m_SkeletonPose");
        TransferBlobPtr(transfer, m_LeftHand, "m_LeftHand");
        TransferBlobPtr(transfer, m_RightHand, "m_RightHand");
        TransferBlobArray(transfer, m_HandlesCount, m_Handles, "m_Handles");
        TransferBlobArray(transfer, m_ColliderCount, m_ColliderArray, "m_ColliderArray");
        TransferStaticVector(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
        TransferStaticVector(transfer, m_HumanBoneMass, "m_HumanBoneMass");
        TransferStaticVector(transfer, m_ColliderIndex, "m_ColliderIndex");
        transfer.Transfer(m_Scale, "m_Scale");
        // Distinct values, so a field read from a neighbour's position would show. The last one,
        // 0.5, is checked as m_FeetSpacing.
        float rest[7] = {0.1f, 0.2f, 0.3f, 0.4f, 0.01f, 0.02f, 0.5f};
        const char* names[7] = {"m_ArmTwist",   "m_ForeArmTwist", "m_UpperLegTwist", "m_LegTwist",
                                "m_ArmStretch", "m_LegStretch",   "m_FeetSpacing"};
        for (int i = 0; i < 7; ++i)
            transfer.Transfer(rest[i], names[i]);
        // The flags alternate, which makes a shift by one flag visible: the test expects the first
        // and the third to be true.
        bool flags[3] = {true, false, true};
        transfer.Transfer(flags[0], "m_HasLeftHand");
        transfer.Transfer(flags[1], "m_HasRightHand");
        transfer.Transfer(flags[2], "m_HasTDoF");
        // The flags are smaller than the fields around them, so the stream is padded back to its
        // alignment after them.
        transfer.Align();
    }
};

// Avatar data of versions 1 and 2.
struct OldAvatar
{
    // Selects both the version number written and the field names used below, so one struct covers
    // both old forms.
    int version = 1;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    // -1 means that the avatar has no root-motion bone, in which case the upgrade builds no
    // root-motion skeleton.
    int32_t m_RootMotionBoneIndex = -1;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version is set before any field is transferred, so that the reader can tell which
        // upgrade the data needs.
        transfer.SetVersion(version);
        // Version 1 stores the skeleton and its pose under shorter names. The reader finds them
        // only through the rename table that the test passes to ReadTypeTree.
        TransferBlobPtr(transfer, m_Skeleton, version == 1 ? "m_Skeleton" : "m_AvatarSkeleton");
        TransferBlobPtr(transfer, m_SkeletonPose, version == 1 ? "m_SkeletonPose" : "m_AvatarSkeletonPose");
        TransferBlobPtr(transfer, m_Human, "m_Human");
        // Only the forward map is written. The reverse map does not exist in this form and has to
        // be rebuilt on reading.
        TransferBlobArray(transfer, m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    }
};

// Makes a single chain: node i has parent i - 1, which gives node 0 the root's parent of -1. Ids
// run from 500, so node 2 has id 502. The axes argument only reserves records; a caller that wants
// a node to use one must set its m_AxesId itself.
Skeleton* NewChainSkeleton(BlobAllocator& allocator, uint32_t count, uint32_t axes = 0)
{
    Skeleton* skeleton = CreateSkeleton(count, axes, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node.Get()[i].m_ParentId = int32_t(i) - 1;
        skeleton->m_ID.Get()[i] = 500 + i;
    }
    return skeleton;
}

// A small valid human avatar: 4 avatar nodes, a human of 3 of them.
AvatarConstant* BuildAvatar(BlobAllocator& a)
{
    AvatarConstant* avatar = NewRecord<AvatarConstant>(a);
    Skeleton* skeleton = NewChainSkeleton(a, 4, 1);
    // Gives the one axes record a user. Its id 0 is the largest valid one, which the refusal test
    // relies on when it sets 1.
    skeleton->m_Node.Get()[2].m_AxesId = 0;
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(CreateSkeletonPose(*skeleton, a));
    avatar->m_DefaultPose.Set(CreateSkeletonPose(*skeleton, a));
    // NewArray fills in the count and the pointer and returns the first element, so the last of
    // the four entries can be marked at once. The value 77 is looked for again after reading and
    // copying.
    NewArray(a, avatar->m_SkeletonNameIDCount, avatar->m_SkeletonNameIDArray, 4)[3] = 77;
    Human* human = NewRecord<Human>(a);
    avatar->m_Human.Set(human);
    Skeleton* humanSkeleton = NewChainSkeleton(a, 3);
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, a));
    human->m_LeftHand.Set(NewRecord<Hand>(a));
    human->m_RightHand.Set(NewRecord<Hand>(a));
    // Finger bones, like the body bones below, index the three-node human skeleton and not the
    // four-node avatar skeleton, so 2 is the highest value allowed.
    human->m_LeftHand.Get()->m_HandBoneIndex[4] = 2;
    human->m_HumanBoneIndex[kHips] = 0;
    human->m_HumanBoneIndex[kSpine] = 1;
    human->m_HumanBoneIndex[kHead] = 2;
    // The handle names its parent by human bone number rather than by node index.
    Handle* handle = NewArray(a, human->m_HandlesCount, human->m_Handles, 1);
    handle->m_ParentHumanIndex = kHead;
    handle->m_ID = 9;
    HumanCollider* collider = NewArray(a, human->m_ColliderCount, human->m_ColliderArray, 2);
    collider[1].m_MaxLimitY = 0.5f;
    // Points at the second of two colliders, the last valid index.
    human->m_ColliderIndex[kSpine] = 1;
    // The forward map leads from human node to avatar node. Human node 2 is avatar node 3, so
    // avatar node 2 has no human counterpart and the two numberings differ from there on.
    int32_t* forward = NewArray(a, avatar->m_HumanSkeletonIndexCount, avatar->m_HumanSkeletonIndexArray, 3);
    forward[0] = 0;
    forward[1] = 1;
    forward[2] = 3;
    int32_t* reverse =
        NewArray(a, avatar->m_HumanSkeletonReverseIndexCount, avatar->m_HumanSkeletonReverseIndexArray, 4);
    // Fills the map from avatar node back to human node, with -1 where there is none. For the
    // entries above the result is {0, 1, -1, 2}.
    InvertNodeIndexMap(reverse, forward, 3, 4);
    avatar->m_RootMotionBoneIndex = -1;
    return avatar;
}
} // namespace

TEST(HumanTables, BonesMusclesAndFingers)
{
    // Muscles of the spine run against the axis order: axis 0, the twist, is muscle 2, and axis 2
    // is muscle 0. Code that assumes first muscle plus axis would get the wrong one.
    EXPECT_EQ(MuscleFromBodyBone(kSpine, 0), 2);
    EXPECT_EQ(MuscleFromBodyBone(kSpine, 1), 1);
    EXPECT_EQ(MuscleFromBodyBone(kSpine, 2), 0);
    for (int32_t axis = 0; axis < 3; ++axis)
        EXPECT_EQ(MuscleFromBodyBone(kHips, axis), -1);
    // Bone 25 is the first past the body bones and axis 3 the first past z. Both must give -1
    // instead of reading beyond the table.
    EXPECT_EQ(MuscleFromBodyBone(25, 0), -1);
    EXPECT_EQ(MuscleFromBodyBone(kSpine, 3), -1);
    EXPECT_STREQ(GetMuscleName(MuscleFromBodyBone(kSpine, 0)), "Spine Twist Left-Right");

    int required = 0;
    // Runs past the last body bone on purpose, so that the count of 15 also shows that
    // out-of-range bones are not required.
    for (int32_t bone = 0; bone < 30; ++bone)
        required += IsRequiredBone(bone) ? 1 : 0;
    EXPECT_EQ(required, 15);
    EXPECT_FALSE(IsRequiredBone(kChest));
    EXPECT_TRUE(IsRequiredBone(kRightHand));
    EXPECT_EQ(BodyBoneFromMuscle(28), kLeftToes);
    EXPECT_EQ(BodyBoneFromMuscle(19), kJaw);
    // Muscles are numbered 0 to 54, so 55 is the first invalid one.
    EXPECT_EQ(BodyBoneFromMuscle(55), -1);

    // Every muscle belongs to exactly one bone axis.
    int muscles = 0;
    // Mapping each muscle back to its bone rules out two bones sharing one, and the final count
    // shows that the number of bone axes with a muscle equals the number of muscles.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        for (int32_t axis = 0; axis < 3; ++axis)
            if (const int32_t m = MuscleFromBodyBone(bone, axis); m != -1)
            {
                ++muscles;
                EXPECT_EQ(BodyBoneFromMuscle(m), bone);
            }
    EXPECT_EQ(muscles, kHumanBodyMuscleCount);
    int fingerMuscles = 0;
    for (int32_t fingerBone = 0; fingerBone < kHandBoneCount; ++fingerBone)
    {
        // Finger bones have no muscle about axis 0, so the inner loop starts at axis 1.
        EXPECT_EQ(MuscleFromFingerBone(fingerBone, 0), -1);
        for (int32_t axis = 1; axis < 3; ++axis)
            if (const int32_t m = MuscleFromFingerBone(fingerBone, axis); m != -1)
            {
                ++fingerMuscles;
                EXPECT_EQ(FingerBoneFromMuscle(m), fingerBone);
            }
    }
    EXPECT_EQ(fingerMuscles, kHandFingerMuscleCount);
    // Finger bones come in threes and finger muscles in fours. The little finger is finger 4, so
    // its last bone is 3 * 4 + 2 = 14 and its last muscle 4 * 4 + 3 = 19.
    EXPECT_EQ(MuscleFromFingerBone(3 * 4 + 2, 2), 4 * 4 + 3); // Little Distal: "3 Stretched"

    EXPECT_EQ(GetHumanParentBone(kHips), -1);
    EXPECT_EQ(GetHumanParentBone(kLeftToes), kLeftFoot);
    // Script bones continue after the 25 body bones with 15 left finger bones from 25 and 15 right
    // ones from 40. The first bone of a finger hangs from the hand and the next from the one
    // before it. Number 55 is past the end and has no parent.
    EXPECT_EQ(GetHumanParentBone(25), kLeftHand);
    EXPECT_EQ(GetHumanParentBone(26), 25);
    EXPECT_EQ(GetHumanParentBone(40), kRightHand);
    EXPECT_EQ(GetHumanParentBone(55), -1);
    EXPECT_EQ(std::string("Left ") + GetFingerName(0) + " " + GetPhalanxName(0), "Left Thumb Proximal");
    EXPECT_STREQ(GetFingerMuscleName(3), "3 Stretched");
    // Translation slots are numbered 0 to 7 and have a bone of their own as well as a reference
    // bone, so slot 8 gives -1.
    EXPECT_EQ(GetTranslationBone(6), kLeftShoulder);
    EXPECT_EQ(GetTranslationReferenceBone(6), kUpperChest);
    EXPECT_EQ(GetTranslationBone(8), -1);
    EXPECT_EQ(GetLimbGoalBones(2).middle, kLeftLowerArm);

    const AxesBoneDescription& arm = GetBodyBoneDefaults(kRightUpperArm);
    EXPECT_FLOAT_EQ(arm.preRotation.z, -0.364f);
    EXPECT_EQ(arm.preRotation.w, 1.0f);
    // Limits in these records are in degrees, whereas the axes built from them hold radians.
    EXPECT_EQ(arm.lowerLimits.y, -100.0f);
    EXPECT_EQ(arm.signs.x, -1.0f);
    EXPECT_EQ(GetBodyBoneDefaults(kLeftFoot).fixedAxis, -2);
    EXPECT_EQ(GetFingerBoneDefaults(6).lowerLimits.y, -7.5f);
}

TEST(HumanDescription, Defaults)
{
    const Human human;
    double sum = 0.0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Summed in double so that adding 25 small floats brings in little rounding of its own.
        sum += human.m_HumanBoneMass[bone];
        EXPECT_EQ(human.m_HumanBoneIndex[bone], -1);
        EXPECT_EQ(human.m_ColliderIndex[bone], -1);
    }
    // Masses are shares of the whole body and add up to 1. The hips have 12 / 82.5, about 0.145,
    // while the left eye and the jaw count for nothing.
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_EQ(human.m_HumanBoneMass[kHips], float(12.0 / 82.5));
    EXPECT_EQ(human.m_HumanBoneMass[kLeftEye], 0.0f);
    EXPECT_EQ(human.m_HumanBoneMass[kJaw], 0.0f);
    EXPECT_EQ(human.m_ArmTwist, 0.5f);
    EXPECT_EQ(human.m_LegStretch, 0.05f);
    EXPECT_EQ(human.m_Scale, 1.0f);
    EXPECT_TRUE(human.m_Skeleton.IsNull());
    EXPECT_EQ(human.m_RootX.q.w, 1.0f);
    EXPECT_EQ(Hand().m_HandBoneIndex[14], -1);
    const HumanCollider collider;
    EXPECT_EQ(collider.m_Type, 1u);
    const Handle handle;
    // The parent is unsigned, so "no bone" is the bit pattern of -1.
    EXPECT_EQ(handle.m_ParentHumanIndex, 0xFFFFFFFFu);
}

TEST(HumanDescription, InitialisingAHandAndAHandPoseClearsWhatWasSet)
{
    // Filled with values that differ from the default -1, so an entry that InitHand misses would
    // show.
    Hand hand;
    for (int32_t i = 0; i < kHandBoneCount; ++i)
        hand.m_HandBoneIndex[i] = i;
    InitHand(hand);
    for (int32_t i = 0; i < kHandBoneCount; ++i)
        EXPECT_EQ(hand.m_HandBoneIndex[i], -1) << i;

    HandPose pose;
    pose.m_GrabX.t.x = 3.0f;
    pose.m_GrabX.q = float4{0.0f, 1.0f, 0.0f, 0.0f};
    pose.m_DoFArray[kHandMuscleCount - 1] = 0.5f;
    // Each of the four is set to 1, so the check of their sum at the end fails as soon as one of
    // them is not cleared.
    pose.m_Override = pose.m_CloseOpen = pose.m_InOut = pose.m_Grab = 1.0f;
    InitHandPose(pose);
    EXPECT_EQ(pose.m_GrabX.t.x, 0.0f);
    EXPECT_EQ(pose.m_GrabX.q.w, 1.0f);
    EXPECT_EQ(pose.m_GrabX.s.x, 1.0f);
    for (size_t i = 0; i < kHandMuscleCount; ++i)
        EXPECT_EQ(pose.m_DoFArray[i], 0.0f) << i;
    EXPECT_EQ(pose.m_Override + pose.m_CloseOpen + pose.m_InOut + pose.m_Grab, 0.0f);
}

// Reads stored arrays that are longer or shorter than those in the model. Surplus entries are
// dropped without disturbing what follows, and entries that were not stored keep their defaults.
TEST(HumanDescription, StoredArraysWiderThanTheModel)
{
    ChainedBlockAllocator allocator(4096, kMemTest);
    WideHuman wide;
    // Entry i holds 100 + i. Entry 24 must arrive as 124, and 125 to 129 have no place in the
    // model.
    for (int i = 0; i < 30; ++i)
        wide.m_HumanBoneIndex[i] = 100 + i;
    wide.m_HumanBoneMass[24] = 0.125f;
    wide.m_ColliderIndex[3] = 2;
    const std::vector<uint8_t> bytes = WriteBytes(wide, allocator);
    Human human;
    ASSERT_TRUE(ReadBinary(bytes, human, allocator));
    EXPECT_EQ(human.m_HumanBoneIndex[24], 124);
    // The masses come right after the wide array, so a correct value here shows that the five
    // surplus entries were skipped and the stream is still in step.
    EXPECT_EQ(human.m_HumanBoneMass[24], 0.125f);
    EXPECT_EQ(human.m_ColliderIndex[3], 2);
    EXPECT_EQ(human.m_Scale, 1.75f);
    EXPECT_EQ(human.m_FeetSpacing, 0.5f);
    EXPECT_TRUE(human.m_HasLeftHand);
    EXPECT_TRUE(human.m_HasTDoF);
    // The stored pointer was null, yet reading gives a hand with default entries. A hand that is
    // not null therefore does not prove that the source had one.
    ASSERT_FALSE(human.m_LeftHand.IsNull());
    EXPECT_EQ(human.m_LeftHand.Get()->m_HandBoneIndex[0], -1);

    // A short stored hand changes only the stored entries.
    ShortHand stored;
    for (int i = 0; i < 10; ++i)
        stored.values[i] = i;
    Hand hand;
    ASSERT_TRUE(ReadBinary(WriteBytes(stored, allocator), hand, allocator));
    EXPECT_EQ(hand.m_HandBoneIndex[9], 9);
    // Entry 10 was not stored and keeps the -1 that the hand started with.
    EXPECT_EQ(hand.m_HandBoneIndex[10], -1);

    // A collider record carries the four limits after the four type fields.
    HumanCollider collider;
    collider.m_ZMotionType = 2;
    collider.m_MinLimitX = -1;
    collider.m_MaxLimitX = 2;
    collider.m_MaxLimitY = 3;
    collider.m_MaxLimitZ = 4;
    const std::vector<uint8_t> colliderBytes = WriteBytes(collider, allocator);
    // The transform takes ten floats, 40 bytes, and the four type fields take 16, so the limits
    // start at byte 56. Their own 16 bytes end the record at 72.
    ASSERT_EQ(colliderBytes.size(), 72u);
    float limits[4];
    std::memcpy(limits, colliderBytes.data() + 56, sizeof(limits));
    EXPECT_EQ(limits[0], -1.0f);
    EXPECT_EQ(limits[3], 4.0f);
}

TEST_F(BlobReadTest, OlderAvatarDataIsUpgraded)
{
    // Needed for version 1, whose fields are matched by name. This is also why these records are
    // read through the type tree and not as plain binary.
    OldFieldNameTable names;
    AddAnimationFieldRenames(names);
    ChainedBlockAllocator allocator(1 << 14, kMemTest);

    // Version 1 with a root-motion bone, under the old field names.
    OldAvatar v1;
    Skeleton* skeleton = NewChainSkeleton(allocator, 3, 1);
    // Node 1 uses the axes record whose length of 0.3 is set next, so the test can see that axes
    // are carried into the root-motion skeleton.
    skeleton->m_Node.Get()[1].m_AxesId = 0;
    skeleton->m_AxesArray.Get()[0].m_Length = 0.3f;
    v1.m_Skeleton.Set(skeleton);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    pose->m_X.Get()[2].t = float3{1, 2, 3, 0};
    v1.m_SkeletonPose.Set(pose);
    v1.m_RootMotionBoneIndex = 2;
    AvatarConstant avatar;
    ASSERT_TRUE(ReadTypeTree(StoreRecord(v1, allocator), avatar, allocator, false, &names));
    ASSERT_FALSE(avatar.m_AvatarSkeleton.IsNull());
    EXPECT_EQ(avatar.m_AvatarSkeleton.Get()->m_Count, 3u);
    EXPECT_EQ(avatar.m_AvatarSkeletonPose.Get()->m_X.Get()[2].t.y, 2.0f);
    // The upgrade has to build this skeleton, because the old record stores only a bone index. For
    // this chain it matches the avatar skeleton in parents, ids, axes and pose, so the index map
    // is the identity.
    const Skeleton* rootMotion = avatar.m_RootMotionSkeleton.Get();
    ASSERT_NE(rootMotion, nullptr);
    ASSERT_EQ(rootMotion->m_Count, 3u);
    ASSERT_EQ(rootMotion->m_AxesCount, 1u);
    EXPECT_EQ(rootMotion->m_Node.Get()[2].m_ParentId, 1);
    EXPECT_EQ(rootMotion->m_ID.Get()[2], 502u);
    EXPECT_EQ(rootMotion->m_AxesArray.Get()[0].m_Length, 0.3f);
    EXPECT_EQ(avatar.m_RootMotionSkeletonPose.Get()->m_X.Get()[2].t.z, 3.0f);
    ASSERT_EQ(avatar.m_RootMotionSkeletonIndexCount, 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(avatar.m_RootMotionSkeletonIndexArray.Get()[i], i);

    // A generic version-1 avatar without a root-motion bone gets none.
    OldAvatar generic;
    generic.m_Skeleton.Set(skeleton);
    AvatarConstant genericAvatar;
    ASSERT_TRUE(ReadTypeTree(StoreRecord(generic, allocator), genericAvatar, allocator, false, &names));
    EXPECT_TRUE(genericAvatar.m_RootMotionSkeleton.IsNull());

    // Version 2 human data: the reverse index is rebuilt.
    OldAvatar v2;
    v2.version = 2;
    v2.m_Skeleton.Set(NewChainSkeleton(allocator, 4));
    Human* human = NewRecord<Human>(allocator);
    human->m_Skeleton.Set(NewChainSkeleton(allocator, 2));
    v2.m_Human.Set(human);
    int32_t* forward = NewArray(allocator, v2.m_HumanSkeletonIndexCount, v2.m_HumanSkeletonIndexArray, 2);
    // Human node 0 is avatar node 3 and human node 1 is avatar node 1. The rebuilt reverse map for
    // four avatar nodes is therefore {-1, 1, -1, 0}.
    forward[0] = 3;
    forward[1] = 1;
    AvatarConstant humanAvatar;
    ASSERT_TRUE(ReadTypeTree(StoreRecord(v2, allocator), humanAvatar, allocator, false, &names));
    ASSERT_EQ(humanAvatar.m_HumanSkeletonReverseIndexCount, 4u);
    const int32_t* reverse = humanAvatar.m_HumanSkeletonReverseIndexArray.Get();
    EXPECT_EQ(reverse[0], -1);
    EXPECT_EQ(reverse[1], 1);
    EXPECT_EQ(reverse[2], -1);
    EXPECT_EQ(reverse[3], 0);
    EXPECT_TRUE(humanAvatar.IsHuman());
}

TEST(AvatarConstant, BinaryRoundTripAndGenericWrite)
{
    ChainedBlockAllocator allocator(1 << 14, kMemTest);
    AvatarConstant* avatar = BuildAvatar(allocator);
    // Both byte orders are read back, since swapping has to reach the nested arrays as well as the
    // top-level fields.
    for (bool bigEndian : {false, true})
    {
        const StoredRecord stored = StoreRecord(*avatar, allocator, bigEndian);
        AvatarConstant read;
        ChainedBlockAllocator readAllocator(1 << 14, kMemTest);
        ASSERT_TRUE(ReadBinary(stored.bytes, read, readAllocator, bigEndian));
        String reason(kMemTest);
        // The validator writes its explanation into reason, which is printed if the check fails.
        EXPECT_TRUE(ValidateAvatarConstant(read, reason)) << reason.CStr();
        EXPECT_TRUE(read.IsHuman());
        const Human* human = read.m_Human.Get();
        EXPECT_EQ(human->m_HumanBoneIndex[kHead], 2);
        EXPECT_EQ(human->m_Handles.Get()[0].m_ID, 9u);
        EXPECT_EQ(human->m_ColliderArray.Get()[1].m_MaxLimitY, 0.5f);
        EXPECT_EQ(human->m_LeftHand.Get()->m_HandBoneIndex[4], 2);
        EXPECT_EQ(read.m_HumanSkeletonReverseIndexArray.Get()[3], 2);
        EXPECT_EQ(read.m_SkeletonNameIDArray.Get()[3], 77u);
        EXPECT_EQ(read.m_AvatarSkeleton.Get()->m_Node.Get()[2].m_AxesId, 0);
    }

    // A generic avatar is written with an empty human and stays generic.
    AvatarConstant generic;
    ChainedBlockAllocator genericAllocator(4096, kMemTest);
    // Writing changes its source: null pointers are replaced by empty records, which is why
    // m_Human is not null afterwards. IsHuman therefore cannot rest on that pointer alone and must
    // still answer false, both here and after reading.
    const std::vector<uint8_t> bytes = WriteBytes(generic, genericAllocator);
    EXPECT_FALSE(generic.m_Human.IsNull());
    EXPECT_FALSE(generic.m_RootMotionSkeleton.IsNull());
    EXPECT_FALSE(generic.IsHuman());
    AvatarConstant read;
    ASSERT_TRUE(ReadBinary(bytes, read, genericAllocator));
    EXPECT_FALSE(read.IsHuman());
    String reason(kMemTest);
    EXPECT_TRUE(ValidateAvatarConstant(read, reason)) << reason.CStr();
}

// Copies an avatar into heap memory and looks for marked values several pointers deep. A copy that
// missed a level would lose a mark or still point into the source.
TEST(AvatarConstant, BlobCopyReproducesTheHuman)
{
    ChainedBlockAllocator allocator(1 << 14, kMemTest);
    AvatarConstant* avatar = BuildAvatar(allocator);
    avatar->m_Human.Get()->m_Skeleton.Get()->m_ID.Get()[2] = 0xfeed;
    avatar->m_AvatarSkeleton.Get()->m_AxesArray.Get()[0].m_Limit.m_Max = float3{0.1f, 0.2f, 0.3f, 0};
    avatar->m_Human.Get()->m_SkeletonPose.Get()->m_X.Get()[1].q = float4{0, 0.6f, 0, 0.8f};
    HeapBlobAllocator heap(kMemTest);
    size_t size = 0;
    AvatarConstant* copy = CopyBlob(*avatar, heap, size);
    ASSERT_NE(copy, nullptr);
    String reason(kMemTest);
    EXPECT_TRUE(ValidateAvatarConstant(*copy, reason)) << reason.CStr();
    const Human* human = copy->m_Human.Get();
    EXPECT_NE(human, avatar->m_Human.Get());
    EXPECT_EQ(human->m_Skeleton.Get()->m_ID.Get()[2], 0xfeedu);
    EXPECT_EQ(human->m_SkeletonPose.Get()->m_X.Get()[1].q.y, 0.6f);
    EXPECT_EQ(human->m_LeftHand.Get()->m_HandBoneIndex[4], 2);
    // Only the left hand had an entry set, so -1 here shows that the two hands were neither
    // swapped nor merged.
    EXPECT_EQ(human->m_RightHand.Get()->m_HandBoneIndex[4], -1);
    EXPECT_EQ(human->m_Handles.Get()[0].m_ID, 9u);
    EXPECT_EQ(human->m_ColliderArray.Get()[1].m_MaxLimitY, 0.5f);
    EXPECT_EQ(human->m_HumanBoneMass[kHips], avatar->m_Human.Get()->m_HumanBoneMass[kHips]);
    EXPECT_EQ(copy->m_AvatarSkeleton.Get()->m_AxesArray.Get()[0].m_Limit.m_Max.z, 0.3f);
    EXPECT_EQ(copy->m_HumanSkeletonIndexArray.Get()[2], 3);
    EXPECT_EQ(copy->m_HumanSkeletonReverseIndexArray.Get()[3], 2);
    EXPECT_EQ(copy->m_SkeletonNameIDArray.Get()[3], 77u);
    // One call releases the copy; its nested records are not freed separately.
    heap.Deallocate(copy);
}

TEST(AvatarConstant, OutOfRangeIndicesAreRefused)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(AvatarConstant&);
    };
    // Most cases use the first value past a limit of BuildAvatar's data. Node 1 may not be its own
    // parent, there is one axes record, the human has 3 nodes and 2 colliders, the avatar has 4
    // nodes, and human bones end at 24. The length cases break the rule that the forward map has
    // one entry per human node and the reverse map one per avatar node.
    const Case cases[] = {
        {"parent after node", [](AvatarConstant& a) { a.m_AvatarSkeleton.Get()->m_Node.Get()[1].m_ParentId = 1; }},
        {"axes id", [](AvatarConstant& a) { a.m_AvatarSkeleton.Get()->m_Node.Get()[3].m_AxesId = 1; }},
        {"pose count", [](AvatarConstant& a) { a.m_DefaultPose.Get()->m_Count = 3; }},
        {"human bone", [](AvatarConstant& a) { a.m_Human.Get()->m_HumanBoneIndex[kNeck] = 3; }},
        {"hand bone", [](AvatarConstant& a) { a.m_Human.Get()->m_RightHand.Get()->m_HandBoneIndex[0] = 5; }},
        {"collider", [](AvatarConstant& a) { a.m_Human.Get()->m_ColliderIndex[kHips] = 2; }},
        {"handle bone", [](AvatarConstant& a) { a.m_Human.Get()->m_Handles.Get()[0].m_ParentHumanIndex = 25; }},
        {"forward entry", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray.Get()[2] = 4; }},
        {"forward length", [](AvatarConstant& a) { a.m_HumanSkeletonIndexCount = 2; }},
        {"reverse length", [](AvatarConstant& a) { a.m_HumanSkeletonReverseIndexCount = 3; }},
        {"root-motion bone", [](AvatarConstant& a) { a.m_RootMotionBoneIndex = 4; }},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh avatar, so damage does not add up. The check before the
        // damage makes sure that the refusal comes from the one changed field.
        ChainedBlockAllocator allocator(1 << 14, kMemTest);
        AvatarConstant* avatar = BuildAvatar(allocator);
        String reason(kMemTest);
        ASSERT_TRUE(ValidateAvatarConstant(*avatar, reason)) << reason.CStr();
        c.damage(*avatar);
        EXPECT_FALSE(ValidateAvatarConstant(*avatar, reason)) << c.what;
    }
    // A root after node 0 is allowed.
    ChainedBlockAllocator allocator(1 << 14, kMemTest);
    AvatarConstant* avatar = BuildAvatar(allocator);
    // Makes a second root in the middle of the array. The rule is that a parent comes before its
    // node, and -1 satisfies it at any position.
    avatar->m_AvatarSkeleton.Get()->m_Node.Get()[2].m_ParentId = -1;
    String reason(kMemTest);
    EXPECT_TRUE(ValidateAvatarConstant(*avatar, reason)) << reason.CStr();
}

namespace
{
// Wraps the blob as a record that can be stored and read. The name passed on is the one that
// appears in the refusal message, which CountAvatarRefusals looks for.
struct StoredAvatar
{
    AvatarBlob blob;
    static const char* GetTypeString() { return "Avatar"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { blob.Transfer(transfer, "Biped"); }
};

// Counts messages that begin with the refusal text. rfind with position 0 can match only at the
// start, so the same text further inside a message is not counted.
size_t CountAvatarRefusals(LogCapture& log)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message.rfind("The Avatar 'Biped' holds an invalid avatar constant", 0) == 0 ? 1 : 0;
    return count;
}
} // namespace

// Shows that the owner of an avatar accepts a valid constant on both read paths, and that for an
// invalid one it ends up with no avatar and a single logged message.
TEST_F(BlobReadTest, AvatarOwnerRefusesAnInvalidConstantOnce)
{
    ChainedBlockAllocator scratch(1 << 14, kMemTest);
    StoredAvatar source;
    source.blob.SetAvatarSize(4096);
    AvatarConstant* built = source.blob.GetOrCreateAvatar();
    ChainedBlockAllocator parts(1 << 14, kMemTest);
    // Passes the avatar through bytes so that its nested records are allocated from the blob's own
    // allocator and do not point into parts.
    ASSERT_TRUE(ReadBinary(WriteBytes(*BuildAvatar(parts), parts), *built, source.blob.GetAllocator()));
    for (const bool typeTree : {false, true})
    {
        // A new capture in each pass keeps the messages of one read path out of the count for the
        // other.
        LogCapture log;
        StoredAvatar read;
        const StoredRecord stored = StoreRecord(source, scratch);
        ASSERT_TRUE(typeTree ? ReadTypeTree(stored, read, scratch) : ReadBinary(stored.bytes, read, scratch));
        ASSERT_NE(read.blob.GetAvatar(), nullptr);
        EXPECT_TRUE(read.blob.GetAvatar()->IsHuman());
        EXPECT_EQ(CountAvatarRefusals(log), 0u);
    }
    // The human skeleton has three nodes, so index 7 is out of range. The damaged source is stored
    // again below, and the reader has to notice it.
    built->m_Human.Get()->m_HumanBoneIndex[kNeck] = 7;
    LogCapture log;
    StoredAvatar read;
    // The return value is not checked. The outcome shows in the missing avatar and in the log.
    ReadBinary(StoreRecord(source, scratch).bytes, read, scratch);
    EXPECT_EQ(read.blob.GetAvatar(), nullptr);
    EXPECT_EQ(CountAvatarRefusals(log), 1u);
}

TEST_F(BlobReadTest, HumanPoseLayoutRoundTrips)
{
    ChainedBlockAllocator allocator(4096, kMemTest);
    HumanPose pose;
    pose.m_RootX.t = float3{1, 2, 3, 0};
    pose.m_LookAtWeight = float4{0.1f, 0.2f, 0.3f, 0.4f};
    // Several marks sit in the last element of their array, where a wrong element count or size
    // would be noticed.
    pose.m_GoalArray[3].m_HintWeightT = 0.75f;
    pose.m_RightHandPose.m_DoFArray[19] = -0.5f;
    pose.m_RightHandPose.m_Grab = 0.25f;
    for (size_t i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = float(i) * 0.01f;
    for (size_t i = 0; i < kHumanTranslationCount; ++i)
        pose.m_TDoFArray[i] = float3{float(i), -float(i), 0.5f, 0};
    for (bool bigEndian : {false, true})
    {
        const StoredRecord stored = StoreRecord(pose, allocator, bigEndian);
        // The size adds up as follows: root, look-at position and weight 68, goals 4 + 4 * 64 =
        // 260, two hand poses of 140 each, muscles 4 + 55 * 4 = 224, translations 4 + 8 * 12 =
        // 100. Together that is 932.
        ASSERT_EQ(stored.bytes.size(), 932u);
        // The first is read by position, the second through the type tree, so both ways of reading
        // are compared with the same source.
        HumanPose read, guided;
        ASSERT_TRUE(ReadBinary(stored.bytes, read, allocator, bigEndian));
        ASSERT_TRUE(ReadTypeTree(stored, guided, allocator, bigEndian));
        EXPECT_EQ(guided.m_GoalArray[3].m_HintWeightT, 0.75f);
        EXPECT_EQ(guided.m_DoFArray[54], pose.m_DoFArray[54]);
        EXPECT_EQ(guided.m_TDoFArray[7].x, 7.0f);
        EXPECT_EQ(guided.m_RightHandPose.m_Grab, 0.25f);
        EXPECT_EQ(read.m_RootX.t.z, 3.0f);
        EXPECT_EQ(read.m_LookAtWeight.w, 0.4f);
        EXPECT_EQ(read.m_GoalArray[3].m_HintWeightT, 0.75f);
        EXPECT_EQ(read.m_RightHandPose.m_DoFArray[19], -0.5f);
        EXPECT_EQ(read.m_RightHandPose.m_Grab, 0.25f);
        for (size_t i = 0; i < kHumanMuscleCount; ++i)
            EXPECT_EQ(read.m_DoFArray[i], pose.m_DoFArray[i]);
        for (size_t i = 0; i < kHumanTranslationCount; ++i)
            EXPECT_EQ(read.m_TDoFArray[i].y, pose.m_TDoFArray[i].y);
    }
    // The counts written are 4, 55, 20 and 8.
    const std::vector<uint8_t> bytes = WriteBytes(pose, allocator);
    // Copies the bytes out because the buffer is an array of bytes and may not be read through an
    // int pointer.
    auto countAt = [&bytes](size_t offset)
    {
        int32_t count;
        std::memcpy(&count, bytes.data() + offset, 4);
        return count;
    };
    // Each array is preceded by its count. The goals' count follows the 68 bytes of root and
    // look-at. The left hand starts at 328 with a 40-byte transform before its count. Two hands of
    // 140 bytes lead to 608, and 4 + 55 * 4 more lead to 832.
    EXPECT_EQ(countAt(68), 4);
    EXPECT_EQ(countAt(328 + 40), 20);
    EXPECT_EQ(countAt(608), 55);
    EXPECT_EQ(countAt(832), 8);
}

TEST(HumanPoseOperations, SumsBlendsAndMasks)
{
    HumanPose sum;
    ClearHumanPoseForSum(sum);
    // A sum starts from zero rotations and not from the identity, since weighted quaternions are
    // added to it. Such a pose is not usable until FinishHumanPoseSum has run.
    EXPECT_EQ(sum.m_RootX.q.w, 0.0f);
    HumanPose a;
    a.m_RootX.q = AxisAngle(0, 1, 0, 0.6f);
    a.m_DoFArray[3] = 0.8f;
    a.m_GoalArray[1].m_X.t = float3{2, 0, 0, 0};
    AccumulateHumanPose(sum, a, 0.25f);
    EXPECT_FLOAT_EQ(sum.m_DoFArray[3], 0.2f);
    // Finishing changes the pose, so a copy is used and the raw sum stays available for the second
    // case.
    HumanPose finished = sum;
    FinishHumanPoseSum(finished, 0.25f);
    // With a total weight of 0.25 the missing 0.75 is filled with the identity before normalising,
    // which pulls the result towards no rotation.
    const float4 expected = NormalizeFast(a.m_RootX.q * 0.25f + float4{0, 0, 0, 0.75f});
    EXPECT_NEAR(finished.m_RootX.q.y, expected.y, 1e-6f);
    EXPECT_NEAR(finished.m_RootX.q.w, expected.w, 1e-6f);
    // The goals without input were zero: their rotation becomes the identity.
    EXPECT_NEAR(finished.m_GoalArray[2].m_X.q.w, 1.0f, 1e-6f);
    HumanPose over = sum;
    // A total weight above 1 leaves nothing to fill, so normalising alone brings back the input's
    // rotation: half of 0.6 gives sin(0.3).
    FinishHumanPoseSum(over, 1.5f);
    EXPECT_NEAR(over.m_RootX.q.y, std::sin(0.3f), 1e-6f);

    // Subtracting then adding restores a pose's root and muscles.
    HumanPose b;
    b.m_RootX.t = float3{0.5f, 0, 1, 0};
    b.m_RootX.q = AxisAngle(1, 0, 0, 0.4f);
    b.m_DoFArray[3] = 0.3f;
    HumanPose delta, back;
    // The result is the first argument. The difference is taken as a relative to b, so it has to
    // be added onto b to get a back.
    SubtractHumanPose(delta, a, b);
    AddHumanPose(back, b, delta);
    EXPECT_NEAR(back.m_RootX.q.y, a.m_RootX.q.y, 1e-6f);
    EXPECT_NEAR(back.m_RootX.t.x, a.m_RootX.t.x, 1e-6f);
    EXPECT_NEAR(back.m_DoFArray[3], 0.8f, 1e-6f);

    // Layer blending: weight 1 copies masked parts, 0 changes nothing, and a
    // clear root bit leaves the root alone.
    HumanPoseMask full;
    SetFullHumanPoseMask(full);
    HumanPoseMask noRoot = full;
    // Bit 0 of the first word stands for the root.
    noRoot.word0 &= ~1u;
    HumanPose out = b;
    BlendHumanPoseLayer(out, a, 0.0f, full);
    EXPECT_EQ(out.m_DoFArray[3], 0.3f);
    BlendHumanPoseLayer(out, a, 1.0f, noRoot);
    EXPECT_EQ(out.m_DoFArray[3], 0.8f);
    EXPECT_EQ(out.m_RootX.q.x, b.m_RootX.q.x);
    out = b;
    BlendHumanPoseLayer(out, a, 0.5f, full);
    // Halfway between 0.3 and 0.8.
    EXPECT_NEAR(out.m_DoFArray[3], 0.55f, 1e-6f);
    HumanPose masked = a;
    // Unlike layer blending, a masked copy resets a part whose bit is clear: the root that came
    // from a becomes the identity at the origin instead of staying.
    CopyHumanPoseMasked(masked, b, noRoot);
    EXPECT_EQ(masked.m_RootX.q.w, 1.0f);
    EXPECT_EQ(masked.m_RootX.t.x, 0.0f);
    EXPECT_EQ(masked.m_DoFArray[3], 0.3f);
    HumanPose additive = b;
    AddHumanPoseLayer(additive, a, 1.0f, full);
    // 0.3 + 1.0 * 0.8 = 1.1. Muscles are not clamped to the range of -1 to 1 when layers are
    // added.
    EXPECT_NEAR(additive.m_DoFArray[3], 1.1f, 1e-6f);

    // CopyHumanPose leaves goal weights and look-at alone.
    HumanPose weighted;
    weighted.m_GoalArray[0].m_WeightT = 1.0f;
    weighted.m_LookAtPosition = float3{1, 1, 1, 0};
    weighted.m_GoalArray[0].m_X.t = float3{4, 0, 0, 0};
    HumanPose copy;
    CopyHumanPose(copy, weighted, false);
    EXPECT_EQ(copy.m_GoalArray[0].m_WeightT, 0.0f);
    EXPECT_EQ(copy.m_LookAtPosition.x, 0.0f);
    EXPECT_EQ(copy.m_GoalArray[0].m_X.t.x, 4.0f);
    EXPECT_TRUE(MaskHasLeftFootGoal(full));
    // A default mask has no bits set, so applying it below clears the goal position of 4 that had
    // just been copied.
    HumanPoseMask none;
    EXPECT_FALSE(MaskHasRightFootGoal(none));
    ApplyHumanPoseMask(copy, none);
    EXPECT_EQ(copy.m_GoalArray[0].m_X.t.x, 0.0f);
}

TEST(HumanPoseOperations, MirrorTwiceAndFoldMissingBones)
{
    // The fixed seed makes the values the same in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    HumanPose pose;
    for (size_t i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = value(random);
    for (size_t i = 0; i < kHandMuscleCount; ++i)
        pose.m_LeftHandPose.m_DoFArray[i] = value(random);
    for (size_t i = 0; i < kHumanTranslationCount; ++i)
        pose.m_TDoFArray[i] = float3{value(random), value(random), value(random), 0};
    pose.m_RootX.t = float3{0.3f, 1, -2, 0};
    pose.m_RootX.q = NormalizeFast(float4{0.1f, 0.2f, 0.3f, 0.9f});
    for (size_t g = 0; g < kHumanGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_X.t = float3{float(g), 0.5f, 0, 0};
        pose.m_GoalArray[g].m_X.q = NormalizeFast(float4{0.2f * float(g), -0.1f, 0.4f, 0.8f});
        pose.m_GoalArray[g].m_WeightT = 0.1f * float(g);
    }
    HumanPose once = pose;
    MirrorHumanPose(once);
    // Left and right leg muscles lie 8 apart (21 and 29), arm muscles 9 apart (37 and 46). These
    // trade places with their sign kept, while a sideways muscle on the centre line, such as 6,
    // stays and changes sign.
    EXPECT_EQ(once.m_DoFArray[21], pose.m_DoFArray[29]);
    EXPECT_EQ(once.m_DoFArray[46], pose.m_DoFArray[37]);
    EXPECT_EQ(once.m_DoFArray[6], -pose.m_DoFArray[6]);
    EXPECT_EQ(once.m_RightHandPose.m_DoFArray[5], pose.m_LeftHandPose.m_DoFArray[5]);
    // Goal transforms swap sides and have x negated, but their weights stay in their slots, as the
    // next line checks.
    EXPECT_EQ(once.m_GoalArray[1].m_X.t.x, -pose.m_GoalArray[0].m_X.t.x);
    EXPECT_EQ(once.m_GoalArray[1].m_WeightT, pose.m_GoalArray[1].m_WeightT);
    EXPECT_EQ(once.m_TDoFArray[5].x, -pose.m_TDoFArray[4].x);
    HumanPose twice = once;
    MirrorHumanPose(twice);
    for (size_t i = 0; i < kHumanMuscleCount; ++i)
    {
        // Mirroring does not bring back muscles 5 and 8. They are zero afterwards, so these two
        // values are lost.
        if (i == 5 || i == 8)
            EXPECT_EQ(twice.m_DoFArray[i], 0.0f) << i;
        else
            EXPECT_EQ(twice.m_DoFArray[i], pose.m_DoFArray[i]) << i;
    }
    for (size_t g = 0; g < kHumanGoalCount; ++g)
    {
        const float4 q = twice.m_GoalArray[g].m_X.q, p = pose.m_GoalArray[g].m_X.q;
        // A quaternion and its negative are the same rotation, so the sign is aligned before the
        // components are compared.
        const float sign = Dot4(q, p) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(q.x * sign, p.x, 1e-6f) << g;
        EXPECT_NEAR(q.w * sign, p.w, 1e-6f) << g;
        EXPECT_EQ(twice.m_GoalArray[g].m_X.t.x, pose.m_GoalArray[g].m_X.t.x);
    }
    EXPECT_EQ(twice.m_RootX.q.y, pose.m_RootX.q.y);
    EXPECT_EQ(twice.m_LeftHandPose.m_DoFArray[7], pose.m_LeftHandPose.m_DoFArray[7]);
    EXPECT_EQ(twice.m_TDoFArray[6].x, pose.m_TDoFArray[6].x);

    Human human;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        human.m_HumanBoneIndex[bone] = bone;
    // Starts from a human with all bones and removes three. The neck's muscles then go to the
    // head, the upper chest's to the chest and the left shoulder's to the left upper arm.
    human.m_HumanBoneIndex[kNeck] = -1;
    human.m_HumanBoneIndex[kUpperChest] = -1;
    human.m_HumanBoneIndex[kLeftShoulder] = -1;
    HumanPose folded = pose;
    FoldMissingBoneMuscles(human, folded);
    // The source muscle is cleared once it is folded, so the motion is not counted twice.
    EXPECT_EQ(folded.m_DoFArray[9], 0.0f);
    EXPECT_FLOAT_EQ(folded.m_DoFArray[12], pose.m_DoFArray[12] + pose.m_DoFArray[9]);
    // Folding may scale: the head takes the neck's value in full, the chest takes half of the
    // upper chest's, and the arm takes 0.28125 of the shoulder's. The right arm keeps its values
    // because its shoulder is present.
    EXPECT_FLOAT_EQ(folded.m_DoFArray[3], pose.m_DoFArray[3] + 0.5f * pose.m_DoFArray[6]);
    EXPECT_EQ(folded.m_DoFArray[0], pose.m_DoFArray[0]);
    EXPECT_FLOAT_EQ(folded.m_DoFArray[40], pose.m_DoFArray[40] + 0.28125f * pose.m_DoFArray[38]);
    EXPECT_EQ(folded.m_DoFArray[46], pose.m_DoFArray[46]);
}

TEST(MuscleSpace, MusclesRoundTripThroughRotations)
{
    HumanFixture fixture;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    HumanPose pose;
    for (size_t i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = value(random);
    for (size_t i = 0; i < kHandMuscleCount; ++i)
        pose.m_LeftHandPose.m_DoFArray[i] = value(random);
    SkeletonPose* local = fixture.NewPose();
    // Muscles go to local rotations and back through the same axes, so errors beyond 1e-4 mean
    // that the two directions disagree. The random values stay within -1 and 1, the range that the
    // limits cover.
    SetAllHumanMuscles(*fixture.human, pose, *local);
    HumanPose read;
    GetAllHumanMuscles(*fixture.human, *local, read);
    for (size_t i = 0; i < kHumanMuscleCount; ++i)
        EXPECT_NEAR(read.m_DoFArray[i], pose.m_DoFArray[i], 1e-4f) << GetMuscleName(int32_t(i));
    for (size_t i = 0; i < kHandMuscleCount; ++i)
        EXPECT_NEAR(read.m_LeftHandPose.m_DoFArray[i], pose.m_LeftHandPose.m_DoFArray[i], 1e-4f) << i;
    // The right hand is absent: its muscles are left alone.
    EXPECT_EQ(read.m_RightHandPose.m_DoFArray[0], 0.0f);

    // Muscle 0 everywhere gives PreQ * PostQ* for every bone.
    HumanPose rest;
    SetAllHumanMuscles(*fixture.human, rest, *local);
    const Axes axes = GetHumanBoneAxes(*fixture.human, kLeftUpperArm);
    const float4 q = local->m_X.Get()[kLeftUpperArm].q;
    const float4 expected = QuaternionProduct(axes.m_PreQ, QuaternionConjugate(axes.m_PostQ));
    // Either sign describes the same rotation, so the expected value is flipped to match.
    const float sign = Dot4(q, expected) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x, expected.x * sign, 1e-5f);
    EXPECT_NEAR(q.w, expected.w * sign, 1e-5f);

    // The limits of the records in radians: LeftUpperArm's z muscle -1 is
    // -60 degrees.
    const float angle = float(DenormalizeByLimit(axes.m_Limit, float4{0, 0, -1, 0}).z);
    EXPECT_NEAR(angle, float(-60 * kPi / 180), 1e-6f);

    // A missing bone has the default axes.
    fixture.human->m_HumanBoneIndex[kJaw] = -1;
    const Axes missing = GetHumanBoneAxes(*fixture.human, kJaw);
    EXPECT_EQ(missing.m_Type, uint32_t(kAxesEuler));
    EXPECT_EQ(missing.m_PreQ.w, 1.0f);
    float muscles[kHumanBodyMuscleCount] = {};
    // Muscle 19 belongs to the jaw and would turn it if the bone were mapped. The node itself
    // still exists in the pose, so the comparison shows that the missing mapping stopped the
    // write.
    muscles[19] = 0.5f;
    const float4 before = local->m_X.Get()[kJaw].q;
    SetHumanBoneMuscles(*fixture.human, muscles, *local, kJaw);
    EXPECT_EQ(local->m_X.Get()[kJaw].q.x, before.x);
}

// Bends the lower arm with its two muscles, adds a turn that no muscle can express, and checks
// that constraining the bone brings its direction back.
TEST(MuscleSpace, ConstrainDropsRotationsWithoutMuscles)
{
    HumanFixture fixture;
    SkeletonPose* local = fixture.NewPose();
    HumanPose pose;
    pose.m_DoFArray[MuscleFromBodyBone(kLeftLowerArm, 2)] = 0.4f;
    pose.m_DoFArray[MuscleFromBodyBone(kLeftLowerArm, 0)] = -0.2f;
    SetAllHumanMuscles(*fixture.human, pose, *local);
    SkeletonPose* reference = fixture.NewPose();
    // The reference has to be taken before the extra turn is added, since it records the direction
    // to return to.
    LocalToGlobalPose(fixture.skeleton(), *local, *reference);

    // Add a turn about the lower arm's y axis, which has no muscle.
    xform& lower = local->m_X.Get()[kLeftLowerArm];
    const Axes axes = GetHumanBoneAxes(*fixture.human, kLeftLowerArm);
    // Placing the turn between PostQ and its conjugate makes it act about the y axis of the bone's
    // muscle frame rather than of the node's own frame.
    lower.q = NormalizeFast(QuaternionProduct(
        lower.q, QuaternionProduct(axes.m_PostQ,
                                   QuaternionProduct(AxisAngle(0, 1, 0, 0.3f), QuaternionConjugate(axes.m_PostQ)))));
    SkeletonPose* global = fixture.NewPose();
    // The local rotation has just changed, so the global pose is computed anew before the
    // constraint reads it.
    LocalToGlobalPose(fixture.skeleton(), *local, *global);
    HumanPose written;
    ConstrainHumanBone(*fixture.human, *reference, written, *global, *local, kLeftLowerArm, kLeftUpperArm);
    EXPECT_EQ(MuscleFromBodyBone(kLeftLowerArm, 1), -1);
    EXPECT_NE(written.m_DoFArray[MuscleFromBodyBone(kLeftLowerArm, 2)], 0.0f);

    // The bone's axis points as in the reference.
    LocalToGlobalPose(fixture.skeleton(), *local, *global);
    // Returns where the x axis of the muscle frame points in global space. This compares direction
    // only: a twist about that axis would not show.
    auto boneAxis = [&axes](const float4& q) {
        return RotateVector(NormalizeFast(QuaternionProduct(q, axes.m_PostQ)), float3{1, 0, 0, 0});
    };
    const float3 got = boneAxis(global->m_X.Get()[kLeftLowerArm].q);
    const float3 want = boneAxis(reference->m_X.Get()[kLeftLowerArm].q);
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}
