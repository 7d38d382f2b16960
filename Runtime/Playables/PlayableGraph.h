#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Playables/Playable.h"
#include "Runtime/Playables/PlayableOutput.h"

enum PlayableTimeUpdateMode : int32_t
{
    kTimeUpdateAudioClock = 0,
    kTimeUpdateGameTime = 1,
    kTimeUpdateUnscaledGameTime = 2,
    kTimeUpdateManual = 3,
};

constexpr int kPlayableUpdateGroupCount = 7;

// A graph of playables and its outputs. Created stopped; play, stop and
// destroy go through the registry's event queue.
class PlayableGraph
{
public:
    PlayableGraph();
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    PlayableGraphHandle GetHandle();
    // Makes every handle of the graph stale at once (before its destruction
    // is queued); the node goes back to its pool with ReleaseMembers.
    void StaleHandle();
    // The handle node no longer names this graph.
    bool IsHandleStale() const { return m_HandleNode != nullptr && m_HandleNode->target != this; }

    // Takes the playable into this graph's list (from any list it was in).
    void AdoptPlayable(Playable* playable);
    void AddOutput(PlayableOutput* output);
    // Releases, unlinks and frees an output.
    void DestroyOutput(PlayableOutput* output);

    bool Connect(Playable* source, Playable* destination, int sourceOutputPort, int destinationInputPort);
    void Disconnect(Playable* playable, int inputPort);
    void DisconnectAllInputs(Playable* playable);
    void DisconnectFromConsumers(Playable* playable);

    void DestroyPlayable(const PlayableHandle& handle);
    void DestroySubgraph(const PlayableHandle& handle);
    void DestroyPendingPlayables();
    // Destroys every playable and output (the graph's destruction).
    void DestroyAll();
    void ReleaseMembers();

    int GetRootPlayableCount();
    PlayableHandle GetRootPlayable(int index);
    bool IsDone() const;
    int GetOutputCountOfKind(int32_t kind) const;
    PlayableOutput* GetOutputOfKind(int32_t kind, int index) const;
    int GetOutputCount() const;

    void Play();
    void Stop();
    void SetTimeUpdateMode(int32_t mode);
    int32_t GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    void SetUpdateGroup(int32_t group);
    int32_t GetUpdateGroup() const { return m_UpdateGroup; }

    // One preparation walk from every output (see the registry's phases).
    void PrepareFrame(int32_t evaluationType, double delta);
    // A manual evaluation: prepares, runs the outputs' callbacks, destroys
    // what was marked.
    void Evaluate(double delta);
    void NotifyChangedOutputs();

    bool IsPlaying() const { return (m_Flags & kPlaying) != 0; }
    bool IsJobSafe() const { return (m_Flags & kJobSafe) != 0; }
    void ClearJobSafe() { m_Flags &= uint8_t(~kJobSafe); }
    void SetTopologyChanged() { m_Flags |= kTopologyChanged; }
    bool IsTopologyChanged() const { return (m_Flags & kTopologyChanged) != 0; }
    uint64_t GetFrameCounter() const { return m_FrameCounter; }
    void IncrementFrameCounter() { ++m_FrameCounter; }
    int GetPlayableCount() const { return m_PlayableCount; }
    double GetLastDelta() const { return m_LastDelta; }
    ListNode& Playables() { return m_Playables; }
    ListNode& Outputs() { return m_Outputs; }
    const ListNode& Outputs() const { return m_Outputs; }

    PlayableListNode m_RegistryLink; // in the registry's playing or stopped list

private:
    enum Flag : uint8_t
    {
        kPlaying = 1,
        kJobSafe = 2,
        kTopologyChanged = 4,
    };

    void UpdateRootPlayables();
    void PostEvent(int32_t kind);

    PlayableHandleNode* m_HandleNode = nullptr;
    int32_t m_TimeUpdateMode = kTimeUpdateAudioClock;
    uint64_t m_FrameCounter = 0xdeadbeef;
    int32_t m_UpdateGroup = 2;
    int m_PlayableCount = 0;
    double m_LastDelta = 0.0;
    ListNode m_Playables;
    ListNode m_Outputs;
    DynamicArray<PlayableHandle> m_RootPlayables;
    uint8_t m_Flags = kJobSafe | kTopologyChanged;
};

// The walk of a preparation or ProcessFrame pass: visits depth first,
// rewriting the frame data for each child, and answers the subtree's
// structural hash.
using PlayableVisitor = bool (*)(const PlayableVisit& visit);
uint64_t VisitPlayableTree(Playable* root, Playable* parent, PlayableFrameData& data, float rootWeight,
                           PlayableVisitor visitor);
bool PrepareFrameVisitor(const PlayableVisit& visit);
