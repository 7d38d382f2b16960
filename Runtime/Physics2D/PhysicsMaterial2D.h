#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The friction and bounciness of 2D colliders. The values are copied into
// fixtures when they are made or when a material is assigned; changing them
// here notifies no collider.
class PhysicsMaterial2D : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;

    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    // Clamped to [0, 100000]; a value that is not a number is ignored.
    void SetFriction(float friction);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float bounciness);

    static void RegisterClass(TypeRegistry& registry);

private:
    float m_Friction = kDefaultFriction;
    float m_Bounciness = kDefaultBounciness;
};
