#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

// The wind model of a tree asset: its tuning values (serialized, laid out
// exactly as stored: 333 floats, the branch anchor, the first branch level's
// length and 28 option bytes, 1376 bytes without padding), and the state that
// Advance moves each frame with the 15 shader vectors it fills.

// A curve over wind strength: entry i belongs to strength i / 9.
constexpr int kWindCurveSize = 10;
constexpr int kWindOscillationCount = 10;
constexpr int kWindShaderVectorCount = 15;

struct SBranchWindLevel
{
    float m_afDistance[kWindCurveSize] = {};
    float m_afDirectionAdherence[kWindCurveSize] = {};
    float m_afWhip[kWindCurveSize] = {};
    float m_fTurbulence = 0.3f;
    float m_fTwitch = 0.75f;
    float m_fTwitchFreqScale = 0.3f;

    static const char* GetTypeString() { return "SBranchWindLevel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SWindGroup
{
    float m_afRippleDistance[kWindCurveSize] = {};
    float m_afTumbleFlip[kWindCurveSize] = {};
    float m_afTumbleTwist[kWindCurveSize] = {};
    float m_afTumbleDirectionAdherence[kWindCurveSize] = {};
    float m_afTwitchThrow[kWindCurveSize] = {};
    float m_fTwitchSharpness = 20.0f;
    float m_fRollMaxScale = 1.0f;
    float m_fRollMinScale = 1.0f;
    float m_fRollSpeed = 0.3f;
    float m_fRollSeparation = 0.005f;
    float m_fLeewardScalar = 1.0f;

    static const char* GetTypeString() { return "SWindGroup"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SParams
{
    float m_fStrengthResponse = 5.0f;
    float m_fDirectionResponse = 2.5f;
    float m_fAnchorOffset = 0.0f;
    float m_fAnchorDistanceScale = 1.0f;
    float m_afOscillation[kWindOscillationCount][kWindCurveSize] = {};
    float m_fGlobalHeight = 50.0f;
    float m_fGlobalHeightExponent = 2.0f;
    float m_afGlobalDistance[kWindCurveSize] = {};
    float m_afGlobalDirectionAdherence[kWindCurveSize] = {};
    SBranchWindLevel m_BranchLevel1;
    SBranchWindLevel m_BranchLevel2;
    SWindGroup m_LeafGroup1;
    SWindGroup m_LeafGroup2;
    float m_afFrondRippleDistance[kWindCurveSize] = {};
    float m_fFrondRippleTile = 10.0f;
    float m_fFrondRippleLightingScalar = 1.0f;
    // Rolling and gust values: kept and written back, never read.
    float m_fRollingNoiseSize = 0.005f;
    float m_fRollingNoiseTwist = 9.0f;
    float m_fRollingNoiseTurbulence = 32.0f;
    float m_fRollingNoisePeriod = 0.4f;
    float m_fRollingNoiseSpeed = 0.05f;
    float m_fRollingBranchFieldMin = 0.5f;
    float m_fRollingBranchLightingAdjust = 0.5f;
    float m_fRollingBranchVerticalOffset = -0.5f;
    float m_fRollingLeafRippleMin = 0.5f;
    float m_fRollingLeafTumbleMin = 0.5f;
    float m_fGustFrequency = 0.0f;
    float m_fGustStrengthMin = 0.5f;
    float m_fGustStrengthMax = 1.0f;
    float m_fGustDurationMin = 1.0f;
    float m_fGustDurationMax = 4.0f;
    float m_fGustRiseScalar = 1.0f;
    float m_fGustFallScalar = 1.0f;

    static const char* GetTypeString() { return "SParams"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The option flags, in stored order; only the two directional branch options
// change what the player computes.
enum SpeedTreeWindOption
{
#define SPEEDTREE_WIND_OPTION(Name) kWindOption_##Name,
#include "Runtime/Landscape/Wind/SpeedTreeWindOptions.def"
    kWindOptionCount
};

// The shader vectors, in block order.
enum SpeedTreeWindVector
{
#define SPEEDTREE_WIND_VECTOR(Name) kWindVector##Name,
#include "Runtime/Landscape/Wind/SpeedTreeWindVectors.def"
};
// The shader property name of vector i ("_ST_WindVector" ...).
const char* GetSpeedTreeWindVectorName(int vector);

// The ten components a renderer's own phases replace, as float offsets into
// the shader-vector block, for oscillation rows 0 to 9.
extern const int kWindPhaseComponents[kWindOscillationCount];

class SpeedTreeWind
{
public:
    // Serialized part.
    SParams m_sParams;
    float m_afBranchWindAnchor[3] = {0.0f, 0.0f, 0.0f};
    float m_fMaxBranchLevel1Length = 0.0f;
    bool m_abOptions[kWindOptionCount] = {};

    static const char* GetTypeString() { return "SpeedTreeWind"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Sets the targets (direction x, y, z, strength) and starts the smoothed
    // changes from the current values; the current values do not move yet.
    void SetDirectionAndStrength(const Vector4f& value);
    // Moves the current values to time t and fills the shader vectors; with
    // enabled false it writes the calm vectors and leaves the phases.
    void Advance(bool enabled, double t);

    // Copies the parameters, anchor, length and options, leaving the state.
    void CopySerializedPart(const SpeedTreeWind& other);

    const float* GetShaderVectors() const { return m_afShaderVectors; }
    Vector4f GetShaderVector(int vector) const;
    const float* GetOscillationDeltas() const { return m_afOscillationDeltas; }
    const float* GetOscillationPhases() const { return m_afOscillationPhases; }
    const Vector3f& GetCurrentDirection() const { return m_CurrentDirection; }
    const Vector3f& GetTargetDirection() const { return m_TargetDirection; }
    float GetCurrentStrength() const { return m_fCurrentStrength; }
    float GetTargetStrength() const { return m_fTargetStrength; }
    double GetLastTime() const { return m_dLastTime; }
    void SetLastTime(double t) { m_dLastTime = t; }
    // Both changes have arrived.
    bool IsSettled() const
    {
        return m_CurrentDirection == m_TargetDirection && m_fCurrentStrength == m_fTargetStrength;
    }

    // The value of a curve at effective strength F in [0, 1].
    static float CurveAt(const float* curve, float strength);

    void WriteCalmVectors();
    void WriteVectors(float strength);

    // Runtime part (public so the whole model keeps one standard layout).
    float m_fCurrentStrength = 0.0f;
    Vector3f m_CurrentDirection = Vector3f(1.0f, 0.0f, 0.0f);
    double m_dLastTime = -1.0;
    float m_fTargetStrength = 0.0f;
    double m_dStrengthStartTime = 0.0;
    double m_dStrengthEndTime = 0.0;
    float m_fStrengthAtStart = 0.0f;
    Vector3f m_TargetDirection = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f m_MiddleDirection = Vector3f(1.0f, 0.0f, 0.0f);
    double m_dDirectionStartTime = 0.0;
    double m_dDirectionEndTime = 0.0;
    Vector3f m_DirectionAtStart = Vector3f(1.0f, 0.0f, 0.0f);
    float m_afOscillationDeltas[kWindOscillationCount] = {};
    float m_afOscillationPhases[kWindOscillationCount] = {};
    float m_afShaderVectors[kWindShaderVectorCount * 4] = {};
};

static_assert(sizeof(SBranchWindLevel) == 33 * 4, "a branch level is 33 floats");
static_assert(sizeof(SWindGroup) == 56 * 4, "a leaf group is 56 floats");
static_assert(sizeof(SParams) == 333 * 4, "the parameters are 333 floats");
static_assert(offsetof(SpeedTreeWind, m_abOptions) == 337 * 4, "the options follow the last float");
static_assert(offsetof(SpeedTreeWind, m_abOptions) + kWindOptionCount == 1376, "the stored part is 1376 bytes");
