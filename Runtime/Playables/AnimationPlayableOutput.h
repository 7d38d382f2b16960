#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Playables/PlayableOutput.h"

// What an animation output needs of the Animator it targets (by instance
// id). The Animator's area installs it; without one, targets do not exist,
// update in the normal mode and their two passes do nothing.
class AnimationOutputTargetInterface
{
public:
    virtual bool TargetExists(int32_t animator) = 0;
    // 0 normal, 1 animate physics, 2 unscaled time.
    virtual int32_t GetUpdateMode(int32_t animator) = 0;
    virtual void AddBoundPlayable(int32_t animator, Playable* playable, int32_t port) = 0;
    virtual void RemoveBoundPlayable(int32_t animator, Playable* playable, int32_t port) = 0;
    virtual void OnSourcePlayableChanged(int32_t animator, Playable* playable, int32_t port) = 0;
    // The state pass (tree evaluation, root motion, events) and the
    // evaluation pass (retargeting, IK, write-back) over the outputs of a group.
    virtual void StatePass(const DynamicArray<PlayableOutput*>& outputs) = 0;
    virtual void EvaluationPass(const DynamicArray<PlayableOutput*>& outputs) = 0;

protected:
    ~AnimationOutputTargetInterface() = default;
};

class NullAnimationOutputTargetInterface final : public AnimationOutputTargetInterface
{
public:
    bool TargetExists(int32_t) override { return false; }
    int32_t GetUpdateMode(int32_t) override { return 0; }
    void AddBoundPlayable(int32_t, Playable*, int32_t) override {}
    void RemoveBoundPlayable(int32_t, Playable*, int32_t) override {}
    void OnSourcePlayableChanged(int32_t, Playable*, int32_t) override {}
    void StatePass(const DynamicArray<PlayableOutput*>&) override {}
    void EvaluationPass(const DynamicArray<PlayableOutput*>&) override {}
};

Seam<AnimationOutputTargetInterface>& AnimationOutputTargetSeam();

// An output of kind 0 whose consumer is an Animator.
class AnimationPlayableOutput final : public PlayableOutput
{
public:
    AnimationPlayableOutput(PlayableGraph* graph, uint32_t nameHash, int32_t animator);

    // A new output named by the CRC-32 of name, moved into the graph's
    // output list, its handle written to out.
    static AnimationPlayableOutput* Create(PlayableGraph* graph, const char* name, int32_t animator,
                                           PlayableOutputHandle* out);

    void Release() override;
    int32_t GetKind() const override { return kAnimationOutputKind; }
    void CollectEvaluationCallbacks(DynamicArray<PlayableEvaluationCallbackRequest>& requests) override;
    bool SetSourcePlayable(Playable* playable) override;
    void OnSourceTreeChanged() override;

    int32_t GetTarget() const { return m_Target; }
    void SetTarget(int32_t animator);

private:
    int32_t m_Target;
};

// The two callbacks an animation output registers.
void AnimatorStatePassCallback(const DynamicArray<PlayableOutput*>& outputs);
void AnimatorEvaluationPassCallback(const DynamicArray<PlayableOutput*>& outputs);
