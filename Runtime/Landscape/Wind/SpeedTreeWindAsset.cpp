/*
 * Gives the wind model its stored form and ties the asset that owns it to the wind manager. The
 * same Transfer templates serve reading, writing and the type tree, so the order of calls is the
 * order of the stored bytes and the strings passed are the stored field names. The calls nest from
 * the asset through the wind and its parameters to the branch levels and leaf groups, with
 * TransferCurve at the bottom. Separately, OnCreatedOrLoaded registers the wind, while
 * BeforeDestroy and the destructor take it off; all three skip this when there is no manager.
 */
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Landscape/Wind/WindManager.h"
#include "Runtime/Objects/CoreClassRegistration.h"

namespace
{
// The stored names of a curve: "<base>_0" to "<base>_9".
#define SORVI_WIND_CURVE_NAMES(base)                                                                                   \
    base "_0", base "_1", base "_2", base "_3", base "_4", base "_5", base "_6", base "_7", base "_8", base "_9"

// These names have no "m_af" prefix, unlike the tables below: row 3, entry 9 is "Oscillation3_9".
const char* const kOscillationNames[kWindOscillationCount][kWindCurveSize] = {
    {SORVI_WIND_CURVE_NAMES("Oscillation0")}, {SORVI_WIND_CURVE_NAMES("Oscillation1")},
    {SORVI_WIND_CURVE_NAMES("Oscillation2")}, {SORVI_WIND_CURVE_NAMES("Oscillation3")},
    {SORVI_WIND_CURVE_NAMES("Oscillation4")}, {SORVI_WIND_CURVE_NAMES("Oscillation5")},
    {SORVI_WIND_CURVE_NAMES("Oscillation6")}, {SORVI_WIND_CURVE_NAMES("Oscillation7")},
    {SORVI_WIND_CURVE_NAMES("Oscillation8")}, {SORVI_WIND_CURVE_NAMES("Oscillation9")},
};
// SORVI_WIND_CURVE_TABLE(Whip) declares kWhipNames with "m_afWhip_0" to "m_afWhip_9". Both branch
// levels share one set of tables and both leaf groups another; the enclosing field name tells them
// apart.
#define SORVI_WIND_CURVE_TABLE(Name) const char* const k##Name##Names[] = {SORVI_WIND_CURVE_NAMES("m_af" #Name)};
SORVI_WIND_CURVE_TABLE(GlobalDistance)
SORVI_WIND_CURVE_TABLE(GlobalDirectionAdherence)
SORVI_WIND_CURVE_TABLE(Distance)
SORVI_WIND_CURVE_TABLE(DirectionAdherence)
SORVI_WIND_CURVE_TABLE(Whip)
SORVI_WIND_CURVE_TABLE(RippleDistance)
SORVI_WIND_CURVE_TABLE(TumbleFlip)
SORVI_WIND_CURVE_TABLE(TumbleTwist)
SORVI_WIND_CURVE_TABLE(TumbleDirectionAdherence)
SORVI_WIND_CURVE_TABLE(TwitchThrow)
SORVI_WIND_CURVE_TABLE(FrondRippleDistance)
#undef SORVI_WIND_CURVE_TABLE
#undef SORVI_WIND_CURVE_NAMES

const char* const kOptionNames[kWindOptionCount] = {
#define SPEEDTREE_WIND_OPTION(Name) #Name,
#include "Runtime/Landscape/Wind/SpeedTreeWindOptions.def"
};

// Stores a curve as ten separate float fields, not as an array, so no element count is stored.
// Both curve and names must have kWindCurveSize entries.
template <class TransferFunction> void TransferCurve(TransferFunction& transfer, float* curve, const char* const* names)
{
    for (int i = 0; i < kWindCurveSize; ++i)
        transfer.Transfer(curve[i], names[i]);
}
} // namespace

