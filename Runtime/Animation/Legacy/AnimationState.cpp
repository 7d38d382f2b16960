/*
 * Advances a single legacy state: its unwrapped time, the wrapped time within the clip, its weight
 * and its animation events. UpdateAnimationState drives it all: it moves the time, fires the
 * events passed on the way, stores the new wrapped time and then runs the fade, which may stop the
 * state. Event handlers can call back into SetTime, SetSpeed or Stop, and the cursor bits in
 * m_Flags tell FireEvents that this has happened. The wrapping helpers at the top map time into
 * the clip range, and the mixing functions at the end decide which transforms the state affects.
 */
#include "Runtime/Animation/Legacy/AnimationState.h"

#include <algorithm>
#include <string>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

int Sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

bool IsClampedMode(int32_t mode)
{
    return mode == kWrapDefault || mode == kWrapOnce;
}
} // namespace

// A plain cast truncates toward zero, so negative input is shifted down first: -0.25 becomes about
// -1.25 and gives -1, not 0. The ping-pong code relies on this to number the legs before the
// start.
int FloorfToInt(float f)
{
    return f >= 0.0f ? static_cast<int>(f) : static_cast<int>(f - 0.99999994f);
}

float RepeatTime(float t, float start, float stop)
{
    const float length = stop - start;
    // Written as a negated comparison so that a NaN length is caught as well as a zero or negative
    // one, before the division.
    if (!(length > 0.0f))
        return start; // an empty range plays as one clamped pass
    const float d = t - start;
    const float q = static_cast<float>(std::floor(static_cast<double>(d / length)));
    // With a range of 2 to 4, time 7.5 gives d = 5.5 and q = 2, so the result is 3.5. Flooring
    // also handles times before the start: 1.5 gives q = -1 and again 3.5.
    return start + (d - q * length);
}

// The double version serves the unwrapped time, which keeps growing while a state loops and would
// lose precision as a float.
double RepeatTime(double t, double start, double stop)
{
    const double length = stop - start;
    if (!(length > 0.0))
        return start;
    const double d = t - start;
    return start + (d - std::floor(d / length) * length);
}

float PingPongTime(float t, float start, float stop)
{
    const float length = stop - start;
    if (!(length > 0.0f))
        return start;
    const float d = t - start;
    const float twice = 2.0f * length;
    const float q = static_cast<float>(std::floor(static_cast<double>(d / twice)));
    const float r = d - q * twice;
    // Folds the second half of each double pass back. For a range of 0 to 2, time 3 gives r = 3
    // and v = 2 - 1 = 1, on the way back.
    const float v = length - std::fabs(r - length);
    return start + v;
}

float WrapTime(float time, float start, float stop, int32_t wrapMode)
{
    // The stop time itself counts as outside, so a loop that lands exactly on it returns the
    // start. Modes without a case here, such as kWrapDefault, let the time run past the range.
    if (time >= stop || time < start)
    {
        switch (wrapMode)
        {
        case kWrapLoop:
            return RepeatTime(time, start, stop);
        case kWrapOnce:
        case kWrapClampForever:
            return time >= stop ? stop : start;
        case kWrapPingPong:
            return PingPongTime(time, start, stop);
        default:
            return time;
        }
    }
    return time;
}

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    // The wrapper is handed to the dispatcher before it is released here. Unlinking then takes
    // this state out of the clip's list, which would otherwise keep a pointer to it.
    if (!m_ScriptWrapper.IsEmpty())
        AnimationEventDispatchSeam().Get().ReleaseStateWrapper(*this);
    m_ScriptWrapper.Release();
    UnlinkClip();
}

void AnimationState::UnlinkClip()
{
    if (m_Clip == nullptr)
        return;
    DynamicArray<void*>& list = m_Clip->GetAttachedStates().states;
    for (size_t i = 0; i < list.Size(); ++i)
        if (list[i] == this)
        {
            list.Erase(i);
            break;
        }
    m_Clip = nullptr;
}

// Reads the range and the event flag from the clip but doesn't store the clip pointer or enter the
// state in the clip's list; Init does both before calling it.
void AnimationState::BindClip(AnimationClip* clip)
{
    if (clip == nullptr)
    {
        m_Flags &= ~kStateClipHasEvents;
        m_Clip = nullptr;
        m_ChangeMask |= 1;
        return;
    }
    const std::pair<float, float> range = clip->GetRange();
    m_Start = range.first;
    m_Stop = range.second;
    // A range that isn't finite collapses to 0 to 0, which the wrapping functions treat as an
    // empty range.
    if (!std::isfinite(m_Start) || !std::isfinite(m_Stop))
        m_Start = m_Stop = 0.0f;
    if (clip->GetEvents().empty())
        m_Flags &= ~kStateClipHasEvents;
    else
        m_Flags |= kStateClipHasEvents;
    m_ChangeMask |= 1;
}

