/*
 * Stores, edits and samples curves of time-ordered keys, with a cubic Hermite segment between
 * neighbours. A sample first tries the cached segment; on a miss it finds the right pair of keys,
 * writes that segment's polynomial into the cache and evaluates it. The caches are derived from
 * the keys, slopes and wrap modes, so they are stale after an edit until they are invalidated.
 * Work is done component by component through the value traits, which lets one template body serve
 * floats, vectors and quaternions. The member templates are defined here, so the explicit
 * instantiations at the end are what other translation units link against.
 */
#include "Runtime/Foundation/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
template <class T> using Traits = CurveValueTraits<T>;

// Only +infinity makes a step; -infinity and NaN are ordinary slopes here.
bool IsStepSlope(float slope)
{
    return slope == kInfinity;
}

// A step marked on either side of the segment is enough: the left key's out slope or the right
// key's in slope.
template <class T> bool IsComponentStep(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int i)
{
    return IsStepSlope(Traits<T>::At(lhs.outSlope, i)) || IsStepSlope(Traits<T>::At(rhs.inSlope, i));
}

// Used where one stepped component must hold the whole value, since a quaternion with only some
// components held would be a mix of two rotations.
template <class T> bool IsAnyStep(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (IsComponentStep(lhs, rhs, i))
            return true;
    return false;
}

// The slopes are deliberately not tested: an infinite slope is a legal step marker, so a key
// carrying one must survive.
template <class T> bool HasFiniteTimeAndValue(const KeyframeTpl<T>& key)
{
    if (!IsFinite(key.time))
        return false;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (!IsFinite(Traits<T>::At(key.value, i)))
            return false;
    return true;
}

// The float curve evaluates its cubic in double precision; the vector and
// quaternion curves per component in float.
float EvaluatePolynomial(const float (&coeff)[4], float t)
{
    // Horner's scheme, with coeff[0] the cubic term. The argument is time since the segment's
    // start, not a 0..1 fraction. Coefficients -2, 3, 0, 0 at 0.5 give ((-1 + 3) * 0.5) * 0.5 =
    // 0.5.
    const double dt = t;
    return static_cast<float>(((double(coeff[0]) * dt + coeff[1]) * dt + coeff[2]) * dt + coeff[3]);
}

template <class T> T EvaluatePolynomial(const T (&coeff)[4], float t)
{
    T result = Traits<T>::Zero();
    for (int i = 0; i < Traits<T>::kComponents; ++i)
    {
        const float a = Traits<T>::At(coeff[0], i), b = Traits<T>::At(coeff[1], i);
        const float c = Traits<T>::At(coeff[2], i), d = Traits<T>::At(coeff[3], i);
        Traits<T>::At(result, i) = ((a * t + b) * t + c) * t + d;
    }
    return result;
}

// Slope between two keys per component: (rhs − lhs) ÷ dt, 0 when |dt| is not above 0.00001.
template <class T> T GuardedSlope(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float dt)
{
    T slope = Traits<T>::Zero();
    if (std::fabs(dt) > 0.00001f)
        for (int i = 0; i < Traits<T>::kComponents; ++i)
            Traits<T>::At(slope, i) = (Traits<T>::At(rhs.value, i) - Traits<T>::At(lhs.value, i)) / dt;
    return slope;
}

// Blends the slopes on both sides of a key. Weight 0 is their average, 1 takes only the previous
// one and -1 only the next. With previous 2, next 4 and weight 0.5 the result is 0.25 * 4 + 0.75 *
// 2 = 2.5.
template <class T> T WeightedSlope(const T& previous, const T& next, float weight)
{
    T slope = Traits<T>::Zero();
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        Traits<T>::At(slope, i) =
            (1.0f - weight) * 0.5f * Traits<T>::At(next, i) + (1.0f + weight) * 0.5f * Traits<T>::At(previous, i);
    return slope;
}