// Follows the declaration order: three curves and three single values, 33 floats or 132 bytes.
// Moving a call changes the stored form, which must match the memory layout.
template <class TransferFunction> void SBranchWindLevel::Transfer(TransferFunction& transfer)
{
    TransferCurve(transfer, m_afDistance, kDistanceNames);
    TransferCurve(transfer, m_afDirectionAdherence, kDirectionAdherenceNames);
    TransferCurve(transfer, m_afWhip, kWhipNames);
    transfer.Transfer(m_fTurbulence, "m_fTurbulence");
    transfer.Transfer(m_fTwitch, "m_fTwitch");
    transfer.Transfer(m_fTwitchFreqScale, "m_fTwitchFreqScale");
}

// Five curves and six single values: 56 floats, 224 bytes, again in declaration order.
template <class TransferFunction> void SWindGroup::Transfer(TransferFunction& transfer)
{
    TransferCurve(transfer, m_afRippleDistance, kRippleDistanceNames);
    TransferCurve(transfer, m_afTumbleFlip, kTumbleFlipNames);
    TransferCurve(transfer, m_afTumbleTwist, kTumbleTwistNames);
    TransferCurve(transfer, m_afTumbleDirectionAdherence, kTumbleDirectionAdherenceNames);
    TransferCurve(transfer, m_afTwitchThrow, kTwitchThrowNames);
    transfer.Transfer(m_fTwitchSharpness, "m_fTwitchSharpness");
    transfer.Transfer(m_fRollMaxScale, "m_fRollMaxScale");
    transfer.Transfer(m_fRollMinScale, "m_fRollMinScale");
    transfer.Transfer(m_fRollSpeed, "m_fRollSpeed");
    transfer.Transfer(m_fRollSeparation, "m_fRollSeparation");
    transfer.Transfer(m_fLeewardScalar, "m_fLeewardScalar");
}

// The float count runs 126 before the branch levels, 192 after them, 304 after the leaf groups and
// 333 at the end.
template <class TransferFunction> void SParams::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_fStrengthResponse, "m_fStrengthResponse");
    transfer.Transfer(m_fDirectionResponse, "m_fDirectionResponse");
    transfer.Transfer(m_fAnchorOffset, "m_fAnchorOffset");
    transfer.Transfer(m_fAnchorDistanceScale, "m_fAnchorDistanceScale");
    // Rows are stored whole, one after another: row r, entry i is float 4 + 10 * r + i of the
    // parameters, so "Oscillation3_9" is float 43.
    for (int row = 0; row < kWindOscillationCount; ++row)
        TransferCurve(transfer, m_afOscillation[row], kOscillationNames[row]);
    transfer.Transfer(m_fGlobalHeight, "m_fGlobalHeight");
    transfer.Transfer(m_fGlobalHeightExponent, "m_fGlobalHeightExponent");
    TransferCurve(transfer, m_afGlobalDistance, kGlobalDistanceNames);
    TransferCurve(transfer, m_afGlobalDirectionAdherence, kGlobalDirectionAdherenceNames);
    transfer.Transfer(m_BranchLevel1, "BranchLevel1");
    transfer.Transfer(m_BranchLevel2, "BranchLevel2");
    transfer.Transfer(m_LeafGroup1, "LeafGroup1");
    transfer.Transfer(m_LeafGroup2, "LeafGroup2");
    TransferCurve(transfer, m_afFrondRippleDistance, kFrondRippleDistanceNames);
    transfer.Transfer(m_fFrondRippleTile, "m_fFrondRippleTile");
    transfer.Transfer(m_fFrondRippleLightingScalar, "m_fFrondRippleLightingScalar");
    // Nothing reads the values from here on, but they hold their place in the stored bytes:
    // without one of these calls a plain binary read would take all later fields from the wrong
    // position.
    transfer.Transfer(m_fRollingNoiseSize, "m_fRollingNoiseSize");
    transfer.Transfer(m_fRollingNoiseTwist, "m_fRollingNoiseTwist");
    transfer.Transfer(m_fRollingNoiseTurbulence, "m_fRollingNoiseTurbulence");
    transfer.Transfer(m_fRollingNoisePeriod, "m_fRollingNoisePeriod");
    transfer.Transfer(m_fRollingNoiseSpeed, "m_fRollingNoiseSpeed");
    transfer.Transfer(m_fRollingBranchFieldMin, "m_fRollingBranchFieldMin");
    transfer.Transfer(m_fRollingBranchLightingAdjust, "m_fRollingBranchLightingAdjust");
    transfer.Transfer(m_fRollingBranchVerticalOffset, "m_fRollingBranchVerticalOffset");
    transfer.Transfer(m_fRollingLeafRippleMin, "m_fRollingLeafRippleMin");
    transfer.Transfer(m_fRollingLeafTumbleMin, "m_fRollingLeafTumbleMin");
    transfer.Transfer(m_fGustFrequency, "m_fGustFrequency");
    transfer.Transfer(m_fGustStrengthMin, "m_fGustStrengthMin");
    transfer.Transfer(m_fGustStrengthMax, "m_fGustStrengthMax");
    transfer.Transfer(m_fGustDurationMin, "m_fGustDurationMin");
    transfer.Transfer(m_fGustDurationMax, "m_fGustDurationMax");
    transfer.Transfer(m_fGustRiseScalar, "m_fGustRiseScalar");
    transfer.Transfer(m_fGustFallScalar, "m_fGustFallScalar");
}

