/*
 * Evaluates a tree of animation playables into values, root motion and human pose for an Animator.
 * Evaluate runs from the root downwards: nodes find their children through FindAnimationInput, and
 * results come back in the AnimationNodeState of the output. Clip nodes sample, mixers and layers
 * blend their children, and the offset and delta nodes rework the root motion. Bind creates the
 * buffers that the layer mixer and the pose snapshot need, and Unbind frees them. The value mask
 * tells which values were written; FinishEvaluationOutput fills the others with defaults and turns
 * root displacement back into velocity.
 */
#include "Runtime/Playables/AnimationPlayables.h"

#include <cmath>

#include "Runtime/AnimationData/AnimationScriptingClasses.h"
#include "Runtime/AnimationData/Clip.h"
#include "Runtime/AnimationEvaluation/ClipMotion.h"
#include "Runtime/AnimationEvaluation/ClipTime.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"
#include "Runtime/Playables/PlayableGraph.h"

namespace
{
// Slots of the animation module's class table.
enum ClassSlot
{
    kClipPlayableSlot = 7,
    kLayerMixerSlot = 8,
    kMixerSlot = 9,
    kOffsetSlot = 10,
    kAnimationPlayableSlot = 11,
};

// Reads the class table as a plain array of class pointers. The slot numbers above therefore
// depend on the field order of that struct, and a field inserted before them shifts every slot.
ScriptingClassPtr ClassAt(int slot)
{
    return reinterpret_cast<const ScriptingClassPtr*>(&GetAnimationScriptingClasses())[slot];
}

// Curves past the motion and root slots: goals, muscles, fingers.
bool ClipHasHumanCurves(const ClipMuscleConstant& constant)
{
    // An index of -1 means that the clip has no curve for that slot. The first 14 slots are
    // skipped, so a clip with nothing but root or motion curves does not count as having a human
    // pose.
    constexpr size_t kMotionAndRootSlots = 14;
    for (size_t i = kMotionAndRootSlots; i < kClipMuscleIndexCount; ++i)
        if (constant.m_IndexArray[i] != -1)
            return true;
    return false;
}

// Motion output is needed for root motion and also for any humanoid, whose pose is placed by the
// root. Code that clears, blends or finishes motion asks this same question, so the steps agree on
// whether the data is in use.
bool WantsMotion(const AnimationEvaluationConstant& constant)
{
    return constant.rootMotion || constant.humanoid;
}

HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    SetFullHumanPoseMask(mask);
    return mask;
}

// Evaluation data of one temporary node state and its owner.
struct TemporaryState
{
    AnimationNodeState* state;
    BlobAllocator& allocator;
    // The destructor frees the state on every way out of the scope, which covers the early return
    // in the mixer's Evaluate. The allocator is held by reference and must outlive this object.
    ~TemporaryState() { DestroyAnimationNodeState(state, allocator); }
};
} // namespace

AnimationPlayable* FindAnimationInput(const Playable& playable, int index)
{
    // The port may hold a playable of another kind, which has no animation of its own to evaluate.
    // Such nodes are passed through by their first input; their other inputs are not looked at.
    Playable* input = playable.GetInput(index);
    // A chain of other playables is followed through input 0; the depth cap
    // ends a wiring loop.
    for (int depth = 0; input != nullptr && depth < 4096; ++depth)
    {
        if (input->GetKind() == kAnimationPlayableKind)
            return static_cast<AnimationPlayable*>(input);
        input = input->GetInput(0);
    }
    return nullptr;
}

// --- base ---------------------------------------------------------------------

AnimationPlayable::AnimationPlayable() : Playable(kAnimationPlayableKind), m_Allocator(kMemAnimation) {}

// m_Allocator belongs to this base, so it is still alive while the destructors of derived classes
// return their buffers to it.
AnimationPlayable::~AnimationPlayable() = default;

void AnimationPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                 AnimationEvaluationOutput& output)
{
    // The children share one output. With several inputs a later child writes over what an earlier
    // one left, so nodes that need real blending override this method.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->Evaluate(constant, input, output);
}

void AnimationPlayable::CollectClips(DynamicArray<int32_t>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectClips(clips);
}

void AnimationPlayable::CapturePose(const AnimationEvaluationConstant& constant, const AnimationNodeState* state)
{
    // Besides passing the pose on, this walk acknowledges wiring changes: it resets the flag that
    // NeedsRebind reads, for this node and for the children it reaches.
    m_BindingsChanged = false;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CapturePose(constant, state);
}

void AnimationPlayable::CollectAnimationEvents(float weight, DynamicArray<AnimationPlayable*>& list)
{
    // Weights multiply on the way down. A clip behind two ports of weight 0.5 is reached with a
    // quarter of the starting weight. Ports of weight 0 are still followed, because a clip can ask
    // for its events on its first advance.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectAnimationEvents(weight * GetInputPort(i).weight, list);
}

void AnimationPlayable::CollectControllerPlayables(DynamicArray<AnimationPlayable*>& list)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectControllerPlayables(list);
}

void AnimationPlayable::AddUserToSourceAssets(DynamicArray<int32_t>& users)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->AddUserToSourceAssets(users);
}

// The base only records that the node is bound. It leaves m_BindingsChanged alone; CapturePose and
// ClearBindingsChanged reset that flag.
void AnimationPlayable::Bind(const AnimationBindingContext&)
{
    m_Bound = true;
    m_NeedsBind = false;
}

bool AnimationPlayable::NeedsRebind() const
{
    // The node's own flag is tested first, so the walk stops at the first changed node. One new
    // connection anywhere below is enough for the root to answer true.
    if (m_BindingsChanged)
        return true;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            if (child->NeedsRebind())
                return true;
    return false;
}

bool AnimationPlayable::ContainsMotionXToDelta() const
{
    // This node only passes the question on. The answer is true as soon as one input branch says
    // so.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            if (child->ContainsMotionXToDelta())
                return true;
    return false;
}

bool AnimationPlayable::ConnectInput(Playable* source, int port)
{
    const bool connected = Playable::ConnectInput(source, port);
    // The flag is set even when the connection was refused. That can cost one needless rebind but
    // never misses a change. Connections made by the engine clear it again in
    // ConnectInternalPlayables.
    m_BindingsChanged = true;
    return connected;
}

void AnimationPlayable::Release()
{
    // Unbind is virtual and runs first, so the derived class frees its bound buffers while the
    // playable is still whole.
    Unbind();
    Playable::Release();
}

int AnimationPlayable::ScriptClassSlot() const
{
    return kAnimationPlayableSlot;
}

ScriptingClassPtr AnimationPlayable::GetScriptClass() const
{
    return ClassAt(ScriptClassSlot());
}

bool AnimationPlayable::IsOfType(ScriptingClassPtr klass) const
{
    // A playable matches its own script class and the common animation playable class. The null
    // test comes first, so a null class never matches a table slot that is itself empty.
    return klass != nullptr && (klass == GetScriptClass() || klass == ClassAt(kAnimationPlayableSlot));
}

// --- clip -----------------------------------------------------------------------

AnimationClipPlayable::AnimationClipPlayable()
{
    m_Capabilities = kPlayableInputsFixed;
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    ReleaseSampling();
}

