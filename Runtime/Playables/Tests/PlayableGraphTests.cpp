/*
 * Checks the structure of a playable graph: handles, connections between ports, destruction, roots
 * and the kinds an output accepts. A connection is recorded at both ends, the source's output and
 * the consumer's input, so most cases change one end and then look at the other. Destroying takes
 * a request and a later call that carries it out, DestroyPendingPlayables for playables and
 * ProcessGraphEvents for graphs. The last two tests cover the registry's clean-up at shut-down and
 * the installed loop phases.
 */
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Playables/Tests/PlayableTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
using PlayableWiringTest = PlayableGraphTest;

TEST_F(PlayableWiringTest, HandlesGoStaleWhenTheirItemGoes)
{
    ProbePlayable* playable = AddProbe();
    // Copied out beforehand, since the playable itself can't be asked once it is destroyed.
    const PlayableHandle kept = playable->GetHandle();
    EXPECT_TRUE(IsHandleValid(kept));
    graph->DestroyPlayable(kept);
    graph->DestroyPendingPlayables();
    EXPECT_FALSE(IsHandleValid(kept));
    EXPECT_EQ(graph->GetPlayableCount(), 0);

    // The graph's handle is stale at once, before the queued destruction runs.
    registry().PostGraphDestroy(handle);
    EXPECT_FALSE(IsHandleValid(handle));
    EXPECT_TRUE(registry().HasQueuedEvents());
    registry().ProcessGraphEvents();
    EXPECT_FALSE(registry().HasQueuedEvents());
    EXPECT_FALSE(IsHandleValid(PlayableHandle()));
}

TEST_F(PlayableWiringTest, ConnectingATakenOutputLogsAndChangesNothing)
{
    ProbePlayable* source = AddProbe();
    ProbePlayable* first = AddProbe();
    ProbePlayable* second = AddProbe();
    ASSERT_TRUE(graph->Connect(source, first, 0, -1));
    LogCapture log;
    EXPECT_FALSE(graph->Connect(source, second, 0, -1));
    EXPECT_EQ(log.Count("Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                        "Disconnect it first"),
              1u);
    // Input -1 would have appended a port; the refusal must come before that, so the count stays
    // 0.
    EXPECT_EQ(second->GetInputCount(), 0);
    EXPECT_EQ(source->GetOutput(0), first);
    EXPECT_EQ(first->GetInput(0), source);
}

TEST_F(PlayableWiringTest, PortsAndWeights)
{
    ProbePlayable* source = AddProbe();
    ProbePlayable* mixer = AddProbe();
    ASSERT_TRUE(graph->Connect(source, mixer, -1, -1));
    ASSERT_EQ(mixer->GetInputCount(), 1);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(0), 1.0f);
    mixer->SetInputWeight(0, -0.5f);
    // A negative weight is ignored, neither stored nor clamped to 0, so the 1.0 given by Connect
    // remains.
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(0), 1.0f);
    mixer->SetInputWeight(0, 0.25f);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(0), 0.25f);
    // Since negative weights are never stored, -1 can't be mistaken for a real port's weight.
    for (int missing : {-1, 1, 7})
        EXPECT_FLOAT_EQ(mixer->GetInputWeight(missing), -1.0f) << missing;
    mixer->SetInputCount(3);
    // Ports added through the count start empty with weight 0, unlike a port appended by Connect,
    // which starts at 1.
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(2), 0.0f);
    EXPECT_EQ(mixer->GetInput(2), nullptr);
    // Ports below -1 and beyond the count are refused.
    EXPECT_FALSE(mixer->ConnectInput(source, -2));
    // With three inputs, 0 to 2 exist, so 3 is the first refused; only -1 appends.
    EXPECT_FALSE(mixer->ConnectInput(source, 3));
}

TEST_F(PlayableWiringTest, AppendingBeyondTheFirstSizeClassKeepsEveryPort)
{
    ProbePlayable* mixer = AddProbe();
    std::vector<ProbePlayable*> sources;
    // Seventy appends outgrow the smaller port records several times, and each move to a larger
    // one must keep the earlier entries in order.
    for (int i = 0; i < 70; ++i)
    {
        sources.push_back(AddProbe());
        ASSERT_TRUE(graph->Connect(sources.back(), mixer, 0, -1)) << i;
    }
    ASSERT_EQ(mixer->GetInputCount(), 70);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(mixer->GetInput(i), sources[size_t(i)]) << i;
}

