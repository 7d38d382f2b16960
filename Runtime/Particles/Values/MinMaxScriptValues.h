#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class MinMaxCurve;
class MinMaxGradient;

// The script-side particle curve value, read and written in place by the
// bindings. Its managed twin is ParticleSystem.MinMaxCurve; the field order is
// fixed and the cache checks the managed offsets against these.
struct ScriptMinMaxCurve
{
    int32_t mode;
    float curveMultiplier;
    ScriptingObjectPtr curveMin; // managed AnimationCurve or null
    ScriptingObjectPtr curveMax;
    float constantMin;
    float constantMax;
};

// The script-side particle colour value (ParticleSystem.MinMaxGradient).
struct ScriptMinMaxGradient
{
    int32_t mode;
    ScriptingObjectPtr gradientMin; // managed Gradient or null
    ScriptingObjectPtr gradientMax;
    ColorRGBA colorMin;
    ColorRGBA colorMax;
};

#if defined(__x86_64__) || defined(_M_X64)
static_assert(sizeof(ScriptMinMaxCurve) == 32 && offsetof(ScriptMinMaxCurve, curveMin) == 8 &&
                  offsetof(ScriptMinMaxCurve, curveMax) == 16 && offsetof(ScriptMinMaxCurve, constantMin) == 24,
              "ScriptMinMaxCurve mirrors the managed struct's 64-bit layout");
static_assert(sizeof(ScriptMinMaxGradient) == 56 && offsetof(ScriptMinMaxGradient, gradientMin) == 8 &&
                  offsetof(ScriptMinMaxGradient, colorMin) == 24 && offsetof(ScriptMinMaxGradient, colorMax) == 40,
              "ScriptMinMaxGradient mirrors the managed struct's 64-bit layout");
#endif

// Whether the managed struct class has the native mirror's size and field
// offsets (read from the runtime); bindings refuse values whose layout differs.
bool ScriptMinMaxCurveLayoutMatches(ScriptingClassPtr klass);
bool ScriptMinMaxGradientLayoutMatches(ScriptingClassPtr klass);
