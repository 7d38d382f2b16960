/*
 * Ties an animated object's stored settings to its runtime data. Rebuild makes the avatar data,
 * the playable graph, the controller playable and the bindings, in that order; ClearInternalData
 * drops the avatar data and bindings and marks a rebuild as due. Both do nothing while kUpdating
 * is set, so a change that arrives in mid-update is only stored or put off. Animation outputs know
 * their Animator by instance id, which AnimatorOutputTarget resolves for the state and evaluation
 * passes. Events and catch-up frames run scripts that may destroy the Animator, so it is looked up
 * by id again afterwards.
 */
#include "Runtime/Animation/Animator/Animator.h"

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/AnimationEvaluation/AvatarMemory.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"
#include "Runtime/Animation/Animator/AnimatorUpdate.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/AnimationEvaluation/Retargeting.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Playables/AnimationPlayableOutput.h"
#include "Runtime/Playables/AnimationPlayables.h"
#include "Runtime/Playables/Playable.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"

namespace
{
// The four stored bools are not animatable.
constexpr TransferMetaFlags kNotAnimatable = 0x800000;
constexpr const char* kInternalOutputName = "AnimatorOuput";

// The graph's time update modes the Animator uses.
constexpr int32_t kGameTime = 1;
constexpr int32_t kUnscaledGameTime = 2;

// Handles live in the registry's pools: once the registry is gone (late in
// shut-down) no handle is looked at.
PlayableGraph* GraphOf(const PlayableGraphHandle& handle)
{
    // A null result covers both a missing registry and a handle without a graph, so callers test
    // one pointer.
    return GetPlayableGraphRegistry() != nullptr ? HandleTarget<PlayableGraph>(handle) : nullptr;
}
} // namespace

// Only the evaluation constant is allocated here; avatar data, graph and bindings wait for the
// first Rebuild on an active object.
Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_EvaluationConstant(new AnimationEvaluationConstant)
{
}

Animator::~Animator()
{
    ReleaseBindings(false);
    ReleaseAvatarData();
    // Lives as long as the Animator, unlike the bindings and avatar data, which each rebuild
    // replaces.
    delete m_EvaluationConstant;
}

namespace
{
// A changed clip, avatar or controller drops what was built from it.
void ClearOnChange(Object* receiver, int, MessagePayload&)
{
    static_cast<Animator*>(receiver)->OnAssetChanged();
}
void ClearOnControllerChange(Object* receiver, int, MessagePayload&)
{
    Animator* animator = static_cast<Animator*>(receiver);
    // While the Animator updates, this only notes the change, yet the next call still drops the
    // controller playable at once. That is possible because the graph frees the playable later,
    // not inside the call.
    animator->OnAssetChanged();
    animator->DestroyInternalGraph();
}

// Moving, turning or scaling the object re-seeds the avatar root.
void ReadRootOnTransformChange(Object* receiver, int, MessagePayload& data)
{
    // The payload is the bit set of what changed in the Transform, passed on unaltered as the
    // flags of ReadRootTransform.
    static_cast<Animator*>(receiver)->ReadRootTransform(uint32_t(data.GetInt()));
}

void RewatchOnComponentAdded(Object* receiver, int, MessagePayload& data)
{
    static_cast<Animator*>(receiver)->OnComponentAdded(data.GetPointer<Component>());
}

void InitializeAnimatorClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    // The last argument names the payload type and must agree with what the handler reads: a
    // Component pointer here, an int for the transform message. The asset handlers ignore their
    // payload and register null.
    table.SetMessageHandler(TypeOf<Animator>(), kOnDidAddComponent, &RewatchOnComponentAdded, TypeOf<Component>());
    table.SetMessageHandler(TypeOf<Animator>(), kOnTransformChanged, &ReadRootOnTransformChange, TypeOf<int>());
    for (const ScriptMessageID* message : {&kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar})
        table.SetMessageHandler(TypeOf<Animator>(), *message, &ClearOnChange, nullptr);
    table.SetMessageHandler(TypeOf<Animator>(), kOnDidModifyAnimatorController, &ClearOnControllerChange, nullptr);
}
} // namespace