// Frees the buffers that were made for the current clip. The pointers go back to null because
// SampleClip and its helpers create a buffer whenever they find null, so sampling can start again
// after this.
void AnimationClipPlayable::ReleaseSampling()
{
    DestroyClipMemory(m_ClipMemory, m_Allocator);
    DestroyClipOutput(m_ClipOutput, m_Allocator);
    DestroyClipOutput(m_PreviousOutput, m_Allocator);
    DestroyClipOutput(m_RootBoneSample, m_Allocator);
    m_ClipMemory = nullptr;
    m_ClipOutput = nullptr;
    m_PreviousOutput = nullptr;
    m_RootBoneSample = nullptr;
    ReleaseRootBoneValues();
}

// Split from ReleaseSampling because these two buffers follow the layout of the binding, not the
// clip. Bind and Unbind drop them and keep the clip buffers.
void AnimationClipPlayable::ReleaseRootBoneValues()
{
    if (m_RootBoneValues != nullptr)
        DestroyValueArray(m_RootBoneValues, m_Allocator);
    if (m_RootBoneMask != nullptr)
        DestroyValueArrayMask(m_RootBoneMask, m_Allocator);
    m_RootBoneValues = nullptr;
    m_RootBoneMask = nullptr;
}

void AnimationClipPlayable::SetSampleSource(const AnimationClipSampleSource& source)
{
    // The same clip data means that the buffers still fit, so only the stride is refreshed and the
    // sampling memory survives. A change of constant or record throws the buffers away, since they
    // were sized from the old clip.
    if (source.constant == m_Source.constant && source.record == m_Source.record)
    {
        m_Source.objectReferenceStride = source.objectReferenceStride;
        return;
    }
    ReleaseSampling();
    m_Source = source;
}

// Samples the clip at the current time into the node state. It returns false when the clip data,
// the value buffers or the fallback values are missing, and Evaluate then decides what the state
// should hold. The test order matters: the clip is known to exist before any buffer is made from
// it.
bool AnimationClipPlayable::SampleClip(const AnimationEvaluationConstant& constant,
                                       const AnimationEvaluationInput& input, AnimationNodeState& state)
{
    const Clip* clip = m_Source.constant != nullptr ? m_Source.constant->m_Clip.Get() : nullptr;
    if (clip == nullptr || m_Source.record == nullptr || state.m_Values == nullptr || state.m_Mask == nullptr)
        return false;
    // Memory and output are created on first use and kept between evaluations, so a steady clip
    // does not allocate on each frame.
    if (m_ClipMemory == nullptr)
        m_ClipMemory = CreateClipMemory(*clip, m_Allocator);
    if (m_ClipOutput == nullptr)
        m_ClipOutput = CreateClipOutput(*clip, m_Allocator);
    const ValueArray* defaults = input.defaultValues != nullptr ? input.defaultValues : constant.defaultValues;
    // The fallback is handed to WriteClipValues next to the sampled curves. With writeDefaults it
    // is the default pose. Otherwise it is the current pose, so that values can stay where they
    // are, and the defaults step in when there is no current pose.
    const ValueArray* fallback = writeDefaults || input.currentValues == nullptr ? defaults : input.currentValues;
    if (m_ClipMemory == nullptr || m_ClipOutput == nullptr || fallback == nullptr)
        return false;
    const ClipMuscleConstant& muscle = *m_Source.constant;
    const float length = muscle.m_StopTime - muscle.m_StartTime;
    // Local time becomes a fraction of the clip. With start 1, stop 3 and a local time of 1, the
    // length is 2 and the fraction 0.5. An empty or reversed range gives 0 instead of a division
    // by zero.
    const float normalized = length > 0.0f ? float(m_Time) / length : 0.0f;
    float normalizedOut = 0.0f, loops = 0.0f;
    const float time = ComputeClipTime(normalized, muscle.m_StartTime, muscle.m_StopTime, cycleOffset,
                                       muscle.m_LoopTime, clipSpeed, normalizedOut, loops, m_Time < 0.0);
    // SampleMotion reads this output as the current end of its step, so the clip has to be
    // evaluated before the motion is.
    EvaluateClip(*clip, time, *m_ClipMemory, *m_ClipOutput);
    WriteClipValues(*fallback, *m_ClipOutput, *m_Source.record, m_Source.objectReferenceStride, *state.m_Values,
                    *state.m_Mask, writeDefaults);
    if (WantsMotion(constant))
        SampleMotion(constant, input, state);
    return true;
}

void AnimationClipPlayable::SampleMotion(const AnimationEvaluationConstant& constant,
                                         const AnimationEvaluationInput& input, AnimationNodeState& state)
{
    // The reset comes before the check for a motion output, so flags and motion from an earlier
    // evaluation do not survive even when nothing more is computed.
    ResetAnimationNodeState(state, constant.humanoid);
    const ClipMuscleConstant& muscle = *m_Source.constant;
    const Clip& clip = *muscle.m_Clip.Get();
    if (state.m_MotionOutput == nullptr)
        return;
    // A second output is needed because motion is the difference between two samples, and
    // m_ClipOutput already holds the current one.
    if (m_PreviousOutput == nullptr)
        m_PreviousOutput = CreateClipOutput(clip, m_Allocator);
    if (m_PreviousOutput == nullptr)
        return;
    const float length = muscle.m_StopTime - muscle.m_StartTime;
    ClipMotionInput motionInput;
    motionInput.m_CurrentTime = length > 0.0f ? float(m_Time) / length : 0.0f;
    // Both times are divided by the same length. With a length of 2, a step from 0.5 to 1 becomes
    // 0.25 to 0.5.
    motionInput.m_PreviousTime = length > 0.0f ? m_PreviousLocalTime / length : 0.0f;
    motionInput.m_Speed = clipSpeed;
    motionInput.m_Mirror = mirror;
    motionInput.m_CycleOffset = cycleOffset;
    motionInput.m_AbsoluteMotion = input.rootMotionAsAbsoluteX;
    motionInput.m_RemoveStartOffset = removeStartOffset;
    float normalized = 0.0f, loops = 0.0f;
    // The last argument takes the sign of the current time, not of the previous one, so both ends
    // of the step are resolved with the same flag.
    const float previous = ComputeClipTime(motionInput.m_PreviousTime, muscle.m_StartTime, muscle.m_StopTime,
                                           muscle.m_CycleOffset + cycleOffset, muscle.m_LoopTime, clipSpeed, normalized,
                                           loops, motionInput.m_CurrentTime < 0.0f);
    EvaluateClip(clip, previous, *m_ClipMemory, *m_PreviousOutput);
    MotionOutput& motion = *state.m_MotionOutput;
    ComputeClipMotion(motionInput, muscle, *m_PreviousOutput, *m_ClipOutput, motion, constant.humanoid);
    state.m_HasRootMotion = ClipHasMotionCurves(muscle) || ClipHasRootCurves(muscle);
    // A generic avatar may carry its motion in an ordinary bone. That path needs the state's
    // values, which SampleClip has already written.
    if (!constant.humanoid && HasRootBone(constant.avatar) && constant.layout != nullptr)
        SampleRootBoneMotion(constant, input, motionInput, state);
    // A humanoid evaluation of a clip with muscle or goal curves: its pose
    // at the current time, placed by the clip's root.
    if (constant.humanoid && state.m_HumanPose != nullptr && ClipHasHumanCurves(muscle))
    {
        EvaluateClipHumanPose(muscle, motionInput, *m_ClipOutput, motion, *state.m_HumanPose);
        if (state.m_SecondHumanPose != nullptr)
            *state.m_SecondHumanPose = *state.m_HumanPose;
        state.m_HasHumanPose = true;
    }
    // Without a bound gravity weight: none for avatars whose root height
    // the clip keeps, full otherwise.
    const bool avatarMotion =
        constant.humanoid || (constant.avatar != nullptr && constant.avatar->m_RootMotionBoneIndex != -1);
    motion.m_GravityWeight = avatarMotion ? (muscle.m_LoopBlendPositionY ? 1.0f : 0.0f) : 1.0f;
    // A target index of -1 means that no match target was asked for, which saves one more
    // evaluation of the clip.
    if (input.targetIndex != -1)
        SampleMatchTarget(constant, input, motion);
    if (input.keepVelocity)
        return;
    // Velocities leave here as displacement over the step, and FinishEvaluationOutput divides by
    // the frame's delta time. A velocity of 2 with a clip step of 0.5 travels as 1, and a frame of
    // 0.25 turns it into 4. The keepVelocity test above has its twin there; skipping just one of
    // the two scalings would give wrong speeds.
    const float dt = motion.m_DeltaTime;
    motion.m_Velocity =
        float4{motion.m_Velocity.x * dt, motion.m_Velocity.y * dt, motion.m_Velocity.z * dt, motion.m_Velocity.w};
    motion.m_AngularVelocity = float4{motion.m_AngularVelocity.x * dt, motion.m_AngularVelocity.y * dt,
                                      motion.m_AngularVelocity.z * dt, motion.m_AngularVelocity.w};
}

