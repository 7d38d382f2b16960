/*
 * Keeps every graph in a playing or a stopped list and drives the playing ones from player-loop
 * phases. Play, stop and destroy requests go into a lock-free queue, and ProcessGraphEvents
 * applies them and then rebuilds the update groups. A group phase drains that queue, prepares the
 * group's graphs with the latest time record, then runs the callbacks their outputs asked for. The
 * time-record phases fill the deltas that the group phases read, so they need to come first. Pools
 * of port records and a table of script callbacks live in the same registry.
 */
#include "Runtime/Playables/PlayableGraphRegistry.h"

#include <new>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
PlayableGraphRegistry* s_Registry = nullptr;

// One queued play, stop or destroy request.
struct GraphEvent : LockFreeNode
{
    // A raw pointer rather than a handle, because a destroy event is queued after the graph's
    // handle has gone stale.
    PlayableGraph* graph;
    int32_t kind;
};

// Bounds the work of one ProcessGraphEvents call when callbacks keep posting new events.
constexpr int kMaxEventPasses = 10;
constexpr int kPrefilledPlayableNodes = 128;

// Valid only for a graph's m_RegistryLink. The list sentinel belongs to no graph, so loops compare
// against it before calling this.
PlayableGraph* GraphFromLink(ListNode* link)
{
    return static_cast<PlayableGraph*>(static_cast<PlayableListNode*>(link)->owner);
}
} // namespace

// Manual mode falls to the default and gets 0.0, so a group's frame preparation passes such a
// graph no time. Its delta comes from the caller of PlayableGraph::Evaluate instead.
double PickGraphDelta(const DspTimeRecord& record, int32_t timeUpdateMode)
{
    switch (timeUpdateMode)
    {
    case kTimeUpdateAudioClock:
        return record.audioClockDelta;
    case kTimeUpdateGameTime:
        return record.scaledDelta;
    case kTimeUpdateUnscaledGameTime:
        return record.unscaledDelta;
    default:
        return 0.0;
    }
}

// The entries only borrow their graphs, but the group owns its GroupCallback objects, so these are
// deleted before the array is emptied.
void PlayableGraphRegistry::UpdateGroup::Clear()
{
    jobEntries.Resize(0);
    mainEntries.Resize(0);
    for (GroupCallback* entry : callbacks)
        delete entry;
    callbacks.Resize(0);
}

PlayableGraphRegistry::PlayableGraphRegistry() : m_EventQueue(LockFreeStack::Create())
{
    for (int k = 0; k < PlayablePorts::kClassCount; ++k)
    {
        m_PortPools[k] = LockFreeStack::Create();
        m_PortsInUse[k] = 0;
        m_PortsCreated[k] = 0;
    }
    // An empty list is a sentinel linked to itself, which is what the loops here test for. Both
    // must be set up before the first graph is inserted.
    m_Playing.InitSentinel();
    m_Stopped.InitSentinel();
    m_PlayablePool.Prefill(kPrefilledPlayableNodes);
}

PlayableGraphRegistry::~PlayableGraphRegistry()
{
    // Queued destructions run; every graph still alive goes with the registry.
    ProcessGraphEvents();
    // Events still queued once the pass limit is reached are freed without being run. Their graphs
    // are still in one of the two lists and are deleted next.
    while (LockFreeNode* node = m_EventQueue->Pop())
        LabelFree(node, kMemTempJobAlloc);
    // Rereads list->next each time, so deleting a graph has to take its link out of the list for
    // the loop to end.
    for (ListNode* list : {&m_Playing, &m_Stopped})
        while (list->next != list)
            delete GraphFromLink(list->next);
    for (UpdateGroup& group : m_Groups)
        group.Clear();
    for (int k = 0; k < PlayablePorts::kClassCount; ++k)
    {
        // The pools are emptied after the graphs are gone, so port records returned during their
        // destruction are freed here too.
        while (LockFreeNode* node = m_PortPools[k]->Pop())
            delete static_cast<PlayablePorts*>(node);
        LockFreeStack::Destroy(m_PortPools[k]);
    }
    LockFreeStack::Destroy(m_EventQueue);
}

