/*
 * Fires the events of a clip that lie in the stretch of time an evaluation covered, handing each
 * to the scripts through AnimationEventDispatchSeam. Range times are not wrapped, so the code
 * walks the loops and shifts each event's time by whole clip lengths. Both walks leave a loop
 * early at the first event beyond the range, which relies on the events being sorted by time.
 */
#include "Runtime/Animation/Animator/AnimationEvents.h"

#include <cmath>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorUpdate.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"

namespace
{
// A clip without muscle data counts as not looping.
bool IsClipLooping(const AnimationClip& clip)
{
    return clip.GetMuscleClip() != nullptr && clip.GetMuscleClip()->m_LoopTime;
}

// Fires one event; false when its function destroyed the Animator.
bool Deliver(AnimationEvent& event, Animator& animator, AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo)
{
    // The id is read before the event fires because the handler may destroy the Animator;
    // afterwards only the pointer is compared, not followed.
    const int32_t id = animator.GetInstanceID();
    AnimationEventDispatchSeam()->FireAnimationEvent(event, animator, nullptr, stateInfo, clipInfo);
    return FindLiveAnimator(id) == &animator;
}
} // namespace

void NullAnimationEventDispatchInterface::ReleaseStateWrapper(AnimationState&) {}

SORVI_DEFINE_SEAM(AnimationEventDispatchSeam, AnimationEventDispatchInterface, NullAnimationEventDispatchInterface,
                  Animation, OptionalUntil(Animation))

void FireClipAnimationEvents(AnimationClip& clip, const AnimatorClipEventRange& range, Animator& animator)
{
    const float T = range.currentTime;
    const float P = range.previousTime;
    // When no time has passed nothing fires, not even an event exactly at this time.
    if (T == P)
        return;
    // Copysign reads the sign bit, so -0 counts as backwards. The direction only gates the forward
    // walk: P > T takes the reverse walk whatever the sign.
    const bool forward = std::copysign(1.0f, range.direction) > 0.0f;
    // A copy: a handler may change the clip's events.
    const TransferVector<AnimationEvent> events = clip.GetEvents();
    const int n = int(events.size());
    if (n == 0)
        return;
    const float L = clip.GetRangeStop();
    // A clip of no length is one pass: no loops to count.
    int loops = 1;
    // With L = 2 and T = 5 this gives floor(2.5) + 1 = 3 passes, k = 0 to 2.
    if (L > 0.0f && T >= L && IsClipLooping(clip))
        loops = int(std::floor(double(T) / double(L))) + 1;
    AnimatorStateInfo stateInfo = range.stateInfo;
    AnimatorClipInfo clipInfo = range.clipInfo;
    const float length = L > 0.0f ? L : 0.0f;
    if (forward && T > P)
    {
        for (int k = 0; k < loops; ++k)
            for (int j = 0; j < n; ++j)
            {
                // With L = 2 and T = 4 the last pass, k = 2, only just begins; its event at time 0
                // would land on 4 and is left out here.
                if (range.fireTimeZeroOnLastLoop == 0 && loops > 1 && k == loops - 1 && events[size_t(j)].time == 0.0f)
                    continue;
                const float e = float(double(k) * double(length) + double(events[size_t(j)].time));
                // The start is excluded and the end included, so updates that follow on from each
                // other fire an event once. With L = 2, P = 1.5 and T = 4.5, an event at 0.5 is
                // tried at 0.5, 2.5 and 4.5 and fires at the last two.
                if (P < e && e <= T)
                {
                    // The handler gets a copy it may change, as the same entry can fire again on a
                    // later pass.
                    AnimationEvent event = events[size_t(j)];
                    if (!Deliver(event, animator, &stateInfo, &clipInfo))
                        return;
                }
                if (e > T)
                    break;
            }
    }
    else if (P > T)
    {
        for (int k = 0; k < loops; ++k)
            for (int j = n - 1; j >= 0; --j)
            {
                const float e = float(double(events[size_t(j)].time) - double(k) * double(length));
                // Mirrors the forward test: going from 1.5 to 0.5 fires an event at 0.5 but not
                // one at 1.5.
                if (P > e && e >= T)
                {
                    AnimationEvent event = events[size_t(j)];
                    if (!Deliver(event, animator, &stateInfo, &clipInfo))
                        return;
                }
                if (T >= e)
                    break;
            }
    }
}
