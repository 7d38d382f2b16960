#pragma once

#include <cstdint>

#include "Runtime/Physics3D/PhysicsKitVehicles.h"
#include "Runtime/Physics3D/Components/VehiclesInterface.h"
#include "Runtime/Physics3D/Vehicles/WheelRaycast.h"

class WheelCollider;

// The friction curve of a tyre in one direction: rising to an extremum,
// then falling to an asymptote, times a stiffness.
struct WheelFrictionCurve
{
    float m_ExtremumSlip = 0.4f;
    float m_ExtremumValue = 1.0f;
    float m_AsymptoteSlip = 0.8f;
    float m_AsymptoteValue = 0.5f;
    float m_Stiffness = 1.0f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip");
        transfer.Transfer(m_ExtremumValue, "m_ExtremumValue");
        transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip");
        transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue");
        transfer.Transfer(m_Stiffness, "m_Stiffness");
    }
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    bool operator==(const WheelFrictionCurve& o) const
    {
        return m_ExtremumSlip == o.m_ExtremumSlip && m_ExtremumValue == o.m_ExtremumValue &&
               m_AsymptoteSlip == o.m_AsymptoteSlip && m_AsymptoteValue == o.m_AsymptoteValue &&
               m_Stiffness == o.m_Stiffness;
    }
};

// The engine's tyre function: the two curves of the wheel (forward, then
// sideways: ten floats at shaderData) at the slips, held on the friction
// ellipse, times the stiffness and the tyre load. A result that is not
// finite gives 0 for that direction.
void WheelTireForce(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber,
                    float wheelOmega, float wheelRadius, float recipWheelRadius, float restTireLoad,
                    float normalisedTireLoad, float tireLoad, float gravity, float recipGravity, float& wheelTorque,
                    float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment);

// Every vehicle of the scene (one per rigid body with wheel colliders) and
// their wheels' query results, the one batch query of all suspension rays
// and the filter words that keep a vehicle's rays off its own shapes.
class VehicleRegistry final : public VehiclesInterface, public WheelRaycastQueries
{
public:
    bool HasVehicles() const override;
    void OnShapeRemoved(const Collider& collider) override;
    void Update(float dt) override;
    void UpdateSprungMasses(PxVehicleNoDrive& vehicle, float totalMass) override;
    Collider* GetWheelCollider(const PxVehicleNoDrive& vehicle, uint32_t wheel) const override;
    void MarkVehicleDirty(int32_t index) override;
    void OnPhysicsCreated() override;
    void OnSceneCreated() override;
    void OnSceneReleased() override;
    void Shutdown() override;

    bool SupportsTrigger(const Collider& collider) const override;
    bool GetIsTrigger(const Collider& collider) const override;
    bool GetIgnoreLayerCollision(int layerA, int layerB) const override;
    bool IsCollisionIgnoredBetween(const PxFilterData& a, const PxFilterData& b) const override;
    bool InitVehicleSDK(void* serializationRegistry) override;

    // The vehicle's index.
    int32_t RegisterVehicle(PxVehicleNoDrive& vehicle, PxWheelQueryResult* results, uint32_t wheelCount);
    void UnregisterVehicle(PxVehicleNoDrive& vehicle, int32_t index);

    // The wheel collider of the vehicle's wheel (null for none).
    WheelCollider* GetWheel(const PxVehicleNoDrive& vehicle, uint32_t wheel) const;

    size_t GetVehicleCount() const;
    PxVehicleNoDrive* GetVehicle(size_t index) const;
    uint32_t GetWheelSlotTotal() const { return m_WheelSlotTotal; }

private:
    void MakeBuffer(uint32_t capacity);
    void FreeBuffer();
    void RewriteFilterWords(int32_t index);

    // The vehicles, their query results, the dirty list and the dirty bits
    // live in the wheel colliders' start-up objects; absent before the
    // start-up create pass, when the registry holds nothing.
    uint32_t m_WheelSlotTotal = 0;
    WheelRaycastBuffers* m_Buffer = nullptr;
    PxBatchQuery* m_BatchQuery = nullptr;
    PxVehicleDrivableSurfaceToTireFrictionPairs* m_FrictionPairs = nullptr;
};

// The module's registry; installed as the vehicles interface and as the
// wheel raycast queries while the physics module runs.
VehicleRegistry& GetVehicleRegistry();
void InstallVehicleModule();
void RemoveVehicleModule();
// Fills the physics manager's seam of the module's lifetime with the two above.
void InstallVehicleModuleLifetime();
