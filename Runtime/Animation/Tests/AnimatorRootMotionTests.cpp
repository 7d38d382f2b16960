#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorUpdate.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Runtime/Playables/PlayableOutput.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/SerializedFile/AnimationClipWriter.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
AnimationCurve Linear(std::initializer_list<std::pair<float, float>> keys)
{
    return MakeComposedCurve(std::vector<std::pair<float, float>>(keys));
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// "Walker" runs a controller whose one looping state plays "Walk": a clip
// of 1 s whose motion curve moves 2 units forward (z).
class AnimatorRootMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Walk = Object::Produce<AnimationClip>();
        m_Walk->SetName("Walk");
        m_Forward = Linear({{0.0f, 0.0f}, {1.0f, 2.0f}});
        // The root follows the same curve (the motion comes from the motion curve).
        std::vector<ComposedClipCurve> curves(2);
        curves[0] = {"", "MotionT.z", m_Forward};
        curves[1] = {"", "RootT.z", m_Forward};
        std::string error;
        ASSERT_TRUE(WriteAnimatorClip(*m_Walk, curves, true, error)) << error;

        m_Controller = SingleStateController("Walker", m_Walk, "Walk");
        ASSERT_NE(m_Controller, nullptr);

        m_Object = Object::Produce<GameObject>();
        m_Object->Reset();
        m_Object->SetName("Walker");
        m_Root = Object::Produce<Transform>();
        m_Root->Reset();
        m_Object->AttachComponent(*m_Root);
        m_Animator = Object::Produce<Animator>();
        m_Object->AttachComponent(*m_Animator);
        m_Object->Activate();
        m_Animator->OnCreatedOrLoaded(kAwakeModeDefault);
        m_Animator->SetRuntimeAnimatorController(m_Controller);
    }
    void TearDown() override
    {
        std::vector<GameObject*> objects{m_Object};
        DestroyTestGameObjects(objects);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        DestroyObjectInstance(m_Controller);
        DestroyObjectInstance(m_Walk);
    }
    float Forward(float from, float to) const { return m_Forward.EvaluateClamp(to) - m_Forward.EvaluateClamp(from); }

    AnimationCurve m_Forward{kMemTest};
    AnimationClip* m_Walk = nullptr;
    AnimatorController* m_Controller = nullptr;
    GameObject* m_Object = nullptr;
    Transform* m_Root = nullptr;
    Animator* m_Animator = nullptr;
};

TEST_F(AnimatorRootMotionTest, TheClipsMotionMovesTheRootInItsOwnFrameWhenApplied)
{
    // Not applied: the deltas are reported, the root stays.
    m_Animator->Update(0.25f);
    ExpectNear(m_Animator->GetDeltaPosition(), Vector3f(0, 0, Forward(0.0f, 0.25f)));
    ExpectNear(m_Animator->GetVelocity(), Vector3f(0, 0, Forward(0.0f, 0.25f) / 0.25f), 1e-3f);
    ExpectNear(m_Root->GetPosition(), Vector3f(0, 0, 0));

    // Applied on a root turned a quarter about y: forward is +x.
    const float h = std::sqrt(0.5f);
    m_Root->SetPositionAndRotation(Vector3f(1, 0, 0), Quaternionf(0, h, 0, h));
    // What the transform's change message does in the player.
    m_Animator->ReadRootTransform(0x3);
    m_Animator->SetApplyRootMotion(true);
    m_Animator->Update(0.25f);
    const float step = Forward(0.25f, 0.5f);
    ExpectNear(m_Animator->GetDeltaPosition(), Vector3f(step, 0, 0));
    ExpectNear(m_Root->GetPosition(), Vector3f(1 + step, 0, 0));
    ExpectNear(m_Animator->GetRootPosition(), Vector3f(1 + step, 0, 0));

    // Over the loop's end: the rest of this loop and the start of the next.
    m_Animator->Update(0.75f);
    ExpectNear(m_Animator->GetDeltaPosition(), Vector3f(Forward(0.5f, 1.0f) + Forward(0.0f, 0.25f), 0, 0));
    // A frame without time has no motion and leaves the root.
    const Vector3f before = m_Root->GetPosition();
    m_Animator->Update(0.0f);
    ExpectNear(m_Animator->GetDeltaPosition(), Vector3f(0, 0, 0));
    ExpectNear(m_Root->GetPosition(), before);
}

