/*
 * Owns a graph's playables and outputs in two linked lists and evaluates the graph by walking from
 * each output's source down through its inputs. Evaluate advances the frame counter, prepares the
 * trees, calls the outputs' callbacks in batches by update group and then frees what was marked.
 * Destruction has two steps: playables are unwired or marked first, and DestroyPendingPlayables
 * deletes them later, so a pointer stays usable in between. Changes to the wiring set a flag, and
 * the root list is rebuilt only when asked for. Each walk also yields a hash of the tree, which
 * marks an output dirty until NotifyChangedOutputs handles it.
 */
#include "Runtime/Playables/PlayableGraph.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"

namespace
{
// Set on a playable while a walk is below it, so that a wiring loop ends the
// walk instead of recursing for ever.
constexpr uint32_t kPlayableOnWalk = 1u << 7;

uint64_t RotateLeft(uint64_t value, int count)
{
    // A shift by 64 is undefined, so the count is cut to 0 to 63 and 0 is answered apart. A count
    // of 65, as for input 65, rotates by 1.
    count &= 63;
    return count == 0 ? value : (value << count) | (value >> (64 - count));
}

void VisitNode(Playable* playable, Playable* parent, PlayableFrameData& data, float weight, PlayableVisitor visitor,
               uint64_t& walkHash)
{
    const PlayableVisit visit{&data, playable, parent, weight};
    // A visitor that answers false stops the descent. The hash stored by an earlier visit then
    // stands in for the subtree, so the walk's hash still depends on it.
    if (!visitor(visit))
    {
        walkHash ^= playable->GetSubtreeHash();
        return;
    }
    // The flag marks just the path from the root to here. A playable that is reached by two
    // separate branches is not skipped by it.
    playable->SetFlag(kPlayableOnWalk, true);
    // The children overwrite the shared data, so it is put back after each one; otherwise the
    // second input would inherit the weight of the first. The copy is taken after the visitor ran,
    // so a root time written there reaches the children.
    const PlayableFrameData saved = data;
    uint64_t acc = 0;
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        const PlayablePortEntry& port = playable->GetInputPort(i);
        Playable* child = port.playable;
        if (child == nullptr || child->HasFlag(kPlayableOnWalk))
            continue;
        const float portWeight = port.weight;
        // Weights multiply down the tree: a port weight of 0.4 below an effective weight of 0.5
        // gives 0.2. Speeds do the same, and one paused playable stops all below it.
        data.effectiveWeight = portWeight * saved.effectiveWeight;
        data.weight = portWeight;
        data.effectiveSpeed = float(double(saved.effectiveSpeed) * child->GetSpeed());
        data.effectivePlayState =
            saved.effectivePlayState == kPlayablePlaying && child->GetPlayState() == kPlayablePlaying ? 1 : 0;
        VisitNode(child, playable, data, portWeight, visitor, walkHash);
        data = saved;
        // Mixes in the child's address, rotated by the port index, so that swapping two inputs
        // changes the hash; a plain XOR would lose the order. Weights are not part of it, so
        // fading an input does not count as a change of the tree.
        const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(child)) * 0x106689D45497FDB5ull;
        acc ^= RotateLeft(child->GetSubtreeHash(), i) ^ RotateLeft(h, i);
    }
    playable->SetFlag(kPlayableOnWalk, false);
    playable->SetSubtreeHash(acc);
    walkHash ^= acc;
}

PlayableGraphRegistry& Registry()
{
    return *GetPlayableGraphRegistry();
}
} // namespace

uint64_t VisitPlayableTree(Playable* root, Playable* parent, PlayableFrameData& data, float rootWeight,
                           PlayableVisitor visitor)
{
    uint64_t walkHash = 0;
    // Only a true root sets the starting values. A caller that passes a parent has to fill in the
    // data itself. A state that comes in as not playing is kept, whatever the root's own state is.
    if (parent == nullptr)
    {
        data.time = root->GetTime();
        if (data.effectivePlayState == kPlayablePlaying)
            data.effectivePlayState = root->GetPlayState();
        data.effectiveSpeed = float(root->GetSpeed());
        data.weight = rootWeight;
        data.effectiveWeight = rootWeight;
    }
    VisitNode(root, parent, data, rootWeight, visitor, walkHash);
    return walkHash;
}