void Animator::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{95, "Animator"};
    info.facts.awakeBucket = kAwakeBucketAnimators;
    info.facts.awakeBucketExact = true;
    info.initCallback = &InitializeAnimatorClass;
    RegisterObjectClass<Animator>(registry, info);
}

// The order of the calls and the two Align steps are the stored layout, so moving a field changes
// the format.
template <class TransferFunction> void Animator::TransferSettings(TransferFunction& transfer)
{
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kNotAnimatable);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kNotAnimatable);
    // Data of version 2 or older stored a bool in place of the mode. It is read before the Align,
    // where it sits in the old layout, and overrides m_UpdateMode: true gives
    // kUpdateAnimatePhysics (1), false gives kUpdateNormal (0).
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        if (transfer.IsVersionAtMost(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
        }
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kNotAnimatable);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization",
                      kNotAnimatable);
    transfer.Align();
}

template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    // A remap transfer is only after object references. The settings hold none, so it stops after
    // the avatar and controller.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferSettings(transfer);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Animator)

void Animator::Reset()
{
    // Avatar, controller, linear velocity blending and the constant-clip setting are not touched
    // here, and runtime data already built stays in place.
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_ApplyRootMotion = false;
    m_UpdateMode = kUpdateNormal;
    m_HasTransformHierarchy = true;
}

bool Animator::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Animator::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (!IsBusy())
        Rebuild();
    // Rebuild checks for an active object itself, but the renderer watch needs its own check: an
    // inactive object's renderers are not followed.
    if (IsGameObjectActive())
        RewatchRenderers();
}

void Animator::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // Goes before the clearing, while the bindings that gave the renderers these blocks still
    // exist.
    ClearAnimatedPropertyBlocks();
    ClearInternalData();
    UnwatchRenderers();
}

void Animator::AddToManager()
{
    // Without a controller playable of its own the graph has nothing to play and is left as it is.
    if (m_ControllerPlayable != nullptr)
        if (PlayableGraph* graph = GraphOf(m_Graph))
            graph->Play();
}

void Animator::RemoveFromManager()
{
    if (PlayableGraph* graph = GraphOf(m_Graph))
        graph->Stop();
}

void Animator::BeforeDestroy()
{
    // Off the asset user lists here, on the main thread: the object's memory
    // may be freed later on the batch-delete thread, while a controller or
    // avatar destroyed meanwhile still messages its users.
    m_AssetUsers.Clear();
    // ClearInternalData would clear this list too, but it returns early while the Animator is
    // busy, and destruction can come from a script called during an update. Hence the explicit
    // call.
    m_AvatarUsers.Clear();
    ClearInternalData();
    UnwatchRenderers();
    // Covers an Animator that never built a graph as well as shut-down after the registry is gone.
    // Past this check the registry is known to exist, which the unchecked call to PostGraphDestroy
    // relies on.
    if (GraphOf(m_Graph) == nullptr)
    {
        m_Graph = PlayableGraphHandle{};
        m_Output = PlayableOutputHandle{};
        return;
    }
    // A script or behaviour called from the controller playable may be
    // destroying this Animator: the playable goes with the graph, later.
    DestroyInternalGraph();
    if (AnimationPlayableOutput* output = HandleTarget<AnimationPlayableOutput>(m_Output))
        output->SetSourcePlayable(nullptr);
    // Posted instead of destroyed on the spot, since the graph may be running the very call that
    // destroys this Animator. The handles are reset at once so that nothing here reaches the graph
    // again.
    GetPlayableGraphRegistry()->PostGraphDestroy(m_Graph);
    m_Graph = PlayableGraphHandle{};
    m_Output = PlayableOutputHandle{};
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    // The controller is stored as a bare instance id, so it is wrapped in a PPtr just to be
    // resolved.
    return PPtr<RuntimeAnimatorController>::FromInstanceID(m_Controller.instanceID).Resolve();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // Ids are compared, not pointers, with 0 standing for no controller; setting null twice
    // therefore does nothing the second time.
    const int32_t id = controller != nullptr ? controller->GetInstanceID() : 0;
    if (id == m_Controller.instanceID)
        return;
    m_Controller.instanceID = id;
    if (IsBusy())
        return;
    // On an inactive object Rebuild returns at once, so the old controller's data and playable are
    // dropped explicitly first. With the playable gone, the next Rebuild makes one for the new
    // controller.
    ClearInternalData();
    DestroyInternalGraph();
    Rebuild();
    if (IsGameObjectActive())
        RewatchRenderers();
}

