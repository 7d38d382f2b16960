/*
 * Runs a three-state machine with StartStateMachine and UpdateStateMachine and checks its memory,
 * its events and the calls that reach a fake mixer graph. A test adds transitions to a Layer,
 * calls Build once, which also starts the machine, and then calls Step for each frame. The input,
 * output and controller context point at values, triggers, a pending request and mixers held by
 * the Layer, so a test steers the next step by writing to these between steps. Clips last one
 * second, so at speed 1 a state's normalized time equals its seconds.
 */
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/StateMachineRecords.h"
#include "Runtime/AnimationEvaluation/StateMachineUpdate.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// A mixer tree of one motion set with one clip input per side; clip
// lengths are 1 second.
class FakeMixers final : public StateMachineMixerGraph
{
public:
    struct Side
    {
        float weight = 0.0f;
        int32_t clip = -1;
        StateClipState state;
        float keepWeight = 0.0f;
    };
    // Indexed directly by StateMachineSide, so kCurrentSide and kNextSide must stay within 0 and
    // 1.
    Side sides[2];
    // Holds the current side from RewireForInterruption until RewireAfterTransition puts it back
    // as the next side.
    Side parked;
    // Input 0 carries the current state and input 1 the next one, so a fresh layer gives full
    // weight to input 0.
    float motionSetWeights[3] = {1.0f, 0.0f, 0.0f};
    bool snapshotAtZero = false;
    int captures = 0;
    int rewires = 0;

    float GetMotionSetWeight(uint32_t, uint32_t input) const override { return motionSetWeights[input]; }
    void SetMotionSetWeight(uint32_t, uint32_t input, float weight) override { motionSetWeights[input] = weight; }
    uint32_t GetClipInputCount(uint32_t, StateMachineSide) const override { return 1; }
    float GetClipWeight(uint32_t, StateMachineSide side, uint32_t) const override { return sides[side].weight; }
    void SetClipWeight(uint32_t, StateMachineSide side, uint32_t, float weight) override
    {
        sides[side].weight = weight;
    }
    StateClipState& GetClipState(uint32_t, StateMachineSide side, uint32_t) override { return sides[side].state; }
    bool GetClipLength(uint32_t, StateMachineSide side, uint32_t, float& length) const override
    {
        // The length is written even for a side without a clip; the result tells the caller
        // whether it counts, and -1 marks an unbound side.
        length = 1.0f;
        return sides[side].clip >= 0;
    }
    void BindClip(uint32_t, StateMachineSide side, uint32_t, int32_t clip) override { sides[side].clip = clip; }
    void SetKeepValues(uint32_t, StateMachineSide side, float weight, bool) override
    {
        sides[side].keepWeight = weight;
    }
    void RewireForInterruption(uint32_t) override
    {
        // A copy, not a move: the current side keeps its clip and weight while input 0 counts as
        // showing the snapshot.
        parked = sides[kCurrentSide];
        snapshotAtZero = true;
    }
    void CapturePose(uint32_t) override { ++captures; }
    void RewireAfterTransition(uint32_t, bool interrupted) override
    {
        ++rewires;
        // The swap makes the finished transition's destination the current side. After an
        // interruption the side that lands in the next slot is then overwritten by the parked one.
        std::swap(sides[kCurrentSide], sides[kNextSide]);
        if (interrupted)
            sides[kNextSide] = parked;
        snapshotAtZero = false;
    }
    // A snapshot gives input 0 weight even when the current clip's own weight is 0.
    bool InputZeroHasWeight(uint32_t) const override { return snapshotAtZero || sides[kCurrentSide].weight != 0.0f; }
};

enum : uint32_t
{
    kGo = 31,
    kStateSpeed = 32,
};

// Three states, each playing its own clip (index = state index), with a
// trigger "go" and a float speed parameter.
struct Layer
{
    // Records from the Create functions live in heap and are destroyed one by one, so the
    // destructor can count leaks. Those made with NewRecord and NewArray come from blob and stay
    // out of that count.
    HeapBlobAllocator heap{kMemTest};
    ChainedBlockAllocator blob;
    BlendTreeConstant* trees[3] = {};
    StateConstant* states[3] = {};
    // Filled before Build, which hands their contents to the state and machine constants; a
    // transition added later would not reach the machine.
    std::vector<TransitionConstant*> stateTransitions[3];
    std::vector<TransitionConstant*> anyState;
    StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;
    // Layer never resets this byte, so a 1 after a step means that a step consumed the trigger,
    // and a 0 that none has so far.
    uint8_t triggers[1] = {0};
    FakeMixers mixers;
    StateMachineOutput output;
    PendingStateStart pending;
    StateMachineControllerContext controller;
    StateMachineInput input;

