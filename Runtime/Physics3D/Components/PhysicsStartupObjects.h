#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Physics3D/PhysicsKitVehicles.h"

class Component;

// 3D physics singletons: the objects of their deferred start-up rows (null
// before the first create pass and after the destroy pass) and the globals
// that static initialisers build. Their contents come with the physics module.

// The wheel colliders' three arrays (label Physics), the vehicle registry's
// storage: its vehicles, their wheel query results and its dirty list.
struct WheelVehicleList
{
    DynamicArray<PxVehicleNoDrive*> vehicles{kMemPhysics};
};
struct WheelQueryResultList
{
    DynamicArray<PxVehicleWheelQueryResult> results{kMemPhysics};
};
struct WheelDirtyList
{
    DynamicArray<int32_t> indices{kMemPhysics};
};
WheelVehicleList* GetWheelVehicleList();
WheelQueryResultList* GetWheelQueryResultList();
WheelDirtyList* GetWheelDirtyList();

// The wheel colliders' buffer record (label Physics): the registry's dirty
// bits, one per vehicle index, in a block of its own label (Default). size
// counts bits, capacity bytes; destruction frees the block.
struct WheelHitBuffer
{
    MemoryLabel label = kMemDefault;
    void* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    WheelHitBuffer() = default;
    WheelHitBuffer(const WheelHitBuffer&) = delete;
    WheelHitBuffer& operator=(const WheelHitBuffer&) = delete;
    ~WheelHitBuffer() { Release(); }
    void Release();
    // Grows the block to hold bits (new bits clear); false when memory ran out.
    bool Reserve(size_t bits);
    bool Test(size_t bit) const;
    void Set(size_t bit, bool value);
    // Clears every bit and keeps the block.
    void ClearAll();
};
WheelHitBuffer* GetWheelHitBuffer();

// The physics library's SDK object (label Permanent). Its row builds it unless
// the module made one already; runtime shutdown deletes it when it is still
// there.
// STAND-IN: PhysicsSDK: no physics library is loaded; the record holds a null library
struct PhysicsSDK
{
    void* library = nullptr;
};
PhysicsSDK* GetPhysicsSDK();
// Builds the SDK object when there is none; null when memory ran out.
PhysicsSDK* CreatePhysicsSDK();
void DestroyPhysicsSDK();

// The callback objects that the cloth glue and the physics manager hand the
// physics library, built by static initialisers: one field 65535, the others
// zero.
// STAND-IN: PhysicsCallbackObject: no physics library receives these objects
struct PhysicsCallbackObject
{
    uint32_t value = 65535;
    uint32_t others[3] = {};
};
const PhysicsCallbackObject& GetClothCallbackObject();
const PhysicsCallbackObject& GetPhysicsManagerCallbackObject();