// Derives motion from the root bone of a generic avatar when the clip has no motion or root
// curves. It compares the bone at the previous and current time, stores the difference as motion
// and then takes it out of the pose. SampleMotion must have filled m_PreviousOutput first.
void AnimationClipPlayable::SampleRootBoneMotion(const AnimationEvaluationConstant& constant,
                                                 const AnimationEvaluationInput& input,
                                                 const ClipMotionInput& motionInput, AnimationNodeState& state)
{
    MotionOutput& motion = *state.m_MotionOutput;
    // An additive clip supplies no root motion, so whatever ComputeClipMotion produced is cleared
    // again.
    if (input.additive)
    {
        ResetMotionOutput(motion);
        return;
    }
    // Motion or root curves of its own carry the clip's motion.
    const ClipMuscleConstant& muscle = *m_Source.constant;
    if (ClipHasMotionCurves(muscle) || ClipHasRootCurves(muscle))
        return;
    const AvatarConstant& avatar = *constant.avatar;
    const ValueArrayConstant& layout = *constant.layout;
    const ValueArray* fallback = input.defaultValues != nullptr ? input.defaultValues : constant.defaultValues;
    const Clip& clip = *muscle.m_Clip.Get();
    if (fallback == nullptr)
        return;
    // The scratch values and mask have the shape of the binding's layout, while the sample has the
    // shape of the clip. They keep the trial poses below away from the node state.
    if (m_RootBoneValues == nullptr)
        m_RootBoneValues = CreateValueArray(&layout, m_Allocator);
    if (m_RootBoneMask == nullptr)
        m_RootBoneMask = CreateValueArrayMask(&layout, m_Allocator);
    if (m_RootBoneSample == nullptr)
        m_RootBoneSample = CreateClipOutput(clip, m_Allocator);
    ValueArray* values = m_RootBoneValues;
    ValueArrayMask* mask = m_RootBoneMask;
    ClipOutput* sample = m_RootBoneSample;
    if (values != nullptr && mask != nullptr && sample != nullptr)
    {
        // Expands a clip output into the scratch pose and reads the root bone from it. Each call
        // overwrites the scratch buffers, so the result is returned by value. Curves the clip
        // lacks are handled with writeDefaults off.
        const auto rootOf = [&](const ClipOutput& output)
        {
            WriteClipValues(*fallback, output, *m_Source.record, m_Source.objectReferenceStride, *values, *mask, false);
            return RootBoneX(avatar, layout, *values, muscle);
        };
        // Evaluates the clip at one more time, using the separate sample so that the current and
        // previous outputs stay intact.
        const auto rootAt = [&](float time)
        {
            EvaluateClip(clip, time, *m_ClipMemory, *sample);
            return rootOf(*sample);
        };
        float normalized = 0.0f, previousLoops = 0.0f, currentLoops = 0.0f;
        const float offset = muscle.m_CycleOffset + motionInput.m_CycleOffset;
        const bool negative = motionInput.m_CurrentTime < 0.0f;
        // The two calls are made for their loop counts; the returned times are not used, because
        // both ends have been sampled already.
        ComputeClipTime(motionInput.m_PreviousTime, muscle.m_StartTime, muscle.m_StopTime, offset, muscle.m_LoopTime,
                        motionInput.m_Speed, normalized, previousLoops, negative);
        ComputeClipTime(motionInput.m_CurrentTime, muscle.m_StartTime, muscle.m_StopTime, offset, muscle.m_LoopTime,
                        motionInput.m_Speed, normalized, currentLoops, negative);
        RootBoneSamples samples;
        // The current root comes from the pose already in the state. It has to be read before
        // RemoveRootBoneMotion below changes that pose.
        samples.current = RootBoneX(avatar, layout, *state.m_Values, muscle);
        samples.previous = rootOf(*m_PreviousOutput);
        // With 1 loop behind the previous time and 2 behind the current one, cycles is 1: the step
        // crossed the end of the clip once.
        samples.cycles = int(currentLoops) - int(previousLoops);
        // Across a loop the plain difference would jump back from the end to the start. The poses
        // at both clip ends allow the motion of the wrap to be added, and they cost two more
        // evaluations, so they are sampled only when a loop was crossed.
        if (muscle.m_LoopTime && samples.cycles != 0)
        {
            samples.start = rootAt(muscle.m_StartTime);
            samples.stop = rootAt(muscle.m_StopTime);
        }
        ComputeRootBoneMotion(motionInput, muscle, samples, motion);
        // The bone's share now lives in the motion output. Left in the pose as well, it would move
        // the character twice.
        RemoveRootBoneMotion(avatar, layout, samples.current, *state.m_Values);
        state.m_HasRootMotion = true;
    }
}

int AnimationClipPlayable::ScriptClassSlot() const
{
    return kClipPlayableSlot;
}

void AnimationClipPlayable::SetClip(int32_t clip)
{
    // Setting the same clip again must not ask for a bind. A different id only raises the request;
    // the sampling data arrives later through SetSampleSource.
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    m_NeedsBind = true;
}

void AnimationClipPlayable::SetTime(double time)
{
    // The old time is kept first, because the base call replaces m_Time and the motion step needs
    // both ends.
    m_PreviousLocalTime = float(m_Time);
    Playable::SetTime(time);
}

