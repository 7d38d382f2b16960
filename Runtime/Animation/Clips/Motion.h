#pragma once

#include <cmath>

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

    // The time the motion plays for once, in seconds.
    virtual float GetLength() const { return 0.0f; }
    virtual Vector3f GetAverageSpeed() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual float GetAverageAngularSpeed() const { return 0.0f; }
    // The speed a turning motion appears to have: its linear speed grown by
    // half its angular speed, squared.
    virtual float GetApparentSpeed() const
    {
        const Vector3f speed = GetAverageSpeed();
        const float turn = GetAverageAngularSpeed() * 0.5f;
        return std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z) * (1.0f + turn * turn);
    }
    virtual bool IsLooping() const { return false; }
    // The instance ids of the clips the motion plays.
    virtual DynamicArray<int32_t> CollectAnimationClips() const { return DynamicArray<int32_t>(kMemAnimation); }
    virtual bool IsLegacy() const { return false; }
};

template <class TransferFunction> void Motion::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