void AnimationState::Init(const char* name, AnimationClip* clip, double globalTime, int32_t wrapMode, bool isClone)
{
    // Assigned before BindClip, which adds the event flag to the same field.
    m_Flags = isClone ? static_cast<uint32_t>(kStateIsClone) : 0u;
    if (clip != nullptr)
    {
        // Leaves the old clip's list while m_Clip still points to that clip.
        UnlinkClip();
        m_Clip = clip;
        clip->GetAttachedStates().states.PushBack(this);
        BindClip(clip);
    }
    m_Name = name;
    m_Layer = 0;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Weight = 0.0f;
    m_FadeLength = 0.0f;
    m_NextEvent = -1;
    m_Speed = m_SyncedSpeed = 1.0f;
    m_Flags |= kStateCursorSearch;
    m_WrapMode = wrapMode;
    // The wrapped time can differ from 0: a clamped clip that runs from 2 to 4 starts at 2.
    // UpdateEndTime comes after speed, mode and range are set, as it reads them all.
    m_WrappedTime = WrapTime(0.0f, m_Start, m_Stop, wrapMode);
    UpdateEndTime();
    m_ChangeMask = 3;
}

// The end is the edge that playback is heading for, so it flips to m_Start at negative speed.
// Modes that don't end by themselves get an infinity, including kWrapClampForever, which holds its
// last pose.
void AnimationState::UpdateEndTime()
{
    if (IsClampedMode(m_WrapMode))
        m_EndTime = m_Speed >= 0.0f ? m_Stop : m_Start;
    else
        m_EndTime = m_Speed >= 0.0f ? kInf : -kInf;
}

void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapNow(t);
    // A jump makes the event cursor stale, so the next FireEvents searches for it again from the
    // new position.
    m_Flags = (m_Flags & ~kStateCursorNoEvent) | kStateCursorSearch;
}

void AnimationState::SetSpeed(float s)
{
    // All cursor bits set together mean paused on an event. That event has already fired, so the
    // cursor steps past it in the direction of play.
    if ((m_Flags & kStateCursorMask) == kStateCursorMask && s != 0.0f)
    {
        // Resume a cursor an event handler paused by setting the speed to 0.
        int dir = Sign(s);
        if (m_WrapMode == kWrapPingPong && m_Stop > m_Start)
        {
            const float c = static_cast<float>((m_Time - m_Start) / (m_Stop - m_Start));
            // Odd legs of a ping-pong run backwards through the clip. With a range of 0 to 2 and
            // time 3, c is 1.5 and the leg is 1, so the step is reversed.
            if (FloorfToInt(c) % 2 != 0)
                dir = -dir;
        }
        m_Flags &= ~kStateCursorMask;
        m_NextEvent += dir;
        m_LoopCount += dir;
    }
    else if (Sign(m_Speed) != Sign(s))
        m_Flags = (m_Flags & ~kStateCursorNoEvent) | kStateCursorSearch;
    m_Speed = m_SyncedSpeed = s;
    UpdateEndTime();
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapNow(m_Time);
    UpdateEndTime();
}

void AnimationState::SetEnabled(bool enabled, double now)
{
    // Restarts the clock only on a real change from disabled to enabled, so time spent disabled
    // isn't played back as one large step and a running state loses no time.
    if (enabled && !IsEnabled())
        m_LastGlobalTime = now;
    if (enabled)
        m_Flags |= kStateEnabled;
    else
        m_Flags &= ~kStateEnabled;
}

void AnimationState::Stop()
{
    // Checked before the flags are cleared, since kStateEnabled is part of the test. A state that
    // is already stopped isn't marked by a second call.
    if ((m_Flags & kStateEnabled) && (m_Flags & kStateRemoveWhenStopped))
        m_Flags |= kStatePendingDestroy;
    m_Time = 0.0;
    m_WrappedTime = WrapNow(0.0);
    m_Flags &= ~(kStateFading | kStateEnabled | kStateStopWhenFaded | kStateCursorNoEvent);
    m_Flags |= kStateCursorSearch;
}

