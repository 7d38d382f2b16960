/*
 * Converts a rotation curve to and from packed arrays of times, rotations and slopes that run
 * parallel by key. CompressFrom stores times as differences between steps of 0.01, and adds a
 * second set of slopes only if some out slope differs from its in slope. DecompressTo checks that
 * the counts agree and then rebuilds the keys from the three arrays, without the precision that
 * packing gave up.
 */
#include "Runtime/Rendering/Mesh/CompressedAnimationCurve.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// NaN counts as different even from NaN, so a key with such a slope gets both sets stored.
bool SlopeComponentDiffers(float a, float b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}
} // namespace

void CompressedAnimationCurve::PackKeyTimes(const DynamicArray<KeyframeQuat>& keys)
{
    float base = 0.0f;
    for (const KeyframeQuat& key : keys)
        if (key.time < base)
            base = key.time;
    DynamicArray<uint32_t> deltas(kMemTempAlloc);
    deltas.Resize(keys.Size());
    int32_t previous = 0;
    for (size_t i = 0; i < keys.Size(); ++i)
    {
        // In a curve without negative times, keys at 0.5 and 1.25 become steps 50 and 125, stored
        // as 50 and 75. The cast truncates, so 0.129 becomes 12, and a NaN time ends up as step 0.
        const double exact = (double(keys[i].time) - double(base)) * 100.0;
        // Times beyond what 32 bits of hundredths hold are clamped.
        const int32_t steps = exact >= 0.0 ? (exact < 2147483647.0 ? static_cast<int32_t>(exact) : 2147483647) : 0;
        deltas[i] = static_cast<uint32_t>(steps - previous);
        previous = steps;
    }
    m_Times.PackInts(deltas.Data(), deltas.Size());
}

void CompressedAnimationCurve::UnpackKeyTimes(DynamicArray<KeyframeQuat>& keys) const
{
    DynamicArray<uint32_t> deltas(kMemTempAlloc);
    deltas.Resize(m_Times.m_NumItems);
    m_Times.UnpackInts(deltas.Data());
    keys.Resize(m_Times.m_NumItems);
    uint32_t steps = 0;
    for (size_t i = 0; i < keys.Size(); ++i)
    {
        // Unsigned addition undoes the subtraction made when packing, even where a step was
        // smaller than the one before it and the stored difference wrapped.
        steps += deltas[i];
        keys[i].time = static_cast<float>(double(steps) * 0.01);
    }
}

void CompressedAnimationCurve::CompressFrom(const QuaternionCurve& source)
{
    const DynamicArray<KeyframeQuat>& keys = source.curve.GetKeys();
    const size_t n = keys.Size();
    PackKeyTimes(keys);
    DynamicArray<float> values(kMemTempAlloc);
    values.Resize(n * 4);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            values[i * 4 + k] = keys[i].value[k];
    m_Values.PackRotations(values.Data(), n);

    bool separateOut = false;
    for (size_t i = 0; i < n && !separateOut; ++i)
        for (int k = 0; k < 4 && !separateOut; ++k)
            separateOut = SlopeComponentDiffers(keys[i].outSlope[k], keys[i].inSlope[k]);
    DynamicArray<float> slopes(kMemTempAlloc);
    slopes.Resize(n * 8);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
        {
            // In slopes fill the first n * 4 floats and out slopes the rest. Three keys give 12
            // and 12, and only the first 12 are packed if the two sets match.
            slopes[i * 4 + k] = keys[i].inSlope[k];
            slopes[n * 4 + i * 4 + k] = keys[i].outSlope[k];
        }
    m_Slopes.PackFloats(slopes.Data(), 1, 4, static_cast<int>(separateOut ? n * 8 : n * 4), 6, false);
    m_PreInfinity = source.curve.GetStoredPreInfinity();
    m_PostInfinity = source.curve.GetStoredPostInfinity();
    m_Path = source.path;
}

bool CompressedAnimationCurve::IsConsistent() const
{
    // Widened to 64 bits so that n * 8 cannot wrap for a large stored count.
    const uint64_t n = m_Times.m_NumItems;
    return m_Times.HoldsItems() && m_Slopes.HoldsItems() && m_Values.HoldsItems() && m_Values.m_NumItems == n &&
           (uint64_t(m_Slopes.m_NumItems) == n * 4 || uint64_t(m_Slopes.m_NumItems) == n * 8);
}

bool CompressedAnimationCurve::DecompressTo(QuaternionCurve& destination) const
{
    if (!IsConsistent())
    {
        ErrorString("Compressed rotation curve is corrupt: its times, rotations and slopes disagree");
        return false;
    }
    const size_t n = m_Values.m_NumItems;
    DynamicArray<KeyframeQuat> keys(kMemTempAlloc);
    UnpackKeyTimes(keys);
    DynamicArray<float> rotations(kMemTempAlloc), slopes(kMemTempAlloc);
    rotations.Resize(n * 4);
    m_Values.UnpackRotations(rotations.Data());
    slopes.Resize(n * 8);
    m_Slopes.UnpackFloats(slopes.Data(), 1, 4, 0, -1);
    // With a single stored set the offset is 0, so the out slopes are read from the in slopes.
    const size_t outOffset = m_Slopes.m_NumItems == n * 8 ? n * 4 : 0;
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
        {
            keys[i].value[k] = rotations[i * 4 + k];
            keys[i].inSlope[k] = slopes[i * 4 + k];
            keys[i].outSlope[k] = slopes[outOffset + i * 4 + k];
        }
    destination.curve.AssignKeys(keys.begin(), keys.end());
    destination.curve.SetStoredWrapModes(m_PreInfinity, m_PostInfinity);
    destination.path = m_Path;
    return true;
}
