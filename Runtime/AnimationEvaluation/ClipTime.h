#pragma once

#include <cstdint>

struct ClipMuscleConstant;

// The clip time of a normalised playable time: the offset normalised time
// wrapped into the cycle when looping (one more cycle back for negative
// times), clamped to [0, 1] otherwise, read from the end for a negative
// speed. normalizedOut and loopCountOut receive the normalised time and the
// cycle count.
float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                      float& normalizedOut, float& loopCountOut, bool negativeTime);

// Whether any of the motion (slots 0-6), respectively root (7-13), slots is animated.
bool ClipHasMotionCurves(const ClipMuscleConstant& constant);
bool ClipHasRootCurves(const ClipMuscleConstant& constant);
