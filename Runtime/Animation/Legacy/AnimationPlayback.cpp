// Starting, fading, blending, queuing and stopping the legacy states by name
// and by state.
#include <cstring>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
double CurrentGlobalTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Bit 4 of the play mode makes all layers count as one, so a fade then reaches states on other
// layers too.
bool SameLayer(const AnimationState& a, const AnimationState& b, int32_t playMode)
{
    return (playMode & 4) != 0 || a.m_Layer == b.m_Layer;
}

void LogNotFound(const char* name, const Object* context)
{
    const String text =
        FormatString("The animation state %s could not be played because it couldn't be found!\n"
                     "Please attach an animation clip with the name '%s' or call this function only for "
                     "existing animations.",
                     name, name);
    ErrorStringObject(text, context);
}

void LogNotAttached(const AnimationState& state, const Object* context)
{
    const String text =
        FormatString("The animation state %s could not be played because it is not attached to the "
                     "animation component!\nYou have to provide an animation state that is attached to the "
                     "same animation component.",
                     state.m_Name.CStr());
    LogMessage(text.CStr(), 0, "", 0, 1, context);
}
} // namespace

// Null passes through silently, while a clip that isn't legacy is logged and turned into null.
// Callers can treat both as nothing to use.
AnimationClip* Animation::CheckLegacyClip(AnimationClip* clip)
{
    if (clip == nullptr || clip->IsLegacy())
        return clip;
    const String text =
        FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                     clip->GetName(), GetName());
    LogMessage(text.CStr(), 0, "", 0, 0x200, clip);
    return nullptr;
}

// States are built lazily, on the first call that needs them, and left alone once there are some.
// If each clip is rejected the list stays empty, so the next call tries again and logs again.
void Animation::BuildAnimationStates()
{
    if (!m_States.Empty() || m_Animations.Empty())
        return;
    m_States.Reserve(m_Animations.Size());
    const double now = CurrentGlobalTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = CheckLegacyClip(reference.Resolve());
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState();
        // A clip's own wrap mode wins; 0 falls back to the component's.
        const int32_t wrap = clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode;
        state->Init(clip->GetName(), clip, now, wrap, false);
        m_States.PushBack(state);
    }
    m_DirtyMask |= 1;
    // States made after loading still need the renderers that cull them.
    if (m_CullingType == kCullingBasedOnRenderers && m_Renderers.Empty() && !m_States.Empty())
        RegisterRenderersOfOwnTransform();
    JoinUpdateList();
}

// Builds the states on demand and returns the first exact match. A queued clone carries a suffix
// in its name, so asking for the plain name finds the original.
AnimationState* Animation::GetState(const char* name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (std::strcmp(state->m_Name.CStr(), name) == 0)
            return state;
    return nullptr;
}

bool Animation::OwnsState(const AnimationState* state) const
{
    for (const AnimationState* s : m_States)
        if (s == state)
            return true;
    return false;
}

// Changes just this state; unlike CrossFadeState it leaves the other states of the layer at their
// weights.
void Animation::BlendState(AnimationState* state, float targetWeight, float fadeLength)
{
    if (!OwnsState(state))
    {
        LogNotAttached(*state, this);
        return;
    }
    // SetEnabled has to run before kStateEnabled is set below: it restarts the state's clock only
    // when the state was disabled. RequestFade likewise must see the old kStateFading flag to
    // judge whether a fade is already running.
    state->SetEnabled(true, CurrentGlobalTime());
    state->RequestFade(targetWeight, fadeLength);
    state->m_Flags &= ~(kStateStopWhenFaded | kStateAutoFadeStarted);
    state->m_Flags |= kStateFading | kStateEnabled;
    state->m_FadeLength = fadeLength;
}

