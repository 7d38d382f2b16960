/*
 * Maps a playable's normalised time to seconds in the clip, together with the position in the
 * cycle and the number of whole cycles, and tells whether a clip animates its motion or root
 * slots.
 */
#include "Runtime/AnimationEvaluation/ClipTime.h"

#include <cmath>

#include "Runtime/AnimationData/ClipMuscleConstant.h"

namespace
{
bool AnySlotSet(const ClipMuscleConstant& constant, size_t first)
{
    for (size_t i = first; i < first + 7; ++i)
        if (constant.m_IndexArray[i] != -1)
            return true;
    return false;
}
} // namespace

float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                      float& normalizedOut, float& loopCountOut, bool negativeTime)
{
    const float direction = std::signbit(speed) ? -1.0f : 1.0f;
    float normalized;
    float loopCount;
    if (loop)
    {
        const float x = normalizedTime + cycleOffset;
        loopCount = std::trunc(x);
        normalized = x - loopCount;
        // trunc rounds towards zero, so a negative time leaves a negative fraction: -0.3 gives
        // loop 0 and -0.3, which becomes 0.7.
        if (negativeTime)
            normalized += 1.0f;
    }
    else
    {
        normalized = normalizedTime < 0.0f ? 0.0f : (normalizedTime > 1.0f ? 1.0f : normalizedTime);
        loopCount = 0.0f;
    }
    // Reversed after wrapping, so 0.25 reads 0.75 while the loop count is unchanged.
    if (direction < 0.0f)
        normalized = 1.0f - normalized;
    normalizedOut = normalized;
    loopCountOut = loopCount;
    return startTime + normalized * (stopTime - startTime);
}

bool ClipHasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnySlotSet(constant, 0);
}

bool ClipHasRootCurves(const ClipMuscleConstant& constant)
{
    return AnySlotSet(constant, 7);
}
