/*
 * Drives Animators through a frame in two passes over a list of playable outputs. The state pass
 * computes root motion in parallel, then runs events, behaviours and OnAnimatorMove on the main
 * thread; the evaluation pass runs IK, writes poses in parallel and then finishes floats, object
 * references and change messages on the main thread. Outputs are first merged into one record per
 * Animator, which lets the parallel steps work without sharing an Animator. Scripts may destroy
 * any Animator along the way, so records are checked again by instance ID after callbacks. The
 * Animator's own methods here build and release the bindings those passes depend on.
 */
#include "Runtime/Animation/Animator/AnimatorUpdate.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/AnimationEvaluation/ClipTime.h"
#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorIKPass.h"
#include "Runtime/AnimationEvaluation/AvatarMemory.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonPose.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Playables/AnimationPlayableOutput.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"

namespace
{
// The extra change bit of transforms moved in the physics update.
constexpr uint32_t kPhysicsDrivenChange = 0x20;

// The handle is resolved only while a registry exists, so callers get null instead of a lookup in
// a registry that is gone.
PlayableGraph* GraphOf(const PlayableGraphHandle& handle)
{
    return GetPlayableGraphRegistry() != nullptr ? HandleTarget<PlayableGraph>(handle) : nullptr;
}

// Unbinds and binds every animation playable below root, each once.
void BindPlayableTree(Playable* root, const AnimationBindingContext& context, std::unordered_set<Playable*>& done)
{
    // The done set keeps a playable reached along two paths from being bound twice, and it also
    // ends the recursion if the graph loops back on itself.
    if (root == nullptr || !done.insert(root).second)
        return;
    // Inputs are bound before the playable that reads them. Playables of other kinds are passed
    // through, so animation playables below them are still reached.
    for (int i = 0; i < root->GetInputCount(); ++i)
        BindPlayableTree(root->GetInput(i), context, done);
    if (root->GetKind() != kAnimationPlayableKind)
        return;
    AnimationPlayable& playable = static_cast<AnimationPlayable&>(*root);
    // The old bindings go first, so a playable that is already bound can be bound again. The
    // change flag is cleared last, because the new bindings already answer that change.
    playable.Unbind();
    playable.AllocateBindings(context);
    playable.ClearBindingsChanged();
}

void UnbindPlayableTree(Playable* root, std::unordered_set<Playable*>& done)
{
    if (root == nullptr || !done.insert(root).second)
        return;
    for (int i = 0; i < root->GetInputCount(); ++i)
        UnbindPlayableTree(root->GetInput(i), done);
    if (root->GetKind() == kAnimationPlayableKind)
        static_cast<AnimationPlayable*>(root)->Unbind();
}

// An output may be connected to a playable that is not an animation one; in that case an animation
// input below it is used. The source must not be null.
AnimationPlayable* AnimationPlayableOf(PlayableOutput& output, Playable* source)
{
    if (source->GetKind() == kAnimationPlayableKind)
        return static_cast<AnimationPlayable*>(source);
    (void)output;
    return FindAnimationInput(*source, 0);
}

Animator* TargetOf(PlayableOutput& output)
{
    if (output.GetKind() != kAnimationOutputKind)
        return nullptr;
    // The output names its target by instance ID, with 0 for none, and the ID is looked up on each
    // pass, so no Animator pointer is kept between frames.
    const int32_t target = static_cast<AnimationPlayableOutput&>(output).GetTarget();
    return target != 0 ? ObjectCast<Animator>(Object::FindByInstanceID(target)) : nullptr;
}

// An invisible Animator never writes its pose, but its state keeps running unless it is culled
// completely. Even a completely culled one runs its state while its first evaluation is
// outstanding.
bool IsVisibleForPass(Animator& animator, bool evaluationPass)
{
    if (animator.IsVisible())
        return true;
    if (evaluationPass)
        return false;
    return animator.IsFirstEvaluation() || animator.GetCullingMode() != Animator::kCullCompletely;
}

std::vector<AnimatorOutputRecord> CollectEntries(const DynamicArray<PlayableOutput*>& outputs, bool evaluationPass,
                                                 bool includeDisabled)
{
    std::vector<AnimatorOutputRecord> entries;
    entries.reserve(outputs.Size());
    // Where each Animator's entry is: most Animators have one output, and
    // the lists run to thousands.
    std::unordered_map<const Animator*, size_t> entryOf;
    entryOf.reserve(outputs.Size());
    for (PlayableOutput* output : outputs)
    {
        Animator* animator = output != nullptr ? TargetOf(*output) : nullptr;
        Playable* source = animator != nullptr ? output->GetLiveSourcePlayable() : nullptr;
        // The order of tests matters: EnsureInitialized may rebuild the Animator, so it runs only
        // for outputs that have a live source and an Animator that is enabled or explicitly
        // included.
        if (source == nullptr || (!includeDisabled && !animator->GetEnabled()) || !animator->EnsureInitialized() ||
            !IsVisibleForPass(*animator, evaluationPass))
            continue;
        AnimationPlayable* playable = AnimationPlayableOf(*output, source);
        if (playable == nullptr)
            continue;
        // The map stores an index, and entries.size() is read before the append, so it is the very
        // index the new entry receives. Outputs for A, B, A give two entries: A at 0 with two
        // sources and B at 1.
        const auto [found, added] = entryOf.try_emplace(animator, entries.size());
        if (added)
        {
            entries.emplace_back();
            entries.back().animator = animator;
            // The ID is copied now because it cannot be read from the Animator once a script has
            // destroyed it.
            entries.back().instanceID = animator->GetInstanceID();
        }
        entries[found->second].AddSource(playable->GetHandle(), output->GetWeight());
    }
    return entries;
}

// The clip playables below playable that play with weight, with their
// weight (the product of the port weights on the way).
void CollectWeightedClips(Playable* playable, float weight, DynamicArray<AnimatorOutputRecord::Source>& out,
                          int depth = 0)
{
    // The depth limit ends the recursion on a graph that contains a loop, since no set of visited
    // playables is kept here.
    if (playable == nullptr || depth > 64)
        return;
    if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(playable))
    {
        // A clip playable is a leaf whether or not it qualifies, so its inputs are not searched.
        if (weight > 0.0f && clip->GetClip() != 0)
            out.PushBack({clip->GetHandle(), weight});
        return;
    }
    // Weights multiply on the way down: a port of 0.5 above a port of 0.4 gives the clip 0.2.
    // Ports at zero or below prune their whole branch, and a clip reached by two paths is listed
    // twice.
    for (int i = 0; i < playable->GetInputCount(); ++i)
        if (const float input = playable->GetInputWeight(i); input > 0.0f)
            CollectWeightedClips(playable->GetInput(i), weight * input, out, depth + 1);
}

