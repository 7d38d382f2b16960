#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class TypeRegistry;
class PhysicsMaterial2D;

// The project settings of 2D physics (global manager slot 16): gravity, the
// default material, the solver iterations and tolerances, the query defaults,
// the callback policy and the 32 x 32 layer collision matrix (row n has bit m
// set when layers n and m collide). Its solver values reach Box2D through the
// adapter's tuning record.
class Physics2DSettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kLayerCount = 32;
    static constexpr int kMaxIterations = 1000;

    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    // After loading: gravity and the solver values reach the world.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    void ApplyToBox2D();
    void WriteSolverTuning() const;

    const Vector2f& GetGravity() const { return m_Gravity; }
    // A non-finite gravity keeps the stored one and warns.
    void SetGravity(const Vector2f& gravity);
    int GetVelocityIterations() const { return m_VelocityIterations; }
    int GetPositionIterations() const { return m_PositionIterations; }
    void SetVelocityIterations(int iterations);
    void SetPositionIterations(int iterations);

    // The tuning floats, by their script names.
    enum Tuning
    {
        kVelocityThreshold,
        kMaxLinearCorrection,
        kMaxAngularCorrection,
        kMaxTranslationSpeed,
        kMaxRotationSpeed,
        kMinPenetrationForPenalty,
        kBaumgarteScale,
        kBaumgarteTOIScale,
        kTimeToSleep,
        kLinearSleepTolerance,
        kAngularSleepTolerance,
        kTuningCount
    };
    float GetTuning(Tuning which) const { return *TuningField(which); }
    // Clamped; a NaN keeps the stored value and warns.
    void SetTuning(Tuning which, float value);

    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }
    const PPtr<PhysicsMaterial2D>& GetDefaultMaterial() const { return m_DefaultMaterial; }

    // The layer matrix; layer numbers outside 0 to 31 log an error.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void SetLayerCollisionMask(int layer, uint32_t mask);
    uint32_t GetLayerCollisionMask(int layer) const;

    // Kept for scripts; nothing in the player draws with them.
    float GetContactArrowScale() const { return m_ContactArrowScale; }
    void SetContactArrowScale(float scale);
    // The collider gizmo settings, kept in memory only.
#define SORVI_PHYSICS2D_GIZMO(property, Type, Name, initial)                                                           \
    Type Get##Name() const                                                                                             \
    {                                                                                                                  \
        return m_##Name;                                                                                               \
    }                                                                                                                  \
    void Set##Name(Type value)                                                                                         \
    {                                                                                                                  \
        m_##Name = value;                                                                                              \
    }
#define SORVI_PHYSICS2D_GIZMO_COLOR SORVI_PHYSICS2D_GIZMO
#include "Runtime/Physics2D/Physics2DGizmoSettings.def"
#undef SORVI_PHYSICS2D_GIZMO_COLOR
#undef SORVI_PHYSICS2D_GIZMO

    static void RegisterClass(TypeRegistry& registry);

private:
    float* TuningField(Tuning which);
    const float* TuningField(Tuning which) const
    {
        return const_cast<Physics2DSettings*>(this)->TuningField(which);
    }
    void ClampValues();

    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
    TransferVector<uint32_t> m_LayerCollisionMatrix;

#define SORVI_PHYSICS2D_GIZMO(property, Type, Name, initial) Type m_##Name = initial;
#define SORVI_PHYSICS2D_GIZMO_COLOR SORVI_PHYSICS2D_GIZMO
#include "Runtime/Physics2D/Physics2DGizmoSettings.def"
#undef SORVI_PHYSICS2D_GIZMO_COLOR
#undef SORVI_PHYSICS2D_GIZMO
    float m_ContactArrowScale = 0.2f;
};

// The manager in slot 16, or null.
Physics2DSettings* GetPhysics2DSettings();