// --- port records -------------------------------------------------------------

PlayablePorts* PlayableGraphRegistry::AcquirePorts(int sizeClass)
{
    PlayablePorts* ports = static_cast<PlayablePorts*>(m_PortPools[sizeClass]->Pop());
    if (ports == nullptr)
    {
        ports = new PlayablePorts;
        ports->sizeClass = sizeClass;
        ports->inputs.SetLabel(kMemDirector);
        ports->outputs.SetLabel(kMemDirector);
        // Capacity doubles with each size class: class 0 reserves 4 ports, class 1 reserves 8 and
        // class 2 reserves 16.
        ports->inputs.Reserve(size_t(4) << sizeClass);
        ports->outputs.Reserve(size_t(4) << sizeClass);
        ++m_PortsCreated[sizeClass];
        // Asks the next RefillPortPools call to top up, so that later acquisitions can pop a
        // record instead of allocating one.
        m_PortPoolRanDry = true;
    }
    ports->inputs.Resize(0);
    ports->outputs.Resize(0);
    ++m_PortsInUse[sizeClass];
    return ports;
}

void PlayableGraphRegistry::ReleasePorts(PlayablePorts* ports)
{
    if (ports == nullptr)
        return;
    ports->inputs.Resize(0);
    ports->outputs.Resize(0);
    --m_PortsInUse[ports->sizeClass];
    // The push comes last because from then on another AcquirePorts call can take the record.
    m_PortPools[ports->sizeClass]->Push(ports);
}

void PlayableGraphRegistry::RefillPortPools()
{
    // Reads and clears the flag in one step. A pool that runs dry during the refill sets it again
    // and is handled by the next call.
    if (!m_PortPoolRanDry.exchange(false))
        return;
    for (int k = 0; k < PlayablePorts::kClassCount; ++k)
    {
        const int created = m_PortsCreated[k];
        // Only a class that is empty now and has been used before is refilled.
        if (!m_PortPools[k]->IsEmpty() || created <= 0)
            continue;
        for (int i = 0; i < created; ++i)
        {
            PlayablePorts* ports = new PlayablePorts;
            ports->sizeClass = k;
            ports->inputs.SetLabel(kMemDirector);
            ports->outputs.SetLabel(kMemDirector);
            ports->inputs.Reserve(size_t(4) << k);
            ports->outputs.Reserve(size_t(4) << k);
            m_PortPools[k]->Push(ports);
        }
        // Each refill doubles the class's total: with 3 records created so far, 3 more are pushed
        // and the count becomes 6.
        m_PortsCreated[k] += created;
    }
}

// --- graphs and events --------------------------------------------------------

PlayableGraphHandle PlayableGraphRegistry::CreateGraphHandle()
{
    PlayableGraph* graph = new PlayableGraph;
    // A graph in the stopped list belongs to no update group. It gets prepared by the group phases
    // only after a play event has moved it.
    graph->m_RegistryLink.InsertBefore(m_Stopped);
    return graph->GetHandle();
}

void PlayableGraphRegistry::PostGraphDestroy(const PlayableGraphHandle& handle)
{
    PlayableGraph* graph = HandleTarget<PlayableGraph>(handle);
    if (graph == nullptr)
        return;
    // Once the handle is stale, a second destroy through it no longer finds the graph, so the
    // graph is not queued for deletion twice.
    graph->StaleHandle();
    PostGraphEvent(graph, kGraphEventDestroy);
}

void PlayableGraphRegistry::PostGraphEvent(PlayableGraph* graph, int32_t kind)
{
    // Play and stop need a live handle; a destruction was queued right after
    // its handle went stale.
    if (kind != kGraphEventDestroy && graph->IsHandleStale())
        return;
    // The label has to match the LabelFree calls in ProcessGraphEvents and the destructor, which
    // release this memory.
    void* memory = LabelAllocAligned(sizeof(GraphEvent), kMemTempJobAlloc, alignof(GraphEvent), __FILE__, __LINE__);
    GraphEvent* event = new (memory) GraphEvent;
    event->graph = graph;
    event->kind = kind;
    m_EventQueue->Push(event);
}

