#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Particles/Values/MinMaxCurve.h"
#include "Runtime/Particles/Values/MinMaxGradient.h"

// What every particle module shares: the "enabled" flag, stored first and
// followed by an alignment to 4 bytes in every transfer kind. A type-tree
// read of data without the flag keeps the current value.
struct ParticleSystemModule
{
    bool enabled = false;

    template <class TransferFunction> void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};

// Consistency helpers: each stores the clamped scalar back and rebuilds the
// curve's fast form. Lower bounds marked "double" compare the widened values.
void ClampCurveScalar(MinMaxCurve& curve, float lowest, float highest);
// Kept when above 0 (compared in double), else 0.
void KeepCurveScalarPositive(MinMaxCurve& curve);
// Negative becomes 0.
void ClampCurveScalarNonNegative(MinMaxCurve& curve);
void SetCurveScalar(MinMaxCurve& curve, float scalar);
// Constant mode with the given value.
void SetCurveConstant(MinMaxCurve& curve, float value);
// Curve mode with the line from (0, 0) to (1, 1) and the given scalar.
void SetCurveLine(MinMaxCurve& curve, float scalar);

inline float ClampFloat(float value, float lowest, float highest)
{
    return value < lowest ? lowest : (value > highest ? highest : value);
}
inline int ClampInt(int value, int lowest, int highest)
{
    return value < lowest ? lowest : (value > highest ? highest : value);
}
// range.x lowered to at most range.y - 0.001 (compared in double).
void LowerRangeStart(Vector2f& range);
// range.y raised to at least range.x + 0.001 (compared in double).
void RaiseRangeEnd(Vector2f& range);
