/*
 * Builds avatars from small game object hierarchies and compares the message the builder returns,
 * or the skeleton, human and axes data it stored, with expected values. Failing cases check the
 * exact text, since it names the transforms and bones at fault, and then that the avatar stayed
 * invalid where one was built. Other cases edit a finished avatar through its setters, damage its
 * constant through const_cast, or send it through a binary write and read. The fixture's
 * m_Users.avatar count ties these together: it stays put over a failed build and over in-place
 * edits, and is at least 1 after a successful build.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Human/HumanTrait.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
class AvatarBuilderTest : public HierarchyFixture
{
protected:
    // The last argument follows the rig, true for a human one. Tests that call BuildAvatar
    // themselves pass false there, so the two routes are not interchangeable.
    String Build(Avatar& avatar, GameObject& go, const HumanDescription& description, AvatarRigKind rig = kRigHuman)
    {
        return AvatarBuilder::BuildAvatar(avatar, go, description, rig, rig == kRigHuman);
    }
    // Dereferences m_Human without a check, so the caller must first have asserted a human avatar
    // or an error-free human build. The reference points into the avatar's own asset.
    static const Human& HumanOf(const Avatar& avatar) { return *avatar.GetAsset()->m_Human.Get(); }
};

TEST_F(AvatarBuilderTest, DescriptionWithoutHumanBonesFailsOnTheHips)
{
    GameObject* g = Make("G");
    Make("Hips", g);
    Avatar* avatar = NewAvatar();
    // Reset after the objects are made, so that the 0 expected at the end speaks for the failed
    // build alone.
    m_Users.avatar = 0;
    // The hierarchy does contain a transform named Hips, yet the build fails: a required bone must
    // be mapped by the description, and a matching transform name is not enough.
    EXPECT_STREQ(Build(*avatar, *g, HumanDescription()).CStr(),
                 "AvatarBuilder 'G': Required human bone 'Hips' not found");
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_EQ(m_Users.avatar, 0);
}

TEST_F(AvatarBuilderTest, ChildGameObjectIsRefusedBeforeCollecting)
{
    GameObject* p = Make("P");
    // G sits under Q and Q under P. The message names P, the top of the chain, and not the direct
    // parent Q.
    GameObject* g = Make("G", Make("Q", p));
    Avatar* avatar = NewAvatar();
    HumanDescription generic;
    EXPECT_STREQ(AvatarBuilder::BuildAvatar(*avatar, *g, generic, kRigGeneric, false).CStr(),
                 "AvatarBuilder 'G': Transform 'G' must be the top most parent, found 'P'.");
    EXPECT_FALSE(avatar->IsValid());
}

TEST_F(AvatarBuilderTest, DuplicateBonesAndTransformsAreReported)
{
    struct Case
    {
        const char* extraTransform;
        const char* extraHuman;
        const char* message;
    };
    // Each row adds one entry to a description that already maps every required bone to a
    // transform of its own name. The first row gives human bone Hips a second transform, the
    // second gives transform Hips a second human bone.
    const Case cases[] = {
        {"Spine", "Hips", "Found duplicate human bone 'Hips' with transform 'Spine' and 'Hips'"},
        {"Hips", "Jaw", "Found duplicate transform 'Hips' for human bone 'Jaw' and 'Hips'"},
    };
    for (const Case& c : cases)
    {
        HumanDescription description;
        // This Jaw entry is present in both cases. The second row enters Jaw again, and the
        // complaint it expects is about the shared transform Hips, not about a repeated Jaw.
        AddHumanBone(description, "", "Jaw");
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            if (IsRequiredBone(bone))
                AddHumanBone(description, GetBoneName(bone), GetBoneName(bone));
        AddHumanBone(description, c.extraTransform, c.extraHuman);
        // CheckHumanBones works on the description alone, so no hierarchy is made. In both
        // messages the entry added last is named before the one it collides with.
        EXPECT_STREQ(AvatarBuilder::CheckHumanBones(description).CStr(), c.message);
    }
}

TEST_F(AvatarBuilderTest, HumanoidAvatarHasItsSkeletonNamesAndHuman)
{
    HumanoidOptions options;
    // Fingers on one side only let the hand checks below tell left from right.
    options.rightFingers = true;
    Avatar* avatar = BuildHumanoid(options);
    ASSERT_TRUE(avatar->IsValid());
    ASSERT_TRUE(avatar->IsHuman());
    EXPECT_GE(m_Users.avatar, 1);
    const AvatarConstant& constant = *avatar->GetAsset();
    const Skeleton& skeleton = *constant.m_AvatarSkeleton.Get();
    EXPECT_EQ(skeleton.m_ID.Get()[0], 0u);
    EXPECT_EQ(constant.m_SkeletonNameIDArray.Get()[0], 0u);
    EXPECT_EQ(skeleton.m_Node.Get()[0].m_ParentId, -1);
    // Ids are the CRC32 of the path below the root object, with slashes between names, so the
    // root's own name takes no part: Hips hashes as "Hips" and its child as "Hips/Spine".
    EXPECT_EQ(skeleton.m_ID.Get()[1], ComputeCRC32OfString("Hips"));
    ASSERT_NE(avatar->GetStringTable().Find(ComputeCRC32OfString("Hips/Spine")), nullptr);
    EXPECT_STREQ(avatar->GetStringTable().Find(0)->CStr(), "");
    EXPECT_GT(avatar->GetAvatarSize(), 0u);

    const Human& human = HumanOf(*avatar);
    // Human node 0 stands for the hips' parent, the root.
    EXPECT_EQ(human.m_Skeleton.Get()->m_ID.Get()[0], 0u);
    EXPECT_EQ(human.m_HumanBoneIndex[kHips], 1);
    EXPECT_GT(human.m_Scale, 0.9f);
    EXPECT_LT(human.m_Scale, 1.2f);
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_TRUE(human.m_HasRightHand);
    EXPECT_EQ(avatar->GetHumanBoneNodeIndex(HumanTrait::kFirstLeftHandBone), -1);
    EXPECT_NE(avatar->GetHumanBoneNodeIndex(HumanTrait::kFirstRightHandBone), -1);
    // 55 and -1 get the same answer as the finger this rig lacks, so a caller has one value to
    // test for.
    EXPECT_EQ(avatar->GetHumanBoneNodeIndex(55), -1);
    EXPECT_EQ(avatar->GetHumanBoneNodeIndex(-1), -1);
    // This array leads from a node of the human skeleton to its node in the avatar skeleton. The
    // two number their nodes separately, and here their roots correspond.
    EXPECT_EQ(constant.m_HumanSkeletonIndexArray.Get()[0], 0);
    // The foot's axes measure its height above the ground.
    EXPECT_NEAR(avatar->GetAxisLength(HumanTrait::BoneToScriptIndex(kLeftFoot)), 0.05f, 1e-4f);
    EXPECT_TRUE(avatar->HasCollider(kHead));
    EXPECT_FALSE(avatar->HasCollider(kJaw));
    // Avatar::HasCollider takes the internal bone index and HumanTrait::HasCollider the script
    // index, hence the conversion.
    EXPECT_TRUE(HumanTrait::HasCollider(avatar, HumanTrait::BoneToScriptIndex(kHead)));
    String reason(kMemTest);
    EXPECT_TRUE(ValidateAvatarConstant(constant, reason)) << reason.CStr();
}

TEST_F(AvatarBuilderTest, ParametersAndLimitsChangeInPlace)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    // Taken before the edits and read after them, so the checks hold only if the setters write
    // into this same constant.
    const Human& human = HumanOf(*avatar);
    const int before = m_Users.avatar;
    const float twist = human.m_ArmTwist;
    // Parameter 0 is the arm twist and 6 the feet spacing. 7 and -1 lie just outside, and the 3.0
    // must reach neither field.
    for (int32_t parameter : {7, -1})
        avatar->SetParameter(parameter, 3.0f);
    EXPECT_EQ(human.m_ArmTwist, twist);
    EXPECT_EQ(human.m_FeetSpacing, 0.0f);
    avatar->SetParameter(6, 0.25f);
    EXPECT_EQ(human.m_FeetSpacing, 0.25f);
    avatar->SetParameter(0, 0.75f);
    EXPECT_EQ(human.m_ArmTwist, 0.75f);

    // Degree of freedom 2 of a bone is the z component of its limits. SetMuscleMinMax takes
    // degrees and the axes hold radians, so -20 is stored as about -0.349 and 30 as about 0.524.
    const int32_t muscle = HumanTrait::MuscleFromBoneInternal(kLeftUpperArm, 2);
    avatar->SetMuscleMinMax(muscle, -20.0f, 30.0f);
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const Axes& axes =
        skeleton.m_AxesArray.Get()[skeleton.m_Node.Get()[human.m_HumanBoneIndex[kLeftUpperArm]].m_AxesId];
    EXPECT_NEAR(axes.m_Limit.m_Min.z, -20.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR(axes.m_Limit.m_Max.z, 30.0f * 0.017453292f, 1e-6f);
    // A finger muscle of a hand this rig lacks changes nothing.
    avatar->SetMuscleMinMax(HumanTrait::kFirstLeftHandMuscle, -1.0f, 1.0f);
    EXPECT_EQ(m_Users.avatar, before);

    const Quaternionf roll = avatar->GetZYRoll(HumanTrait::BoneToScriptIndex(kLeftUpperArm), Vector3f(0, 0, 0));
    EXPECT_NEAR(roll.w, 1.0f, 1e-6f);
    // Indexes that name no bone, -3 here and 99 below, give neutral results: a rotation with w 1
    // and a sign of 1.
    EXPECT_EQ(avatar->GetPreRotation(-3).w, 1.0f);
    EXPECT_EQ(avatar->GetLimitSign(99).x, 1.0f);
    EXPECT_GT(avatar->GetAxisLength(54), 0.0f);
}

TEST_F(AvatarBuilderTest, ConsistencyCheckRebuildsTheHumanSkeletonMap)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    AvatarConstant& constant = const_cast<AvatarConstant&>(*avatar->GetAsset());
    const uint32_t count = constant.m_HumanSkeletonIndexCount;
    // A copy, because the rebuild changes the array behind the constant. The comparison below
    // calls Get() again instead of keeping an old pointer.
    const std::vector<int32_t> expected(constant.m_HumanSkeletonIndexArray.Get(),
                                        constant.m_HumanSkeletonIndexArray.Get() + count);
    // A count of 2 no longer fits the human skeleton; CheckConsistency must notice this and
    // restore both the count and the entries.
    constant.m_HumanSkeletonIndexCount = 2;
    avatar->CheckConsistency();
    ASSERT_EQ(constant.m_HumanSkeletonIndexCount, count);
    EXPECT_EQ(std::vector<int32_t>(constant.m_HumanSkeletonIndexArray.Get(),
                                   constant.m_HumanSkeletonIndexArray.Get() + count),
              expected);
}

TEST_F(AvatarBuilderTest, ModifiedLimitsReplaceTheDefaultsInRadians)
{
    HumanDescription description;
    GameObject* g = MakeHumanoid(HumanoidOptions(), description);
    // Both upper arms get limits of their own, but only the left one is flagged as modified, so
    // the right arm's -1 must give way to the default.
    for (HumanBoneDescription& bone : description.m_Human)
        if (std::string(bone.m_HumanName.CStr()) == "LeftUpperArm")
        {
            bone.m_Limit.m_Min = Vector3f(-10, -20, -30);
            bone.m_Limit.m_Max = Vector3f(40, 50, 60);
            bone.m_Limit.m_Modified = true;
        }
        else if (std::string(bone.m_HumanName.CStr()) == "RightUpperArm")
        {
            bone.m_Limit.m_Min = Vector3f(-1, -1, -1);
            bone.m_Limit.m_Modified = false;
        }
    Avatar* avatar = NewAvatar();
    ASSERT_STREQ(AvatarBuilder::BuildAvatar(*avatar, *g, description, kRigHuman, false).CStr(), "");
    const Human& human = HumanOf(*avatar);
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    auto axesOf = [&](int32_t bone) -> const Axes&
    { return skeleton.m_AxesArray.Get()[skeleton.m_Node.Get()[human.m_HumanBoneIndex[bone]].m_AxesId]; };
    const Axes& left = axesOf(kLeftUpperArm);
    // Description limits are in degrees too: -20 becomes about -0.349 and 60 about 1.047 radians.
    EXPECT_NEAR(left.m_Limit.m_Min.y, -20.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR(left.m_Limit.m_Max.z, 60.0f * 0.017453292f, 1e-6f);
    EXPECT_EQ(left.m_Limit.m_Min.w, 0.0f);
    const AxesBoneDescription& defaults = GetBodyBoneDefaults(kRightUpperArm);
    EXPECT_NEAR(axesOf(kRightUpperArm).m_Limit.m_Min.x, defaults.lowerLimits.x * 0.017453292f, 1e-6f);
}

TEST_F(AvatarBuilderTest, GenericAvatarCarriesItsRootMotionChain)
{
    GameObject* g = Make("G");
    // In pre-order the nodes are G 0, A 1, A/B 2 and B 3. The two objects called B share a name
    // but not a path.
    GameObject* a = Make("A", g);
    Make("B", a);
    Make("B", g);
    HumanDescription description;
    description.m_RootMotionBoneName = String("B", kMemTest);
    Avatar* avatar = NewAvatar();
    EXPECT_STREQ(Build(*avatar, *g, description, kRigGeneric).CStr(), "");
    ASSERT_TRUE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_TRUE(avatar->HasRootMotion());
    EXPECT_EQ(avatar->GetHumanScale(), 1.0f);
    const AvatarConstant& constant = *avatar->GetAsset();
    // The first "B" in pre-order is A's child, node 2.
    EXPECT_EQ(constant.m_RootMotionBoneIndex, 2);
    ASSERT_NE(constant.m_RootMotionSkeleton.Get(), nullptr);
    // The chain holds the root motion bone and its ancestors, G, A and A/B. The B directly under G
    // is left out.
    EXPECT_EQ(constant.m_RootMotionSkeleton.Get()->m_Count, 3u);
    EXPECT_EQ(constant.m_RootMotionSkeletonIndexArray.Get()[2], 2);
    // Two transforms with the same path keep the first in the table of strings.
    EXPECT_EQ(avatar->GetStringTable().Size(), 4u);

    description.m_RootMotionBoneName = String("Missing", kMemTest);
    // A fresh avatar, so the first build cannot answer for the second.
    Avatar* other = NewAvatar();
    EXPECT_STREQ(Build(*other, *g, description, kRigGeneric).CStr(),
                 "AvatarBuilder 'G': Cannot find root motion transform 'Missing'.");
    EXPECT_FALSE(other->IsValid());
}

TEST_F(AvatarBuilderTest, HierarchyChecksNameTheirTransforms)
{
    HumanDescription description;
    GameObject* g = MakeHumanoid(HumanoidOptions(), description);
    // The right hand is made a child of the left lower arm.
    T("RightHand")->SetParent(T("LeftLowerArm"), false);
    Avatar* avatar = NewAvatar();
    EXPECT_STREQ(AvatarBuilder::BuildAvatar(*avatar, *g, description, kRigHuman, false).CStr(),
                 "AvatarBuilder 'G': Transform 'RightLowerArm' is not an ancestor of 'RightHand'");
    EXPECT_FALSE(avatar->IsValid());

    // The right hand still hangs on the wrong arm here, yet the expected message is about the
    // unknown transform: names are resolved before ancestry is checked.
    HumanDescription missing = description;
    missing.m_Human[0].m_BoneName = String("Nowhere", kMemTest);
    const std::string human = missing.m_Human[0].m_HumanName.CStr();
    EXPECT_EQ(std::string(AvatarBuilder::BuildAvatar(*avatar, *g, missing, kRigHuman, false).CStr()),
              "AvatarBuilder 'G': Transform 'Nowhere' for human bone '" + human + "' not found");
}

TEST_F(AvatarBuilderTest, InvalidStoredAvatarLoadsEmptyWithOneError)
{
    Avatar* avatar = BuildHumanoid();
    ASSERT_TRUE(avatar->IsHuman());
    using Record = ObjectRecord<Avatar>;
    HeapBlobAllocator heap(kMemTest);
    // The record is written twice from the same avatar, so the second write picks up the damage
    // done in between.
    Record source{avatar};
    const std::vector<uint8_t> good = WriteBytes(source, heap);
    Avatar* read = NewAvatar();
    {
        BinaryReadTransfer transfer(good.data(), good.size(), 0, kMemTest);
        read->TransferBinaryRead(transfer);
    }
    EXPECT_TRUE(read->IsHuman());
    EXPECT_EQ(read->GetStringTable().Size(), avatar->GetStringTable().Size());

    // The index is spoiled before writing, so the bytes are still a well-formed record. The
    // refusal has to come from checking the loaded values, as 999 is no node of this skeleton.
    const_cast<Human*>(avatar->GetAsset()->m_Human.Get())->m_HumanBoneIndex[kNeck] = 999;
    const std::vector<uint8_t> bad = WriteBytes(source, heap);
    // Starts after the good read, so the single message counted below belongs to the refused one.
    LogCapture log;
    Avatar* refused = NewAvatar();
    BinaryReadTransfer transfer(bad.data(), bad.size(), 0, kMemTest);
    refused->TransferBinaryRead(transfer);
    EXPECT_FALSE(refused->IsValid());
    EXPECT_EQ(log.Messages().size(), 1u);
}
} // namespace
