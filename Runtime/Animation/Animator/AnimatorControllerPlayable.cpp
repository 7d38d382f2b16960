/*
 * Runs one animator controller inside a playable graph: each frame it steps the controller's state
 * machines and lets them drive a private tree of mixers, clip players and pose snapshots.
 * PrepareFrame calls StepStateMachines, which updates the machines through LayerMixers and then
 * copies clip times and layer weights into the tree; Evaluate later samples that tree. The
 * parameter, layer and state queries work on the same constant, memory and workspace, which are
 * created and released together. A controller change first releases the old data, then creates the
 * new, then builds the tree on top of it.
 */
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/AnimationData/AnimationScriptingClasses.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Playables/PlayableGraph.h"

namespace
{
// Internal playables: inputs and weights fixed, not destroyable by scripts.
constexpr uint32_t kInternalCapabilities = kPlayableInputsFixed | kPlayableWeightsFixed | kPlayableNotDestroyable;

// The graph takes the playable over, so the returned pointer is only borrowed. That is why
// DestroySubtree takes the tree down through the graph and deletes nothing but the LayerMixers
// objects itself.
template <class T> T* AdoptInternal(PlayableGraph& graph, T* playable)
{
    graph.AdoptPlayable(playable);
    playable->SetCapabilities(kInternalCapabilities);
    return playable;
}

// One state mixer: a clip input per leaf slot, then the keep-values snapshot.
struct StateMixer
{
    // Input i of the mixer plays clips[i], described by states[i] and clipIndices[i]; BuildSubtree
    // gives the three vectors the same length. The keep snapshot sits on the input after the last
    // clip: with 5 leaves the clips are inputs 0 to 4 and keep is input 5.
    AnimationMixerPlayable* mixer = nullptr;
    std::vector<AnimationClipPlayable*> clips;
    std::vector<StateClipState> states;
    // Indices into the controller's clip list; -1 means no clip is bound.
    std::vector<int32_t> clipIndices;
    AnimationPoseSnapshotPlayable* keep = nullptr;
};

// A layer node: the current state's mixer at input 0 and the next state's
// at 1; during an interrupted transition the snapshot holds input 0 and
// the interrupted mixer waits on input 2.
struct LayerNode
{
    AnimationMixerPlayable* node = nullptr;
    StateMixer mixers[2];
    AnimationPoseSnapshotPlayable* snapshot = nullptr;
    // side[0] is the position in mixers of the current state's mixer, side[1] that of the next
    // state's. A finished transition swaps the two numbers instead of moving the mixers and their
    // clips.
    int side[2] = {0, 1};
    bool interrupted = false;

    // Plugs the three ports to match side and interrupted. Normally they carry current, next,
    // snapshot; with an interruption they carry snapshot, next, current. Call it after changing
    // either field.
    void Wire()
    {
        Playable* wanted[3] = {interrupted ? static_cast<Playable*>(snapshot) : mixers[side[0]].mixer,
                               mixers[side[1]].mixer,
                               interrupted ? static_cast<Playable*>(mixers[side[0]].mixer) : snapshot};
        // Weights belong to the ports, not to what is plugged in. They are read before the ports
        // are emptied and put back afterwards, so rewiring changes what a port plays but not how
        // strongly.
        float weights[3];
        for (int p = 0; p < 3; ++p)
            weights[p] = node->GetInputWeight(p);
        // All ports are emptied before the first is filled, since a playable may move from one
        // port to another and would otherwise be connected twice for a while.
        for (int p = 0; p < 3; ++p)
            if (node->GetInput(p) != nullptr)
                DisconnectInternalPlayable(node, p);
        for (int p = 0; p < 3; ++p)
        {
            ConnectInternalPlayables(wanted[p], node, 0, p);
            node->SetInputWeight(p, weights[p]);
        }
    }
};
} // namespace

// The mixers of one state machine, per motion set, as its step drives them.
class AnimatorControllerPlayable::LayerMixers final : public StateMachineMixerGraph
{
public:
    // Starts with one empty LayerNode per motion set. A motion set that no layer uses keeps a null
    // node, and Node reports it as absent; the accessors then answer 0 or false, or ignore the
    // write.
    LayerMixers(const AnimatorControllerPlayable& owner, uint32_t motionSets) : m_Owner(owner), nodes(motionSets) {}

    float GetMotionSetWeight(uint32_t f, uint32_t input) const override
    {
        const LayerNode* n = Node(f);
        return n != nullptr ? n->node->GetInputWeight(int(input)) : 0.0f;
    }
    void SetMotionSetWeight(uint32_t f, uint32_t input, float weight) override
    {
        if (LayerNode* n = Node(f))
            n->node->SetInputWeight(int(input), weight);
    }
    uint32_t GetClipInputCount(uint32_t f, StateMachineSide side) const override
    {
        const StateMixer* m = Mixer(f, side);
        return m != nullptr ? uint32_t(m->clips.size()) : 0u;
    }
    float GetClipWeight(uint32_t f, StateMachineSide side, uint32_t input) const override
    {
        const StateMixer* m = Mixer(f, side);
        return m != nullptr && input < m->clips.size() ? m->mixer->GetInputWeight(int(input)) : 0.0f;
    }
    void SetClipWeight(uint32_t f, StateMachineSide side, uint32_t input, float weight) override
    {
        if (StateMixer* m = Mixer(f, side); m != nullptr && input < m->clips.size())
            m->mixer->SetInputWeight(int(input), weight);
    }
    // The result is a reference, so an input out of range needs something to refer to: it gets
    // m_Spare, a scratch state that SyncClipPlayables does not read.
    StateClipState& GetClipState(uint32_t f, StateMachineSide side, uint32_t input) override
    {
        StateMixer* m = Mixer(f, side);
        return m != nullptr && input < m->states.size() ? m->states[input] : m_Spare;
    }
    bool GetClipLength(uint32_t f, StateMachineSide side, uint32_t input, float& length) const override
    {
        const StateMixer* m = Mixer(f, side);
        if (m == nullptr || input >= m->clips.size() || m->clipIndices[input] < 0)
            return false;
        AnimationClip* clip = m_Owner.ResolveClip(m->clipIndices[input]);
        if (clip == nullptr)
            return false;
        const std::pair<float, float> range = clip->GetRange();
        // A range of 0.5 to 2.0 gives a length of 1.5. An empty or reversed range gives 0 and
        // still answers true, because a clip is there; false is kept for an input without one.
        length = range.second > range.first ? range.second - range.first : 0.0f;
        return true;
    }
    void BindClip(uint32_t f, StateMachineSide side, uint32_t input, int32_t clipIndex) override
    {
        StateMixer* m = Mixer(f, side);
        if (m == nullptr || input >= m->clips.size())
            return;
        // The index is stored even if the clip does not resolve. In that case, and for a negative
        // index, the player gets clip ID 0; a negative index also gives it an empty sample source.
        m->clipIndices[input] = clipIndex;
        AnimationClip* clip = clipIndex >= 0 ? m_Owner.ResolveClip(clipIndex) : nullptr;
        m->clips[input]->SetClip(clip != nullptr ? clip->GetInstanceID() : 0);
        m->clips[input]->SetSampleSource(m_Owner.SampleSourceOf(clipIndex));
    }
    void SetKeepValues(uint32_t f, StateMachineSide side, float weight, bool active) override
    {
        StateMixer* m = Mixer(f, side);
        if (m == nullptr)
            return;
        // BuildSubtree connects keep after all the clips, so it is the last input.
        const int last = m->mixer->GetInputCount() - 1;
        // The snapshot is armed only when its weight leaves zero, so the pose captured then stays
        // while the weight remains above zero. The test has to come before the new weight is
        // written: for weights 0, 1, 1 with active set, the second call arms it and the third does
        // not.
        if (active && m->mixer->GetInputWeight(last) == 0.0f)
            m->keep->captureArmed = true;
        m->mixer->SetInputWeight(last, weight);
    }
    void RewireForInterruption(uint32_t f) override
    {
        // A second interruption within the same transition changes no wiring: the snapshot already
        // holds input 0.
        if (LayerNode* n = Node(f); n != nullptr && !n->interrupted)
        {
            n->interrupted = true;
            n->Wire();
        }
    }
    void CapturePose(uint32_t f) override
    {
        // Outside an interruption the snapshot waits on input 2 and is not the source being
        // blended from, so no capture is armed.
        if (LayerNode* n = Node(f); n != nullptr && n->interrupted)
            n->snapshot->captureArmed = true;
    }
    void RewireAfterTransition(uint32_t f, bool) override
    {
        LayerNode* n = Node(f);
        if (n == nullptr)
            return;
        // The next state's mixer takes over as the current one: side {0, 1} becomes {1, 0}, and
        // the former current mixer is free for the next transition. Both this swap and the cleared
        // flag must precede Wire, which reads them and returns the snapshot to input 2.
        std::swap(n->side[0], n->side[1]);
        n->interrupted = false;
        n->Wire();
    }
    bool InputZeroHasWeight(uint32_t f) const override
    {
        const LayerNode* n = Node(f);
        if (n == nullptr)
            return false;
        // During an interruption the snapshot feeds input 0, so it counts as having weight without
        // a look at the clips.
        if (n->interrupted)
            return true;
        const StateMixer& m = n->mixers[n->side[0]];
        // The loop includes the keep snapshot on the last input, so held values alone are enough
        // to answer true.
        for (int i = 0; i < m.mixer->GetInputCount(); ++i)
            if (m.mixer->GetInputWeight(i) > 0.0f)
                return true;
        return false;
    }

