/*
 * Copies the enabled flag, weight and time of a legacy component's states into an array of records
 * and back. Each call casts the component, so another component type yields a count of 0 or no
 * work, and then builds the state list before touching it. Records match states by index alone, so
 * a snapshot fits only while the list keeps its order and length.
 */
#include "Runtime/Animation/Legacy/AnimationStateInterface.h"

#include <algorithm>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Devices/TimeManager.h"

namespace
{
// A count from a peer never reaches past the state list.
size_t ClampedCount(const Animation& animation, int count)
{
    // Non-positive counts are caught before the cast, since -1 as size_t would become a huge
    // number and select the whole list.
    return count <= 0 ? 0 : std::min(static_cast<size_t>(count), animation.GetStateList().Size());
}
} // namespace

int AnimationStateInterface::GetStateCount(Component& component)
{
    Animation* target = ObjectCast<Animation>(&component);
    if (target == nullptr)
        return 0;
    Animation& animation = *target;
    animation.BuildAnimationStates();
    return static_cast<int>(animation.GetStateList().Size());
}

void AnimationStateInterface::GetStates(Component& component, AnimationStateRecord* records, int count)
{
    Animation* target = ObjectCast<Animation>(&component);
    if (target == nullptr)
        return;
    Animation& animation = *target;
    animation.BuildAnimationStates();
    const DynamicArray<AnimationState*>& states = animation.GetStateList();
    const size_t n = ClampedCount(animation, count);
    for (size_t i = 0; i < n; ++i)
        records[i] = {states[i]->IsEnabled(), states[i]->m_Weight, static_cast<float>(states[i]->m_Time)};
}

void AnimationStateInterface::SetStates(Component& component, const AnimationStateRecord* records, int count)
{
    Animation* target = ObjectCast<Animation>(&component);
    if (target == nullptr)
        return;
    Animation& animation = *target;
    animation.BuildAnimationStates();
    const DynamicArray<AnimationState*>& states = animation.GetStateList();
    const TimeManager* time = GetTimeManager();
    // Without a time manager the states are still written, with 0 as the current time.
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    const size_t n = ClampedCount(animation, count);
    for (size_t i = 0; i < n; ++i)
    {
        AnimationState& state = *states[i];
        state.SetEnabled(records[i].enabled, now);
        state.m_Weight = records[i].weight;
        state.SetTime(records[i].time);
    }
}