Avatar* Animator::GetAvatar() const
{
    return m_Avatar.Resolve();
}

void Animator::SetHasTransformHierarchy(bool value)
{
    if (value == m_HasTransformHierarchy)
        return;
    m_HasTransformHierarchy = value;
    ClearInternalData();
}

void Animator::SetAvatar(Avatar* avatar)
{
    const int32_t id = avatar != nullptr ? avatar->GetInstanceID() : 0;
    if (id == m_Avatar.GetInstanceID())
        return;
    m_Avatar.SetInstanceID(id);
    if (IsBusy())
        return;
    // Rebuild clears the old avatar's data before making the new. Unlike a controller change, this
    // keeps the own controller playable.
    Rebuild();
    if (IsGameObjectActive())
        RewatchRenderers();
}

void Animator::SetCullingMode(int32_t mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    // On an active object the renderer watch works out m_Visible afresh. On an inactive one only
    // kCullAlwaysAnimate settles it, as visible; the other modes keep the last value.
    if (IsGameObjectActive())
        RewatchRenderers();
    else if (m_CullingMode == kCullAlwaysAnimate)
        m_Visible = true;
    ApplyVisibilityToPlayables();
}

void Animator::SetVisible(bool visible)
{
    // Taken before m_Visible is overwritten, so that only the change from hidden to visible
    // triggers the catch-up frame.
    const bool becameVisible = visible && !m_Visible;
    // Culling mode 0 ignores the argument: SetVisible(false) still leaves m_Visible true.
    m_Visible = m_CullingMode == kCullAlwaysAnimate || visible;
    // The catch-up frame runs scripts, which may destroy this Animator.
    const int32_t id = GetInstanceID();
    if (becameVisible && IsPlayModeActive())
        CatchUpAfterCulling();
    // No member may be read before this lookup, as the object may have been freed during the
    // catch-up. That is why the id was copied beforehand.
    if (FindLiveAnimator(id) == this)
        ApplyVisibilityToPlayables();
}

void Animator::ApplyVisibilityToPlayables()
{
    // Pauses only when both conditions for it hold. A hidden Animator in mode 1
    // (kCullUpdateTransforms) gets kPlayablePlaying, because 1 differs from kCullCompletely (2);
    // hidden in mode 2 it gets kPlayablePaused.
    const int32_t state = m_Visible || m_CullingMode != kCullCompletely ? kPlayablePlaying : kPlayablePaused;
    for (const BoundPlayable& bound : m_BoundPlayables)
        if (bound.playable != nullptr)
            bound.playable->SetPlayState(state);
}

bool Animator::IsOptimizable() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->GetAsset() != nullptr;
}

bool Animator::IsHuman() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman();
}

bool Animator::HasRootMotion() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->HasRootMotion();
}

float Animator::GetHumanScale() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman() ? avatar->GetHumanScale() : 1.0f;
}

