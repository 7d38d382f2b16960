#pragma once

#include <cstdint>

class Collider;
class PxVehicleNoDrive;
class WheelCollider;

// The vehicle module's operations as the physics manager and the rigid
// bodies reach them (GetVehiclesInterface), in slot order.
class VehiclesInterface
{
public:
    virtual ~VehiclesInterface() = default;
    // Vehicles exist, or a vehicle index waits for its filter words.
    virtual bool HasVehicles() const = 0;
    // Wheels touching the collider's shape lose that contact.
    virtual void OnShapeRemoved(const Collider& collider) = 0;
    // Filter words of dirty vehicles, the suspension rays and the vehicle
    // forces of one fixed step, before the scene simulates.
    virtual void Update(float dt) = 0;
    virtual void UpdateSprungMasses(PxVehicleNoDrive& vehicle, float totalMass) = 0;
    virtual WheelCollider* GetWheelCollider(const PxVehicleNoDrive& vehicle, uint32_t wheel) const = 0;
    virtual void MarkVehicleDirty(int32_t index) = 0;
    virtual void OnPhysicsCreated() = 0;
    virtual void OnSceneCreated() = 0;
    virtual void OnSceneReleased() = 0;
    virtual void Shutdown() = 0;
};
