/*
 * Connects a playable graph output to the Animator that consumes it. The output holds the Animator
 * as an instance id and reaches it through a seam, whose null implementation makes targets look
 * absent. Whenever source or target changes, the old pair is unbound before the new pair is bound,
 * so the Animator's list follows the graph. Two free callbacks forward the state and evaluation
 * passes to the same seam.
 */
#include "Runtime/Playables/AnimationPlayableOutput.h"

#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Playables/PlayableGraph.h"

SORVI_DEFINE_SEAM(AnimationOutputTargetSeam, AnimationOutputTargetInterface, NullAnimationOutputTargetInterface,
                  Playables, OptionalUntil(Animation))

namespace
{
AnimationOutputTargetInterface& Target()
{
    return AnimationOutputTargetSeam().Get();
}
} // namespace

AnimationPlayableOutput::AnimationPlayableOutput(PlayableGraph* graph, uint32_t nameHash, int32_t animator)
    : PlayableOutput(graph, nameHash), m_Target(animator)
{
}

AnimationPlayableOutput* AnimationPlayableOutput::Create(PlayableGraph* graph, const char* name, int32_t animator,
                                                         PlayableOutputHandle* out)
{
    AnimationPlayableOutput* output = new AnimationPlayableOutput(graph, ComputeCRC32OfString(name), animator);
    // The output joins the graph's list before its handle is given out. The returned pointer is
    // for use only, since the graph holds the output.
    graph->AddOutput(output);
    if (out != nullptr)
        *out = output->GetHandle();
    return output;
}

void AnimationPlayableOutput::Release()
{
    // The unbinding needs the source and its port, so it runs before the base class releases the
    // output.
    Playable* source = GetSourcePlayable();
    if (source != nullptr && Target().TargetExists(m_Target))
        Target().RemoveBoundPlayable(m_Target, source, GetSourceInputPort());
    PlayableOutput::Release();
}

void AnimationPlayableOutput::CollectEvaluationCallbacks(DynamicArray<PlayableEvaluationCallbackRequest>& requests)
{
    const int32_t mode = Target().TargetExists(m_Target) ? Target().GetUpdateMode(m_Target) : 0;
    // Outside play mode the groups are 2 and 5 whatever the update mode. In play mode, animate
    // physics gives 0 and 1, and the other modes give 3 and 4. The state pass has the lower group
    // in each pair.
    int32_t stateGroup = 2, evaluationGroup = 5;
    if (IsPlayModeActive())
    {
        stateGroup = mode == 1 ? 0 : 3;
        evaluationGroup = mode == 1 ? 1 : 4;
    }
    requests.PushBack(PlayableEvaluationCallbackRequest{&AnimatorStatePassCallback, stateGroup});
    requests.PushBack(PlayableEvaluationCallbackRequest{&AnimatorEvaluationPassCallback, evaluationGroup});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    const bool exists = Target().TargetExists(m_Target);
    if (Playable* old = GetSourcePlayable(); old != nullptr && exists)
        Target().RemoveBoundPlayable(m_Target, old, GetSourceInputPort());
    if (!PlayableOutput::SetSourcePlayable(playable))
        return false;
    if (Playable* live = GetLiveSourcePlayable(); live != nullptr && exists)
        Target().AddBoundPlayable(m_Target, live, GetSourceInputPort());
    return true;
}

void AnimationPlayableOutput::OnSourceTreeChanged()
{
    if (Target().TargetExists(m_Target))
        Target().OnSourcePlayableChanged(m_Target, GetLiveSourcePlayable(), GetSourceInputPort());
}

void AnimationPlayableOutput::SetTarget(int32_t animator)
{
    if (Playable* source = GetSourcePlayable(); source != nullptr && Target().TargetExists(m_Target))
        Target().RemoveBoundPlayable(m_Target, source, GetSourceInputPort());
    // The id changes between the two steps: the removal above addresses the old animator and the
    // addition below the new one.
    m_Target = animator;
    if (Playable* live = GetLiveSourcePlayable(); live != nullptr && Target().TargetExists(m_Target))
        Target().AddBoundPlayable(m_Target, live, GetSourceInputPort());
}

void AnimatorStatePassCallback(const DynamicArray<PlayableOutput*>& outputs)
{
    Target().StatePass(outputs);
}

void AnimatorEvaluationPassCallback(const DynamicArray<PlayableOutput*>& outputs)
{
    Target().EvaluationPass(outputs);
}