void FillEventRange(AnimatorClipEventRange& range, AnimationClip& clip, float weight, float from, float to,
                    float direction)
{
    range.clip = &clip;
    range.previousTime = from;
    range.currentTime = to;
    range.direction = direction;
    range.clipInfo.clip = PPtr<AnimationClip>(&clip);
    range.clipInfo.weight = weight;
    range.fireTimeZeroOnLastLoop = 1;
}

// The stretch of clip time a clip playable covered since its last time.
bool MakeEventRange(AnimationClipPlayable& playable, float weight, AnimatorClipEventRange& range)
{
    AnimationClip* clip = ObjectCast<AnimationClip>(Object::FindByInstanceID(playable.GetClip()));
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    // Clips without events are turned away early, so the time calculations below are done only
    // when something could fire.
    if (constant == nullptr || clip->GetEvents().empty())
        return false;
    const float length = constant->m_StopTime - constant->m_StartTime;
    const float divisor = length != 0.0f ? length : 1.0f;
    const float speed = playable.clipSpeed;
    const float current = float(playable.GetTime()), previous = playable.GetPreviousLocalTime();
    if (length == 0.0f)
    {
        // A clip of no length (its time stays at the start) is one pass,
        // taken on its first evaluation: its events at time 0 fire once.
        if (playable.zeroLengthPassDone || speed < 0.0f)
            return false;
        playable.zeroLengthPassDone = true;
        // The range starts at the largest float below zero, so time 0 lies strictly after its
        // start and is covered even if the start itself is excluded.
        FillEventRange(range, *clip, weight, std::nextafter(0.0f, -1.0f), 0.0f, 1.0f);
        return true;
    }
    float normalized = 0.0f, currentLoops = 0.0f, previousLoops = 0.0f;
    const float offset = constant->m_CycleOffset + playable.cycleOffset;
    float to = ComputeClipTime(current / divisor, constant->m_StartTime, constant->m_StopTime, offset,
                               constant->m_LoopTime, speed, normalized, currentLoops, current < 0.0f);
    float from = ComputeClipTime(previous / divisor, constant->m_StartTime, constant->m_StopTime, offset,
                                 constant->m_LoopTime, speed, normalized, previousLoops, current < 0.0f);
    // Both times are folded into the clip, so a wrap would make the range run the wrong way. With
    // length 2, moving from 1.5 to 0.5 one loop later turns the end into 2.5, a stretch of 1.0.
    // Played backwards from 0.5 to 1.5 one loop earlier, the end becomes -0.5.
    if (currentLoops > previousLoops && speed > 0.0f)
        to += (currentLoops - previousLoops) * length;
    else if (currentLoops < previousLoops && speed < 0.0f)
        to -= (previousLoops - currentLoops) * length;
    // A clip that did not move covers no time and so produces no range.
    if (from == to)
        return false;
    // signbit also tells negative zero from zero, so a speed of -0.0 counts as backwards and 0.0
    // as forwards.
    FillEventRange(range, *clip, weight, from, to, std::signbit(speed) ? -1.0f : 1.0f);
    return true;
}

