// The Animator's parameter, layer and state operations: forwarded to the
// controller playables that drive it.
#include <cmath>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"

namespace
{
// An animation playable stands for itself; for any other kind the search goes through its inputs
// from port 0.
AnimationPlayable* BoundAnimationPlayable(Playable* bound)
{
    return bound == nullptr                             ? nullptr
           : bound->GetKind() == kAnimationPlayableKind ? static_cast<AnimationPlayable*>(bound)
                                                        : FindAnimationInput(*bound, 0);
}
} // namespace

// Null here does not mean that there is no controller, only that the short cut does not apply:
// several playables may be bound, or the single one may lead elsewhere. Callers then fall back to
// CollectControllerPlayables.
AnimatorControllerPlayable* Animator::GetSoleControllerPlayable() const
{
    if (m_ControllerPlayable == nullptr || m_BoundPlayables.Size() != 1)
        return nullptr;
    // The controller bound directly is the common case: no look at its kind.
    Playable* bound = m_BoundPlayables[0].playable;
    return bound == m_ControllerPlayable || BoundAnimationPlayable(bound) == m_ControllerPlayable ? m_ControllerPlayable
                                                                                                  : nullptr;
}

// The Animator's own controller always comes first, even if the bound playables do not lead to it,
// and the others follow in the order found. ForwardToFirst depends on this, since it asks only
// list[0].
void Animator::CollectControllerPlayables(DynamicArray<AnimatorControllerPlayable*>& list) const
{
    if (AnimatorControllerPlayable* sole = GetSoleControllerPlayable())
    {
        list.PushBack(sole);
        return;
    }
    DynamicArray<AnimationPlayable*> found(kMemTempAlloc);
    for (const BoundPlayable& bound : m_BoundPlayables)
    {
        AnimationPlayable* playable = BoundAnimationPlayable(bound.playable);
        if (playable != nullptr)
            playable->CollectControllerPlayables(found);
    }
    if (m_ControllerPlayable != nullptr)
        list.PushBack(m_ControllerPlayable);
    // The own controller is already in the list, so it is left out here: if the search finds one,
    // own, two, the list becomes own, one, two. The cast relies on the search yielding controller
    // playables only.
    for (AnimationPlayable* playable : found)
        if (playable != m_ControllerPlayable)
            list.PushBack(static_cast<AnimatorControllerPlayable*>(playable));
}

ScriptingObjectPtr Animator::GetBehaviour(ScriptingClassPtr klass) const
{
    DynamicArray<AnimatorControllerPlayable*> list(kMemTempAlloc);
    CollectControllerPlayables(list);
    // List order decides, so the own controller's behaviour wins over those of other controllers.
    for (AnimatorControllerPlayable* playable : list)
        if (ScriptingObjectPtr found = playable->GetBehaviour(klass))
            return found;
    return nullptr;
}

void Animator::GetBehaviours(ScriptingClassPtr klass, DynamicArray<ScriptingObjectPtr>& list) const
{
    DynamicArray<AnimatorControllerPlayable*> playables(kMemTempAlloc);
    CollectControllerPlayables(playables);
    // The same list is handed to each controller in turn; it is not cleared here, so the caller
    // decides what it starts with.
    for (AnimatorControllerPlayable* playable : playables)
        playable->GetBehaviours(klass, list);
}

