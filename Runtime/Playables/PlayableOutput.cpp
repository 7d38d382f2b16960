/*
 * Ties a graph output to its source playable and runs the ProcessFrame walk of script outputs. The
 * source is kept as a versioned handle and looked up on each use, so a source whose node was
 * released reads as null. Script outputs ask for their walk in group 2, and the walk then takes
 * its delta from the graph and its frame id from the playable it starts at.
 */
#include "Runtime/Playables/PlayableOutput.h"

#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"

PlayableOutput::PlayableOutput(PlayableGraph* graph, uint32_t nameHash) : m_Graph(graph), m_NameHash(nameHash)
{
    m_GraphLink.owner = this;
}

PlayableOutput::~PlayableOutput()
{
    m_GraphLink.RemoveFromList();
    m_UserData.Release();
    if (m_HandleNode != nullptr)
        GetPlayableGraphRegistry()->OutputPool().Release(m_HandleNode);
}

void PlayableOutput::Release()
{
    if (m_HandleNode != nullptr)
        GetPlayableGraphRegistry()->OutputPool().Release(m_HandleNode);
    // Cleared because the destructor returns the node too; a second release would push the same
    // node twice.
    m_HandleNode = nullptr;
    m_UserData.Release();
}

PlayableOutputHandle PlayableOutput::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = GetPlayableGraphRegistry()->OutputPool().Acquire(this);
    return PlayableHandle{m_HandleNode, m_HandleNode->version};
}

void PlayableOutput::StoreSource(Playable* playable)
{
    m_Source = playable != nullptr ? playable->GetHandle() : PlayableHandle();
}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    // A script playable fits any output, others only an output of their own kind. A refusal leaves
    // the earlier source in place.
    if (playable != nullptr && playable->GetKind() != kScriptPlayableKind && playable->GetKind() != GetKind())
        return false;
    StoreSource(playable);
    return true;
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    return HandleTarget<Playable>(m_Source);
}

Playable* PlayableOutput::GetLiveSourcePlayable() const
{
    Playable* source = GetSourcePlayable();
    return source != nullptr && !source->IsMarkedForDestroy() ? source : nullptr;
}

void PlayableOutput::SetUserData(ScriptingObjectPtr data)
{
    m_UserData.Release();
    if (data != nullptr)
        m_UserData.AcquireStrong(data);
}

void ScriptPlayableOutput::CollectEvaluationCallbacks(DynamicArray<PlayableEvaluationCallbackRequest>& requests)
{
    requests.PushBack(PlayableEvaluationCallbackRequest{&ProcessScriptOutputs, 2});
}

namespace
{
bool ProcessFrameVisitor(const PlayableVisit& visit)
{
    visit.playable->ProcessFrame(visit, visit.data->outputUserData);
    return true;
}
} // namespace

void ProcessScriptOutputs(const DynamicArray<PlayableOutput*>& outputs)
{
    for (PlayableOutput* output : outputs)
    {
        Playable* source = output->GetLiveSourcePlayable();
        if (source == nullptr)
            continue;
        Playable* start = source;
        Playable* parent = nullptr;
        const int port = output->GetSourceInputPort();
        // With two inputs, port 1 starts the walk at input 1 with the source as its parent, while
        // port 2 or -1 starts it at the source itself. A port in range with nothing connected
        // skips the output.
        if (port >= 0 && port < source->GetInputCount())
        {
            start = source->GetInput(port);
            parent = source;
            if (start == nullptr)
                continue;
        }
        PlayableFrameData data;
        data.frameId = start->GetLastVisitedFrame();
        data.deltaTime = output->GetGraph()->GetLastDelta();
        data.outputUserData = output->GetUserData();
        VisitPlayableTree(start, parent, data, 1.0f, &ProcessFrameVisitor);
    }
}
