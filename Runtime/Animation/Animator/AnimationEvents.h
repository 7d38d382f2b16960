#pragma once

#include <cstdint>

#include "Runtime/AnimationData/AnimationEvent.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"

class AnimationClip;
class Animator;
class Component;

// What the Animator tells a handler about the state that played the clip.
struct AnimatorStateInfo
{
    int32_t m_Name = 0;
    int32_t m_Path = 0;
    int32_t m_FullPath = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    float m_Speed = 0.0f;
    float m_SpeedMultiplier = 0.0f;
    int32_t m_Tag = 0;
    int32_t m_Loop = 0;
};
static_assert(sizeof(AnimatorStateInfo) == 36, "the managed AnimatorStateInfo has 36 bytes");

// The clip that fired and its weight in the evaluation.
struct AnimatorClipInfo
{
    PPtr<AnimationClip> clip;
    float weight = 0.0f;
};

// One clip's stretch of time covered by an Animator evaluation. Times are
// clip times not wrapped to the clip's length; only the direction's sign is
// used (negative zero counts as backwards). With fireTimeZeroOnLastLoop
// clear, an event at time 0 does not fire on the last loop of an update
// that passes several loops.
struct AnimatorClipEventRange
{
    AnimationClip* clip = nullptr;
    float currentTime = 0.0f;
    float previousTime = 0.0f;
    AnimatorStateInfo stateInfo;
    AnimatorClipInfo clipInfo;
    float direction = 1.0f;
    uint8_t fireTimeZeroOnLastLoop = 0;
};

// Delivers one event to the script behaviours (enabled or not) of the
// sender's game object that have a method of the event's name; false only
// when the game object is not active in the hierarchy. The scripting
// module installs it; without it events reach no one.
class AnimationEventDispatchInterface
{
public:
    virtual bool FireAnimationEvent(AnimationEvent& event, Component& sender, AnimationState* state,
                                    AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo) = 0;
    // A legacy state with a managed wrapper is going away: the wrapper loses
    // its state and the handle to it is released.
    virtual void ReleaseStateWrapper(AnimationState& state) = 0;

protected:
    ~AnimationEventDispatchInterface() = default;
};

class NullAnimationEventDispatchInterface final : public AnimationEventDispatchInterface
{
public:
    bool FireAnimationEvent(AnimationEvent&, Component&, AnimationState*, AnimatorStateInfo*,
                            AnimatorClipInfo*) override
    {
        return false;
    }
    void ReleaseStateWrapper(AnimationState& state) override;
};

Seam<AnimationEventDispatchInterface>& AnimationEventDispatchSeam();

// Delivers the events of the range's clip that lie inside the range.
void FireClipAnimationEvents(AnimationClip& clip, const AnimatorClipEventRange& range, Animator& animator);
