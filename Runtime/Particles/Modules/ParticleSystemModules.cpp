/*
 * Gives the particle modules their default values, pulls their fields back into valid ranges and
 * restarts their random streams from one seed. The constructors here end in Reset, so a newly made
 * module and a reset one share the same defaults. Curve scalars are written through
 * SetCurveScalar, because the curve's fast form has to be rebuilt after each change. The
 * CheckConsistency methods repair fields in place, and their order matters where one field bounds
 * another. The block's Reset and ResetSeeds are generated from the module rows, while LightsModule
 * also owns linked lights and a counted data reference that it must release.
 */
#include "Runtime/Particles/Modules/ParticleSystemModules.h"

#include <cmath>
#include <initializer_list>

#include "Runtime/Rendering/Lighting/SharedLightData.h"

namespace
{
constexpr float kLargeValue = 100000.0f;
// Scalar that both rotation modules give to `curve` on Reset, while their x and y curves start at
// 0.
constexpr float kQuarterTurn = 0.7853982f;

void ResetCurves(std::initializer_list<MinMaxCurve*> curves, float scalar)
{
    // The list holds pointers, so the members themselves change. Only the scalar is set; a caller
    // that needs a certain curve mode must set it separately.
    for (MinMaxCurve* curve : curves)
        SetCurveScalar(*curve, scalar);
}
} // namespace

void ClampCurveScalar(MinMaxCurve& curve, float lowest, float highest)
{
    SetCurveScalar(curve, ClampFloat(curve.scalar, lowest, highest));
}

void KeepCurveScalarPositive(MinMaxCurve& curve)
{
    // The test is written as "above 0", so a NaN scalar fails it and becomes 0 too.
    SetCurveScalar(curve, double(curve.scalar) > 0.0 ? curve.scalar : 0.0f);
}

void ClampCurveScalarNonNegative(MinMaxCurve& curve)
{
    SetCurveScalar(curve, curve.scalar < 0.0f ? 0.0f : curve.scalar);
}

void SetCurveScalar(MinMaxCurve& curve, float scalar)
{
    curve.scalar = scalar;
    // Must follow the store, or the fast form would still be built from the previous scalar.
    curve.BuildFastForm();
}

void SetCurveConstant(MinMaxCurve& curve, float value)
{
    // The mode is set before SetCurveScalar so that the rebuild at its end sees the curve in its
    // final state.
    curve.minMaxState = MinMaxCurve::kCurveModeConstant;
    SetCurveScalar(curve, value);
}

void SetCurveLine(MinMaxCurve& curve, float scalar)
{
    curve.minMaxState = MinMaxCurve::kCurveModeCurve;
    SetLinearDefaultCurve(curve.maxCurve, curve.maxForm);
    SetCurveScalar(curve, scalar);
}

void LowerRangeStart(Vector2f& range)
{
    // Only range.x moves. With range (1, 1) the limit is about 0.999, so x becomes 0.999; with (0,
    // 1) nothing changes.
    const double highest = double(range.y) - double(0.001f);
    if (double(range.x) > highest)
        range.x = float(highest);
}

void RaiseRangeEnd(Vector2f& range)
{
    // Mirror of LowerRangeStart that moves range.y instead: (1, 1) becomes about (1, 1.001).
    const double lowest = double(range.x) + double(0.001f);
    if (double(range.y) < lowest)
        range.y = float(lowest);
}

// ---- InitialModule

InitialModule::InitialModule()
{
    Reset();
}

void InitialModule::Reset()
{
    enabled = true;
    ResetCurves({&startLifetime, &startSpeed}, 5.0f);
    ResetCurves({&startSize, &startSizeY, &startSizeZ}, 1.0f);
    ResetCurves({&startRotationX, &startRotationY, &startRotation, &gravityModifier}, 0.0f);
    startColor.minMaxState = MinMaxGradient::kGradientModeColor;
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    inheritVelocity = 0.0f;
    ResetStartOverrides();
}