void PlayableGraphRegistry::ProcessGraphEvents()
{
    bool handled = false;
    std::vector<GraphEvent> events;
    // Requests that callbacks post during the last pass stay queued for the next phase.
    for (int pass = 0; pass < kMaxEventPasses; ++pass)
    {
        // Takes the whole chain at once. Events posted while this batch runs form a new chain for
        // the next pass.
        LockFreeNode* chain = m_EventQueue->PopAll();
        if (chain == nullptr)
            break;
        events.clear();
        // Copies the events out and frees the nodes before any handler runs. The next pointer is
        // read before its node is released.
        while (chain != nullptr)
        {
            GraphEvent* event = static_cast<GraphEvent*>(chain);
            chain = chain->GetNext();
            events.push_back(*event);
            event->~GraphEvent();
            LabelFree(event, kMemTempJobAlloc);
        }
        // The stack yields the newest event first, so walking backwards restores posting order.
        // Play followed by stop arrives as stop, play and is run as play, stop, leaving the graph
        // stopped.
        for (auto it = events.rbegin(); it != events.rend(); ++it)
        {
            PlayableGraph* graph = it->graph;
            // The graph is in neither list while its walk runs and is linked again afterwards.
            // Playing a graph that already plays therefore moves it to the end of the playing
            // list.
            graph->m_RegistryLink.RemoveFromList();
            graph->IncrementFrameCounter();
            handled = true;
            switch (it->kind)
            {
            case kGraphEventPlay:
                graph->PrepareFrame(kEvaluateGraphStart, 0.0);
                graph->m_RegistryLink.InsertBefore(m_Playing);
                break;
            case kGraphEventStop:
                graph->PrepareFrame(kEvaluateGraphStop, 0.0);
                graph->m_RegistryLink.InsertBefore(m_Stopped);
                break;
            // Relies on destroy being the last event queued for a graph, which the stale-handle
            // test in PostGraphEvent provides for.
            default:
                graph->PrepareFrame(kEvaluateGraphDestroy, 0.0);
                graph->DestroyAll();
                graph->ReleaseMembers();
                delete graph;
                break;
            }
        }
    }
    // The groups hold raw graph and output pointers, so they must be rebuilt after a deletion
    // before anything reads them again.
    if (handled)
        RebuildUpdateGroups();
}

void PlayableGraphRegistry::RebuildUpdateGroups()
{
    for (UpdateGroup& group : m_Groups)
        group.Clear();
    DynamicArray<PlayableEvaluationCallbackRequest> requests(kMemTempAlloc);
    for (ListNode* link = m_Playing.next; link != &m_Playing; link = link->next)
    {
        PlayableGraph* graph = GraphFromLink(link);
        // The graph's group is used directly as an index and must lie in 0 to 6.
        UpdateGroup& own = m_Groups[graph->GetUpdateGroup()];
        (graph->IsJobSafe() ? own.jobEntries : own.mainEntries).PushBack(GroupEntry{DspTimeRecord(), graph});
        for (ListNode* o = graph->Outputs().next; o != &graph->Outputs(); o = o->next)
        {
            PlayableOutput* output = OutputFromGraphLink(o);
            // Emptied for each output, so that one output's requests are not credited to the next.
            requests.Resize(0);
            output->CollectEvaluationCallbacks(requests);
            for (const PlayableEvaluationCallbackRequest& request : requests)
            {
                // A request names its own group, which may differ from the graph's: an output of a
                // group 2 graph can ask for a callback in group 5. Requests with a group out of
                // range or no callback are dropped.
                if (request.group < 0 || request.group >= kPlayableUpdateGroupCount || request.callback == nullptr)
                    continue;
                UpdateGroup& group = m_Groups[request.group];
                GroupCallback* entry = nullptr;
                // Outputs that share a callback within a group are merged into one entry. Three
                // outputs asking for the same function lead to one call with three outputs.
                for (GroupCallback* candidate : group.callbacks)
                    if (candidate->callback == request.callback)
                        entry = candidate;
                if (entry == nullptr)
                {
                    entry = new GroupCallback{request.callback, DynamicArray<PlayableOutput*>(kMemDirector)};
                    group.callbacks.PushBack(entry);
                }
                entry->outputs.PushBack(output);
            }
        }
    }
}