    LayerNode* Node(uint32_t f) { return f < nodes.size() && nodes[f].node != nullptr ? &nodes[f] : nullptr; }
    const LayerNode* Node(uint32_t f) const
    {
        return f < nodes.size() && nodes[f].node != nullptr ? &nodes[f] : nullptr;
    }
    // Translates the role the step asks for, current or next, into the mixer that plays it now. A
    // pointer kept across RewireAfterTransition would name the other role.
    StateMixer* Mixer(uint32_t f, StateMachineSide side)
    {
        LayerNode* n = Node(f);
        return n != nullptr ? &n->mixers[n->side[side]] : nullptr;
    }
    const StateMixer* Mixer(uint32_t f, StateMachineSide side) const
    {
        const LayerNode* n = Node(f);
        return n != nullptr ? &n->mixers[n->side[side]] : nullptr;
    }

    const AnimatorControllerPlayable& m_Owner;
    std::vector<LayerNode> nodes;
    StateClipState m_Spare;
};

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    // Unlike the internal playables, this one is not marked as not destroyable.
    m_Capabilities = kPlayableInputsFixed | kPlayableWeightsFixed;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // Virtual dispatch in a destructor stops at this class in any case; the qualified name says
    // so. The bound arrays go back to m_Allocator here, before the rest of the runtime data.
    AnimatorControllerPlayable::Unbind();
    DestroyBehaviourInstances();
    ReleaseRuntimeData();
    // Just the bookkeeping objects are deleted. The playables they point to belong to the graph.
    for (LayerMixers* mixers : m_Mixers)
        delete mixers;
}

RuntimeAnimatorController* AnimatorControllerPlayable::GetController() const
{
    // Resolved from the ID at each call, so a destroyed controller shows up as null; callers have
    // to test for it.
    return PPtr<RuntimeAnimatorController>::FromInstanceID(m_ControllerID).Resolve();
}

int32_t AnimatorControllerPlayable::GetSourceAsset() const
{
    return m_ControllerID;
}

ScriptingClassPtr AnimatorControllerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animatorControllerPlayable;
}

AnimationClip* AnimatorControllerPlayable::ResolveClip(int32_t clipIndex) const
{
    // An override controller's clip list is its effective one already.
    RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr || clipIndex < 0)
        return nullptr;
    const DynamicArray<PPtr<AnimationClip>>& clips = controller->GetAnimationClips();
    // An index past the end of the list gives null, just as a missing clip does.
    return size_t(clipIndex) < clips.Size() ? clips[size_t(clipIndex)].Resolve() : nullptr;
}

AnimationClipSampleSource AnimatorControllerPlayable::SampleSourceOf(int32_t clipIndex) const
{
    AnimationClipSampleSource source;
    const AnimationSet* set = m_SetBindings != nullptr ? m_SetBindings->animationSet : nullptr;
    // Without an animation set, or with an index outside it, the clip player gets a default
    // source.
    if (set == nullptr || clipIndex < 0 || uint32_t(clipIndex) >= set->clipCount)
        return source;
    const AnimationSetClip& entry = set->clips[clipIndex];
    source.constant = entry.clip != nullptr ? entry.clip->GetMuscleClip() : nullptr;
    // Borrowed from the animation set, so the source is good only as long as the bindings it came
    // from. BuildSubtree fetches m_SetBindings anew.
    source.record = &entry.record;
    source.objectReferenceStride = set->objectReferenceStride;
    return source;
}

// Switches to another controller from scratch: the old behaviours, parameter values and state
// positions are lost. The same controller again does nothing. The order matters, since
// CreateRuntimeData resolves the new ID and BuildSubtree needs the memory created just before it.
void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    const int32_t id = controller != nullptr ? controller->GetInstanceID() : 0;
    if (id == m_ControllerID)
        return;
    DestroyBehaviourInstances();
    ReleaseRuntimeData();
    m_ControllerID = id;
    CreateRuntimeData();
    BuildSubtree();
    m_NeedsBind = true;
    // Stepping off the main thread needs the asset's consent and a controller without behaviours,
    // because their messages run script code.
    m_JobSafe =
        controller != nullptr && controller->GetMultiThreadedStateMachine() && controller->GetBehaviours().Empty();
}

// Unlike SetController, this keeps the memory, so parameters and state positions carry over. The
// new controller's constant is then used with the old memory and workspace, and must therefore
// have the same layers, state machines and parameters.
void AnimatorControllerPlayable::ReplaceController(RuntimeAnimatorController* controller)
{
    m_ControllerID = controller != nullptr ? controller->GetInstanceID() : 0;
    m_NeedsBind = true;
    BuildSubtree();
}

void AnimatorControllerPlayable::CreateRuntimeData()
{
    RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr)
        return;
    ControllerConstant* constant = controller->GetControllerConstant();
    // A controller refused at load is left without layers (and values): it
    // plays nothing.
    if (constant != nullptr && constant->m_LayerCount == 0)
        constant = nullptr;
    SetConstant(constant);
    if (m_Constant == nullptr)
    {
        // Reached both for a controller without a constant and for one without layers, which was
        // set to null above.
        WarningString(FormatString("The Animator Controller (%s) you have used is not valid. Animations will not play",
                                   controller->GetName()));
        return;
    }
    m_Requests = CreateControllerRequestRecord(*m_Constant, m_Allocator);
    SetMemory(CreateControllerMemory(*m_Constant, m_Allocator));
    m_Workspace = CreateControllerWorkspace(*m_Constant, m_Allocator);
    // Zero marks a memory made of separate allocations. A nonzero size marks one contiguous block
    // of that many bytes, which has to be freed differently.
    m_MemoryBlockSize = 0;
    // If one of the three allocations fails the others are given back too, so the runtime data is
    // either complete or absent.
    if (m_Requests == nullptr || m_Memory == nullptr || m_Workspace == nullptr)
        ReleaseRuntimeData();
}