void InitialModule::ResetStartOverrides()
{
    // Neutral values: a tint with all bits set, a scale of 1 and zero offsets. They have their own
    // method so that they can be restored without losing the module's settings.
    startTint = 0xFFFFFFFFu;
    startSizeScale = Vector3f(1.0f, 1.0f, 1.0f);
    startRotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    startAxisOfRotation = Vector3f(0.0f, 0.0f, 0.0f);
}

void InitialModule::CheckConsistency()
{
    // The lower bound is 0.05 rather than 0, so a lifetime of 0 or less becomes 0.05 and stays
    // usable as a divisor. The upper bound is kLargeValue.
    SetCurveScalar(startLifetime, double(startLifetime.scalar) < double(0.05f)
                                      ? 0.05f
                                      : (startLifetime.scalar > kLargeValue ? kLargeValue : startLifetime.scalar));
    ClampCurveScalar(startSpeed, -kLargeValue, kLargeValue);
    for (MinMaxCurve* size : {&startSize, &startSizeY, &startSizeZ})
        ClampCurveScalar(*size, 0.0f, kLargeValue);
    ClampCurveScalar(gravityModifier, -kLargeValue, kLargeValue);
    if (!(maxNumParticles > 0))
        maxNumParticles = 0;
    randomizeRotationDirection = ClampFloat(randomizeRotationDirection, 0.0f, 1.0f);
}

// ---- ShapeModule

ShapeModule::ShapeModule()
{
    Reset();
}

void ShapeModule::Reset()
{
    enabled = true;
    type = 4;
    radius = 1.0f;
    angle = 25.0f;
    length = 5.0f;
    boxX = boxY = boxZ = 1.0f;
    arc = 360.0f;
    placementMode = 0;
    m_Mesh = PPtr<Mesh>();
    m_MeshRenderer = PPtr<MeshRenderer>();
    m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>();
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_MeshScale = 1.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    alignToDirection = false;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
}