// Makes the key that would split the segment at the given time. Both slopes are set to the curve's
// own derivative there, so the two halves keep the shape of the whole.
template <class T>
KeyframeTpl<T> InterpolateKeyframeTpl(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    const float dx = rhs.time - lhs.time;
    const float t = (time - lhs.time) / dx;
    // The small tolerance lets a time that misses an end by rounding still be interpolated.
    // Further out, the nearer key's value is held with flat slopes.
    if (t < -0.00001f || t > 1.00001f)
    {
        KeyframeTpl<T> key = t < -0.00001f ? lhs : rhs;
        key.time = time;
        key.inSlope = Traits<T>::Zero();
        key.outSlope = Traits<T>::Zero();
        return key;
    }
    KeyframeTpl<T> key;
    key.time = time;
    // On a segment this short a fixed slope replaces the division by dx, which could be zero or
    // give a huge result.
    const bool tinySegment = double(dx) <= 1.745329237161969e-7;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
    {
        const float p0 = Traits<T>::At(lhs.value, i);
        // Key slopes are per unit of time while the Hermite functions work on t from 0 to 1, so
        // slopes are multiplied by dx going in and the derivative is divided by dx coming out.
        // With dx = 2 a slope of 3 becomes a tangent of 6.
        const float m0 = Traits<T>::At(lhs.outSlope, i) * dx;
        const float m1 = Traits<T>::At(rhs.inSlope, i) * dx;
        const float p1 = Traits<T>::At(rhs.value, i);
        float value = HermiteInterpolate(t, p0, m0, m1, p1);
        float slope = tinySegment ? 5729578.0f : HermiteDerivative(t, p0, m0, m1, p1) / dx;
        // An infinite slope makes the Hermite results meaningless, so both are replaced. Keeping
        // the infinity in the new key makes the segments on both sides of it steps as well.
        if (IsComponentStep(lhs, rhs, i))
        {
            slope = kInfinity;
            value = p0;
        }
        Traits<T>::At(key.value, i) = value;
        Traits<T>::At(key.inSlope, i) = slope;
        Traits<T>::At(key.outSlope, i) = slope;
    }
    // Components without an infinite slope were interpolated above; here they go back to the left
    // key's value, so the value is held as a whole.
    if (Traits<T>::kWholeValueSteps && IsAnyStep(lhs, rhs))
        key.value = lhs.value;
    return key;
}

// Copies the keys between start and end and adds an interpolated key at an edge that has none.
// Keys at 0, 1, 2, 3 cut to 0.5..2.5 give keys at 0.5, 1, 2, 2.5, stored as 0, 0.5, 1.5, 2. On an
// early false return, out is left untouched.
template <class T>
bool ExtractCurveRangeTpl(const AnimationCurveTpl<T>& in, AnimationCurveTpl<T>& out, float start, float end)
{
    if (!in.IsValid())
        return false;
    // The final shift uses the start as asked for, not as clamped. With a first key at 1 and a
    // start of 0, that key stays at 1 and the lead-in is preserved.
    const float givenStart = start;
    const std::pair<float, float> range = in.GetRange();
    start = std::clamp(start, range.first, range.second);
    end = std::clamp(end, range.first, range.second);
    // Also catches a range lying wholly before or after the keys, because clamping moves both its
    // ends onto the same key.
    if (std::fabs(start - end) <= 0.001f)
        return false;

    int s = in.FindClosestKeyIndex(start);
    const int e = in.FindClosestKeyIndex(end);
    DynamicArray<KeyframeTpl<T>> keys(in.GetKeys().GetLabel());
    // Up to e - s + 1 keys are copied between the two edge keys, hence the 3.
    keys.Reserve(static_cast<size_t>(std::max(e - s, 0) + 3));

    KeyframeTpl<T> firstKey;
    if (std::fabs(in.GetKey(s).time - start) <= 0.001f)
    {
        // A key this near the edge is taken as it is, with its own slopes and time, and s moves
        // past it so that the loop doesn't copy it again.
        firstKey = in.GetKey(s);
        ++s;
    }
    else
    {
        const int segment = in.FindIndexWithHint(s, start);
        firstKey = InterpolateKeyframeTpl(in.GetKey(segment), in.GetKey(segment + 1), start);
        // The closest key can lie on either side of start. One that is earlier falls outside the
        // range and is skipped.
        if (start > in.GetKey(s).time)
            ++s;
    }

    KeyframeTpl<T> lastKey;
    // Exclusive end of the keys copied by the loop below.
    int lastCopied;
    if (std::fabs(in.GetKey(e).time - end) <= 0.001f)
    {
        lastKey = in.GetKey(e);
        lastCopied = e;
    }
    else
    {
        const int segment = in.FindIndexWithHint(e, end);
        lastKey = InterpolateKeyframeTpl(in.GetKey(segment), in.GetKey(segment + 1), end);
        // A closest key earlier than end lies inside the range and must be copied too; a later one
        // must not.
        lastCopied = end > in.GetKey(e).time ? e + 1 : e;
    }

    keys.PushBack(firstKey);
    for (int i = s; i < lastCopied; ++i)
        keys.PushBack(in.GetKey(i));
    // Start and end may both lie within 0.001 of the same key: keep it once.
    if (lastKey.time > keys.Back().time)
        keys.PushBack(lastKey);
    for (KeyframeTpl<T>& key : keys)
        key.time -= givenStart;

    // Assigning drops keys whose time or value is not finite, so the result has to be tested
    // again.
    out.AssignKeys(keys.begin(), keys.end());
    return out.IsValid();
}
} // namespace

// Here t runs from 0 to 1, and m0 and m1 are slopes already multiplied by the segment's length. At
// t = 0.5 the weights are 0.5 for p0 and p1, 0.125 for m0 and -0.125 for m1.
float HermiteInterpolate(float t, float p0, float m0, float m1, float p1)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * p0 + (t3 - 2.0f * t2 + t) * m0 + (t3 - t2) * m1 +
           (3.0f * t2 - 2.0f * t3) * p1;
}