TEST_F(PlayableWiringTest, AFailedConnectionFreesTheSourcePort)
{
    ProbePlayable* source = AddProbe();
    ProbePlayable* destination = AddProbe();
    // No input 5 exists: the connection fails and the source keeps no pointer.
    EXPECT_FALSE(graph->Connect(source, destination, 0, 5));
    // If the source still held its pointer, the retry below would be refused as already connected.
    EXPECT_EQ(source->GetOutput(0), nullptr);
    EXPECT_TRUE(graph->Connect(source, destination, 0, -1));
}

TEST_F(PlayableWiringTest, DisconnectClearsThePortThatFedTheConsumer)
{
    ProbePlayable* source = AddProbe();
    ProbePlayable* a = AddProbe();
    ProbePlayable* b = AddProbe();
    source->SetOutputCount(2);
    ASSERT_TRUE(graph->Connect(source, a, 0, -1));
    ASSERT_TRUE(graph->Connect(source, b, 1, -1));
    // The call names only the consumer and its input, so the source's port has to be found by
    // which one points at b: port 1, not port 0.
    graph->Disconnect(b, 0);
    EXPECT_EQ(source->GetOutput(0), a);
    EXPECT_EQ(source->GetOutput(1), nullptr);
    EXPECT_EQ(b->GetInput(0), nullptr);
    // Disconnecting empties the port but keeps it, weight included.
    EXPECT_FLOAT_EQ(b->GetInputWeight(0), 1.0f);
    LogCapture log;
    graph->Disconnect(b, 4);
    EXPECT_EQ(log.Count("Attempt to disconnect invalid input (4)"), 1u);
}

TEST_F(PlayableWiringTest, DestroyingEitherSideAfterADisconnectIsClean)
{
    for (bool destroySource : {true, false})
    {
        ProbePlayable* source = AddProbe();
        ProbePlayable* a = AddProbe();
        ProbePlayable* b = AddProbe();
        source->SetOutputCount(2);
        ASSERT_TRUE(graph->Connect(source, a, 0, -1));
        ASSERT_TRUE(graph->Connect(source, b, 1, -1));
        graph->Disconnect(b, 0);
        // The cast gives both branches of the conditional the common type Playable*.
        graph->DestroyPlayable((destroySource ? static_cast<Playable*>(source) : b)->GetHandle());
        graph->DestroyPendingPlayables();
        // Whatever is left points only at live playables.
        if (destroySource)
            EXPECT_EQ(a->GetInput(0), nullptr);
        else
            EXPECT_EQ(source->GetOutput(1), nullptr);
        // Both rounds share the fixture's graph, so the second must start from an empty one.
        graph->DestroyAll();
        EXPECT_EQ(graph->GetPlayableCount(), 0);
    }
}

TEST_F(PlayableWiringTest, DroppedPortsForgetTheirOtherEnd)
{
    ProbePlayable* source = AddProbe();
    ProbePlayable* consumer = AddProbe();
    ASSERT_TRUE(graph->Connect(source, consumer, 0, -1));
    // Dropping the input must also free the source's output 0, or the next Connect would be
    // refused as taken.
    consumer->SetInputCount(0);
    EXPECT_EQ(source->GetOutput(0), nullptr);
    ASSERT_TRUE(graph->Connect(source, consumer, 0, -1));
    source->SetOutputCount(0);
    EXPECT_EQ(consumer->GetInput(0), nullptr);
    // Destroying either now touches nothing freed.
    graph->DestroyPlayable(source->GetHandle());
    graph->DestroyPendingPlayables();
    EXPECT_EQ(graph->GetPlayableCount(), 1);
}

TEST_F(PlayableWiringTest, DestroySubgraphTakesEverythingBelowAndClearsOutputs)
{
    ProbePlayable* root = AddProbe();
    ProbePlayable* mid = AddProbe();
    ProbePlayable* leaf = AddProbe();
    ProbePlayable* other = AddProbe();
    leaf->SetOutputCount(2);
    ASSERT_TRUE(graph->Connect(mid, root, 0, -1));
    ASSERT_TRUE(graph->Connect(leaf, mid, 0, -1));
    // The leaf feeds two consumers, only one of them under root.
    ASSERT_TRUE(graph->Connect(leaf, other, 1, -1));
    ScriptPlayableOutput* output = AddScriptOutput(mid);
    graph->DestroySubgraph(root->GetHandle());
    graph->DestroyPendingPlayables();
    // Root, mid and leaf go. The survivor is other: destruction follows inputs downwards, not the
    // leaf's second output upwards.
    EXPECT_EQ(graph->GetPlayableCount(), 1);
    EXPECT_EQ(other->GetInput(0), nullptr);
    // The output played mid, not root, and still has to lose its source.
    EXPECT_EQ(output->GetSourceHandle().node, nullptr);
}

