/*
 * Defines the shared numeric constants that the header declares, and hands out five callback lists
 * by enum value. The header's extern declarations give the const objects external linkage; without
 * that include they would be private to this unit. Most values are literals or results of the
 * constexpr helpers, while a few go through std::sqrt, where the order of rounding decides the
 * last bit. The constants are read-only, but the callback lists are mutable state shared by their
 * callers.
 */
#include "Runtime/Foundation/StaticInit/GlobalConstants.h"

#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/Math/FloatConversion.h"

namespace GlobalConstants
{
namespace
{
float Negated(float value)
{
    return -value;
}

// sqrt of the largest finite float in double, rounded to float, widened and
// halved in double, rounded to float again.
float LargestHalfExtent()
{
    // FLT_MAX is 2^128 * (1 - 2^-24), so its root lies just below the midpoint of two neighbouring
    // floats and rounds down to 2^64 - 2^40. Halving is exact and gives bits 0x5EFFFFFF.
    const float root = static_cast<float>(std::sqrt(static_cast<double>(FLT_MAX)));
    return static_cast<float>(static_cast<double>(root) * 0.5);
}

float InverseSqrt2()
{
    // The root is rounded to float before the division in double. The unit test compares with this
    // same expression for equality, so the order of roundings matters.
    return static_cast<float>(1.0 / static_cast<double>(std::sqrt(2.0f)));
}

constexpr Colour Bytes(float r, float g, float b, float a)
{
    // Maps 0..255 to 0..1: 34 becomes 0.13333334 and 255 exactly 1.
    return Colour{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

constexpr Float4 Splat(float v)
{
    return Float4{v, v, v, v};
}

// Must stay above kParticleUnitDirections: objects of one unit are initialised in order of
// definition, and a table placed earlier could read zero here.
const float kH = InverseSqrt2();
} // namespace

const float kPositiveInfinity[2] = {kInfinity, kInfinity};
const Float2 kPositiveInfinity2 = {kInfinity, kInfinity};
const Float3 kPositiveInfinity3 = {kInfinity, kInfinity, kInfinity};
const float kAudioNegativeInfinity[2] = {Negated(kInfinity), Negated(kInfinity)};
const Float3 kProjectionZero3 = {0.0f, 0.0f, 0.0f};
const Float3 kProjectionHalf3 = {0.5f, 0.5f, 0.5f};
const Float4 kPhysicsTolerance = Splat(0.00001f);
const float kPhysicsLargestHalfExtent = LargestHalfExtent();
const Float4 kPhysics2DTolerance = Splat(0.00001f);
const Colour kGIDebugColours[2] = {Bytes(125, 176, 250, 95), Bytes(242, 184, 68, 255)};
const Colour kGIDebugWhite = {1.0f, 1.0f, 1.0f, 1.0f};
const Colour kDarkBackgroundColour = Bytes(34, 44, 54, 255);
const Int4 kParticleByteMask = {0xFF, 0xFF, 0xFF, 0xFF};
// Four axis directions in opposite pairs, then the four diagonals. A diagonal has length 1 to
// within rounding, since 2 * kH * kH is about 1.
const Float2 kParticleUnitDirections[8] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f},
                                           {kH, kH},     {-kH, kH},     {kH, -kH},    {-kH, -kH}};

#define SORVI_DEVICE_RECORDS_8                                                                                         \
    {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0},                                \
    {                                                                                                                  \
        -1, 0, 0                                                                                                       \
    }
// Seven groups of 8 plus 6 single records make 62. Too many would not compile, but too few would
// leave zeroed records at the end instead of -1.
#define SORVI_DEVICE_RECORDS_62                                                                                        \
    SORVI_DEVICE_RECORDS_8, SORVI_DEVICE_RECORDS_8, SORVI_DEVICE_RECORDS_8, SORVI_DEVICE_RECORDS_8,                    \
        SORVI_DEVICE_RECORDS_8, SORVI_DEVICE_RECORDS_8, SORVI_DEVICE_RECORDS_8, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0},    \
        {-1, 0, 0}, {-1, 0, 0},                                                                                        \
    {                                                                                                                  \
        -1, 0, 0                                                                                                       \
    }
const DeviceTableRecord kD3D9DeviceTable[kDeviceTableRecordCount] = {SORVI_DEVICE_RECORDS_62};
const DeviceTableRecord kD3D11DeviceTable[kDeviceTableRecordCount] = {SORVI_DEVICE_RECORDS_62};
const DeviceTableRecord kD3D12DeviceTable[kDeviceTableRecordCount] = {SORVI_DEVICE_RECORDS_62};
#undef SORVI_DEVICE_RECORDS_62
#undef SORVI_DEVICE_RECORDS_8

// The double divisor makes the division run in double, so the quotient is rounded to float once.
const float kGLCacheAgeingFactor = static_cast<float>(50.0f / 300000.0);

const Float4 kQuaternionSignTable[kQuaternionSignTableSize] = {
    {1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1},  {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
    {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1},  {1, -1, 1, 1}, {1, 1, 1, -1},
};

const Float4 kOcclusionFour = Splat(4.0f);
const Float4 kOcclusionOneOver32 = Splat(1.0f / 32.0f);
const Float4 kOcclusionMinus31Point5 = Splat(-31.5f);
const Float4 kOcclusionSixteen = Splat(16.0f);
const Float4 kOcclusionMinusHalf = Splat(-0.5f);
const Float4 kOcclusionEpsilon = Splat(1.1920929e-07f);
const Float4 kOcclusionLaneIndices = {0.0f, 1.0f, 2.0f, 3.0f};
const Float4 kOcclusionOneOver65535 = Splat(1.0f / 65535.0f);
// As a 32-bit integer -1 has every bit set, so a bitwise AND keeps that lane and a 0 clears it:
// {5, 6, 7, 8} under kOcclusionMaskXZ gives {5, 0, 7, 0}.
const Int4 kOcclusionMaskX = {-1, 0, 0, 0};
const Int4 kOcclusionMaskY = {0, -1, 0, 0};
const Int4 kOcclusionMaskXY = {-1, -1, 0, 0};
const Int4 kOcclusionMaskZ = {0, 0, -1, 0};
const Int4 kOcclusionMaskXZ = {-1, 0, -1, 0};
const Int4 kOcclusionMaskYZ = {0, -1, -1, 0};
} // namespace GlobalConstants

namespace
{
// Zero-initialised: every entry cleared, count 0.
GlobalCallbackList<> s_StandaloneLists[kStandaloneCallbackListCount];
} // namespace

GlobalCallbackList<>& GetStandaloneCallbackList(StandaloneCallbackList which)
{
    // The enum value is the array index, so it must be below kStandaloneCallbackListCount, which
    // is itself one past the last list.
    return s_StandaloneLists[which];
}
