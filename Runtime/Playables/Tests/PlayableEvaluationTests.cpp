/*
 * Steps playable graphs by whole frames or by single calls and checks what the probes recorded:
 * times, flags, reported states, and how often they were prepared and processed. Most cases wire
 * probes and script outputs into the fixture's graph, call Play, then drive it with RunFrame or
 * Evaluate; others call PrepareFrame, AdvanceTime or the registry directly. Play and Stop are
 * reported when queued events are processed, so a case that skips RunFrame calls
 * ProcessGraphEvents itself. Pool counters belong to the process-wide registry and carry over from
 * one test to the next.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Playables/Tests/PlayableTestSupport.h"

namespace
{
using PlayableEvaluationTest = PlayableGraphTest;

TEST_F(PlayableEvaluationTest, APlayableFedToTwoOutputsAdvancesOncePerFrame)
{
    ProbePlayable* shared = AddProbe();
    AddScriptOutput(shared);
    AddScriptOutput(shared);
    graph->Play();
    RunFrame(0.5f);
    RunFrame(0.5f);
    // Two frames of 0.5 give 1.0 and not 2.0: the second output's prepare walk must not advance
    // the playable again in the same frame.
    EXPECT_DOUBLE_EQ(shared->GetTime(), 1.0);
    EXPECT_EQ(shared->prepares, 2);
    // Each output's ProcessFrame walk reaches it.
    EXPECT_EQ(shared->processes, 4);
}

TEST_F(PlayableEvaluationTest, TimeUpdateModesPickTheirDelta)
{
    struct Case
    {
        int32_t mode;
        float scaled;
        float unscaled;
        // Compared as a double, so the last row expects 0.1f widened and not 0.1; the two differ
        // by about 1.5e-9, which EXPECT_DOUBLE_EQ would reject.
        double expected;
    };
    // Time scale 0: the scaled delta is 0, the unscaled one is not.
    const Case kCases[] = {{kTimeUpdateAudioClock, 0.0f, 0.25f, 0.0},
                           {kTimeUpdateGameTime, 0.0f, 0.25f, 0.0},
                           {kTimeUpdateUnscaledGameTime, 0.0f, 0.25f, 0.25},
                           {kTimeUpdateAudioClock, 0.1f, 0.25f, 0.1f}};
    for (const Case& c : kCases)
    {
        // Each row gets its own graph and destroys it at the end, so no later row's frame advances
        // a graph left over from an earlier one. The fixture's own graph is never played here.
        PlayableGraphHandle h = registry().CreateGraphHandle();
        PlayableGraph* g = HandleTarget<PlayableGraph>(h);
        ProbePlayable* p = new ProbePlayable;
        g->AdoptPlayable(p);
        ScriptPlayableOutput* output = new ScriptPlayableOutput(g, 0);
        g->AddOutput(output);
        output->SetSourcePlayable(p);
        g->SetTimeUpdateMode(c.mode);
        g->Play();
        // RunFrame writes the scaled value into the audio clock delta too, which is why the audio
        // clock rows expect 0.0 and 0.1f.
        RunFrame(c.scaled, c.unscaled);
        EXPECT_DOUBLE_EQ(p->GetTime(), c.expected) << c.mode;
        registry().PostGraphDestroy(h);
        // The queued destruction runs here and takes the playable with it, so p must be read
        // before this call.
        registry().ProcessGraphEvents();
    }
}

TEST_F(PlayableEvaluationTest, PlayThenStopInOneFrameReportsStartThenStop)
{
    ProbePlayable* p = AddProbe();
    AddScriptOutput(p);
    graph->Play();
    graph->Stop();
    registry().ProcessGraphEvents();
    // Start reported the playing state, stop the paused one, in posting order.
    ASSERT_EQ(p->states.size(), 2u);
    // Both requests were queued before the single ProcessGraphEvents call, and neither cancels the
    // other.
    EXPECT_EQ(p->states[0], kPlayablePlaying);
    EXPECT_EQ(p->states[1], kPlayablePaused);
    EXPECT_TRUE(p->HasFlag(kPlayableGraphStopReported));
    EXPECT_FALSE(p->HasFlag(kPlayableGraphStartReported));
    EXPECT_EQ(registry().GetPlayingGraphCount(), 0);
}

TEST_F(PlayableEvaluationTest, AManualGraphMovesOnlyWhenEvaluated)
{
    ProbePlayable* p = AddProbe();
    AddScriptOutput(p);
    graph->SetTimeUpdateMode(kTimeUpdateManual);
    graph->Play();
    RunFrame(0.5f);
    EXPECT_DOUBLE_EQ(p->GetTime(), 0.0);
    // The events were processed, but no group prepared the manual graph, so even its start is
    // still unreported.
    EXPECT_FALSE(p->HasFlag(kPlayableGraphStartReported));
    // Evaluate does what the frame left out: the start is reported, time moves by the argument,
    // and the outputs are processed once.
    graph->Evaluate(0.25);
    EXPECT_DOUBLE_EQ(p->GetTime(), 0.25);
    EXPECT_TRUE(p->HasFlag(kPlayableGraphStartReported));
    EXPECT_EQ(p->processes, 1);
}

TEST_F(PlayableEvaluationTest, WrapModesAndExplicitTimes)
{
    ProbePlayable* p = AddProbe();
    // Default duration and wrap mode: never done.
    p->AdvanceTime(1000.0);
    EXPECT_FALSE(p->HasFlag(kPlayableDone));
    p->SetDuration(1.0);
    // The time stands at 1000 here, and 1005 is cut back to the duration of 1.0.
    p->AdvanceTime(5.0);
    EXPECT_DOUBLE_EQ(p->GetTime(), 1.0);
    EXPECT_TRUE(p->HasFlag(kPlayableDone));
    p->SetTime(0.2);
    p->AdvanceTime(0.1);
    // The set time holds for one advance, and stays done.
    EXPECT_DOUBLE_EQ(p->GetTime(), 0.2);
    EXPECT_TRUE(p->HasFlag(kPlayableTimeDiscontinuity));
    EXPECT_TRUE(p->HasFlag(kPlayableDone));
    p->SetTimeWrapMode(1);
    p->SetDuration(0.0);
    // With a duration of 0 there is nothing to wrap into; the time must come out as 0, not as the
    // remainder of a division by zero.
    p->AdvanceTime(0.3);
    EXPECT_DOUBLE_EQ(p->GetTime(), 0.0);
    p->SetDuration(1.0);
    p->SetTime(0.5);
    // This advance uses up the explicitly set time. The next one then really adds: 0.5 + 0.75 =
    // 1.25, which wraps at 1.0 to 0.25.
    p->AdvanceTime(0.0);
    p->AdvanceTime(0.75);
    EXPECT_NEAR(p->GetTime(), 0.25, 1e-12);
}

TEST_F(PlayableEvaluationTest, AGraphWithoutOutputsWarnsOnEveryPreparation)
{
    AddProbe();
    LogCapture log;
    graph->PrepareFrame(kEvaluateFrame, 0.1);
    // Repeated without a new frame count: the warning is given per call, not once per graph or
    // frame.
    graph->PrepareFrame(kEvaluateFrame, 0.1);
    EXPECT_EQ(log.Count("PlayableGraph being evaluated with no outputs. Playables will not be updated"), 2u);
}

TEST_F(PlayableEvaluationTest, AWiringLoopEndsTheWalk)
{
    ProbePlayable* a = AddProbe();
    ProbePlayable* b = AddProbe();
    ASSERT_TRUE(graph->Connect(a, b, 0, -1));
    // Now a feeds b and b feeds a, so a walk from either would circle forever unless it stops at a
    // playable it has already met.
    ASSERT_TRUE(graph->Connect(b, a, 0, -1));
    AddScriptOutput(a);
    graph->PrepareFrame(kEvaluateGraphStart, 0.0);
    graph->Evaluate(0.1);
    EXPECT_EQ(a->prepares, 1);
    EXPECT_EQ(b->prepares, 1);
}

TEST_F(PlayableEvaluationTest, TheStructuralHashMarksChangedOutputs)
{
    ProbePlayable* root = AddProbe();
    ScriptPlayableOutput* output = AddScriptOutput(root);
    graph->PrepareFrame(kEvaluateGraphStart, 0.0);
    // Clears the mark left by building the graph, so that only the new connection can set it
    // again.
    output->SetDirty(false);
    ProbePlayable* leaf = AddProbe();
    ASSERT_TRUE(graph->Connect(leaf, root, 0, -1));
    graph->IncrementFrameCounter();
    graph->PrepareFrame(kEvaluateFrame, 0.0);
    EXPECT_TRUE(output->IsDirty());
    graph->NotifyChangedOutputs();
    EXPECT_FALSE(output->IsDirty());
    // A further frame with unchanged wiring must leave the output clean, or its listeners would be
    // told of a change each frame.
    graph->IncrementFrameCounter();
    graph->PrepareFrame(kEvaluateFrame, 0.0);
    EXPECT_FALSE(output->IsDirty());
}

// Requests posted by a playable's report during event handling: each pass
// posts one more, and after ten passes the rest waits for the next call.
class ReposterPlayable : public Playable
{
public:
    ReposterPlayable() : Playable(kScriptPlayableKind) {}
    void PlayStateChangedHook(int32_t) override
    {
        // Each report posts one opposite request until the fortieth, which posts none and so ends
        // the chain.
        if (++count < 40)
        {
            if (GetGraph()->IsPlaying())
                GetGraph()->Stop();
            else
                GetGraph()->Play();
        }
    }
    int count = 0;
};

TEST_F(PlayableEvaluationTest, RequestsPostedDuringTheLastPassStayQueued)
{
    ReposterPlayable* p = Add(new ReposterPlayable);
    AddScriptOutput(p);
    graph->Play();
    registry().ProcessGraphEvents();
    // One report per pass gives 10, and the request posted by the tenth is still queued. The
    // second call picks it up and reaches 20.
    EXPECT_EQ(p->count, 10);
    EXPECT_TRUE(registry().HasQueuedEvents());
    registry().ProcessGraphEvents();
    EXPECT_EQ(p->count, 20);
}

TEST_F(PlayableEvaluationTest, PortRecordPoolsRefillAfterRunningDry)
{
    const int createdBefore = registry().GetPortsCreated(1);
    ProbePlayable* mixer = AddProbe();
    // Five inputs take a record from pool 1.
    mixer->SetInputCount(5);
    registry().RefillPortPools();
    if (createdBefore == 0)
    {
        // One record was made for the mixer and one by the refill. The exact count holds only if
        // no earlier test used this pool, hence the condition.
        EXPECT_EQ(registry().GetPortsCreated(1), 2);
    }
    EXPECT_GE(registry().GetPortsInUse(1), 1);
}

TEST_F(PlayableEvaluationTest, ThePortRecordsOwnRefillRefillsTheRegistrysPools)
{
    const int createdBefore = registry().GetPortsCreated(2);
    ProbePlayable* mixer = AddProbe();
    // Nine inputs take a record from pool 2, so this test does not depend on the one above.
    mixer->SetInputCount(9);
    PlayablePorts::RefillPools();
    if (createdBefore == 0)
    {
        EXPECT_EQ(registry().GetPortsCreated(2), 2);
    }
    EXPECT_GE(registry().GetPortsInUse(2), 1);
}
} // namespace

namespace
{
TEST_F(PlayableEvaluationTest, AScriptOutputCanStartItsWalkBelowItsSource)
{
    ProbePlayable* source = AddProbe();
    ProbePlayable* below = AddProbe();
    ASSERT_TRUE(graph->Connect(below, source, 0, -1));
    ScriptPlayableOutput* output = AddScriptOutput(source);
    // The walk now starts at the playable feeding input 0, so the source itself is passed over.
    output->SetSourceInputPort(0);
    DynamicArray<PlayableOutput*> outputs(kMemTempAlloc);
    outputs.PushBack(output);
    ProcessScriptOutputs(outputs);
    EXPECT_EQ(source->processes, 0);
    EXPECT_EQ(below->processes, 1);
    // A port beyond the inputs walks from the source itself.
    output->SetSourceInputPort(3);
    ProcessScriptOutputs(outputs);
    EXPECT_EQ(source->processes, 1);
    // Walking from the source also reaches its input, so this count goes from 1 to 2.
    EXPECT_EQ(below->processes, 2);
}

TEST_F(PlayableEvaluationTest, SwitchingAPlayingGraphToManualStopsItsUpdates)
{
    ProbePlayable* p = AddProbe();
    AddScriptOutput(p);
    graph->Play();
    RunFrame(0.5f);
    EXPECT_EQ(registry().GetPlayingGraphCount(), 1);
    graph->SetTimeUpdateMode(kTimeUpdateManual);
    RunFrame(0.5f);
    EXPECT_EQ(registry().GetPlayingGraphCount(), 0);
    // Only the first frame counted; a second update would have given 1.0.
    EXPECT_DOUBLE_EQ(p->GetTime(), 0.5);
    // The group is fixed while the graph plays.
    graph->SetUpdateGroup(4);
    // Still 2, the group RunFrame prepares.
    EXPECT_EQ(graph->GetUpdateGroup(), 2);
}
} // namespace
