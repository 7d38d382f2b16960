/*
 * Composes a two-layer controller in memory and drives playables made from it by hand, without an
 * Animator or scene objects. The fixture makes the clips, then the controller that refers to them,
 * then a graph that takes over the playables; teardown starts from the graph. The tests set a
 * controller on a playable, write parameters, step the state machines by explicit times and read
 * back states, clips, weights and raw memory. Order matters: parameter calls answer
 * kParameterNotInitialized until a valid controller is set, and a trigger takes effect in the next
 * step.
 */
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
uint32_t Id(const char* name)
{
    return ComputeCRC32OfString(name);
}

// Idle -> Run on the trigger "Go" (no duration), Run -> Idle on "Back" < 0.5;
// a second layer that plays one state.
ComposedController Walker(const std::vector<AnimationClip*>& clips)
{
    ComposedController description;
    description.name = "Walker";
    // The number after a name is the parameter type: the calls below use 1 as a float, 3 as an
    // integer and 9 as a trigger. Speed is the first float listed, which is why the tests find it
    // at index 0 of the float values. Reordering the list would break MemoryFloat(0) and the
    // checks on GetParameters.
    description.parameters = {{"Speed", 1, 0.25f}, {"Go", 9}, {"Other", 9}, {"Count", 3}, {"Back", 1}};
    ComposedControllerLayer base;
    // The number beside a state is an index into the clips passed in, so Idle plays clips[0] and
    // Run plays clips[1].
    base.states = {{"Idle", 0}, {"Run", 1}};
    ComposedControllerTransition go;
    go.from = 0;
    go.to = 1;
    go.conditions = {{"Go", 1}};
    ComposedControllerTransition back;
    back.from = 1;
    back.to = 0;
    back.conditions = {{"Back", 4, 0.5f}};
    // A fixed duration counts in seconds, so this transition outlasts a single step of 0.1 and the
    // tests can observe it half done.
    back.duration = 0.5f;
    back.fixedDuration = true;
    base.transitions = {go, back};
    ComposedControllerLayer upper;
    upper.name = "Upper";
    upper.weight = 0.3f;
    // Wave shares clip 0 with Idle. The override test relies on this to show that a clip used by
    // two layers is still one original.
    upper.states = {{"Wave", 0}};
    description.layers = {base, upper};
    description.clips = clips;
    return description;
}

// Holds one controller and one playable without a controller set on it, so each test decides when
// initialization happens.
class ControllerPlayableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"Idle", "Run"})
        {
            AnimationClip* clip = Object::Produce<AnimationClip>();
            clip->SetName(name);
            m_Clips.push_back(clip);
        }
        // The clips must already be in m_Clips here, in the order Idle, Run, because the states
        // refer to them by index.
        m_Controller = BuildAnimatorController(Walker(m_Clips));
        ASSERT_NE(m_Controller, nullptr);
        // Stands in for the load step, which builds the clip bindings of the controller.
        m_Controller->OnCreatedOrLoaded(kAwakeModeDefault);
        m_Graph = GetPlayableGraphRegistry()->CreateGraphHandle();
        m_Playable = NewPlayable();
    }
    void TearDown() override
    {
        // The graph goes first because its playables refer to the controller, and the controller
        // refers to the clips. The destruction is only posted here; processing the graph events
        // carries it out before the assets below are destroyed.
        GetPlayableGraphRegistry()->PostGraphDestroy(m_Graph);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        // TearDown also runs when the assertion in SetUp fails, and the controller is null in that
        // case.
        if (m_Controller != nullptr)
            DestroyObjectInstance(m_Controller);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectInstance(clip);
    }
    // The graph adopts the playable, so a test may make extra ones and must not delete them
    // itself.
    AnimatorControllerPlayable* NewPlayable()
    {
        AnimatorControllerPlayable* playable = new AnimatorControllerPlayable;
        HandleTarget<PlayableGraph>(m_Graph)->AdoptPlayable(playable);
        return playable;
    }
    // Fetches the memory anew on each call, so it stays valid after the playable has moved or
    // replaced its block. The index counts float parameters only, not positions in the parameter
    // list.
    float MemoryFloat(uint32_t index) { return m_Playable->GetMemory()->m_Values->m_FloatValues[index]; }

    // TearDown destroys what is listed here, so a test can hand over an extra clip by appending
    // it.
    std::vector<AnimationClip*> m_Clips;
    AnimatorController* m_Controller = nullptr;
    PlayableGraphHandle m_Graph;
    AnimatorControllerPlayable* m_Playable = nullptr;
};

