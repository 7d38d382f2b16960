#pragma once

#include <cstdint>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/AnimationEvaluation/AnimationNodeState.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/Playables/Playable.h"

struct ClipMotionInput;

class AnimationPlayable;

// What the Animator binds a tree with.
struct AnimationBindingContext
{
    const ValueArrayConstant* layout = nullptr;
    const ValueArray* defaultValues = nullptr;
    const AvatarConstant* avatar = nullptr;
    bool rootMotion = false;
    bool humanoid = false;
    bool noSecondPose = false;
};

// What stays the same over one evaluation of a tree: the binding's layout,
// defaults, avatar and switches, and whether every bound playable turns
// absolute root motion into deltas.
struct AnimationEvaluationConstant : AnimationBindingContext
{
    bool motionXToDelta = false;
};

// The per-evaluation input of one playable.
struct AnimationEvaluationInput
{
    float deltaTime = 0.0f;
    int32_t targetIndex = -1;
    float targetTime = 0.0f;
    bool keepVelocity = false;
    bool rootMotionAsAbsoluteX = false;
    bool additive = false;
    bool mirror = false;
    const HumanPoseMask* humanPoseMask = nullptr;
    // Null: the constant's defaults.
    const ValueArray* defaultValues = nullptr;
    // Given to unanimated values of a clip that keeps them; null: the defaults.
    const ValueArray* currentValues = nullptr;
};

struct AnimationEvaluationOutput
{
    AnimationNodeState* nodeState = nullptr;
    bool footIK = false;
};

// The animation playable reached through input index (looking through
// playables of other kinds by their input 0); null at an empty port.
AnimationPlayable* FindAnimationInput(const Playable& playable, int index);

// The base of the playables of kind 0: what the Animator binds and evaluates.
class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    virtual void AllocateBindings(const AnimationBindingContext& context) { Bind(context); }
    virtual void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          AnimationEvaluationOutput& output);
    virtual void CollectClips(DynamicArray<int32_t>& clips);
    virtual void CapturePose(const AnimationEvaluationConstant& constant, const AnimationNodeState* state);
    virtual void CollectAnimationEvents(float weight, DynamicArray<AnimationPlayable*>& list);
    virtual void CollectControllerPlayables(DynamicArray<AnimationPlayable*>& list);
    virtual void AddUserToSourceAssets(DynamicArray<int32_t>& users);
    virtual void Bind(const AnimationBindingContext& context);
    virtual void Unbind() { m_Bound = false; }
    virtual bool NeedsRebind() const;
    virtual bool ContainsMotionXToDelta() const;
    virtual int32_t GetSourceAsset() const { return 0; }
    virtual void SetTimeFlags(uint32_t) {}

    bool ConnectInput(Playable* source, int port) override;
    void Release() override;
    ScriptingClassPtr GetScriptClass() const override;
    bool IsOfType(ScriptingClassPtr klass) const override;

    bool NeedsBinding() const { return m_NeedsBind || !m_Bound; }
    bool IsBound() const { return m_Bound; }
    bool BindingsChanged() const { return m_BindingsChanged; }
    void ClearBindingsChanged() { m_BindingsChanged = false; }
    void SetPoseCaptureRequested(bool on) { m_PoseCaptureRequested = on; }
    void SetRebindRequested(bool on) { m_RebindRequested = on; }

protected:
    // The slot of the animation module's class table this playable answers.
    virtual int ScriptClassSlot() const;
    HeapBlobAllocator m_Allocator;
    bool m_BindingsChanged = false;
    bool m_PoseCaptureRequested = false;
    bool m_NeedsBind = false;
    bool m_RebindRequested = false;
    bool m_Bound = false;
};

struct ClipMemory;
struct ClipOutput;

// What sampling a clip into a bound value layout needs: the clip's runtime
// data and where its curves go in the layout.
struct AnimationClipSampleSource
{
    const ClipMuscleConstant* constant = nullptr;
    const AnimationSetClipRecord* record = nullptr;
    int32_t objectReferenceStride = -1;
};

// Samples one clip (by instance id). Without the clip's runtime data the
// values are left to the defaults or kept from the current values.
class AnimationClipPlayable final : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    ~AnimationClipPlayable() override;
    // The clip's data in the layout it is evaluated for; an empty source
    // leaves the values to the defaults.
    void SetSampleSource(const AnimationClipSampleSource& source);
    void SetClip(int32_t clip);
    int32_t GetClip() const { return m_Clip; }
    void SetTime(double time) override;
    void AdvanceTime(double delta) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    void CollectClips(DynamicArray<int32_t>& clips) override;
    void CollectAnimationEvents(float weight, DynamicArray<AnimationPlayable*>& list) override;
    void Bind(const AnimationBindingContext& context) override;
    void Unbind() override;
    int32_t GetSourceAsset() const override { return m_Clip; }
    void SetTimeFlags(uint32_t bits) override { m_TimeFlags = bits; }

    bool applyFootIK = true;
    bool removeStartOffset = false;
    float clipSpeed = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    bool writeDefaults = true;
    int32_t advanceState = 0;
    // Whether the one pass of a clip of no length has delivered its events.
    bool zeroLengthPassDone = false;
    uint32_t GetTimeFlags() const { return m_TimeFlags; }
    float GetPreviousLocalTime() const { return m_PreviousLocalTime; }

