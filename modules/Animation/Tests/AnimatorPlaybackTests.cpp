#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Human/AvatarBuilder.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/SerializedFile/AnimationClipWriter.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
// An Animator on a root with a child "Arm", in the engine's whole type
// system (its asset messages reach it), running a controller of one state
// that plays a clip moving the root and scaling the arm.
class AnimatorPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Clip = Object::Produce<AnimationClip>();
        m_Clip->SetName("Moving");
        ASSERT_TRUE(Write(m_Bob));
        ComposedController description;
        description.name = "Mover";
        ComposedControllerLayer layer;
        layer.states = {{"Move", 0}};
        description.layers = {layer};
        description.clips = {m_Clip};
        m_Controller = BuildAnimatorController(description);
        ASSERT_NE(m_Controller, nullptr);
        m_Controller->OnCreatedOrLoaded(kAwakeModeDefault);

        m_RootObject = MakeTransformObject("Cube", m_Root);
        m_ArmObject = MakeTransformObject("Arm", m_Arm);
        m_Arm->SetParent(m_Root, false);
        m_Animator = Object::Produce<Animator>();
        m_RootObject->AttachComponent(*m_Animator);
        m_RootObject->Activate();
        m_ArmObject->Activate();
        m_Animator->OnCreatedOrLoaded(kAwakeModeDefault);
        m_Animator->SetRuntimeAnimatorController(m_Controller);
        ASSERT_TRUE(m_Animator->EnsureInitialized());
    }
    void TearDown() override
    {
        for (GameObject* go : {m_ArmObject, m_RootObject})
            if (go != nullptr)
                DestroyObjectHierarchy(*go);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        if (m_Controller != nullptr)
            DestroyObjectInstance(m_Controller);
        if (m_Clip != nullptr)
            DestroyObjectInstance(m_Clip);
    }
    bool Write(const AnimationCurve& bob)
    {
        std::vector<ComposedClipCurve> curves(2);
        curves[0] = {"", "localPosition.y", bob};
        curves[1] = {"Arm", "localScale.x", m_Grow};
        std::string error;
        const bool written = WriteAnimatorClip(*m_Clip, curves, true, error);
        EXPECT_TRUE(written) << error;
        return written;
    }
    float StateTime()
    {
        AnimatorStateInfo info;
        EXPECT_TRUE(m_Animator->GetAnimatorStateInfo(0, 0, info));
        return info.m_NormalizedTime * info.m_Length;
    }

    AnimationCurve m_Bob = SmoothCurve({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, -0.5f}, {2.0f, 0.0f}});
    AnimationCurve m_Grow = SmoothCurve({{0.0f, 1.0f}, {2.0f, 3.0f}});
    AnimationClip* m_Clip = nullptr;
    AnimatorController* m_Controller = nullptr;
    GameObject* m_RootObject = nullptr;
    GameObject* m_ArmObject = nullptr;
    Animator* m_Animator = nullptr;
    Transform* m_Root = nullptr;
    Transform* m_Arm = nullptr;
};

// A clip that changes while it plays (its data told modified, or its curves
// rewritten by a script): the Animator rebuilds and shows the clip's curves
// at the state's time, never the default pose.
TEST_F(AnimatorPlaybackTest, AClipChangedWhilePlayedIsShownAfterTheRebuild)
{
    m_Animator->Update(0.25f);
    ASSERT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(0.25f), 1e-5f);

    const AnimationCurve lifted = SmoothCurve({{0.0f, 3.0f}, {2.0f, 4.0f}});
    enum Change
    {
        kRewrite,
        kToldModified,
        kFrameRate,
    };
    struct Case
    {
        const char* what;
        Change change;
        const AnimationCurve* shown;
    };
    const Case cases[] = {
        {"rewritten", kRewrite, &lifted},
        {"told modified", kToldModified, &lifted},
        {"frame rate set by a script", kFrameRate, &lifted},
        {"rewritten back", kRewrite, &m_Bob},
        {"told modified again", kToldModified, &m_Bob},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.change == kRewrite)
            ASSERT_TRUE(Write(*c.shown));
        else if (c.change == kFrameRate)
            m_Clip->SetSampleRate(30.0f);
        else
            m_Clip->ClipWasModified();
        for (int frame = 0; frame < 2; ++frame)
        {
            m_Animator->Update(0.25f);
            const float time = StateTime();
            EXPECT_NEAR(m_Root->GetLocalPosition().y, c.shown->EvaluateClamp(time), 1e-4f) << frame;
            EXPECT_NEAR(m_Arm->GetLocalScale().x, m_Grow.EvaluateClamp(time), 1e-4f) << frame;
        }
    }
}