void AnimatorControllerPlayable::ReleaseRuntimeData()
{
    DestroyControllerRequestRecord(m_Requests, m_Allocator);
    // A compacted memory is one block and takes one Deallocate; the one CreateControllerMemory
    // made has to go through its matching destroy function.
    if (m_MemoryBlockSize != 0)
        m_Allocator.Deallocate(m_Memory);
    else
        DestroyControllerMemory(m_Memory, m_Allocator);
    DestroyControllerWorkspace(m_Workspace, m_Allocator);
    m_Requests = nullptr;
    // Goes through the setter, as SetConstant does below, so that the cached parameter pointers
    // are cleared along with the memory.
    SetMemory(nullptr);
    m_Workspace = nullptr;
    m_MemoryBlockSize = 0;
    SetConstant(nullptr);
}

// Sets m_Constant and caches its parameter list, which FindParameter searches directly. A constant
// without such a list leaves a count of 0, so lookups end as missing.
void AnimatorControllerPlayable::SetConstant(ControllerConstant* constant)
{
    m_Constant = constant;
    const ValueArrayConstant* parameters = constant != nullptr ? constant->m_Values.Get() : nullptr;
    const bool listed = parameters != nullptr && !parameters->m_ValueArray.IsNull();
    m_ParameterEntries = listed ? parameters->m_ValueArray.Get() : nullptr;
    m_ParameterEntryCount = listed ? parameters->m_Count : 0;
}

// Keeps m_ParameterValues in step with m_Memory. AccessParameter uses the cached pointer, so each
// place that moves the memory, such as CompactMemory and RestoreMemory, must come through here or
// parameters would be read from a freed block.
void AnimatorControllerPlayable::SetMemory(ControllerMemory* memory)
{
    m_Memory = memory;
    m_ParameterValues = memory != nullptr ? memory->m_Values.Get() : nullptr;
}

// Copies the memory into one contiguous block, which RestoreMemory can then overwrite in place.
// The old memory is destroyed only after the copy succeeded, so a failure changes nothing. A
// memory already compacted answers true at once.
bool AnimatorControllerPlayable::CompactMemory()
{
    if (m_Memory == nullptr)
        return false;
    if (m_MemoryBlockSize != 0)
        return true;
    size_t size = 0;
    ControllerMemory* block = CopyBlob(*m_Memory, m_Allocator, size);
    if (block == nullptr)
        return false;
    DestroyControllerMemory(m_Memory, m_Allocator);
    SetMemory(block);
    m_MemoryBlockSize = size;
    return true;
}

namespace
{
// Whether a recorded memory has the shape of the live one, so the state
// machines and the parameter reads stay inside it.
bool SameMemoryLayout(const ControllerMemory& a, const ControllerMemory& b)
{
    // Either both memories have a value array or neither has, so testing x for null below covers y
    // as well.
    if (a.m_StateMachineCount != b.m_StateMachineCount || a.m_LayerCount != b.m_LayerCount ||
        a.m_Values.IsNull() != b.m_Values.IsNull())
        return false;
    const ValueArray* x = a.m_Values.Get();
    const ValueArray* y = b.m_Values.Get();
    return x == nullptr || (x->m_PositionCount == y->m_PositionCount && x->m_QuaternionCount == y->m_QuaternionCount &&
                            x->m_ScaleCount == y->m_ScaleCount && x->m_FloatCount == y->m_FloatCount &&
                            x->m_IntCount == y->m_IntCount && x->m_BoolCount == y->m_BoolCount);
}
} // namespace

// Replaces the live memory by a recorded one and marks it as in playback, which makes PrepareFrame
// stop stepping. A recording of another shape is refused and the live memory stays.
bool AnimatorControllerPlayable::RestoreMemory(const ControllerMemory& recorded)
{
    if (!CompactMemory() || !SameMemoryLayout(*m_Memory, recorded))
        return false;
    ControllerMemory& source = const_cast<ControllerMemory&>(recorded);
    size_t size = 0;
    {
        // Writing over the existing block avoids an allocation for each restored frame.
        // m_MemoryBlockSize stays the block's capacity even when the copy is smaller: in a block
        // of 512 bytes, a frame of 400 can be followed by one of 500.
        FixedBufferAllocator inPlace(m_Memory, m_MemoryBlockSize);
        if (ControllerMemory* copy = CopyBlob(source, inPlace, size))
        {
            SetMemory(copy);
            m_Memory->m_InPlayback = true;
            return true;
        }
    }
    // The recorded frame needs more room: a fresh block of the size it asked for.
    m_Allocator.Deallocate(m_Memory);
    // The old block is already gone, so a failure from here on leaves the playable without memory,
    // not with the previous one.
    SetMemory(nullptr);
    m_MemoryBlockSize = 0;
    // Requests at least one byte, so a size of 0 does not become an empty allocation.
    void* block = m_Allocator.Allocate(size != 0 ? size : 1, 16);
    if (block == nullptr)
        return false;
    FixedBufferAllocator fresh(block, size);
    ControllerMemory* copy = CopyBlob(source, fresh, size);
    if (copy == nullptr)
    {
        // The block is not in m_Memory yet, so ReleaseRuntimeData would not find it; it is freed
        // here.
        m_Allocator.Deallocate(block);
        return false;
    }
    SetMemory(copy);
    m_MemoryBlockSize = size;
    m_Memory->m_InPlayback = true;
    return true;
}

void AnimatorControllerPlayable::DestroySubtree()
{
    // While the graph destroys everything, the ports are emptied first and
    // the internal playables may be gone already: only a subtree still
    // connected here is marked.
    const bool connected = m_LayerMixer != nullptr && GetInputCount() > 0 && GetInput(0) == m_LayerMixer;
    if (connected)
        if (PlayableGraph* graph = GetGraph())
            graph->DestroySubgraph(m_LayerMixer->GetHandle());
    // The pointer and the bookkeeping are dropped even if nothing was marked, since the playables
    // behind them can no longer be relied on.
    m_LayerMixer = nullptr;
    for (LayerMixers* mixers : m_Mixers)
        delete mixers;
    m_Mixers.clear();
}

// Goes from the layer to its state machine, then to the motion set it plays there. Gives null for
// a layer without a state machine, whose index 0xFFFFFFFF lies beyond m_Mixers.
AnimationMixerPlayable* AnimatorControllerPlayable::GetLayerNode(int32_t layer) const
{
    if (m_Constant == nullptr || layer < 0 || uint32_t(layer) >= m_Constant->m_LayerCount)
        return nullptr;
    const LayerConstant& constant = *m_Constant->m_LayerArray[layer];
    if (constant.m_StateMachineIndex >= m_Mixers.size())
        return nullptr;
    const LayerMixers& mixers = *m_Mixers[constant.m_StateMachineIndex];
    const LayerNode* node = mixers.Node(constant.m_StateMachineMotionSetIndex);
    return node != nullptr ? node->node : nullptr;
}