// The derivative is with respect to t, so callers divide by the segment's length to get a slope
// over time. It gives m0 at t = 0 and m1 at t = 1.
float HermiteDerivative(float t, float p0, float m0, float m1, float p1)
{
    const float t2 = t * t;
    return (6.0f * t2 - 6.0f * t) * p0 + (3.0f * t2 - 4.0f * t + 1.0f) * m0 + (3.0f * t2 - 2.0f * t) * m1 +
           (6.0f * t - 6.0f * t2) * p1;
}

// The template above has internal linkage; this function and the ones after it expose it for each
// value type.
Keyframe InterpolateKeyframe(const Keyframe& lhs, const Keyframe& rhs, float time)
{
    return InterpolateKeyframeTpl(lhs, rhs, time);
}

KeyframeVec3 InterpolateKeyframeVec3(const KeyframeVec3& lhs, const KeyframeVec3& rhs, float time)
{
    return InterpolateKeyframeTpl(lhs, rhs, time);
}

KeyframeQuat InterpolateKeyframeQuat(const KeyframeQuat& lhs, const KeyframeQuat& rhs, float time)
{
    return InterpolateKeyframeTpl(lhs, rhs, time);
}

bool ExtractCurveRange(const AnimationCurve& in, AnimationCurve& out, float start, float end)
{
    return ExtractCurveRangeTpl(in, out, start, end);
}

bool ExtractCurveRange(const AnimationCurveVec3& in, AnimationCurveVec3& out, float start, float end)
{
    return ExtractCurveRangeTpl(in, out, start, end);
}

bool ExtractCurveRange(const AnimationCurveQuat& in, AnimationCurveQuat& out, float start, float end)
{
    return ExtractCurveRangeTpl(in, out, start, end);
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemoryLabel label)
    : m_Curve(label), m_PreInfinity(kWrapClamp), m_PostInfinity(kWrapClamp), m_RotationOrder(4)
{
}

// A cache hit is answered without looking at the keys, so this has to run before the first sample
// after an edit. A Cache passed in by a caller is not reached from here; its owner has to drop it.
template <class T> void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

// Tests only the two end keys, so the cost doesn't grow with the curve. Finite ends are what the
// range and wrapping arithmetic depends on.
template <class T> bool AnimationCurveTpl<T>::IsValid() const
{
    return !m_Curve.Empty() && IsFinite(m_Curve[0].time) && IsFinite(m_Curve.Back().time);
}

// Turns a segment into a cubic in time since its left key. Keys (0, 0) and (2, 4) with flat slopes
// give dx = 2, dy = 4, a = -1, b = 3, c = 0; one unit in, that is -1 + 3 = 2, half way up.
template <class T> void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const KeyframeType& l = m_Curve[lhs];
    const KeyframeType& r = m_Curve[rhs];
    cache.index = lhs;
    // The offset moves the cached span to where the caller's unwrapped time lies, so later samples
    // in the same lap hit the cache without being wrapped again.
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;
    float dx = r.time - l.time;
    // Written as a negation so that a NaN length is replaced too. The lower bound keeps k and the
    // division by dx finite when two keys coincide.
    if (!(dx >= 0.0001f))
        dx = 0.0001f;
    const float k = 1.0f / (dx * dx);
    const bool wholeStep = Traits<T>::kWholeValueSteps && IsAnyStep(l, r);
    for (int i = 0; i < Traits<T>::kComponents; ++i)
    {
        float a = 0.0f, b = 0.0f, c = 0.0f;
        // For a step a, b and c stay 0, which leaves the constant left value and keeps infinite
        // slopes out of the arithmetic.
        if (!wholeStep && !IsComponentStep(l, r, i))
        {
            const float m1 = Traits<T>::At(l.outSlope, i) * dx;
            const float m2 = Traits<T>::At(r.inSlope, i) * dx;
            const float dy = Traits<T>::At(r.value, i) - Traits<T>::At(l.value, i);
            a = (m1 + m2 - 2.0f * dy) * k / dx;
            b = (3.0f * dy - 2.0f * m1 - m2) * k;
            c = Traits<T>::At(l.outSlope, i);
        }
        Traits<T>::At(cache.coeff[0], i) = a;
        Traits<T>::At(cache.coeff[1], i) = b;
        Traits<T>::At(cache.coeff[2], i) = c;
        Traits<T>::At(cache.coeff[3], i) = Traits<T>::At(l.value, i);
    }
}

// Makes a span outside the keys look like an ordinary cached segment, so the sampling code needs
// no special case. The index is left alone and still serves as a search hint.
template <class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, const T& value) const
{
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = Traits<T>::Zero();
    cache.coeff[3] = value;
}