TEST_F(PlayableWiringTest, RootsAndDoneness)
{
    // An empty graph with no outputs does not count as done.
    EXPECT_FALSE(graph->IsDone());
    ProbePlayable* root = AddProbe();
    ProbePlayable* leaf = AddProbe();
    ASSERT_TRUE(graph->Connect(leaf, root, 0, -1));
    // The leaf feeds root and so is no root itself. Indexes outside 0 to 0 give an empty handle.
    EXPECT_EQ(graph->GetRootPlayableCount(), 1);
    EXPECT_TRUE(graph->GetRootPlayable(0) == root->GetHandle());
    EXPECT_EQ(graph->GetRootPlayable(1).node, nullptr);
    EXPECT_EQ(graph->GetRootPlayable(-1).node, nullptr);
    AddScriptOutput(root);
    EXPECT_FALSE(graph->IsDone());
    // Only the playable the output plays is marked; the leaf is not, and the graph is done all the
    // same.
    root->SetFlag(kPlayableDone, true);
    EXPECT_TRUE(graph->IsDone());
}

TEST_F(PlayableWiringTest, OutputsRefusePlayablesOfAnotherKind)
{
    class AnimationKind : public Playable
    {
    public:
        AnimationKind() : Playable(kAnimationPlayableKind) {}
    };
    ScriptPlayableOutput* output = AddScriptOutput(nullptr);
    // The graph adopted the playable first, so the refusal leaves it owned and not leaked.
    EXPECT_FALSE(output->SetSourcePlayable(Add(new AnimationKind)));
    EXPECT_TRUE(output->SetSourcePlayable(AddProbe()));
    // Null is accepted and leaves the output without a source.
    EXPECT_TRUE(output->SetSourcePlayable(nullptr));
    EXPECT_EQ(graph->GetOutputCountOfKind(kScriptOutputKind), 1);
    EXPECT_EQ(graph->GetOutputOfKind(kScriptOutputKind, 0), output);
    EXPECT_EQ(graph->GetOutputOfKind(kScriptOutputKind, 1), nullptr);
}

// The engine's shut-down runs the modules' clean-up list: a graph posted for
// destruction in the last frame, and one still playing, go with the registry
// instead of staying reachable at exit.
struct CountedPlayable final : Playable
{
    CountedPlayable() : Playable(kScriptPlayableKind) {}
    ~CountedPlayable() override { ++destroyed; }
    static inline int destroyed = 0;
};

TEST(PlayableShutdownDeathTest, TheCleanUpListDestroysTheRegistryWithItsGraphs)
{
    // The clean-up destroys the registry that the other tests rely on, so it runs in the child
    // process of a death test. The child reports through its exit code: 0 only if the registry is
    // gone and both playables were destroyed. _exit ends it at once, without exit handlers or
    // static destructors.
    EXPECT_EXIT(
        {
            PlayableGraphRegistry& registry = *GetPlayableGraphRegistry();
            const PlayableGraphHandle posted = registry.CreateGraphHandle();
            const PlayableGraphHandle alive = registry.CreateGraphHandle();
            HandleTarget<PlayableGraph>(posted)->AdoptPlayable(new CountedPlayable);
            HandleTarget<PlayableGraph>(alive)->AdoptPlayable(new CountedPlayable);
            registry.PostGraphDestroy(posted);
            GetModuleCallbacks().cleanup.Invoke();
            _exit(GetPlayableGraphRegistry() == nullptr && CountedPlayable::destroyed == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PlayablePlayerLoop, TheTenPhasesAreInstalled)
{
    int owned = 0;
    for (const PlayerLoopSlotRow& row : kPlayerLoopPhaseRows)
    {
        if (strcmp(row.owner, "Playables") != 0)
            continue;
        ++owned;
        EXPECT_NE(GetPlayerLoopPhase(static_cast<PlayerLoopPhase>(row.number)), nullptr) << row.name;
    }
    // Without this count the loop would also pass if the rows had lost their owner name and
    // nothing was checked.
    EXPECT_EQ(owned, 10);
}
} // namespace
