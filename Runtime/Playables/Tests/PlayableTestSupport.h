/*
 * Supplies the playable tests with a probe that counts the calls it gets and a fixture that owns
 * one graph in the process-wide registry. The fixture creates the graph, helpers hand playables
 * and outputs over to it, and RunFrame imitates one frame of group 2.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"

// A script-kind playable that records what the walks do to it.
class ProbePlayable : public Playable
{
public:
    ProbePlayable() : Playable(kScriptPlayableKind) {}
    void PlayStateChangedHook(int32_t state) override { states.push_back(state); }
    void PrepareFrame(const PlayableVisit& visit) override
    {
        ++prepares;
        // The base call carries the walk on to the inputs; without it, nothing below a probe would
        // be visited.
        Playable::PrepareFrame(visit);
    }
    void ProcessFrame(const PlayableVisit& visit, ScriptingObjectPtr data) override
    {
        ++processes;
        Playable::ProcessFrame(visit, data);
    }
    std::vector<int32_t> states;
    int prepares = 0;
    int processes = 0;
};

// One graph of the process's registry, destroyed with the test.
class PlayableGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPlayableGraphRegistry(), nullptr);
        handle = registry().CreateGraphHandle();
        graph = HandleTarget<PlayableGraph>(handle);
    }
    void TearDown() override
    {
        // A test may have posted the destruction itself, which makes the handle stale at once; the
        // check avoids posting it twice.
        if (IsHandleValid(handle))
            registry().PostGraphDestroy(handle);
        registry().ProcessGraphEvents();
        // Puts back an empty record, so no deltas reach the next test.
        registry().SetFrameRecord(DspTimeRecord());
    }
    static PlayableGraphRegistry& registry() { return *GetPlayableGraphRegistry(); }

    // The graph takes ownership; the returned pointer is good only until the graph destroys the
    // playable.
    template <class T> T* Add(T* playable)
    {
        graph->AdoptPlayable(playable);
        return playable;
    }
    ProbePlayable* AddProbe() { return Add(new ProbePlayable); }
    ScriptPlayableOutput* AddScriptOutput(Playable* source)
    {
        ScriptPlayableOutput* output = new ScriptPlayableOutput(graph, 0);
        graph->AddOutput(output);
        output->SetSourcePlayable(source);
        return output;
    }
    // One frame of group 2 with the given deltas.
    void RunFrame(float scaled, float unscaled = -1.0f)
    {
        registry().UpdateTimeRecords();
        DspTimeRecord record;
        record.scaledDelta = scaled;
        // A negative value means "same as scaled", while 0 is taken as given.
        record.unscaledDelta = unscaled < 0.0f ? scaled : unscaled;
        record.audioClockDelta = scaled;
        record.timeScale = 1.0f;
        registry().SetFrameRecord(record);
        // Events come before the preparation, so a Play posted since the last frame takes effect
        // in this one.
        registry().ProcessGraphEvents();
        registry().PrepareGroup(2);
        registry().RunGroupCallbacks(2);
    }

    PlayableGraphHandle handle;
    PlayableGraph* graph = nullptr;
};