void AnimationClipPlayable::AdvanceTime(double delta)
{
    // While the time-set flag is up, the previous time recorded by SetTime is kept, and neither
    // the flags nor the advance state move.
    if (!HasFlag(kPlayableTimeSet))
    {
        m_PreviousLocalTime = float(m_Time);
        m_TimeFlags = 0x80;
        // The state counts the first advances: 0 before any, 1 on the first with a nonzero delta,
        // 2 afterwards. The step from 1 to 2 is tested before the step from 0 to 1, so one call
        // can never make both, and the first advance stays visible until the next call.
        if (advanceState == 1)
            advanceState = 2;
        if (advanceState == 0 && delta != 0.0)
        {
            // Bit 0 marks the first advance, and CollectAnimationEvents lets such a clip through
            // even with zero weight. The next call overwrites the flags, so the mark lasts for one
            // step.
            m_TimeFlags = 1;
            advanceState = 1;
        }
    }
    Playable::AdvanceTime(delta);
}

void AnimationClipPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                     AnimationEvaluationOutput& output)
{
    // Foot IK is only ever switched on here, so a request that is already in the output survives.
    output.footIK = output.footIK || applyFootIK;
    AnimationNodeState& state = *output.nodeState;
    // The clip's runtime data reaches the playable through the Animator's
    // bindings; without it the values are the defaults or kept as they are.
    const bool sampled = SampleClip(constant, input, state);
    if (!sampled && writeDefaults)
    {
        // A cleared mask says that nothing was written, and FinishEvaluationOutput then puts the
        // defaults in.
        if (state.m_Mask != nullptr)
            ClearValueArrayMask(*state.m_Mask);
    }
    else if (!sampled && state.m_Mask != nullptr && state.m_Values != nullptr)
    {
        // Here the pose is held. The mask is filled, so the copied values count as written and the
        // defaults do not replace them.
        FillValueArrayMask(*state.m_Mask, true);
        const ValueArray* current = input.currentValues != nullptr   ? input.currentValues
                                    : input.defaultValues != nullptr ? input.defaultValues
                                                                     : constant.defaultValues;
        if (current != nullptr)
            CopyValueArrayMasked(*current, *state.m_Values, *state.m_Mask);
    }
    // A successful sample has already reset the state inside SampleMotion. Repeating the reset
    // would wipe the new motion, so it is done only when sampling failed.
    if (WantsMotion(constant) && !sampled)
        ResetAnimationNodeState(state, constant.humanoid);
}

void AnimationClipPlayable::CollectClips(DynamicArray<int32_t>& clips)
{
    // Id 0 means no clip and is not listed. The same clip used by two playables appears twice,
    // since duplicates are not removed here.
    if (m_Clip != 0)
        clips.PushBack(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::CollectAnimationEvents(float weight, DynamicArray<AnimationPlayable*>& list)
{
    // A clip only fires events once it advances, with weight or on its first advance.
    if (advanceState != 0 && m_Clip != 0 && (weight > 0.0f || (m_TimeFlags & 1) != 0))
        list.PushBack(this);
    AnimationPlayable::CollectAnimationEvents(weight, list);
}

void AnimationClipPlayable::Bind(const AnimationBindingContext& context)
{
    // The root bone's values follow the layout of the binding.
    ReleaseRootBoneValues();
    AnimationPlayable::Bind(context);
}

void AnimationClipPlayable::Unbind()
{
    ReleaseRootBoneValues();
    AnimationPlayable::Unbind();
}

// Finds where the root, body or a limb will be at the target time, relative to the present root.
// Index 0 is the root, 1 the body, and 2 to 5 the goals 0 to 3, so index 4 reads goal 2. Any other
// index leaves the motion as it is.
void AnimationClipPlayable::SampleMatchTarget(const AnimationEvaluationConstant& constant,
                                              const AnimationEvaluationInput& input, MotionOutput& motion)
{
    // Body and limbs come from the human pose: only humanoid evaluations have them.
    if (input.targetIndex < 0 || input.targetIndex > 5 || (input.targetIndex > 0 && !constant.humanoid))
        return;
    const ClipMuscleConstant& muscle = *m_Source.constant;
    const Clip& clip = *muscle.m_Clip.Get();
    // The sample lives for this call only and must be freed before returning. It is separate from
    // m_ClipOutput, so the current pose is not disturbed.
    ClipOutput* sample = CreateClipOutput(clip, m_Allocator);
    if (sample == nullptr)
        return;
    float normalized = 0.0f, loops = 0.0f;
    const float time =
        ComputeClipTime(input.targetTime, muscle.m_StartTime, muscle.m_StopTime, muscle.m_CycleOffset + cycleOffset,
                        muscle.m_LoopTime, clipSpeed, normalized, loops, input.targetTime < 0.0f);
    EvaluateClip(clip, time, *m_ClipMemory, *sample);
    ClipMotionInput at;
    // Previous and current time are equal, so no step is measured. The call is made for the root
    // transform at that moment.
    at.m_CurrentTime = at.m_PreviousTime = input.targetTime;
    at.m_Speed = clipSpeed;
    at.m_Mirror = mirror;
    at.m_CycleOffset = cycleOffset;
    at.m_RemoveStartOffset = removeStartOffset;
    MotionOutput sampled;
    ComputeClipMotion(at, muscle, *sample, *sample, sampled, constant.humanoid);
    xform target = sampled.m_RootX;
    if (input.targetIndex > 0)
    {
        HumanPose pose;
        InitHumanPose(pose);
        EvaluateClipHumanPose(muscle, at, *sample, sampled, pose);
        target = input.targetIndex == 1 ? pose.m_RootX : pose.m_GoalArray[size_t(input.targetIndex - 2)].m_X;
    }
    DestroyClipOutput(sample, m_Allocator);
    // The target is expressed in the space of the current root, which is why this runs after
    // ComputeClipMotion has filled m_RootX.
    motion.m_TargetX = XFormRelative(motion.m_RootX, target);
}

// --- mixer ----------------------------------------------------------------------

AnimationMixerPlayable::AnimationMixerPlayable(int inputCount, bool normalize) : normalizeWeights(normalize)
{
    SetInputCount(inputCount);
}

int AnimationMixerPlayable::ScriptClassSlot() const
{
    return kMixerSlot;
}

void AnimationMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                      const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    // Pairs a child with its weight for this evaluation. The weights can then be normalized
    // without changing those stored on the ports.
    struct Active
    {
        AnimationPlayable* playable;
        float weight;
    };
    DynamicArray<Active> active(kMemTempAlloc);
    double sum = 0.0;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float weight = GetInputPort(i).weight;
        // An input without positive weight is not even searched for, so its branch is not
        // evaluated. Inputs without an animation playable are left out too and add nothing to the
        // sum.
        AnimationPlayable* child = weight > 0.0f ? FindAnimationInput(*this, i) : nullptr;
        if (child == nullptr)
            continue;
        active.PushBack(Active{child, weight});
        sum += weight;
    }
    if (normalizeWeights)
    {
        // Weights 1 and 3 become 0.25 and 0.75. The small floor keeps a vanishing sum from
        // dividing by zero.
        const double divisor = std::fabs(sum) < 1e-8 ? 1e-8 : sum;
        for (Active& entry : active)
            entry.weight = float(double(entry.weight) / divisor);
    }
    AnimationNodeState& state = *output.nodeState;
    if (active.Empty())
    {
        // With nothing to blend, the mask is cleared, which leaves the values to the defaults, and
        // motion is reset so that no old movement is replayed.
        if (state.m_Mask != nullptr)
            ClearValueArrayMask(*state.m_Mask);
        if (WantsMotion(constant))
            ResetAnimationNodeState(state, constant.humanoid);
        return;
    }
    // A lone child at full weight writes straight into the output and needs no temporary state.
    // Normalizing often leads here, since a single input of weight 0.3 becomes exactly 1.
    if (active.Size() == 1 && active[0].weight == 1.0f)
    {
        active[0].playable->Evaluate(constant, input, output);
        return;
    }
    ClearValueArrayMask(*state.m_Mask);
    const HumanPoseMask full = FullMask();
    // The sums below start from this cleared state. Motion and both human poses are prepared
    // separately because each exists only for some kinds of evaluation.
    if (state.m_MotionOutput != nullptr && WantsMotion(constant))
        ClearMotionOutputForSum(*state.m_MotionOutput);
    if (constant.humanoid && state.m_HumanPose != nullptr)
        ClearHumanPoseForSum(*state.m_HumanPose);
    if (constant.humanoid && state.m_SecondHumanPose != nullptr)
        ClearHumanPoseForSum(*state.m_SecondHumanPose);
    // The weights array gathers how much each value received, since children need not write the
    // same values. It has no owner object, so both exits below free it by hand.
    ValueArrayWeight* weights = CreateValueArrayWeight(constant.layout, m_Allocator);
    TemporaryState temporary{CreateAnimationNodeState(constant.layout, constant.rootMotion, constant.humanoid,
                                                      constant.noSecondPose, m_Allocator),
                             m_Allocator};
    if (weights == nullptr || temporary.state == nullptr)
    {
        DestroyValueBlob(weights, m_Allocator);
        return;
    }
    double totalWeight = 0.0;
    for (const Active& entry : active)
    {
        // All children share one temporary state, so each result has to be accumulated before the
        // next child runs. Foot IK starts at false for each child and is merged afterwards.
        AnimationEvaluationOutput part{temporary.state, false};
        entry.playable->Evaluate(constant, input, part);
        output.footIK = output.footIK || part.footIK;
        AccumulateValueArray(*state.m_Values, *weights, *state.m_Mask, *temporary.state->m_Values,
                             *temporary.state->m_Mask, entry.weight);
        if (WantsMotion(constant) && state.m_MotionOutput != nullptr && temporary.state->m_MotionOutput != nullptr)
            AccumulateMotionOutput(*state.m_MotionOutput, *temporary.state->m_MotionOutput, entry.weight,
                                   constant.rootMotion, constant.humanoid, full);
        // The pose is added only when this child reports one, while the flags below remember
        // whether any child did.
        if (temporary.state->m_HasHumanPose && state.m_HumanPose != nullptr && temporary.state->m_HumanPose)
        {
            AccumulateHumanPose(*state.m_HumanPose, *temporary.state->m_HumanPose, entry.weight);
            if (state.m_SecondHumanPose != nullptr && temporary.state->m_SecondHumanPose != nullptr)
                AccumulateHumanPose(*state.m_SecondHumanPose, *temporary.state->m_SecondHumanPose, entry.weight);
        }
        state.m_HasRootMotion = state.m_HasRootMotion || temporary.state->m_HasRootMotion;
        state.m_HasHumanPose = state.m_HasHumanPose || temporary.state->m_HasHumanPose;
        // The sum is taken after normalizing, so it is about 1 when weights are normalized.
        // Otherwise it is the plain sum, such as 0.75 for weights 0.25 and 0.5.
        totalWeight += entry.weight;
    }
    // An additive evaluation passes no defaults, because its values are differences and a full
    // default pose must not be mixed into them.
    const ValueArray* defaults = input.additive                   ? nullptr
                                 : input.defaultValues != nullptr ? input.defaultValues
                                                                  : constant.defaultValues;
    FinalizeValueArrayBlend(*state.m_Values, *state.m_Mask, *weights, defaults);
    // Motion and poses are finished with the total weight, while values use their own weight per
    // entry.
    if (WantsMotion(constant) && state.m_MotionOutput != nullptr)
        FinishMotionOutputSum(*state.m_MotionOutput, constant.rootMotion, constant.humanoid, full, float(totalWeight));
    if (constant.humanoid && state.m_HumanPose != nullptr)
        FinishHumanPoseSum(*state.m_HumanPose, float(totalWeight));
    if (constant.humanoid && state.m_SecondHumanPose != nullptr)
        FinishHumanPoseSum(*state.m_SecondHumanPose, float(totalWeight));
    DestroyValueBlob(weights, m_Allocator);
}