bool PrepareFrameVisitor(const PlayableVisit& visit)
{
    Playable* playable = visit.playable;
    PlayableFrameData& data = *visit.data;
    const int32_t type = data.evaluationType;
    // Start, stop and destroy only pass on the play state. They skip the frame test and leave time
    // untouched, so they also work within a frame that was already prepared.
    if (type == kEvaluateGraphStart || type == kEvaluateGraphStop || type == kEvaluateGraphDestroy)
    {
        playable->UpdatePlayState(visit);
        return true;
    }
    // A playable shared by several branches or outputs is prepared once per frame, with the weight
    // and speed of the first path that reaches it. Without this its time would advance once for
    // each path.
    if (playable->GetLastVisitedFrame() == data.frameId)
        return false;
    playable->SetLastVisitedFrame(data.frameId);
    if (data.effectivePlayState == kPlayablePlaying)
    {
        // A delta of 0.02 at effective speed 2 advances the time by 0.04. For a root the new time
        // is then copied to the data that its inputs see.
        playable->AdvanceTime(data.deltaTime * double(data.effectiveSpeed));
        if (visit.parent == nullptr)
            data.time = playable->GetTime();
    }
    // Runs for paused playables too, so that they learn of the pause, and before PrepareFrame, so
    // that a playable knows its state when it prepares.
    playable->UpdatePlayState(visit);
    if (data.effectivePlayState == kPlayablePlaying)
        playable->PrepareFrame(visit);
    playable->SetLastVisitedFrame(data.frameId);
    return true;
}

// --- graph --------------------------------------------------------------------

PlayableGraph::PlayableGraph() : m_RootPlayables(kMemDirector)
{
    m_RegistryLink.owner = this;
    m_Playables.InitSentinel();
    m_Outputs.InitSentinel();
}

PlayableGraph::~PlayableGraph()
{
    // The contents are destroyed while the graph's own handle node is still held; only then is the
    // node given back.
    DestroyAll();
    ReleaseMembers();
    m_RegistryLink.RemoveFromList();
}

PlayableGraphHandle PlayableGraph::GetHandle()
{
    // The node is acquired on first use and kept, so all handles taken at the same version are
    // equal.
    if (m_HandleNode == nullptr)
        m_HandleNode = Registry().GraphPool().Acquire(this);
    return PlayableHandle{m_HandleNode, m_HandleNode->version};
}

void PlayableGraph::StaleHandle()
{
    if (m_HandleNode != nullptr)
    {
        // Raising the version makes all copies held by scripts fail their check, without having to
        // find them. The node itself stays with the graph until ReleaseMembers.
        ++m_HandleNode->version;
        m_HandleNode->target = nullptr;
    }
}

void PlayableGraph::ReleaseMembers()
{
    if (m_HandleNode != nullptr)
        Registry().GraphPool().Release(m_HandleNode);
    m_HandleNode = nullptr;
}

void PlayableGraph::AdoptPlayable(Playable* playable)
{
    // Inserting before the sentinel appends to the list, so playables, and the roots drawn from
    // them, keep their order of creation.
    playable->m_GraphLink.InsertBefore(m_Playables);
    ++m_PlayableCount;
    SetTopologyChanged();
    playable->SetGraph(this);
}

void PlayableGraph::AddOutput(PlayableOutput* output)
{
    output->m_GraphLink.InsertBefore(m_Outputs);
    if (IsPlaying())
        Registry().RebuildUpdateGroups();
}

void PlayableGraph::DestroyOutput(PlayableOutput* output)
{
    output->Release();
    output->m_GraphLink.RemoveFromList();
    delete output;
    // The rebuild comes after the output has left the list and is deleted, so the groups are
    // formed without it.
    Registry().RebuildUpdateGroups();
}

bool PlayableGraph::Connect(Playable* source, Playable* destination, int sourceOutputPort, int destinationInputPort)
{
    if (destination == nullptr)
        return true;
    // A connection is held at both ends. The output side is taken first, and given back if the
    // input side refuses, so a failure leaves neither end pointing at the other.
    if (source != nullptr && !source->ConnectOutput(destination, sourceOutputPort))
        return false;
    if (destination->ConnectInput(source, destinationInputPort))
        return true;
    // The output port was just taken for this connection: empty it again.
    if (source != nullptr)
        source->ClearOutputPort(sourceOutputPort);
    return false;
}