float Animator::GetLeftFeetBottomHeight() const
{
    const Avatar* avatar = GetAvatar();
    // The asset and its m_Human are dereferenced without a check of their own, so the IsHuman test
    // must stay in front.
    return avatar != nullptr && avatar->IsHuman() ? GetFootBottomHeight(*avatar->GetAsset()->m_Human, true) : 0.0f;
}

float Animator::GetRightFeetBottomHeight() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman() ? GetFootBottomHeight(*avatar->GetAsset()->m_Human, false) : 0.0f;
}

Transform* Animator::GetAvatarRoot() const
{
    return GetGameObject() != nullptr ? GetTransform() : nullptr;
}

void Animator::ResetRootMotion()
{
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // The identity rotation, w being the last component; an all-zero quaternion would not be a
    // rotation.
    m_DeltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
}

// Does not test for a running update itself: ClearInternalData does that before calling it.
void Animator::ReleaseRuntimeData()
{
    ReleaseBindings();
    ReleaseAvatarData();
    m_Initialized = false;
    m_RebindPending = true;
    ResetRootMotion();
}

void Animator::ClearInternalData()
{
    if (IsBusy())
        return;
    ReleaseRuntimeData();
    // An Animator still in the update list keeps its graph playing, so that its next update can
    // rebuild the data. One outside the list has no such update, and its graph stops.
    if (!IsAddedToManager())
        if (PlayableGraph* graph = GraphOf(m_Graph))
            graph->Stop();
    // Nothing built from the avatar is left, so its messages are of no use until avatar data
    // exists again. The link to the controller's users is kept.
    m_AvatarUsers.Clear();
}

void Animator::OnAssetChanged()
{
    // The asset may be freed next: nothing may point into it once this
    // Animator's own update has ended.
    m_AssetChangePending = IsBusy();
    // The flag is written on each call, not only set. When UpdatingScope ends, it clears kUpdating
    // and calls this again; the flag then becomes false and the clearing goes ahead.
    if (!m_AssetChangePending)
        ClearInternalData();
}

void Animator::Rebuild()
{
    if (IsBusy() || !IsGameObjectActive())
        return;
    // Starts from nothing on each call, so a repeated Rebuild does not leak or mix old and new
    // data.
    ClearInternalData();
    CreateAvatarData();
    // The graph comes before the controller playable, which lives in it, and the playables are
    // bound last, once the bindings exist.
    CreateInternalGraph();
    CreateControllerPlayable();
    CreateBindings();
    RebindBoundPlayables();
    // Set even without an avatar or controller: initialised means that the build ran, not that
    // there is something to play.
    m_Initialized = true;
}

void Animator::Rebind(bool)
{
    if (IsBusy())
        return;
    Rebuild();
    if (IsGameObjectActive())
        RewatchRenderers();
}

void Animator::CreateInternalGraph()
{
    PlayableGraphRegistry* registry = GetPlayableGraphRegistry();
    // A valid graph survives rebuilds, so the graph and its output are made once and later calls
    // return here.
    if (registry == nullptr || IsHandleValid(m_Graph))
        return;
    m_Graph = registry->CreateGraphHandle();
    PlayableGraph* graph = GraphOf(m_Graph);
    if (graph == nullptr)
        return;
    AnimationPlayableOutput* output =
        AnimationPlayableOutput::Create(graph, kInternalOutputName, GetInstanceID(), &m_Output);
    if (m_ControllerPlayable != nullptr)
        output->SetSourcePlayable(m_ControllerPlayable);
    // Only kUpdateUnscaledTime selects unscaled time. Animate-physics also runs on game time and
    // differs by its update group, set next.
    graph->SetTimeUpdateMode(m_UpdateMode == kUpdateUnscaledTime ? kUnscaledGameTime : kGameTime);
    UpdateGraphPhase();
}