// Brings one state to full weight and takes the others it shares a layer with down to zero, either
// over fadeLength or at once when the length is within the instant threshold. The target must be
// in m_States, because the loop is also what finds it.
void Animation::CrossFadeState(AnimationState* state, float fadeLength, int32_t playMode, bool removeQueued)
{
    bool found = false;
    const bool instant = fadeLength <= kLegacyInstantFadeLength;
    for (AnimationState* other : m_States)
    {
        if (!SameLayer(*other, *state, playMode))
            continue;
        if (other == state)
        {
            found = true;
            state->SetEnabled(true, CurrentGlobalTime());
            if (!instant)
            {
                state->RequestFade(1.0f, fadeLength);
                state->m_Flags &= ~(kStateStopWhenFaded | kStateAutoFadeStarted);
                state->m_Flags |= kStateFading;
            }
            else
            {
                state->m_Weight = 1.0f;
                state->m_Flags &= ~(kStateFading | kStateStopWhenFaded | kStateAutoFadeStarted);
            }
            state->m_FadeLength = fadeLength;
        }
        else if (!instant)
        {
            other->RequestFade(0.0f, fadeLength);
            other->m_Flags &= ~kStateAutoFadeStarted;
            // The stop flag makes FinishFade stop the state once its weight reaches zero, instead
            // of leaving it running unheard at no weight.
            other->m_Flags |= kStateFading | kStateStopWhenFaded;
        }
        else
        {
            other->Stop();
            other->m_Weight = 0.0f;
        }
    }
    if (removeQueued)
        for (size_t i = 0; i < m_Queue.Size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (!SameLayer(*queued, *state, playMode))
            {
                ++i;
                continue;
            }
            queued->Stop();
            // Stop marks a state for destruction only if it was enabled, and a clone still waiting
            // in the queue normally isn't, so the flag is set by hand. The index stays put after
            // Erase because the next entry has moved into its place.
            queued->m_Flags |= kStatePendingDestroy | kStateRemoveWhenStopped;
            m_Queue.Erase(i);
        }
    if (!found)
        LogNotAttached(*state, this);
}

void Animation::StopByName(const char* name)
{
    for (AnimationState* state : m_States)
        if (std::strcmp(state->GetMatchName().CStr(), name) == 0)
            state->Stop();
    for (size_t i = 0; i < m_Queue.Size();)
        if (std::strcmp(m_Queue[i].state->GetMatchName().CStr(), name) == 0)
            m_Queue.Erase(i);
        else
            ++i;
}

void Animation::StopAllStates()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.Clear();
}

void Animation::Stop()
{
    StopAllStates();
    // The curves are freed and the dirty bit set only when something was bound, so a repeated Stop
    // causes no further rebinding work.
    if (!m_BoundCurves.Empty())
    {
        m_BoundCurves.ClearDealloc();
        m_DirtyMask |= 1;
    }
}

// Removes matching clips first and touches the states only if at least one clip went. Both loops
// run backwards so that Erase doesn't shift entries still to be visited.
template <class ClipTest, class StateTest> void Animation::RemoveClipWhere(ClipTest clipTest, StateTest stateTest)
{
    bool removed = false;
    for (size_t i = m_Animations.Size(); i > 0; --i)
        if (clipTest(m_Animations[i - 1].Resolve()))
        {
            m_Animations.Erase(i - 1);
            removed = true;
        }
    if (!removed)
        return;
    for (size_t i = m_States.Size(); i > 0; --i)
    {
        AnimationState* state = m_States[i - 1];
        if (!stateTest(*state))
            continue;
        // The state is deleted before its slot is erased, and the active count is reset because it
        // may have included that state.
        DeleteState(state);
        m_States.Erase(i - 1);
        m_ActiveStateCount = 0;
    }
    m_DirtyMask |= 1;
}

// Matches states by their full name, so a clone called "Walk - Queued Clone" stays when "Walk" is
// removed. The overload taking a clip compares clip pointers and so takes clones of that clip as
// well.
void Animation::RemoveClip(const char* name)
{
    RemoveClipWhere([name](AnimationClip* clip) { return clip != nullptr && std::strcmp(clip->GetName(), name) == 0; },
                    [name](const AnimationState& state) { return std::strcmp(state.m_Name.CStr(), name) == 0; });
}

void Animation::RemoveClip(AnimationClip* clip)
{
    // Null entries are skipped, so passing null removes nothing.
    RemoveClipWhere([clip](AnimationClip* entry) { return entry != nullptr && entry == clip; },
                    [clip](const AnimationState& state) { return state.m_Clip == clip; });
}

// The result is true even when the name isn't found; that case is reported through the log alone.
// Play mode 1 queues the state, other values start it now with a zero fade length.
bool Animation::Play(const char* name, int32_t playMode)
{
    if (playMode == 1)
        CrossFadeQueued(name, 0.0f, 0, 0);
    else
        CrossFade(name, 0.0f, playMode);
    return true;
}