void PlayableGraph::Disconnect(Playable* playable, int inputPort)
{
    if (inputPort < 0 || inputPort >= playable->GetInputCount())
    {
        ErrorString(FormatString("Attempt to disconnect invalid input (%d)", inputPort));
        return;
    }
    // The source has to be read before the port is emptied, or its output side could no longer be
    // found.
    Playable* source = playable->GetInputPort(inputPort).playable;
    playable->DisconnectInputPort(inputPort);
    // The source's port that fed this consumer, whichever it is.
    if (source != nullptr)
        source->ClearOutputPortTo(playable);
    SetTopologyChanged();
}

void PlayableGraph::DisconnectAllInputs(Playable* playable)
{
    for (int i = 0; i < playable->GetInputCount(); ++i)
        if (playable->GetInputPort(i).playable != nullptr)
            Disconnect(playable, i);
}

void PlayableGraph::DisconnectFromConsumers(Playable* playable)
{
    for (int o = 0; o < playable->GetOutputCount(); ++o)
    {
        Playable* consumer = playable->GetOutput(o);
        if (consumer == nullptr)
            continue;
        // Undoes one input for each output port and then stops; a playable that feeds two inputs
        // of one consumer has its second link handled by a later port.
        for (int i = 0; i < consumer->GetInputCount(); ++i)
            if (consumer->GetInputPort(i).playable == playable)
            {
                Disconnect(consumer, i);
                break;
            }
    }
}

void PlayableGraph::DestroyPlayable(const PlayableHandle& handle)
{
    Playable* playable = HandleTarget<Playable>(handle);
    if (playable == nullptr)
        return;
    DisconnectAllInputs(playable);
    DisconnectFromConsumers(playable);
    playable->SetFlag(kPlayableMarkedForDestroy, true);
    SetTopologyChanged();
}

namespace
{
void MarkSubtreeForDestruction(Playable* playable)
{
    // Marked before the descent, so a loop or a shared input is entered only once.
    playable->SetFlag(kPlayableMarkedForDestroy, true);
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        Playable* input = playable->GetInputPort(i).playable;
        if (input != nullptr && !input->IsMarkedForDestroy())
            MarkSubtreeForDestruction(input);
    }
}

// Empties every port of the playable's neighbours that points at it, so that
// nothing keeps a pointer to it once it is freed.
void UnlinkFromNeighbours(Playable* playable)
{
    for (int i = 0; i < playable->GetInputCount(); ++i)
        if (Playable* source = playable->GetInputPort(i).playable)
            source->ClearOutputPortTo(playable);
    for (int o = 0; o < playable->GetOutputCount(); ++o)
        if (Playable* consumer = playable->GetOutput(o))
            consumer->ClearInputPortsFrom(playable);
}
} // namespace

void PlayableGraph::DestroySubgraph(const PlayableHandle& handle)
{
    Playable* playable = HandleTarget<Playable>(handle);
    if (playable == nullptr || playable->IsMarkedForDestroy())
        return;
    // Only the links to consumers are cut here. Those inside the subgraph stay, because the
    // marking follows them.
    DisconnectFromConsumers(playable);
    MarkSubtreeForDestruction(playable);
    SetTopologyChanged();
}

void PlayableGraph::DestroyPendingPlayables()
{
    // The marked playables are collected first, since deleting them during the list walk would
    // destroy the link it stands on.
    DynamicArray<Playable*> doomed(kMemTempAlloc);
    for (ListNode* link = m_Playables.next; link != &m_Playables; link = link->next)
    {
        Playable* playable = PlayableFromGraphLink(link);
        if (playable->IsMarkedForDestroy())
            doomed.PushBack(playable);
    }
    if (doomed.Empty())
        return;
    // Outputs let go of a source that is about to be freed, while it still exists.
    for (ListNode* link = m_Outputs.next; link != &m_Outputs; link = link->next)
    {
        PlayableOutput* output = OutputFromGraphLink(link);
        if (output->GetSourceHandle().node != nullptr && output->GetLiveSourcePlayable() == nullptr)
            output->SetSourcePlayable(nullptr);
    }
    // All are unlinked before the first is deleted: neighbours may be doomed as well, and a single
    // pass would write to freed ones.
    for (Playable* playable : doomed)
        UnlinkFromNeighbours(playable);
    for (Playable* playable : doomed)
    {
        playable->Release();
        playable->m_GraphLink.RemoveFromList();
        --m_PlayableCount;
        delete playable;
    }
    SetTopologyChanged();
}