    Layer()
    {
        layout = NewRecord<ValueArrayConstant>(blob);
        ValueConstant* entries = NewArray(blob, layout->m_Count, layout->m_ValueArray, 2);
        // Both entries have index 0 because the index counts within a value kind: the trigger uses
        // the first bool slot and the speed the first float slot.
        entries[0] = {kGo, kTriggerValueType, 0};
        entries[1] = {kStateSpeed, kFloatValueType, 0};
        values = NewRecord<ValueArray>(blob);
        NewArray(blob, values->m_BoolCount, values->m_BoolValues, 1);
        NewArray(blob, values->m_FloatCount, values->m_FloatValues, 1)[0] = 1.0f;
        // From here on the contexts point into this object, so a Layer must not be copied or
        // moved.
        output.mixers = &mixers;
        controller.pending = &pending;
        input.layout = layout;
        input.values = values;
        input.controller = &controller;
        input.triggers = triggers;
        input.triggerCount = 1;
    }
    ~Layer()
    {
        // Destroying the machine does not free the states, nor does destroying a state free its
        // tree, so the loop below releases both.
        DestroyStateMachineWorkspace(workspace, heap);
        DestroyValueBlob(memory, heap);
        DestroyStateMachineConstant(machine, heap);
        for (int i = 0; i < 3; ++i)
        {
            DestroyStateConstant(states[i], heap);
            DestroyBlendTreeConstant(trees[i], heap);
        }
        EXPECT_EQ(heap.GetLiveCount(), 0u);
    }
    // A negative exit time means none, while 0 is a real one. The duration stays at the record's
    // default, which the zero-duration test relies on; tests that blend set it themselves.
    TransitionConstant* Transition(uint32_t destination, bool onTrigger, float exitTime = -1.0f)
    {
        TransitionConstant* t = NewRecord<TransitionConstant>(blob);
        t->m_DestinationState = destination;
        if (onTrigger)
        {
            // The condition names its value by id and holds while the trigger's bool slot is true.
            ConditionConstant* c = NewRecord<ConditionConstant>(blob);
            *c = {kConditionIf, kGo, 0.0f, 0.0f};
            NewArray(blob, t->m_ConditionCount, t->m_ConditionConstantArray, 1)[0].Set(c);
        }
        t->m_HasExitTime = exitTime >= 0.0f;
        t->m_ExitTime = exitTime;
        return t;
    }
    // Call it once: a second call would overwrite the pointers and leak the first set of records.
    // The speed argument applies to state 0 alone.
    void Build(float speed0 = 1.0f)
    {
        for (uint32_t i = 0; i < 3; ++i)
        {
            trees[i] = MakeSingleClipBlendTree(int32_t(i), heap);
            StateDescription d;
            d.transitions = stateTransitions[i].data();
            d.transitionCount = uint32_t(stateTransitions[i].size());
            d.blendTrees = &trees[i];
            d.motionSetCount = 1;
            // Name ids and full path ids use separate ranges, so a test can tell which was used:
            // state 0 reports name id 100, and a request for 302 finds state 2.
            d.nameID = 100 + i;
            d.fullPathID = 300 + i;
            d.loop = true;
            d.speed = i == 0 ? speed0 : 1.0f;
            states[i] = CreateStateConstant(d, heap);
        }
        machine =
            CreateStateMachineConstant(states, 3, 0, anyState.data(), uint32_t(anyState.size()), nullptr, 0, 1, heap);
        memory = CreateStateMachineMemory(*machine, heap);
        workspace = CreateStateMachineWorkspace(*machine, 1, heap);
        // Set for the start call alone; a step that still saw it would count as a first
        // evaluation.
        input.firstEval = 1;
        StartStateMachine(*machine, input, output, *memory, *workspace);
        input.firstEval = 0;
    }
    void Step(float dt)
    {
        input.deltaTime = dt;
        UpdateStateMachine(*machine, input, output, *memory, *workspace);
    }
};