// A clip that slides the root along x and stretches it by its own curves,
// besides walking it forward by motion: the state pass alone (the move
// pass) writes the root's curves; applied root motion keeps the position.
TEST_F(AnimatorRootMotionTest, TheRootsOwnCurvesReachItInTheMovePassUnlessRootMotionTakesIt)
{
    AnimationClip* slide = Object::Produce<AnimationClip>();
    std::vector<ComposedClipCurve> curves(3);
    curves[0] = {"", "localPosition.x", Linear({{0.0f, 0.0f}, {1.0f, 4.0f}})};
    curves[1] = {"", "localScale.y", Linear({{0.0f, 1.0f}, {1.0f, 3.0f}})};
    curves[2] = {"", "MotionT.z", m_Forward};
    std::string error;
    ASSERT_TRUE(WriteAnimatorClip(*slide, curves, true, error)) << error;
    AnimatorController* slider = SingleStateController("Slider", slide, "Slide");
    ASSERT_NE(slider, nullptr);
    m_Animator->SetRuntimeAnimatorController(slider);
    ASSERT_TRUE(m_Animator->EnsureInitialized());
    EXPECT_TRUE(m_Animator->IsRootPositionOrRotationControlledByCurves());

    // One frame of the own graph with the state pass only.
    const auto statePass = [this](float delta)
    {
        PlayableGraph* graph = HandleTarget<PlayableGraph>(m_Animator->GetInternalGraph());
        ASSERT_NE(graph, nullptr);
        graph->IncrementFrameCounter();
        graph->PrepareFrame(kEvaluateManual, delta);
        DynamicArray<PlayableOutput*> outputs(kMemTest);
        outputs.PushBack(HandleTarget<PlayableOutput>(m_Animator->GetInternalOutput()));
        UpdateAnimatorOutputs(outputs, true, false, true);
    };
    statePass(0.25f);
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(m_Root->GetLocalScale().y, 1.5f, 1e-4f);
    EXPECT_NEAR(m_Root->GetLocalPosition().z, 0.0f, 1e-6f);

    // Root motion applied: the object walks on from where the curve left
    // it; its position curve no longer places it, its scale curve still does.
    m_Animator->SetApplyRootMotion(true);
    m_Animator->Update(0.25f);
    ExpectNear(m_Root->GetPosition(), Vector3f(1.0f, 0.0f, Forward(0.25f, 0.5f)));
    EXPECT_NEAR(m_Root->GetLocalScale().y, 2.0f, 1e-4f);
    m_Animator->SetRuntimeAnimatorController(m_Controller);
    DestroyObjectInstance(slider);
    DestroyObjectInstance(slide);
}

