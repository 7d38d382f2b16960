/*
 * Checks how messages about animator states reach the behaviours attached to them, at three
 * depths. The first tests cover plain functions: the method name of a message bit, and the sends
 * one layer makes for a step. The next ones send through a hand-built StateBehaviourTable, where a
 * state and layer lead to a range of indices and these to instance ids. The last ones update an
 * Animator frame by frame, with the recorder set as its playable's invoker. In the last two groups
 * RecordingInvoker takes the place of the scripts, and its list of call strings pins both the
 * content and the order of the calls.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
// Records every call as "<id>:<method>:<state or path>:<layer>"; ids in
// `refused` are not callable, ids in `failing` fail (as a throwing method).
class RecordingInvoker final : public StateMachineBehaviourInvoker
{
public:
    bool IsCallable(int32_t id) const override
    {
        for (int32_t r : refused)
            if (r == id)
                return false;
        return true;
    }
    bool Invoke(int32_t id, const StateBehaviourCall& call) override
    {
        // State machine messages carry their subject in pathID, while state messages carry it in
        // stateInfo, so the recorder has to choose by message kind.
        const int32_t subject = IsStateMachineMessage(call.message) ? call.pathID : call.stateInfo.m_FullPath;
        // The path is printed unsigned, as Name() prints it below. A path hash with its top bit
        // set would otherwise come out negative and match no expected string.
        calls.push_back(std::to_string(id) + ":" + call.methodName + ":" + std::to_string(uint32_t(subject)) + ":" +
                        std::to_string(call.layerIndex));
        // The hook runs after the call is recorded and before its result is decided. A test can
        // therefore take the sender away in the middle of a dispatch and still see the call that
        // did it.
        if (onCall)
            onCall();
        for (int32_t f : failing)
            if (f == id)
                return false;
        return true;
    }
    std::vector<std::string> calls;
    std::vector<int32_t> refused;
    std::vector<int32_t> failing;
    std::function<void()> onCall;
};

// Gives a state and layer its list of behaviour indices. The indices of all ranges share one flat
// array, and each entry stores only a start and a count. In BehaviourTableTest the first call
// stores start 0, count 5, and the second start 5, count 1.
void AddRange(StateMachineBehaviourVectorDescription& description, uint32_t state, int32_t layer,
              std::vector<uint32_t> indices)
{
    StateBehaviourRangeEntry entry;
    entry.first = StateKey{state, layer};
    // The start is the array's size before the new indices go in, so this line must stay ahead of
    // the loop that appends them.
    entry.second = StateRange{uint32_t(description.m_StateMachineBehaviourIndices.Size()), uint32_t(indices.size())};
    for (uint32_t i : indices)
        description.m_StateMachineBehaviourIndices.PushBack(i);
    auto& entries = description.m_StateMachineBehaviourRanges.entries;
    entries.PushBack(entry);
    // Keeps the entries ordered by key whatever the order of the calls. The animator fixture adds
    // path ids it reads from the built controller, so it cannot know their order in advance.
    std::sort(entries.begin(), entries.end(),
              [](const StateBehaviourRangeEntry& a, const StateBehaviourRangeEntry& b) { return a.first < b.first; });
}

TEST(StateMachineBehaviourMessageTest, EachBitNamesItsMethodAndNothingElseDoes)
{
    const std::pair<uint32_t, const char*> names[] = {
        {1, "OnStateEnter"}, {2, "OnStateExit"},          {4, "OnStateUpdate"},       {8, "OnStateMove"},
        {16, "OnStateIK"},   {32, "OnStateMachineEnter"}, {64, "OnStateMachineExit"},
    };
    for (const auto& [bit, name] : names)
        EXPECT_STREQ(GetStateMachineBehaviourMessageName(bit), name);
    // Zero, combinations of bits and the first bit above the named ones have no name. A mask must
    // be split into single bits before its method can be looked up.
    for (uint32_t other : {0u, 3u, 7u, 0x80u})
        EXPECT_EQ(GetStateMachineBehaviourMessageName(other), nullptr) << other;
}

TEST(StateMachineBehaviourMessageTest, LayerSendsFollowTheStepsMasksInOrder)
{
    // Each side's mask holds the bits it may receive: 25 is 16+8+1, 26 is 16+8+2 and 28 is 16+8+4.
    // All three share 8 and 16 and differ only in the low bit. 128 overlaps none of the step masks
    // 7, 8 and 16, so that side sends nothing.
    constexpr uint32_t kEntered = 25, kLeft = 26, kUpdating = 28, kNone = 128;
    struct Case
    {
        uint32_t mask, current, next, interrupted;
        std::vector<std::pair<int32_t, uint32_t>> sends;
    };
    // A send's bits are the step mask ANDed with the side's mask. With step 7, an updating side
    // gives 7 & 28 = 4, an entered one 7 & 25 = 1 and a left one 7 & 26 = 2; a result of 0
    // produces no send.
    const Case cases[] = {
        // Plain update of the current state.
        {7, kUpdating, kNone, kNone, {{kStateInfoCurrent, 4}}},
        // A transition in progress: the current state updates, the next enters.
        {7, kUpdating, kEntered, kNone, {{kStateInfoCurrent, 4}, {kStateInfoNext, 1}}},
        // The transition ended: the left state exits first, then the new
        // current state (the former next) gets the next side's message.
        {7, kLeft, kUpdating, kNone, {{kStateInfoExit, 2}, {kStateInfoCurrent, 4}}},
        // An interruption: the interrupted state's message comes between.
        {7, kUpdating, kEntered, kLeft, {{kStateInfoCurrent, 4}, {kStateInfoInterrupted, 2}, {kStateInfoNext, 1}}},
        // Root motion and IK reach every active side.
        {8, kUpdating, kEntered, kNone, {{kStateInfoCurrent, 8}, {kStateInfoNext, 8}}},
        {16, kLeft, kUpdating, kNone, {{kStateInfoExit, 16}, {kStateInfoCurrent, 16}}},
        {16, kNone, kNone, kNone, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::pair<int32_t, uint32_t>> sends;
        ForEachLayerBehaviourSend(c.mask, c.current, c.next, c.interrupted,
                                  [&](int32_t slot, uint32_t bits)
                                  {
                                      sends.emplace_back(slot, bits);
                                      return true;
                                  });
        EXPECT_EQ(sends, c.sends) << c.mask << " " << c.current << " " << c.next << " " << c.interrupted;
    }
    int visits = 0;
    // All three sides have something to send here, but a callback that returns false ends the walk
    // after its first visit.
    ForEachLayerBehaviourSend(7, kLeft, kUpdating, kLeft,
                              [&](int32_t, uint32_t)
                              {
                                  ++visits;
                                  return false;
                              });
    EXPECT_EQ(visits, 1);
}

class BehaviourTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // State 500 of layer 0: instances 1, 0 (null), 2, an index past the
        // instances, 3. State 500 of layer 1: instance 3 alone.
        AddRange(description, 500, 0, {0, 1, 2, 9, 3});
        AddRange(description, 500, 1, {3});
        for (int32_t id : {101, 0, 102, 103})
            instances.PushBack(id);
        // The table holds only pointers to the fixture's members, so a test can change invoker or
        // alive after SetUp and the next send sees it.
        table.description = &description;
        table.instances = &instances;
        table.invoker = &invoker;
        // The owner is an opaque pointer to the table. Here it points to the alive flag, so
        // clearing that flag plays the part of a sender that is gone.
        table.isAlive = [](const void* owner) { return *static_cast<const bool*>(owner); };
        table.owner = &alive;
    }
    // Fills both path fields with 500, because the recorder reads one or the other depending on
    // the message. The method name is left unset; the recorded strings show that the send fills it
    // in.
    StateBehaviourCall Call(uint32_t message, int32_t layer)
    {
        StateBehaviourCall call;
        call.message = message;
        call.stateInfo.m_FullPath = 500;
        call.pathID = 500;
        call.layerIndex = layer;
        return call;
    }
    StateMachineBehaviourVectorDescription description;
    DynamicArray<int32_t> instances{kMemTest};
    RecordingInvoker invoker;
    StateBehaviourTable table;
    bool alive = true;
};

TEST_F(BehaviourTableTest, TheBehavioursOfTheStateAndLayerAreCalledInTableOrder)
{
    EXPECT_TRUE(SendStateBehaviourMessage(table, 500, Call(kOnStateEnter, 0)));
    EXPECT_TRUE(SendStateBehaviourMessage(table, 500, Call(kOnStateMachineExit, 1)));
    // Of the five indices on layer 0, index 1 leads to instance id 0 and index 9 lies past the
    // four instances. Both are skipped without ending the loop, which leaves 101, 102 and 103.
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"101:OnStateEnter:500:0", "102:OnStateEnter:500:0",
                                                       "103:OnStateEnter:500:0", "103:OnStateMachineExit:500:1"}));
    invoker.calls.clear();
    // No range for the key: silence.
    EXPECT_FALSE(SendStateBehaviourMessage(table, 500, Call(kOnStateEnter, 2)));
    EXPECT_FALSE(SendStateBehaviourMessage(table, 501, Call(kOnStateEnter, 0)));
    EXPECT_TRUE(invoker.calls.empty());
}

TEST_F(BehaviourTableTest, AFailingOrRefusedBehaviourDoesNotStopTheOthers)
{
    invoker.failing = {101, 103};
    invoker.refused = {102};
    // The result is false because no call succeeded: 101 and 103 fail and 102 is refused. 103 is
    // still reached after both, and a refused behaviour leaves no entry in the record.
    EXPECT_FALSE(SendStateBehaviourMessage(table, 500, Call(kOnStateUpdate, 0)));
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"101:OnStateUpdate:500:0", "103:OnStateUpdate:500:0"}));
    invoker.failing = {101};
    // 102 is still refused and 101 still fails, but 103 now succeeds, and that is enough for a
    // true result.
    EXPECT_TRUE(SendStateBehaviourMessage(table, 500, Call(kOnStateUpdate, 0)));
}

TEST_F(BehaviourTableTest, ASenderThatGoesAwayStopsTheLoop)
{
    invoker.onCall = [&] { alive = false; };
    // The call that made the owner disappear did succeed, so the send reports true even though 102
    // and 103 were never reached.
    EXPECT_TRUE(SendStateBehaviourMessage(table, 500, Call(kOnStateExit, 0)));
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"101:OnStateExit:500:0"}));
    invoker.calls.clear();
    // With the owner gone before the send starts, not even the first behaviour is called.
    EXPECT_FALSE(SendStateBehaviourMessage(table, 500, Call(kOnStateExit, 0)));
    EXPECT_TRUE(invoker.calls.empty());
}

TEST_F(BehaviourTableTest, AValueThatNamesNoMessageWarnsForEachCallableBehaviour)
{
    LogCapture log;
    // Layer 1 has a single behaviour, so one send gives exactly one warning. The warning prints
    // the value in hexadecimal: 0x80 appears as 80, and enter plus exit, 1 | 2, as 3.
    EXPECT_FALSE(SendStateBehaviourMessage(table, 500, Call(0x80, 1)));
    EXPECT_FALSE(SendStateBehaviourMessage(table, 500, Call(kOnStateEnter | kOnStateExit, 1)));
    EXPECT_TRUE(invoker.calls.empty());
    EXPECT_EQ(log.Count("Unknow Message ID: 80"), 1u);
    EXPECT_EQ(log.Count("Unknow Message ID: 3"), 1u);
}

// An Animator on a cube runs Idle -> Run on the trigger "Go"; a behaviour
// stands on each state (references that resolve to no object, which the
// playable keeps as they are and the recorder receives).
class AnimatorBehaviourTest : public ::testing::Test
{
protected:
    static constexpr int32_t kIdleBehaviour = 0x7ff10001;
    static constexpr int32_t kRunBehaviour = 0x7ff10002;

    void SetUp() override
    {
        for (const char* name : {"Idle", "Run"})
        {
            AnimationClip* clip = Object::Produce<AnimationClip>();
            clip->SetName(name);
            m_Clips.push_back(clip);
        }
        ComposedController description;
        description.name = "Walker";
        description.parameters = {{"Go", 9}};
        ComposedControllerLayer layer;
        // Each state's number is an index into description.clips, so m_Clips must keep the order
        // Idle, Run. The transition's from and to are likewise indices into this list of states.
        layer.states = {{"Idle", 0}, {"Run", 1}};
        ComposedControllerTransition go;
        go.from = 0;
        go.to = 1;
        go.conditions = {{"Go", 1}};
        layer.transitions = {go};
        description.layers = {layer};
        description.clips = m_Clips;
        m_Controller = BuildAnimatorController(description);
        ASSERT_NE(m_Controller, nullptr);
        const StateMachineConstant& machine = *m_Controller->GetControllerConstant()->m_StateMachineArray[0];
        // The ranges are keyed by full path ids, which exist only once the controller is built, so
        // the behaviours are added afterwards.
        m_IdlePath = machine.m_StateConstantArray[0]->m_FullPathID;
        m_RunPath = machine.m_StateConstantArray[1]->m_FullPathID;
        AddRange(m_Controller->GetBehaviourDescriptionForEdit(), m_IdlePath, 0, {0});
        AddRange(m_Controller->GetBehaviourDescriptionForEdit(), m_RunPath, 0, {1});
        // The order of these two lines matters: range index 0 belongs to Idle and 1 to Run, so
        // swapping them would send each state's messages to the other's behaviour.
        m_Controller->GetBehavioursForEdit().PushBack(PPtr<MonoBehaviour>::FromInstanceID(kIdleBehaviour));
        m_Controller->GetBehavioursForEdit().PushBack(PPtr<MonoBehaviour>::FromInstanceID(kRunBehaviour));
        m_Controller->OnCreatedOrLoaded(kAwakeModeDefault);

        m_Cube = Object::Produce<GameObject>();
        m_Cube->Reset();
        m_Cube->SetName("Cube");
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        m_Cube->AttachComponent(*transform);
        m_Animator = Object::Produce<Animator>();
        m_Cube->AttachComponent(*m_Animator);
        m_Cube->Activate();
        m_Animator->OnCreatedOrLoaded(kAwakeModeDefault);
        m_Animator->SetRuntimeAnimatorController(m_Controller);
        // The playable is used on the next line, so a missing one must end SetUp here.
        ASSERT_NE(m_Animator->GetOwnControllerPlayable(), nullptr);
        // Set before any Update, because the first one already sends Idle's OnStateEnter.
        m_Animator->GetOwnControllerPlayable()->SetBehaviourInvoker(&m_Invoker);
    }
    // Runs even when an ASSERT ended SetUp early, hence the null checks. Users go before what they
    // use: the cube with its Animator first, then the registry's graph events, then the controller
    // and finally the clips it was built from.
    void TearDown() override
    {
        if (m_Cube != nullptr)
            DestroyObjectHierarchy(*m_Cube);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        if (m_Controller != nullptr)
            DestroyObjectInstance(m_Controller);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectInstance(clip);
    }
    // Builds the string RecordingInvoker would store for a call on layer 0, the only layer of this
    // controller. The two formats must change together.
    std::string Name(int32_t id, const char* method, uint32_t path)
    {
        return std::to_string(id) + ":" + method + ":" + std::to_string(path) + ":0";
    }

    std::vector<AnimationClip*> m_Clips;
    AnimatorController* m_Controller = nullptr;
    GameObject* m_Cube = nullptr;
    Animator* m_Animator = nullptr;
    RecordingInvoker m_Invoker;
    uint32_t m_IdlePath = 0, m_RunPath = 0;
};

TEST_F(AnimatorBehaviourTest, EnterUpdateAndExitFollowTheStatesAroundATriggeredTransition)
{
    // A playable whose controller carries behaviours must stay off the jobs.
    EXPECT_FALSE(m_Animator->GetOwnControllerPlayable()->CanRunInJob());
    m_Animator->Update(0.1f);
    EXPECT_TRUE(m_Animator->HasBehaviours());
    m_Animator->Update(0.1f);
    // Each frame's enter, exit and update messages come before its move
    // messages, which the root-motion step sends.
    EXPECT_EQ(m_Invoker.calls, (std::vector<std::string>{Name(kIdleBehaviour, "OnStateEnter", m_IdlePath),
                                                         Name(kIdleBehaviour, "OnStateMove", m_IdlePath),
                                                         Name(kIdleBehaviour, "OnStateUpdate", m_IdlePath),
                                                         Name(kIdleBehaviour, "OnStateMove", m_IdlePath)}));
    m_Invoker.calls.clear();
    AnimatorControllerPlayable& playable = *m_Animator->GetOwnControllerPlayable();
    // Parameters are addressed by the CRC32 of their name.
    ASSERT_EQ(playable.SetTrigger(ComputeCRC32OfString("Go")), kParameterDone);
    m_Animator->Update(0.1f);
    m_Animator->Update(0.1f);
    // The state left in a frame still moves in that frame, before the entered one.
    EXPECT_EQ(m_Invoker.calls,
              (std::vector<std::string>{
                  Name(kIdleBehaviour, "OnStateExit", m_IdlePath), Name(kRunBehaviour, "OnStateEnter", m_RunPath),
                  Name(kIdleBehaviour, "OnStateMove", m_IdlePath), Name(kRunBehaviour, "OnStateMove", m_RunPath),
                  Name(kRunBehaviour, "OnStateUpdate", m_RunPath), Name(kRunBehaviour, "OnStateMove", m_RunPath)}));
}

TEST_F(AnimatorBehaviourTest, ABehaviourThatDeactivatesItsObjectEndsTheDispatch)
{
    // This frame uses up Idle's enter and move messages, so that the hook set below first fires on
    // the transition's exit message.
    m_Animator->Update(0.1f);
    m_Invoker.calls.clear();
    ASSERT_EQ(m_Animator->GetOwnControllerPlayable()->SetTrigger(ComputeCRC32OfString("Go")), kParameterDone);
    // The transition's frame would send Idle's exit, then Run's enter.
    m_Invoker.onCall = [&] { m_Cube->Deactivate(kNormalDeactivate); };
    m_Animator->Update(0.1f);
    // Neither Run's enter nor the move messages of that frame follow once the object is inactive.
    EXPECT_EQ(m_Invoker.calls, (std::vector<std::string>{Name(kIdleBehaviour, "OnStateExit", m_IdlePath)}));
}
} // namespace