void ShapeModule::CheckConsistency()
{
    type = ClampInt(type, 0, 16);
    placementMode = ClampInt(placementMode, 0, 2);
    angle = ClampFloat(angle, 0.0f, 90.0f);
    // Written as a negated comparison so that NaN also ends up as 0.01, not just small or negative
    // radii.
    if (!(radius > 0.01f))
        radius = 0.01f;
    // These extents have a lower bound only; large values pass unchanged.
    for (float* extent : {&length, &boxX, &boxY, &boxZ})
        if (*extent < 0.0f)
            *extent = 0.0f;
    arc = ClampFloat(arc, 0.0f, 360.0f);
    randomDirectionAmount = ClampFloat(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = ClampFloat(sphericalDirectionAmount, 0.0f, 1.0f);
}

// ---- EmissionModule

EmissionModule::EmissionModule()
{
    Reset();
}

void EmissionModule::Reset()
{
    enabled = true;
    SetCurveScalar(rateOverTime, 10.0f);
    SetCurveScalar(rateOverDistance, 0.0f);
    m_BurstCount = 0;
    // Fills every slot, not just those below m_BurstCount, so that raising the count later exposes
    // known values.
    for (int i = 0; i < kMaxNumBursts; ++i)
    {
        cnt[i] = 30;
        cntmax[i] = 30;
        time[i] = 0.0f;
    }
}

void EmissionModule::CheckConsistency()
{
    KeepCurveScalarPositive(rateOverTime);
    KeepCurveScalarPositive(rateOverDistance);
    // The stored count goes through its setter first, because the loop below uses m_BurstCount as
    // its bound when indexing the three burst arrays.
    SetBurstCount(m_BurstCount);
    for (int i = 0; i < m_BurstCount; ++i)
    {
        if (!(time[i] > 0.0f))
            time[i] = 0.0f;
        if (cnt[i] < 0)
            cnt[i] = 0;
        // Must come after cnt has been raised to 0. With cnt -5 and cntmax -2, cnt becomes 0 and
        // then cntmax becomes 0; in the other order cntmax would stay at -2, below cnt.
        if (cntmax[i] < cnt[i])
            cntmax[i] = cnt[i];
    }
}

// ---- The lifetime modules

SizeModule::SizeModule()
{
    Reset();
}

void SizeModule::Reset()
{
    enabled = false;
    // Sets the mode and scalar of all three axes, even though separateAxes starts off, so y and z
    // are ready when it is switched on.
    for (MinMaxCurve* axis : {&curve, &y, &z})
    {
        axis->minMaxState = MinMaxCurve::kCurveModeCurve;
        SetCurveScalar(*axis, 1.0f);
    }
    separateAxes = false;
}

RotationModule::RotationModule()
{
    Reset();
}

void RotationModule::Reset()
{
    enabled = false;
    ResetCurves({&x, &y}, 0.0f);
    SetCurveScalar(curve, kQuarterTurn);
    separateAxes = false;
}

ColorModule::ColorModule()
{
    Reset();
}

void ColorModule::Reset()
{
    enabled = false;
    gradient.minMaxState = MinMaxGradient::kGradientModeGradient;
}

UVModule::UVModule()
{
    Reset();
}

void UVModule::Reset()
{
    enabled = false;
    // The scalar stays just below 1, the same upper limit that CheckConsistency applies to both
    // frame curves.
    SetCurveLine(frameOverTime, 0.9999f);
    SetCurveScalar(startFrame, 0.0f);
    tilesX = tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    flipU = flipV = 0.0f;
    randomRow = true;
}

void UVModule::CheckConsistency()
{
    animationType = ClampInt(animationType, 0, 1);
    tilesX = tilesX < 1 ? 1 : tilesX;
    tilesY = tilesY < 1 ? 1 : tilesY;
    // Truncated in float: a stored value may lie outside the int range.
    cycles = std::trunc(cycles);
    // After truncation 2.7 is 2 and stays, while 0.9 is 0 and becomes 1. The negated test also
    // turns NaN into 1.
    if (!(cycles >= 1.0f))
        cycles = 1.0f;
    // Relies on tilesY having been raised to at least 1 above. With tilesY still 0 the upper bound
    // would be -1, and a rowIndex of 0 would come out as -1.
    rowIndex = ClampInt(rowIndex, 0, tilesY - 1);
    for (MinMaxCurve* frame : {&frameOverTime, &startFrame})
    {
        // Negative values are lifted first, then the top is cut: -0.5 becomes 0 and 1 becomes
        // 0.9999.
        const float value = frame->scalar < 0.0f ? 0.0f : frame->scalar;
        SetCurveScalar(*frame, double(value) > double(0.9999f) ? 0.9999f : value);
    }
    flipU = ClampFloat(flipU, 0.0f, 1.0f);
    flipV = ClampFloat(flipV, 0.0f, 1.0f);
}

VelocityModule::VelocityModule()
{
    Reset();
}

void VelocityModule::Reset()
{
    enabled = false;
    ResetCurves({&x, &y, &z}, 0.0f);
    inWorldSpace = false;
}

// ---- The velocity modules

InheritVelocityModule::InheritVelocityModule()
{
    Reset();
}

void InheritVelocityModule::Reset()
{
    enabled = false;
    m_Mode = kInheritModeInitial;
    SetCurveScalar(m_Curve, 0.0f);
}

void InheritVelocityModule::CheckConsistency()
{
    ClampCurveScalar(m_Curve, -kLargeValue, kLargeValue);
}

ForceModule::ForceModule()
{
    // Seeding happens here and not in Reset, so the stream has a defined state from the start and
    // a later Reset leaves its position alone. ResetSeeds restarts it from the system's seed.
    const uint32_t zeros[4] = {0, 0, 0, 0};
    random.Seed(zeros);
    Reset();
}

void ForceModule::Reset()
{
    enabled = false;
    ResetCurves({&x, &y, &z}, 0.0f);
    inWorldSpace = false;
    randomizePerFrame = false;
}

ExternalForcesModule::ExternalForcesModule()
{
    Reset();
}

void ExternalForcesModule::Reset()
{
    enabled = false;
    multiplier = 1.0f;
}

ClampVelocityModule::ClampVelocityModule()
{
    Reset();
}

void ClampVelocityModule::Reset()
{
    enabled = false;
    separateAxis = false;
    inWorldSpace = false;
    dampen = 1.0f;
}

void ClampVelocityModule::CheckConsistency()
{
    dampen = ClampFloat(dampen, 0.0f, 1.0f);
    // The per-axis limits and the single magnitude limit are all repaired, whichever of them
    // separateAxis selects. Negative and NaN limits become 0.
    for (MinMaxCurve* limit : {&x, &y, &z, &magnitude})
        KeepCurveScalarPositive(*limit);
}

NoiseModule::NoiseModule()
{
    Reset();
}

void NoiseModule::Reset()
{
    enabled = false;
    ResetCurves({&strength, &strengthY, &strengthZ}, 1.0f);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    SetCurveScalar(scrollSpeed, 0.0f);
    // Each remap curve becomes the straight line from (0, -1) to (1, 1), so an input of 0.5 maps
    // to 0.
    for (MinMaxCurve* curve : {&remap, &remapY, &remapZ})
    {
        Keyframe keys[2];
        keys[0].time = 0.0f;
        keys[0].value = -1.0f;
        keys[1].time = 1.0f;
        keys[1].value = 1.0f;
        // A slope of 2 is the rise of 2 over a time of 1, which keeps the segment between the two
        // keys straight.
        for (Keyframe& key : keys)
            key.inSlope = key.outSlope = 2.0f;
        curve->maxCurve.AssignKeys(keys, keys + 2);
        // The keys have just been replaced, so anything cached from the old ones must be dropped
        // before SetCurveScalar rebuilds the fast form.
        curve->maxCurve.InvalidateCache();
        curve->minMaxState = MinMaxCurve::kCurveModeCurve;
        SetCurveScalar(*curve, 1.0f);
    }
    remapEnabled = false;
    scrollOffset = 0.0f;
}

void NoiseModule::CheckConsistency()
{
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ, &scrollSpeed, &remap, &remapY, &remapZ})
        ClampCurveScalar(*curve, -kLargeValue, kLargeValue);
    // The lower bound is above 0, so a frequency of 0 becomes 0.0001.
    frequency = ClampFloat(frequency, 0.0001f, kLargeValue);
    octaves = ClampInt(octaves, 1, 4);
    octaveMultiplier = ClampFloat(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampFloat(octaveScale, 1.0f, 4.0f);
    quality = ClampInt(quality, 0, 2);
}

