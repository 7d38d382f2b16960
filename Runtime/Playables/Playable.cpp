/*
 * Implements the graph node: its ports, its local clock and the calls into its script object. Port
 * arrays live in pooled records owned by the registry, and a playable swaps its record for a
 * larger one as ports are added. Connecting, disconnecting and resizing tell the graph, if there
 * is one, that the topology changed. A visit reports graph start, play state and graph stop
 * through UpdatePlayState, with state flags keeping start and stop paired. Script calls meet in
 * InvokeScriptCallback, which uses a per-class callback reference cached on the playable.
 */
#include "Runtime/Playables/Playable.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"

namespace
{
// Dereferenced unchecked: the registry has to exist before the first playable is constructed and
// outlive the last one, as constructor and destructor both use it.
PlayableGraphRegistry& Registry()
{
    return *GetPlayableGraphRegistry();
}

ScriptFrameData MakeScriptFrameData(const PlayableVisit& visit)
{
    const PlayableFrameData& data = *visit.data;
    ScriptFrameData out{};
    out.frameId = data.frameId;
    out.deltaTime = data.deltaTime;
    out.weight = data.weight;
    out.effectiveWeight = data.effectiveWeight;
    out.effectiveSpeed = data.effectiveSpeed;
    // A manual evaluation of a playable whose time jumped gives 1 | 2 = 3. The jump bit is the one
    // the playable's last AdvanceTime left.
    out.flags = (data.evaluationType == kEvaluateManual ? 1 : 0) |
                (visit.playable->HasFlag(kPlayableTimeDiscontinuity) ? 2 : 0);
    return out;
}
} // namespace

// --- port records -----------------------------------------------------------

PlayablePorts* PlayablePorts::Acquire(int sizeClass)
{
    return Registry().AcquirePorts(sizeClass);
}

void PlayablePorts::ReleaseRecord(PlayablePorts* ports)
{
    Registry().ReleasePorts(ports);
}

// The returned record replaces the argument, which may already be back in its pool, so callers
// must store the result and drop references into the old arrays.
PlayablePorts* PlayablePorts::Grow(PlayablePorts* ports)
{
    // The largest class has no successor. Its record stays and both arrays double, say from 64 to
    // 128 ports.
    if (ports->sizeClass >= kClassCount - 1)
    {
        const size_t capacity = ports->inputs.Capacity() * 2;
        ports->inputs.Reserve(capacity);
        ports->outputs.Reserve(capacity);
        return ports;
    }
    PlayablePorts* grown = Acquire(ports->sizeClass + 1);
    grown->inputs = ports->inputs;
    grown->outputs = ports->outputs;
    // Reserved after the copy, so the new class's full capacity holds whatever the assignment
    // left. Class 1 gets 4 << 1 = 8 ports.
    grown->inputs.Reserve(size_t(4) << grown->sizeClass);
    grown->outputs.Reserve(size_t(4) << grown->sizeClass);
    ReleaseRecord(ports);
    return grown;
}

void PlayablePorts::RefillPools()
{
    Registry().RefillPortPools();
}

// --- playable -----------------------------------------------------------------

Playable::Playable(int32_t kind) : m_Ports(PlayablePorts::Acquire(0)), m_Kind(kind)
{
    m_GraphLink.owner = this;
    // A new playable has no inputs and one unconnected output, which is why port -1 can stand for
    // port 0 on the output side.
    m_Ports->outputs.PushBack(PlayablePortEntry{0.0f, nullptr});
}

// Sends no script callback. The destroy report is made by Release, which has to run first if the
// script is to hear of it.
Playable::~Playable()
{
    m_GraphLink.RemoveFromList();
    m_ScriptInstance.Release();
    PlayablePorts::ReleaseRecord(m_Ports);
    Registry().PlayablePool().Release(m_HandleNode);
}

// A given instance wins over the class; with neither, the playable stays without a script object.
void Playable::Init(ScriptingClassPtr scriptClass, ScriptingObjectPtr instance)
{
    if (instance == nullptr && scriptClass != nullptr)
        instance = ScriptingObjectNewAndConstruct(scriptClass);
    if (instance != nullptr)
        SetScriptInstance(instance);
}

PlayableHandle Playable::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = Registry().PlayablePool().Acquire(this);
    return PlayableHandle{m_HandleNode, m_HandleNode->version};
}