TEST_F(ControllerPlayableTest, SubtreeMirrorsTheLayersAndTheStepFollowsTriggers)
{
    m_Playable->SetController(m_Controller);
    ASSERT_TRUE(m_Playable->IsInitialized());
    // Tests an implication: a playable that can run in a job must have a controller that allows a
    // multithreaded state machine. A playable that cannot run in a job passes whatever the flag
    // says.
    EXPECT_FALSE(m_Playable->CanRunInJob() && !m_Controller->GetMultiThreadedStateMachine());
    AnimationLayerMixerPlayable* layers = m_Playable->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(m_Playable->GetInput(0), layers);
    ASSERT_EQ(layers->GetInputCount(), 2);
    AnimationMixerPlayable* node = m_Playable->GetLayerNode(0);
    ASSERT_EQ(node->GetInputCount(), 3);
    // Before the first step the whole weight of the layer already lies on its first input.
    EXPECT_FLOAT_EQ(node->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(node->GetInputWeight(1), 0.0f);
    // Building leaves no bindings-changed flag raised.
    EXPECT_FALSE(m_Playable->NeedsRebind());

    // Layer 0 always weighs 1, whatever its stored weight.
    m_Playable->SetLayerWeight(0, 0.2f);
    m_Playable->StepStateMachines(0.1f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.3f);

    AnimatorStateInfo info;
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(uint32_t(info.m_FullPath), Id("Base Layer.Idle"));
    EXPECT_EQ(uint32_t(info.m_Name), Id("Idle"));
    // Index 1 asks for the next state, which exists only during a transition; outside one the call
    // returns false.
    EXPECT_FALSE(m_Playable->GetAnimatorStateInfo(0, 1, info));
    DynamicArray<AnimatorClipInfo> clips(kMemTest);
    ASSERT_TRUE(m_Playable->GetAnimatorClipInfo(0, true, clips));
    ASSERT_EQ(clips.Size(), 1u);
    EXPECT_EQ(clips[0].clip.GetInstanceID(), m_Clips[0]->GetInstanceID());
    EXPECT_FLOAT_EQ(clips[0].weight, 1.0f);

    // A consumed trigger is false after the step; one no transition uses stays.
    EXPECT_EQ(m_Playable->SetTrigger(Id("Go")), kParameterDone);
    EXPECT_EQ(m_Playable->SetTrigger(Id("Other")), kParameterDone);
    m_Playable->StepStateMachines(0.1f);
    // Both start as the opposite of the expected answer, so a getter that reports success without
    // writing its output would fail the checks below.
    bool go = true, other = false;
    EXPECT_EQ(m_Playable->GetBool(Id("Go"), go), kParameterDone);
    EXPECT_EQ(m_Playable->GetBool(Id("Other"), other), kParameterDone);
    EXPECT_FALSE(go);
    EXPECT_TRUE(other);
    // A transition without duration completes in the frame it fires.
    EXPECT_FALSE(m_Playable->IsInTransition(0));
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(uint32_t(info.m_FullPath), Id("Base Layer.Run"));
    clips.Clear();
    ASSERT_TRUE(m_Playable->GetAnimatorClipInfo(0, true, clips));
    ASSERT_EQ(clips.Size(), 1u);
    EXPECT_EQ(clips[0].clip.GetInstanceID(), m_Clips[1]->GetInstanceID());

    // A timed transition runs over frames, and the next state is reported meanwhile.
    EXPECT_EQ(m_Playable->SetFloat(Id("Back"), 0.0f), kParameterDone);
    m_Playable->StepStateMachines(0.1f);
    EXPECT_TRUE(m_Playable->IsInTransition(0));
    // During the transition index 0 is still the state being left, and index 1 is the one being
    // entered.
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 1, info));
    EXPECT_EQ(uint32_t(info.m_FullPath), Id("Base Layer.Idle"));
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(m_Playable->GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(transition.anyState, 0);
    // Six steps of 0.1 add 0.6, more than the duration of 0.5, so the transition is over whether
    // or not the step that started it counted towards it.
    for (int i = 0; i < 6; ++i)
        m_Playable->StepStateMachines(0.1f);
    EXPECT_FALSE(m_Playable->IsInTransition(0));
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(uint32_t(info.m_FullPath), Id("Base Layer.Idle"));
}