// Builds the tree anew: a layer mixer under this playable, a node for each layer, two state mixers
// and a snapshot under each node, and a clip player per leaf under each state mixer. It then
// starts the state machines on the existing memory, so the runtime data must have been created
// before. If something needed is missing, the old tree is gone and none replaces it.
void AnimatorControllerPlayable::BuildSubtree()
{
    DestroySubtree();
    RuntimeAnimatorController* controller = GetController();
    PlayableGraph* graph = GetGraph();
    if (controller == nullptr || controller->GetControllerConstant() == nullptr || graph == nullptr ||
        m_Memory == nullptr)
        return;
    // Fetched again because ReplaceController changes the controller without creating runtime
    // data.
    SetConstant(controller->GetControllerConstant());
    m_SetBindings = controller->GetAnimationSetBindings();
    // Clip index i has to stay at position i, so a clip that does not resolve leaves a null entry.
    m_ClipConstants.clear();
    for (size_t i = 0; i < controller->GetAnimationClips().Size(); ++i)
    {
        AnimationClip* clip = ResolveClip(int32_t(i));
        m_ClipConstants.push_back(clip != nullptr ? clip->GetMuscleClip() : nullptr);
    }

    m_LayerMixer = AdoptInternal(*graph, new AnimationLayerMixerPlayable);
    // The first build finds no input and adds one with -1; later builds reuse port 0.
    ConnectInternalPlayables(m_LayerMixer, this, 0, GetInputCount() == 0 ? -1 : 0);
    // All LayerMixers exist before the layer loop, which picks them by state machine index and
    // fills in their nodes.
    for (uint32_t s = 0; s < m_Constant->m_StateMachineCount; ++s)
        m_Mixers.push_back(new LayerMixers(*this, m_Constant->m_StateMachineArray[s]->m_MotionSetCount));

    for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
    {
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        const uint32_t s = layer.m_StateMachineIndex;
        if (s >= m_Constant->m_StateMachineCount || layer.m_StateMachineMotionSetIndex >= m_Mixers[s]->nodes.size())
            continue;
        // New nodes are wired without an interruption. With a memory kept by ReplaceController the
        // flag could still be set from the old tree, so it is reset to match.
        m_Memory->m_StateMachineMemory[s]->m_InInterruptedTransition = false;
        LayerNode& node = m_Mixers[s]->nodes[layer.m_StateMachineMotionSetIndex];
        node = LayerNode();
        node.node = AdoptInternal(*graph, new AnimationMixerPlayable(0, false));
        ConnectInternalPlayables(node.node, m_LayerMixer, 0, -1);
        m_LayerMixer->SetInputWeight(int(l), l == 0 ? 1.0f : m_Memory->m_LayerWeights[l]);
        // Each state mixer gets as many clip inputs as the workspace can hold, so entering a state
        // only binds other clips to existing inputs.
        const uint32_t leaves = m_Workspace->workspaces[s]->capacity;
        // Connection order sets the port numbers: the two state mixers become inputs 0 and 1 and
        // the snapshot input 2, as LayerNode expects.
        for (StateMixer& mixer : node.mixers)
        {
            mixer.mixer = AdoptInternal(*graph, new AnimationMixerPlayable(0, false));
            ConnectInternalPlayables(mixer.mixer, node.node, 0, -1);
        }
        node.snapshot = AdoptInternal(*graph, new AnimationPoseSnapshotPlayable);
        ConnectInternalPlayables(node.snapshot, node.node, 0, -1);
        // Input 0 starts at full weight, so the current state plays alone until a transition
        // shifts the weights.
        node.node->SetInputWeight(0, 1.0f);
        node.node->SetInputWeight(1, 0.0f);
        node.node->SetInputWeight(2, 0.0f);
        for (StateMixer& mixer : node.mixers)
        {
            mixer.states.assign(leaves, StateClipState());
            mixer.clipIndices.assign(leaves, -1);
            for (uint32_t i = 0; i < leaves; ++i)
            {
                // Their time is the state machine's alone: the graph does not advance it.
                mixer.clips.push_back(AdoptInternal(*graph, new AnimationClipPlayable));
                mixer.clips.back()->SetSpeed(0.0);
                ConnectInternalPlayables(mixer.clips.back(), mixer.mixer, 0, -1);
                mixer.mixer->SetInputWeight(int(i), 0.0f);
            }
            mixer.keep = AdoptInternal(*graph, new AnimationPoseSnapshotPlayable);
            ConnectInternalPlayables(mixer.keep, mixer.mixer, 0, -1);
            // The clips took inputs 0 to leaves - 1, so keep has the input numbered leaves.
            mixer.mixer->SetInputWeight(int(leaves), 0.0f);
        }
    }

    // Starting comes after the layer loop, because StartStateMachine gets the finished mixers
    // through the output BuildInput prepares.
    for (uint32_t s = 0; s < m_Constant->m_StateMachineCount; ++s)
    {
        StateMachineInput input;
        StateMachineControllerContext context;
        BuildInput(s, 0.0f, input, context);
        StartStateMachine(*m_Constant->m_StateMachineArray[s], input, *m_Workspace->outputs[s],
                          *m_Memory->m_StateMachineMemory[s], *m_Workspace->workspaces[s]);
    }
    // Carries the start states' times and the layer weights over at once, so the tree matches the
    // memory before the first step.
    SyncClipPlayables();
    UpdateLayerWeights();
}

// Fills what one state machine needs for a start or a step. input keeps a pointer to context, and
// both point into the memory and workspace, so the caller must keep context alive until the step
// is done.
void AnimatorControllerPlayable::BuildInput(uint32_t s, float delta, StateMachineInput& input,
                                            StateMachineControllerContext& context)
{
    ControllerWorkspace& workspace = *m_Workspace;
    // The weight array is shared by the state machines, so what the previous one left is cleared
    // first.
    for (uint32_t f = 0; f < workspace.motionSetCount; ++f)
        workspace.motionSetTimingWeights[f] = 0.0f;
    int32_t mainLayer = -1;
    for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
    {
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        if (layer.m_StateMachineIndex != s || layer.m_StateMachineMotionSetIndex >= workspace.motionSetCount)
            continue;
        const uint32_t f = layer.m_StateMachineMotionSetIndex;
        // Motion set 0 belongs to the layer that owns the state machine, and its timing counts in
        // full. Other sets are synced layers, which count only if they affect timing: at layer
        // weight 0.5 such a set gets 0.5, and without the option 0.
        if (f == 0)
        {
            workspace.motionSetTimingWeights[f] = 1.0f;
            if (mainLayer < 0)
                mainLayer = int32_t(l);
        }
        else
            workspace.motionSetTimingWeights[f] = layer.m_SyncedLayerAffectsTiming ? m_Memory->m_LayerWeights[l] : 0.0f;
    }
    input.deltaTime = delta;
    input.timeScale = m_Requests != nullptr ? m_Requests->weight : 1.0f;
    input.layout = m_Constant->m_Values.Get();
    input.values = m_Memory->m_Values.Get();
    input.firstEval = m_Memory->m_FirstEval;
    input.motionSetWeights = workspace.motionSetTimingWeights;
    input.clips = BlendClipTable{m_ClipConstants.data(), uint32_t(m_ClipConstants.size())};
    // Without an owning layer the index falls back to 0, and pending stays null, so no requested
    // state change is handed over.
    context.layerIndex = mainLayer < 0 ? 0 : mainLayer;
    context.pending = mainLayer >= 0 && m_Requests != nullptr && uint32_t(mainLayer) < m_Requests->layerCount
                          ? &m_Requests->requests[mainLayer]
                          : nullptr;
    // A null host tells the state machine that there are no behaviours to send to.
    context.host = m_BehaviourInstances.Empty() ? nullptr : static_cast<StateMachineBehaviourHost*>(this);
    input.controller = &context;
    input.triggers = workspace.triggers;
    input.triggerCount = workspace.triggerCount;
    // Gives the state machine the tree nodes it drives. They are set for each step, since
    // BuildSubtree may have replaced them.
    workspace.outputs[s]->mixers = s < m_Mixers.size() ? m_Mixers[s] : nullptr;
}

// The clip playables take the times and switches the step wrote for them.
void AnimatorControllerPlayable::SyncClipPlayables()
{
    for (LayerMixers* mixers : m_Mixers)
        for (LayerNode& node : mixers->nodes)
            if (node.node != nullptr)
                for (StateMixer& mixer : node.mixers)
                    for (size_t i = 0; i < mixer.clips.size(); ++i)
                    {
                        const StateClipState& state = mixer.states[i];
                        AnimationClipPlayable& clip = *mixer.clips[i];
                        clip.SetTime(state.localTime);
                        clip.applyFootIK = state.ikOnFeet;
                        clip.mirror = state.mirror;
                        clip.cycleOffset = state.cycleOffset;
                        clip.writeDefaults = state.writeDefaults;
                        clip.clipSpeed = state.speed;
                    }
}