bool Playable::CanRunInJob() const
{
    if (!HasScriptInstance())
        return true;
    // A script class without any of the callbacks needs no main thread.
    if (m_CallbackReference == 0)
        const_cast<Playable*>(this)->m_CallbackReference =
            Registry().ResolveScriptCallbacks(ScriptingObjectGetClass(GetScriptInstance()));
    // In the cached reference, 0 means not resolved yet and -1 means the class has none of the
    // callbacks.
    return m_CallbackReference == -1;
}

// A bad index or a negative weight is ignored, so the -1 that GetInputWeight returns for a missing
// port can't be mistaken for a weight set here.
void Playable::SetInputWeight(int index, float weight)
{
    if (index < 0 || index >= GetInputCount() || weight < 0.0f)
        return;
    m_Ports->inputs[size_t(index)].weight = weight;
}

float Playable::GetInputWeight(int index) const
{
    if (index < 0 || index >= GetInputCount())
        return -1.0f;
    return m_Ports->inputs[size_t(index)].weight;
}

void Playable::PrepareFrame(const PlayableVisit& visit)
{
    InvokeScriptCallback(kScriptPrepareFrame, &visit, nullptr, 0);
}

void Playable::SetTime(double time)
{
    m_Time = time;
    // Makes the next AdvanceTime keep this time instead of adding its delta: SetTime(5) then
    // AdvanceTime(0.1) leaves 5, not 5.1.
    SetFlag(kPlayableTimeSet, true);
    if (HasFlag(kPlayablePropagateSetTime))
        for (const PlayablePortEntry& port : m_Ports->inputs)
            if (port.playable != nullptr)
                port.playable->SetTime(time);
}

// The base only hands the values on, depth first. An input connected to two ports receives them
// twice.
void Playable::PropagateToInputs(int32_t a, int32_t b, int32_t c)
{
    for (const PlayablePortEntry& port : m_Ports->inputs)
        if (port.playable != nullptr)
            port.playable->PropagateToInputs(a, b, c);
}

void Playable::ProcessFrame(const PlayableVisit& visit, ScriptingObjectPtr userData)
{
    InvokeScriptCallback(kScriptProcessFrame, &visit, userData, 0);
}

ScriptingClassPtr Playable::GetScriptClass() const
{
    if (ScriptingObjectPtr instance = GetScriptInstance())
        return ScriptingObjectGetClass(instance);
    return GetScriptingType("SorviEngine.dll", "SorviEngine.Experimental.Director", "Playable");
}

// Compares for the exact class: a base class of the script's class doesn't match, nor does null.
bool Playable::IsOfType(ScriptingClassPtr klass) const
{
    return klass != nullptr && klass == GetScriptClass();
}

// The callbacks go out before the instance is dropped, since they need it. A second call finds no
// instance and sends nothing.
void Playable::Release()
{
    SendDestroy();
    if (HasScriptInstance())
    {
        m_ScriptInstance.Release();
        m_CallbackReference = 0;
        // Handles given out earlier carry the old version and no longer equal the node's.
        if (m_HandleNode != nullptr)
            ++m_HandleNode->version;
    }
}

// Moves the clock one step, or accepts a time set since the last step, then records whether the
// time jumped.
void Playable::AdvanceTime(double delta)
{
    if (!HasFlag(kPlayableTimeSet))
    {
        m_PreviousTime = m_Time;
        const double t = m_Time + delta;
        switch (m_TimeWrapMode)
        {
        case 0:
            m_Time = std::min(t, m_Duration);
            break;
        case 1:
            // Wraps around: at 0.9 with delta 0.2 and duration 1, the time becomes 0.1. A duration
            // near zero gives 0, as fmod by zero would yield NaN.
            if (t >= m_Duration)
                m_Time = std::fabs(m_Duration) <= 1e-6 ? 0.0 : std::fmod(t, m_Duration);
            else
                m_Time = t;
            break;
        case 2:
            m_Time = std::min(t, m_Duration);
            // After the min, a time that reached the end equals the duration exactly, so the tiny
            // tolerance is enough. Done stays set until the next graph start report.
            if (std::fabs(m_Time - m_Duration) <= 1e-30)
                SetFlag(kPlayableDone, true);
            break;
        default:
            m_Time = t;
            break;
        }
    }
    // Compares with where a plain step would have landed. Looping from 0.9 by 0.2 to 0.1 differs
    // by 1 and counts as a jump, as does being held at the duration.
    SetFlag(kPlayableTimeDiscontinuity, std::fabs(m_PreviousTime + delta - m_Time) > 1e-6);
    SetFlag(kPlayableTimeSet, false);
}