namespace
{
struct PrepareJobData
{
    void* entries;
};
} // namespace

void PlayableGraphRegistry::PrepareJobEntry(void* userData, unsigned index)
{
    // Each index reads its own entry, including a private copy of the time record, so jobs share
    // no record.
    GroupEntry& entry = static_cast<GroupEntry*>(userData)[index];
    entry.graph->PrepareFrame(kEvaluateFrame, PickGraphDelta(entry.record, entry.graph->GetTimeUpdateMode()));
}

void PlayableGraphRegistry::PrepareGroup(int group)
{
    UpdateGroup& own = m_Groups[group];
    // Groups 0 and 1 run on the fixed-step record, the others on the frame record.
    // UpdateFixedTimeRecord and UpdateTimeRecords split the groups at the same point, so the three
    // must change together.
    const DspTimeRecord& record = group <= 1 ? m_FixedRecord : m_FrameRecord;
    JobGroupHandle fence;
    const bool jobs = !own.jobEntries.Empty();
    if (jobs)
    {
        // Filled in before submission, because a job receives nothing but the entry array. That
        // array must stay unchanged until the wait below.
        for (GroupEntry& entry : own.jobEntries)
            entry.record = record;
        SubmitParallelJob(fence, &PrepareJobEntry, own.jobEntries.Data(), int(own.jobEntries.Size()), nullptr);
    }
    // Graphs that are not job safe are prepared on the calling thread, between the submission and
    // the wait.
    for (GroupEntry& entry : own.mainEntries)
    {
        entry.graph->PrepareFrame(kEvaluateFrame, PickGraphDelta(record, entry.graph->GetTimeUpdateMode()));
        entry.graph->NotifyChangedOutputs();
    }
    if (jobs)
    {
        // Change notifications for job-prepared graphs are held back until all jobs have finished,
        // and are then sent from the calling thread.
        WaitForJobGroup(fence);
        for (GroupEntry& entry : own.jobEntries)
            entry.graph->NotifyChangedOutputs();
    }
}

void PlayableGraphRegistry::RunGroupCallbacks(int group)
{
    // A copy: a callback that rebuilds the groups changes the next phase only.
    struct Call
    {
        PlayableEvaluationCallback callback;
        DynamicArray<PlayableOutput*> outputs;
    };
    std::vector<Call> calls;
    // The output array is copied as well, since RebuildUpdateGroups deletes the GroupCallback that
    // holds it.
    for (GroupCallback* entry : m_Groups[group].callbacks)
        calls.push_back(Call{entry->callback, entry->outputs});
    for (Call& call : calls)
        call.callback(call.outputs);
}

namespace
{
DspTimeRecord FrameRecordFromTime(bool fixed)
{
    DspTimeRecord record;
    // Without a time manager the record keeps its default values.
    if (TimeManager* time = GetTimeManager())
    {
        record.timeScale = time->GetTimeScale();
        record.scaledDelta = fixed ? time->GetFixedDeltaTime() : time->GetDeltaTime();
        record.unscaledDelta = float(time->GetUnscaledDeltaTime());
    }
    // The audio clock delta mirrors the scaled one, so PickGraphDelta returns the same step for
    // audio-clock and game-time graphs. A scaled delta of 0.02 gives 0.02 for both.
    record.audioClockDelta = record.scaledDelta;
    return record;
}
} // namespace

void PlayableGraphRegistry::UpdateTimeRecords()
{
    RefillPortPools();
    m_FrameRecord = FrameRecordFromTime(false);
    // A playing graph has one entry in one group, so its counter goes up once per record update,
    // ahead of that group's preparation.
    for (int group = 2; group < kPlayableUpdateGroupCount; ++group)
    {
        for (GroupEntry& entry : m_Groups[group].jobEntries)
            entry.graph->IncrementFrameCounter();
        for (GroupEntry& entry : m_Groups[group].mainEntries)
            entry.graph->IncrementFrameCounter();
    }
}