// Works out the fade speed in weight per second; the caller sets kStateFading afterwards. Going
// from 0.25 to 1 over 0.5 seconds gives 1.5.
void AnimationState::RequestFade(float target, float length)
{
    float rate = length > kLegacyInstantFadeLength ? (target - m_Weight) / length
                                                   : (target - m_Weight) * kLegacyInstantFadeSpeed;
    // A running fade to the same target keeps its speed if it is faster. Otherwise repeated calls
    // would stretch it: a fade from 0 to 1 over 0.5 seconds runs at 2, but asked for again at
    // weight 0.5 it would drop to 1.
    const bool keep = (m_Flags & kStateFading) && std::fabs(m_FadeTarget - target) <= kLegacyWeightEpsilon &&
                      std::fabs(m_FadeSpeed) > std::fabs(rate);
    if (!keep)
        m_FadeSpeed = rate;
    if (std::fabs(m_FadeSpeed) <= kLegacyWeightEpsilon)
        m_FadeSpeed = kLegacyInstantFadeSpeed;
    m_FadeTarget = target;
}

void AnimationState::FadeTo(float target, float length, bool stopWhenFaded)
{
    RequestFade(target, length);
    m_Flags |= kStateFading;
    if (stopWhenFaded)
        m_Flags |= kStateStopWhenFaded;
    else
        m_Flags &= ~kStateStopWhenFaded;
    m_Flags &= ~kStateAutoFadeStarted;
}

// Ends a fade that reached its target; true when it stopped the state.
bool AnimationState::FinishFade()
{
    m_Weight = m_FadeTarget;
    m_Flags &= ~(kStateFading | kStateAutoFadeStarted);
    if (!(m_Flags & kStateStopWhenFaded))
        return false;
    // Saved before Stop, which sets the time back to zero.
    m_TimeAtStop = m_WrappedTime;
    Stop();
    return true;
}

// Returns true when the fade stopped the state. Default and once modes begin fading out by
// themselves m_FadeLength before the end; after that the fade runs on dt like any other.
bool AnimationState::UpdateFading(float dt)
{
    auto passed = [this] { return m_FadeSpeed > 0.0f ? m_Weight >= m_FadeTarget : m_Weight <= m_FadeTarget; };
    if (!(m_Flags & kStateAutoFadeStarted) && IsClampedMode(m_WrapMode))
    {
        // The amount by which the time is past the point where the fade-out starts. With an end of
        // 2, a fade of 0.3 and time 1.8, it is 0.1, and the weight is moved on by that much at
        // once.
        const double over = m_Speed >= 0.0f ? m_Time - (m_EndTime - m_FadeLength) : (m_EndTime + m_FadeLength) - m_Time;
        if (over > 0.0)
        {
            FadeTo(0.0f, m_FadeLength, true);
            // Set after FadeTo, which clears this flag. Without it the fade-out would start afresh
            // on each update.
            m_Flags |= kStateAutoFadeStarted;
            m_Weight += m_FadeSpeed * static_cast<float>(over);
            if (m_FadeLength == 0.0f || passed())
                return FinishFade();
            return false;
        }
    }
    if (m_Flags & kStateFading)
    {
        m_Weight += m_FadeSpeed * dt;
        if (passed())
            return FinishFade();
    }
    return false;
}

// Picks the first event at or after the wrapped time, or the last one at or before it when running
// backwards, which relies on events sorted by time. During an update m_WrappedTime still holds the
// previous position, so events passed in this step are found.
void AnimationState::SearchCursor(bool forward)
{
    const TransferVector<AnimationEvent>& events = m_Clip->GetEvents();
    const int n = static_cast<int>(events.size());
    const double w = m_WrappedTime;
    int found = -1;
    if (forward)
    {
        for (int i = 0; i < n && found < 0; ++i)
            if (static_cast<double>(events[i].time) >= w)
                found = i;
    }
    else
        for (int i = n - 1; i >= 0 && found < 0; --i)
            if (static_cast<double>(events[i].time) <= w)
                found = i;
    if (found >= 0)
    {
        m_NextEvent = found;
        m_Flags &= ~kStateCursorMask;
    }
    else
        m_Flags = (m_Flags & ~kStateCursorMask) | kStateCursorNoEvent;
}