void Animator::DestroyInternalGraph()
{
    // Despite the name, the graph and its output stay; only the own controller playable and what
    // hangs below it go. Without such a playable there is nothing to do.
    if (m_ControllerPlayable == nullptr)
        return;
    // The output may not find this Animator any more (while it is being
    // destroyed): the list forgets the playable here.
    for (size_t i = m_BoundPlayables.Size(); i-- > 0;)
        if (m_BoundPlayables[i].playable == m_ControllerPlayable)
            RemoveBoundPlayable(m_ControllerPlayable, m_BoundPlayables[i].port);
    if (PlayableGraph* graph = GraphOf(m_Graph))
        graph->DestroySubgraph(m_ControllerPlayable->GetHandle());
    // Cleared although the graph frees the playable later: from here on IsOwnControllerPlayable
    // answers false and a Rebuild can make a new one.
    m_ControllerPlayable = nullptr;
}

void Animator::UpdateGraphPhase()
{
    if (PlayableGraph* graph = GraphOf(m_Graph))
        graph->SetUpdateGroup(m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3);
}

void Animator::SetUpdateMode(int32_t mode)
{
    if (mode == m_UpdateMode)
        return;
    m_UpdateMode = mode;
    ApplyUpdateMode();
}

void Animator::ApplyUpdateMode()
{
    // Outside play mode or the update list only the stored mode changes, as the graph is not being
    // run from there.
    if (!IsPlayModeActive() || !IsAddedToManager())
        return;
    PlayableGraph* graph = GraphOf(m_Graph);
    if (graph == nullptr)
        return;
    // The graph is out of play while its time mode and update group change, and starts again with
    // both in place.
    graph->Stop();
    graph->SetTimeUpdateMode(m_UpdateMode == kUpdateUnscaledTime ? kUnscaledGameTime : kGameTime);
    UpdateGraphPhase();
    graph->Play();
}

void Animator::SetSpeed(float speed)
{
    // Negative speed needs recorded frames to go back through, so offline it becomes 0:
    // SetSpeed(-1) stores 0 there but -1 while recording.
    if (m_RecorderMode == kRecorderOffline && speed < 0.0f)
        speed = 0.0f;
    m_Speed = speed;
    // Recording backwards plays the recorded frames back instead of stepping.
    if (m_Controller.instanceID == 0 || m_ControllerPlayable == nullptr || !m_ControllerPlayable->IsInitialized())
        return;
    SetControllerInPlayback(m_RecorderMode == kRecorderRecord && speed < 0.0f);
    // The request record carries the speed to the controller's step in its weight field.
    if (ControllerRequestRecord* requests = m_ControllerPlayable->GetRequestRecord())
        requests->weight = speed;
}

void Animator::StartRecording(int32_t frameCount)
{
    if (!m_Initialized || m_RecorderMode == kRecorderPlayback)
        return;
    // Frames copy the controller's memory as one block.
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->CompactMemory();
    m_Recorder.Start(frameCount);
    m_RecorderMode = kRecorderRecord;
}

void Animator::StopRecording()
{
    m_RecorderMode = kRecorderOffline;
}

void Animator::StartPlayback()
{
    // A recording has to be ended by StopRecording first; the mode goes from record to offline to
    // playback.
    if (m_RecorderMode == kRecorderRecord)
        return;
    m_RecorderMode = kRecorderPlayback;
    SetControllerInPlayback(true);
}

// While played back, the graph's preparation does not step the controller.
void Animator::SetControllerInPlayback(bool playback)
{
    // Both the playable and its memory may be absent, in which case there is no controller state
    // to hold back.
    if (m_ControllerPlayable != nullptr)
        if (ControllerMemory* memory = m_ControllerPlayable->GetMemory())
            memory->m_InPlayback = playback;
}

void Animator::StopPlayback()
{
    m_RecorderMode = kRecorderOffline;
    SetControllerInPlayback(false);
    // Back offline, where SetSpeed does not accept negative values either, a rewinding speed is
    // brought to 0.
    if (m_Speed < 0.0f)
        m_Speed = 0.0f;
}

float Animator::GetPlaybackTime() const
{
    return m_RecorderMode == kRecorderPlayback ? m_PlaybackTime : -1.0f;
}