// Tries the segments around the cached index before falling back on a binary search, as successive
// samples tend to be close in time. A time equal to a key belongs to the segment that key starts.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const
{
    const int count = GetKeyCount();
    // The cached index may come from a time when the curve had more keys, so it is checked before
    // use.
    const int h = (cache.index >= 0 && cache.index < count) ? cache.index : -1;
    if (h != -1 && time > m_Curve[h].time)
    {
        // Each failed test shows that time has reached that key, so the first key later than time
        // closes the right segment.
        for (int i = 0; i < 3; ++i)
            if (h + i + 1 < count && time < m_Curve[h + i + 1].time)
            {
                lhs = h + i;
                rhs = std::min(h + i + 1, count - 1);
                return;
            }
    }
    else if (h != -1 && time <= m_Curve[h].time)
    {
        // Walks back to the first key not later than time; at j = 0 this can only match a time
        // equal to the hinted key's.
        for (int j = 0; j < 3; ++j)
            if (h - j >= 0 && time >= m_Curve[h - j].time)
            {
                lhs = h - j;
                rhs = std::min(h - j + 1, count - 1);
                return;
            }
    }
    // First key later than time.
    const KeyframeType* upper = std::upper_bound(m_Curve.begin(), m_Curve.end(), time,
                                                 [](float t, const KeyframeType& key) { return t < key.time; });
    const int d = static_cast<int>(upper - m_Curve.begin());
    // A time before the first key (possible through rounding while wrapping) samples the first segment.
    lhs = std::max(d - 1, 0);
    // From the last key on, d equals count and both indices name the last key. For keys 0, 1, 2
    // and a time of 1, d is 2 and the segment is 1 to 2.
    rhs = std::min(d, count - 1);
}