// Fires events from the cursor up to and including limit, which is in clip time. Returns false
// when a handler moved the state or changed its direction, and the caller must then not go on to
// the next pass. The reference, base and negate arguments turn an event's clip time into unwrapped
// time.
bool AnimationState::FireEvents(float limit, bool forward, Animation& animation, float reference, float base,
                                bool negate)
{
    if (m_Clip == nullptr)
        return true;
    if ((m_Flags & kStateCursorMask) == kStateCursorSearch)
        SearchCursor(forward);
    TransferVector<AnimationEvent>& events = const_cast<TransferVector<AnimationEvent>&>(m_Clip->GetEvents());
    const float speedBefore = m_SyncedSpeed;
    const float wrappedBefore = m_WrappedTime;
    while (m_NextEvent >= 0 && m_NextEvent < static_cast<int>(events.size()))
    {
        const int i = m_NextEvent;
        AnimationEvent event = events[i]; // a copy: a handler may change the clip
        if (forward ? static_cast<double>(event.time) > limit : static_cast<double>(limit) > event.time)
            break;
        AnimationEventDispatchSeam().Get().FireAnimationEvent(event, animation, this, nullptr, nullptr);
        if ((m_Flags & kStateCursorMask) == kStateCursorSearch)
        {
            // The handler changed the sign of the speed without moving the time, so the state is
            // put back exactly on the event instead of at the end of the step.
            if (Sign(speedBefore) != Sign(m_SyncedSpeed) && m_WrappedTime == wrappedBefore)
            {
                float d = event.time - reference;
                if (negate)
                    d = -d;
                m_Time = static_cast<double>(static_cast<float>(d + base));
                m_WrappedTime = event.time;
                if (m_SyncedSpeed == 0.0f)
                {
                    // Speed 0 parks the cursor on this event until SetSpeed resumes it.
                    m_Flags = (m_Flags & ~kStateCursorMask) | kStateCursorMask;
                    m_NextEvent = i;
                }
                else
                {
                    m_Flags &= ~kStateCursorMask;
                    // Playback has reversed, so the next event is the neighbour on the side it
                    // came from.
                    m_NextEvent = forward ? i - 1 : i + 1;
                }
            }
            return false;
        }
        m_NextEvent = forward ? i + 1 : i - 1;
    }
    return true;
}

bool AnimationState::UpdateAnimationState(double now, Animation& animation)
{
    const float dt = static_cast<float>(now - m_LastGlobalTime);
    // Stored even when the speed is zero, so a paused state doesn't jump when it resumes. Fading
    // still runs on dt in that case.
    m_LastGlobalTime = now;
    const float delta = static_cast<float>(m_SyncedSpeed * dt);
    if (delta == 0.0f)
        return UpdateFading(dt);

    const bool forward = m_SyncedSpeed >= 0.0f;
    const double u0 = m_Time;
    const double u = m_Time + delta;
    m_Time = u;
    const float t = static_cast<float>(m_WrappedTime + delta);
    const float w0 = m_WrappedTime;
    const double len = static_cast<double>(m_Stop) - m_Start;
    const bool events = (m_Flags & kStateClipHasEvents) != 0;
    const int count = m_Clip != nullptr ? static_cast<int>(m_Clip->GetEvents().size()) : 0;
    float n = t;
    switch (m_WrapMode)
    {
    case kWrapLoop:
        if (!(len > 0.0))
        {
            // An empty range plays as one clamped pass.
            n = m_Start;
            if (events)
                FireEvents(static_cast<float>(u), forward, animation, m_Start, m_Start, false);
        }
        else if (t >= m_Stop)
        {
            n = static_cast<float>(RepeatTime(u, static_cast<double>(m_Start), static_cast<double>(m_Stop)));
            // The unwrapped time at which the finished pass began. With a range of 0 to 2 and u =
            // 4.3, n is 0.3 and b is 2, so an event at 1.9 maps to 3.9. The rest of the old pass
            // fires first, then the new pass from event 0 with base 4.
            const float b = static_cast<float>(u - (n - m_Start) - len);
            if (events && FireEvents(m_Stop, forward, animation, m_Start, b, false))
            {
                m_Flags &= ~kStateCursorMask;
                m_NextEvent = 0;
                FireEvents(n, forward, animation, m_Start, static_cast<float>(b + len), false);
            }
        }
        else if (m_Start > t)
        {
            n = static_cast<float>(RepeatTime(u, static_cast<double>(m_Start), static_cast<double>(m_Stop)));
            // The mirror case for running backwards. With a range of 0 to 2 and u = -0.3, n is 1.7
            // and b is 0; the pass being entered has base -2, so its event at 1.8 maps to -0.2.
            const float b = static_cast<float>((m_Stop - n) + u);
            if (events && FireEvents(m_Start, forward, animation, m_Start, b, false))
            {
                m_Flags &= ~kStateCursorMask;
                m_NextEvent = count - 1;
                FireEvents(n, forward, animation, m_Start, static_cast<float>(b - len), false);
            }
        }
        else if (events)
            FireEvents(n, forward, animation, m_Start, static_cast<float>(u - (n - m_Start)), false);
        break;
    case kWrapOnce:
    case kWrapClampForever:
        n = m_Start > u ? m_Start : (u > m_Stop ? m_Stop : static_cast<float>(u));
        if (events)
            FireEvents(static_cast<float>(u), forward, animation, m_Start, m_Start, false);
        break;
    case kWrapDefault:
        if (events)
            FireEvents(t, forward, animation, m_Start, m_Start, false);
        break;
    case kWrapPingPong:
        n = PingPongTime(static_cast<float>(u), m_Start, m_Stop);
        if (events && !(len > 0.0))
            FireEvents(static_cast<float>(u), forward, animation, m_Start, m_Start, false);
        else if (events)
            FirePingPongEvents(u0, u, n, forward, animation);
        break;
    default:
        LogMessage("Unknown wrapMode", 0, "", 522, 1);
        break;
    }
    // A changed value means an event handler moved the state, and its position wins over the one
    // computed here.
    if (m_WrappedTime == w0)
        m_WrappedTime = n;
    // Runs last because the automatic fade-out compares the new time with the end time.
    return UpdateFading(dt);
}