// Recorded frames played back: a seek restores the controller's recorded
// state and the state pass steps it by what is left of the playback time,
// so the pose is the clip's at the recorded state time plus that rest.
TEST_F(AnimatorPlaybackTest, PlaybackShowsTheRecordedFrames)
{
    m_Animator->Update(0.25f);
    m_Animator->StartRecording(0);
    for (int frame = 0; frame < 4; ++frame)
        m_Animator->Update(0.25f); // frames at 0, 0.25, 0.5, 0.75 hold state times 0.5 to 1.25
    m_Animator->StopRecording();
    ASSERT_FLOAT_EQ(m_Animator->GetRecorderStopTime(), 0.75f);
    m_Animator->StartPlayback();

    struct Case
    {
        float playbackTime;
        float stateTime;
    };
    // The frame before the first later one, the last frame past the end.
    const Case cases[] = {{0.6f, 1.1f}, {0.1f, 0.6f}, {0.75f, 1.25f}, {1.5f, 2.0f}, {0.3f, 0.8f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.playbackTime);
        m_Animator->SetPlaybackTime(c.playbackTime);
        EXPECT_FLOAT_EQ(m_Animator->GetPlaybackTime(), c.playbackTime);
        m_Animator->Update(0.25f);
        const float time = std::fmod(c.stateTime, 2.0f);
        EXPECT_NEAR(std::fmod(StateTime(), 2.0f), time, 1e-4f);
        EXPECT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(time), 1e-4f);
        EXPECT_NEAR(m_Arm->GetLocalScale().x, m_Grow.EvaluateClamp(time), 1e-4f);
        // Without a new seek the played-back state holds still.
        m_Animator->Update(0.25f);
        EXPECT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(time), 1e-4f);
    }

    // Back to live: the state machines step on from the last restored frame.
    m_Animator->StopPlayback();
    EXPECT_EQ(m_Animator->GetPlaybackTime(), -1.0f);
    m_Animator->Update(0.25f);
    EXPECT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(1.05f), 1e-4f);
}

// The recorded frames hold the avatar's memory too: a seek puts back the
// root that root motion had carried the Animator to in that frame.
TEST_F(AnimatorPlaybackTest, PlaybackRestoresTheRecordedRoot)
{
    std::vector<ComposedClipCurve> curves(1);
    curves[0] = {"", "MotionT.z", SmoothCurve({{0.0f, 0.0f}, {2.0f, 4.0f}})};
    std::string error;
    ASSERT_TRUE(WriteAnimatorClip(*m_Clip, curves, true, error)) << error;
    m_Animator->SetApplyRootMotion(true);
    m_Animator->Update(0.25f);
    m_Animator->StartRecording(0);
    std::vector<float> roots;
    for (int frame = 0; frame < 4; ++frame)
    {
        m_Animator->Update(0.25f);
        roots.push_back(m_Animator->GetRootPosition().z);
    }
    m_Animator->StopRecording();
    ASSERT_GT(roots[3], roots[0] + 0.5f);
    m_Animator->StartPlayback();
    for (int frame : {2, 0, 3, 1})
    {
        m_Animator->SetPlaybackTime(0.25f * float(frame));
        EXPECT_NEAR(m_Animator->GetRootPosition().z, roots[size_t(frame)], 1e-5f) << frame;
    }
}