template <class T> T AnimationCurveTpl<T>::Evaluate(float time, Cache* cache) const requires std::is_same_v<T, float>
{
    Cache& c = cache ? *cache : m_Cache;
    const int count = GetKeyCount();
    // A single key is constant everywhere, whatever the wrap modes, and needs no cache.
    if (count == 1)
        return m_Curve[0].value;
    // The span is half-open: a time equal to timeEnd belongs to the next segment. It is held in
    // unwrapped time, so the raw argument is compared.
    if (c.time <= time && time < c.timeEnd)
        return EvaluatePolynomial(c.coeff, time - c.time);
    // Tested only after a cache miss to keep the common path short, but before the first and last
    // keys are read, which an empty curve doesn't have.
    if (!IsValid())
        return 0.0f;

    const float first = m_Curve[0].time;
    const float last = m_Curve.Back().time;
    int lhs, rhs;
    if (time >= last)
    {
        if (m_PostInfinity == kWrapClamp)
            SetConstantCache(c, last, kInfinity, m_Curve.Back().value);
        else if (m_PostInfinity == kWrapRepeat)
        {
            // Clamped because rounding may put the wrapped time just outside the keys.
            const float u = std::clamp(Repeat(time, first, last), first, last);
            FindIndexForSampling(c, u, lhs, rhs);
            // With keys at 0 and 2, a time of 5 wrapped to 1 gives an offset of 4: the segment is
            // cached as 4..6 and sampled 1 unit after its start.
            CalculateCacheData(c, lhs, rhs, time - u);
        }
        else
            return EvaluateWithoutCache(time);
    }
    else if (time < first)
    {
        // The span starts a finite distance before time, so somewhat earlier samples hit it too. A
        // start of minus infinity would make the polynomial's argument infinite, and zero times
        // infinity is NaN.
        if (m_PreInfinity == kWrapClamp)
            SetConstantCache(c, time - 1000.0f, first, m_Curve[0].value);
        else if (m_PreInfinity == kWrapRepeat)
        {
            const float u = Repeat(time, first, last);
            FindIndexForSampling(c, u, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, time - u);
        }
        else
            return EvaluateWithoutCache(time);
    }
    else
    {
        FindIndexForSampling(c, time, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return EvaluatePolynomial(c.coeff, time - c.time);
}

// Holds the end values outside the keys whatever the wrap modes. It has a cache of its own because
// the one used by Evaluate may hold a repeated span beyond the last key, which would be the wrong
// answer here.
template <class T> T AnimationCurveTpl<T>::EvaluateClamp(float time, Cache* cache) const
{
    Cache& c = cache ? *cache : m_ClampCache;
    const int count = GetKeyCount();
    if (count == 0)
        return Traits<T>::Zero();
    if (count == 1)
        return m_Curve[0].value;
    if (c.time <= time && time < c.timeEnd)
        return EvaluatePolynomial(c.coeff, time - c.time);
    const float first = m_Curve[0].time;
    const float last = m_Curve.Back().time;
    if (time >= last)
        SetConstantCache(c, last, kInfinity, m_Curve.Back().value);
    else if (time < first)
        SetConstantCache(c, time - 1000.0f, first, m_Curve[0].value);
    else
    {
        int lhs, rhs;
        FindIndexForSampling(c, time, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return EvaluatePolynomial(c.coeff, time - c.time);
}

// Needs at least one key. Times from the first key to the last, both included, are returned
// unchanged.
template <class T> float AnimationCurveTpl<T>::WrapTime(float time) const requires std::is_same_v<T, float>
{
    const float first = m_Curve[0].time;
    const float last = m_Curve.Back().time;
    int mode;
    if (time < first)
        mode = m_PreInfinity;
    else if (time > last)
        mode = m_PostInfinity;
    else
        return time;
    if (mode == kWrapClamp)
        return time < first ? first : last;
    if (mode == kWrapPingPong)
        return PingPong(time, first, last);
    // Modes other than clamp and ping-pong end up here, so kWrapDefault repeats.
    return Repeat(time, first, last);
}

// Serves the wrap modes that a shifted segment can't express, such as ping-pong, whose mirrored
// laps run backwards. It reads the cache only for its index hint and writes nothing to it.
template <class T> T AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const requires std::is_same_v<T, float>
{
    const int count = GetKeyCount();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return m_Curve[0].value;
    const float wrapped = WrapTime(time);
    int lhs, rhs;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const KeyframeType& l = m_Curve[lhs];
    const KeyframeType& r = m_Curve[rhs];
    if (IsAnyStep(l, r))
        return l.value;
    const float dx = r.time - l.time;
    // Both indices name the last key when the wrapped time is the curve's end; returning here
    // avoids 0 / 0.
    if (dx == 0.0f)
        return l.value;
    const float t = (wrapped - l.time) / dx;
    return HermiteInterpolate(t, l.value, l.outSlope * dx, r.inSlope * dx, r.value);
}

// Keeps times strictly increasing, which the binary searches rely on. Returns the new key's index,
// or -1 when a key already has that time or the array couldn't grow. The caches are left to the
// callers.
template <class T> int AnimationCurveTpl<T>::InsertKey(const KeyframeType& key)
{
    const KeyframeType* lower = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                                 [](const KeyframeType& k, float t) { return k.time < t; });
    const size_t index = static_cast<size_t>(lower - m_Curve.begin());
    if (index < m_Curve.Size() && m_Curve[index].time == key.time)
        return -1;
    // Keys usually arrive in time order: append those.
    const bool added =
        index == m_Curve.Size() ? m_Curve.PushBack(key) != nullptr : m_Curve.Insert(index, key) != nullptr;
    return added ? static_cast<int>(index) : -1;
}

template <class T> int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    return InsertKey(key);
}

template <class T> int AnimationCurveTpl<T>::AddKeyAndSmooth(float time, float value) requires std::is_same_v<T, float>
{
    InvalidateCache();
    const int index = InsertKey(KeyframeType(time, value));
    if (index < 0)
        return index;
    // The neighbours' slopes depend on the new key as well, so up to three keys are smoothed
    // again.
    if (index > 0)
        SmoothTangents(index - 1, 0.0f);
    SmoothTangents(index, 0.0f);
    if (index + 1 < GetKeyCount())
        SmoothTangents(index + 1, 0.0f);
    return index;
}

// Takes the key out and inserts it again in time order, so the returned index may differ from the
// one passed in. An index out of range gives -1 and changes nothing.
template <class T>
int AnimationCurveTpl<T>::MoveKey(int index, const KeyframeType& key) requires std::is_same_v<T, float>
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    const float oldTime = m_Curve[index].time;
    InvalidateCache();
    // Erased before the search so that the key is not compared with itself, and so that its old
    // time is free to go back to.
    m_Curve.Erase(static_cast<size_t>(index));

    // A new time very close to a neighbour keeps the key's old time instead.
    KeyframeType moved = key;
    const int n = GetKeyCount();
    // Gives -1 for a time at or beyond the remaining ends, which skips the closeness test. With
    // keys left at 0, 1, 2 a move to 1.000001 finds segment 1, sees key 1 within 0.00001 and falls
    // back to the old time.
    const int s = FindIndex(key.time);
    if (s >= 0)
    {
        int candidates[4];
        int candidateCount = 0;
        if (s >= 1)
            candidates[candidateCount++] = std::min(s - 1, n - 1);
        candidates[candidateCount++] = std::min(s, n - 1);
        if (s + 1 < n)
            candidates[candidateCount++] = std::clamp(s + 1, 0, n - 1);
        candidates[candidateCount++] = n - 1;
        for (int i = 0; i < candidateCount; ++i)
            if (std::fabs(m_Curve[candidates[i]].time - moved.time) <= 0.00001f)
            {
                moved.time = oldTime;
                break;
            }
    }
    int result = InsertKey(moved);
    if (result < 0)
    {
        // The new time equals a remaining key's: keep the key at its old time.
        moved.time = oldTime;
        result = InsertKey(moved);
    }
    return result;
}

// Takes a half-open range of pointers into this curve's own key array; an empty, reversed or
// outside range is ignored. The pointers are turned into an index and a count for the erase.
template <class T>
void AnimationCurveTpl<T>::RemoveKeys(KeyframeType* first, KeyframeType* last) requires std::is_same_v<T, float>
{
    if (first < m_Curve.begin() || last > m_Curve.end() || first >= last)
        return;
    InvalidateCache();
    m_Curve.Erase(static_cast<size_t>(first - m_Curve.begin()), static_cast<size_t>(last - first));
}

// Replaces all the keys; an empty or reversed range empties the curve. The keys are not sorted
// here, so the caller has to pass them in ascending time.
template <class T> void AnimationCurveTpl<T>::AssignKeys(const KeyframeType* first, const KeyframeType* last)
{
    m_Curve.Assign(first, last > first ? static_cast<size_t>(last - first) : 0);
    RemoveInvalidKeys();
    InvalidateCache();
}

// Compacts in place, keeping the order: kept never runs ahead of i, so no key is overwritten
// before it has been looked at.
template <class T> void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Curve.Size(); ++i)
        if (HasFiniteTimeAndValue(m_Curve[i]))
            m_Curve[kept++] = m_Curve[i];
    m_Curve.Resize(kept);
}