void Animator::SetPlaybackTime(float time)
{
    if (!m_Initialized || m_Controller.instanceID == 0 || m_RecorderMode != kRecorderPlayback)
        return;
    // Done before the seek, since a rebuild after it could replace the memory the recorded frame
    // was just copied into.
    EnsureInitialized();
    SeekPlayback(time);
}

// The recorded frame at the time becomes the controller's state; the rest of
// the time is stepped by the next state pass.
void Animator::SeekPlayback(float time)
{
    // Recorded frames hold the controller's memory as one block, so the live memory is brought
    // into that form before a frame is restored over it.
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->CompactMemory();
    const AnimatorRecorder::SeekResult frame = m_Recorder.Seek(time);
    // With no current frame after the seek there is nothing to restore; time and leftover go to 0
    // and the live state stays.
    if (m_Recorder.GetCurrent() == -1)
    {
        m_PlaybackTime = 0.0f;
        m_PlaybackLeftover = 0.0f;
        return;
    }
    if (m_AvatarMemory != nullptr && frame.avatarMemory != nullptr)
        *m_AvatarMemory = *frame.avatarMemory;
    if (m_ControllerPlayable != nullptr && frame.controllerMemory != nullptr)
        m_ControllerPlayable->RestoreMemory(*frame.controllerMemory);
    m_PlaybackTime = time;
    // What lies between the frame and the wanted time: seeking 1.25 with a frame at 1.2 leaves
    // 0.05 for StepPlayback.
    m_PlaybackLeftover = time - frame.time;
}

void Animator::StepPlayback()
{
    // Two cases pass: rewinding while recording, which seeks here, and playback mode, where
    // SetPlaybackTime has already sought. Otherwise the evaluation delta is left alone.
    const bool rewinding = m_RecorderMode == kRecorderRecord && m_Speed < 0.0f;
    if (rewinding)
    {
        // Backwards through the recording by the speed-scaled delta.
        SeekPlayback(m_Recorder.GetCurrentTime() + m_EvaluationDelta * m_Speed);
    }
    else if (m_RecorderMode != kRecorderPlayback)
        return;
    // The frame's own delta gives way to the leftover of the seek. The leftover is then zeroed, so
    // another state pass without a new seek steps by 0 and holds the pose.
    m_EvaluationDelta = m_PlaybackLeftover;
    m_PlaybackLeftover = 0.0f;
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->IsInitialized())
        m_ControllerPlayable->StepStateMachines(m_EvaluationDelta);
}

void Animator::RecordFrame(float deltaTime)
{
    // Frames hold the controller's memory: only an Animator running a
    // controller of its own records.
    if (m_ControllerPlayable == nullptr || m_RecorderMode != kRecorderRecord || m_Speed < 0.0f)
        return;
    // The recorder's clock runs in scaled time: speed 2 and a delta of 0.02 record a frame of
    // 0.04.
    m_Recorder.RecordFrame(float(double(m_Speed) * double(deltaTime)), m_AvatarMemory,
                           m_ControllerPlayable->GetMemory());
}

void Animator::AddBoundPlayable(Playable* playable, int32_t port)
{
    if (playable == nullptr)
        return;
    // Entries are pairs, so one playable may be listed for several ports; duplicates are not
    // filtered. The new source has no bindings yet, hence the pending rebind.
    m_BoundPlayables.PushBack(BoundPlayable{playable, port});
    m_RebindPending = true;
}

void Animator::RemoveBoundPlayable(Playable* playable, int32_t port)
{
    for (size_t i = 0; i < m_BoundPlayables.Size(); ++i)
        if (m_BoundPlayables[i].playable == playable && m_BoundPlayables[i].port == port)
        {
            // Shifts the later entries down instead of swapping in the last one, because the order
            // decides which controller playable answers parameter queries.
            for (size_t j = i + 1; j < m_BoundPlayables.Size(); ++j)
                m_BoundPlayables[j - 1] = m_BoundPlayables[j];
            m_BoundPlayables.Resize(m_BoundPlayables.Size() - 1);
            m_RebindPending = true;
            return;
        }
}

