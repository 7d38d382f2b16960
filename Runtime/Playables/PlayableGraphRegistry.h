#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableHandle.h"

// The time a preparation hands its graphs, per record: the frame's or the
// fixed step's. No audio clock feeds it, so the audio-clock delta is the
// scaled delta.
struct DspTimeRecord
{
    float timeScale = 1.0f;
    float scaledDelta = 0.0f;
    float unscaledDelta = 0.0f;
    double audioClockDelta = 0.0;
};

// The delta a graph of the mode takes from the record.
double PickGraphDelta(const DspTimeRecord& record, int32_t timeUpdateMode);

enum PlayableGraphEventKind : int32_t
{
    kGraphEventPlay = 0,
    kGraphEventStop = 1,
    kGraphEventDestroy = 2,
};

// The six managed callbacks of a script playable class, in table order.
enum ScriptPlayableCallback : int
{
    kScriptPrepareFrame = 0,
    kScriptProcessFrame,
    kScriptOnDestroy,
    kScriptOnPlayStateChanged,
    kScriptOnGraphStart,
    kScriptOnGraphStop,
    kScriptCallbackCount
};

typedef struct _MonoMethod MonoMethod;
struct ScriptCallbackEntry
{
    MonoMethod* methods[kScriptCallbackCount] = {};
};

// The process's playable graphs: the handle and port pools, the event queue,
// the playing and stopped lists, the update groups and the script callback
// table. Everything but the pools and the queue is main-thread only.
class PlayableGraphRegistry
{
public:
    PlayableGraphRegistry();
    ~PlayableGraphRegistry();
    PlayableGraphRegistry(const PlayableGraphRegistry&) = delete;
    PlayableGraphRegistry& operator=(const PlayableGraphRegistry&) = delete;

    PlayableHandlePool& PlayablePool() { return m_PlayablePool; }
    PlayableHandlePool& GraphPool() { return m_GraphPool; }
    PlayableHandlePool& OutputPool() { return m_OutputPool; }

    // Port records per size class, with their in-use and created counts.
    PlayablePorts* AcquirePorts(int sizeClass);
    void ReleasePorts(PlayablePorts* ports);
    void RefillPortPools();
    int GetPortsInUse(int sizeClass) const { return m_PortsInUse[sizeClass].load(); }
    int GetPortsCreated(int sizeClass) const { return m_PortsCreated[sizeClass].load(); }

    // A new graph in the stopped list.
    PlayableGraphHandle CreateGraphHandle();
    // Stales the graph's handle at once and queues its destruction.
    void PostGraphDestroy(const PlayableGraphHandle& handle);
    // Queues an event for a graph whose handle is valid.
    void PostGraphEvent(PlayableGraph* graph, int32_t kind);
    void ProcessGraphEvents();
    void RebuildUpdateGroups();
    void PrepareGroup(int group);
    void RunGroupCallbacks(int group);
    void UpdateTimeRecords();
    void UpdateFixedTimeRecord();
    void DestroyPendingInAllGraphs();
    // Drops the script callback table (before the script domain goes).
    void DrainAndClearCallbackTable();

    int16_t ResolveScriptCallbacks(ScriptingClassPtr klass);
    // The entry of a reference; null for a stale or unknown one.
    const ScriptCallbackEntry* GetCallbackEntry(int16_t reference) const;

    void SetFrameRecord(const DspTimeRecord& record) { m_FrameRecord = record; }
    int GetPlayingGraphCount() const;
    // Events still queued (left for the next phase after ten passes).
    bool HasQueuedEvents() const { return !m_EventQueue->IsEmpty(); }

private:
    struct GroupEntry
    {
        DspTimeRecord record;
        PlayableGraph* graph;
    };
    struct GroupCallback
    {
        PlayableEvaluationCallback callback;
        DynamicArray<PlayableOutput*> outputs;
    };
    struct UpdateGroup
    {
        DynamicArray<GroupEntry> jobEntries{kMemDirector};
        DynamicArray<GroupEntry> mainEntries{kMemDirector};
        DynamicArray<GroupCallback*> callbacks{kMemDirector};
        void Clear();
    };
    static void PrepareJobEntry(void* userData, unsigned index);

    PlayableHandlePool m_PlayablePool;
    PlayableHandlePool m_GraphPool;
    PlayableHandlePool m_OutputPool;
    LockFreeStack* m_PortPools[PlayablePorts::kClassCount];
    std::atomic<int> m_PortsInUse[PlayablePorts::kClassCount];
    std::atomic<int> m_PortsCreated[PlayablePorts::kClassCount];
    std::atomic<bool> m_PortPoolRanDry{false};
    LockFreeStack* m_EventQueue;
    ListNode m_Playing;
    ListNode m_Stopped;
    UpdateGroup m_Groups[kPlayableUpdateGroupCount];
    DspTimeRecord m_FrameRecord;
    DspTimeRecord m_FixedRecord;
    DynamicArray<ScriptCallbackEntry> m_CallbackTable{kMemDirector};
    std::map<ScriptingClassPtr, int16_t> m_CallbackMap;
    int m_CallbackGeneration = 0;
};

// The process's registry (created by the area's start-up); null before.
PlayableGraphRegistry* GetPlayableGraphRegistry();
// Makes the registry (128 playable handle nodes prefilled) unless there is one.
void CreatePlayableGraphRegistry();
void DestroyPlayableGraphRegistry();
// Fills the ten player-loop slots.
void InstallPlayablePlayerLoopPhases();