TEST(StateMachineUpdateTest, CurrentStateAdvancesAndReportsEvents)
{
    Layer layer;
    layer.Build();
    EXPECT_EQ(layer.mixers.sides[kCurrentSide].clip, 0);
    EXPECT_EQ(layer.mixers.sides[kCurrentSide].weight, 1.0f);
    EXPECT_EQ(layer.output.currentEventCode, kStateEventEntered);
    EXPECT_EQ(layer.memory->m_MotionSetAutoWeightArray[0], 1.0f);
    EXPECT_EQ(layer.memory->m_CurrentStateDuration, 1.0f);
    layer.Step(0.25f);
    EXPECT_FLOAT_EQ(layer.memory->m_CurrentStatePreviousTime, 0.25f);
    EXPECT_EQ(layer.output.currentEventCode, kStateEventUpdating);
    EXPECT_FLOAT_EQ(layer.mixers.sides[kCurrentSide].state.localTime, 0.25f);
    EXPECT_EQ(layer.mixers.sides[kCurrentSide].state.nameID, 100u);
    // A speed parameter of -1 runs the state backwards at the same duration.
    layer.states[0]->m_SpeedParamID = kStateSpeed;
    layer.values->m_FloatValues[0] = -1.0f;
    layer.Step(0.1f);
    // 0.25 - 0.1 = 0.15: the negative sign turns the direction and leaves the duration positive.
    EXPECT_FLOAT_EQ(layer.memory->m_CurrentStatePreviousTime, 0.15f);
    EXPECT_EQ(layer.memory->m_CurrentStateDuration, 1.0f);
    EXPECT_EQ(layer.memory->m_CurrentStateSpeedModifier, -1.0f);
}

TEST(StateMachineUpdateTest, StateWithoutSpeedNeverEnds)
{
    Layer layer;
    layer.Build(0.0f);
    EXPECT_EQ(layer.memory->m_CurrentStateDuration, std::numeric_limits<float>::infinity());
    // Half a second divided by an infinite duration adds 0, so the time stays at its start.
    layer.Step(0.5f);
    EXPECT_EQ(layer.memory->m_CurrentStatePreviousTime, 0.0f);
}

TEST(StateMachineUpdateTest, ZeroDurationTransitionCompletesInItsFrame)
{
    Layer layer;
    layer.stateTransitions[0].push_back(layer.Transition(1, true));
    layer.Build();
    // Without the trigger the transition has neither a true condition nor an exit time, so the
    // state stays.
    layer.Step(0.1f);
    EXPECT_EQ(layer.memory->m_CurrentStateIndex, 0);
    layer.values->m_BoolValues[0] = true;
    layer.Step(0.1f);
    EXPECT_EQ(layer.triggers[0], 1); // the controller clears consumed triggers
    EXPECT_EQ(layer.memory->m_CurrentStateIndex, 1);
    EXPECT_FALSE(layer.memory->m_InTransition);
    // The state index has already changed, but the mixers have not: the new clip still sits on
    // input 1 with full weight, and this flag leaves the rewiring to the next update.
    EXPECT_TRUE(layer.memory->m_CleanAfterTransition);
    EXPECT_EQ(layer.memory->m_ExitStateIndex, 0);
    // The event still concerns state 0, which has just been left.
    EXPECT_EQ(layer.output.currentEventCode, kStateEventLeft);
    EXPECT_EQ(layer.mixers.motionSetWeights[1], 1.0f);
    // The next update moves the new state's mixer to input 0.
    layer.values->m_BoolValues[0] = false;
    layer.Step(0.1f);
    EXPECT_EQ(layer.mixers.rewires, 1);
    EXPECT_EQ(layer.mixers.sides[kCurrentSide].clip, 1);
    // The rewiring swap alone would bring clip 0 here, so -1 shows that the update also unbound
    // the old clip through BindClip.
    EXPECT_EQ(layer.mixers.sides[kNextSide].clip, -1);
    EXPECT_EQ(layer.mixers.motionSetWeights[0], 1.0f);
    EXPECT_EQ(layer.mixers.motionSetWeights[1], 0.0f);
}