protected:
    int ScriptClassSlot() const override;

private:
    void ReleaseSampling();
    void ReleaseRootBoneValues();
    bool SampleClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                    AnimationNodeState& state);
    // The clip's motion between the previous and the current time.
    void SampleMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                      AnimationNodeState& state);
    // A generic avatar's root bone: its motion into the state's motion
    // output, the rest of its pose left in the values.
    void SampleRootBoneMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                              const ClipMotionInput& motionInput, AnimationNodeState& state);
    // The named body part at the input's target time, relative to the
    // motion's current root, into the motion's target transform.
    void SampleMatchTarget(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                           MotionOutput& motion);

    int32_t m_Clip = 0;
    AnimationClipSampleSource m_Source;
    ClipMemory* m_ClipMemory = nullptr;
    ClipOutput* m_ClipOutput = nullptr;
    ClipOutput* m_PreviousOutput = nullptr;
    // The root bone's extra samples (its previous pose, the loop's ends),
    // made on first use; the values and mask live as long as the binding.
    ClipOutput* m_RootBoneSample = nullptr;
    ValueArray* m_RootBoneValues = nullptr;
    ValueArrayMask* m_RootBoneMask = nullptr;
    float m_PreviousLocalTime = 0.0f;
    uint32_t m_TimeFlags = 0x80;
};

// Blends its inputs by their port weights.
class AnimationMixerPlayable final : public AnimationPlayable
{
public:
    AnimationMixerPlayable(int inputCount, bool normalizeWeights);
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    bool normalizeWeights;

protected:
    int ScriptClassSlot() const override;
};

struct AnimationLayerRecord
{
    HumanPoseMask* humanPoseMask = nullptr;
    float weight = 0.0f;
    bool additive = false;
};

// Blends its inputs as layers, each under its own value mask.
class AnimationLayerMixerPlayable final : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;
    void SetInputWeight(int index, float weight) override;
    bool ConnectInput(Playable* source, int port) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    void CollectAnimationEvents(float weight, DynamicArray<AnimationPlayable*>& list) override;
    void Bind(const AnimationBindingContext& context) override;
    void Unbind() override;
    // The layer record of an input; null out of range.
    AnimationLayerRecord* GetLayerRecord(int index);
    // Layer masks come from the controller's layers when it attaches them.
    void SetLayerMaskSource(const ControllerConstant* source) { m_LayerMaskSource = source; }
    bool GetRootFlag(int index) const;

protected:
    int ScriptClassSlot() const override;

private:
    void SyncLayerRecords();
    void FillValueMask(const ValueArrayConstant& layout, const SkeletonMask* mask, ValueArrayMask& flags) const;

    DynamicArray<AnimationLayerRecord> m_Layers{kMemDirector};
    DynamicArray<AnimationNodeState*> m_States{kMemDirector};
    DynamicArray<ValueArrayMask*> m_Masks{kMemDirector};
    DynamicArray<uint8_t> m_RootFlags{kMemDirector};
    const ControllerConstant* m_LayerMaskSource = nullptr;
    bool m_Humanoid = false;
    bool m_RootMotion = false;
};

// Moves and turns the root motion of its inputs.
class AnimationOffsetPlayable final : public AnimationPlayable
{
public:
    AnimationOffsetPlayable(const float3& position, const float4& rotation);
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    float3 position;
    float4 rotation;

protected:
    int ScriptClassSlot() const override;
};

// Turns the absolute root transform of its inputs into a per-frame delta.
class AnimationMotionXToDeltaPlayable final : public AnimationPlayable
{
public:
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    bool ContainsMotionXToDelta() const override { return true; }

private:
    xform m_PreviousX;
    bool m_PreviousValid = false;
};

// Captures a pose once when armed and plays it back.
class AnimationPoseSnapshotPlayable final : public AnimationPlayable
{
public:
    ~AnimationPoseSnapshotPlayable() override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    void CapturePose(const AnimationEvaluationConstant& constant, const AnimationNodeState* state) override;
    void Bind(const AnimationBindingContext& context) override;
    void Unbind() override;
    bool captureArmed = false;

private:
    AnimationNodeState* m_Cache = nullptr;
    bool m_RootMotion = false;
    bool m_Humanoid = false;
};

// Blends one layer's node state into the output (values, then root motion
// for override layers, then human poses).
void BlendLayer(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                AnimationEvaluationOutput& output, const AnimationNodeState& layer, float weight, bool additive,
                bool rootFlag, const HumanPoseMask* humanPoseMask);

// The evaluation steps the Animator runs around the tree.
void ClearEvaluationOutput(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                           AnimationEvaluationOutput& output);
void FinishEvaluationOutput(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            AnimationEvaluationOutput& output);
// Wiring of a controller's internal playables: the bindings-changed flags
// of both ends are cleared afterwards.
bool ConnectInternalPlayables(Playable* source, Playable* destination, int sourceOutputPort, int destinationInputPort);
void DisconnectInternalPlayable(Playable* playable, int inputPort);