struct PassJob
{
    std::vector<AnimatorOutputRecord>* entries;
    void (Animator::*step)(const AnimatorOutputRecord&);
};

void RunEntryStep(void* data, unsigned index)
{
    PassJob& job = *static_cast<PassJob*>(data);
    AnimatorOutputRecord& entry = (*job.entries)[index];
    // An Animator may have lost its bindings since the list was made, for instance through a
    // script. The pointer itself is not checked here, so destroyed Animators must be dropped
    // before the jobs start.
    if (entry.animator->IsInitialized() && entry.animator->HasBoundValues())
        (entry.animator->*job.step)(entry);
}

// One iteration per Animator over the job system; waited for at once.
void RunParallel(std::vector<AnimatorOutputRecord>& entries, void (Animator::*step)(const AnimatorOutputRecord&))
{
    if (entries.empty())
        return;
    // The job record and the fence live on this stack frame, so the wait must come before the
    // return. Iterations do not contend for an Animator because CollectEntries makes one entry for
    // each.
    PassJob job{&entries, step};
    JobGroupHandle fence;
    SubmitParallelJob(fence, &RunEntryStep, &job, int(entries.size()), nullptr);
    WaitForJobGroup(fence);
}

// The state step of every entry: its root motion, then the clip playables
// that play with weight, whose animation events the main thread collects and
// fires afterwards.
void RunStateStep(void* data, unsigned index)
{
    AnimatorOutputRecord& entry = (*static_cast<std::vector<AnimatorOutputRecord>*>(data))[index];
    if (!entry.animator->IsInitialized() || !entry.animator->HasBoundValues())
        return;
    // Clips are gathered only after the state has been evaluated, so the port weights are those in
    // effect after that step. Each source starts at 1.0, leaving the output's own weight out of
    // the product.
    entry.animator->EvaluateState(entry);
    for (const AnimatorOutputRecord::Source& source : entry.sources)
        CollectWeightedClips(HandleTarget<Playable>(source.playable), 1.0f, entry.weightedClips);
}

// Room for the clips an Animator usually plays (a state, a transition's two,
// a small blend tree), made here on the main thread: allocations on the job
// threads share one locked heap, which a thousand iterations would queue on.
constexpr size_t kUsualWeightedClips = 4;

void RunStateSteps(std::vector<AnimatorOutputRecord>& entries)
{
    if (entries.empty())
        return;
    for (AnimatorOutputRecord& entry : entries)
        entry.weightedClips.Reserve(kUsualWeightedClips);
    JobGroupHandle fence;
    SubmitParallelJob(fence, &RunStateStep, &entries, int(entries.size()), nullptr);
    WaitForJobGroup(fence);
}

// Whether the entry's Animator outlived the last callback; forgets it if not.
bool StillLive(AnimatorOutputRecord& entry)
{
    // The stored pointer is compared with null but never followed before the ID lookup succeeds,
    // since it may point at freed memory. Once cleared, it stays cleared for the rest of the pass.
    if (entry.animator != nullptr && FindLiveAnimator(entry.instanceID) == nullptr)
        entry.animator = nullptr;
    return entry.animator != nullptr;
}

