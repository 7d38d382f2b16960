/*
 * Hands out the physics start-up objects: the wheel records, the SDK object and the constant
 * callback objects. Static initialisation registers the wheel records and the SDK as deferred
 * rows, so their getters give usable objects after the create pass has run. The wheel bit buffer
 * works in two steps: reserve a number of bits, then set and test below that number.
 */
#include "Runtime/Physics3D/Components/PhysicsStartupObjects.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
// Static initialisers.
PhysicsCallbackObject s_ClothCallbacks;
PhysicsCallbackObject s_PhysicsManagerCallbacks;

DeferredStaticRecord s_WheelVehicles = MakeDeferredStaticRecord(kMemPhysics);
DeferredStaticRecord s_WheelResults = MakeDeferredStaticRecord(kMemPhysics);
DeferredStaticRecord s_WheelDirty = MakeDeferredStaticRecord(kMemPhysics);
DeferredStaticRecord s_WheelBuffer = MakeDeferredStaticRecord(kMemPhysics);
PhysicsSDK* s_SDK = nullptr;

int RegisterRows()
{
    RegisterDeferredStaticRecord<WheelVehicleList>(s_WheelVehicles);
    RegisterDeferredStaticRecord<WheelQueryResultList>(s_WheelResults);
    RegisterDeferredStaticRecord<WheelDirtyList>(s_WheelDirty);
    RegisterDeferredStaticRecord<WheelHitBuffer>(s_WheelBuffer);
    RegisterDeferredStaticFunction([](void*) { CreatePhysicsSDK(); }, [](void*) { DestroyPhysicsSDK(); },
                                   kDeferredOrderNormal, nullptr);
    return 0;
}

// The initialiser runs the registration. The records must stay declared above it, because statics
// in one file are initialised in order of declaration.
[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

WheelVehicleList* GetWheelVehicleList()
{
    return GetDeferredStaticInstance<WheelVehicleList>(s_WheelVehicles);
}

WheelQueryResultList* GetWheelQueryResultList()
{
    return GetDeferredStaticInstance<WheelQueryResultList>(s_WheelResults);
}

WheelDirtyList* GetWheelDirtyList()
{
    return GetDeferredStaticInstance<WheelDirtyList>(s_WheelDirty);
}

void WheelHitBuffer::Release()
{
    if (data != nullptr)
        LabelFree(data, label);
    data = nullptr;
    size = 0;
    capacity = 0;
}

bool WheelHitBuffer::Reserve(size_t bits)
{
    if (bits <= size)
        return true;
    const size_t bytes = (bits + 7) / 8;
    if (bytes > capacity)
    {
        // At least doubling saves a reallocation at each small step: capacity 4 with a need of 5
        // bytes gives 8.
        const size_t grown = std::max(bytes, capacity * 2);
        void* fresh = LabelRealloc(data, grown, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (fresh == nullptr)
            return false;
        // Clears the added bytes alone: growing from 4 to 8 clears bytes 4 to 7 and keeps the
        // earlier bits.
        std::memset(static_cast<uint8_t*>(fresh) + capacity, 0, grown - capacity);
        data = fresh;
        capacity = grown;
    }
    // Bits gained without growing the block are already clear, since Set refuses an index at or
    // past size.
    size = bits;
    return true;
}

bool WheelHitBuffer::Test(size_t bit) const
{
    // The range check comes first, so an empty buffer answers false without reading its null
    // block. Bit 10 is mask 4 in byte 1.
    return bit < size && (static_cast<const uint8_t*>(data)[bit / 8] & (1u << (bit % 8))) != 0;
}

void WheelHitBuffer::Set(size_t bit, bool value)
{
    if (bit >= size)
        return;
    uint8_t& byte = static_cast<uint8_t*>(data)[bit / 8];
    byte = value ? uint8_t(byte | (1u << (bit % 8))) : uint8_t(byte & ~(1u << (bit % 8)));
}

void WheelHitBuffer::ClearAll()
{
    if (data != nullptr)
        std::memset(data, 0, capacity);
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