void PlayableGraphRegistry::UpdateFixedTimeRecord()
{
    m_FixedRecord = FrameRecordFromTime(true);
    for (int group = 0; group < 2; ++group)
    {
        for (GroupEntry& entry : m_Groups[group].jobEntries)
            entry.graph->IncrementFrameCounter();
        for (GroupEntry& entry : m_Groups[group].mainEntries)
            entry.graph->IncrementFrameCounter();
    }
}

void PlayableGraphRegistry::DestroyPendingInAllGraphs()
{
    // Graph events posted during this walk wait in the queue until it ends, since handling them
    // would relink or delete the nodes being walked.
    for (ListNode* link = m_Playing.next; link != &m_Playing; link = link->next)
        GraphFromLink(link)->DestroyPendingPlayables();
    ProcessGraphEvents();
}

int PlayableGraphRegistry::GetPlayingGraphCount() const
{
    int count = 0;
    for (const ListNode* link = m_Playing.next; link != &m_Playing; link = link->next)
        ++count;
    return count;
}

// --- script callbacks ---------------------------------------------------------

int16_t PlayableGraphRegistry::ResolveScriptCallbacks(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return -1;
    // Classes without callbacks are cached too, as -1, so their hierarchy is searched only once
    // until the table is cleared.
    auto found = m_CallbackMap.find(klass);
    if (found != m_CallbackMap.end())
        return found->second;
    static const char* const kNames[kScriptCallbackCount] = {"PrepareFrame",       "ProcessFrame", "OnDestroy",
                                                             "OnPlayStateChanged", "OnGraphStart", "OnGraphStop"};
    ScriptingClassPtr base =
        ScriptingLookupSeam().IsInstalled()
            ? GetScriptingClassByName("SorviEngine.dll", "SorviEngine.Experimental.Director", "ScriptPlayable")
            : nullptr;
    ScriptCallbackEntry entry;
    bool any = false;
    // Searches from the class up towards its base and stops at the first match, so the most
    // derived method wins. Methods of the base class itself do not count: a class that overrides
    // none of them gets -1.
    for (int i = 0; i < kScriptCallbackCount; ++i)
        for (ScriptingClassPtr c = klass; c != nullptr && c != base && entry.methods[i] == nullptr;
             c = ScriptingClassGetParent(c))
        {
            // The flag confines the lookup to c. Otherwise a method inherited from the base class
            // could be found and the stop at base would have no effect.
            entry.methods[i] = FindScriptingMethod(c, kNames[i], -1, kScriptingMethodNoBaseClasses).method;
            any |= entry.methods[i] != nullptr;
        }
    int16_t reference = -1;
    if (any)
    {
        m_CallbackTable.PushBack(entry);
        // Packs the one-based table position above two generation bits. The first entry in
        // generation 1 gives (1 << 2) | 1 = 5, and in generation 0 it gives 4, so a valid
        // reference is above zero. An int16_t has room for 8191 entries per generation.
        reference = int16_t((int(m_CallbackTable.Size()) << 2) | m_CallbackGeneration);
    }
    m_CallbackMap[klass] = reference;
    return reference;
}

const ScriptCallbackEntry* PlayableGraphRegistry::GetCallbackEntry(int16_t reference) const
{
    // Rejects "no callbacks" (-1) and references whose generation differs from the current one.
    // For 5 in generation 1, the low bits match and (5 >> 2) - 1 selects index 0.
    if (reference <= 0 || (reference & 3) != m_CallbackGeneration)
        return nullptr;
    const int index = (reference >> 2) - 1;
    // Points into the table, so the result should not be kept while ResolveScriptCallbacks may
    // append or the table may be cleared.
    return index >= 0 && index < int(m_CallbackTable.Size()) ? &m_CallbackTable[size_t(index)] : nullptr;
}