void Animation::CrossFade(const char* name, float fadeLength, int32_t playMode)
{
    if (AnimationState* state = GetState(name))
        CrossFadeState(state, fadeLength, playMode, true);
    else
        LogNotFound(name, this);
}

void Animation::Blend(const char* name, float targetWeight, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        BlendState(state, targetWeight, fadeLength);
    else
        LogNotFound(name, this);
}

AnimationState* Animation::CrossFadeQueued(const char* name, float fadeLength, int32_t queueMode, int32_t playMode)
{
    if (AnimationState* state = GetState(name))
        return QueueCrossFade(state, fadeLength, queueMode, playMode);
    LogNotFound(name, this);
    return nullptr;
}

// Makes a separate state on the same clip, so the original can keep playing while the copy waits.
// Returns null for a null state or one this component doesn't own.
AnimationState* Animation::CloneForQueue(AnimationState* state)
{
    BuildAnimationStates();
    if (state == nullptr || !OwnsState(state))
        return nullptr;
    AnimationState* clone = new AnimationState();
    String name(state->m_Name.CStr(), kMemAnimation);
    name += " - Queued Clone";
    clone->Init(name.CStr(), state->m_Clip, CurrentGlobalTime(), state->m_WrapMode, true);
    // IsPlayingByName uses the parent name to count the clone as the original. Layer and change
    // mask are set after Init because Init resets both.
    clone->m_ParentName = state->m_Name;
    clone->m_Layer = state->m_Layer;
    clone->m_ChangeMask = 0;
    m_States.PushBack(clone);
    m_DirtyMask |= 2;
    return clone;
}

// A nonzero queue mode starts the clone right away; zero parks it in m_Queue. CrossFadeState can
// find the clone because CloneForQueue has already added it to m_States.
AnimationState* Animation::QueueCrossFade(AnimationState* state, float fadeLength, int32_t queueMode, int32_t playMode)
{
    AnimationState* clone = CloneForQueue(state);
    if (clone == nullptr)
    {
        if (state != nullptr)
            LogNotAttached(*state, this);
        return nullptr;
    }
    // Makes Stop mark the clone for destruction once it has played, so clones don't pile up in
    // m_States.
    clone->m_Flags |= kStateRemoveWhenStopped;
    if (queueMode != 0)
        CrossFadeState(clone, fadeLength, playMode, true);
    else
        m_Queue.PushBack({playMode, fadeLength, clone});
    return clone;
}

// Looks the default clip up by pointer, not by name. Returns false if there is no clip or no state
// was built from it.
bool Animation::PlayDefaultAnimation(int32_t playMode)
{
    AnimationClip* clip = m_Animation.Resolve();
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    AnimationState* found = nullptr;
    for (AnimationState* state : m_States)
        if (state->m_Clip == clip)
        {
            found = state;
            break;
        }
    if (found == nullptr)
    {
        LogStringObject("Default clip could not be found in attached animations list.", this);
        return false;
    }
    if (playMode == 1)
        QueueCrossFade(found, 0.0f, 0, 0);
    else
        CrossFadeState(found, 0.0f, playMode, true);
    return true;
}

bool Animation::IsPlayingByName(const char* name)
{
    if (AnimationState* state = GetState(name))
        if (state->IsEnabled())
            return true;
    // A clone counts under its parent's name: "Walk" is playing while an enabled clone of it runs,
    // even if the original has stopped.
    for (AnimationState* state : m_States)
        if (state->HasFlag(kStateIsClone) && state->IsEnabled() && std::strcmp(state->m_ParentName.CStr(), name) == 0)
            return true;
    return false;
}

void Animation::RewindByName(const char* name)
{
    if (m_States.Empty())
        return;
    for (AnimationState* state : m_States)
        if (std::strcmp(state->m_Name.CStr(), name) == 0)
        {
            state->SetTime(0.0);
            return;
        }
}

void Animation::SetClip(AnimationClip* clip)
{
    m_Animation = clip;
}

// Overrides the mode of all existing states, including those that took theirs from the clip.
// States built later still prefer the clip's own mode.
void Animation::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

// Looks at the enabled flag and not at the weight, so a state blended down to zero but not stopped
// still counts.
bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_States)
        if (state->IsEnabled())
            return true;
    return false;
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0);
}