namespace
{
// Used for reads, where one answer is needed. Without a controller the call does not run, so
// whatever default the caller set beforehand stays in its output variable.
template <class Call> int32_t ForwardToFirst(const Animator& animator, Call call)
{
    if (AnimatorControllerPlayable* sole = animator.GetSoleControllerPlayable())
        return call(*sole);
    DynamicArray<AnimatorControllerPlayable*> list(kMemTempAlloc);
    animator.CollectControllerPlayables(list);
    return list.Empty() ? int32_t(kParameterNoPlayable) : call(*list[0]);
}

// The controller of the Animator's own, bound alone and directly: the common
// case, seen without a call.
AnimatorControllerPlayable* DirectController(const Animator& animator)
{
    // Stricter than GetSoleControllerPlayable(): a controller reached through another playable
    // does not count here and is left to ForwardToCollected.
    AnimatorControllerPlayable* own = animator.GetOwnControllerPlayable();
    const DynamicArray<Animator::BoundPlayable>& bound = animator.GetBoundPlayables();
    return own != nullptr && bound.Size() == 1 && bound[0].playable == own ? own : nullptr;
}

template <class Call> __attribute__((noinline)) int32_t ForwardToCollected(const Animator& animator, Call call)
{
    if (AnimatorControllerPlayable* sole = animator.GetSoleControllerPlayable())
        return call(*sole);
    DynamicArray<AnimatorControllerPlayable*> list(kMemTempAlloc);
    animator.CollectControllerPlayables(list);
    int32_t result = 0;
    // Every controller is called even after one has reported a problem. Results 0, 4 and 1 combine
    // to 5, so the caller sees that something failed but not in which controller.
    for (AnimatorControllerPlayable* playable : list)
        result |= call(*playable);
    return result;
}

// The OR of every controller's result; 64 without bound playables, 0 when
// they reach no controller. The rest of the search is kept out of line, so
// the common call needs no frame.
template <class Call> int32_t ForwardToEvery(const Animator& animator, Call call)
{
    if (animator.GetBoundPlayables().Empty())
        return kParameterNoPlayable;
    if (AnimatorControllerPlayable* direct = DirectController(animator))
        return call(*direct);
    return ForwardToCollected(animator, call);
}
} // namespace

// Writes go to every controller, while GetFloat reads from the first alone; the same split holds
// for the integer and bool pairs.
int32_t Animator::SetFloat(uint32_t id, float value)
{
    return ForwardToEvery(*this, [=](AnimatorControllerPlayable& p) { return p.SetFloat(id, value); });
}

int32_t Animator::GetFloat(uint32_t id, float& value) const
{
    // Gives the caller a defined value even when no controller is reached.
    value = 0.0f;
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p) { return p.GetFloat(id, value); });
}

int32_t Animator::SetInteger(uint32_t id, int32_t value)
{
    return ForwardToEvery(*this, [=](AnimatorControllerPlayable& p) { return p.SetInteger(id, value); });
}

int32_t Animator::GetInteger(uint32_t id, int32_t& value) const
{
    value = 0;
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p) { return p.GetInteger(id, value); });
}

int32_t Animator::SetBool(uint32_t id, bool value)
{
    return ForwardToEvery(*this, [=](AnimatorControllerPlayable& p) { return p.SetBool(id, value); });
}

int32_t Animator::GetBool(uint32_t id, bool& value) const
{
    value = false;
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p) { return p.GetBool(id, value); });
}

// Damps once against one current value and then writes the same target to every controller, so
// they do not drift apart. From 2 towards 10 with a damp time of 0.3 and a step of 0.1, the result
// is 2 + 8 * 0.1 / 0.4 = 4.
int32_t Animator::SetFloatDamped(uint32_t id, float value, float dampTime, float deltaTime)
{
    if (GetBoundPlayables().Empty())
        return kParameterNoPlayable;
    float target = value;
    // For a damp time of 0 or less the value is set directly; above 0 the divisor below cannot be
    // zero.
    if (dampTime > 0.0f)
    {
        DynamicArray<AnimatorControllerPlayable*> list(kMemTempAlloc);
        CollectControllerPlayables(list);
        // If no controller can read the parameter, damping starts from 0. If several can, the last
        // one in the list supplies the current value.
        float current = 0.0f;
        for (AnimatorControllerPlayable* playable : list)
        {
            // A separate variable, so that a failed read does not overwrite the value found so
            // far.
            float read = 0.0f;
            if (playable->GetFloat(id, read) == kParameterDone)
                current = read;
        }
        // The absolute value keeps a negative delta time moving towards the target.
        const float step = std::fabs(deltaTime);
        target = current + (value - current) * step / (step + dampTime);
    }
    return SetFloat(id, target);
}

void Animator::SetLayerWeight(int32_t layer, float weight)
{
    ForwardToEvery(*this,
                   [&](AnimatorControllerPlayable& p)
                   {
                       p.SetLayerWeight(layer, weight);
                       // The layer call has no result of its own; the constant only satisfies the
                       // int32_t that the forwarding helpers expect.
                       return int32_t(kParameterDone);
                   });
}

