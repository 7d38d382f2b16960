#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Strings/String.h"

class Animation;
class AnimationClip;
class Transform;

// Legacy wrap modes shared by states, clips and the component.
enum LegacyWrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// Flag bits of a legacy state.
enum AnimationStateFlags : uint32_t
{
    kStateFading = 0x1,
    kStateEnabled = 0x2,
    kStateStopWhenFaded = 0x4,
    kStateRemoveWhenStopped = 0x8,
    kStateAutoFadeStarted = 0x20,
    kStatePendingDestroy = 0x40,
    kStateClipHasEvents = 0x80,
    kStateIsClone = 0x100,
    kStateCursorSearch = 0x200,
    kStateCursorNoEvent = 0x400,
    kStateCursorMask = 0x600,
};

constexpr float kLegacyInstantFadeSpeed = 100000.0f;
constexpr float kLegacyInstantFadeLength = 0.001f;
constexpr float kLegacyWeightEpsilon = 0.0001f;

float RepeatTime(float t, float start, float stop);
double RepeatTime(double t, double start, double stop);
float PingPongTime(float t, float start, float stop);
float WrapTime(float time, float start, float stop, int32_t wrapMode);
int FloorfToInt(float f);

// One clip played by a legacy Animation: its accumulated and wrapped time,
// speed, weight fade, wrap mode and the cursor into the clip's events.
class AnimationState
{
public:
    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const char* name, AnimationClip* clip, double globalTime, int32_t wrapMode, bool isClone);
    // Re-reads the clip's range and event presence; null detaches the clip.
    void BindClip(AnimationClip* clip);

    // Restricts the state to transforms: with any listed, it animates only
    // those (and, for recursive entries, everything below them).
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    // Whether the mixing transforms let the state animate the transform.
    bool AcceptsTransform(const Transform& transform) const;

    void SetTime(double t);
    void SetSpeed(float s);
    void SetWrapMode(int32_t mode);
    void SetEnabled(bool enabled, double now);
    // Stops at once (weight kept); a queued clone is destroyed by the next update.
    void Stop();
    // Sets the fade speed and target only (a faster running fade to the same target is kept).
    void RequestFade(float target, float length);
    void FadeTo(float target, float length, bool stopWhenFaded);
    bool UpdateFading(float dt);
    bool UpdateAnimationState(double now, Animation& animation);
    bool FireEvents(float limit, bool forward, Animation& animation, float reference, float base, bool negate);

    // The name used for name matches: a clone's source name.
    const String& GetMatchName() const { return (m_Flags & kStateIsClone) ? m_ParentName : m_Name; }
    bool IsEnabled() const { return (m_Flags & kStateEnabled) != 0; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlags(uint32_t set, uint32_t clear) { m_Flags = (m_Flags & ~clear) | set; }
    float GetLength() const { return m_Stop; }
    float WrapNow(double t) const { return WrapTime(static_cast<float>(t), m_Start, m_Stop, m_WrapMode); }

    String m_Name{kMemAnimation};
    String m_ParentName{kMemAnimation};
    AnimationClip* m_Clip = nullptr;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    float m_WrappedTime = 0.0f;
    float m_Weight = 0.0f;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_Start = 0.0f;
    float m_Stop = 0.0f;
    float m_EndTime = std::numeric_limits<float>::infinity();
    float m_FadeLength = 0.0f;
    float m_FadeTarget = 0.0f;
    float m_FadeSpeed = 0.0f;
    float m_TimeAtStop = 0.0f;
    int32_t m_Layer = 0;
    int32_t m_WrapMode = kWrapDefault;
    int32_t m_BlendMode = 0;
    int32_t m_NextEvent = -1;
    int32_t m_LoopCount = 0;
    uint32_t m_Flags = kStateCursorSearch;
    uint32_t m_ChangeMask = 0;
    std::map<int32_t, bool> m_MixingTransforms;
    // One curve per bound curve of the owner (null where the clip has none).
    DynamicArray<const void*> m_CurveSlots{kMemAnimation};
    // The managed AnimationState scripts hold (made on first request).
    ManagedHandle m_ScriptWrapper;

private:
    void UpdateEndTime();
    bool FinishFade();
    void SearchCursor(bool forward);
    void UnlinkClip();
    void FirePingPongEvents(double u0, double u, float n, bool forward, Animation& animation);
};