// Gives the key one slope for both sides, so the curve passes through it without a corner. The
// weight matters only for inner keys.
template <class T>
void AnimationCurveTpl<T>::SmoothTangents(int index, float weight) requires(!std::is_same_v<T, Vector3f>)
{
    const int n = GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    T slope = Traits<T>::Zero();
    const KeyframeType& key = m_Curve[index];
    if (index == 0 || index == n - 1)
    {
        // One-sided slope at the ends.
        const KeyframeType& l = m_Curve[index == 0 ? 0 : n - 2];
        // The first key uses keys 0 and 1, the last uses n - 2 and n - 1. The division below is
        // not guarded, so the two times must differ.
        const KeyframeType& r = m_Curve[index == 0 ? 1 : n - 1];
        for (int i = 0; i < Traits<T>::kComponents; ++i)
            Traits<T>::At(slope, i) = (Traits<T>::At(r.value, i) - Traits<T>::At(l.value, i)) / (r.time - l.time);
    }
    else
    {
        const KeyframeType& previous = m_Curve[index - 1];
        const KeyframeType& next = m_Curve[index + 1];
        slope = WeightedSlope(GuardedSlope(previous, key, key.time - previous.time),
                              GuardedSlope(key, next, next.time - key.time), weight);
    }
    m_Curve[index].inSlope = slope;
    m_Curve[index].outSlope = slope;
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::SmoothTangentsLoop(int index, float weight)
{
    const int n = GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    // The last key repeats the first: around the loop, key 0 follows key n - 2
    // and key 1 follows key n - 1, their times shifted by the loop's length.
    const float loopLength = m_Curve[n - 1].time - m_Curve[0].time;
    const KeyframeType& key = m_Curve[index];
    const KeyframeType& previous = m_Curve[index == 0 ? n - 2 : index - 1];
    const KeyframeType& next = m_Curve[index == n - 1 ? 1 : index + 1];
    // With keys at 0, 1, 3, 4 the loop is 4 long: key 0 follows the key at 3, seen at -1, and the
    // last key is followed by the key at 1, seen at 5. When the end values are equal, both ends
    // thus get the same slope and the seam is smooth.
    const float previousTime = index == 0 ? previous.time - loopLength : previous.time;
    const float nextTime = index == n - 1 ? next.time + loopLength : next.time;
    const T slope = WeightedSlope(GuardedSlope(previous, key, key.time - previousTime),
                                  GuardedSlope(key, next, nextTime - key.time), weight);
    m_Curve[index].inSlope = slope;
    m_Curve[index].outSlope = slope;
    InvalidateCache();
}

// Closes a loop by repeating the first value at loopTime, which should lie after the last key so
// that the new key becomes the end.
template <class T> void AnimationCurveTpl<T>::AddLoopKey(float loopTime)
{
    if (!IsValid())
        return;
    KeyframeType key(loopTime, m_Curve[0].value);
    key.inSlope = m_Curve[0].outSlope;
    key.outSlope = m_Curve[0].outSlope;
    InvalidateCache();
    InsertKey(key);
    // Both ends are smoothed only after the insertion, because the loop's length is measured from
    // the first key to the last.
    SmoothTangentsLoop(0, 0.0f);
    SmoothTangentsLoop(GetKeyCount() - 1, 0.0f);
}

template <class T> void AnimationCurveTpl<T>::SetLinearSlopes() requires std::is_same_v<T, float>
{
    for (int i = 0; i + 1 < GetKeyCount(); ++i)
    {
        // When both slopes of a segment equal its rise over run, the cubic becomes a straight
        // line. Keys (0, 0) and (2, 6) give -6 / -2 = 3. The first in slope and the last out slope
        // lie outside every segment and are left as they were.
        const float slope = (m_Curve[i].value - m_Curve[i + 1].value) / (m_Curve[i].time - m_Curve[i + 1].time);
        m_Curve[i].outSlope = slope;
        m_Curve[i + 1].inSlope = slope;
    }
}

// Slopes are value per time, so they shrink as the times grow: with a factor of 2, a slope of 3
// becomes 1.5. The factor must be above zero, as a negative one would reverse the key order.
template <class T> void AnimationCurveTpl<T>::ScaleTime(float factor) requires std::is_same_v<T, float>
{
    for (KeyframeType& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    InvalidateCache();
}

// A quaternion and its negation are the same rotation, but blending components between opposite
// signs takes the long way round. Signs are flipped until neighbours have a dot product of at
// least 0.
template <class T> void AnimationCurveTpl<T>::EnsureContinuity() requires std::is_same_v<T, Quaternionf>
{
    if (!IsValid())
        return;
    // Starting from the last key makes the first one agree with it in sign as well, as a looping
    // curve needs.
    Quaternionf previous = m_Curve.Back().value;
    for (KeyframeType& key : m_Curve)
    {
        if (Dot(previous, key.value) < 0.0f)
            key.value = -key.value;
        previous = key.value;
    }
    // Slopes are differences of key values, so they can be computed only once all the signs are
    // settled.
    for (int i = 0; i < GetKeyCount(); ++i)
        SmoothTangents(i, 0.0f);
}

// Does for the last key alone what EnsureContinuity does for the whole curve, then smooths it as
// the seam of a loop.
template <class T> void AnimationCurveTpl<T>::AlignLastKey() requires std::is_same_v<T, Quaternionf>
{
    const int n = GetKeyCount();
    if (n < 2)
        return;
    if (Dot(m_Curve[n - 2].value, m_Curve[n - 1].value) < 0.0f)
        m_Curve[n - 1].value = -m_Curve[n - 1].value;
    SmoothTangentsLoop(n - 1, 0.0f);
}

// An empty curve gives an inverted range, which disappears when merged with another range by
// minimum and maximum.
template <class T> std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.Empty())
        return std::pair<float, float>(kInfinity, -kInfinity);
    return std::pair<float, float>(m_Curve[0].time, m_Curve.Back().time);
}

