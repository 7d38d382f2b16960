#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"

// The base of everything an animation state can play.
class Motion : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Motion, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    Motion(MemoryLabel label, ObjectCreationMode mode);

    virtual Vector3f GetAverageSpeed() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The instance ids of the clips the motion plays.
    virtual DynamicArray<int32_t> CollectAnimationClips() const { return DynamicArray<int32_t>(kMemAnimation); }
    virtual bool IsLegacy() const { return false; }
};

template <class TransferFunction> void Motion::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
