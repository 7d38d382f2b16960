/*
 * Wires a mixer through an output to an Animator and checks the link at each stage of its life.
 * Setting the source lists the mixer among the Animator's bound playables, the collected callback
 * groups are checked under one update mode, and a new mixer input raises the rebind flag. The
 * stages share one graph and one Animator, so each relies on the state the last one left.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Playables/AnimationPlayableOutput.h"
#include "Runtime/Playables/AnimationPlayables.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"

namespace
{
// An animation output built as the start-up installs it: its target is a
// real Animator found by instance id.
TEST(AnimatorPlayableOutput, OutputsBindTheirSourceToTheAnimatorAndFollowItsUpdateMode)
{
    PlayableGraphRegistry& registry = *GetPlayableGraphRegistry();
    Animator* animator = Object::Produce<Animator>();
    ASSERT_NE(animator, nullptr);
    const PlayableGraphHandle handle = registry.CreateGraphHandle();
    PlayableGraph* graph = HandleTarget<PlayableGraph>(handle);
    AnimationMixerPlayable* mixer = new AnimationMixerPlayable(0, false);
    graph->AdoptPlayable(mixer);
    AnimationPlayableOutput* output = new AnimationPlayableOutput(graph, 0, animator->GetInstanceID());
    graph->AddOutput(output);

    ASSERT_TRUE(output->SetSourcePlayable(mixer));
    ASSERT_EQ(animator->GetBoundPlayables().Size(), 1u);
    EXPECT_EQ(animator->GetBoundPlayables()[0].playable, mixer);

    DynamicArray<PlayableEvaluationCallbackRequest> requests(kMemTempAlloc);
    animator->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    output->CollectEvaluationCallbacks(requests);
    // Asserted rather than expected, since both elements are read next.
    ASSERT_EQ(requests.Size(), 2u);
    EXPECT_EQ(requests[0].group, IsPlayModeActive() ? 0 : 2);
    EXPECT_EQ(requests[1].group, IsPlayModeActive() ? 1 : 5);

    // A changed source tree asks the Animator to rebind.
    animator->ClearRebindPending();
    // With the flag just cleared, a pending rebind at the end must stem from this new input and
    // the frame steps after it.
    AnimationMixerPlayable* input = new AnimationMixerPlayable(0, false);
    graph->AdoptPlayable(input);
    ASSERT_TRUE(graph->Connect(input, mixer, 0, -1));
    graph->IncrementFrameCounter();
    graph->PrepareFrame(kEvaluateFrame, 0.0);
    graph->NotifyChangedOutputs();
    EXPECT_TRUE(animator->IsRebindPending());

    // Destroyed while the Animator still lives, so its emptied list can be checked.
    graph->DestroyOutput(output);
    EXPECT_EQ(animator->GetBoundPlayables().Size(), 0u);
    registry.PostGraphDestroy(handle);
    registry.ProcessGraphEvents();
    DestroyObjectInstance(animator);
}
} // namespace
