#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Component;

// 3D physics singletons: the objects of their deferred start-up rows (null
// before the first create pass and after the destroy pass) and the globals
// that static initialisers build. Their contents come with the physics module.

// The wheel colliders' three arrays (label Physics); null for an index
// outside 0 to 2.
constexpr int kWheelColliderArrayCount = 3;
// STAND-IN: WheelColliderList: no wheel colliders join the lists
struct WheelColliderList
{
    DynamicArray<Component*> wheels{kMemPhysics};
};
WheelColliderList* GetWheelColliderList(int which);

// The wheel colliders' buffer record (label Physics): a buffer under label
// Default that holds nothing until the module fills it.
// STAND-IN: WheelHitBuffer: no wheel system fills the buffer
struct WheelHitBuffer
{
    MemoryLabel label = kMemDefault;
    void* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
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