TEST(StateMachineUpdateTest, TransitionBlendsOverItsDuration)
{
    Layer layer;
    TransitionConstant* t = layer.Transition(1, false, 0.5f);
    t->m_TransitionDuration = 0.5f;
    t->m_HasFixedDuration = true;
    // Interruption source 0: the any-state transition is never searched
    // while the first runs.
    layer.stateTransitions[0].push_back(t);
    layer.anyState.push_back(layer.Transition(2, true));
    layer.Build();
    // State 0 passes its exit time of 0.5 within this step, with 0.1 left over for the transition.
    layer.Step(0.6f);
    ASSERT_TRUE(layer.memory->m_InTransition);
    EXPECT_EQ(layer.memory->m_NextStateIndex, 1);
    // Overshoot 0.1 of a 1-second state into a 0.5-second transition.
    EXPECT_NEAR(layer.memory->m_TransitionTime, 0.2f, 1e-5f);
    EXPECT_NEAR(layer.mixers.motionSetWeights[1], 0.2f, 1e-5f);
    EXPECT_EQ(layer.mixers.sides[kNextSide].clip, 1);
    EXPECT_EQ(layer.output.nextEventCode, kStateEventEntered);
    layer.values->m_BoolValues[0] = true;
    layer.Step(0.1f);
    EXPECT_EQ(layer.memory->m_NextStateIndex, 1);
    // The trigger was set but no transition took it, so it stays available.
    EXPECT_EQ(layer.triggers[0], 0);
    // The earlier 0.2 plus 0.1 / 0.5 gives 0.4. The following step adds 0.8, which passes 1 and
    // completes the transition.
    EXPECT_NEAR(layer.memory->m_TransitionTime, 0.4f, 1e-5f);
    layer.Step(0.4f);
    EXPECT_EQ(layer.memory->m_CurrentStateIndex, 1);
}

TEST(StateMachineUpdateTest, InterruptionFreezesTheBlendedPose)
{
    Layer layer;
    TransitionConstant* t = layer.Transition(1, false, 0.5f);
    t->m_TransitionDuration = 0.5f;
    t->m_HasFixedDuration = true;
    // The one difference from the setup of the blending test: with source 1 the any-state
    // transition is searched while the first transition runs.
    t->m_InterruptionSource = 1;
    layer.stateTransitions[0].push_back(t);
    layer.anyState.push_back(layer.Transition(2, true));
    layer.Build();
    layer.Step(0.6f);
    layer.values->m_BoolValues[0] = true;
    // The trigger now replaces the running transition from 0 to 1 with one to state 2. State 1,
    // the abandoned destination, becomes the interrupted state and gets the left event.
    layer.Step(0.1f);
    EXPECT_TRUE(layer.output.interrupted);
    EXPECT_TRUE(layer.memory->m_InInterruptedTransition);
    EXPECT_EQ(layer.memory->m_NextStateIndex, 2);
    EXPECT_EQ(layer.memory->m_InterruptedStateIndex, 1);
    EXPECT_EQ(layer.output.interruptedEventCode, kStateEventLeft);
    // The blend of states 0 and 1 is captured once, as the pose the new transition starts from.
    EXPECT_EQ(layer.mixers.captures, 1);
    EXPECT_EQ(layer.triggers[0], 1);
}

TEST(StateMachineUpdateTest, GoToRequests)
{
    Layer layer;
    layer.Build();
    layer.Step(0.2f);
    // An unknown id leaves the layer as it is.
    layer.pending.stateID = 999;
    // Raised once for both requests: the test does not set it again before the second one, after
    // which it must read false.
    layer.memory->m_ActiveGotoState = true;
    layer.Step(0.1f);
    EXPECT_FALSE(layer.memory->m_InTransition);
    EXPECT_EQ(layer.memory->m_CurrentStateIndex, 0);
    // A known one starts a dynamic transition from the request.
    layer.pending = {302, 0.25f, 0.5f, 0.0f, true, 0.0f};
    layer.Step(0.1f);
    EXPECT_TRUE(layer.memory->m_InTransition);
    EXPECT_TRUE(layer.memory->m_InDynamicTransition);
    EXPECT_EQ(layer.memory->m_NextStateIndex, 2);
    EXPECT_FALSE(layer.memory->m_ActiveGotoState);
    // The transition comes from the request and not from a transition list, so there is no index
    // to record.
    EXPECT_EQ(layer.memory->m_TransitionIndex, -1);
    EXPECT_EQ(layer.mixers.sides[kNextSide].clip, 2);
    // The next state stands at 0.25, the second value of the request, with nothing of this step's
    // 0.1 added.
    EXPECT_NEAR(layer.memory->m_NextStatePreviousTime, 0.25f, 1e-5f);
    layer.Step(0.5f);
    EXPECT_EQ(layer.memory->m_CurrentStateIndex, 2);
}
} // namespace
