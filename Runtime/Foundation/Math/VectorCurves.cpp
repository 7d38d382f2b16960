/*
 * Writes a float curve into one axis of a vector or quaternion curve. Both public overloads
 * forward to one template, which fills an empty target directly; otherwise it first adds the
 * missing key times and then samples the component at every target key, an order that gives the
 * new keys their values in the other axes before the chosen axis is overwritten.
 */
#include "Runtime/Foundation/Math/VectorCurves.h"

#include <cmath>

namespace
{
// Key times closer than this are the same time when curves are merged.
constexpr float kMergeTolerance = 0.000002f;

// These two overloads let the templates below pick the right interpolation from the key type.
KeyframeVec3 InterpolateKey(const KeyframeVec3& lhs, const KeyframeVec3& rhs, float time)
{
    return InterpolateKeyframeVec3(lhs, rhs, time);
}

KeyframeQuat InterpolateKey(const KeyframeQuat& lhs, const KeyframeQuat& rhs, float time)
{
    return InterpolateKeyframeQuat(lhs, rhs, time);
}

int StoredWrapModeForCopy(int stored)
{
    return (stored == 0 || stored == 1 || stored == 3) ? stored : 2;
}

// Adds a target key at every key time of the component curve that the target lacks.
template <class T> void AddMissingKeyTimes(const AnimationCurve& component, AnimationCurveTpl<T>& target)
{
    // The hint carries the last segment found into the next search.
    int hint = 0;
    for (int i = 0; i < component.GetKeyCount(); ++i)
    {
        const float time = component.GetKey(i).time;
        if (target.IsValid() && target.GetKeyCount() > 1)
        {
            const int segment = target.FindIndexWithHint(hint, time);
            hint = segment;
            const KeyframeTpl<T>& lhs = target.GetKey(segment);
            const KeyframeTpl<T>& rhs = target.GetKey(segment + 1);
            // A time this close to either end of its segment counts as already present; a second
            // key there would make a tiny segment with extreme slopes.
            if (std::fabs(time - lhs.time) <= kMergeTolerance || std::fabs(time - rhs.time) <= kMergeTolerance)
                continue;
            // The interpolated key is a separate object, so lhs and rhs are no longer needed once
            // AddKey changes the curve.
            target.AddKey(InterpolateKey(lhs, rhs, time));
        }
        else
        {
            // With a single key there is no segment to interpolate, so the other axes are copied
            // from that key. The target must not be empty here, which the caller ensures.
            KeyframeTpl<T> copy = target.GetKey(0);
            copy.time = time;
            target.AddKey(copy);
        }
    }
}

// The component curve's key (value and slopes) at time.
Keyframe SampleComponent(const AnimationCurve& component, float time, int& hint)
{
    if (component.IsValid() && component.GetKeyCount() > 1)
    {
        const int segment = component.FindIndexWithHint(hint, time);
        hint = segment;
        const Keyframe& lhs = component.GetKey(segment);
        const Keyframe& rhs = component.GetKey(segment + 1);
        // Near a key the key itself is returned, so its slopes come through unchanged instead of
        // being recomputed.
        if (std::fabs(time - lhs.time) <= kMergeTolerance)
            return lhs;
        if (std::fabs(time - rhs.time) <= kMergeTolerance)
            return rhs;
        return InterpolateKeyframe(lhs, rhs, time);
    }
    if (component.GetKeyCount() == 1)
        return Keyframe(time, component.GetKey(0).value);
    return Keyframe(time, 0.0f);
}

template <class T>
void SetComponentCurveTpl(const AnimationCurve& component, int c, AnimationCurveTpl<T>& target, const T& defaultValue)
{
    using Traits = CurveValueTraits<T>;
    if (c < 0 || c >= Traits::kComponents)
        return;
    // Only the first axis decides the wrap modes, so merging y, z or w later cannot change them.
    if (c == 0)
        target.SetStoredWrapModes(StoredWrapModeForCopy(component.GetStoredPreInfinity()),
                                  StoredWrapModeForCopy(component.GetStoredPostInfinity()));

    if (target.GetKeyCount() == 0)
    {
        for (int i = 0; i < component.GetKeyCount(); ++i)
        {
            const Keyframe& source = component.GetKey(i);
            KeyframeTpl<T> key(source.time, defaultValue);
            Traits::At(key.value, c) = source.value;
            Traits::At(key.inSlope, c) = source.inSlope;
            Traits::At(key.outSlope, c) = source.outSlope;
            target.AddKey(key);
        }
    }
    else
    {
        AddMissingKeyTimes(component, target);
        // A fresh hint, because this one counts segments of the component curve and not of the
        // target.
        int hint = 0;
        for (int i = 0; i < target.GetKeyCount(); ++i)
        {
            KeyframeTpl<T>& key = target.GetKey(i);
            const Keyframe sample = SampleComponent(component, key.time, hint);
            Traits::At(key.value, c) = sample.value;
            Traits::At(key.inSlope, c) = sample.inSlope;
            Traits::At(key.outSlope, c) = sample.outSlope;
        }
    }
    // The loop above writes through references to the keys, so cached segments may hold old values
    // and must be dropped.
    target.InvalidateCache();
    target.SetRotationOrder(component.GetRotationOrder());
}
} // namespace

void SetComponentCurve(const AnimationCurve& component, int componentIndex, AnimationCurveVec3& target,
                       const Vector3f& defaultValue)
{
    SetComponentCurveTpl(component, componentIndex, target, defaultValue);
}

void SetComponentCurve(const AnimationCurve& component, int componentIndex, AnimationCurveQuat& target,
                       const Quaternionf& defaultValue)
{
    SetComponentCurveTpl(component, componentIndex, target, defaultValue);
}
