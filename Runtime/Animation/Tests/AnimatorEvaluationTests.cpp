/*
 * Runs a complete Animator on a two-object hierarchy and compares the resulting transforms,
 * parameters and events with the curves they come from. The fixture writes two clips, builds a
 * controller over them and activates the objects, but leaves the controller off the Animator so
 * that a test can assign its own. Animator::Update then advances the state machine, samples the
 * clip, writes the transforms and fires events. A test that makes its own controller takes it off
 * the Animator before destroying it, because the fixture destroys the Animator later.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorUpdate.h"
#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Runtime/Playables/PlayableOutput.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/SerializedFile/AnimationClipWriter.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
// A root with a child "Arm": the root bobs and turns by smooth curves, the
// arm scales; a second state plays a clip that holds the root still, and
// the trigger "Stop" leads there.
class AnimatorEvaluationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Bob = SmoothCurve({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, -0.5f}, {2.0f, 0.0f}});
        // Covers a full turn from 10 to 370 degrees, so the test also meets rotations beyond 180
        // degrees.
        m_Turn = SmoothCurve({{0.0f, 10.0f}, {2.0f, 370.0f}});
        m_Grow = SmoothCurve({{0.0f, 1.0f}, {2.0f, 3.0f}});
        m_Moving = Object::Produce<AnimationClip>();
        m_Moving->SetName("Moving");
        std::vector<ComposedClipCurve> curves(4);
        curves[0] = {"", "localPosition.y", m_Bob};
        curves[1] = {"", "localEulerAngles.y", m_Turn};
        curves[2] = {"Arm", "localScale.x", m_Grow};
        // A single key makes a constant. It lets the first test see that x returns to 0 once a
        // clip without this curve plays.
        curves[3] = {"", "localPosition.x", SmoothCurve({{0.0f, 5.0f}})};
        std::string error;
        ASSERT_TRUE(WriteAnimatorClip(*m_Moving, curves, true, error)) << error;
        m_Still = Object::Produce<AnimationClip>();
        std::vector<ComposedClipCurve> still(1);
        // The value 7 lies far outside the keys of m_Bob, which run from -0.5 to 1, so the two
        // states cannot be mistaken for each other.
        still[0] = {"", "localPosition.y", SmoothCurve({{0.0f, 7.0f}, {1.0f, 7.0f}})};
        ASSERT_TRUE(WriteAnimatorClip(*m_Still, still, true, error)) << error;

        ComposedController description;
        description.name = "Mover";
        description.parameters = {{"Stop", 9}};
        ComposedControllerLayer layer;
        layer.states = {{"Move", 0}, {"Hold", 1}};
        ComposedControllerTransition stop;
        stop.from = 0;
        stop.to = 1;
        stop.conditions = {{"Stop", 1}};
        layer.transitions = {stop};
        description.layers = {layer};
        description.clips = {m_Moving, m_Still};
        m_Controller = BuildAnimatorController(description);
        ASSERT_NE(m_Controller, nullptr);
        m_Controller->OnCreatedOrLoaded(kAwakeModeDefault);

        GameObject* root = MakeObject("Cube", m_Root);
        GameObject* arm = MakeObject("Arm", m_Arm);
        // The curve path "Arm" is resolved relative to the Animator's object, so the parent must
        // be set before the Animator binds its curves.
        m_Arm->SetParent(m_Root, false);
        m_Animator = Object::Produce<Animator>();
        root->AttachComponent(*m_Animator);
        root->Activate();
        arm->Activate();
        m_Animator->OnCreatedOrLoaded(kAwakeModeDefault);
    }
    void TearDown() override
    {
        // The objects go first, and the Animator with them; the graph events are processed next,
        // and the controller and clips that the graph used are destroyed last.
        DestroyTestGameObjects(m_Objects);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        for (Object* object :
             {static_cast<Object*>(m_Controller), static_cast<Object*>(m_Moving), static_cast<Object*>(m_Still)})
            if (object != nullptr)
                DestroyObjectInstance(object);
    }
    GameObject* MakeObject(const char* name, Transform*& transform)
    {
        GameObject* go = MakeTransformObject(name, transform);
        // Inserted at the front, so the arm, made after the root, comes before its parent when the
        // list is handed over for destruction.
        m_Objects.insert(m_Objects.begin(), go);
        return go;
    }

    AnimationCurve m_Bob{kMemTest}, m_Turn{kMemTest}, m_Grow{kMemTest};
    AnimationClip* m_Moving = nullptr;
    AnimationClip* m_Still = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<GameObject*> m_Objects;
    Animator* m_Animator = nullptr;
    Transform* m_Root = nullptr;
    Transform* m_Arm = nullptr;
};

TEST_F(AnimatorEvaluationTest, TransformsFollowTheClipOfTheCurrentStateAndATriggerChangesIt)
{
    m_Animator->SetRuntimeAnimatorController(m_Controller);
    ASSERT_NE(m_Animator->GetOwnControllerPlayable(), nullptr);
    ASSERT_TRUE(m_Animator->EnsureInitialized());

    float time = 0.0f;
    for (const float step : {0.25f, 0.75f, 1.5f})
    {
        m_Animator->Update(step);
        time += step;
        SCOPED_TRACE(time);
        // The clip lasts 2 seconds and loops. The steps reach times 0.25, 1.0 and 2.5, and the
        // last of them wraps to 0.5.
        const float wrapped = std::fmod(time, 2.0f);
        const Vector3f position = m_Root->GetLocalPosition();
        EXPECT_NEAR(position.y, m_Bob.EvaluateClamp(wrapped), 1e-5f);
        EXPECT_NEAR(position.x, 5.0f, 1e-6f);
        const float4 expected = EulerDegreesToQuaternion(float3{0.0f, m_Turn.EvaluateClamp(wrapped), 0.0f}, 4);
        const Quaternionf rotation = m_Root->GetLocalRotation();
        // q and -q are the same rotation, so the sampled quaternion may come out with either sign.
        // The dot product, here only of y and w because the turn is about y, tells whether to flip
        // it before comparing.
        const float sign = rotation.w * expected.w + rotation.y * expected.y < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(rotation.y * sign, expected.y, 1e-5f);
        EXPECT_NEAR(rotation.w * sign, expected.w, 1e-5f);
        EXPECT_NEAR(m_Arm->GetLocalScale().x, m_Grow.EvaluateClamp(wrapped), 1e-5f);
    }

    AnimatorControllerPlayable& playable = *m_Animator->GetOwnControllerPlayable();
    EXPECT_EQ(playable.SetTrigger(ComputeCRC32OfString("Stop")), kParameterDone);
    // The transition has no duration, so this one update both changes the state and already writes
    // the values of the new clip.
    m_Animator->Update(0.1f);
    AnimatorStateInfo info;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(uint32_t(info.m_Name), ComputeCRC32OfString("Hold"));
    EXPECT_NEAR(m_Root->GetLocalPosition().y, 7.0f, 1e-5f);
    // Values the new clip does not animate go back to what the scene held at bind time.
    EXPECT_NEAR(m_Root->GetLocalPosition().x, 0.0f, 1e-6f);
}
} // namespace

namespace
{
// Records the times of the events delivered.
class EventTimes final : public AnimationEventDispatchInterface
{
public:
    bool FireAnimationEvent(AnimationEvent& event, Component&, AnimationState*, AnimatorStateInfo*,
                            AnimatorClipInfo* clip) override
    {
        fired.push_back(event.time);
        // A weight of -1 marks an event that came without clip information, which a real weight of
        // 1 cannot be confused with.
        weights.push_back(clip != nullptr ? clip->weight : -1.0f);
        return true;
    }
    std::vector<float> fired;
    std::vector<float> weights;

public:
    // The rest answers as while nothing is installed.
    void ReleaseStateWrapper(AnimationState& state) override
    {
        AnimationEventDispatchSeam().GetNullImplementation().ReleaseStateWrapper(state);
    }
};

TEST_F(AnimatorEvaluationTest, EventsOfThePlayedClipFireOnceAsItsTimePassesThem)
{
    EventTimes dispatch;
    // The dispatch lives on the stack, so the previous one has to be put back before the test
    // returns. Only EXPECT checks stand in between, so a failed check does not skip that.
    AnimationEventDispatchInterface* previous = AnimationEventDispatchSeam().Install(&dispatch);
    AnimationEvent step;
    step.time = 0.5f;
    step.functionName = "Step";
    AnimationEvent late = step;
    late.time = 1.9f;
    const AnimationEvent events[] = {step, late};
    m_Moving->SetEvents(events, 2);
    m_Animator->SetRuntimeAnimatorController(m_Controller);
    m_Animator->Update(0.25f);
    EXPECT_TRUE(dispatch.fired.empty());
    // Time goes from 0.25 to 0.75 and passes the event at 0.5.
    m_Animator->Update(0.5f);
    EXPECT_EQ(dispatch.fired, (std::vector<float>{0.5f}));
    // Over the loop's end: the late event, then the next loop's first.
    m_Animator->Update(1.5f);
    EXPECT_EQ(dispatch.fired, (std::vector<float>{0.5f, 1.9f}));
    m_Animator->Update(0.5f);
    EXPECT_EQ(dispatch.fired, (std::vector<float>{0.5f, 1.9f, 0.5f}));
    EXPECT_EQ(dispatch.weights, (std::vector<float>{1.0f, 1.0f, 1.0f}));
    AnimationEventDispatchSeam().Install(previous);
}

// A clip of no length plays as one pass: its event at time 0 fires once,
// however long the state lasts.
TEST_F(AnimatorEvaluationTest, TheEventOfAClipOfNoLengthFiresOnce)
{
    AnimationClip* point = Object::Produce<AnimationClip>();
    std::vector<ComposedClipCurve> curves(1);
    // One key at time 0 gives the clip a length of 0, which the assertion below makes sure of.
    // Time cannot be divided by such a length to count loops.
    curves[0] = {"", "localPosition.y", SmoothCurve({{0.0f, 3.0f}})};
    std::string error;
    ASSERT_TRUE(WriteAnimatorClip(*point, curves, true, error)) << error;
    ASSERT_EQ(point->GetLength(), 0.0f);
    AnimationEvent start;
    start.functionName = "Start";
    point->SetEvents(&start, 1);
    ComposedController description;
    description.name = "Point";
    ComposedControllerLayer layer;
    layer.states = {{"Hold", 0}};
    description.layers = {layer};
    description.clips = {point};
    AnimatorController* controller = BuildAnimatorController(description);
    ASSERT_NE(controller, nullptr);
    controller->OnCreatedOrLoaded(kAwakeModeDefault);

    EventTimes dispatch;
    AnimationEventDispatchInterface* previous = AnimationEventDispatchSeam().Install(&dispatch);
    m_Animator->SetRuntimeAnimatorController(controller);
    // Four updates cover one second, so an event that fired once per update would be recorded four
    // times.
    for (int frame = 0; frame < 4; ++frame)
        m_Animator->Update(0.25f);
    EXPECT_EQ(dispatch.fired, (std::vector<float>{0.0f}));
    AnimationEventDispatchSeam().Install(previous);
    // The Animator has to drop the controller before it and its clip are destroyed.
    m_Animator->SetRuntimeAnimatorController(nullptr);
    DestroyObjectInstance(controller);
    DestroyObjectInstance(point);
}

TEST_F(AnimatorEvaluationTest, CulledAnimatorsLeaveTheirTransformsUntilVisible)
{
    m_Animator->SetRuntimeAnimatorController(m_Controller);
    // The root's own curves go out with the state pass's move pass, which a
    // culled Animator still runs unless it culls completely; the rest waits
    // for the evaluation pass.
    for (const int32_t mode : {Animator::kCullUpdateTransforms, Animator::kCullCompletely})
    {
        SCOPED_TRACE(mode);
        // Markers outside the keys of the curves, which lie between -0.5 and 1 for y and between 1
        // and 3 for the scale. An exact comparison then tells whether the Animator wrote the
        // transform at all. They are set again for each mode because the visible update at the end
        // of a round overwrites them.
        m_Root->SetLocalPosition(Vector3f(0.0f, 9.0f, 0.0f));
        m_Arm->SetLocalScale(Vector3f(7.0f, 1.0f, 1.0f));
        m_Animator->SetCullingMode(mode);
        m_Animator->SetVisible(false);
        m_Animator->Update(0.25f);
        m_Animator->Update(0.25f);
        // Compares two truths: the marker on the root survives exactly when the mode is
        // kCullCompletely. The arm, which is not the root, keeps its marker in both modes.
        EXPECT_EQ(m_Root->GetLocalPosition().y == 9.0f, mode == Animator::kCullCompletely);
        EXPECT_EQ(m_Arm->GetLocalScale().x, 7.0f);
        // Updates made while culled still clear the first-evaluation flag.
        EXPECT_FALSE(m_Animator->IsFirstEvaluation());
        m_Animator->SetVisible(true);
        m_Animator->Update(0.25f);
        EXPECT_NE(m_Root->GetLocalPosition().y, 9.0f);
        EXPECT_NE(m_Arm->GetLocalScale().x, 7.0f);
    }
}

TEST_F(AnimatorEvaluationTest, RecordedFramesHoldTheControllerMemoryAndPlaybackHoldsTheStates)
{
    m_Animator->SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(m_Animator->EnsureInitialized());
    m_Animator->StartRecording(3);
    // Four updates, one more than the 3 given to StartRecording. The current frame must still be
    // the latest one: 4 * 0.1 = 0.4 seconds of a 2 second clip, a normalized time of 0.2.
    for (int i = 0; i < 4; ++i)
        m_Animator->Update(0.1f);
    m_Animator->StopRecording();
    const AnimatorRecorder& recorder = m_Animator->GetRecorder();
    ASSERT_GE(recorder.GetCurrent(), 0);
    const ControllerMemory* frame = recorder.GetFrames()[size_t(recorder.GetCurrent())].controllerMemory;
    ASSERT_NE(frame, nullptr);
    EXPECT_NEAR(frame->m_StateMachineMemory[0]->m_CurrentStatePreviousTime, 0.4f / 2.0f, 1e-5f);

    m_Animator->StartPlayback();
    const float y = m_Root->GetLocalPosition().y;
    // Had playback let time advance, the state would stand at 0.7 / 2 = 0.35. It stays at 0.2, and
    // the transform is not moved either.
    m_Animator->Update(0.3f);
    AnimatorStateInfo info;
    ASSERT_TRUE(m_Animator->GetAnimatorStateInfo(0, 0, info));
    EXPECT_NEAR(info.m_NormalizedTime, 0.2f, 1e-5f);
    EXPECT_EQ(m_Root->GetLocalPosition().y, y);
    m_Animator->StopPlayback();
}

TEST_F(AnimatorEvaluationTest, ACurveDrivenParameterFollowsItsCurveAndRefusesScripts)
{
    AnimationClip* driving = Object::Produce<AnimationClip>();
    std::vector<ComposedClipCurve> curves(1);
    // The property name "Animator.Blend" with an empty path drives the controller parameter Blend
    // instead of a transform.
    curves[0] = {"", "Animator.Blend", SmoothCurve({{0.0f, 0.0f}, {2.0f, 4.0f}})};
    std::string error;
    ASSERT_TRUE(WriteAnimatorClip(*driving, curves, true, error)) << error;
    ComposedController description;
    description.name = "Driven";
    description.parameters = {{"Blend", 1}, {"Free", 1}};
    ComposedControllerLayer layer;
    layer.states = {{"Only", 0}};
    description.layers = {layer};
    description.clips = {driving};
    AnimatorController* driven = BuildAnimatorController(description);
    ASSERT_NE(driven, nullptr);
    driven->OnCreatedOrLoaded(kAwakeModeDefault);
    m_Animator->SetRuntimeAnimatorController(driven);
    m_Animator->Update(0.5f);
    const uint32_t blend = ComputeCRC32OfString("Blend");
    float value = 0.0f;
    EXPECT_EQ(m_Animator->GetFloat(blend, value), kParameterDone);
    EXPECT_NEAR(value, curves[0].curve.EvaluateClamp(0.5f), 1e-5f);
    // The write is refused with its own result code, and the read further down shows that the 9
    // left no trace in the value.
    EXPECT_EQ(m_Animator->SetFloat(blend, 9.0f), kParameterControlledByCurve);
    EXPECT_EQ(m_Animator->IsParameterControlledByCurve(blend), kParameterControlledByCurve);
    // Free has no curve in the clip, so the answer depends on the single parameter, not on the
    // controller as a whole.
    EXPECT_EQ(m_Animator->IsParameterControlledByCurve(ComputeCRC32OfString("Free")), kParameterDone);
    m_Animator->GetFloat(blend, value);
    EXPECT_NEAR(value, curves[0].curve.EvaluateClamp(0.5f), 1e-5f);
    m_Animator->SetRuntimeAnimatorController(nullptr);
    DestroyObjectInstance(driven);
    DestroyObjectInstance(driving);
}

TEST_F(AnimatorEvaluationTest, AScriptUpdateEvaluatesADisabledAnimatorOnce)
{
    m_Animator->SetRuntimeAnimatorController(m_Controller);
    m_Animator->SetEnabled(false);
    // The driver's own passes leave a disabled Animator out.
    DynamicArray<PlayableOutput*> outputs(kMemTest);
    // Passes the Animator's own output to the driver's update directly, which gives the driver the
    // chance to evaluate it; being disabled is what keeps the marker of 9 in place.
    outputs.PushBack(HandleTarget<PlayableOutput>(m_Animator->GetInternalOutput()));
    m_Root->SetLocalPosition(Vector3f(0.0f, 9.0f, 0.0f));
    UpdateAnimatorOutputs(outputs, true, true, false);
    EXPECT_EQ(m_Root->GetLocalPosition().y, 9.0f);
    // One evaluation puts the clip at 0.5, where m_Bob has a key of value 1. A second advance of
    // the same size would reach 1.0, where the key is -0.5, and fail the check.
    m_Animator->Update(0.5f);
    EXPECT_NEAR(m_Root->GetLocalPosition().y, m_Bob.EvaluateClamp(0.5f), 1e-5f);
}

TEST_F(AnimatorEvaluationTest, ParametersWithoutAControllerAndDampedFloats)
{
    // No controller and no graph: nothing answers, nothing is logged.
    const uint32_t go = ComputeCRC32OfString("Stop");
    bool flag = true;
    int32_t count = 5;
    // Without a playable the failed reads still overwrite their outputs: flag becomes false and
    // count becomes 0. The layer weight is -1 here, unlike the 1 that a playable without a
    // controller gives.
    EXPECT_EQ(m_Animator->SetBool(go, true), kParameterNoPlayable);
    EXPECT_EQ(m_Animator->GetBool(go, flag), kParameterNoPlayable);
    EXPECT_FALSE(flag);
    EXPECT_EQ(m_Animator->GetInteger(go, count), kParameterNoPlayable);
    EXPECT_EQ(count, 0);
    EXPECT_FLOAT_EQ(m_Animator->GetLayerWeight(0), -1.0f);
    EXPECT_EQ(m_Animator->GetLayerIndex("Base Layer"), -1);
    EXPECT_FALSE(m_Animator->IsInTransition(0));
    EXPECT_EQ(m_Animator->GetLayerCount(), 0);
    EXPECT_FALSE(m_Animator->HasState(0, ComputeCRC32OfString("Move")));
    EXPECT_EQ(m_Animator->IsParameterControlledByCurve(go), kParameterNoPlayable);
    EXPECT_EQ(m_Animator->SetFloatDamped(go, 1.0f, 0.1f, 0.1f), kParameterNoPlayable);

    // A controller's float moves half way with damp time and delta 0.1, also for a negative delta.
    ComposedController description;
    description.name = "Damped";
    description.parameters = {{"Blend", 1}};
    ComposedControllerLayer layer;
    layer.states = {{"Only", 0}};
    description.layers = {layer};
    description.clips = {m_Moving};
    AnimatorController* damped = BuildAnimatorController(description);
    ASSERT_NE(damped, nullptr);
    damped->OnCreatedOrLoaded(kAwakeModeDefault);
    m_Animator->SetRuntimeAnimatorController(damped);
    const uint32_t blend = ComputeCRC32OfString("Blend");
    for (const float delta : {0.1f, -0.1f})
    {
        // Back to 0 for each delta, so both rounds cover the same way: half of the distance from 0
        // to the target 1 is 0.5.
        EXPECT_EQ(m_Animator->SetFloat(blend, 0.0f), kParameterDone);
        EXPECT_EQ(m_Animator->SetFloatDamped(blend, 1.0f, 0.1f, delta), kParameterDone);
        float value = 0.0f;
        EXPECT_EQ(m_Animator->GetFloat(blend, value), kParameterDone);
        EXPECT_FLOAT_EQ(value, 0.5f) << delta;
    }
    // A damp time of 0 means no smoothing, and the value goes from 0.5 straight to the target.
    EXPECT_EQ(m_Animator->SetFloatDamped(blend, 1.0f, 0.0f, 0.1f), kParameterDone);
    float value = 0.0f;
    m_Animator->GetFloat(blend, value);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_FLOAT_EQ(m_Animator->GetLayerWeight(0), 1.0f);
    EXPECT_EQ(m_Animator->GetLayerCount(), 1);
    EXPECT_STREQ(m_Animator->GetLayerName(0).CStr(), "Base Layer");
    EXPECT_TRUE(m_Animator->HasState(0, ComputeCRC32OfString("Only")));
    EXPECT_EQ(m_Animator->GetAnimatorClipInfoCount(0, true), 1);
    // Blend exists but is a float, so the trigger call reports the wrong type and not a missing
    // parameter.
    EXPECT_EQ(m_Animator->SetTrigger(blend), kParameterTypeMismatch);
    m_Animator->SetRuntimeAnimatorController(nullptr);
    DestroyObjectInstance(damped);
}
} // namespace
