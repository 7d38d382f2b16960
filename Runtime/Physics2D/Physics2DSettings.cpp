/*
 * Holds the 2D physics settings and hands the solver part of them to Box2D. After a load,
 * OnCreatedOrLoaded clamps the values before ApplyToBox2D sends gravity to the world, if there is
 * one, and the solver values to the adapter's tuning record. SetGravity and SetTuning check their
 * input and pass an accepted change on at once, while iteration counts, query flags and the layer
 * matrix are only stored here to be read back. The tuning floats are reached by enum index, so the
 * array in TuningField, the Tuning enum and the reset list in ClampValues must share one order.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

namespace
{
// Transfer picks the stored names of the query flags by this version.
constexpr int kSerializedVersion = 2;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// Above zero, so no tuning value can be stored as zero or negative.
constexpr float kTuningMinimum = 0.0001f;
constexpr float kTuningMaximum = 1000000.0f;

bool IsLayer(int layer)
{
    // The unsigned cast turns a negative layer into a huge number, so one comparison rejects both
    // ends: -1 becomes 4294967295 and fails, as does 32.
    return static_cast<unsigned>(layer) < static_cast<unsigned>(Physics2DSettings::kLayerCount);
}

void LayerError(const char* operation)
{
    ErrorString(FormatString("Failed %s : layer numbers must be between 0 and %d", operation,
                             Physics2DSettings::kLayerCount - 1));
}

// A value within [low, high]; a NaN takes the fallback.
float ClampOr(float value, float low, float high, float fallback)
{
    // NaN is tested first because each comparison inside std::clamp is false for it, which would
    // let the NaN through.
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

int ClampIterations(int iterations)
{
    return std::clamp(iterations, 1, Physics2DSettings::kMaxIterations);
}
} // namespace

Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    Reset();
}

float* Physics2DSettings::TuningField(Tuning which)
{
    // One address per Tuning value, in enum order; a new setting needs its entry at the same
    // position here.
    float* fields[kTuningCount] = {&m_VelocityThreshold,    &m_MaxLinearCorrection,        &m_MaxAngularCorrection,
                                   &m_MaxTranslationSpeed,  &m_MaxRotationSpeed,           &m_MinPenetrationForPenalty,
                                   &m_BaumgarteScale,       &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                                   &m_LinearSleepTolerance, &m_AngularSleepTolerance};
    // An index out of range gives the first field, so the result is never null and GetTuning can
    // dereference it unchecked.
    return fields[which >= 0 && which < kTuningCount ? which : 0];
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
    m_ContactArrowScale = 0.2f;
// The gizmo list is expanded with a macro that assigns each entry its initial value; colour
// entries use the same macro.
#define SORVI_PHYSICS2D_GIZMO(property, Type, Name, initial) m_##Name = initial;
#define SORVI_PHYSICS2D_GIZMO_COLOR SORVI_PHYSICS2D_GIZMO
#include "Runtime/Physics2D/Physics2DGizmoSettings.def"
#undef SORVI_PHYSICS2D_GIZMO_COLOR
#undef SORVI_PHYSICS2D_GIZMO
    // Constructing an object also ends here, so the tuning record takes the defaults even before
    // anything is loaded. Gravity is not sent to the world by a reset.
    WriteSolverTuning();
}

void Physics2DSettings::ClampValues()
{
    m_VelocityIterations = ClampIterations(m_VelocityIterations);
    m_PositionIterations = ClampIterations(m_PositionIterations);
    // Loaded values that are not numbers take their reset values.
    const float resets[kTuningCount] = {1.0f, 0.2f, 8.0f, 100.0f, 360.0f, 0.01f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f};
    // Infinities are clamped to the nearer limit and only NaN takes the reset value: an infinite
    // sleep time becomes 1000000, a NaN one 0.5.
    for (int i = 0; i < kTuningCount; ++i)
    {
        float high = i == kMinPenetrationForPenalty ? 1.0f : kTuningMaximum;
        float* field = TuningField(static_cast<Tuning>(i));
        *field = ClampOr(*field, kTuningMinimum, high, resets[i]);
    }
    // One bad component replaces the whole vector, so a valid x is not kept beside a default y.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = Vector2f(0.0f, -9.81f);
    m_ContactArrowScale = ClampOr(m_ContactArrowScale, 0.1f, 1.0f, 0.2f);
    // Exactly 32 rows; missing rows collide with every layer.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    ClampValues();
}

void Physics2DSettings::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Must come before ApplyToBox2D, which passes the fields on without checking them.
    ClampValues();
    ApplyToBox2D();
}

template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A remapping pass is only concerned with object references, and the default material is the
    // last one, so the plain values below are skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    // Data of version 1 stores the two query flags under their older names. They are looked up
    // only when reading by type tree; every other transfer uses the current names.
    if (IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(1))
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // Realigns the stream after the bools, before the matrix; readers and writers share this step,
    // so removing it changes the data layout.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

void Physics2DSettings::WriteSolverTuning() const
{
    Physics2DBox2D::SolverTuning tuning;
    tuning.polygonRadius = m_MinPenetrationForPenalty;
    tuning.velocityThreshold = m_VelocityThreshold;
    tuning.maxLinearCorrection = m_MaxLinearCorrection;
    // Angles are stored in degrees but the record takes radians: the default 8 becomes about 0.14.
    // The rotation speed and angular sleep tolerance below are converted likewise.
    tuning.maxAngularCorrection = m_MaxAngularCorrection * Physics2DBox2D::kDegreesToRadians;
    tuning.maxTranslation = m_MaxTranslationSpeed;
    tuning.maxRotation = m_MaxRotationSpeed * Physics2DBox2D::kDegreesToRadians;
    tuning.baumgarte = m_BaumgarteScale;
    tuning.timeOfImpactBaumgarte = m_BaumgarteTimeOfImpactScale;
    tuning.timeToSleep = m_TimeToSleep;
    tuning.linearSleepTolerance = m_LinearSleepTolerance;
    tuning.angularSleepTolerance = m_AngularSleepTolerance * Physics2DBox2D::kDegreesToRadians;
    Physics2DBox2D::SetSolverTuning(tuning);
}

void Physics2DSettings::ApplyToBox2D()
{
    // Without a world gravity just stays stored, but the tuning is still written, since it does
    // not go through the world.
    if (Physics2DWorld* world = GetPhysics2DWorld())
        Physics2DBox2D::SetWorldGravity(world->GetWorld(), m_Gravity);
    WriteSolverTuning();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y))
    {
        WarningStringObject("Physics2D gravity must be finite; the gravity is unchanged.", this);
        return;
    }
    m_Gravity = gravity;
    if (Physics2DWorld* world = GetPhysics2DWorld())
        Physics2DBox2D::SetWorldGravity(world->GetWorld(), m_Gravity);
}

void Physics2DSettings::SetVelocityIterations(int iterations)
{
    // Nothing is sent to Box2D here, as the tuning record has no iteration counts. A request for 0
    // is stored as 1, and 5000 as 1000.
    m_VelocityIterations = ClampIterations(iterations);
}

void Physics2DSettings::SetPositionIterations(int iterations)
{
    m_PositionIterations = ClampIterations(iterations);
}

void Physics2DSettings::SetTuning(Tuning which, float value)
{
    // Needed before TuningField, whose fallback would otherwise let an invalid index overwrite the
    // velocity threshold.
    if (which < 0 || which >= kTuningCount)
        return;
    if (std::isnan(value))
    {
        WarningStringObject("A Physics2D setting cannot be NaN; the value is unchanged.", this);
        return;
    }
    // The penetration value has a lower ceiling than the rest, the same one ClampValues applies: 5
    // is stored as 1 here, but as 5 in other fields.
    float high = which == kMinPenetrationForPenalty ? 1.0f : kTuningMaximum;
    *TuningField(which) = std::clamp(value, kTuningMinimum, high);
    WriteSolverTuning();
}

void Physics2DSettings::SetContactArrowScale(float scale)
{
    // NaN is ignored without a warning, unlike in SetTuning.
    if (!std::isnan(scale))
        m_ContactArrowScale = std::clamp(scale, 0.1f, 1.0f);
}

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        LayerError("IgnoreLayerCollision");
        return;
    }
    if (ignore)
    {
        // A pair lives in two rows and both are changed, so the answer does not depend on argument
        // order. Ignoring layers 3 and 5 clears bit 5 of row 3 and bit 3 of row 5. For equal
        // layers both lines touch the same bit, which does no harm.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        LayerError("GetIgnoreLayerCollision");
        return false;
    }
    // A set bit means the layers collide, so a clear one is reported as ignored. Only the row of
    // layer1 is read.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void Physics2DSettings::SetLayerCollisionMask(int layer, uint32_t mask)
{
    if (!IsLayer(layer))
    {
        LayerError("SetLayerCollisionMask");
        return;
    }
    m_LayerCollisionMatrix[layer] = mask;
}

uint32_t Physics2DSettings::GetLayerCollisionMask(int layer) const
{
    if (!IsLayer(layer))
    {
        LayerError("GetLayerCollisionMask");
        // An invalid layer reads as colliding with everything, in line with the false that
        // GetIgnoreLayerCollision returns.
        return kAllLayers;
    }
    return m_LayerCollisionMatrix[layer];
}

void Physics2DSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{19, "Physics2DSettings"};
    info.facts.globalManagerSlot = kPhysics2DSettingsSlot;
    // The world is created and destroyed by these class callbacks rather than by a settings
    // object, so the methods above ask for it on each use and accept null.
    info.initCallback = &CreatePhysics2DWorld;
    info.cleanupCallback = &DestroyPhysics2DWorld;
    RegisterObjectClass<Physics2DSettings>(registry, info);
}

Physics2DSettings* GetPhysics2DSettings()
{
    return ObjectCast<Physics2DSettings>(GlobalManagerSlots::GetManager(kPhysics2DSettingsSlot));
}