// Advances all state machines by delta, then brings the tree up to date. Both flags are cleared
// first: after an early return m_StateMachinesRan is false, and FireBehaviourMessages sends
// nothing for old events.
void AnimatorControllerPlayable::StepStateMachines(float delta)
{
    m_PoseCaptureRequested = false;
    m_StateMachinesRan = false;
    if (!IsInitialized())
        return;
    ControllerWorkspace& workspace = *m_Workspace;
    // The state machines write 1 here for a trigger they used, so marks of the previous step must
    // go first.
    for (uint32_t i = 0; i < workspace.triggerCount; ++i)
        workspace.triggers[i] = 0;
    for (uint32_t s = 0; s < m_Constant->m_StateMachineCount; ++s)
    {
        StateMachineInput input;
        StateMachineControllerContext context;
        BuildInput(s, delta, input, context);
        StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[s];
        StateMachineOutput& output = *workspace.outputs[s];
        UpdateStateMachine(*m_Constant->m_StateMachineArray[s], input, output, memory, *workspace.workspaces[s]);
        if (memory.m_InInterruptedTransition || output.interrupted)
            m_PoseCaptureRequested = true;
        // The state machine's own request is turned into one for the playable and then cleared, so
        // it is handled once; PrepareFrame passes it up the chain.
        if (memory.m_ResetPlayableGraph)
            m_RebindRequested = true;
        memory.m_ResetPlayableGraph = false;
        if (!IsInitialized())
            return;
    }
    ValueArray& values = *m_Memory->m_Values;
    // Used triggers are reset only after all state machines have stepped, so one trigger can start
    // transitions in several of them within the same step. Triggers share the bool array:
    // triggers[2] == 1 sets bool value 2 to false.
    for (uint32_t i = 0; i < workspace.triggerCount && i < values.m_BoolCount; ++i)
        if (workspace.triggers[i] == 1)
            values.m_BoolValues[i] = false;
    m_StateMachinesRan = true;
    SyncClipPlayables();
    UpdateLayerWeights();
}

void AnimatorControllerPlayable::UpdateLayerWeights()
{
    if (m_LayerMixer == nullptr || !IsInitialized())
        return;
    for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
    {
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        float weight = 1.0f;
        // Layer 0 is the base and plays at full weight whatever m_LayerWeights holds for it.
        if (l != 0)
        {
            weight = m_Memory->m_LayerWeights[l];
            if (layer.m_StateMachineIndex < m_Memory->m_StateMachineCount)
            {
                const StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[layer.m_StateMachineIndex];
                // The motion set's automatic weight scales the mixer input but not the layer
                // record. With a layer weight of 0.8 and an automatic weight of 0.5 the input gets
                // 0.4, while the record keeps 0.8.
                if (layer.m_StateMachineMotionSetIndex < memory.m_MotionSetCount)
                    weight *= memory.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex];
            }
        }
        m_LayerMixer->SetInputWeight(int(l), weight);
        if (AnimationLayerRecord* record = m_LayerMixer->GetLayerRecord(int(l)))
        {
            record->weight = l == 0 ? 1.0f : m_Memory->m_LayerWeights[l];
            record->additive = layer.m_LayerBlendingMode == 1;
        }
    }
}

// Ends the first evaluation. m_FirstEval is 0 until a frame with a nonzero delta, 1 from
// PrepareFrame on, and 2 after this call; other values are left alone.
void AnimatorControllerPlayable::MarkFirstUpdateDone()
{
    if (IsInitialized() && m_Memory->m_FirstEval == 1)
        m_Memory->m_FirstEval = 2;
}

void AnimatorControllerPlayable::PrepareFrame(const PlayableVisit& visit)
{
    // In playback the memory comes from RestoreMemory, and a step would overwrite the recorded
    // frame.
    if (!IsInitialized() || GetInputCount() == 0 || GetInput(0) == nullptr || m_Memory->m_InPlayback)
        return;
    const double delta = visit.data != nullptr ? visit.data->deltaTime : 0.0;
    // A frame with delta 0 does not count as the first one, so evaluating without advancing time
    // leaves the marker at 0.
    if (m_Memory->m_FirstEval == 0 && delta != 0.0)
        m_Memory->m_FirstEval = 1;
    StepStateMachines(float(delta));
    // The top of the animation chain that consumes this playable.
    Playable* top = this;
    // Follows the single output upwards until a playable has no consumer. With several outputs, or
    // a consumer of another kind, there is no single animation chain and no request is raised. The
    // depth limit ends the walk even if the outputs form a loop.
    for (int depth = 0; depth < 4096; ++depth)
    {
        if (top->GetOutputCount() > 1)
            return;
        Playable* consumer = top->GetOutputCount() == 1 ? top->GetOutput(0) : nullptr;
        if (consumer == nullptr)
            break;
        if (consumer->GetKind() != kAnimationPlayableKind)
            return;
        top = consumer;
    }
    AnimationPlayable& chainTop = static_cast<AnimationPlayable&>(*top);
    // Binding and pose capture are requested on the top playable for the whole chain, not on this
    // one.
    if (NeedsBinding() || m_RebindRequested)
        chainTop.SetRebindRequested(true);
    if (m_PoseCaptureRequested)
        chainTop.SetPoseCaptureRequested(true);
}

void AnimatorControllerPlayable::Release()
{
    // The tree goes first, while it is still connected, since DestroySubtree marks only a
    // connected one. The base class comes last.
    DestroySubtree();
    DestroyBehaviourInstances();
    ReleaseRuntimeData();
    Unbind();
    Playable::Release();
}

void AnimatorControllerPlayable::CollectClips(DynamicArray<int32_t>& clips)
{
    if (RuntimeAnimatorController* controller = GetController())
        for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
            if (clip.Resolve() != nullptr)
                clips.PushBack(clip.GetInstanceID());
}

void AnimatorControllerPlayable::CapturePose(const AnimationEvaluationConstant& constant, const AnimationNodeState*)
{
    if (IsInitialized() && m_LayerMixer != nullptr)
        for (int i = 0; i < m_LayerMixer->GetInputCount(); ++i)
            if (AnimationPlayable* layer = FindAnimationInput(*m_LayerMixer, i))
                layer->CapturePose(constant, nullptr);
    // Cleared even if there was no tree to capture, so a request does not outlive this call.
    m_PoseCaptureRequested = false;
}

void AnimatorControllerPlayable::CollectControllerPlayables(DynamicArray<AnimationPlayable*>& list)
{
    // This controller goes ahead of those found among its inputs.
    list.PushBack(this);
    AnimationPlayable::CollectControllerPlayables(list);
}

void AnimatorControllerPlayable::Bind(const AnimationBindingContext& context)
{
    // Already bound, or without a controller, there are no parameters to map, and only the base
    // class has work to do.
    if (m_Bound || m_ControllerID == 0)
    {
        AnimationPlayable::Bind(context);
        return;
    }
    Unbind();
    if (m_Constant != nullptr && context.layout != nullptr && m_Constant->m_Values.Get() != nullptr)
    {
        const ValueArrayConstant& parameters = *m_Constant->m_Values;
        m_ParameterCount = parameters.m_Count;
        m_ParameterCurveMap = NewBlobArray<int32_t>(m_Allocator, m_ParameterCount);
        // -1 means that no curve drives the parameter, which is what IsCurveDriven tests for.
        for (uint32_t i = 0; i < m_ParameterCount && m_ParameterCurveMap != nullptr; ++i)
            m_ParameterCurveMap[i] = -1;
        // Parameters animated by curves: bindings on the Animator itself,
        // which the set lays out first.
        if (m_SetBindings != nullptr && m_ParameterCurveMap != nullptr)
            for (uint32_t b = 0; b < m_SetBindings->genericBindingsCount; ++b)
            {
                const GenericBinding& binding = m_SetBindings->genericBindings[b];
                if (binding.typeID != 95 || binding.path != 0)
                    continue;
                const int32_t parameter = FindValueIndexById(&parameters, binding.attribute);
                // The map goes from parameter to binding: if binding 7 carries the ID of parameter
                // 3, entry 3 becomes 7. If two bindings name the same parameter the later one
                // wins.
                if (parameter >= 0)
                    m_ParameterCurveMap[parameter] = int32_t(b);
            }
        m_ControllerValues = CreateValueArray(context.layout, m_Allocator);
        // General defaults go in first and the parameters' current values over them. In the other
        // order a curve-driven parameter would fall back to the general default instead of the
        // value it holds in the controller.
        if (m_ControllerValues != nullptr && context.defaultValues != nullptr)
            CopyValueArray(*context.defaultValues, *m_ControllerValues);
        if (m_ControllerValues != nullptr && m_ParameterCurveMap != nullptr && m_Memory != nullptr)
            CopyValuesToMapped(parameters, *m_Memory->m_Values, *context.layout, *m_ControllerValues,
                               m_ParameterCurveMap);
    }
    if (m_LayerMixer != nullptr)
        m_LayerMixer->SetLayerMaskSource(m_Constant);
    AnimationPlayable::Bind(context);
}

