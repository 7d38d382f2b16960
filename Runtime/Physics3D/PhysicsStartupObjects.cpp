/*
 * Holds the start-up objects of 3D physics and hands out pointers to them. A static initialiser
 * enters the wheel lists, the hit buffer and the SDK's create and destroy functions in the
 * deferred start-up rows, and the getters read whatever those rows have built so far. The callback
 * objects need no row, as they exist once static initialisation has run.
 */
#include "Runtime/Physics3D/PhysicsStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
// Static initialisers.
PhysicsCallbackObject s_ClothCallbacks;
PhysicsCallbackObject s_PhysicsManagerCallbacks;

DeferredStaticRecord s_WheelLists[kWheelColliderArrayCount] = {MakeDeferredStaticRecord(kMemPhysics),
                                                               MakeDeferredStaticRecord(kMemPhysics),
                                                               MakeDeferredStaticRecord(kMemPhysics)};
DeferredStaticRecord s_WheelBuffer = MakeDeferredStaticRecord(kMemPhysics);
PhysicsSDK* s_SDK = nullptr;

int RegisterRows()
{
    for (DeferredStaticRecord& record : s_WheelLists)
        RegisterDeferredStaticRecord<WheelColliderList>(record);
    RegisterDeferredStaticRecord<WheelHitBuffer>(s_WheelBuffer);
    RegisterDeferredStaticFunction([](void*) { CreatePhysicsSDK(); }, [](void*) { DestroyPhysicsSDK(); },
                                   kDeferredOrderNormal, nullptr);
    return 0;
}

// Has to stay below the records: initialisers within one source file run from top to bottom, and
// the rows take references to them.
[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

WheelColliderList* GetWheelColliderList(int which)
{
    if (which < 0 || which >= kWheelColliderArrayCount)
        return nullptr;
    return GetDeferredStaticInstance<WheelColliderList>(s_WheelLists[which]);
}

WheelHitBuffer* GetWheelHitBuffer()
{
    return GetDeferredStaticInstance<WheelHitBuffer>(s_WheelBuffer);
}

PhysicsSDK* GetPhysicsSDK()
{
    return s_SDK;
}

PhysicsSDK* CreatePhysicsSDK()
{
    CreateLabelledGlobal(s_SDK, kMemPermanent);
    return s_SDK;
}

void DestroyPhysicsSDK()
{
    DeleteLabelledObject(s_SDK, kMemPermanent);
}

const PhysicsCallbackObject& GetClothCallbackObject()
{
    return s_ClothCallbacks;
}

const PhysicsCallbackObject& GetPhysicsManagerCallbackObject()
{
    return s_PhysicsManagerCallbacks;
}