// Drops the entries whose Animator a callback destroyed.
void DropDestroyed(std::vector<AnimatorOutputRecord>& entries)
{
    std::erase_if(entries, [](AnimatorOutputRecord& entry) { return !StillLive(entry); });
}

bool ReadyForNextStep(AnimatorOutputRecord& entry)
{
    // The liveness test must come first, as the other two read the Animator.
    return StillLive(entry) && entry.animator->IsInitialized() && entry.animator->HasBoundValues();
}

float UnscaledDelta()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0f;
}

float DeltaFor(const Animator& animator, float graphDelta, float unscaledDelta)
{
    // Unscaled time applies only in play mode; outside it, an Animator set to unscaled time
    // advances by the graph's delta like the rest.
    return animator.GetUpdateMode() == Animator::kUpdateUnscaledTime && IsPlayModeActive() ? unscaledDelta : graphDelta;
}
} // namespace

void UpdateAnimatorOutputs(const DynamicArray<PlayableOutput*>& outputs, bool statePass, bool evaluationPass,
                           bool includeDisabled)
{
    // One delta serves the whole list, taken from the first output's graph. An empty list or an
    // output without a graph gives 0.
    const float graphDelta =
        !outputs.Empty() && outputs[0]->GetGraph() != nullptr ? float(outputs[0]->GetGraph()->GetLastDelta()) : 0.0f;
    const float unscaledDelta = UnscaledDelta();
    if (statePass)
    {
        // CollectEntries passes over outputs that have no live source, so their Animators are
        // initialised here. Doing it first means that an output which gains a source in the
        // process still joins this pass.
        for (PlayableOutput* output : outputs)
            if (output != nullptr && output->GetLiveSourcePlayable() == nullptr)
                if (Animator* animator = TargetOf(*output))
                    animator->EnsureInitialized();
        std::vector<AnimatorOutputRecord> entries = CollectEntries(outputs, false, includeDisabled);
        for (AnimatorOutputRecord& entry : entries)
        {
            // The delta has to be stored before the jobs start, because evaluation reads it from
            // the Animator and not from the entry.
            entry.animator->SetEvaluationDelta(DeltaFor(*entry.animator, graphDelta, unscaledDelta));
            entry.animator->StepPlayback();
        }
        // The state steps of all entries finish before the first script runs, so no callback can
        // change an Animator while a job is working on it.
        RunStateSteps(entries);
        for (AnimatorOutputRecord& entry : entries)
        {
            // Events, behaviours and "OnAnimatorMove" run scripts, which may
            // destroy this Animator or any other.
            if (!ReadyForNextStep(entry))
                continue;
            DynamicArray<AnimatorClipEventRange> ranges(kMemTempAlloc);
            // The ranges are complete before any event fires, so the firing loop does not depend
            // on playables that an event handler might destroy.
            entry.animator->CollectAnimationEvents(entry, ranges);
            if (!ranges.Empty())
            {
                entry.animator->FireAnimationEvents(ranges);
                if (!ReadyForNextStep(entry))
                    continue;
            }
            if (entry.animator->HasBehaviours())
            {
                entry.animator->FireBehaviourMessages(kOnStateEnter | kOnStateExit | kOnStateUpdate);
                if (!ReadyForNextStep(entry))
                    continue;
            }
            // Root motion is applied after events and behaviours, so it is skipped when one of
            // them destroyed the Animator or took away its bindings.
            entry.animator->ApplyRootMotion();
            if (!ReadyForNextStep(entry))
                continue;
            Animator& animator = *entry.animator;
            if (AnimatorControllerPlayable* own = animator.GetOwnControllerPlayable())
                own->MarkFirstUpdateDone();
            // An invisible Animator is left out of the evaluation pass, where FinishEvaluation
            // would clear this flag. Without this call its first evaluation would never end, and
            // complete culling would not take effect.
            if (!animator.IsVisible())
                animator.ClearFirstEvaluation(graphDelta);
        }
    }
    if (evaluationPass)
    {
        // The list is built again because the state pass ran scripts: Animators may have been
        // destroyed, disabled or initialised since, and this pass accepts visible ones only.
        std::vector<AnimatorOutputRecord> entries = CollectEntries(outputs, true, includeDisabled);
        // WriteBackPose does nothing for an Animator with a workspace unless this mark is set, so
        // it has to precede both the IK passes and the jobs.
        for (AnimatorOutputRecord& entry : entries)
            entry.animator->MarkWritePending();
        // "OnAnimatorIK" may have destroyed Animators of the list.
        if (RunIKPasses(entries))
            DropDestroyed(entries);
        RunParallel(entries, &Animator::WriteBackPose);
        // Liveness is tested again for each entry, because finishing one Animator may affect those
        // after it. Only Animators still active in the hierarchy are finished.
        for (AnimatorOutputRecord& entry : entries)
            if (StillLive(entry) && entry.animator->IsGameObjectActiveInHierarchy())
                entry.animator->FinishEvaluation(DeltaFor(*entry.animator, graphDelta, unscaledDelta));
    }
}