// ---- The by-speed modules

SizeBySpeedModule::SizeBySpeedModule()
{
    Reset();
}

void SizeBySpeedModule::Reset()
{
    enabled = false;
    for (MinMaxCurve* axis : {&curve, &y, &z})
    {
        axis->minMaxState = MinMaxCurve::kCurveModeCurve;
        SetCurveScalar(*axis, 1.0f);
    }
    separateAxes = false;
    // The start lies below the end, so the range has a nonzero width of 1.
    range = Vector2f(0.0f, 1.0f);
}

RotationBySpeedModule::RotationBySpeedModule()
{
    Reset();
}

void RotationBySpeedModule::Reset()
{
    enabled = false;
    ResetCurves({&x, &y}, 0.0f);
    SetCurveScalar(curve, kQuarterTurn);
    separateAxes = false;
    range = Vector2f(0.0f, 1.0f);
}

ColorBySpeedModule::ColorBySpeedModule()
{
    Reset();
}

void ColorBySpeedModule::Reset()
{
    enabled = false;
    gradient.minMaxState = MinMaxGradient::kGradientModeGradient;
    range = Vector2f(0.0f, 1.0f);
}

// ---- Collision, trigger, sub-emitters

CollisionModule::CollisionModule()
{
    const uint32_t zeros[4] = {0, 0, 0, 0};
    // As in ForceModule, the stream is seeded only on construction; Reset restores the settings
    // and does not rewind it.
    random.Seed(zeros);
    Reset();
}