void AnimatorControllerPlayable::Unbind()
{
    if (m_ControllerValues != nullptr)
        DestroyValueArray(m_ControllerValues, m_Allocator);
    if (m_ParameterCurveMap != nullptr)
        m_Allocator.Deallocate(m_ParameterCurveMap);
    // Cleared pointers let Bind, Release and the destructor each call this without freeing an
    // array twice.
    m_ControllerValues = nullptr;
    m_ParameterCurveMap = nullptr;
    m_ParameterCount = 0;
    AnimationPlayable::Unbind();
}

void AnimatorControllerPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                          const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    const ValueArrayConstant* parameters = m_Constant != nullptr ? m_Constant->m_Values.Get() : nullptr;
    const bool mapped = m_ParameterCurveMap != nullptr && parameters != nullptr && IsInitialized() &&
                        constant.layout != nullptr && output.nodeState->m_Values != nullptr;
    // Evaluation starts from the parameters' current values: with entry 3 mapped to 7, parameter 3
    // is copied to value 7. After the tree has been evaluated, value 7 is copied back to parameter
    // 3.
    if (mapped)
        CopyValuesToMapped(*parameters, *m_Memory->m_Values, *constant.layout, *output.nodeState->m_Values,
                           m_ParameterCurveMap);
    AnimationEvaluationInput own = input;
    // Inputs below see this controller's defaults, which include its parameters, instead of the
    // caller's. The change is made on a copy, so the caller's input stays as it was.
    if (m_ControllerValues != nullptr)
        own.defaultValues = m_ControllerValues;
    AnimationPlayable::Evaluate(constant, own, output);
    // Writing back lets the next step's conditions and the parameter getters see what the curves
    // produced.
    if (mapped)
        CopyValuesFromMapped(*constant.layout, *output.nodeState->m_Values, *parameters, *m_Memory->m_Values,
                             m_ParameterCurveMap);
}

// --- parameters -------------------------------------------------------------

inline int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, ParameterEntry& found) const
{
    // found is filled in only together with kParameterDone, so callers must test the answer before
    // reading it.
    if (!IsInitialized())
        return kParameterNotInitialized;
    for (uint32_t i = 0; i < m_ParameterEntryCount; ++i)
        if (m_ParameterEntries[i].m_ID == id)
        {
            // entry is the position among all parameters, by which the curve map is indexed; index
            // is the slot within the array of the parameter's own type. In a list of float, int,
            // float, the third has entry 2 and would use float slot 1.
            found.entry = i;
            found.type = m_ParameterEntries[i].m_Type;
            found.index = m_ParameterEntries[i].m_Index;
            return kParameterDone;
        }
    return kParameterMissing;
}

// Reads the entry found by FindParameter instead of searching again.
inline bool AnimatorControllerPlayable::IsCurveDriven(const ParameterEntry& found) const
{
    // Before Bind there is no map, so no parameter counts as curve-driven and setters go through.
    return m_ParameterCurveMap != nullptr && found.entry < m_ParameterCount && m_ParameterCurveMap[found.entry] != -1;
}

namespace
{
// Where the parameters of one script type live, and which stored types that
// script type reaches: bools also reach triggers.
template <class T> struct ParameterSlots;
template <> struct ParameterSlots<float>
{
    static bool Accepts(uint32_t type) { return type == kFloatValueType; }
    static uint32_t Count(const ValueArray& values) { return values.m_FloatCount; }
    static float* Values(ValueArray& values) { return values.m_FloatValues.Get(); }
};
template <> struct ParameterSlots<int32_t>
{
    static bool Accepts(uint32_t type) { return type == kIntValueType; }
    static uint32_t Count(const ValueArray& values) { return values.m_IntCount; }
    static int32_t* Values(ValueArray& values) { return values.m_IntValues.Get(); }
};
template <> struct ParameterSlots<bool>
{
    // A trigger is stored as a bool in the same array, so SetBool with true also fires it and
    // GetBool reads whether it is still pending.
    static bool Accepts(uint32_t type) { return type == kBoolValueType || type == kTriggerValueType; }
    static uint32_t Count(const ValueArray& values) { return values.m_BoolCount; }
    static bool* Values(ValueArray& values) { return values.m_BoolValues.Get(); }
};
} // namespace

// A getter's value is 0 whenever it does not answer done; a setter refuses a
// curve-driven parameter before it looks at the type. Inlined into each
// getter and setter, where the unused side folds away.
template <class T>
inline __attribute__((always_inline)) int32_t AnimatorControllerPlayable::AccessParameter(uint32_t id, T* read,
                                                                                          const T* write) const
{
    if (read != nullptr)
        *read = T();
    ParameterEntry entry;
    const int32_t found = FindParameter(id, entry);
    if (found != kParameterDone)
        return found;
    if (write != nullptr && IsCurveDriven(entry))
        return kParameterControlledByCurve;
    ValueArray& values = *m_ParameterValues;
    // Nothing is converted: SetFloat on an int parameter answers a type mismatch and leaves the
    // value alone. An index beyond the type's array gets the same answer, before the slot is
    // touched.
    if (!ParameterSlots<T>::Accepts(entry.type) || entry.index >= ParameterSlots<T>::Count(values))
        return kParameterTypeMismatch;
    T& slot = ParameterSlots<T>::Values(values)[entry.index];
    if (read != nullptr)
        *read = slot;
    // The method is const although it writes here: the slot lies in the memory behind a pointer,
    // not in this object, which lets getters and setters share the code.
    if (write != nullptr)
        slot = *write;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    return AccessParameter<float>(id, &value, nullptr);
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    return AccessParameter<float>(id, nullptr, &value);
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    return AccessParameter<int32_t>(id, &value, nullptr);
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    return AccessParameter<int32_t>(id, nullptr, &value);
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    return AccessParameter<bool>(id, &value, nullptr);
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    return AccessParameter<bool>(id, nullptr, &value);
}

// Answers a status, not a bool: kParameterDone means that the parameter exists and no curve drives
// it; a failed lookup returns its own code.
int32_t AnimatorControllerPlayable::IsParameterControlledByCurve(uint32_t id) const
{
    ParameterEntry entry;
    const int32_t found = FindParameter(id, entry);
    if (found != kParameterDone)
        return found;
    return IsCurveDriven(entry) ? kParameterControlledByCurve : kParameterDone;
}

// The controller is each warning's context.
void AnimatorControllerPlayable::ReportParameterResult(int32_t result, const char* name) const
{
    Object* context = GetController();
    // Results are tested bit by bit, so one that combines several failures gives a warning for
    // each.
    if ((result & kParameterTypeMismatch) != 0)
        WarningStringObject(FormatString("Parameter type '%s' does not match.", name), context);
    if ((result & kParameterMissing) != 0)
        WarningStringObject(FormatString("Parameter '%s' does not exist.", name), context);
    if ((result & kParameterNotInitialized) != 0)
        WarningStringObject("Animator has not been initialized.", context);
    if ((result & kParameterControlledByCurve) != 0)
        WarningStringObject(FormatString("Parameter '%s' is controlled by a curve.", name), context);
}