// Numbers the legs of the ping-pong; odd ones play the clip in reverse, and s is the direction
// through the clip on the new leg. If the step crossed a turning point, the old leg's events fire
// up to the edge and then those of the new leg. The event list must not be empty, which the
// caller's event flag ensures on entry.
void AnimationState::FirePingPongEvents(double u0, double u, float n, bool forward, Animation& animation)
{
    const double len = static_cast<double>(m_Stop) - m_Start;
    const int count = static_cast<int>(m_Clip->GetEvents().size());
    const int a = FloorfToInt(static_cast<float>((u0 - m_Start) / len));
    const int b = FloorfToInt(static_cast<float>((u - m_Start) / len));
    const bool s = (b % 2 != 0) ? !forward : forward;
    if (a == b)
    {
        FireEvents(n, s, animation, m_Start, static_cast<float>(u - (n - m_Start)), false);
        return;
    }
    const TransferVector<AnimationEvent>& events = m_Clip->GetEvents();
    if (s)
    {
        const float x = static_cast<float>(forward ? u - (n - m_Start) : (n - m_Start) + u);
        if (FireEvents(m_Start, false, animation, m_Start, x, forward))
        {
            m_Flags &= ~kStateCursorMask;
            // An event exactly on the edge has just fired at the end of the old leg, so the new
            // leg starts one further on.
            m_NextEvent = events[0].time == m_Start ? 1 : 0;
            FireEvents(n, true, animation, m_Stop, x, !forward);
        }
        return;
    }
    // The unwrapped time of the turn. With a range of 0 to 2, moving from 1.9 to 2.3 gives n = 1.7
    // and x = 2.3 - 0.3 = 2.
    const float x = static_cast<float>(forward ? u - (m_Stop - n) : (m_Stop - n) + u);
    if (FireEvents(m_Stop, true, animation, m_Stop, x, !forward))
    {
        m_Flags &= ~kStateCursorMask;
        m_NextEvent = events[count - 1].time == m_Stop ? count - 2 : count - 1;
        FireEvents(n, false, animation, m_Start, x, forward);
    }
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert({transform.GetInstanceID(), recursive});
    m_ChangeMask |= 1;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    if (m_MixingTransforms.erase(transform.GetInstanceID()) == 0)
    {
        const std::string text = std::string("RemoveMixingTransform couldn't find transform '") + transform.GetName() +
                                 "' in a list of mixing transforms. You can only remove transforms that have been "
                                 "added through AddMixingTransform";
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, 1);
    }
    m_ChangeMask |= 1;
}

// An empty list means no restriction. A listed transform is accepted whatever its recursive flag;
// a descendant needs a listed ancestor with the flag set. A nearer ancestor without it doesn't end
// the search, so a recursive one higher up still counts.
bool AnimationState::AcceptsTransform(const Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    if (m_MixingTransforms.count(transform.GetInstanceID()) != 0)
        return true;
    for (const Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        auto found = m_MixingTransforms.find(parent->GetInstanceID());
        if (found != m_MixingTransforms.end() && found->second)
            return true;
    }
    return false;
}