void CollisionModule::Reset()
{
    enabled = false;
    type = 0;
    collisionMode = 0;
    for (PPtr<Transform>& plane : planes)
        plane = PPtr<Transform>();
    SetCurveScalar(m_Dampen, 0.0f);
    SetCurveScalar(m_Bounce, 1.0f);
    SetCurveScalar(m_EnergyLossOnCollision, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    // All 32 bits are set, so the default mask excludes no layer.
    collidesWith.m_Bits = 0xFFFFFFFFu;
    maxCollisionShapes = 256;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
    collidesWithDynamic = true;
    interiorCollisions = true;
}

void CollisionModule::CheckConsistency()
{
    ClampCurveScalar(m_Dampen, 0.0f, 1.0f);
    ClampCurveScalar(m_Bounce, 0.0f, 2.0f);
    ClampCurveScalar(m_EnergyLossOnCollision, 0.0f, 1.0f);
    // The maximum is settled before it bounds the minimum. With minKillSpeed 3 and maxKillSpeed
    // -1, the maximum becomes 0 and then the minimum becomes 0; the other order would leave the
    // minimum at -1.
    if (maxKillSpeed < 0.0f)
        maxKillSpeed = 0.0f;
    if (minKillSpeed > maxKillSpeed)
        minKillSpeed = maxKillSpeed;
    if (radiusScale < 0.01f)
        radiusScale = 0.01f;
    if (maxCollisionShapes < 0)
        maxCollisionShapes = 0;
}

TriggerModule::TriggerModule()
{
    Reset();
}

void TriggerModule::Reset()
{
    enabled = false;
    inside = kTriggerActionKill;
    outside = enter = exit = kTriggerActionIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::CheckConsistency()
{
    // Keeps the scale above zero: 0 and negative values become 0.01.
    if (radiusScale < 0.01f)
        radiusScale = 0.01f;
}

bool SubModule::IsPlaceholderOnly() const
{
    // A placeholder is a single entry whose emitter resolves to no object. Two or more entries
    // never count as one, even if none of them resolves. The size test comes first, so entry 0 is
    // not read from an empty list.
    return subEmitters.Size() == 1 && ResolvePPtr(subEmitters[0].emitter.GetInstanceID()) == nullptr;
}

int SubModule::GetSubEmittersCount() const
{
    // Can differ from subEmitters.Size(): a list holding just the placeholder reports 0.
    return IsPlaceholderOnly() ? 0 : int(subEmitters.Size());
}

void SubModule::AddSubEmitter(int32_t systemInstanceID, int type, int properties)
{
    // The first real sub-emitter replaces the placeholder instead of following it, so indices of
    // added entries start at 0.
    if (IsPlaceholderOnly())
        subEmitters.Clear();
    SubEmitterData entry;
    entry.emitter = PPtr<ParticleSystem>::FromInstanceID(systemInstanceID);
    entry.type = type;
    entry.properties = properties;
    subEmitters.PushBack(entry);
}

// Here `index` counts only the entries of the given type that have a non-null emitter, not
// positions in the list. For types 2, 0, 2 with emitters set, type 2 and index 1 select the third
// entry. When there is no such entry, a new one is appended, however far `index` lies past the
// end.
SubEmitterData& SubModule::SetSubEmitterOfType(int type, int index, int32_t systemInstanceID)
{
    int seen = 0;
    for (SubEmitterData& entry : subEmitters)
    {
        if (entry.emitter.IsNull() || entry.type != type)
            continue;
        if (seen++ == index)
        {
            entry.emitter = PPtr<ParticleSystem>::FromInstanceID(systemInstanceID);
            return entry;
        }
    }
    SubEmitterData entry;
    entry.emitter = PPtr<ParticleSystem>::FromInstanceID(systemInstanceID);
    entry.type = type;
    subEmitters.PushBack(entry);
    // Returns the element stored in the list, not the local `entry`, so the caller can go on to
    // fill in its other fields.
    return subEmitters.Back();
}

int32_t SubModule::GetSubEmitterOfType(int type, int index) const
{
    int seen = 0;
    // Counts as SetSubEmitterOfType does, so the same type and index find the same entry. The &&
    // chain matters: `seen` advances only for entries that passed both earlier tests.
    for (const SubEmitterData& entry : subEmitters)
        if (!entry.emitter.IsNull() && entry.type == type && seen++ == index)
            return entry.emitter.GetInstanceID();
    // An instance ID of 0 tells the caller that no entry matched.
    return 0;
}

// ---- Lights, trails, custom data

void MoveLightsToFront(ListNode& from, ListNode& to)
{
    // An empty list is a sentinel linked to itself. Without this exit the splice below would link
    // the `from` sentinel into `to` as if it were a light.
    if (from.next == &from)
        return;
    // Both ends are saved first, because InitSentinel overwrites the links that lead to them.
    ListNode* first = from.next;
    ListNode* last = from.prev;
    from.InitSentinel();
    // Splices the whole chain in a fixed number of steps: `from` holding A, B and `to` holding C
    // gives `to` as A, B, C. The old first node is reached through to.next, so to.next may be
    // changed only after these two lines.
    last->next = to.next;
    to.next->prev = last;
    to.next = first;
    first->prev = &to;
}

LightsModule::LightsModule() : random(0)
{
    // Both sentinels must be set up before Reset, which calls MoveLightsToFront and follows their
    // links.
    activeLights.InitSentinel();
    spareLights.InitSentinel();
    Reset();
}

LightsModule::~LightsModule()
{
    ReleaseLights();
}

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    color = range = intensity = true;
    ResetCurves({&rangeCurve, &intensityCurve}, 1.0f);
    maxLights = 20;
    ratioAccumulator = 0.0f;
    // Gives up the reference to the cached light data; the cached ID is cleared with it so the two
    // do not disagree.
    DropPrefabData();
    cachedLightId = 0;
    // Active lights are not destroyed on Reset but parked in the spare list, where they stay owned
    // by the module until ReleaseLights.
    MoveLightsToFront(activeLights, spareLights);
}

void LightsModule::CheckConsistency()
{
    ratio = ClampFloat(ratio, 0.0f, 1.0f);
    ClampCurveScalarNonNegative(rangeCurve);
    ClampCurveScalarNonNegative(intensityCurve);
    if (maxLights < 0)
        maxLights = 0;
}

void LightsModule::DropPrefabData()
{
    if (cachedLightData != nullptr)
        cachedLightData->Release();
    // Clearing the pointer makes a repeated call harmless. That is needed because both Reset and
    // ReleaseLights, which the destructor runs, come through here.
    cachedLightData = nullptr;
}

void LightsModule::ReleaseLights()
{
    DropPrefabData();
    DestroyLights(activeLights);
    DestroyLights(spareLights);
}

void LightsModule::DestroyLights(ListNode& list)
{
    // Always takes the first node, so no iterator outlives a deletion, and stops once the sentinel
    // links to itself again.
    while (list.next != &list)
    {
        // The downcast requires that nothing but ParticleLight nodes is ever linked into these
        // lists.
        ParticleLight* light = static_cast<ParticleLight*>(list.next);
        // Unlinking comes before the delete so the list never points at freed memory. The data is
        // released while the light still exists, since its pointer is read from the light.
        light->RemoveFromList();
        light->data->Release();
        delete light;
    }
}

TrailModule::TrailModule()
{
    Reset();
}

void TrailModule::Reset()
{
    enabled = false;
    ratio = 1.0f;
    SetCurveScalar(lifetime, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.minMaxState = MinMaxGradient::kGradientModeColor;
    SetCurveScalar(widthOverTrail, 1.0f);
    colorOverTrail.minMaxState = MinMaxGradient::kGradientModeColor;
    // These last two are running state rather than settings; Reset clears them so that nothing
    // carries over from earlier trails.
    trailTime = 0.0f;
    lastVertexCount = 0;
}

void TrailModule::CheckConsistency()
{
    ratio = ClampFloat(ratio, 0.0f, 1.0f);
    // The trail lifetime is held between 0 and 1, unlike the particle start lifetime, which may go
    // up to kLargeValue.
    ClampCurveScalar(lifetime, 0.0f, 1.0f);
    if (minVertexDistance < 0.0f)
        minVertexDistance = 0.0f;
    ClampCurveScalarNonNegative(widthOverTrail);
}

CustomDataModule::CustomDataModule()
{
    Reset();
}

void CustomDataModule::Reset()
{
    enabled = false;
    // Every stream starts disabled but with its full component count and zeroed components, so
    // switching the mode on needs no further setup.
    for (int k = 0; k < kStreamCount; ++k)
    {
        mode[k] = kModeDisabled;
        vectorComponentCount[k] = kComponentCount;
        color[k].minMaxState = MinMaxGradient::kGradientModeColor;
        for (MinMaxCurve& component : vector[k])
            SetCurveScalar(component, 0.0f);
    }
}

void CustomDataModule::CheckConsistency()
{
    // At least one component always remains, and the count never exceeds kComponentCount.
    for (int k = 0; k < kStreamCount; ++k)
        vectorComponentCount[k] = ClampInt(vectorComponentCount[k], 1, kComponentCount);
}

// ---- The block

void ParticleSystemModules::Reset()
{
// Pastes an underscore onto the class name to form the member, as in NoiseModule_.Reset(), and
// ignores the other columns. CustomDataModule has its row in a separate list, so it is not reset
// here.
#define PARTICLE_MODULE_RESET(Name, ...) Name##_.Reset();
    PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_RESET)
#undef PARTICLE_MODULE_RESET
}

namespace
{
// Picks a module's seeding call at compile time from its row. For NoiseModule, a kSeedScroll row,
// only ResetScrollOffset is called and `seed` goes unused; a kSeedNone module gets no call.
template <ParticleModuleSeed Seed, class Module> void ResetModuleSeed(Module& module, uint32_t seed)
{
    // The expression depends on the template parameter, so a module without ResetSeed gives false
    // here instead of a compile error.
    constexpr bool hasStream = requires
    {
        module.ResetSeed(seed);
    };
    constexpr bool hasScroll = requires
    {
        module.ResetScrollOffset();
    };
    // Checks both directions: a module that gains ResetSeed without a matching row fails to build,
    // and so does a row that names a function the module lacks.
    static_assert(hasStream == (Seed == kSeedStream), "a module has a random stream exactly when its row says so");
    static_assert(hasScroll == (Seed == kSeedScroll), "a module has a scroll offset exactly when its row says so");
    // This has to be `if constexpr`: the branch not taken is discarded, so modules without the
    // function still compile.
    if constexpr (Seed == kSeedStream)
        module.ResetSeed(seed);
    else if constexpr (Seed == kSeedScroll)
        module.ResetScrollOffset();
}
} // namespace

void ParticleSystemModules::ResetSeeds(uint32_t seed)
{
// Every kSeedStream module receives the same seed value. The seed column goes in as a template
// argument because ResetModuleSeed needs it as a constant.
#define PARTICLE_MODULE_SEED(Name, pass1, pass2, render, seedKind, ...) ResetModuleSeed<seedKind>(Name##_, seed);
    PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_SEED)
#undef PARTICLE_MODULE_SEED
}
