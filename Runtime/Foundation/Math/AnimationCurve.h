#pragma once

#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Component access for the value types a curve can carry.
template <class T> struct CurveValueTraits;

template <> struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    // Whether a +infinity slope in any component makes the whole segment a step.
    static constexpr bool kWholeValueSteps = false;
    static constexpr float Zero() { return 0.0f; }
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};

template <> struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kWholeValueSteps = false;
    static constexpr Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
};

template <> struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kWholeValueSteps = true;
    static constexpr Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
};

// One key: a slope of +infinity makes the segment on that side a step.
template <class T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl()
        : time(0.0f), value(CurveValueTraits<T>::Zero()), inSlope(CurveValueTraits<T>::Zero()),
          outSlope(CurveValueTraits<T>::Zero())
    {
    }
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(CurveValueTraits<T>::Zero()), outSlope(CurveValueTraits<T>::Zero())
    {
    }

    // Stored as "Keyframe" version 2: "time", "value", "inSlope", "outSlope",
    // consecutive floats in memory as on disk.
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

using Keyframe = KeyframeTpl<float>;
using KeyframeVec3 = KeyframeTpl<Vector3f>;
using KeyframeQuat = KeyframeTpl<Quaternionf>;

// Keys joined by cubic Hermite segments, sorted by strictly increasing time,
// with wrap modes before the first and after the last key. Evaluation keeps
// the current segment's polynomial in a cache; a caller evaluating from
// several threads passes one cache per thread.
template <class T> class AnimationCurveTpl
{
public:
    using KeyframeType = KeyframeTpl<T>;
    using KeyframeContainer = DynamicArray<KeyframeType>;

    // Wrap modes as stored.
    enum
    {
        kWrapPingPong = 0,
        kWrapRepeat = 1,
        kWrapClamp = 2,
        kWrapDefault = 3
    };

    // Polynomial of one segment: value = ((a·t + b)·t + c)·t + d with t = time − cache time.
    struct Cache
    {
        int index;
        float time;    // start of the span covered; +infinity when invalid
        float timeEnd; // end of the span (exclusive)
        T coeff[4];

        Cache() : index(0), time(kInfinity), timeEnd(0.0f)
        {
            for (T& c : coeff)
                c = CurveValueTraits<T>::Zero();
        }
        void Invalidate()
        {
            index = 0;
            time = kInfinity;
        }
    };

    explicit AnimationCurveTpl(MemoryLabel label = kMemAnimation);

    void InvalidateCache();
    // At least one key, and finite first and last times.
    bool IsValid() const;

    int GetKeyCount() const { return static_cast<int>(m_Curve.Size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    // Direct access; the caller invalidates the caches after changing a key.
    KeyframeType& GetKey(int index) { return m_Curve[index]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // Value with the wrap modes, through the given cache or the curve's own.
    T Evaluate(float time, Cache* cache = nullptr) const requires std::is_same_v<T, float>;
    // Value clamped on both sides whatever the wrap modes, through the given cache or the clamp cache.
    T EvaluateClamp(float time, Cache* cache = nullptr) const;
    // Value with the wrap modes without touching any cache.
    T EvaluateWithoutCache(float time) const requires std::is_same_v<T, float>;
    float WrapTime(float time) const requires std::is_same_v<T, float>;

    // Inserts in time order; -1 when a key with exactly that time exists, else the new index.
    int AddKey(const KeyframeType& key);
    int AddKeyAndSmooth(float time, float value) requires std::is_same_v<T, float>;
    // Replaces a key keeping the list sorted; returns the key's new index.
    int MoveKey(int index, const KeyframeType& key) requires std::is_same_v<T, float>;
    void RemoveKeys(KeyframeType* first, KeyframeType* last) requires std::is_same_v<T, float>;
    // Replaces all keys by the range, dropping keys with a non-finite time or value.
    void AssignKeys(const KeyframeType* first, const KeyframeType* last);
    // Erases keys whose time or value is infinite or NaN; the caches are kept.
    void RemoveInvalidKeys();

    void SmoothTangents(int index, float weight) requires(!std::is_same_v<T, Vector3f>);
    // The same for a curve whose last key closes a loop onto the first.
    void SmoothTangentsLoop(int index, float weight);
    void AddLoopKey(float loopTime);
    // Makes every segment a straight line; the caches are kept.
    void SetLinearSlopes() requires std::is_same_v<T, float>;
    void ScaleTime(float factor) requires std::is_same_v<T, float>;

    // Flips keys onto one hemisphere and recomputes all tangents.
    void EnsureContinuity() requires std::is_same_v<T, Quaternionf>;
    // Flips the last key onto the hemisphere of the one before it and smooths it as a loop.
    void AlignLastKey() requires std::is_same_v<T, Quaternionf>;

    // First and last key times; (+infinity, -infinity) when empty.
    std::pair<float, float> GetRange() const;
    // Segment containing time, or -1 when time is not strictly inside the key range.
    int FindIndex(float time) const;
    // The same search starting near hint; never -1 (0 or n - 2 outside the range).
    int FindIndexWithHint(const int& hint, float time) const;
    // Key nearest in time (the earlier wins ties); -1 when empty.
    int FindClosestKeyIndex(float time) const;
    // Left and right key of the segment to sample at time, scanning from the cache's index.
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;

    // Wrap modes in the script numbering.
    void SetPreInfinity(int scriptWrapMode);
    void SetPostInfinity(int scriptWrapMode);
    int GetPreInfinity() const { return StoredToScriptWrapMode(m_PreInfinity); }
    int GetPostInfinity() const { return StoredToScriptWrapMode(m_PostInfinity); }
    // Wrap modes as stored.
    int GetStoredPreInfinity() const { return m_PreInfinity; }
    int GetStoredPostInfinity() const { return m_PostInfinity; }
    void SetStoredWrapModes(int preInfinity, int postInfinity);

    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    static int ScriptToStoredWrapMode(int scriptWrapMode);
    static int StoredToScriptWrapMode(int storedWrapMode);

    // Stored as "AnimationCurve" version 2: "m_Curve" (array of "Keyframe"),
    // "m_PreInfinity", "m_PostInfinity", "m_RotationOrder" (older data
    // without it keeps order 4). Reading invalidates both caches.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", 1);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 1);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 1);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", 1);
        if constexpr (TransferFunction::IsReading())
            InvalidateCache();
    }

private:
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    int InsertKey(const KeyframeType& key);
    void SetConstantCache(Cache& cache, float start, float end, const T& value) const;

    // Fields in their serialized order: "m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder".
    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
    int m_RotationOrder;
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

float HermiteInterpolate(float t, float p0, float m0, float m1, float p1);
float HermiteDerivative(float t, float p0, float m0, float m1, float p1);

// A key on the segment lhs..rhs at time, with its value and slopes.
Keyframe InterpolateKeyframe(const Keyframe& lhs, const Keyframe& rhs, float time);
KeyframeVec3 InterpolateKeyframeVec3(const KeyframeVec3& lhs, const KeyframeVec3& rhs, float time);
KeyframeQuat InterpolateKeyframeQuat(const KeyframeQuat& lhs, const KeyframeQuat& rhs, float time);

// Copies the part of in between start and end into out, re-timed so that the
// given start lies at time 0; out's wrap modes are kept.
bool ExtractCurveRange(const AnimationCurve& in, AnimationCurve& out, float start, float end);
bool ExtractCurveRange(const AnimationCurveVec3& in, AnimationCurveVec3& out, float start, float end);
bool ExtractCurveRange(const AnimationCurveQuat& in, AnimationCurveQuat& out, float start, float end);