// Touches the serialized part only, so reading into a live wind leaves its smoothing state, phases
// and shader vectors as they were. The sizes add up to 333 + 3 + 1 floats, 1348 bytes, plus 28
// option bytes.
template <class TransferFunction> void SpeedTreeWind::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_sParams, "m_sParams");
    transfer.Transfer(m_afBranchWindAnchor[0], "BranchWindAnchor0");
    transfer.Transfer(m_afBranchWindAnchor[1], "BranchWindAnchor1");
    transfer.Transfer(m_afBranchWindAnchor[2], "BranchWindAnchor2");
    transfer.Transfer(m_fMaxBranchLevel1Length, "m_fMaxBranchLevel1Length");
    // The option enum and kOptionNames expand the same .def file, so index i has the matching name
    // in both.
    for (int i = 0; i < kWindOptionCount; ++i)
        transfer.Transfer(m_abOptions[i], kOptionNames[i]);
}

template <class TransferFunction> void SpeedTreeWindAsset::Transfer(TransferFunction& transfer)
{
    // The base part goes first, so the asset's name precedes the wind in the stored bytes.
    Super::Transfer(transfer);
    transfer.Transfer(m_Wind, "m_Wind");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SpeedTreeWindAsset)

// The model alone, for readers of a wind outside its asset.
template void SpeedTreeWind::Transfer(BinaryReadTransfer&);
// The template body is in this .cpp, so a transfer type used on a bare wind from another source
// file needs its own instantiation here.
template void SpeedTreeWind::Transfer(SwappedBinaryReadTransfer&);
template void SpeedTreeWind::Transfer(BinaryWriteTransfer&);
template void SpeedTreeWind::Transfer(TypeTreeBuildTransfer&);
template void SpeedTreeWind::Transfer(TypeTreeReadTransfer&);

SpeedTreeWindAsset::~SpeedTreeWindAsset()
{
    // An asset torn down without its destroy hook must not stay listed.
    if (WindManager* manager = GetWindManager())
        manager->UnregisterWind(m_Wind);
}

// Registers on each call, whatever the awake mode, with no check of its own for an earlier
// registration.
void SpeedTreeWindAsset::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (WindManager* manager = GetWindManager())
        manager->RegisterWind(m_Wind);
}

// Unregisters before the base class tears down, the reverse of the order in OnCreatedOrLoaded.
void SpeedTreeWindAsset::BeforeDestroy()
{
    if (WindManager* manager = GetWindManager())
        manager->UnregisterWind(m_Wind);
    Super::BeforeDestroy();
}

void SpeedTreeWindAsset::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SpeedTreeWindAsset>(registry, {228, "SpeedTreeWindAsset"});
}