// Writes only this end; the source's output port is ConnectOutput's part. Port -1 appends a port
// of weight 1, while an existing port takes the new source and keeps its weight.
bool Playable::ConnectInput(Playable* source, int port)
{
    const int count = GetInputCount();
    if (port >= count || port < -1)
        return false;
    if (port == -1)
    {
        if (size_t(count) + 1 >= m_Ports->inputs.Capacity())
            m_Ports = PlayablePorts::Grow(m_Ports);
        m_Ports->inputs.PushBack(PlayablePortEntry{1.0f, source});
    }
    else
    {
        m_Ports->inputs[size_t(port)].playable = source;
    }
    if (m_Graph != nullptr)
        m_Graph->SetTopologyChanged();
    return true;
}

bool Playable::ConnectOutput(Playable* consumer, int port)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    // An occupied output is refused even for the same consumer; it has to be disconnected first.
    if (m_Ports->outputs[size_t(port)].playable != nullptr)
    {
        ErrorString(FormatString("Cannot connect output %d, it is already connected, the tree topology will be "
                                 "invalid. Disconnect it first",
                                 port));
        return false;
    }
    m_Ports->outputs[size_t(port)].playable = consumer;
    if (m_Graph != nullptr)
        m_Graph->SetTopologyChanged();
    return true;
}

void Playable::DisconnectInputPort(int port)
{
    if (port < 0 || port >= GetInputCount())
    {
        ErrorString(FormatString("Attempt to disconnect invalid input (%d)", port));
        return;
    }
    // The port itself stays, so later indices don't shift. Its weight returns to 1, unlike the 0
    // of ports added by SetInputCount.
    m_Ports->inputs[size_t(port)] = PlayablePortEntry{1.0f, nullptr};
    if (m_Graph != nullptr)
        m_Graph->SetTopologyChanged();
}

void Playable::DisconnectOutputPort(int port)
{
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString(FormatString("Attempt to disconnect invalid output (%d)", port));
        return;
    }
    m_Ports->outputs[size_t(port)] = PlayablePortEntry{1.0f, nullptr};
    if (m_Graph != nullptr)
        m_Graph->SetTopologyChanged();
}

Playable* Playable::GetInput(int index) const
{
    return index >= 0 && index < GetInputCount() ? m_Ports->inputs[size_t(index)].playable : nullptr;
}

Playable* Playable::GetOutput(int index) const
{
    return index >= 0 && index < GetOutputCount() ? m_Ports->outputs[size_t(index)].playable : nullptr;
}

void Playable::ClearOutputPortTo(const Playable* consumer)
{
    for (PlayablePortEntry& port : m_Ports->outputs)
        if (port.playable == consumer)
        {
            port.playable = nullptr;
            if (m_Graph != nullptr)
                m_Graph->SetTopologyChanged();
            // Stops after one port, so a consumer connected to several outputs takes one call per
            // connection. The port's weight is kept.
            return;
        }
}

void Playable::ClearInputPortsFrom(const Playable* source)
{
    for (PlayablePortEntry& port : m_Ports->inputs)
        if (port.playable == source)
        {
            port = PlayablePortEntry{1.0f, nullptr};
            if (m_Graph != nullptr)
                m_Graph->SetTopologyChanged();
        }
}

// Doesn't mark the topology as changed, so a caller that needs the mark sets it itself.
void Playable::ClearOutputPort(int port)
{
    if (port == -1)
        port = 0;
    if (port >= 0 && port < GetOutputCount())
        m_Ports->outputs[size_t(port)].playable = nullptr;
}

void Playable::EnsurePortCapacity(size_t count)
{
    // Each Grow climbs one class, so 20 ports from class 0 take three rounds: 4, 8, 16, 32. Inputs
    // and outputs share the record and grow together.
    while (count > m_Ports->inputs.Capacity() || count > m_Ports->outputs.Capacity())
        m_Ports = PlayablePorts::Grow(m_Ports);
}

void Playable::SetInputCount(int count)
{
    // A negative count empties the array. Dropped ports are walked before the resize, which
    // discards the pointers to their sources.
    count = std::max(count, 0);
    // Sources of dropped ports forget this consumer.
    for (int i = count; i < GetInputCount(); ++i)
        if (Playable* source = m_Ports->inputs[size_t(i)].playable)
            source->ClearOutputPortTo(this);
    EnsurePortCapacity(size_t(count));
    m_Ports->inputs.Resize(size_t(count), PlayablePortEntry{0.0f, nullptr});
    if (m_Graph != nullptr)
        m_Graph->SetTopologyChanged();
}