// --- layer mixer ----------------------------------------------------------------

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable() = default;

// Calls its own Unbind by name, since virtual calls in a destructor do not reach further derived
// classes anyway. The body masks belong to the layer records and are deleted here; Unbind keeps
// them for the next Bind.
AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    AnimationLayerMixerPlayable::Unbind();
    for (AnimationLayerRecord& layer : m_Layers)
        delete layer.humanPoseMask;
}

int AnimationLayerMixerPlayable::ScriptClassSlot() const
{
    return kLayerMixerSlot;
}

// Makes sure that each input has a layer record. Records are added and never removed here, so
// settings survive when the input count drops and grows again. Methods that index m_Layers by
// input call this first.
void AnimationLayerMixerPlayable::SyncLayerRecords()
{
    while (int(m_Layers.Size()) < GetInputCount())
        m_Layers.PushBack(AnimationLayerRecord());
}

void AnimationLayerMixerPlayable::SetInputWeight(int index, float weight)
{
    AnimationPlayable::SetInputWeight(index, weight);
    SyncLayerRecords();
    // The record keeps its last weight when a negative one arrives. Evaluate blends with the
    // port's weight, not with this copy.
    if (index >= 0 && index < int(m_Layers.Size()) && weight >= 0.0f)
        m_Layers[size_t(index)].weight = weight;
}

bool AnimationLayerMixerPlayable::ConnectInput(Playable* source, int port)
{
    const bool connected = AnimationPlayable::ConnectInput(source, port);
    SyncLayerRecords();
    return connected;
}

AnimationLayerRecord* AnimationLayerMixerPlayable::GetLayerRecord(int index)
{
    SyncLayerRecords();
    // The pointer leads into m_Layers, so the caller does not own it, and adding records can move
    // it. An index out of range gives null.
    return index >= 0 && index < int(m_Layers.Size()) ? &m_Layers[size_t(index)] : nullptr;
}

bool AnimationLayerMixerPlayable::GetRootFlag(int index) const
{
    // The flags exist only between Bind and Unbind; outside that span every layer answers false.
    return index >= 0 && index < int(m_RootFlags.Size()) && m_RootFlags[size_t(index)] != 0;
}

