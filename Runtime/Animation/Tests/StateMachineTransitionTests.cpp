/*
 * Checks the state machine's transition logic on small records built by hand, without an Animator.
 * Parameters holds one value of each kind and makes conditions and transitions in its own blob;
 * Machine adds three states, the memory, the output and the controller context that a search
 * writes to. The tests climb from single conditions and exit times to whole searches, then to
 * selector nodes that pass a transition on to its final state, and to a host that hears about
 * those nodes. The last tests cover lookups by id and the building and freeing of the records
 * themselves.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/StateMachineRecords.h"
#include "Runtime/AnimationEvaluation/StateMachineTransitions.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"

namespace
{
enum : uint32_t
{
    kSpeed = 11,
    kCount = 12,
    kFlag = 13,
    kJump = 14,
};

// Parameters: a float, an int, a bool and a trigger (bool slot 1).
struct Parameters
{
    ChainedBlockAllocator blob;
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;
    // One mark per bool slot, set to 1 when a taken transition has used the trigger in that slot.
    // Index 0 belongs to the plain bool, so the tests look at triggers[1].
    uint8_t triggers[2] = {0, 0};

    Parameters()
    {
        layout = NewRecord<ValueArrayConstant>(blob);
        ValueConstant* entries = NewArray(blob, layout->m_Count, layout->m_ValueArray, 4);
        // Each entry is an id, a type and an index into the array of that type. Triggers share the
        // bool array, so the flag takes slot 0 and the trigger slot 1, which is why two bools are
        // allocated below.
        entries[0] = {kSpeed, kFloatValueType, 0};
        entries[1] = {kCount, kIntValueType, 0};
        entries[2] = {kFlag, kBoolValueType, 0};
        entries[3] = {kJump, kTriggerValueType, 1};
        values = NewRecord<ValueArray>(blob);
        NewArray(blob, values->m_FloatCount, values->m_FloatValues, 1);
        NewArray(blob, values->m_IntCount, values->m_IntValues, 1);
        NewArray(blob, values->m_BoolCount, values->m_BoolValues, 2);
    }
    float& Float() { return values->m_FloatValues[0]; }
    int32_t& Int() { return values->m_IntValues[0]; }
    bool& Bool() { return values->m_BoolValues[0]; }
    bool& Trigger() { return values->m_BoolValues[1]; }

    ConditionConstant* Condition(uint32_t mode, uint32_t id, float threshold = 0.0f)
    {
        ConditionConstant* c = NewRecord<ConditionConstant>(blob);
        *c = {mode, id, threshold, 0.0f};
        return c;
    }
    // Makes a new condition record on each call and evaluates it against the current values, so a
    // test can change a value between two calls.
    bool Holds(uint32_t mode, uint32_t id, float threshold = 0.0f)
    {
        return EvaluateCondition(*Condition(mode, id, threshold), layout, *values);
    }
    // An empty list gives a transition without conditions, which can then fire by its exit time
    // alone.
    TransitionConstant* Transition(uint32_t destination, std::initializer_list<ConditionConstant*> conditions)
    {
        TransitionConstant* t = NewRecord<TransitionConstant>(blob);
        t->m_DestinationState = destination;
        OffsetPtr<ConditionConstant>* list =
            NewArray(blob, t->m_ConditionCount, t->m_ConditionConstantArray, uint32_t(conditions.size()));
        uint32_t i = 0;
        for (ConditionConstant* c : conditions)
            list[i++].Set(c);
        return t;
    }
};

TEST(StateMachineConditionTest, ModesAndTypes)
{
    Parameters p;
    p.Int() = 3;
    p.Float() = 1.0f;
    p.Bool() = true;
    // Ints are compared with the threshold as it is, without cutting off its fraction: 3 is less
    // than 3.5, which would fail if the threshold became 3.
    EXPECT_TRUE(p.Holds(kConditionGreater, kCount, 2.5f));
    EXPECT_TRUE(p.Holds(kConditionEquals, kCount, 3.0f));
    EXPECT_FALSE(p.Holds(kConditionNotEqual, kCount, 3.0f));
    EXPECT_TRUE(p.Holds(kConditionLess, kCount, 3.5f));
    // Equality tests take ints only.
    EXPECT_FALSE(p.Holds(kConditionEquals, kSpeed, 1.0f));
    EXPECT_FALSE(p.Holds(kConditionNotEqual, kSpeed, 2.0f));
    // The comparison is strict, so 1.0 is not greater than 1.0, while 1.0001 is.
    EXPECT_FALSE(p.Holds(kConditionGreater, kSpeed, 1.0f));
    p.Float() = 1.0001f;
    EXPECT_TRUE(p.Holds(kConditionGreater, kSpeed, 1.0f));
    EXPECT_TRUE(p.Holds(kConditionIf, kFlag));
    EXPECT_FALSE(p.Holds(kConditionIfNot, kFlag));
    // A trigger reads like a bool, and this one has not been set.
    EXPECT_TRUE(p.Holds(kConditionIfNot, kJump));
    // Bool tests on numbers, unknown modes and unknown parameters are false.
    EXPECT_FALSE(p.Holds(kConditionIf, kCount));
    EXPECT_FALSE(p.Holds(kConditionGreater, kFlag, -1.0f));
    EXPECT_FALSE(p.Holds(5, kCount, 0.0f));
    EXPECT_FALSE(p.Holds(kConditionIf, 999));
    // Comparisons with NaN are false except for inequality, so a NaN threshold satisfies only
    // kConditionNotEqual.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(p.Holds(kConditionGreater, kCount, nan));
    EXPECT_FALSE(p.Holds(kConditionLess, kCount, nan));
    EXPECT_FALSE(p.Holds(kConditionEquals, kCount, nan));
    EXPECT_TRUE(p.Holds(kConditionNotEqual, kCount, nan));
}

TEST(StateMachineConditionTest, ExitTimeWindows)
{
    struct Case
    {
        float exitTime, previous, current;
        bool fires;
        float overshoot;
    };
    // Times are normalized, with the whole part counting loops. Exit time 0.75 is met between 1.6
    // and 1.8 at 1.75, with an overshoot of 1.8 - 1.75 = 0.05. Exit time 0.05 is met between 0.9
    // and 1.1 in the next loop, at 1.05. Exit time 2.5 is met between 2.4 and 2.6, but not once
    // the previous time is already 2.6.
    const Case cases[] = {
        {0.75f, 1.6f, 1.8f, true, 0.05f}, {0.95f, 0.9f, 1.1f, true, 0.15f}, {0.05f, 0.9f, 1.1f, true, 0.05f},
        {0.5f, 0.6f, 2.2f, false, 0.0f},  {2.5f, 2.4f, 2.6f, true, 0.1f},   {2.5f, 2.6f, 2.8f, false, 0.0f},
        {0.5f, 0.1f, 0.4f, false, 0.0f},
    };
    Parameters p;
    TransitionConstant* t = p.Transition(1, {});
    t->m_HasExitTime = true;
    for (const Case& c : cases)
    {
        t->m_ExitTime = c.exitTime;
        TransitionSearchOutput out;
        // The input takes the current time before the previous one, the reverse of the order in
        // the case rows.
        EvaluateTransition(*t, {p.values, c.current, c.previous}, out, p.layout);
        EXPECT_EQ(out.fired, c.fires) << c.exitTime << " " << c.previous << " " << c.current;
        if (c.fires)
        {
            EXPECT_NEAR(out.overshoot, c.overshoot, 1e-5f);
        }
    }
    // Neither exit time nor conditions: never fires.
    t->m_HasExitTime = false;
    TransitionSearchOutput out;
    EvaluateTransition(*t, {p.values, 1.0f, 0.0f}, out, p.layout);
    EXPECT_FALSE(out.fired);
    // An exit time and a failing condition.
    TransitionConstant* gated = p.Transition(1, {p.Condition(kConditionIf, kFlag)});
    gated->m_HasExitTime = true;
    gated->m_ExitTime = 0.5f;
    EvaluateTransition(*gated, {p.values, 0.6f, 0.4f}, out, p.layout);
    EXPECT_FALSE(out.fired);
    p.Bool() = true;
    EvaluateTransition(*gated, {p.values, 0.6f, 0.4f}, out, p.layout);
    EXPECT_TRUE(out.fired);
}

// Three states; state 2 has the name id of state 1's path id.
struct Machine : Parameters
{
    StateMachineConstant* machine = nullptr;
    StateMachineMemory memory;
    StateMachineOutput output;
    PendingStateStart pending;
    StateMachineControllerContext controller;

    Machine()
    {
        StateConstant* states[3];
        for (uint32_t i = 0; i < 3; ++i)
        {
            // Each state gets three distinct ids, for example 101, 201 and 301 for state 1, so
            // that a lookup shows which kind of id it matched.
            StateDescription d;
            d.nameID = 100 + i;
            d.pathID = 200 + i;
            d.fullPathID = 300 + i;
            states[i] = CreateStateConstant(d, blob);
        }
        states[2]->m_NameID = 201;
        machine = CreateStateMachineConstant(states, 3, 0, nullptr, 0, nullptr, 0, 1, blob);
        memory.m_CurrentStateIndex = 0;
        // Turns normalized time into seconds, so an overshoot of 0.05 is worth 0.1 seconds.
        memory.m_CurrentStateDuration = 2.0f;
        // The context points at this object's own pending member, where a search leaves the start
        // of the new state for the tests to read.
        controller.pending = &pending;
    }
    // Builds an entry or exit node from pairs of a destination and a condition. A null condition
    // leaves that transition without conditions, and it then always holds.
    SelectorStateConstant* Selector(bool entry, uint32_t fullPath,
                                    std::initializer_list<std::pair<uint32_t, ConditionConstant*>> transitions)
    {
        SelectorStateConstant* s = NewRecord<SelectorStateConstant>(blob);
        s->m_IsEntry = entry;
        s->m_FullPathID = fullPath;
        OffsetPtr<SelectorTransitionConstant>* list =
            NewArray(blob, s->m_TransitionCount, s->m_TransitionConstantArray, uint32_t(transitions.size()));
        uint32_t i = 0;
        for (const auto& [destination, condition] : transitions)
        {
            SelectorTransitionConstant* t = NewRecord<SelectorTransitionConstant>(blob);
            t->m_Destination = destination;
            if (condition != nullptr)
                NewArray(blob, t->m_ConditionCount, t->m_ConditionConstantArray, 1)[0].Set(condition);
            list[i++].Set(t);
        }
        return s;
    }
    // Runs a search as if from state 0, or from the any-state list when source is -1. The results
    // land in memory, output, pending and triggers, which carry over from one call to the next on
    // the same Machine.
    bool Find(std::initializer_list<TransitionConstant*> transitions, float current, float previous, int32_t source = 0)
    {
        // The list gets its full size before the pointers are set, so no element moves afterwards.
        std::vector<OffsetPtr<TransitionConstant>> list(transitions.size());
        uint32_t i = 0;
        for (TransitionConstant* t : transitions)
            list[i++].Set(t);
        TransitionSearchOutput out;
        return FindTransition(list.data(), uint32_t(list.size()), {values, current, previous}, out, layout, *machine,
                              controller, output, memory, triggers, 2, source);
    }
};

TEST(StateMachineTransitionTest, TakingATransitionFillsTheMemory)
{
    Machine m;
    m.Trigger() = true;
    TransitionConstant* other = m.Transition(2, {m.Condition(kConditionIf, kFlag)});
    TransitionConstant* jump = m.Transition(1, {m.Condition(kConditionIf, kJump)});
    jump->m_HasExitTime = true;
    jump->m_ExitTime = 0.75f;
    jump->m_TransitionDuration = 0.25f;
    jump->m_TransitionOffset = 0.1f;
    jump->m_HasFixedDuration = true;
    // The first transition fails because the flag is false, and the null entry is passed over but
    // still counts as a position. The one taken therefore has index 2.
    ASSERT_TRUE(m.Find({other, nullptr, jump}, 1.8f, 1.6f, -1));
    EXPECT_TRUE(m.memory.m_InTransition);
    EXPECT_EQ(m.memory.m_NextStateIndex, 1);
    EXPECT_EQ(m.memory.m_TransitionIndex, 2);
    EXPECT_EQ(m.memory.m_TransitionSourceStateIndex, -1);
    EXPECT_TRUE(IsAnyStateTransition(m.memory));
    EXPECT_EQ(m.memory.m_TransitionType, kTransitionTypeNormal);
    EXPECT_EQ(m.memory.m_TransitionDuration, 0.25f);
    EXPECT_EQ(m.memory.m_TransitionOffset, 0.1f);
    // The exit time of the transition, not the later moment at which the search noticed it.
    EXPECT_EQ(m.memory.m_TransitionStartTime, 0.75f);
    EXPECT_TRUE(m.memory.m_ActiveGotoState);
    EXPECT_TRUE(m.memory.m_FixedTransition);
    EXPECT_EQ(m.pending.stateID, 0u);
    EXPECT_EQ(m.pending.normalizedOffset, 0.1f);
    // The frame ran past the exit point by 1.8 - 1.75 = 0.05 loops. At 2 seconds per loop, the new
    // state is owed 0.1 seconds of playing time.
    EXPECT_NEAR(m.pending.timeOffset, 0.05f * 2.0f, 1e-5f);
    EXPECT_EQ(m.output.nextEventCode, kStateEventEntered);
    EXPECT_EQ(m.triggers[1], 1);
}

TEST(StateMachineTransitionTest, SelfTransitionNeedsPermission)
{
    Machine m;
    m.Trigger() = true;
    // Destination 0 is also the current state, which makes this a self transition.
    TransitionConstant* self = m.Transition(0, {m.Condition(kConditionIf, kJump)});
    EXPECT_FALSE(m.Find({self}, 0.5f, 0.4f));
    EXPECT_FALSE(m.memory.m_InTransition);
    // A refused transition must not use up its trigger, or the permitted search below could lose
    // it.
    EXPECT_EQ(m.triggers[1], 0);
    self->m_CanTransitionToSelf = true;
    EXPECT_TRUE(m.Find({self}, 0.5f, 0.4f));
    EXPECT_EQ(m.memory.m_NextStateIndex, 0);
    // Without an exit time, the transition starts at the current time.
    EXPECT_EQ(m.memory.m_TransitionStartTime, 0.5f);
    EXPECT_EQ(m.triggers[1], 1);
    // The pending time offset stays 0 for a state of infinite duration.
    Machine still;
    // The overshoot of 0.1 multiplied by this duration would be infinite, so the conversion to
    // seconds has to be avoided.
    still.memory.m_CurrentStateDuration = std::numeric_limits<float>::infinity();
    TransitionConstant* timed = still.Transition(1, {});
    timed->m_HasExitTime = true;
    timed->m_ExitTime = 0.5f;
    EXPECT_TRUE(still.Find({timed}, 0.6f, 0.4f));
    EXPECT_EQ(still.pending.timeOffset, 0.0f);
}

TEST(StateMachineTransitionTest, SelectorsResolveDestinations)
{
    Machine m;
    ConditionConstant* flag = m.Condition(kConditionIf, kFlag);
    ConditionConstant* jump = m.Condition(kConditionIf, kJump);
    // Destinations from 30000 up name selectors by position: 30000 is the first and 30001 the
    // second. Smaller numbers are state indices.
    SelectorStateConstant* entry = m.Selector(true, 900, {{1, flag}, {30001, jump}});
    SelectorStateConstant* exit = m.Selector(false, 901, {{2, nullptr}});
    SelectorStateConstant* selectors[] = {entry, exit};
    // This machine has selectors but no states, so the destinations 2 and 7 below come back
    // without being checked against the state list.
    m.machine = CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, selectors, 2, 1, m.blob);
    m.Trigger() = true;
    // Entry fails its first test, passes the trigger to the exit node, which leads to 2.
    m.memory.m_TransitionType = kTransitionTypeNormal;
    EXPECT_EQ(ResolveSelectorDestination(*m.machine, *m.values, m.layout, 30000, m.controller, m.memory, m.triggers, 2),
              2);
    EXPECT_EQ(m.memory.m_TransitionType, kTransitionTypeNormal | kTransitionTypeEntry | kTransitionTypeExit);
    // The trigger was tested at a selector and not on the transition itself, and it is marked as
    // used all the same.
    EXPECT_EQ(m.triggers[1], 1);
    // Having no destination at all also leads to state 0.
    EXPECT_EQ(ResolveSelectorDestination(*m.machine, *m.values, m.layout, kNoDestinationState, m.controller, m.memory,
                                         m.triggers, 2),
              0);
    EXPECT_EQ(ResolveSelectorDestination(*m.machine, *m.values, m.layout, 7, m.controller, m.memory, m.triggers, 2), 7);
    // Nothing holds: state 0.
    m.Trigger() = false;
    EXPECT_EQ(ResolveSelectorDestination(*m.machine, *m.values, m.layout, 30000, m.controller, m.memory, m.triggers, 2),
              0);
    // An unknown selector: state 0.
    EXPECT_EQ(ResolveSelectorDestination(*m.machine, *m.values, m.layout, 30005, m.controller, m.memory, m.triggers, 2),
              0);
}

TEST(StateMachineTransitionTest, SelectorCycleFallsBackToStateZeroOnce)
{
    Machine m;
    // The two nodes point at each other without conditions, so following them would never end
    // without a guard.
    SelectorStateConstant* a = m.Selector(true, 900, {{30001, nullptr}});
    SelectorStateConstant* b = m.Selector(false, 901, {{30000, nullptr}});
    SelectorStateConstant* selectors[] = {a, b};
    m.machine = CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, selectors, 2, 1, m.blob);
    LogCapture log;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            ResolveSelectorDestination(*m.machine, *m.values, m.layout, 30000, m.controller, m.memory, m.triggers, 2),
            0);
    // Three calls fell back but only one message was logged, so a cycle met again on later frames
    // does not flood the log.
    EXPECT_EQ(log.Messages().size(), 1u);
}

// Records the messages of entry and exit nodes; can go away during one.
struct RecordingHost : StateMachineBehaviourHost
{
    bool valid = true;
    bool dropOnMessage = false;
    std::vector<std::pair<uint32_t, uint32_t>> messages;
    bool IsValid() const override { return valid; }
    bool HasBehaviours() const override { return true; }
    // Records the message before giving up its validity, so the message during which the host goes
    // away is still counted.
    bool SendStateMachineMessage(uint32_t fullPathID, int32_t, uint32_t mask) override
    {
        messages.push_back({fullPathID, mask});
        valid = !dropOnMessage;
        return true;
    }
};

TEST(StateMachineTransitionTest, HostHearsNodesAndMayGoAway)
{
    Machine m;
    SelectorStateConstant* entry = m.Selector(true, 900, {{30001, nullptr}});
    SelectorStateConstant* exit = m.Selector(false, 901, {{1, nullptr}});
    SelectorStateConstant* selectors[] = {entry, exit};
    m.machine = CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, selectors, 2, 1, m.blob);
    RecordingHost host;
    m.controller.host = &host;
    // Destination 30000 leads through the entry node to the exit node and from there to state 1,
    // so one search passes both nodes.
    TransitionConstant* t = m.Transition(30000, {m.Condition(kConditionIf, kFlag)});
    m.Bool() = true;
    EXPECT_TRUE(m.Find({t}, 0.5f, 0.4f));
    EXPECT_EQ(m.memory.m_NextStateIndex, 1);
    ASSERT_EQ(host.messages.size(), 2u);
    // Messages come in the order the nodes are passed: an entry node sends the enter mask and an
    // exit node the exit mask, each with its own full path id.
    EXPECT_EQ(host.messages[0], std::make_pair(900u, kStateMachineEnterMask));
    EXPECT_EQ(host.messages[1], std::make_pair(901u, kStateMachineExitMask));
    host.messages.clear();
    host.dropOnMessage = true;
    // The search above left index 0 here. Resetting it lets the last check tell an untouched
    // memory from a rewritten one.
    m.memory.m_TransitionIndex = -1;
    // The host becomes invalid during the entry node's message. The search then gives up: it
    // reports false, sends nothing for the exit node and takes no transition.
    EXPECT_FALSE(m.Find({t}, 0.5f, 0.4f));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(m.memory.m_TransitionIndex, -1);
}

TEST(StateMachineTransitionTest, LookupsByIdAndActiveTransition)
{
    Machine m;
    // An id can match a state's name, path or full path id, and the first state that matches by
    // any of them wins.
    EXPECT_EQ(FindStateIndexById(*m.machine, 301), 1);
    EXPECT_EQ(FindStateIndexById(*m.machine, 102), -1); // renamed to 201
    EXPECT_EQ(FindStateIndexById(*m.machine, 201), 1);  // state 1's path id comes first
    EXPECT_EQ(FindStateIndexById(*m.machine, 100), 0);
    EXPECT_EQ(FindStateIndexById(*m.machine, 7), -1);

    TransitionConstant* t = m.Transition(2, {});
    TransitionConstant* list[] = {t};
    StateDescription d;
    d.transitions = list;
    d.transitionCount = 1;
    StateConstant* withTransition = CreateStateConstant(d, m.blob);
    StateConstant* states[] = {withTransition};
    TransitionConstant* any[] = {t, t};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 1, 0, any, 2, nullptr, 0, 1, m.blob);
    StateMachineMemory memory;
    // The memory starts with no transition index, so there is no active transition.
    EXPECT_EQ(GetActiveTransition(*machine, memory), nullptr);
    // With no source state set, the index counts into the any-state list, which has two entries.
    memory.m_TransitionIndex = 1;
    EXPECT_EQ(GetActiveTransition(*machine, memory), t);
    // With a source state set, the same index counts into that state's own list. Index 1 is past
    // its end there and gives null instead of a wrong transition.
    memory.m_TransitionSourceStateIndex = 0;
    EXPECT_EQ(GetActiveTransition(*machine, memory), nullptr); // the state has one transition
    memory.m_TransitionIndex = 0;
    EXPECT_EQ(GetActiveTransition(*machine, memory), t);
}

TEST(StateMachineRecordsTest, StatesIndexTheirMotionSetTrees)
{
    // Counts its live allocations, which lets the end of the test show that nothing leaked.
    HeapBlobAllocator heap(kMemTest);
    BlendTreeConstant a, b;
    // One entry per motion set. The missing middle tree is not stored, so the state keeps two
    // trees and maps the sets 0, 1, 2 to the tree indices 0, -1, 1.
    BlendTreeConstant* trees[] = {&a, nullptr, &b};
    StateDescription d;
    d.blendTrees = trees;
    d.motionSetCount = 3;
    d.nameID = 5;
    d.loop = true;
    StateConstant* state = CreateStateConstant(d, heap);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->m_BlendTreeIndexCount, 3u);
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[0], 0);
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[1], -1);
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[2], 1);
    ASSERT_EQ(state->m_BlendTreeCount, 2u);
    // The state refers to the caller's trees and does not copy them, so a and b must outlive it.
    EXPECT_EQ(GetStateBlendTree(*state, 0), &a);
    EXPECT_EQ(GetStateBlendTree(*state, 1), nullptr);
    EXPECT_EQ(GetStateBlendTree(*state, 2), &b);
    // A motion set past the last one gives null, like one without a tree.
    EXPECT_EQ(GetStateBlendTree(*state, 3), nullptr);
    // The speed and the next two flags were not set in d, so these are the description's defaults.
    EXPECT_EQ(state->m_Speed, 1.0f);
    EXPECT_TRUE(state->m_IKOnFeet);
    EXPECT_TRUE(state->m_WriteDefaultValues);
    EXPECT_TRUE(state->m_Loop);
    EXPECT_EQ(state->m_NameID, 5u);

    StateConstant* states[] = {state, nullptr};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 1, nullptr, 0, nullptr, 0, 3, heap);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->m_StateCount, 2u);
    EXPECT_EQ(machine->m_StateConstantArray[0].Get(), state);
    EXPECT_TRUE(machine->m_StateConstantArray[1].IsNull());
    EXPECT_EQ(machine->m_DefaultState, 1u);
    EXPECT_EQ(machine->m_MotionSetCount, 3u);
    // Lookups pass over missing records.
    EXPECT_EQ(FindStateIndexById(*machine, 5), 0);
    EXPECT_EQ(FindStateIndexById(*machine, 6), -1);
    StateMachineMemory memory;
    memory.m_TransitionIndex = 0;
    // Source state 1 is the null record, so there is no list to index and the result must be null.
    memory.m_TransitionSourceStateIndex = 1;
    EXPECT_EQ(GetActiveTransition(*machine, memory), nullptr);
    // Destroying a machine leaves its states alone, since they were made separately. The state is
    // destroyed on its own afterwards, and a null machine is accepted and ignored.
    DestroyStateMachineConstant(machine, heap);
    DestroyStateMachineConstant(nullptr, heap);
    DestroyStateConstant(state, heap);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}
} // namespace