namespace
{
// One less than the first key not earlier than time, clamped to 0..count - 2.
template <class K> int SegmentByBinarySearch(const DynamicArray<K>& keys, float time)
{
    // A time equal to a key gives the segment ending there, unlike FindIndexForSampling: for keys
    // 0, 1, 2 and a time of 1 the result is 0. The clamp keeps result + 1 a valid key whenever
    // there are at least two.
    const K* lower =
        std::lower_bound(keys.begin(), keys.end(), time, [](const K& key, float t) { return key.time < t; });
    const int index = static_cast<int>(lower - keys.begin()) - 1;
    return std::max(std::min(index, static_cast<int>(keys.Size()) - 2), 0);
}
} // namespace

// Returns -1 at or beyond either end, so a valid result means that time lies strictly between the
// first and last keys.
template <class T> int AnimationCurveTpl<T>::FindIndex(float time) const
{
    if (m_Curve.Empty() || m_Curve[0].time >= time || time >= m_Curve.Back().time)
        return -1;
    return SegmentByBinarySearch(m_Curve, time);
}

// Looks at the three segments after or before the hint, but only when the keys for all three
// exist; otherwise, or when none fits, the binary search decides.
template <class T> int AnimationCurveTpl<T>::FindIndexWithHint(const int& hint, float time) const
{
    const int n = GetKeyCount();
    if (hint >= 0 && hint < n)
    {
        if (time > m_Curve[hint].time)
        {
            if (hint + 3 < n)
                for (int i = 0; i < 3; ++i)
                    if (time < m_Curve[hint + i + 1].time)
                        return hint + i;
        }
        else if (hint - 3 >= 0)
        {
            for (int i = 0; i < 3; ++i)
                if (time > m_Curve[hint - i - 1].time)
                    return hint - i - 1;
        }
    }
    return SegmentByBinarySearch(m_Curve, time);
}

// A tie goes to the earlier key: between keys at 0 and 1, a time of 0.5 gives 0. An empty curve
// gives -1.
template <class T> int AnimationCurveTpl<T>::FindClosestKeyIndex(float time) const
{
    const int n = GetKeyCount();
    const KeyframeType* lower = std::lower_bound(m_Curve.begin(), m_Curve.end(), time,
                                                 [](const KeyframeType& key, float t) { return key.time < t; });
    const int index = static_cast<int>(lower - m_Curve.begin());
    if (index >= n)
        return n - 1;
    if (index == 0)
        return 0;
    const float after = std::fabs(m_Curve[index].time - time);
    const float before = std::fabs(time - m_Curve[index - 1].time);
    return before <= after ? index - 1 : index;
}

template <class T> int AnimationCurveTpl<T>::ScriptToStoredWrapMode(int scriptWrapMode)
{
    switch (scriptWrapMode)
    {
    case 2:
        return kWrapRepeat;
    case 4:
        return kWrapPingPong;
    case 0:
        return kWrapDefault;
    default:
        return kWrapClamp;
    }
}