void PlayableGraph::DestroyAll()
{
    for (ListNode* link = m_Playables.next; link != &m_Playables; link = link->next)
        PlayableFromGraphLink(link)->SetFlag(kPlayableMarkedForDestroy, true);
    DestroyPendingPlayables();
    // Outputs go last, because the call above still walks them. The head is read afresh each time,
    // as each pass removes it.
    while (m_Outputs.next != &m_Outputs)
    {
        PlayableOutput* output = OutputFromGraphLink(m_Outputs.next);
        output->Release();
        output->m_GraphLink.RemoveFromList();
        delete output;
    }
}

void PlayableGraph::UpdateRootPlayables()
{
    if (!IsTopologyChanged())
        return;
    m_RootPlayables.Resize(0);
    for (ListNode* link = m_Playables.next; link != &m_Playables; link = link->next)
    {
        Playable* playable = PlayableFromGraphLink(link);
        if (playable->IsMarkedForDestroy())
            continue;
        // A root has no connected output port. Having no output ports at all counts too, and so
        // does having only empty ones.
        bool root = true;
        for (int o = 0; o < playable->GetOutputCount() && root; ++o)
            root = playable->GetOutput(o) == nullptr;
        if (root)
            m_RootPlayables.PushBack(playable->GetHandle());
    }
    m_Flags &= uint8_t(~kTopologyChanged);
}

int PlayableGraph::GetRootPlayableCount()
{
    UpdateRootPlayables();
    return int(m_RootPlayables.Size());
}

PlayableHandle PlayableGraph::GetRootPlayable(int index)
{
    UpdateRootPlayables();
    if (index < 0 || index >= int(m_RootPlayables.Size()))
        return PlayableHandle();
    return m_RootPlayables[size_t(index)];
}

bool PlayableGraph::IsDone() const
{
    // A graph without outputs is never done. An output without a source does not hold the others
    // back, so a graph with only such outputs is done.
    if (m_Outputs.next == &m_Outputs)
        return false;
    for (const ListNode* link = m_Outputs.next; link != &m_Outputs; link = link->next)
    {
        const Playable* source = OutputFromGraphLink(const_cast<ListNode*>(link))->GetSourcePlayable();
        if (source != nullptr && !source->HasFlag(kPlayableDone))
            return false;
    }
    return true;
}

int PlayableGraph::GetOutputCountOfKind(int32_t kind) const
{
    int count = 0;
    for (const ListNode* link = m_Outputs.next; link != &m_Outputs; link = link->next)
        count += OutputFromGraphLink(const_cast<ListNode*>(link))->GetKind() == kind ? 1 : 0;
    return count;
}

PlayableOutput* PlayableGraph::GetOutputOfKind(int32_t kind, int index) const
{
    for (const ListNode* link = m_Outputs.next; link != &m_Outputs; link = link->next)
    {
        PlayableOutput* output = OutputFromGraphLink(const_cast<ListNode*>(link));
        // The index drops only at outputs of the right kind, as the second test runs only after
        // the first holds. A negative index finds nothing.
        if (output->GetKind() == kind && index-- == 0)
            return output;
    }
    return nullptr;
}

int PlayableGraph::GetOutputCount() const
{
    int count = 0;
    for (const ListNode* link = m_Outputs.next; link != &m_Outputs; link = link->next)
        ++count;
    return count;
}

void PlayableGraph::PostEvent(int32_t kind)
{
    Registry().PostGraphEvent(this, kind);
}

void PlayableGraph::Play()
{
    if (IsPlaying())
        return;
    // One playable that cannot run in a job is enough to clear the mark for the whole graph.
    if (IsJobSafe())
        for (ListNode* link = m_Playables.next; link != &m_Playables; link = link->next)
            if (!PlayableFromGraphLink(link)->CanRunInJob())
            {
                ClearJobSafe();
                break;
            }
    // In manual mode no play event is posted, but the graph still counts as playing.
    if (m_TimeUpdateMode != kTimeUpdateManual)
        PostEvent(kGraphEventPlay);
    m_Flags |= kPlaying;
}