// --- Animator steps -------------------------------------------------------------

Animator* FindLiveAnimator(int32_t instanceID)
{
    return ObjectCast<Animator>(FindInstanceIDInMap(instanceID));
}

bool Animator::IsGameObjectActiveInHierarchy() const
{
    return IsGameObjectActive();
}

// The result says whether the Animator can be evaluated. While a Rebuild leaves m_Bindings null,
// each call tries again, so an Animator recovers without help once it can bind.
bool Animator::EnsureInitialized()
{
    if (!m_Initialized || m_Bindings == nullptr)
        Rebuild();
    // The speed is copied into the controller's request on each call, so a change to m_Speed takes
    // effect at the next pass.
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetRequestRecord() != nullptr)
        m_ControllerPlayable->GetRequestRecord()->weight = m_Speed;
    return m_Initialized && m_Bindings != nullptr;
}

void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    PlayableGraph* graph = GraphOf(m_Graph);
    // An existing playable is kept, which makes repeated calls harmless. To change the controller,
    // m_ControllerPlayable has to be cleared first.
    if (controller == nullptr || graph == nullptr || m_ControllerPlayable != nullptr)
        return;
    m_ControllerPlayable = new AnimatorControllerPlayable;
    // The graph takes the new playable before the output refers to it; nothing here deletes it
    // afterwards.
    graph->AdoptPlayable(m_ControllerPlayable);
    if (AnimationPlayableOutput* output = HandleTarget<AnimationPlayableOutput>(m_Output))
        output->SetSourcePlayable(m_ControllerPlayable);
    m_ControllerPlayable->SetController(controller);
    // Linking the Animator into the controller's user list ties the two together, and happens only
    // if this Animator has a list of its own.
    if (BackLinkedList* users = m_AssetUsers.Get())
        UserListSeam()->LinkBoth(controller->GetUsers(), users);
    // An Animator that is not yet with the manager leaves its graph stopped.
    if (IsAddedToManager())
        graph->Play();
}

void Animator::ReleaseBindings(bool unbindPlayables)
{
    // One set covers all bound playables, so a subtree shared by two of them is unbound once.
    // Playables let go before the tables they were bound against are freed below.
    std::unordered_set<Playable*> done;
    if (unbindPlayables)
        for (const BoundPlayable& bound : m_BoundPlayables)
            UnbindPlayableTree(bound.playable, done);
    if (m_Bindings != nullptr)
    {
        // Targets are unregistered while the set still exists, since the registration refers to
        // entries inside it.
        if (m_Bindings->set != nullptr)
            UnregisterBindingTargets(*m_Bindings->set);
        DestroyAnimationBindings(m_Bindings, m_BlobAllocator);
    }
    DropSkeletonPose();
    DestroyBindingTable(m_OwnSetBindings, m_BlobAllocator);
    DestroyAnimationNodeState(m_NodeState, m_BlobAllocator);
    // Clearing the pointers makes a second release find nothing to free. The evaluation constant
    // is reset for the same reason: it still points at the layout and default values just
    // destroyed.
    m_Bindings = nullptr;
    m_OwnSetBindings = nullptr;
    m_NodeState = nullptr;
    *m_EvaluationConstant = AnimationEvaluationConstant();
}