void AnimatorControllerPlayable::ReportParameterResult(int32_t result, uint32_t id) const
{
    // Without a name the ID is printed as a signed number: 0xFFFFFFFF appears as "Hash -1".
    ReportParameterResult(result, FormatString("Hash %d", int32_t(id)).CStr());
}

std::vector<AnimatorControllerParameter> AnimatorControllerPlayable::GetParameters() const
{
    std::vector<AnimatorControllerParameter> list;
    if (!IsInitialized() || m_Constant->m_Values.IsNull())
        return list;
    RuntimeAnimatorController* controller = GetController();
    const ValueArrayConstant& parameters = *m_Constant->m_Values;
    // These are the defaults from the asset, not the values the parameters hold now.
    const ValueArray* defaults = m_Constant->m_DefaultValues.Get();
    for (uint32_t i = 0; i < parameters.m_Count; ++i)
    {
        const ValueConstant& entry = parameters.m_ValueArray[i];
        AnimatorControllerParameter parameter;
        if (controller != nullptr)
            parameter.name = controller->GetStringFromID(entry.m_ID);
        parameter.type = entry.m_Type;
        // Each default is read only if the type fits and the slot lies inside its array. A trigger
        // matches none of the three tests and keeps the initial values of
        // AnimatorControllerParameter.
        if (defaults != nullptr && entry.m_Type == kFloatValueType && entry.m_Index < defaults->m_FloatCount)
            parameter.defaultFloat = defaults->m_FloatValues[entry.m_Index];
        if (defaults != nullptr && entry.m_Type == kIntValueType && entry.m_Index < defaults->m_IntCount)
            parameter.defaultInt = defaults->m_IntValues[entry.m_Index];
        if (defaults != nullptr && entry.m_Type == kBoolValueType && entry.m_Index < defaults->m_BoolCount)
            parameter.defaultBool = defaults->m_BoolValues[entry.m_Index];
        list.push_back(parameter);
    }
    return list;
}

// --- layers and states ------------------------------------------------------

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    // Without runtime data this fails silently; the warning is only for a wrong index on a running
    // controller.
    if (!IsInitialized())
        return false;
    if (layer >= 0 && uint32_t(layer) < m_Constant->m_LayerCount)
        return true;
    WarningString(FormatString("Invalid Layer Index '%d'", layer));
    return false;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsInitialized() ? int32_t(m_Constant->m_LayerCount) : 0;
}

String AnimatorControllerPlayable::GetLayerName(int32_t layer) const
{
    RuntimeAnimatorController* controller = GetController();
    if (!ValidateLayerIndex(layer) || controller == nullptr)
        return String(kMemAnimation);
    // The layer keeps its name only as an ID, so the text comes from the controller's string
    // table.
    return controller->GetStringFromID(m_Constant->m_LayerArray[layer]->m_Binding);
}

int32_t AnimatorControllerPlayable::GetLayerIndex(const char* name) const
{
    if (!IsInitialized() || name == nullptr)
        return -1;
    // Layer names are compared by their CRC32, the counterpart of the lookup in GetLayerName. An
    // unknown name gives -1 without a warning.
    const uint32_t id = ComputeCRC32OfString(name);
    for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
        if (m_Constant->m_LayerArray[l]->m_Binding == id)
            return int32_t(l);
    return -1;
}

float AnimatorControllerPlayable::GetLayerWeight(int32_t layer) const
{
    // The base layer reports full weight even before initialisation, in line with
    // UpdateLayerWeights; others report 0.
    if (!ValidateLayerIndex(layer))
        return layer == 0 ? 1.0f : 0.0f;
    return m_Memory->m_LayerWeights[layer];
}

void AnimatorControllerPlayable::SetLayerWeight(int32_t layer, float weight)
{
    // The value is stored without clamping and reaches the mixer at the next UpdateLayerWeights.
    // For layer 0 it is stored but has no effect on the mixer.
    if (ValidateLayerIndex(layer))
        m_Memory->m_LayerWeights[layer] = weight;
}

const StateMachineConstant* AnimatorControllerPlayable::LayerMachine(int32_t layer) const
{
    // The layer index is used unchecked, so callers run ValidateLayerIndex first. A layer without
    // a state machine gives null, here and in LayerMemory.
    const uint32_t s = m_Constant->m_LayerArray[layer]->m_StateMachineIndex;
    return s < m_Constant->m_StateMachineCount ? m_Constant->m_StateMachineArray[s].Get() : nullptr;
}

StateMachineMemory* AnimatorControllerPlayable::LayerMemory(int32_t layer) const
{
    const uint32_t s = m_Constant->m_LayerArray[layer]->m_StateMachineIndex;
    return s < m_Memory->m_StateMachineCount ? m_Memory->m_StateMachineMemory[s].Get() : nullptr;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = LayerMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

// Describes one of four states by which: 0 current, 1 next, 2 exited, 3 interrupted. On false,
// info is left untouched.
bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineConstant* machine = LayerMachine(layer);
    const StateMachineMemory* memory = LayerMemory(layer);
    if (machine == nullptr || memory == nullptr)
        return false;
    int32_t index = -1;
    float time = 0.0f, length = 0.0f, multiplier = 0.0f;
    switch (which)
    {
    case 0:
        index = memory->m_CurrentStateIndex;
        time = memory->m_CurrentStatePreviousTime;
        length = memory->m_CurrentStateDuration;
        multiplier = memory->m_CurrentStateSpeedModifier;
        break;
    case 1:
        // Outside a transition the next-state fields may hold leftovers, so the index is forced to
        // -1 and the call fails below.
        index = memory->m_InTransition ? memory->m_NextStateIndex : -1;
        time = memory->m_NextStatePreviousTime;
        length = memory->m_NextStateDuration;
        multiplier = memory->m_NextStateSpeedModifier;
        break;
    case 2:
        index = memory->m_ExitStateIndex;
        // An exited state is reported as played to its end.
        time = 1.0f;
        length = memory->m_ExitStateDuration;
        multiplier = memory->m_ExitStateSpeedModifier;
        break;
    case 3:
        index = memory->m_InterruptedStateIndex;
        time = memory->m_InterruptedStatePreviousTime;
        length = memory->m_InterruptedStateDuration;
        multiplier = memory->m_InterruptedStateSpeedModifier;
        break;
    default:
        break;
    }
    // Catches an unknown which as well, since index then stays -1.
    if (index < 0 || uint32_t(index) >= machine->m_StateCount)
        return false;
    const StateConstant& state = *machine->m_StateConstantArray[index];
    info = AnimatorStateInfo{int32_t(state.m_NameID),
                             int32_t(state.m_PathID),
                             int32_t(state.m_FullPathID),
                             time,
                             length,
                             state.m_Speed,
                             multiplier,
                             int32_t(state.m_TagID),
                             state.m_Loop ? 1 : 0};
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = LayerMemory(layer);
    const StateMachineConstant* machine = LayerMachine(layer);
    if (memory == nullptr || machine == nullptr || !memory->m_InTransition)
        return false;
    info = AnimatorTransitionInfo();
    // A transition in progress need not have a constant behind it. Then the IDs keep their default
    // values and anyState is 1, but the elapsed part below is still reported.
    if (const TransitionConstant* transition = GetActiveTransition(*machine, *memory))
    {
        info.fullPathID = transition->m_FullPathID;
        info.userID = transition->m_UserID;
        info.id = transition->m_ID;
        info.anyState = IsAnyStateTransition(*memory) ? 1 : 0;
        info.transitionType = memory->m_TransitionType;
    }
    else
        info.anyState = 1;
    info.normalizedTime = memory->m_TransitionTime;
    return true;
}