TEST_F(ControllerPlayableTest, ParameterResultsFollowTheirCheckOrder)
{
    // This playable has no controller. A failed read still writes its output: the 5 in value
    // becomes 0. The layer weight answers 1 rather than 0.
    AnimatorControllerPlayable* empty = NewPlayable();
    float value = 5.0f;
    EXPECT_EQ(empty->GetFloat(Id("Speed"), value), kParameterNotInitialized);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FLOAT_EQ(empty->GetLayerWeight(0), 1.0f);

    m_Playable->SetController(m_Controller);
    struct Case
    {
        const char* what;
        int32_t result;
        int32_t expected;
    };
    int32_t count = 0;
    bool flag = false;
    // The calls run in the order written while the table is filled, and the loop only compares
    // their stored results. A row that changes a parameter can therefore affect the rows after it.
    const Case cases[] = {
        {"float read", m_Playable->GetFloat(Id("Speed"), value), kParameterDone},
        {"missing", m_Playable->SetFloat(Id("Nothing"), 1.0f), kParameterMissing},
        {"trigger on a float", m_Playable->SetTrigger(Id("Speed")), kParameterTypeMismatch},
        {"bool on a trigger", m_Playable->SetBool(Id("Go"), false), kParameterDone},
        {"int read", m_Playable->GetInteger(Id("Count"), count), kParameterDone},
        {"int on a float", m_Playable->SetInteger(Id("Speed"), 1), kParameterTypeMismatch},
        {"bool read of an int", m_Playable->GetBool(Id("Count"), flag), kParameterTypeMismatch},
        {"not curve driven", m_Playable->IsParameterControlledByCurve(Id("Speed")), kParameterDone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // The trigger and integer writes to Speed were refused for their type, so the float still
    // holds its default of 0.25.
    EXPECT_FLOAT_EQ(MemoryFloat(0), 0.25f);

    // Names and reports.
    EXPECT_STREQ(m_Playable->GetLayerName(1).CStr(), "Upper");
    EXPECT_EQ(m_Playable->GetLayerIndex("Upper"), 1);
    EXPECT_EQ(m_Playable->GetLayerIndex("None"), -1);
    EXPECT_STREQ(m_Playable->ResolveHash(Id("Speed")).CStr(), "Speed");
    const std::vector<AnimatorControllerParameter> parameters = m_Playable->GetParameters();
    ASSERT_EQ(parameters.size(), 5u);
    EXPECT_STREQ(parameters[0].name.CStr(), "Speed");
    EXPECT_FLOAT_EQ(parameters[0].defaultFloat, 0.25f);
    EXPECT_EQ(parameters[1].type, 9u);
    LogCapture log;
    EXPECT_FLOAT_EQ(m_Playable->GetLayerWeight(5), 0.0f);
    // Results are bit flags. With two of them combined, both messages are logged, each once.
    m_Playable->ReportParameterResult(kParameterTypeMismatch | kParameterMissing, Id("Speed"));
    // The messages print the hash as a signed number, so a hash above 2147483647 appears negative;
    // the cast reproduces that.
    const std::string hash = "Hash " + std::to_string(int32_t(Id("Speed")));
    EXPECT_EQ(log.Count("Invalid Layer Index '5'"), 1u);
    EXPECT_EQ(log.Count("Parameter type '" + hash + "' does not match."), 1u);
    EXPECT_EQ(log.Count("Parameter '" + hash + "' does not exist."), 1u);
}

// Parameter calls follow the memory wherever it moves: compacted into one
// block, replaced by a recorded frame, and
// released; and the constant when the controller is replaced.
TEST_F(ControllerPlayableTest, ParameterCallsFollowEveryMoveOfTheMemory)
{
    m_Playable->SetController(m_Controller);
    ASSERT_EQ(m_Playable->SetFloat(Id("Speed"), 0.5f), kParameterDone);
    // Speed was set to 0.5 before compacting, so the read below shows that the value moved along,
    // and the write of 0.75 that later calls reach the new block.
    ASSERT_TRUE(m_Playable->CompactMemory());
    float value = 0.0f;
    EXPECT_EQ(m_Playable->GetFloat(Id("Speed"), value), kParameterDone);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(m_Playable->SetFloat(Id("Speed"), 0.75f), kParameterDone);
    EXPECT_FLOAT_EQ(MemoryFloat(0), 0.75f);

    HeapBlobAllocator allocator(kMemTest);
    size_t size = 0;
    // A separate copy, changed to 2 so that it differs from the 0.75 in the live memory.
    ControllerMemory* recorded = CopyBlob(*m_Playable->GetMemory(), allocator, size);
    ASSERT_NE(recorded, nullptr);
    recorded->m_Values->m_FloatValues[0] = 2.0f;
    ASSERT_TRUE(m_Playable->RestoreMemory(*recorded));
    EXPECT_EQ(m_Playable->GetFloat(Id("Speed"), value), kParameterDone);
    EXPECT_FLOAT_EQ(value, 2.0f);
    EXPECT_EQ(m_Playable->SetFloat(Id("Speed"), 3.0f), kParameterDone);
    EXPECT_FLOAT_EQ(MemoryFloat(0), 3.0f);
    // Restoring copies the frame instead of adopting it: writing 3 to the playable leaves the
    // recorded 2 alone. That is also why the record can be freed here while the playable goes on.
    EXPECT_FLOAT_EQ(recorded->m_Values->m_FloatValues[0], 2.0f);
    allocator.Deallocate(recorded);

    m_Playable->ReplaceController(m_Controller);
    EXPECT_EQ(m_Playable->SetInteger(Id("Count"), 4), kParameterDone);
    int32_t count = 0;
    EXPECT_EQ(m_Playable->GetInteger(Id("Count"), count), kParameterDone);
    EXPECT_EQ(count, 4);

    m_Playable->SetController(nullptr);
    EXPECT_EQ(m_Playable->SetFloat(Id("Speed"), 1.0f), kParameterNotInitialized);
    EXPECT_EQ(m_Playable->GetFloat(Id("Speed"), value), kParameterNotInitialized);
}

TEST_F(ControllerPlayableTest, GoToRequestsAndInvalidControllers)
{
    m_Playable->SetController(m_Controller);
    // Negative infinity stands for "no time given", which keeps it apart from an explicit start
    // time of 0.
    const float kDefaultTime = -std::numeric_limits<float>::infinity();
    // Playing the current state at the default time requests nothing.
    m_Playable->CrossFade(-1, Id("Base Layer.Idle"), kDefaultTime, 0.0f, 0.0f);
    EXPECT_FALSE(m_Playable->GetMemory()->m_StateMachineMemory[0]->m_ActiveGotoState);
    // Layer -1 leaves the layer to be found from the state. The hash may be that of the short
    // name, as here, or of the full path, as in the call above.
    m_Playable->CrossFade(-1, Id("Run"), kDefaultTime, 0.0f, 0.0f);
    EXPECT_TRUE(m_Playable->GetMemory()->m_StateMachineMemory[0]->m_ActiveGotoState);
    m_Playable->StepStateMachines(0.1f);
    m_Playable->StepStateMachines(0.0f);
    AnimatorStateInfo info;
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(uint32_t(info.m_Name), Id("Run"));
    {
        LogCapture log;
        // With layer -1 and an unknown state no layer can be found either, so both messages
        // appear.
        m_Playable->CrossFade(-1, Id("Nowhere"), 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(log.Count("Animator.GotoState: State could not be found"), 1u);
        EXPECT_EQ(log.Count("Invalid Layer Index '-1'"), 1u);
    }

    AnimatorController* invalid = Object::Produce<AnimatorController>();
    invalid->SetName("Broken");
    LogCapture log;
    AnimatorControllerPlayable* playable = NewPlayable();
    playable->SetController(invalid);
    EXPECT_EQ(log.Count("The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);
    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_EQ(playable->GetLayerMixer(), nullptr);
    bool value = true;
    EXPECT_EQ(playable->GetBool(Id("Go"), value), kParameterNotInitialized);
    DestroyObjectInstance(invalid);

    // A stored controller refused at load is left without layers: it plays
    // nothing either.
    AnimatorController* refused = Object::Produce<AnimatorController>();
    refused->SetName("Refused");
    refused->GetBlob().GetOrCreateController(); // the empty constant a refused read leaves
    // The constant exists but has no layers, so a null check alone would not recognise this
    // controller as unusable.
    ASSERT_NE(refused->GetControllerConstant(), nullptr);
    AnimatorControllerPlayable* empty = NewPlayable();
    empty->SetController(refused);
    EXPECT_FALSE(empty->IsInitialized());
    // Stepping without an initialized controller must do nothing, and the queries after it still
    // report failure.
    empty->StepStateMachines(0.1f);
    EXPECT_EQ(empty->GetBool(Id("Go"), value), kParameterNotInitialized);
    EXPECT_FALSE(empty->GetAnimatorStateInfo(0, 0, info));
    DestroyObjectInstance(refused);
}
} // namespace

#include "Runtime/Animation/Animator/AnimatorOverrideController.h"

namespace
{
// Uses the fixture from above: an unnamed namespace reopened in the same translation unit is the
// same namespace.
TEST_F(ControllerPlayableTest, OverrideControllersReplaceClipsOfTheirBase)
{
    AnimationClip* sprint = Object::Produce<AnimationClip>();
    // Passed to the fixture, which destroys it in TearDown.
    m_Clips.push_back(sprint);
    AnimatorOverrideController* a = Object::Produce<AnimatorOverrideController>();
    AnimatorOverrideController* b = Object::Produce<AnimatorOverrideController>();
    a->SetName("A");
    b->SetName("B");
    a->SetBaseController(m_Controller);
    {
        LogCapture log;
        a->SetBaseController(b);
        EXPECT_EQ(log.Count("Cannot nest AnimatorOverrideController 'B' with 'A'."), 1u);
    }
    // The refused nesting must leave the earlier base in place.
    EXPECT_EQ(a->GetBaseController(), m_Controller);

    // The base lists Idle for both its layers' first states: one original each.
    EXPECT_EQ(a->GetOverridesCount(), 2);
    EXPECT_EQ(a->GetClip(m_Clips[0], false), m_Clips[0]);
    a->SetClip(sprint, m_Clips[0], true); // not a clip of the base
    EXPECT_TRUE(a->GetOverrides()->Empty());
    // A null replacement is stored as such. Asked with false the lookup returns that null, and
    // with true it falls back to the original clip. A clip without an entry returns itself even
    // with false, as clip 0 did above.
    a->SetClip(m_Clips[1], nullptr, true);
    EXPECT_EQ(a->GetClip(m_Clips[1], false), nullptr);
    EXPECT_EQ(a->GetClip(m_Clips[1], true), m_Clips[1]);
    a->SetClip(m_Clips[1], sprint, true);
    // The effective list keeps the order of the base, Idle then Run, so the replacement for Run
    // stands at index 1.
    const DynamicArray<PPtr<AnimationClip>>& effective = a->GetAnimationClips();
    ASSERT_EQ(effective.Size(), 2u);
    EXPECT_EQ(effective[1].GetInstanceID(), sprint->GetInstanceID());
    EXPECT_EQ(a->GetStringFromID(Id("Speed")), String("Speed", kMemTest));

    // A playable of the override runs the base's states with the replaced clip.
    m_Playable->SetController(a);
    ASSERT_TRUE(m_Playable->IsInitialized());
    EXPECT_EQ(m_Playable->SetTrigger(Id("Go")), kParameterDone);
    m_Playable->StepStateMachines(0.1f);
    m_Playable->StepStateMachines(0.1f);
    DynamicArray<AnimatorClipInfo> clips(kMemTest);
    ASSERT_TRUE(m_Playable->GetAnimatorClipInfo(0, true, clips));
    ASSERT_EQ(clips.Size(), 1u);
    EXPECT_EQ(clips[0].clip.GetInstanceID(), sprint->GetInstanceID());
    // The playable must let go of the override controller before that is destroyed; the fixture
    // only tears the playable down later.
    m_Playable->SetController(nullptr);
    DestroyObjectInstance(a);
    DestroyObjectInstance(b);
}
} // namespace