void Animator::CreateBindings()
{
    CollectClipStatistics();
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    const AnimationSetBindings* set = nullptr;
    AnimationSetBindings* own = nullptr;
    // With a controller and exactly one bound playable, the controller's own set is used and not
    // owned here. Any other non-empty combination needs a set built from the clips in use, which
    // this Animator owns and must free.
    if (controller != nullptr && m_BoundPlayables.Size() == 1)
        set = controller->GetAnimationSetBindings();
    else if (!m_BoundPlayables.Empty())
    {
        DynamicArray<AnimationClip*> clips(kMemTempAlloc);
        for (int32_t id : m_ClipStatistics)
            clips.PushBack(ObjectCast<AnimationClip>(Object::FindByInstanceID(id)));
        own = CreateAnimationSetBindings(clips.Data(), uint32_t(clips.Size()), m_BlobAllocator);
        set = own;
    }
    Transform* root = GetAvatarRoot();
    if (set == nullptr || root == nullptr)
    {
        // The existing bindings are still intact at this point, so giving up keeps them and
        // discards only the table just built.
        DestroyBindingTable(own, m_BlobAllocator);
        return;
    }
    // The old bindings are released only once a new set and a root are certain. The new table is
    // assigned to m_OwnSetBindings afterwards, because ReleaseBindings destroys whatever that
    // member holds.
    ReleaseBindings();
    m_OwnSetBindings = own;
    const Avatar* avatar = GetAvatar();
    const AvatarConstant& constant =
        avatar != nullptr && avatar->GetAsset() != nullptr ? *avatar->GetAsset() : m_NoAvatar;
    // Without a transform hierarchy but also without skeleton nodes there is nothing to pose, so
    // the ordinary bindings are used in that case.
    const bool optimized = !m_HasTransformHierarchy && constant.m_AvatarSkeleton.Get() != nullptr &&
                           constant.m_AvatarSkeleton.Get()->m_Count > 0;
    m_Bindings = optimized ? CreateAnimationBindingsOptimized(*set, *root, constant,
                                                              m_AllowConstantClipSamplingOptimization, m_BlobAllocator)
                           : CreateAnimationBindings(*set, *root, constant, m_AllowConstantClipSamplingOptimization,
                                                     m_BlobAllocator);
    // Returning with m_Bindings null makes EnsureInitialized report false, which keeps the
    // Animator out of the passes.
    if (m_Bindings == nullptr)
        return;
    if (optimized)
        CreateSkeletonPose(constant, *set);
    // The constant is filled before the node state is created, because the state is laid out from
    // its layout, root motion and humanoid fields.
    m_EvaluationConstant->layout = set->animationSet != nullptr ? set->animationSet->layout : nullptr;
    m_EvaluationConstant->defaultValues = m_Bindings->values;
    // Only the address is kept, so the avatar's asset, or the m_NoAvatar member standing in for
    // it, must outlive these bindings.
    m_EvaluationConstant->avatar = &constant;
    m_EvaluationConstant->humanoid = IsHuman();
    m_EvaluationConstant->rootMotion = EvaluatesRootMotion();
    m_EvaluationConstant->noSecondPose = true;
    m_NodeState = CreateAnimationNodeState(m_EvaluationConstant->layout, m_EvaluationConstant->rootMotion,
                                           m_EvaluationConstant->humanoid, true, m_BlobAllocator);
}

void Animator::RebindBoundPlayables()
{
    std::unordered_set<Playable*> done;
    for (const BoundPlayable& bound : m_BoundPlayables)
    {
        // Sharing the done set across all bound playables stops a common subtree from being
        // unbound and bound again by a later one.
        BindPlayableTree(bound.playable, *m_EvaluationConstant, done);
        if (bound.playable != nullptr && bound.playable->GetKind() == kAnimationPlayableKind)
        {
            AnimationPlayable& playable = static_cast<AnimationPlayable&>(*bound.playable);
            playable.SetRebindRequested(false);
            // The pose is captured after binding, and only for bound roots that are animation
            // playables themselves.
            playable.CapturePose(*m_EvaluationConstant, nullptr);
        }
    }
    m_RebindPending = false;
    DynamicArray<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    CollectControllerPlayables(controllers);
    // The flag is computed from scratch, and the loop does not stop at the first hit, since each
    // controller has to create its own instances.
    m_HasBehaviours = false;
    for (AnimatorControllerPlayable* controller : controllers)
        if (controller->CreateBehaviourInstances(this))
            m_HasBehaviours = true;
}