// Not an exact inverse of ScriptToStoredWrapMode: script values other than 0, 2 and 4 are all
// stored as clamp, and clamp reads back as 8.
template <class T> int AnimationCurveTpl<T>::StoredToScriptWrapMode(int storedWrapMode)
{
    switch (storedWrapMode)
    {
    case kWrapRepeat:
        return 2;
    case kWrapPingPong:
        return 4;
    case kWrapDefault:
        return 0;
    default:
        return 8;
    }
}

// Takes a script value and maps it. The caches must go, since a span cached outside the keys was
// built for the old mode.
template <class T> void AnimationCurveTpl<T>::SetPreInfinity(int scriptWrapMode)
{
    m_PreInfinity = ScriptToStoredWrapMode(scriptWrapMode);
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::SetPostInfinity(int scriptWrapMode)
{
    m_PostInfinity = ScriptToStoredWrapMode(scriptWrapMode);
    InvalidateCache();
}

// Takes values already in stored form, with no mapping or check.
template <class T> void AnimationCurveTpl<T>::SetStoredWrapModes(int preInfinity, int postInfinity)
{
    m_PreInfinity = preInfinity;
    m_PostInfinity = postInfinity;
    InvalidateCache();
}

// The members are instantiated one by one rather than through the whole
// class: some compilers would otherwise also instantiate the members whose
// constraints the value type does not meet.
#define SORVI_INSTANTIATE_CURVE_MEMBERS(T)                                                                             \
    template AnimationCurveTpl<T>::AnimationCurveTpl(MemoryLabel);                                                     \
    template void AnimationCurveTpl<T>::InvalidateCache();                                                             \
    template bool AnimationCurveTpl<T>::IsValid() const;                                                               \
    template T AnimationCurveTpl<T>::EvaluateClamp(float, Cache*) const;                                               \
    template int AnimationCurveTpl<T>::AddKey(const KeyframeType&);                                                    \
    template void AnimationCurveTpl<T>::AssignKeys(const KeyframeType*, const KeyframeType*);                          \
    template void AnimationCurveTpl<T>::RemoveInvalidKeys();                                                           \
    template void AnimationCurveTpl<T>::SmoothTangentsLoop(int, float);                                                \
    template void AnimationCurveTpl<T>::AddLoopKey(float);                                                             \
    template std::pair<float, float> AnimationCurveTpl<T>::GetRange() const;                                           \
    template int AnimationCurveTpl<T>::FindIndex(float) const;                                                         \
    template int AnimationCurveTpl<T>::FindIndexWithHint(const int&, float) const;                                     \
    template int AnimationCurveTpl<T>::FindClosestKeyIndex(float) const;                                               \
    template void AnimationCurveTpl<T>::FindIndexForSampling(const Cache&, float, int&, int&) const;                   \
    template void AnimationCurveTpl<T>::SetPreInfinity(int);                                                           \
    template void AnimationCurveTpl<T>::SetPostInfinity(int);                                                          \
    template void AnimationCurveTpl<T>::SetStoredWrapModes(int, int);                                                  \
    template int AnimationCurveTpl<T>::ScriptToStoredWrapMode(int);                                                    \
    template int AnimationCurveTpl<T>::StoredToScriptWrapMode(int);                                                    \
    template void AnimationCurveTpl<T>::CalculateCacheData(Cache&, int, int, float) const;                             \
    template int AnimationCurveTpl<T>::InsertKey(const KeyframeType&);                                                 \
    template void AnimationCurveTpl<T>::SetConstantCache(Cache&, float, float, const T&) const

// The macro leaves out its last semicolon so that each use supplies it. An unconstrained member
// added to the class needs a line in the macro, and a constrained one a line below for each type
// that meets its constraint, or callers elsewhere won't link.
SORVI_INSTANTIATE_CURVE_MEMBERS(float);
SORVI_INSTANTIATE_CURVE_MEMBERS(Vector3f);
SORVI_INSTANTIATE_CURVE_MEMBERS(Quaternionf);
#undef SORVI_INSTANTIATE_CURVE_MEMBERS

// Float curves only.
template float AnimationCurveTpl<float>::Evaluate(float, Cache*) const;
template float AnimationCurveTpl<float>::EvaluateWithoutCache(float) const;
template float AnimationCurveTpl<float>::WrapTime(float) const;
template int AnimationCurveTpl<float>::AddKeyAndSmooth(float, float);
template int AnimationCurveTpl<float>::MoveKey(int, const KeyframeType&);
template void AnimationCurveTpl<float>::RemoveKeys(KeyframeType*, KeyframeType*);
template void AnimationCurveTpl<float>::SetLinearSlopes();
template void AnimationCurveTpl<float>::ScaleTime(float);
// Every value type but vectors.
template void AnimationCurveTpl<float>::SmoothTangents(int, float);
template void AnimationCurveTpl<Quaternionf>::SmoothTangents(int, float);
// Rotation curves only.
template void AnimationCurveTpl<Quaternionf>::EnsureContinuity();
template void AnimationCurveTpl<Quaternionf>::AlignLastKey();