namespace
{
// The state mixer of the layer node a clip query reads.
const Playable* ClipInfoMixer(const AnimationMixerPlayable* node, int input)
{
    if (node == nullptr || input >= node->GetInputCount())
        return nullptr;
    // A playable without inputs holds no clips to report and counts as no mixer.
    const Playable* mixer = node->GetInput(input);
    return mixer != nullptr && mixer->GetInputCount() > 0 ? mixer : nullptr;
}
} // namespace

int AnimatorControllerPlayable::ClipInfoInput(int32_t layer, bool current) const
{
    // A finished transition's next state stays on input 1 until the next
    // step rewires it as the current one.
    const StateMachineMemory* memory = LayerMemory(layer);
    // The whole || expression selects between 1 and 0. So the next state reads input 1, and the
    // current state reads input 0 unless its transition has finished but is not cleaned up.
    return !current || (memory != nullptr && memory->m_CleanAfterTransition) ? 1 : 0;
}

int32_t AnimatorControllerPlayable::GetAnimatorClipInfoCount(int32_t layer, bool current) const
{
    if (!ValidateLayerIndex(layer))
        return 0;
    const Playable* mixer = ClipInfoMixer(GetLayerNode(layer), ClipInfoInput(layer, current));
    int32_t count = 0;
    // i + 1 leaves out the last input, the keep snapshot, which is not a clip.
    for (int i = 0; mixer != nullptr && i + 1 < mixer->GetInputCount(); ++i)
        count += mixer->GetInputWeight(i) != 0.0f ? 1 : 0;
    return count;
}

bool AnimatorControllerPlayable::GetAnimatorClipInfo(int32_t layer, bool current,
                                                     DynamicArray<AnimatorClipInfo>& list) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = LayerMemory(layer);
    // In an interrupted transition input 0 holds a captured pose, so there is no list of clips for
    // the current state.
    if (current && memory != nullptr && memory->m_InInterruptedTransition)
        return false;
    const AnimationMixerPlayable* node = GetLayerNode(layer);
    const int input = ClipInfoInput(layer, current);
    const Playable* mixer = ClipInfoMixer(node, input);
    if (mixer == nullptr)
        return false;
    const float w0 = node->GetInputWeight(0);
    // Scales each clip by its state's share of the transition. With input 0 at 0.75, a clip
    // weighted 0.5 in its mixer is reported as 0.375 for the current state and as 0.125 for the
    // next.
    const float factor = input == 1 ? 1.0f - w0 : w0;
    list.Reserve(size_t(mixer->GetInputCount()));
    for (int i = 0; i + 1 < mixer->GetInputCount(); ++i)
    {
        const Playable* clip = mixer->GetInput(i);
        const float weight = mixer->GetInputWeight(i);
        if (clip == nullptr || clip->GetKind() != kAnimationPlayableKind || weight == 0.0f)
            continue;
        const int32_t id = static_cast<const AnimationPlayable*>(clip)->GetSourceAsset();
        // An input whose clip was destroyed or not bound has no clip object behind its ID and is
        // left out. Results are added to what list already holds.
        if (ObjectCast<AnimationClip>(Object::FindByInstanceID(id)) != nullptr)
            list.PushBack(AnimatorClipInfo{PPtr<AnimationClip>::FromInstanceID(id), weight * factor});
    }
    return true;
}

bool AnimatorControllerPlayable::HasState(int32_t layer, uint32_t id) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineConstant* machine = LayerMachine(layer);
    return machine != nullptr && FindStateIndexById(*machine, id) >= 0;
}

String AnimatorControllerPlayable::ResolveHash(uint32_t id) const
{
    RuntimeAnimatorController* controller = GetController();
    return controller != nullptr ? controller->GetStringFromID(id) : String(kMemAnimation);
}

void AnimatorControllerPlayable::CrossFade(int32_t layer, uint32_t stateID, float normalizedTime, float duration,
                                           float offset)
{
    // Here the time is normalized, a fraction of the state's length; CrossFadeInFixedTime passes
    // seconds. The last argument tells GoToState which.
    GoToState(layer, stateID, normalizedTime, duration, offset, false);
}

void AnimatorControllerPlayable::CrossFadeInFixedTime(int32_t layer, uint32_t stateID, float time, float duration,
                                                      float offset)
{
    GoToState(layer, stateID, time, duration, offset, true);
}

// Does not change the state itself: it checks the target and leaves a request in the layer's slot,
// which BuildInput hands to the state machine at the next step.
void AnimatorControllerPlayable::GoToState(int32_t layer, uint32_t stateID, float time, float duration, float offset,
                                           bool fixed)
{
    if (!IsInitialized())
        return;
    // Layer -1 means that the state is to be searched for. The first layer that owns its state
    // machine and has the state wins; synced layers are passed over. State ID 0 goes to layer 0
    // without a search.
    if (layer == -1)
    {
        if (stateID == 0)
            layer = 0;
        for (uint32_t l = 0; layer == -1 && l < m_Constant->m_LayerCount; ++l)
        {
            const LayerConstant& candidate = *m_Constant->m_LayerArray[l];
            if (candidate.m_StateMachineMotionSetIndex == 0 &&
                candidate.m_StateMachineIndex < m_Constant->m_StateMachineCount &&
                FindStateIndexById(*m_Constant->m_StateMachineArray[candidate.m_StateMachineIndex], stateID) >= 0)
                layer = int32_t(l);
        }
        if (layer == -1)
            WarningString("Animator.GotoState: State could not be found");
    }
    // A search without result arrives here with -1 and ends at this test.
    if (!ValidateLayerIndex(layer))
        return;
    const LayerConstant& constant = *m_Constant->m_LayerArray[layer];
    // This index marks a layer without a state machine, so there is nothing to start and no
    // warning is given.
    if (constant.m_StateMachineIndex == 0xFFFFFFFFu)
        return;
    if (constant.m_StateMachineIndex >= m_Constant->m_StateMachineCount)
    {
        WarningString("Animator.GotoState: Cannot find statemachine");
        return;
    }
    // A synced layer follows the states of the layer that owns the machine, so a state can be
    // requested only there.
    if (constant.m_StateMachineMotionSetIndex != 0)
    {
        WarningString("Calling Animator.GotoState on Synchronize layer");
        return;
    }
    StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[constant.m_StateMachineIndex];
    // Negative infinity stands for "no time given". If the requested state is already playing and
    // no transition runs, the call then does nothing; otherwise the state starts at 0. With an
    // explicit time, even 0, a playing state is started again.
    if (time == -std::numeric_limits<float>::infinity())
    {
        if (!memory.m_InTransition)
        {
            const StateMachineConstant& machine = *m_Constant->m_StateMachineArray[constant.m_StateMachineIndex];
            // The cast turns a negative index into a large number, so the one comparison covers
            // both ends.
            const StateConstant* current = uint32_t(memory.m_CurrentStateIndex) < machine.m_StateCount
                                               ? machine.m_StateConstantArray[memory.m_CurrentStateIndex].Get()
                                               : nullptr;
            if (current != nullptr &&
                (current->m_FullPathID == stateID || current->m_PathID == stateID || current->m_NameID == stateID))
                return;
        }
        time = 0.0f;
    }
    memory.m_ActiveGotoState = true;
    if (m_Requests == nullptr || uint32_t(layer) >= m_Requests->layerCount)
        return;
    // There is one slot per layer, so a second call before the next step replaces the first.
    PendingStateStart& request = m_Requests->requests[layer];
    request.stateID = stateID;
    // The time goes into one of two fields and the other becomes 0: 0.5 from CrossFade is a
    // normalizedOffset of 0.5, while 0.5 from CrossFadeInFixedTime is a timeOffset of 0.5.
    request.normalizedOffset = fixed ? 0.0f : time;
    request.timeOffset = fixed ? time : 0.0f;
    request.transitionDuration = duration;
    // offset is the point at which the transition itself begins, not a position in the target
    // state.
    request.transitionTime = offset;
    request.fixedDuration = fixed;
}