bool Animator::FireBehaviourMessages(uint32_t mask)
{
    if (!m_HasBehaviours)
        return false;
    // Behaviours may change the graph: walk a copy of the list.
    DynamicArray<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    CollectControllerPlayables(controllers);
    bool sent = false;
    // The ID is read while the object is certainly alive. After a callback the loop looks at the
    // ID first and touches members only if the lookup still returns this object.
    const int32_t id = GetInstanceID();
    for (AnimatorControllerPlayable* controller : controllers)
    {
        // A behaviour may have destroyed this Animator.
        if (FindLiveAnimator(id) != this || !m_Initialized)
            break;
        sent |= controller->FireBehaviourMessages(mask);
    }
    // The result is a local, so returning it is fine even when a behaviour has destroyed the
    // Animator. Callers must test liveness themselves before using it again.
    return sent;
}

void Animator::CollectAnimationEvents(const AnimatorOutputRecord& entry, DynamicArray<AnimatorClipEventRange>& ranges)
{
    // An event handler that updates this Animator again collects nothing while events are firing,
    // which prevents events from firing inside events.
    if ((m_StateFlags & kFiringEvents) != 0)
        return;
    // The state step found the clips; a script may have destroyed some since.
    for (const AnimatorOutputRecord::Source& source : entry.weightedClips)
    {
        AnimatorClipEventRange range;
        // The handle is resolved anew, so a clip playable destroyed since the state step is simply
        // passed over.
        if (AnimationClipPlayable* playable = HandleTarget<AnimationClipPlayable>(source.playable))
            if (MakeEventRange(*playable, source.weight, range))
                ranges.PushBack(range);
    }
}

void Animator::EvaluateState(const AnimatorOutputRecord& entry)
{
    EvaluateRootMotion(entry);
}

// Evaluates the entry's first playable into the node state (the values the
// write-back writes later).
bool Animator::EvaluatePlayables(const AnimatorOutputRecord& entry, AnimationEvaluationOutput& output)
{
    if (m_NodeState == nullptr || m_NodeState->m_Values == nullptr || m_Bindings == nullptr ||
        m_Bindings->set == nullptr)
        return false;
    AnimationEvaluationInput input;
    input.deltaTime = m_EvaluationDelta;
    if (m_AvatarInput != nullptr)
    {
        input.targetIndex = m_AvatarInput->m_TargetIndex;
        input.targetTime = m_AvatarInput->m_TargetTime;
    }
    output = AnimationEvaluationOutput{m_NodeState, false};
    // Clearing and finishing run even when no source is alive, so the node state never keeps the
    // values of an earlier evaluation by accident.
    ClearEvaluationOutput(*m_EvaluationConstant, input, output);
    bool first = true;
    for (const AnimatorOutputRecord::Source& source : entry.sources)
    {
        AnimationPlayable* playable = HandleTarget<AnimationPlayable>(source.playable);
        if (playable == nullptr)
            continue;
        // Dead sources do not use up the first place: with a dead source followed by A and B, A is
        // evaluated and B is not.
        if (first)
            playable->Evaluate(*m_EvaluationConstant, input, output);
        first = false;
    }
    FinishEvaluationOutput(*m_EvaluationConstant, input, output);
    return true;
}

void Animator::WriteBackPose(const AnimatorOutputRecord&)
{
    if (m_AvatarWorkspace != nullptr)
    {
        // Taking the mark ensures one write per MarkWritePending, so a second call in the same
        // pass returns here. An Animator without a workspace has no mark and writes each time.
        if (!m_AvatarWorkspace->m_WritePending)
            return;
        m_AvatarWorkspace->m_WritePending = false;
    }
    if (m_NodeState == nullptr || m_NodeState->m_Values == nullptr || m_Bindings == nullptr ||
        m_Bindings->set == nullptr)
        return;
    // The human pose comes first because generic values go on top of it. The optimised path reads
    // it as its base pose once humanReady is set.
    WriteHumanPose();
    // With a hierarchy the values go straight to transforms. Without one they go through the
    // skeleton pose, which needs the avatar. This runs on a job thread, so neither branch
    // announces the changes.
    if (m_HasTransformHierarchy)
        WriteTransformValues(*m_Bindings->set, *m_NodeState->m_Values, RootBindingTarget(*m_Bindings->set));
    else if (m_SkeletonPose != nullptr && m_EvaluationConstant->avatar != nullptr)
        EvaluateAnimatorSkeletonPose(*m_SkeletonPose, *m_EvaluationConstant->avatar, m_Bindings->nodes,
                                     *m_NodeState->m_Values);
}