void Animator::OnSourcePlayableChanged(Playable*, int32_t)
{
    m_RebindPending = true;
}

void Animator::FireAnimationEvents(DynamicArray<AnimatorClipEventRange>& ranges)
{
    // An event function can lead back here. The nested call returns without touching its ranges,
    // so events are not delivered inside one another.
    if ((m_StateFlags & kFiringEvents) != 0)
        return;
    m_StateFlags |= kFiringEvents;
    // An event's function may destroy this Animator: it is looked up by id
    // after each clip's events, and left alone once gone.
    const int32_t id = GetInstanceID();
    // With events switched off the ranges are still emptied below. The loop also ends once an
    // event drops the runtime data, as m_Initialized is then false.
    if (m_FireEvents)
        for (size_t i = 0; i < ranges.Size() && m_Initialized; ++i)
        {
            if (ranges[i].clip != nullptr)
                FireClipAnimationEvents(*ranges[i].clip, ranges[i], *this);
            if (FindLiveAnimator(id) != this)
            {
                // The list belongs to the caller and can still be emptied, but the firing flag is
                // a member of the destroyed Animator and must not be written.
                ranges.ClearDealloc();
                return;
            }
        }
    ranges.ClearDealloc();
    m_StateFlags &= uint8_t(~kFiringEvents);
}

void Animator::CollectClipStatistics()
{
    m_ClipStatistics.Clear();
    for (const BoundPlayable& bound : m_BoundPlayables)
    {
        if (bound.playable == nullptr)
            continue;
        // A bound animation playable lists its own clips; for another kind, the search goes to an
        // animation playable among its inputs, if there is one.
        if (bound.playable->GetKind() == kAnimationPlayableKind)
            static_cast<AnimationPlayable*>(bound.playable)->CollectClips(m_ClipStatistics);
        else if (AnimationPlayable* below = FindAnimationInput(*bound.playable, 0))
            below->CollectClips(m_ClipStatistics);
    }
}

namespace
{
template <class Visit> void ForEachListedClip(const DynamicArray<int32_t>& clips, Visit visit)
{
    // The list holds ids, so a clip destroyed since it was gathered is skipped instead of being
    // read.
    for (int32_t id : clips)
        if (AnimationClip* clip = ObjectCast<AnimationClip>(Object::FindByInstanceID(id)))
            visit(clip);
}
} // namespace

Animator::ClipStatistics Animator::GetClipStatistics()
{
    ClipStatistics result;
    if (!m_Initialized)
        return result;
    // Gathered again on each call, since the list is not kept up to date as playables change.
    CollectClipStatistics();
    ForEachListedClip(m_ClipStatistics,
                      [&](AnimationClip* clip)
                      {
                          ++result.clipCount;
                          result.stats.Add(clip->GetStats());
                      });
    return result;
}

String Animator::GetClipStatisticsText()
{
    // While not initialised the list stays empty and the report is made for no clips.
    DynamicArray<AnimationClip*> clips(kMemTempAlloc);
    if (m_Initialized)
    {
        CollectClipStatistics();
        ForEachListedClip(m_ClipStatistics, [&](AnimationClip* clip) { clips.PushBack(clip); });
    }
    return GetClipListStatsText(clips.Data(), clips.Size());
}

void Animator::AddSourcePlayable(const PlayableHandle& playable)
{
    if (!IsHandleValid(playable))
        return;
    // A linear search by handle keeps the list free of duplicates, so RemoveSourcePlayable can
    // stop at its first match.
    for (const PlayableHandle& listed : m_SourcePlayables)
        if (listed == playable)
            return;
    m_SourcePlayables.PushBack(playable);
    m_RebindPending = true;
}

