/*
 * Exercises avatar masks and human pose handlers on hierarchies of game objects built in code. The
 * mask tests count change notifications through the user lists that the base fixture installs, so
 * an expected count depends on the calls made earlier in the same test. The handler tests build an
 * avatar, then write a pose and read it back, or check that nothing moved or that no handler was
 * made. Avatars and game objects are released by the base teardown, while the mask, its copy and
 * the handlers are destroyed explicitly.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Human/AvatarMask.h"
#include "Runtime/Animation/Human/HumanPoseHandler.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
class AvatarMaskTest : public HierarchyFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it installs m_Users, and loading the mask below
        // already sends one notification, so a test starts with m_Users.motion at 1.
        HierarchyFixture::SetUp();
        m_Mask = Object::Produce<AvatarMask>();
        m_Mask->OnCreatedOrLoaded(kAwakeModeDefault);
    }
    void TearDown() override
    {
        // The mask goes before the base teardown restores the previous user lists, so it is
        // destroyed under the same lists it was loaded with.
        DestroyObjectInstance(m_Mask);
        HierarchyFixture::TearDown();
    }
    // Copies the paths in element order, so a test can compare the whole mask, order included,
    // with one literal list.
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const TransformMaskElement& e : m_Mask->GetElements())
            paths.push_back(e.m_Path.CStr());
        return paths;
    }
    AvatarMask* m_Mask = nullptr;
};

TEST_F(AvatarMaskTest, BodyPartsAndTheirErrors)
{
    EXPECT_EQ(m_Users.motion, 1) << "loading tells the users";
    for (int32_t part = 0; part < AvatarMask::kBodyPartCount; ++part)
        EXPECT_TRUE(m_Mask->GetHumanoidBodyPartActive(part));
    EXPECT_TRUE(m_Mask->GetHasFeetIK());
    // Two bad indices follow, one past the end on a read and one below zero on a write. Each logs
    // one error, the read answers false, and the write sends no notification, as the count of 1
    // further down confirms.
    LogCapture log;
    EXPECT_FALSE(m_Mask->GetHumanoidBodyPartActive(13));
    m_Mask->SetHumanoidBodyPartActive(-1, false);
    EXPECT_EQ(log.Count("Invalid BodyPart Index"), 2u);
    m_Mask->SetHumanoidBodyPartActive(3, true);
    EXPECT_EQ(m_Users.motion, 1) << "an unchanged value sends nothing";
    m_Mask->SetHumanoidBodyPartActive(AvatarMask::kRightFootIKPart, false);
    EXPECT_EQ(m_Users.motion, 2);
    // Switching off the right foot alone is enough to lose feet IK; the left foot part is still
    // active here.
    EXPECT_FALSE(m_Mask->GetHasFeetIK());
    EXPECT_EQ(m_Mask->GetBodyPartValue(AvatarMask::kRightFootIKPart), 0u);
}

TEST_F(AvatarMaskTest, TransformPathsCountsAndWeights)
{
    GameObject* root = Make("Root");
    GameObject* body = Make("Body", root);
    GameObject* arm = Make("Arm", body);
    Make("Hand", arm);
    GameObject* armature = Make("Armature", body);
    Make("Bone", armature);
    // Paths are relative to the root, so Body is stored as "Body" and not "Root/Body". With the
    // recursive flag a parent comes before its children.
    m_Mask->AddTransformPath(*body->GetTransform(), true);
    EXPECT_EQ(Paths(),
              (std::vector<std::string>{"Body", "Body/Arm", "Body/Arm/Hand", "Body/Armature", "Body/Armature/Bone"}));
    EXPECT_EQ(m_Users.motion, 2) << "one notification for the whole tree";
    // The prefix is "Body/Arm". It matches "Body/Arm/Hand" but also "Body/Armature" and
    // "Body/Armature/Bone", because no separator is required after it.
    m_Mask->RemoveTransformPath(*arm->GetTransform(), true);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"Body"})) << "a plain text prefix also takes Armature";
    // Without the recursive flag only the one path is added and removed, so Hand does not come
    // back with Arm.
    m_Mask->AddTransformPath(*arm->GetTransform(), false);
    m_Mask->RemoveTransformPath(*arm->GetTransform(), false);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"Body"}));
    m_Mask->AddTransformPath(*root->GetTransform(), false);
    m_Mask->RemoveTransformPath(*root->GetTransform(), true);
    EXPECT_TRUE(Paths().empty()) << "the root's empty path removes everything";

    // Later counts are taken relative to this value, so the adds and removes above can change
    // without disturbing them.
    const int before = m_Users.motion;
    m_Mask->SetTransformCount(3);
    EXPECT_EQ(m_Mask->GetTransformCount(), 3);
    // Elements created by growing the count start with weight 0, that is, inactive.
    EXPECT_EQ(m_Mask->GetElements()[2].m_Weight, 0.0f);
    // Repeating a setter with the value already stored must stay silent. The count, active and
    // path setters are each called twice and add one notification each, giving before + 3.
    m_Mask->SetTransformCount(3);
    EXPECT_EQ(m_Users.motion, before + 1);
    m_Mask->SetTransformActive(0, true);
    m_Mask->SetTransformActive(0, true);
    EXPECT_EQ(m_Users.motion, before + 2);
    EXPECT_TRUE(m_Mask->GetTransformActive(0));
    m_Mask->SetTransformPath(1, "A/B");
    m_Mask->SetTransformPath(1, "A/B");
    EXPECT_EQ(m_Users.motion, before + 3);
    EXPECT_STREQ(m_Mask->GetTransformPath(1).CStr(), "A/B");
    LogCapture log;
    // With three elements index 3 is the first invalid one. The getters fall back to an empty path
    // and false, and the setter changes nothing.
    EXPECT_STREQ(m_Mask->GetTransformPath(3).CStr(), "");
    EXPECT_FALSE(m_Mask->GetTransformActive(-1));
    m_Mask->SetTransformActive(7, true);
    EXPECT_EQ(log.Count("Invalid Transform Index"), 3u);
    // A negative count is treated as 0. The total of before + 4 also shows that the three invalid
    // calls above sent nothing.
    m_Mask->SetTransformCount(-5);
    EXPECT_EQ(m_Mask->GetTransformCount(), 0);
    EXPECT_EQ(m_Users.motion, before + 4);
}

TEST_F(AvatarMaskTest, HalfWeightIsInactiveAndStoredFormRoundTrips)
{
    m_Mask->SetTransformCount(1);
    m_Mask->SetTransformPath(0, "Body");
    // The weight is written directly because SetTransformActive takes just a bool. The 0.5 then
    // tells a stored weight apart from a stored flag: it reads as inactive, yet must come back as
    // 0.5.
    const_cast<TransformMaskElement&>(m_Mask->GetElements()[0]).m_Weight = 0.5f;
    EXPECT_FALSE(m_Mask->GetTransformActive(0));
    m_Mask->SetHumanoidBodyPartActive(4, false);

    HeapBlobAllocator heap(kMemTest);
    using Record = ObjectRecord<AvatarMask>;
    Record source{m_Mask};
    AvatarMask* copy = Object::Produce<AvatarMask>();
    Record target{copy};
    // One copy serves both storage forms, binary first and then type tree. The Reset at the start
    // of each pass keeps values read in the first from making the second succeed.
    for (const bool typeTree : {false, true})
    {
        copy->Reset();
        ASSERT_TRUE(typeTree ? ReadTypeTree(StoreRecord(source, heap), target, heap)
                             : ReadBinary(WriteBytes(source, heap), target, heap));
        ASSERT_EQ(copy->GetTransformCount(), 1);
        EXPECT_STREQ(copy->GetTransformPath(0).CStr(), "Body");
        EXPECT_EQ(copy->GetElements()[0].m_Weight, 0.5f);
        EXPECT_FALSE(copy->GetHumanoidBodyPartActive(4));
        EXPECT_TRUE(copy->GetHumanoidBodyPartActive(5));
    }
    // Reset has to drop the elements and also turn part 4 back on, which the stored data had
    // switched off.
    copy->Reset();
    EXPECT_EQ(copy->GetTransformCount(), 0);
    EXPECT_TRUE(copy->GetHumanoidBodyPartActive(4));
    DestroyObjectInstance(copy);
}

class HumanPoseHandlerTest : public HierarchyFixture
{
};

TEST_F(HumanPoseHandlerTest, ReadsBackTheMusclesItWrote)
{
    HumanDescription description;
    GameObject* g = MakeHumanoid(HumanoidOptions(), description);
    Avatar* avatar = NewAvatar();
    ASSERT_STREQ(AvatarBuilder::BuildAvatar(*avatar, *g, description, kRigHuman, false).CStr(), "");
    HumanPoseHandler* handler = HumanPoseHandler::Create(*avatar, *g->GetTransform());
    ASSERT_NE(handler, nullptr);

    float muscles[95] = {};
    // The values cycle through -0.2, -0.1, 0, 0.1 and 0.2: i = 0 gives muscle 1 the value -0.2,
    // and i = 4 gives muscle 12 the value 0.2. Muscles not listed stay 0 and must read back as 0
    // too.
    const int32_t written[] = {1, 4, 9, 12, 21, 23, 29, 31, 40, 41, 48, 50};
    for (size_t i = 0; i < sizeof(written) / sizeof(written[0]); ++i)
        muscles[written[i]] = 0.1f * float(i % 5) - 0.2f;
    const Vector3f rootBefore = g->GetTransform()->GetLocalPosition();
    handler->SetHumanPose(Vector3f(0.2f, 1.0f, 0.1f), Quaternionf(0, 0, 0, 0), muscles);
    EXPECT_EQ(g->GetTransform()->GetLocalPosition(), rootBefore) << "node 0 is never written";

    Vector3f position;
    Quaternionf rotation;
    float read[95] = {};
    handler->GetHumanPose(position, rotation, read);
    // Just the first 55 of the 95 muscles are compared; the default test humanoid has no finger
    // bones.
    for (int32_t m = 0; m < 55; ++m)
        EXPECT_NEAR(read[m], muscles[m], 5e-3f) << "muscle " << m;
    EXPECT_NEAR(position.x, 0.2f, 1e-3f);
    EXPECT_NEAR(position.y, 1.0f, 1e-3f);
    EXPECT_NEAR(rotation.w, 1.0f, 1e-4f) << "a zero body rotation reads back as identity";
    delete handler;
}

// Without avatar the handler reads the neutral pose and writes nothing;
// without root it binds no transform.
TEST_F(HumanPoseHandlerTest, MadeWithoutAvatarOrRootItReadsAPoseAndMovesNothing)
{
    HumanPoseHandler* neither = HumanPoseHandler::Create(nullptr, nullptr);
    ASSERT_NE(neither, nullptr);
    // The outputs start with values the neutral pose does not have, so one left unwritten shows
    // up. A single untouched muscle would keep the maximum at 7.
    Vector3f position(5, 5, 5);
    Quaternionf rotation(0, 0, 0, 0);
    float muscles[95];
    std::fill(muscles, muscles + 95, 7.0f);
    neither->GetHumanPose(position, rotation, muscles);
    EXPECT_EQ(position, Vector3f(0, 0, 0));
    EXPECT_EQ(rotation.w, 1.0f);
    EXPECT_EQ(*std::max_element(muscles, muscles + 95), 0.0f);
    neither->SetHumanPose(Vector3f(1, 2, 3), Quaternionf::Identity(), muscles);
    delete neither;

    HumanDescription description;
    GameObject* g = MakeHumanoid(HumanoidOptions(), description);
    Avatar* avatar = NewAvatar();
    ASSERT_STREQ(AvatarBuilder::BuildAvatar(*avatar, *g, description, kRigHuman, false).CStr(), "");
    HumanPoseHandler* rootless = HumanPoseHandler::Create(avatar, nullptr);
    ASSERT_NE(rootless, nullptr);
    Transform* hips = T("Hips");
    ASSERT_NE(hips, nullptr);
    // The pose written below asks for a body height of 3 while Hips stands at 1, so a bound
    // transform would visibly move.
    const Vector3f hipsBefore = hips->GetLocalPosition();
    rootless->GetHumanPose(position, rotation, muscles);
    EXPECT_NEAR(rotation.w, 1.0f, 1e-4f);
    muscles[12] = 0.4f;
    rootless->SetHumanPose(Vector3f(0, 3, 0), Quaternionf::Identity(), muscles);
    EXPECT_EQ(hips->GetLocalPosition(), hipsBefore);
    delete rootless;
    EXPECT_EQ(HumanPoseHandler::Create(BuildGeneric(), nullptr), nullptr) << "a generic avatar is still refused";
}

TEST_F(HumanPoseHandlerTest, GenericAvatarIsRefused)
{
    Avatar* avatar = BuildGeneric();
    ASSERT_TRUE(avatar->IsValid());
    // Being valid is not enough, the avatar has to be human. The next line covers an avatar that
    // was produced but never built.
    EXPECT_EQ(HumanPoseHandler::Create(*avatar, *T("G")), nullptr);
    EXPECT_EQ(HumanPoseHandler::Create(*NewAvatar(), *T("G")), nullptr);
}
} // namespace