void Playable::SetOutputCount(int count)
{
    count = std::max(count, 0);
    // Consumers of dropped ports forget this source.
    for (int i = count; i < GetOutputCount(); ++i)
        if (Playable* consumer = m_Ports->outputs[size_t(i)].playable)
        {
            // This end is emptied first, then the consumer clears every input that holds this
            // playable.
            m_Ports->outputs[size_t(i)].playable = nullptr;
            consumer->ClearInputPortsFrom(this);
        }
    EnsurePortCapacity(size_t(count));
    m_Ports->outputs.Resize(size_t(count), PlayablePortEntry{0.0f, nullptr});
    if (m_Graph != nullptr)
        m_Graph->SetTopologyChanged();
}

void Playable::SetScriptInstance(ScriptingObjectPtr instance)
{
    m_ScriptInstance.Release();
    // The cached reference belongs to the old instance's class, so it is reset even when no new
    // instance follows.
    m_CallbackReference = 0;
    if (instance == nullptr)
        return;
    m_ScriptInstance.AcquireStrong(instance);
    m_CallbackReference = Registry().ResolveScriptCallbacks(ScriptingObjectGetClass(instance));
}

// Start is reported before the play state and stop after it, so a script sees its state changes
// between the two.
void Playable::UpdatePlayState(const PlayableVisit& visit)
{
    const int32_t type = visit.data->evaluationType;
    if (type == kEvaluateGraphStart || type == kEvaluateManual)
        NotifyGraphStart();
    const int32_t state = visit.data->effectivePlayState;
    if (state != m_LastReportedPlayState)
    {
        // Stored before the callbacks, so a nested visit with the same state doesn't report again.
        // The initial -1 makes the first visit report either state.
        m_LastReportedPlayState = state;
        PlayStateChangedHook(state);
        InvokeScriptCallback(kScriptOnPlayStateChanged, &visit, nullptr, state);
    }
    if (type == kEvaluateGraphStop)
        NotifyGraphStop();
}

void Playable::NotifyGraphStart()
{
    if (HasFlag(kPlayableGraphStartReported))
        return;
    InvokeScriptCallback(kScriptOnGraphStart, nullptr, nullptr, 0);
    SetFlag(kPlayableGraphStartReported, true);
    SetFlag(kPlayableGraphStopReported | kPlayableDone, false);
}

// Needs a reported start, so a playable that never started gets no stop. Clearing the start flag
// allows a later restart.
void Playable::NotifyGraphStop()
{
    if (!HasFlag(kPlayableGraphStartReported) || HasFlag(kPlayableGraphStopReported))
        return;
    InvokeScriptCallback(kScriptOnGraphStop, nullptr, nullptr, 0);
    SetFlag(kPlayableGraphStopReported, true);
    SetFlag(kPlayableGraphStartReported, false);
}

void Playable::SendDestroy()
{
    // A playable still started gets its stop report before the destroy one.
    NotifyGraphStop();
    InvokeScriptCallback(kScriptOnDestroy, nullptr, nullptr, 0);
}

void Playable::InvokeScriptCallback(int which, const PlayableVisit* visit, ScriptingObjectPtr userData, int32_t state)
{
    ScriptingObjectPtr instance = GetScriptInstance();
    if (instance == nullptr)
        return;
    if (m_CallbackReference == 0)
        m_CallbackReference = Registry().ResolveScriptCallbacks(ScriptingObjectGetClass(instance));
    const ScriptCallbackEntry* entry = Registry().GetCallbackEntry(m_CallbackReference);
    if (entry == nullptr || entry->methods[which] == nullptr)
        return;
    ManagedCall call;
    call.InitForObject(instance, ScriptingMethodFromHandle(entry->methods[which]));
    // Declared outside the block because the call receives its address and reads it at the invoke
    // below.
    ScriptFrameData frame{};
    if (visit != nullptr)
    {
        frame = MakeScriptFrameData(*visit);
        call.AddValuePtr(&frame);
    }
    // The extra argument follows the frame data, so the order of these adds must match the script
    // method's parameters.
    if (which == kScriptProcessFrame)
        call.AddObject(userData);
    else if (which == kScriptOnPlayStateChanged)
        call.AddEnum(state);
    // A throwing callback is logged; the walk goes on.
    call.InvokeIgnoringException();
}
