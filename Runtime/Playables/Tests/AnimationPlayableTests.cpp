/*
 * Evaluates small playable trees and compares the values, masks, binding flags and root motion
 * that come out. Most tests write into the one node state of the fixture's layout, which the
 * Evaluate helper clears before each run; the root motion tests make a state of their own.
 * Constant leaves supply known values, and the recording types keep what they were asked so that a
 * test can check the calls.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"

#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"
#include "Runtime/Playables/AnimationPlayableOutput.h"
#include "Runtime/Playables/AnimationPlayables.h"
#include "Runtime/Playables/Tests/PlayableTestSupport.h"

namespace
{
// A layout of one float, one position, one quaternion and one integer.
struct Layout
{
    // The defaults set here (10, then 10/20/30, then 7) are all non-zero and differ from what the
    // tests write in the same slots, so a result shows whether it came from a default, a playable
    // or a cleared state.
    Layout()
    {
        elements[0] = ValueConstant{11, kFloatValueType, 0};
        elements[1] = ValueConstant{12, kPositionValueType, 0};
        elements[2] = ValueConstant{13, kQuaternionValueType, 0};
        elements[3] = ValueConstant{14, kIntValueType, 0};
        constant.m_Count = 4;
        constant.m_ValueArray.Set(elements);
        defaults = CreateValueArray(&constant, allocator);
        defaults->m_FloatValues.Get()[0] = 10.0f;
        defaults->m_PositionValues.Get()[0] = float3{10.0f, 20.0f, 30.0f, 0.0f};
        defaults->m_IntValues.Get()[0] = 7;
        state = CreateAnimationNodeState(&constant, false, false, true, allocator);
    }
    // Both blocks go back to the allocator that made them; this body runs before the allocator
    // member is destroyed.
    ~Layout()
    {
        DestroyAnimationNodeState(state, allocator);
        DestroyValueArray(defaults, allocator);
    }
    float Float() const { return state->m_Values->m_FloatValues.Get()[0]; }
    float3 Position() const { return state->m_Values->m_PositionValues.Get()[0]; }
    float4 Rotation() const { return state->m_Values->m_QuaternionValues.Get()[0]; }
    int32_t Int() const { return state->m_Values->m_IntValues.Get()[0]; }

    HeapBlobAllocator allocator;
    ValueConstant elements[4];
    ValueArrayConstant constant;
    ValueArray* defaults = nullptr;
    AnimationNodeState* state = nullptr;
};

// Writes fixed values and marks them all.
class ConstantPlayable final : public AnimationPlayable
{
public:
    ConstantPlayable(float f, float3 p, float4 q, int32_t i) : f(f), p(p), q(q), i(i) {}
    void Evaluate(const AnimationEvaluationConstant&, const AnimationEvaluationInput&,
                  AnimationEvaluationOutput& output) override
    {
        ValueArray& v = *output.nodeState->m_Values;
        v.m_FloatValues.Get()[0] = f;
        v.m_PositionValues.Get()[0] = p;
        v.m_QuaternionValues.Get()[0] = q;
        v.m_IntValues.Get()[0] = i;
        // The mask tells the caller which values were written. Left clear, these would count as
        // unwritten and give way to the defaults.
        FillValueArrayMask(*output.nodeState->m_Mask, true);
    }
    float f;
    float3 p;
    float4 q;
    int32_t i;
};

class AnimationPlayableTest : public PlayableGraphTest
{
protected:
    ConstantPlayable* AddConstant(float f, float3 p = float3{}, float4 q = float4{0, 0, 0, 1}, int32_t i = 0)
    {
        return Add(new ConstantPlayable(f, p, q, i));
    }
    // The clear comes first so that a value nobody writes can't be one left over from the previous
    // evaluation. The input is empty, so playables see no current values and no root motion
    // request.
    void Evaluate(AnimationPlayable* root)
    {
        AnimationEvaluationConstant constant;
        constant.layout = &layout.constant;
        constant.defaultValues = layout.defaults;
        AnimationEvaluationOutput output{layout.state, false};
        ClearEvaluationOutput(constant, AnimationEvaluationInput(), output);
        root->Evaluate(constant, AnimationEvaluationInput(), output);
    }
    // Binds with the same layout and defaults that Evaluate passes, so what a playable sets up at
    // binding fits the state it later writes.
    void BindTree(AnimationPlayable* root)
    {
        AnimationBindingContext context;
        context.layout = &layout.constant;
        context.defaultValues = layout.defaults;
        root->Bind(context);
    }
    Layout layout;
};

TEST_F(AnimationPlayableTest, AMixerInputOfWeightOnePassesThroughUnchanged)
{
    AnimationMixerPlayable* mixer = Add(new AnimationMixerPlayable(2, false));
    // A quaternion of length 2 would come out normalised from a blend.
    ASSERT_TRUE(graph->Connect(AddConstant(3.0f, float3{1, 2, 3, 0}, float4{0, 0, 0, 2}, 5), mixer, 0, 0));
    mixer->SetInputWeight(0, 1.0f);
    Evaluate(mixer);
    EXPECT_EQ(layout.Float(), 3.0f);
    EXPECT_EQ(layout.Rotation().w, 2.0f);
    EXPECT_EQ(layout.Int(), 5);
    // Just below one the mixer blends instead of copying, and the blend normalises the rotation: w
    // drops from 2 to 1.
    mixer->SetInputWeight(0, 0.999f);
    Evaluate(mixer);
    EXPECT_NEAR(layout.Rotation().w, 1.0f, 1e-5f);
}

// The weights add up to 4, so each input counts for 2 / 4 = 0.5. The float is 0.5 * 1 + 0.5 * 3 =
// 2 and the position's y is 0.5 * 0 + 0.5 * 4 = 2.
TEST_F(AnimationPlayableTest, NormalisedWeightsTwoAndTwoBlendHalfAndHalf)
{
    AnimationMixerPlayable* mixer = Add(new AnimationMixerPlayable(2, true));
    ASSERT_TRUE(graph->Connect(AddConstant(1.0f, float3{0, 0, 0, 0}), mixer, 0, 0));
    ASSERT_TRUE(graph->Connect(AddConstant(3.0f, float3{2, 4, 6, 0}), mixer, 0, 1));
    mixer->SetInputWeight(0, 2.0f);
    mixer->SetInputWeight(1, 2.0f);
    Evaluate(mixer);
    EXPECT_FLOAT_EQ(layout.Float(), 2.0f);
    EXPECT_FLOAT_EQ(layout.Position().y, 2.0f);
}

// The constant sits two levels below the mixer, under a script playable that writes no animation
// values itself. The mixer has to find it through that node, or the float would not come out as
// 4.5.
TEST_F(AnimationPlayableTest, AScriptPlayableBetweenMixerAndSourceIsLookedThrough)
{
    AnimationMixerPlayable* mixer = Add(new AnimationMixerPlayable(1, false));
    ProbePlayable* between = AddProbe();
    ASSERT_TRUE(graph->Connect(AddConstant(4.5f), between, 0, -1));
    ASSERT_TRUE(graph->Connect(between, mixer, 0, 0));
    mixer->SetInputWeight(0, 1.0f);
    EXPECT_NE(FindAnimationInput(*mixer, 0), nullptr);
    Evaluate(mixer);
    EXPECT_EQ(layout.Float(), 4.5f);
}

// The missing 0.7 of the weight goes to the defaults: the float and the position's x become 0.3 +
// 7 = 7.3, and z becomes 0.3 + 21 = 21.3. The rotation is checked only for unit length.
TEST_F(AnimationPlayableTest, APartialWeightFillsUpWithTheDefaults)
{
    AnimationMixerPlayable* mixer = Add(new AnimationMixerPlayable(1, false));
    const float4 turned{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    ASSERT_TRUE(graph->Connect(AddConstant(1.0f, float3{1, 1, 1, 0}, turned), mixer, 0, 0));
    mixer->SetInputWeight(0, 0.3f);
    Evaluate(mixer);
    EXPECT_FLOAT_EQ(layout.Float(), 0.3f * 1.0f + 0.7f * 10.0f);
    EXPECT_FLOAT_EQ(layout.Position().x, 0.3f + 0.7f * 10.0f);
    EXPECT_FLOAT_EQ(layout.Position().z, 0.3f + 0.7f * 30.0f);
    const float4 q = layout.Rotation();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
}

// Floats blend but an integer has to be picked, and the limit is strict. At weight 0.5 the integer
// stays 1 and the float is 2; at 0.51 the integer is 9 and the float is 0.49 * 1 + 0.51 * 3 =
// 2.02.
TEST_F(AnimationPlayableTest, LayersTakeTheLayerIntegerAboveHalfWeight)
{
    for (float weight : {0.5f, 0.51f})
    {
        AnimationLayerMixerPlayable* layers = Add(new AnimationLayerMixerPlayable);
        // The new layer mixer starts without inputs; port -1 adds one at the end, so the two
        // constants become inputs 0 and 1.
        ASSERT_TRUE(graph->Connect(AddConstant(1.0f, float3{}, float4{0, 0, 0, 1}, 1), layers, 0, -1));
        ASSERT_TRUE(graph->Connect(AddConstant(3.0f, float3{}, float4{0, 0, 0, 1}, 9), layers, 0, -1));
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, weight);
        BindTree(layers);
        Evaluate(layers);
        EXPECT_EQ(layout.Int(), weight > 0.5f ? 9 : 1) << weight;
        EXPECT_FLOAT_EQ(layout.Float(), float((1.0 - double(weight)) * 1.0 + double(weight) * 3.0)) << weight;
        // The mask marks what some layer wrote.
        EXPECT_TRUE(layout.state->m_Mask->m_IntValues.Get()[0]);
        // Each pass of the loop binds a mixer of its own, so each is unbound here while the layout
        // it was bound to still exists.
        layers->Unbind();
    }
}

// Follows the flags through a mixer's life: unbound at first, bound, then asking for a rebind once
// an input is connected through the graph.
TEST_F(AnimationPlayableTest, BindingFlagsFollowWiring)
{
    AnimationMixerPlayable* mixer = Add(new AnimationMixerPlayable(1, false));
    EXPECT_TRUE(mixer->NeedsBinding());
    BindTree(mixer);
    EXPECT_FALSE(mixer->NeedsBinding());
    ConstantPlayable* source = AddConstant(1.0f);
    ASSERT_TRUE(graph->Connect(source, mixer, 0, 0));
    EXPECT_TRUE(mixer->NeedsRebind());
    // Capturing a pose settles the rebind request even though there is no state to capture from.
    mixer->CapturePose(AnimationEvaluationConstant(), nullptr);
    EXPECT_FALSE(mixer->NeedsRebind());
    // The internal calls rewire the same input without reporting a binding change, unlike
    // graph->Connect above.
    DisconnectInternalPlayable(mixer, 0);
    EXPECT_FALSE(mixer->BindingsChanged());
    EXPECT_TRUE(ConnectInternalPlayables(source, mixer, 0, 0));
    EXPECT_FALSE(mixer->BindingsChanged());
}

// A step of zero leaves the state at 0, the first real step takes it to 1 and the next to 2, each
// with its own time flags. After two steps of 0.1 the previous local time is 0.1, the time before
// the last step.
TEST_F(AnimationPlayableTest, ClipsStartAdvancingOnTheirFirstNonZeroStep)
{
    AnimationClipPlayable* clip = Add(new AnimationClipPlayable);
    EXPECT_FALSE(clip->CanChangeInputs());
    clip->SetClip(42);
    EXPECT_TRUE(clip->NeedsBinding());
    clip->AdvanceTime(0.0);
    EXPECT_EQ(clip->advanceState, 0);
    clip->AdvanceTime(0.1);
    EXPECT_EQ(clip->advanceState, 1);
    EXPECT_EQ(clip->GetTimeFlags(), 1u);
    clip->AdvanceTime(0.1);
    EXPECT_EQ(clip->advanceState, 2);
    EXPECT_EQ(clip->GetTimeFlags(), 0x80u);
    EXPECT_FLOAT_EQ(clip->GetPreviousLocalTime(), 0.1f);
    DynamicArray<int32_t> clips(kMemTempAlloc);
    clip->CollectClips(clips);
    ASSERT_EQ(clips.Size(), 1u);
    EXPECT_EQ(clips[0], 42);
}

// The quarter turn about y takes the root from (1, 0, 0) to (0, 0, -1), and the move by 5 along z
// then gives z = 4. Moving first would give (5, 0, -1) instead. The offset has no input here, so
// it works on the root already in the state.
TEST_F(AnimationPlayableTest, AnOffsetTurnsTheRootAboutTheOriginBeforeMoving)
{
    HeapBlobAllocator allocator;
    AnimationNodeState* state = CreateAnimationNodeState(&layout.constant, true, false, true, allocator);
    state->m_MotionOutput->m_RootX.t = float3{1.0f, 0.0f, 0.0f, 0.0f};
    const float4 quarter{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    AnimationOffsetPlayable* offset = Add(new AnimationOffsetPlayable(float3{0.0f, 0.0f, 5.0f, 0.0f}, quarter));
    AnimationEvaluationConstant constant;
    constant.layout = &layout.constant;
    constant.rootMotion = true;
    AnimationEvaluationOutput output{state, false};
    offset->Evaluate(constant, AnimationEvaluationInput(), output);
    EXPECT_NEAR(state->m_MotionOutput->m_RootX.t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(state->m_MotionOutput->m_RootX.t.z, 4.0f, 1e-5f);
    DestroyAnimationNodeState(state, allocator);
}

// Records what the animation output asks of its Animator.
class RecordingTarget final : public AnimationOutputTargetInterface
{
public:
    // Only the id that the test gives its output exists.
    bool TargetExists(int32_t animator) override { return animator == 77; }
    int32_t GetUpdateMode(int32_t) override { return mode; }
    void AddBoundPlayable(int32_t, Playable*, int32_t) override { ++added; }
    void RemoveBoundPlayable(int32_t, Playable*, int32_t) override { ++removed; }
    void OnSourcePlayableChanged(int32_t, Playable*, int32_t) override { ++changed; }
    // Both passes add the number of outputs they were handed, not the number of calls, so a call
    // with an empty list would not show.
    void StatePass(const DynamicArray<PlayableOutput*>& outputs) override { statePasses += int(outputs.Size()); }
    void EvaluationPass(const DynamicArray<PlayableOutput*>& outputs) override
    {
        evaluationPasses += int(outputs.Size());
    }
    int32_t mode = 0;
    int added = 0, removed = 0, changed = 0, statePasses = 0, evaluationPasses = 0;
};

TEST_F(AnimationPlayableTest, TheAnimationOutputDrivesItsAnimatorsPasses)
{
    RecordingTarget target;
    // The target lives on the stack, so the previous one is kept and put back at the end of the
    // test.
    AnimationOutputTargetInterface* previous = AnimationOutputTargetSeam().Install(&target);
    AnimationPlayableOutput* output = new AnimationPlayableOutput(graph, 0, 77);
    graph->AddOutput(output);
    AnimationMixerPlayable* mixer = Add(new AnimationMixerPlayable(0, false));
    EXPECT_TRUE(output->SetSourcePlayable(mixer));
    EXPECT_EQ(target.added, 1);
    DynamicArray<PlayableEvaluationCallbackRequest> requests(kMemTempAlloc);
    output->CollectEvaluationCallbacks(requests);
    ASSERT_EQ(requests.Size(), 2u);
    // The player is in play mode: the normal update mode's passes run in
    // groups 3 and 4, animate physics in groups 0 and 1.
    ASSERT_TRUE(IsPlayModeActive());
    EXPECT_EQ(requests[0].group, 3);
    EXPECT_EQ(requests[1].group, 4);
    target.mode = 1;
    // Collecting appends to the list. Without emptying it, entries 0 and 1 would still be the
    // requests of the earlier mode.
    requests.Resize(0);
    output->CollectEvaluationCallbacks(requests);
    EXPECT_EQ(requests[0].group, 0);
    EXPECT_EQ(requests[1].group, 1);
    ASSERT_TRUE(graph->Connect(AddConstant(1.0f), mixer, 0, -1));
    // One graph evaluation runs both passes once for the single output, with the groups' callbacks
    // not involved.
    graph->Evaluate(0.1);
    EXPECT_EQ(target.statePasses, 1);
    EXPECT_EQ(target.evaluationPasses, 1);
    // One notice is expected, although both the source and an input below it were set before this
    // call.
    graph->NotifyChangedOutputs();
    EXPECT_EQ(target.changed, 1);
    // Destroyed while the recording target is still installed, so that the removal is counted
    // there.
    graph->DestroyOutput(output);
    EXPECT_EQ(target.removed, 1);
    AnimationOutputTargetSeam().Install(previous);
}
} // namespace

namespace
{
TEST_F(AnimationPlayableTest, ASnapshotPlaysBackTheCapturedPoseOnce)
{
    AnimationPoseSnapshotPlayable* snapshot = Add(new AnimationPoseSnapshotPlayable);
    BindTree(snapshot);
    ConstantPlayable* source = AddConstant(6.0f);
    // Fills the shared state with 6, which is what the first capture reads.
    Evaluate(source);
    snapshot->captureArmed = true;
    snapshot->CapturePose(AnimationEvaluationConstant(), layout.state);
    EXPECT_FALSE(snapshot->captureArmed);
    source->f = 1.0f;
    Evaluate(source);
    // Not armed any more: the second capture keeps the first pose.
    snapshot->CapturePose(AnimationEvaluationConstant(), layout.state);
    // The helper clears the shared state, which last held 1, so the 6 can come only from the
    // snapshot's own copy.
    Evaluate(snapshot);
    EXPECT_EQ(layout.Float(), 6.0f);
    snapshot->Unbind();
}

// Writes an absolute root position that moves by one unit per evaluation.
class MovingRoot final : public AnimationPlayable
{
public:
    void Evaluate(const AnimationEvaluationConstant&, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override
    {
        // Kept so that the test can see what the parent asked for in the input.
        seenAbsolute = input.rootMotionAsAbsoluteX;
        x += 1.0f;
        output.nodeState->m_MotionOutput->m_RootX.t = float3{x, 0.0f, 0.0f, 0.0f};
        output.nodeState->m_HasRootMotion = true;
    }
    float x = 0.0f;
    bool seenAbsolute = false;
};

// The root is at x = 1 after the first evaluation and at 2 after the second, so the velocity is 1
// / 0.5 = 2.
TEST_F(AnimationPlayableTest, MotionXToDeltaAsksForAbsoluteRootsAndReportsItself)
{
    HeapBlobAllocator allocator;
    AnimationNodeState* state = CreateAnimationNodeState(&layout.constant, true, false, true, allocator);
    AnimationMotionXToDeltaPlayable* delta = Add(new AnimationMotionXToDeltaPlayable);
    MovingRoot* root = Add(new MovingRoot);
    ASSERT_TRUE(graph->Connect(root, delta, 0, -1));
    // The mixer is never evaluated; it only has to report that there is a motion-to-delta node
    // below it.
    AnimationMixerPlayable* mixer = Add(new AnimationMixerPlayable(1, false));
    ASSERT_TRUE(graph->Connect(delta, mixer, 0, 0));
    EXPECT_TRUE(mixer->ContainsMotionXToDelta());
    AnimationEvaluationConstant constant;
    constant.layout = &layout.constant;
    constant.rootMotion = true;
    AnimationEvaluationOutput output{state, false};
    state->m_MotionOutput->m_DeltaTime = 0.5f;
    delta->Evaluate(constant, AnimationEvaluationInput(), output);
    EXPECT_TRUE(root->seenAbsolute);
    // The first evaluation has no earlier root to subtract, so the velocity stays zero although x
    // is already 1.
    EXPECT_EQ(state->m_MotionOutput->m_Velocity.x, 0.0f);
    delta->Evaluate(constant, AnimationEvaluationInput(), output);
    // The second evaluation has a previous root: one unit along x in half a second.
    EXPECT_FLOAT_EQ(state->m_MotionOutput->m_Velocity.x, 2.0f);
    DestroyAnimationNodeState(state, allocator);
}

TEST_F(AnimationPlayableTest, FinishingGivesUnwrittenValuesTheirDefaults)
{
    AnimationEvaluationConstant constant;
    constant.layout = &layout.constant;
    constant.defaultValues = layout.defaults;
    AnimationEvaluationOutput output{layout.state, false};
    ClearEvaluationOutput(constant, AnimationEvaluationInput(), output);
    layout.state->m_Values->m_FloatValues.Get()[0] = 2.0f;
    // Value and mask are set together, as a playable that writes only the float would do.
    // Finishing goes by the mask: the float stays 2, while the integer and position, still
    // unmarked, become 7 and (10, 20, 30).
    layout.state->m_Mask->m_FloatValues.Get()[0] = true;
    FinishEvaluationOutput(constant, AnimationEvaluationInput(), output);
    EXPECT_EQ(layout.Float(), 2.0f);
    EXPECT_EQ(layout.Int(), 7);
    EXPECT_EQ(layout.Position().y, 20.0f);
}

// Covers both settings of writeDefaults for a clip that has nothing to sample. At first the float
// stays unmarked, which leaves it to the finishing step; with the setting off, the clip writes and
// marks the kept value itself, here the layout's 10.
TEST_F(AnimationPlayableTest, AClipWithoutItsDataKeepsOrDefaultsItsValues)
{
    AnimationClipPlayable* clip = Add(new AnimationClipPlayable);
    clip->SetClip(5);
    Evaluate(clip);
    EXPECT_FALSE(layout.state->m_Mask->m_FloatValues.Get()[0]);
    clip->writeDefaults = false;
    Evaluate(clip);
    // Kept values come from the defaults when the input carries no current ones.
    EXPECT_TRUE(layout.state->m_Mask->m_FloatValues.Get()[0]);
    EXPECT_EQ(layout.Float(), 10.0f);
}
} // namespace