void PlayableGraphRegistry::DrainAndClearCallbackTable()
{
    // Queued events run first, while the references given out earlier still match the table.
    ProcessGraphEvents();
    m_CallbackMap.clear();
    m_CallbackTable.Resize(0);
    // Stays within the two bits a reference sets aside for it, so 3 is followed by 0.
    m_CallbackGeneration = (m_CallbackGeneration + 1) % 4;
}

// --- the process's registry and its player-loop phases --------------------------

PlayableGraphRegistry* GetPlayableGraphRegistry()
{
    return s_Registry;
}

void CreatePlayableGraphRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = new PlayableGraphRegistry;
}

void DestroyPlayableGraphRegistry()
{
    // The pointer is cleared only after the destructor returns, so code run by the last queued
    // events can still reach the registry.
    delete s_Registry;
    s_Registry = nullptr;
}

namespace
{
bool DeviceIsValid()
{
    GfxDevice* device = GetMainGfxDevice();
    return device != nullptr && device->IsValidState();
}

template <int Group> void GroupPhase()
{
    PlayableGraphRegistry* registry = GetPlayableGraphRegistry();
    if (registry == nullptr)
        return;
    // Groups 0 to 5 depend on play mode alone. Group 6 instead needs a running game and a valid
    // graphics device.
    const bool run = Group <= 5 ? IsPlayModeThisFrame() : IsGameRunning() && DeviceIsValid();
    if (run)
    {
        // Events go first so that a graph whose play was just queued is already in its group when
        // that group is prepared. Callbacks come last because they work on prepared outputs.
        registry->ProcessGraphEvents();
        registry->PrepareGroup(Group);
        registry->RunGroupCallbacks(Group);
    }
    // Stands outside the run test, so marked playables of playing graphs are destroyed even in
    // frames where group 5 is not evaluated.
    if (Group == 5)
        registry->DestroyPendingInAllGraphs();
}

void TimeRecordsPhase()
{
    if (PlayableGraphRegistry* registry = GetPlayableGraphRegistry())
        registry->UpdateTimeRecords();
}

void FixedTimeRecordPhase()
{
    if (PlayableGraphRegistry* registry = GetPlayableGraphRegistry())
        registry->UpdateFixedTimeRecord();
}

void EditTimeEventsPhase()
{
    PlayableGraphRegistry* registry = GetPlayableGraphRegistry();
    // Does nothing in play-mode frames, where the group phases drain the queue themselves.
    if (registry != nullptr && !IsPlayModeThisFrame())
        registry->ProcessGraphEvents();
}

struct PhaseSlot
{
    PlayerLoopPhase slot;
    PlayerLoopFunction function;
};

// The template argument ties a loop slot to an update group, so it must equal the group number
// that graphs and callback requests use for that moment.
const PhaseSlot kPhases[] = {
    {PlayerLoopPhase::kDirectorTimeUpdate, &TimeRecordsPhase},
    {PlayerLoopPhase::kPlayableFixedTimeUpdate, &FixedTimeRecordPhase},
    {PlayerLoopPhase::kPlayableEvaluationAfterFixedUpdate, &GroupPhase<0>},
    {PlayerLoopPhase::kPlayableEvaluationAfterPhysicsStep, &GroupPhase<1>},
    {PlayerLoopPhase::kPlayableEvaluationAfterUpdate, &GroupPhase<2>},
    {PlayerLoopPhase::kPlayableEvaluationAfterCrowdUpdate, &GroupPhase<3>},
    {PlayerLoopPhase::kPlayableEvaluationAfterAnimationUpdate, &GroupPhase<4>},
    {PlayerLoopPhase::kPlayableEvaluationAfterLateUpdate, &GroupPhase<5>},
    {PlayerLoopPhase::kDirectorEditTimeWork, &EditTimeEventsPhase},
    {PlayerLoopPhase::kPlayableEvaluationBeforeRendering, &GroupPhase<6>},
};
} // namespace

void InstallPlayablePlayerLoopPhases()
{
    // The phase functions look up the registry on each run and accept null, so they can be
    // installed before it is created.
    for (const PhaseSlot& phase : kPhases)
        SetPlayerLoopPhase(phase.slot, phase.function);
}