void Animator::CrossFade(int32_t layer, uint32_t stateID, float normalizedTime, float duration, bool fixed)
{
    // Needs both an assigned controller and the Animator's own playable. Otherwise nothing
    // happens, even if other bound playables hold controllers.
    if (m_Controller.instanceID == 0 || m_ControllerPlayable == nullptr)
        return;
    ForwardToEvery(*this,
                   [&](AnimatorControllerPlayable& p)
                   {
                       // The flag picks the variant for all controllers alike; the last argument
                       // is 0 in both.
                       if (fixed)
                           p.CrossFadeInFixedTime(layer, stateID, normalizedTime, duration, 0.0f);
                       else
                           p.CrossFade(layer, stateID, normalizedTime, duration, 0.0f);
                       return int32_t(kParameterDone);
                   });
}

// A trigger is set through the bool path, so it reaches every controller and returns the same
// result codes.
int32_t Animator::SetTrigger(uint32_t id)
{
    return SetBool(id, true);
}

int32_t Animator::ResetTrigger(uint32_t id)
{
    return SetBool(id, false);
}

float Animator::GetLayerWeight(int32_t layer) const
{
    // Remains -1 when there is no controller to ask.
    float weight = -1.0f;
    ForwardToFirst(*this,
                   [&](AnimatorControllerPlayable& p)
                   {
                       weight = p.GetLayerWeight(layer);
                       return int32_t(kParameterDone);
                   });
    return weight;
}

int32_t Animator::GetLayerIndex(const char* name) const
{
    // Remains -1 without a controller, so 0 still means a real first layer.
    int32_t index = -1;
    ForwardToFirst(*this,
                   [&](AnimatorControllerPlayable& p)
                   {
                       index = p.GetLayerIndex(name);
                       return int32_t(kParameterDone);
                   });
    return index;
}

bool Animator::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    // The comparison with 1 matters: without a controller ForwardToFirst returns the non-zero
    // kParameterNoPlayable, which would count as true in a plain bool conversion. The other
    // yes-or-no queries below use the same test.
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p)
                          { return p.GetAnimatorStateInfo(layer, which, info) ? 1 : 0; }) == 1;
}

bool Animator::IsInTransition(int32_t layer) const
{
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p) { return p.IsInTransition(layer) ? 1 : 0; }) == 1;
}

// Counts the layers of the first controller only, and is 0 without one. LayerCountOf in the IK
// pass takes the maximum over all controllers instead.
int32_t Animator::GetLayerCount() const
{
    int32_t count = 0;
    ForwardToFirst(*this,
                   [&](AnimatorControllerPlayable& p)
                   {
                       count = p.GetLayerCount();
                       return int32_t(kParameterDone);
                   });
    return count;
}

String Animator::GetLayerName(int32_t layer) const
{
    // Returned as constructed when no controller is reached.
    String name(kMemAnimation);
    ForwardToFirst(*this,
                   [&](AnimatorControllerPlayable& p)
                   {
                       name = p.GetLayerName(layer);
                       return int32_t(kParameterDone);
                   });
    return name;
}

bool Animator::HasState(int32_t layer, uint32_t stateID) const
{
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p) { return p.HasState(layer, stateID) ? 1 : 0; }) ==
           1;
}

bool Animator::GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& info) const
{
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p)
                          { return p.GetAnimatorTransitionInfo(layer, info) ? 1 : 0; }) == 1;
}

int32_t Animator::GetAnimatorClipInfoCount(int32_t layer, bool current) const
{
    // Zero without a controller, so a loop over the count does not run.
    int32_t count = 0;
    ForwardToFirst(*this,
                   [&](AnimatorControllerPlayable& p)
                   {
                       count = p.GetAnimatorClipInfoCount(layer, current);
                       return int32_t(kParameterDone);
                   });
    return count;
}

bool Animator::GetAnimatorClipInfo(int32_t layer, bool current, DynamicArray<AnimatorClipInfo>& list) const
{
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p)
                          { return p.GetAnimatorClipInfo(layer, current, list) ? 1 : 0; }) == 1;
}

// Unlike the queries that return bool, this passes the code through unchanged. Without a
// controller it is kParameterNoPlayable, so a non-zero result alone does not mean that a curve
// drives the parameter.
int32_t Animator::IsParameterControlledByCurve(uint32_t id) const
{
    return ForwardToFirst(*this, [&](AnimatorControllerPlayable& p) { return p.IsParameterControlledByCurve(id); });
}

void Animator::ReportParameterResult(int32_t result, const char* name) const
{
    // Failed script parameter calls stay silent: scripts probe parameters
    // that a controller may not have.
    (void)result;
    (void)name;
}
