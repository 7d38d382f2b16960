#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class Collider;
class PxVehicleNoDrive;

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
    virtual Collider* GetWheelCollider(const PxVehicleNoDrive& vehicle, uint32_t wheel) const = 0;
    virtual void MarkVehicleDirty(int32_t index) = 0;
    virtual void OnPhysicsCreated() = 0;
    virtual void OnSceneCreated() = 0;
    virtual void OnSceneReleased() = 0;
    virtual void Shutdown() = 0;
};

// The vehicle module's lifetime as the physics manager drives it: installed
// as physics starts (before the physics object is announced to it) and
// removed as physics shuts down. Without it there are no vehicles.
class VehicleModuleLifetimeInterface
{
public:
    // Makes the module the vehicles interface and the wheel raycast queries.
    virtual void InstallModule() = 0;
    // Takes the module out of both again.
    virtual void RemoveModule() = 0;

protected:
    ~VehicleModuleLifetimeInterface() = default;
};

class NullVehicleModuleLifetimeInterface final : public VehicleModuleLifetimeInterface
{
public:
    void InstallModule() override {}
    void RemoveModule() override {}
};

Seam<VehicleModuleLifetimeInterface>& VehicleModuleLifetimeSeam();