void Animator::RemoveSourcePlayable(const PlayableHandle& playable)
{
    for (size_t i = 0; i < m_SourcePlayables.Size(); ++i)
        if (m_SourcePlayables[i] == playable)
        {
            for (size_t j = i + 1; j < m_SourcePlayables.Size(); ++j)
                m_SourcePlayables[j - 1] = m_SourcePlayables[j];
            m_SourcePlayables.Resize(m_SourcePlayables.Size() - 1);
            return;
        }
}

bool Animator::IsOwnControllerPlayable(const PlayableHandle& playable) const
{
    // The null test matters: a handle that resolves to nothing would otherwise equal a missing
    // controller playable and be taken for it.
    return m_ControllerPlayable != nullptr && HandleTarget<Playable>(playable) == m_ControllerPlayable;
}

void AnimatorOutputRecord::AddSource(const PlayableHandle& playable, float weight)
{
    if (animator != nullptr && animator->IsOwnControllerPlayable(playable))
    {
        // Makes room at the front: an empty slot is appended, the entries move up by one and slot
        // 0 is filled. Sources B, C with the own playable A become A, B, C.
        sources.PushBack(Source{});
        for (size_t i = sources.Size() - 1; i > 0; --i)
            sources[i] = sources[i - 1];
        sources[0] = Source{playable, weight};
    }
    else
        sources.PushBack(Source{playable, weight});
}

namespace
{
Animator* FindAnimator(int32_t instanceID)
{
    // Id 0 means no target; an id whose object is gone, or is not an Animator, also gives null,
    // and each caller handles that.
    return instanceID != 0 ? ObjectCast<Animator>(Object::FindByInstanceID(instanceID)) : nullptr;
}

// Animation outputs reach their Animator by instance id and run its two
// passes.
class AnimatorOutputTarget final : public AnimationOutputTargetInterface
{
public:
    // The methods look the id up anew and keep no pointer, so an output may outlive its Animator:
    // calls then do nothing or return a default.
    bool TargetExists(int32_t animator) override { return FindAnimator(animator) != nullptr; }
    int32_t GetUpdateMode(int32_t animator) override
    {
        Animator* target = FindAnimator(animator);
        return target != nullptr ? target->GetUpdateMode() : Animator::kUpdateNormal;
    }
    void AddBoundPlayable(int32_t animator, Playable* playable, int32_t port) override
    {
        if (Animator* target = FindAnimator(animator))
            target->AddBoundPlayable(playable, port);
    }
    void RemoveBoundPlayable(int32_t animator, Playable* playable, int32_t port) override
    {
        if (Animator* target = FindAnimator(animator))
            target->RemoveBoundPlayable(playable, port);
    }
    void OnSourcePlayableChanged(int32_t animator, Playable* playable, int32_t port) override
    {
        if (Animator* target = FindAnimator(animator))
            target->OnSourcePlayableChanged(playable, port);
    }
    void StatePass(const DynamicArray<PlayableOutput*>& outputs) override
    {
        // The first flag runs the state pass, the second the evaluation pass; each entry point
        // sets just its own.
        UpdateAnimatorOutputs(outputs, true, false, false);
    }
    void EvaluationPass(const DynamicArray<PlayableOutput*>& outputs) override
    {
        UpdateAnimatorOutputs(outputs, false, true, false);
    }
};

// Has static storage because its address is handed over at installation and must stay valid
// afterwards.
AnimatorOutputTarget s_OutputTarget;
} // namespace

void RebindAllAnimators()
{
    DynamicArray<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Animator>(), animators);
    // ClearInternalData skips an Animator that is in the middle of its own update, so this belongs
    // outside the animation passes.
    for (Object* object : animators)
        static_cast<Animator*>(object)->ClearInternalData();
}

void InstallAnimatorOutputTarget()
{
    AnimationOutputTargetSeam().Install(&s_OutputTarget);
}