void PlayableGraph::Stop()
{
    if (!IsPlaying())
        return;
    PostEvent(kGraphEventStop);
    m_Flags &= uint8_t(~kPlaying);
}

void PlayableGraph::SetTimeUpdateMode(int32_t mode)
{
    // Posts the stop event but leaves the playing flag as it is.
    if (mode == kTimeUpdateManual)
        PostEvent(kGraphEventStop);
    m_TimeUpdateMode = mode;
}

void PlayableGraph::SetUpdateGroup(int32_t group)
{
    if (IsPlaying() || group == m_UpdateGroup || group < 0 || group >= kPlayableUpdateGroupCount)
        return;
    m_UpdateGroup = group;
}

void PlayableGraph::PrepareFrame(int32_t evaluationType, double delta)
{
    PlayableFrameData root;
    // All outputs share one frame id, which is what lets the visitor recognise a playable that
    // another output has already prepared.
    root.frameId = m_FrameCounter;
    root.deltaTime = delta;
    root.evaluationType = evaluationType;
    root.effectivePlayState = evaluationType == kEvaluateGraphStop || evaluationType == kEvaluateGraphDestroy ? 0 : 1;
    m_LastDelta = delta;
    if (m_Outputs.next == &m_Outputs)
        WarningString("PlayableGraph being evaluated with no outputs. Playables will not be updated");
    for (ListNode* link = m_Outputs.next; link != &m_Outputs; link = link->next)
    {
        PlayableOutput* output = OutputFromGraphLink(link);
        Playable* source = output->GetLiveSourcePlayable();
        if (source == nullptr)
            continue;
        // Each output starts from a fresh copy, since the walk writes the root's time, speed and
        // weight into it.
        PlayableFrameData data = root;
        const uint64_t hash = VisitPlayableTree(source, nullptr, data, 1.0f, &PrepareFrameVisitor);
        if (hash != output->GetSourceHash())
        {
            output->SetSourceHash(hash);
            output->SetDirty(true);
        }
    }
}

void PlayableGraph::Evaluate(double delta)
{
    IncrementFrameCounter();
    PrepareFrame(kEvaluateManual, delta);
    struct Pair
    {
        PlayableEvaluationCallback callback;
        PlayableOutput* output;
    };
    DynamicArray<Pair> groups[kPlayableUpdateGroupCount];
    DynamicArray<PlayableEvaluationCallbackRequest> requests(kMemTempAlloc);
    for (ListNode* link = m_Outputs.next; link != &m_Outputs; link = link->next)
    {
        PlayableOutput* output = OutputFromGraphLink(link);
        requests.Resize(0);
        output->CollectEvaluationCallbacks(requests);
        // Requests for a group outside the valid range are dropped, as the group is used as an
        // array index.
        for (const PlayableEvaluationCallbackRequest& request : requests)
            if (request.group >= 0 && request.group < kPlayableUpdateGroupCount)
                groups[request.group].PushBack(Pair{request.callback, output});
    }
    DynamicArray<PlayableOutput*> outputs(kMemTempAlloc);
    for (DynamicArray<Pair>& pairs : groups)
        for (size_t i = 0; i < pairs.Size(); ++i)
        {
            const PlayableEvaluationCallback callback = pairs[i].callback;
            if (callback == nullptr)
                continue;
            outputs.Resize(0);
            // Gathers all outputs with the same callback into one call, in order of first
            // appearance: A with o1, B with o2, A with o3 becomes A(o1, o3), then B(o2). A pair
            // that was taken has its callback set to null, so the outer loop passes over it.
            for (size_t j = i; j < pairs.Size(); ++j)
                if (pairs[j].callback == callback)
                {
                    outputs.PushBack(pairs[j].output);
                    pairs[j].callback = nullptr;
                }
            callback(outputs);
        }
    // Comes last, because the outputs and playables must outlive the callbacks, which may
    // themselves mark playables.
    DestroyPendingPlayables();
}

void PlayableGraph::NotifyChangedOutputs()
{
    for (ListNode* link = m_Outputs.next; link != &m_Outputs; link = link->next)
    {
        PlayableOutput* output = OutputFromGraphLink(link);
        if (!output->IsDirty())
            continue;
        // Cleared before the call, so that a change made during the notification marks the output
        // again for the next round.
        output->SetDirty(false);
        output->OnSourceTreeChanged();
    }
}