// Translates a layer's skeleton mask into one flag for each bound value. Values are matched to
// mask elements by path hash, and the flags go into the array of the value's type.
void AnimationLayerMixerPlayable::FillValueMask(const ValueArrayConstant& layout, const SkeletonMask* mask,
                                                ValueArrayMask& flags) const
{
    // Each type has its own running slot. A layout of position, float, position uses position slot
    // 0, float slot 0 and position slot 1.
    uint32_t next[5] = {};
    bool* arrays[5] = {flags.m_PositionValues.IsNull() ? nullptr : flags.m_PositionValues.Get(),
                       flags.m_QuaternionValues.IsNull() ? nullptr : flags.m_QuaternionValues.Get(),
                       flags.m_ScaleValues.IsNull() ? nullptr : flags.m_ScaleValues.Get(),
                       flags.m_FloatValues.IsNull() ? nullptr : flags.m_FloatValues.Get(),
                       flags.m_IntValues.IsNull() ? nullptr : flags.m_IntValues.Get()};
    const uint32_t counts[5] = {flags.m_PositionCount, flags.m_QuaternionCount, flags.m_ScaleCount, flags.m_FloatCount,
                                flags.m_IntCount};
    // A missing or empty mask lets everything through. It also makes flag true below, and that
    // keeps the element loop from touching a null mask.
    const bool open = mask == nullptr || mask->m_Count == 0 || mask->m_Data.IsNull();
    for (uint32_t v = 0; v < layout.m_Count && !layout.m_ValueArray.IsNull(); ++v)
    {
        const ValueConstant& value = layout.m_ValueArray.Get()[v];
        int kind = -1;
        switch (value.m_Type)
        {
        case kPositionValueType:
            kind = 0;
            break;
        case kQuaternionValueType:
            kind = 1;
            break;
        case kScaleValueType:
            kind = 2;
            break;
        case kFloatValueType:
            kind = 3;
            break;
        case kIntValueType:
            kind = 4;
            break;
        default:
            break;
        }
        if (kind < 0)
            continue;
        // Float values pass whatever the mask says; the other types need an element with positive
        // weight.
        bool flag = open || value.m_Type == kFloatValueType;
        for (uint32_t e = 0; !flag && e < mask->m_Count; ++e)
        {
            const SkeletonMaskElement& element = mask->m_Data.Get()[e];
            // A value with id 0 accepts any element of positive weight, while others need the hash
            // of their own path.
            if (element.m_Weight > 0.0f && (value.m_ID == 0 || element.m_PathHash == value.m_ID))
                flag = true;
        }
        // The slot advances even when its flag cannot be stored. Skipping it would shift all later
        // values of the same type.
        const uint32_t slot = next[kind]++;
        if (arrays[kind] != nullptr && slot < counts[kind])
            arrays[kind][slot] = flag;
    }
}

void AnimationLayerMixerPlayable::Bind(const AnimationBindingContext& context)
{
    // A second Bind without an Unbind would append another set of states behind the first, and the
    // indices would no longer match the inputs.
    if (m_Bound)
        return;
    SyncLayerRecords();
    m_RootMotion = context.rootMotion;
    m_Humanoid = context.humanoid;
    const int count = GetInputCount();
    // The path hash of the avatar's root motion bone, used to look the bone up in the layer masks.
    // It stays 0 when the avatar names no such bone.
    uint32_t rootId = 0;
    if (context.avatar != nullptr && context.avatar->m_RootMotionBoneIndex != -1 &&
        !context.avatar->m_AvatarSkeleton.IsNull())
    {
        const Skeleton& skeleton = *context.avatar->m_AvatarSkeleton.Get();
        const uint32_t index = uint32_t(context.avatar->m_RootMotionBoneIndex);
        if (index < skeleton.m_Count && !skeleton.m_ID.IsNull())
            rootId = skeleton.m_ID.Get()[index];
    }
    for (int i = 0; i < count; ++i)
    {
        AnimationNodeState* state = CreateAnimationNodeState(context.layout, context.rootMotion, context.humanoid,
                                                             context.noSecondPose, m_Allocator);
        // The states start from the default pose because Evaluate hands them to the children as
        // current values. A clip that holds its values on the first frame then holds the defaults.
        if (state != nullptr && state->m_Values != nullptr && context.defaultValues != nullptr)
            CopyValueArray(*context.defaultValues, *state->m_Values);
        // State, mask and root flag are each pushed once per input, even when an allocation
        // returned null, so index i means the same layer in all three arrays.
        m_States.PushBack(state);
        ValueArrayMask* mask = CreateValueArrayMask(context.layout, m_Allocator);
        m_Masks.PushBack(mask);
        const LayerConstant* layer = nullptr;
        if (m_LayerMaskSource != nullptr && uint32_t(i) < m_LayerMaskSource->m_LayerCount &&
            !m_LayerMaskSource->m_LayerArray.IsNull())
            layer = m_LayerMaskSource->m_LayerArray.Get()[i].Get();
        bool root = true;
        if (layer != nullptr)
        {
            // The body mask is allocated once and overwritten by later binds. A null pointer means
            // that the layer has no mask of its own.
            if (m_Layers[size_t(i)].humanPoseMask == nullptr)
                m_Layers[size_t(i)].humanPoseMask = new HumanPoseMask();
            *m_Layers[size_t(i)].humanPoseMask = layer->m_BodyMask;
            const SkeletonMask* skeletonMask = layer->m_SkeletonMask.IsNull() ? nullptr : layer->m_SkeletonMask.Get();
            if (mask != nullptr && context.layout != nullptr)
                FillValueMask(*context.layout, skeletonMask, *mask);
            // A masked layer drives root motion by default only when it is the first. An element
            // for the root bone overrides that: a positive weight lets layer 2 drive it, and a
            // weight of 0 stops layer 0. Layers without mask data keep the initial true.
            root = i == 0;
            for (uint32_t e = 0; skeletonMask != nullptr && e < skeletonMask->m_Count; ++e)
                if (skeletonMask->m_Data.Get()[e].m_PathHash == rootId)
                {
                    root = skeletonMask->m_Data.Get()[e].m_Weight > 0.0f;
                    break;
                }
        }
        else if (mask != nullptr)
        {
            FillValueArrayMask(*mask, true);
        }
        m_RootFlags.PushBack(root ? 1 : 0);
    }
    AnimationPlayable::Bind(context);
}

void AnimationLayerMixerPlayable::Unbind()
{
    for (AnimationNodeState* state : m_States)
        DestroyAnimationNodeState(state, m_Allocator);
    for (ValueArrayMask* mask : m_Masks)
        DestroyValueArrayMask(mask, m_Allocator);
    // The arrays are emptied, not just their contents freed, so the next Bind starts at index 0
    // and no destroyed state can be reached.
    m_States.Resize(0);
    m_Masks.Resize(0);
    m_RootFlags.Resize(0);
    AnimationPlayable::Unbind();
}

void AnimationLayerMixerPlayable::CollectAnimationEvents(float weight, DynamicArray<AnimationPlayable*>& list)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float portWeight = GetInputPort(i).weight;
        // Unlike the base walk, a layer at weight 0 is skipped altogether, so even clips on their
        // first advance below it are not collected.
        if (portWeight == 0.0f)
            continue;
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectAnimationEvents(weight * portWeight, list);
    }
}

void AnimationLayerMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                           const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    AnimationNodeState& out = *output.nodeState;
    SyncLayerRecords();
    // An input added after Bind has no state yet, so only inputs covered by both counts are
    // evaluated.
    const int count = std::min<int>(GetInputCount(), int(m_States.Size()));
    const HumanPoseMask full = FullMask();
    // With a single layer there is nothing to blend, so the child writes directly into the output
    // and the port weight is not consulted. The layer's masks are still applied.
    if (GetInputCount() == 1 && count == 1 && m_States[0] != nullptr)
    {
        AnimationPlayable* child = FindAnimationInput(*this, 0);
        if (child == nullptr)
            return;
        AnimationEvaluationInput layerInput = input;
        if (m_Layers[0].humanPoseMask != nullptr)
            layerInput.humanPoseMask = m_Layers[0].humanPoseMask;
        layerInput.additive = m_Layers[0].additive;
        // The child sees this layer's own last values as the current ones, which lets clips
        // without writeDefaults keep their pose from frame to frame.
        layerInput.currentValues = m_States[0]->m_Values;
        child->Evaluate(constant, layerInput, output);
        if (out.m_Mask != nullptr && m_Masks[0] != nullptr)
            AndValueArrayMask(*out.m_Mask, *m_Masks[0]);
        if (out.m_HasHumanPose && out.m_HumanPose != nullptr && m_Layers[0].humanPoseMask != nullptr)
            ApplyHumanPoseMask(*out.m_HumanPose, *m_Layers[0].humanPoseMask);
        // The result is copied back because the child wrote to the output, not to the layer state.
        // Without the copy the next evaluation would start from old values.
        CopyAnimationNodeState(out, *m_States[0], constant.rootMotion, constant.humanoid, full);
        return;
    }
    // Within this loop the mask is inverted: true means that no layer has written the value yet.
    // The inversion at the end restores the usual sense, so an entry nobody touched comes out
    // false and later takes its default.
    if (out.m_Mask != nullptr)
        FillValueArrayMask(*out.m_Mask, true);
    if (WantsMotion(constant))
        ResetAnimationNodeState(out, constant.humanoid);
    for (int i = 0; i < count; ++i)
    {
        const float weight = GetInputPort(i).weight;
        AnimationPlayable* child = weight > 0.0f ? FindAnimationInput(*this, i) : nullptr;
        AnimationNodeState* layer = m_States[size_t(i)];
        if (child == nullptr || layer == nullptr)
            continue;
        // The input is copied for each layer, so its mask, additive mode and current values do not
        // leak into the next one.
        const AnimationLayerRecord& record = m_Layers[size_t(i)];
        AnimationEvaluationInput layerInput = input;
        if (record.humanPoseMask != nullptr)
            layerInput.humanPoseMask = record.humanPoseMask;
        layerInput.additive = record.additive;
        layerInput.currentValues = layer->m_Values;
        AnimationEvaluationOutput layerOutput{layer, false};
        child->Evaluate(constant, layerInput, layerOutput);
        output.footIK = output.footIK || layerOutput.footIK;
        // A value takes part only when the child wrote it and the layer's mask allows it.
        if (layer->m_Mask != nullptr && m_Masks[size_t(i)] != nullptr)
            AndValueArrayMask(*layer->m_Mask, *m_Masks[size_t(i)]);
        const HumanPoseMask empty;
        // A layer without a human pose passes a default-constructed mask, not null. Null would
        // make BlendLayer fall back to the input's mask or to the full one.
        const HumanPoseMask* poseMask = layer->m_HasHumanPose ? record.humanPoseMask : &empty;
        // Root motion needs a layer that has some and is allowed to drive it. The motionXToDelta
        // setting lifts the second condition.
        const bool root = layer->m_HasRootMotion && (GetRootFlag(i) || constant.motionXToDelta);
        BlendLayer(constant, input, output, *layer, weight, record.additive, root, poseMask);
        out.m_HasRootMotion = out.m_HasRootMotion || layer->m_HasRootMotion;
        out.m_HasHumanPose = out.m_HasHumanPose || layer->m_HasHumanPose;
    }
    if (out.m_Mask != nullptr)
        InvertValueArrayMask(*out.m_Mask);
}

void BlendLayer(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                AnimationEvaluationOutput& output, const AnimationNodeState& layer, float weight, bool additive,
                bool rootFlag, const HumanPoseMask* humanPoseMask)
{
    HumanPoseMask full;
    SetFullHumanPoseMask(full);
    // The layer's own mask wins over the one of the input, and with neither the whole body takes
    // part.
    const HumanPoseMask& mask = humanPoseMask != nullptr         ? *humanPoseMask
                                : input.humanPoseMask != nullptr ? *input.humanPoseMask
                                                                 : full;
    AnimationNodeState& out = *output.nodeState;
    const ValueArray* base = input.defaultValues != nullptr ? input.defaultValues : constant.defaultValues;
    if (out.m_Values != nullptr && layer.m_Values != nullptr && layer.m_Mask != nullptr && out.m_Mask != nullptr)
        BlendValueArrayLayer(base != nullptr ? *base : *out.m_Values, *layer.m_Values, *layer.m_Mask, weight, additive,
                             *out.m_Values, *out.m_Mask);
    // Additive layers leave the motion output untouched. For the others the root flag only governs
    // root motion, while humanoid motion is limited by the mask.
    if (!additive && WantsMotion(constant) && out.m_MotionOutput != nullptr && layer.m_MotionOutput != nullptr)
        BlendMotionOutput(*out.m_MotionOutput, *layer.m_MotionOutput, weight, constant.rootMotion && rootFlag,
                          constant.humanoid, mask);
    if (constant.humanoid && out.m_HumanPose != nullptr && layer.m_HumanPose != nullptr)
    {
        // The mask is copied because the hand bits are cleared per avatar, and the caller's mask
        // must stay as it is.
        HumanPoseMask hands = mask;
        const Human* human =
            constant.avatar != nullptr && !constant.avatar->m_Human.IsNull() ? constant.avatar->m_Human.Get() : nullptr;
        // A bit number selects a word by division and a position by remainder: bit 40 would be bit
        // 8 of word1. The array makes the three separate members addressable that way.
        uint32_t* words[3] = {&hands.word0, &hands.word1, &hands.word2};
        if (human == nullptr || !human->m_HasLeftHand)
            *words[kMaskLeftHandBit / 32] &= ~(1u << (kMaskLeftHandBit % 32));
        if (human == nullptr || !human->m_HasRightHand)
            *words[kMaskRightHandBit / 32] &= ~(1u << (kMaskRightHandBit % 32));
        auto blend = additive ? &AddHumanPoseLayer : &BlendHumanPoseLayer;
        blend(*out.m_HumanPose, *layer.m_HumanPose, weight, hands);
        // The second pose is blended only when the mask includes the root, and with the same
        // function, weight and mask as the first.
        if (out.m_SecondHumanPose != nullptr && layer.m_SecondHumanPose != nullptr && hands.Test(kMaskRootBit))
            blend(*out.m_SecondHumanPose, *layer.m_SecondHumanPose, weight, hands);
    }
}

// --- offset and motion X ----------------------------------------------------------

AnimationOffsetPlayable::AnimationOffsetPlayable(const float3& p, const float4& q) : position(p), rotation(q)
{
    SetFlag(kPlayablePropagateSetTime, true);
}

int AnimationOffsetPlayable::ScriptClassSlot() const
{
    return kOffsetSlot;
}

void AnimationOffsetPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                       const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    // The children run first, since the offset is applied to the root they produce.
    AnimationPlayable::Evaluate(constant, input, output);
    MotionOutput* motion = output.nodeState->m_MotionOutput;
    if (motion == nullptr)
        return;
    // The child's root is rotated and then moved. With position (1, 0, 0) and a rotation that
    // turns +z onto +x, a root at (0, 0, 2) ends at (3, 0, 0). The offset rotation stands on the
    // left in the product, so it acts in the parent's space.
    const float3 moved = RotateVector(rotation, motion->m_RootX.t);
    motion->m_RootX.t = float3{position.x + moved.x, position.y + moved.y, position.z + moved.z, 0.0f};
    motion->m_RootX.q = QuaternionProduct(rotation, motion->m_RootX.q);
}

// Turns absolute root transforms into motion per step. It asks its children for absolute
// positions, compares the result with the one from the last evaluation and writes the difference
// as velocity.
void AnimationMotionXToDeltaPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                               const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    // The flag is set on a copy, so playables outside this branch still get the caller's setting.
    AnimationEvaluationInput absolute = input;
    absolute.rootMotionAsAbsoluteX = true;
    AnimationPlayable::Evaluate(constant, absolute, output);
    MotionOutput* motion = output.nodeState->m_MotionOutput;
    if (motion == nullptr)
        return;
    const xform current = motion->m_RootX;
    // Without a valid previous transform there is nothing to compare, and the motion is left as
    // the children gave it. This holds on the first evaluation and after one without root motion,
    // where a difference could be a large false jump.
    if (m_PreviousValid && output.nodeState->m_HasRootMotion)
    {
        xform delta;
        // The delta is expressed in the previous root's space: a move from (1, 0, 0) to (3, 0, 0)
        // with no rotation gives (2, 0, 0). The conjugate equals the inverse only for unit
        // quaternions, so the roots must be normalized.
        const float4 inverse = QuaternionConjugate(m_PreviousX.q);
        delta.t = RotateVector(inverse, current.t - m_PreviousX.t);
        delta.q = QuaternionProduct(inverse, current.q);
        VelocityFromMotionDelta(*motion, delta);
    }
    // Stored after the comparison, because the delta needs the old value.
    m_PreviousX = current;
    m_PreviousValid = output.nodeState->m_HasRootMotion;
}

// --- pose snapshot ----------------------------------------------------------------

AnimationPoseSnapshotPlayable::~AnimationPoseSnapshotPlayable()
{
    AnimationPoseSnapshotPlayable::Unbind();
}

void AnimationPoseSnapshotPlayable::Bind(const AnimationBindingContext& context)
{
    // An existing cache is kept, so binding again without an Unbind does not lose the captured
    // pose.
    if (m_Cache == nullptr)
        m_Cache = CreateAnimationNodeState(context.layout, context.rootMotion, context.humanoid, context.noSecondPose,
                                           m_Allocator);
    m_RootMotion = context.rootMotion;
    m_Humanoid = context.humanoid;
    AnimationPlayable::Bind(context);
}

void AnimationPoseSnapshotPlayable::Unbind()
{
    DestroyAnimationNodeState(m_Cache, m_Allocator);
    m_Cache = nullptr;
    AnimationPlayable::Unbind();
}

void AnimationPoseSnapshotPlayable::CapturePose(const AnimationEvaluationConstant& constant,
                                                const AnimationNodeState* state)
{
    // The capture works once per arming. Without a state or a cache it stays armed, and the next
    // call can still take the pose.
    if (captureArmed && state != nullptr && m_Cache != nullptr)
    {
        // The settings saved in Bind are used here, because the cache was created with them.
        CopyAnimationNodeState(*state, *m_Cache, m_RootMotion, m_Humanoid, FullMask());
        captureArmed = false;
    }
    AnimationPlayable::CapturePose(constant, state);
}

void AnimationPoseSnapshotPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                             const AnimationEvaluationInput&, AnimationEvaluationOutput& output)
{
    // The inputs are not evaluated; the stored pose replaces them. Before Bind there is no cache
    // and the output is left as it was.
    if (m_Cache != nullptr)
        CopyAnimationNodeState(*m_Cache, *output.nodeState, constant.rootMotion, constant.humanoid, FullMask());
}

// --- the Animator's steps -----------------------------------------------------------

void ClearEvaluationOutput(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput&,
                           AnimationEvaluationOutput& output)
{
    // An empty mask marks every value as unwritten, so a tree that writes nothing ends with the
    // default pose and no old motion.
    if (output.nodeState->m_Mask != nullptr)
        ClearValueArrayMask(*output.nodeState->m_Mask);
    if (WantsMotion(constant))
        ResetAnimationNodeState(*output.nodeState, constant.humanoid);
}

void FinishEvaluationOutput(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            AnimationEvaluationOutput& output)
{
    AnimationNodeState& state = *output.nodeState;
    // Values no playable wrote take the defaults.
    if (state.m_Mask != nullptr && state.m_Values != nullptr && constant.defaultValues != nullptr)
    {
        // The copy works on entries that are true, so the mask is turned around to select the
        // unwritten values. The second inversion restores it, and the mask still tells which
        // values came from playables.
        InvertValueArrayMask(*state.m_Mask);
        CopyValueArrayMasked(*constant.defaultValues, *state.m_Values, *state.m_Mask);
        InvertValueArrayMask(*state.m_Mask);
    }
    if (!WantsMotion(constant) || state.m_MotionOutput == nullptr)
        return;
    MotionOutput& motion = *state.m_MotionOutput;
    motion.m_DeltaTime = input.deltaTime;
    if (input.keepVelocity)
        return;
    // This undoes the scaling by the step made in SampleMotion. A displacement of 1 over 0.25
    // seconds becomes a velocity of 4. A paused frame with delta 0 gives velocity 0 rather than
    // infinity. The w components pass unchanged.
    const float k = input.deltaTime != 0.0f ? 1.0f / input.deltaTime : 0.0f;
    motion.m_Velocity =
        float4{motion.m_Velocity.x * k, motion.m_Velocity.y * k, motion.m_Velocity.z * k, motion.m_Velocity.w};
    motion.m_AngularVelocity = float4{motion.m_AngularVelocity.x * k, motion.m_AngularVelocity.y * k,
                                      motion.m_AngularVelocity.z * k, motion.m_AngularVelocity.w};
}

bool ConnectInternalPlayables(Playable* source, Playable* destination, int sourceOutputPort, int destinationInputPort)
{
    PlayableGraph* graph = destination != nullptr ? destination->GetGraph() : nullptr;
    const bool connected =
        graph != nullptr && graph->Connect(source, destination, sourceOutputPort, destinationInputPort);
    // ConnectInput marks an animation playable as changed, but wiring done by the engine itself
    // must not make NeedsRebind ask for a new binding. Both ends are cleared whether or not the
    // connection succeeded.
    for (Playable* end : {source, destination})
        if (end != nullptr && end->GetKind() == kAnimationPlayableKind)
            static_cast<AnimationPlayable*>(end)->ClearBindingsChanged();
    return connected;
}

void DisconnectInternalPlayable(Playable* playable, int inputPort)
{
    if (playable == nullptr || playable->GetGraph() == nullptr)
        return;
    playable->GetGraph()->Disconnect(playable, inputPort);
    // The mark is cleared after disconnecting, so that it also covers a change raised by the
    // disconnect itself. The cast relies on the kind test before it.
    if (playable->GetKind() == kAnimationPlayableKind)
        static_cast<AnimationPlayable*>(playable)->ClearBindingsChanged();
}