void Animator::FinishEvaluation(float delta)
{
    UpdatingScope updating(*this);
    if (m_Bindings != nullptr && m_Bindings->set != nullptr && m_NodeState != nullptr &&
        m_NodeState->m_Values != nullptr)
    {
        // Floats and object references are left out of the parallel step and written here, after
        // all the poses are in place.
        WriteFloatValues(*m_Bindings->set, *m_NodeState->m_Values);
        WriteObjectReferenceValues(*m_Bindings->set, *m_NodeState->m_Values);
    }
    // The write-back only marked the transforms: their changes go out here,
    // on the main thread.
    if ((m_HasTransformHierarchy || m_SkeletonPose != nullptr) && m_Bindings != nullptr)
        if (Transform* root = GetTransform())
            if (TransformTree* tree = root->GetTree())
                tree->FlushPendingMessages(root->GetNodeIndex(),
                                           m_UpdateMode == kUpdateAnimatePhysics ? kPhysicsDrivenChange : 0);
    // Recording comes after all values have been written, so the frame holds the finished result.
    // A negative speed records nothing.
    if (m_Initialized && m_RecorderMode == kRecorderRecord && m_Speed >= 0.0f)
        RecordFrame(delta);
    ClearFirstEvaluation(delta);
}

void Animator::ClearFirstEvaluation(float delta)
{
    // A delta of 0 does not count as an evaluation that moved time on, so a paused Animator keeps
    // its first-evaluation state until a real step arrives.
    if (delta != 0.0f)
        m_FirstEval = false;
    // The :: is needed because the member of the same name hides the free function inside this
    // class.
    if (m_AvatarMemory != nullptr)
        ::ClearFirstEvaluation(*m_AvatarMemory, delta);
}

void Animator::CatchUpAfterCulling()
{
    TimeManager* time = GetTimeManager();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    PlayableGraph* graph = GraphOf(m_Graph);
    // EnsureInitialized comes last, so no rebuild happens when there is no graph or no time has
    // passed.
    if (graph == nullptr || delta == 0.0f || !EnsureInitialized())
        return;
    // A completely culled Animator skipped its state too; others only
    // missed the write-back.
    const bool runStatePass = m_CullingMode == kCullCompletely || m_FirstEval;
    // m_FirstEval is set only after runStatePass has read it. In the other order the state pass
    // would run for each culling mode, and states that kept running while invisible would advance
    // twice.
    m_FirstEval = true;
    RunOwnGraphFrame(*graph, delta, runStatePass);
}

// One manual frame of the own graph and the driver's passes over its output
// alone, disabled or not.
void Animator::RunOwnGraphFrame(PlayableGraph& graph, float delta, bool statePass)
{
    if (m_ControllerPlayable == nullptr)
        return;
    // The frame counter goes up and the graph is prepared before the passes, because they read the
    // graph's delta and the playables' new times.
    graph.IncrementFrameCounter();
    graph.PrepareFrame(kEvaluateManual, delta);
    m_ControllerPlayable->MarkFirstUpdateDone();
    DynamicArray<PlayableOutput*> outputs(kMemTempAlloc);
    // If the output is gone the list stays empty, and both passes then do nothing.
    if (PlayableOutput* output = HandleTarget<PlayableOutput>(m_Output))
        outputs.PushBack(output);
    // Visibility still applies here: an invisible Animator may run its state but does not write
    // its pose.
    UpdateAnimatorOutputs(outputs, statePass, true, true);
}

void Animator::Update(float deltaTime)
{
    if (!IsGameObjectActive())
        return;
    // The result can be ignored, because CollectEntries asks again before it accepts the Animator.
    // The graph is looked up after this call, so changes made by a rebuild are seen.
    EnsureInitialized();
    if (PlayableGraph* graph = GraphOf(m_Graph))
        RunOwnGraphFrame(*graph, deltaTime, true);
}
