/*
 * Computes a mixer's parameter values while it moves to one snapshot or to a weighted blend of
 * several. Starting a transition freezes the current values as start values and resets the
 * progress; EvaluateMixerParameters then fills currentValues from start, target and progress, and
 * ApplyExposedParameters lays the overrides on top. The caller advances the progress and must keep
 * that order, because each evaluation overwrites earlier overrides.
 */
#include "Runtime/Audio/mixer/MixerSnapshots.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"

float InterpolateTransition(int type, float a, float b, float t)
{
    // Equal ends return the exact value, free of rounding and whatever the type.
    if (a == b)
        return b;
    const double from = a, to = b, progress = t;
    switch (type)
    {
    case 0:
        return float(from + (to - from) * progress);
    case 1:
    {
        const double c = std::clamp(progress, 0.0, 1.0);
        // Starts and ends gently: at progress 0.25 it has covered 0.15625 of the way.
        return float(from + (to - from) * (3.0 * c * c - 2.0 * c * c * c));
    }
    case 2:
        return float(from + (to - from) * progress * progress);
    case 3:
        return float(from + (to - from) * std::sqrt(std::max(progress, 0.0)));
    case 4:
        // Jumps to the target as soon as the transition has begun, while the next type holds the
        // start value until it is complete.
        return progress > 1e-9 ? b : a;
    case 5:
        return progress >= 1.0 ? b : a;
    default:
        return 0.0f;
    }
}

void StartSnapshotTransition(MixerTransitionState& state, int index, float time)
{
    // Asking again for the current target keeps the progress and changes only the duration.
    // Otherwise the move starts from the present values, overrides included, so nothing jumps.
    if (index != state.targetSnapshot || state.blendMode)
    {
        std::copy(state.currentValues, state.currentValues + state.parameterCount, state.startValues);
        state.progress = 0.0f;
        state.blendMode = false;
        state.targetSnapshot = index;
    }
    state.transitionTime = time;
}

void StartWeightedTransition(const AudioMixerConstant& constant, MixerTransitionState& state, const int* indices,
                             const float* weights, int count, float time)
{
    std::fill(state.blendTarget, state.blendTarget + state.parameterCount, 0.0f);
    float sum = 0.0f;
    for (int j = 0; j < count; ++j)
        sum += std::max(weights[j], 0.0f);
    // Scales the weights to a sum of 1: 1 and 3 become 0.25 and 0.75. Negative weights count as 0,
    // and a sum of 0 gives a target of all zeros.
    const float scale = sum > 0.0f ? 1.0f / sum : 0.0f;
    const SnapshotConstant* snapshots = constant.snapshots.Get();
    for (int j = 0; j < count; ++j)
    {
        if (snapshots == nullptr || indices[j] < 0 || uint32_t(indices[j]) >= constant.snapshotCount)
            continue;
        const SnapshotConstant& snapshot = snapshots[indices[j]];
        const float weight = std::max(weights[j], 0.0f) * scale;
        const float* values = snapshot.values.Get();
        const uint32_t n = std::min(state.parameterCount, values != nullptr ? snapshot.valueCount : 0u);
        for (uint32_t k = 0; k < n; ++k)
            state.blendTarget[k] += values[k] * weight;
    }
    std::copy(state.currentValues, state.currentValues + state.parameterCount, state.startValues);
    state.progress = 0.0f;
    state.blendMode = true;
    state.transitionTime = time;
}

void EvaluateMixerParameters(MixerTransitionState& state, const AudioMixerConstant& constant)
{
    const float t = state.progress;
    if (state.blendMode)
    {
        for (uint32_t i = 0; i < state.parameterCount; ++i)
        {
            const float start = state.startValues[i], target = state.blendTarget[i];
            // Blends are always linear; the snapshots' transition types are not used.
            state.currentValues[i] = start == target ? target : start + (target - start) * t;
        }
        return;
    }
    const SnapshotConstant* snapshots = constant.snapshots.Get();
    if (snapshots == nullptr || state.targetSnapshot < 0 || uint32_t(state.targetSnapshot) >= constant.snapshotCount)
        return;
    const SnapshotConstant& snapshot = snapshots[state.targetSnapshot];
    const float* values = snapshot.values.Get();
    const uint32_t n = std::min(state.parameterCount, values != nullptr ? snapshot.valueCount : 0u);
    for (uint32_t i = 0; i < n; ++i)
        state.currentValues[i] =
            InterpolateTransition(snapshot.defaultTransitionType, state.startValues[i], values[i], t);
    // Parameters with their own transition type are computed again from the start values, which
    // replaces the default result from the loop above.
    const uint32_t* types = snapshot.transitionTypes.Get();
    const uint32_t* indices = snapshot.transitionIndices.Get();
    for (uint32_t k = 0; types != nullptr && indices != nullptr && k < snapshot.transitionCount; ++k)
    {
        const uint32_t i = indices[k];
        if (i < n)
            state.currentValues[i] = InterpolateTransition(int(types[k]), state.startValues[i], values[i], t);
    }
}

namespace
{
bool IsSet(float value)
{
    return value != -std::numeric_limits<float>::infinity();
}
} // namespace

void ApplyExposedParameters(const AudioMixerConstant& constant, MixerTransitionState& state)
{
    const uint32_t* indices = constant.exposedParameterIndices.Get();
    const uint32_t n = std::min(state.exposedCount, indices != nullptr ? constant.exposedParameterCount : 0u);
    // Unset overrides leave the evaluated value in place.
    for (uint32_t j = 0; j < n; ++j)
        if (IsSet(state.exposedValues[j]) && indices[j] < state.parameterCount)
            state.currentValues[indices[j]] = state.exposedValues[j];
}

float GetExposedParameterValue(const MixerTransitionState& state, const AudioMixerConstant& constant, int exposedIndex)
{
    if (exposedIndex < 0 || uint32_t(exposedIndex) >= state.exposedCount)
        return -std::numeric_limits<float>::infinity();
    // A set override is returned even before an update has applied it; otherwise the current value
    // is read.
    if (IsSet(state.exposedValues[exposedIndex]))
        return state.exposedValues[exposedIndex];
    const uint32_t* indices = constant.exposedParameterIndices.Get();
    if (indices == nullptr || uint32_t(exposedIndex) >= constant.exposedParameterCount ||
        indices[exposedIndex] >= state.parameterCount)
        return -std::numeric_limits<float>::infinity();
    return state.currentValues[indices[exposedIndex]];
}

void ResetExposedValues(MixerTransitionState& state)
{
    // From the next evaluation on, the snapshots control these parameters again.
    std::fill(state.exposedValues, state.exposedValues + state.exposedCount, -std::numeric_limits<float>::infinity());
}
