// Snapshot transitions and exposed parameters: the mixer's current
// parameter values move from start values towards one snapshot (with a
// curve per parameter) or a weighted blend of snapshots (linearly), and
// exposed values override single parameters until cleared.
#pragma once

#include <cstdint>

struct AudioMixerConstant;

// The transition part of a mixer's run time. The value arrays hold one
// float per parameter, the exposed values one per exposed parameter; the
// run time owns them.
struct MixerTransitionState
{
    uint32_t parameterCount = 0;
    float* startValues = nullptr;
    float* currentValues = nullptr;
    float* blendTarget = nullptr;
    uint32_t exposedCount = 0;
    float* exposedValues = nullptr; // negative infinity: not set
    float progress = 1.0f;          // 0..1
    float transitionTime = 0.0f;    // seconds
    bool blendMode = false;
    int targetSnapshot = 0;
};

// Transition types: 0 linear, 1 smoothstep, 2 quadratic, 3 square root,
// 4 a jump at the start, 5 a jump at the end; others give 0. a == b gives b.
float InterpolateTransition(int type, float a, float b, float t);

// Towards one snapshot. A second call for the snapshot that is already the
// target keeps the start values and progress; only the time changes.
void StartSnapshotTransition(MixerTransitionState& state, int index, float time);
// Towards the blend of the snapshots by their weights (negative weights
// count as 0; all-zero weights blend to 0).
void StartWeightedTransition(const AudioMixerConstant& constant, MixerTransitionState& state, const int* indices,
                             const float* weights, int count, float time);
// The current values at the state's progress.
void EvaluateMixerParameters(MixerTransitionState& state, const AudioMixerConstant& constant);
// Set exposed values override the parameters they control.
void ApplyExposedParameters(const AudioMixerConstant& constant, MixerTransitionState& state);
// The exposed value when set, else the current value of its parameter.
float GetExposedParameterValue(const MixerTransitionState& state, const AudioMixerConstant& constant, int exposedIndex);
void ResetExposedValues(MixerTransitionState& state);