// A negative speed is kept only while the recorder plays back or records;
// recording backwards plays the recording back instead of stepping.
TEST_F(AnimatorPlaybackTest, NegativeSpeedsFollowTheRecorderMode)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        float stored;
        bool inPlayback;
    };
    const Case cases[] = {
        {"offline", Animator::kRecorderOffline, 0.0f, false},
        {"playback", Animator::kRecorderPlayback, -1.0f, false},
        {"record", Animator::kRecorderRecord, -1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Animator->StopPlayback();
        m_Animator->SetSpeed(1.0f);
        if (c.mode == Animator::kRecorderPlayback)
            m_Animator->StartPlayback();
        else if (c.mode == Animator::kRecorderRecord)
            m_Animator->StartRecording(0);
        ASSERT_EQ(m_Animator->GetRecorderMode(), c.mode);
        if (c.mode == Animator::kRecorderPlayback)
            m_Animator->GetOwnControllerPlayable()->GetMemory()->m_InPlayback = false;
        m_Animator->SetSpeed(-1.0f);
        EXPECT_EQ(m_Animator->GetSpeed(), c.stored);
        EXPECT_EQ(m_Animator->GetOwnControllerPlayable()->GetMemory()->m_InPlayback, c.inPlayback);
        m_Animator->StopRecording();
    }

    // Recording forwards, then backwards: the pose walks back through the frames.
    m_Animator->StopPlayback();
    m_Animator->SetSpeed(1.0f);
    m_Animator->StartRecording(0);
    for (int frame = 0; frame < 4; ++frame)
        m_Animator->Update(0.25f); // frames at 0, 0.25, 0.5, 0.75: state times 0.25 to 1.0
    m_Animator->SetSpeed(-1.0f);
    m_Animator->Update(0.25f);
    EXPECT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(0.75f), 1e-4f);
    m_Animator->Update(0.25f);
    EXPECT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(0.5f), 1e-4f);
    EXPECT_FLOAT_EQ(m_Animator->GetRecorderStopTime(), 0.75f);
}
// The Animator is among its bound avatar's users: a changed avatar drops its
// data, a destroyed one leaves it binding anew without the avatar (nothing
// kept points into the avatar's data), and an Animator destroyed while bound
// is no longer among the avatar's users.
TEST_F(AnimatorPlaybackTest, TheBoundAvatarsChangesAndDestructionReachTheAnimator)
{
    Avatar* avatar = Object::Produce<Avatar>();
    ASSERT_TRUE(AvatarBuilder::BuildAvatar(*avatar, *m_RootObject, HumanDescription(), kRigGeneric, false).Empty());
    m_Animator->SetAvatar(avatar);
    m_Animator->Update(0.25f);
    ASSERT_TRUE(m_Animator->IsInitialized());
    EXPECT_TRUE(m_Animator->IsOptimizable());
    avatar->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_FALSE(m_Animator->IsInitialized());
    m_Animator->Update(0.25f);
    ASSERT_TRUE(m_Animator->IsInitialized());
    ASSERT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(0.5f), 1e-4f);

    DestroyObjectInstance(avatar);
    EXPECT_FALSE(m_Animator->IsInitialized());
    EXPECT_EQ(m_Animator->GetAvatar(), nullptr);
    m_Animator->Update(0.25f);
    EXPECT_TRUE(m_Animator->IsInitialized());
    EXPECT_FALSE(m_Animator->IsOptimizable());
    EXPECT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(0.75f), 1e-4f);

    // Destroyed while the Animator writes its values (a script called from
    // the write may do it): its data goes as soon as the write ends.
    Avatar* dropped = Object::Produce<Avatar>();
    ASSERT_TRUE(AvatarBuilder::BuildAvatar(*dropped, *m_RootObject, HumanDescription(), kRigGeneric, false).Empty());
    m_Animator->SetAvatar(dropped);
    m_Animator->Update(0.25f);
    ASSERT_TRUE(m_Animator->IsOptimizable());
    {
        Animator::UpdatingScope updating(*m_Animator);
        DestroyObjectInstance(dropped);
        EXPECT_TRUE(m_Animator->IsInitialized());
    }
    EXPECT_FALSE(m_Animator->IsInitialized());
    m_Animator->Update(0.25f);
    EXPECT_TRUE(m_Animator->IsInitialized());

    // Destroyed while bound: the avatar's next change reaches no one.
    Avatar* kept = Object::Produce<Avatar>();
    ASSERT_TRUE(AvatarBuilder::BuildAvatar(*kept, *m_RootObject, HumanDescription(), kRigGeneric, false).Empty());
    m_Animator->SetAvatar(kept);
    m_Animator->Update(0.25f);
    ASSERT_TRUE(m_Animator->IsOptimizable());
    DestroyObjectHierarchy(*m_RootObject);
    m_ArmObject = m_RootObject = nullptr;
    kept->OnCreatedOrLoaded(kAwakeModeDefault);
    DestroyObjectInstance(kept);
}
} // namespace