// With the body taken from the pose the move pass places the object at the
// root the clip evaluates to, instead of moving it by the root motion.
TEST_F(AnimatorRootMotionTest, TheBodyFromThePosePlacesTheObjectAtTheEvaluatedRoot)
{
    m_Root->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    m_Animator->ReadRootTransform(0x3);
    m_Animator->SetApplyRootMotion(true);
    m_Animator->Update(0.25f);
    ExpectNear(m_Root->GetPosition(), Vector3f(5.0f, 0.0f, Forward(0.0f, 0.25f)));

    m_Animator->SetBodyFromPose(true);
    m_Animator->Update(0.25f);
    ExpectNear(m_Root->GetLocalPosition(), Vector3f(0.0f, 0.0f, m_Forward.EvaluateClamp(0.5f)));
    // Not added up: the next frame places it at the next root.
    m_Animator->Update(0.25f);
    ExpectNear(m_Root->GetLocalPosition(), Vector3f(0.0f, 0.0f, m_Forward.EvaluateClamp(0.75f)));
    EXPECT_EQ(m_Root->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
}

// A generic avatar whose root-motion bone "Hips" strides forward by its
// clip: the Animator reports the stride as root motion (a loop's end
// included) and the bone keeps only its height; applied, the stride moves
// the object.
TEST_F(AnimatorRootMotionTest, AGenericAvatarsRootBoneCarriesTheRootMotion)
{
    Transform* hips = nullptr;
    std::vector<GameObject*> objects{MakeTransformObject("Hips", hips)};
    hips->SetParent(m_Root, false);
    hips->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    objects[0]->Activate();
    AnimationClip* stride = Object::Produce<AnimationClip>();
    std::vector<ComposedClipCurve> curves(2);
    curves[0] = {"Hips", "localPosition.z", m_Forward};
    curves[1] = {"Hips", "localPosition.y", Linear({{0.0f, 1.0f}, {1.0f, 1.0f}})};
    std::string error;
    ASSERT_TRUE(WriteAnimatorClip(*stride, curves, true, error)) << error;
    AnimatorController* strider = SingleStateController("Strider", stride, "Stride");
    ASSERT_NE(strider, nullptr);
    Avatar* avatar = Object::Produce<Avatar>();
    HumanDescription description;
    description.m_RootMotionBoneName = "Hips";
    ASSERT_TRUE(AvatarBuilder::BuildAvatar(*avatar, *m_Object, description, kRigGeneric, false).Empty());
    m_Animator->SetAvatar(avatar);
    m_Animator->SetRuntimeAnimatorController(strider);
    ASSERT_TRUE(m_Animator->HasRootMotion());

    m_Animator->Update(0.25f);
    ExpectNear(m_Animator->GetDeltaPosition(), Vector3f(0, 0, Forward(0.0f, 0.25f)));
    ExpectNear(hips->GetLocalPosition(), Vector3f(0, 1, 0));
    ExpectNear(m_Root->GetPosition(), Vector3f(0, 0, 0));

    m_Animator->SetApplyRootMotion(true);
    m_Animator->Update(0.25f);
    ExpectNear(m_Root->GetPosition(), Vector3f(0, 0, Forward(0.25f, 0.5f)));
    m_Animator->Update(0.75f);
    ExpectNear(m_Animator->GetDeltaPosition(), Vector3f(0, 0, Forward(0.5f, 1.0f) + Forward(0.0f, 0.25f)));
    ExpectNear(m_Root->GetPosition(), Vector3f(0, 0, Forward(0.25f, 1.0f) + Forward(0.0f, 0.25f)));
    ExpectNear(hips->GetLocalPosition(), Vector3f(0, 1, 0));
    EXPECT_EQ(m_Root->GetRotation(), Quaternionf(0, 0, 0, 1));

    m_Animator->SetRuntimeAnimatorController(m_Controller);
    m_Animator->SetAvatar(nullptr);
    DestroyTestGameObjects(objects);
    DestroyObjectInstance(avatar);
    DestroyObjectInstance(strider);
    DestroyObjectInstance(stride);
}

TEST_F(AnimatorRootMotionTest, MatchWindowsStartNowOrInTheNextLoopAndEndWithTheirTargetTime)
{
    // At 1.3 the window has started: it runs now; at 2.7 it has passed: the
    // next loop's.
    float previous = 0.0f;
    for (const float now : {1.3f, 2.7f, 3.3f})
    {
        SCOPED_TRACE(now);
        m_Animator->Update(now - previous);
        previous = now;
        m_Animator->MatchTarget(Vector3f(0, 0, 5), Quaternionf::Identity(), 0, Animator::MatchTargetWeightMask(), 0.2f,
                                0.5f);
        ASSERT_TRUE(m_Animator->IsMatchingTarget());
        EXPECT_TRUE(m_Animator->IsMatchTargetStateCurrent()) << "the match's state is still layer 0's";
        const float start = now == 2.7f ? 3.2f : now, end = now == 2.7f ? 3.5f : std::trunc(now) + 0.5f;
        EXPECT_NEAR(m_Animator->GetMatchStartTime(), start, 1e-5f);
        EXPECT_NEAR(m_Animator->GetMatchTargetTime(), end, 1e-5f);
        // A second match while one runs is ignored.
        m_Animator->MatchTarget(Vector3f(), Quaternionf::Identity(), 1, Animator::MatchTargetWeightMask(), 0.0f, 0.9f);
        EXPECT_NEAR(m_Animator->GetMatchTargetTime(), end, 1e-5f);
        if (now != 3.3f)
            m_Animator->InterruptMatchTarget(false);
        EXPECT_EQ(m_Animator->IsMatchingTarget(), now == 3.3f);
    }
    // The last, [3.3, 3.5], runs half its window in 0.1 s and has ended
    // once its target time has passed.
    m_Animator->Update(0.1f);
    EXPECT_TRUE(m_Animator->IsMatchingTarget());
    m_Animator->Update(0.2f);
    EXPECT_FALSE(m_Animator->IsMatchingTarget());

    // A completing interruption ends the match at the next evaluation;
    // out-of-range targets are refused.
    m_Animator->MatchTarget(Vector3f(), Quaternionf::Identity(), 0, Animator::MatchTargetWeightMask(), 0.9f, 0.95f);
    m_Animator->InterruptMatchTarget(true);
    EXPECT_TRUE(m_Animator->IsMatchingTarget());
    m_Animator->Update(0.01f);
    EXPECT_FALSE(m_Animator->IsMatchingTarget());
    m_Animator->MatchTarget(Vector3f(), Quaternionf::Identity(), 6, Animator::MatchTargetWeightMask(), 0.9f, 0.95f);
    EXPECT_FALSE(m_Animator->IsMatchingTarget());
}

TEST_F(AnimatorRootMotionTest, RootRotationsReadNormalisedAndAGenericAvatarHasNoBodyOrGoals)
{
    m_Animator->Update(0.1f);
    for (const Quaternionf& stored : {Quaternionf(0, 0, 0, 2), Quaternionf(0, 0, 0, 0)})
    {
        m_Animator->SetRootRotation(stored);
        EXPECT_EQ(m_Animator->GetRootRotation(), Quaternionf(0, 0, 0, 1));
    }
    EXPECT_EQ(m_Animator->GetBodyRotation(), Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(m_Animator->GetBodyPosition(), Vector3f(0, 0, 0));
    m_Animator->SetIKPositionWeight(0, 1.0f);
    EXPECT_EQ(m_Animator->GetIKPositionWeight(0), 0.0f);
    EXPECT_EQ(m_Animator->GetIKRotation(4), Quaternionf(0, 0, 0, 1));
    EXPECT_FALSE(m_Animator->CheckIfInIKPass());
    EXPECT_FALSE(m_Animator->IsRootPositionOrRotationControlledByCurves());

    // Without binding everything reads its neutral value.
    m_Animator->ClearInternalData();
    EXPECT_EQ(m_Animator->GetRootRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(m_Animator->GetPivotWeight(), 0.0f);
    EXPECT_EQ(m_Animator->GetGravityWeight(), 0.0f);
    EXPECT_EQ(m_Animator->GetFeetPivotActive(), 0.0f);
}

TEST_F(AnimatorRootMotionTest, TargetsAreSampledAtTheirTimeAndLimbTargetsTurnByTheirOffset)
{
    m_Animator->Update(0.25f);
    // The root at normalized time 0.75, seen from the root now (at 0.25).
    m_Animator->SetTarget(0, 0.75f);
    m_Animator->Update(0.0f);
    ExpectNear(m_Animator->GetTargetPosition(), Vector3f(0, 0, Forward(0.25f, 0.75f)));
    EXPECT_EQ(m_Animator->GetTargetRotation(), Quaternionf(0, 0, 0, 1));

    // A hand target of a generic avatar samples nothing; its rotation reads
    // turned by the hand's offset.
    m_Animator->SetTarget(4, 0.75f);
    m_Animator->Update(0.0f);
    const Quaternionf hand = m_Animator->GetTargetRotation();
    EXPECT_NEAR(hand.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(hand.y, 0.0f, 1e-6f);
    EXPECT_NEAR(hand.z, 0.70710677f, 1e-6f);
    EXPECT_NEAR(hand.w, 0.0f, 1e-6f);
    // Targets beyond the right hand are refused.
    m_Animator->SetTarget(6, 0.5f);
    EXPECT_NEAR(m_Animator->GetTargetRotation().x, 0.70710677f, 1e-6f);
}

// A humanoid avatar on "G", driven by a controller of three layers of which
// the middle one asks for no IK pass, each playing one clip.
class HumanAnimatorTest : public HierarchyFixture
{
protected:
    void SetUp() override
    {
        HierarchyFixture::SetUp();
        // It holds the body at y 0.9 and bends the spine.
        m_Still = Object::Produce<AnimationClip>();
        std::vector<ComposedClipCurve> curves(3);
        curves[0] = {"", "MotionT.z", Linear({{0.0f, 0.0f}, {1.0f, 0.0f}})};
        curves[1] = {"", "RootT.y", Linear({{0.0f, 0.9f}, {1.0f, 0.9f}})};
        curves[2] = {"", "Spine Front-Back", Linear({{0.0f, 0.5f}, {1.0f, 0.5f}})};
        std::string error;
        ASSERT_TRUE(WriteAnimatorClip(*m_Still, curves, true, error)) << error;
        ComposedController description;
        description.name = "Layers";
        for (bool ik : {true, false, true})
        {
            ComposedControllerLayer layer;
            layer.name = "Layer" + std::to_string(description.layers.size());
            layer.states = {{"Stand", 0}};
            layer.ikPass = ik;
            description.layers.push_back(layer);
        }
        description.clips = {m_Still};
        m_Controller = BuildAnimatorController(description);
        ASSERT_NE(m_Controller, nullptr);
        m_Controller->OnCreatedOrLoaded(kAwakeModeDefault);
        Avatar* avatar = BuildHumanoid();
        GameObject* g = m_ByName.at("G");
        m_Animator = Object::Produce<Animator>();
        g->AttachComponent(*m_Animator);
        for (GameObject* object : m_Objects)
            object->Activate();
        m_Animator->OnCreatedOrLoaded(kAwakeModeDefault);
        m_Animator->SetAvatar(avatar);
        m_Animator->SetRuntimeAnimatorController(m_Controller);
    }
    void TearDown() override
    {
        // The controller's user list lives under the fixture's user lists.
        DestroyTestGameObjects(m_Objects);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        DestroyObjectInstance(m_Controller);
        DestroyObjectInstance(m_Still);
        HierarchyFixture::TearDown();
    }
    AnimationClip* m_Still = nullptr;
    AnimatorController* m_Controller = nullptr;
    Animator* m_Animator = nullptr;
};

TEST_F(HumanAnimatorTest, GoalsReadBackWhatWasSetUntilAnIKPassSolvesThem)
{
    m_Animator->Update(0.1f);
    ASSERT_TRUE(m_Animator->IsHuman());
    m_Animator->SetIKRotation(2, Quaternionf(0, 0, 0, 1));
    const Quaternionf back = m_Animator->GetIKRotation(2);
    EXPECT_NEAR(back.w, 1.0f, 1e-6f);
    EXPECT_NEAR(back.x, 0.0f, 1e-6f);
    m_Animator->SetIKPosition(1, Vector3f(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(m_Animator->GetIKPosition(1), Vector3f(0.1f, 0.2f, 0.3f));
    m_Animator->SetBodyRotation(Quaternionf(0, 0, 0, 3));
    EXPECT_EQ(m_Animator->GetBodyRotation(), Quaternionf(0, 0, 0, 1));

    // Goal 4 is not a goal; weights of the goals read back until the next
    // IK pass, which uses them up.
    m_Animator->SetIKPositionWeight(4, 1.0f);
    EXPECT_EQ(m_Animator->GetIKPositionWeight(4), 0.0f);
    m_Animator->SetIKPositionWeight(0, 0.75f);
    m_Animator->SetIKHintPositionWeight(-1, 0.5f);
    EXPECT_EQ(m_Animator->GetIKPositionWeight(0), 0.75f);
    EXPECT_EQ(m_Animator->GetIKHintPositionWeight(-1), 0.0f);
    m_Animator->Update(0.1f);
    EXPECT_EQ(m_Animator->GetIKPositionWeight(0), 0.0f);
    EXPECT_FALSE(m_Animator->CheckIfInIKPass());
}
TEST_F(HumanAnimatorTest, TheBodyFollowsTheClipAndAMatchMovesItOntoTheTarget)
{
    m_Animator->Update(0.1f);
    const float scale = m_Animator->GetHumanScale();
    EXPECT_NEAR(m_Animator->GetBodyPosition().y, 0.9f * scale, 1e-3f);
    // Half the spine's front-back range (40 degrees) bends its bone by 20
    // degrees; the hips leave their bind height to carry the body.
    const Quaternionf spine = T("Spine")->GetLocalRotation();
    EXPECT_NEAR(std::fabs(spine.x), std::sin(10.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(std::fabs(spine.w), std::cos(10.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_LT(T("Hips")->GetPosition().y, 0.99f);
    EXPECT_TRUE(m_Animator->IsBoneTransform(T("Spine")->GetInstanceID()));
    EXPECT_FALSE(m_Animator->IsBoneTransform(m_Animator->GetInstanceID()));

    // The body is matched onto y 2 (position weights on y only) and, asked
    // to complete, reaches it in the next evaluation.
    Animator::MatchTargetWeightMask mask;
    mask.position = Vector3f(0, 1, 0);
    m_Animator->MatchTarget(Vector3f(5, 2, 5), Quaternionf::Identity(), 1, mask, 0.0f, 0.9f);
    ASSERT_TRUE(m_Animator->IsMatchingTarget());
    m_Animator->InterruptMatchTarget(true);
    m_Animator->Update(0.1f);
    EXPECT_FALSE(m_Animator->IsMatchingTarget());
    const Vector3f body = m_Animator->GetBodyPosition();
    EXPECT_NEAR(body.y, 2.0f, 1e-3f);
    EXPECT_NEAR(body.x, 0.0f, 1e-3f);
}
} // namespace
