#pragma once

#include <cstdint>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics3D/PhysicsKit.h"

class Object;
class TypeRegistry;

// How two touching surfaces combine a value, as scripts number the rules.
enum MaterialCombineMode : int32_t
{
    kMaterialCombineAverage = 0,
    kMaterialCombineMultiply = 1,
    kMaterialCombineMinimum = 2,
    kMaterialCombineMaximum = 3,
};

// A surface response shared by colliders: friction, bounciness and their
// combine rules. It owns one kit material from its first OnCreatedOrLoaded
// until it is destroyed; setters store and forward to the kit material when
// there is one. The combine fields hold the kit's numbering (average, min,
// multiply, max), which is also what is serialized.
class PhysicMaterial : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    // Creates the kit material when there is none and writes every value into
    // it (and into the kit's material 0 when this is the default material).
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // Releases the kit material.
    void BeforeDestroy() override;

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    MaterialCombineMode GetFrictionCombine() const;
    MaterialCombineMode GetBounceCombine() const;
    // The stored kit numbering.
    int32_t GetStoredFrictionCombine() const { return m_FrictionCombine; }

    // Negative frictions log and store 0; bounciness is kept in [0, 1].
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    // Values outside 0 to 3 store average.
    void SetFrictionCombine(int32_t mode);
    void SetBounceCombine(int32_t mode);

    // Writes the five values into the kit material given, or into this
    // material's own when given null.
    void ApplyTo(PxMaterial* material) const;
    PxMaterial* GetKitMaterial() const { return m_KitMaterial; }
    // Releases the kit material (it is made again by OnCreatedOrLoaded).
    void ReleaseKitMaterial();
    int32_t GetInstanceOwner() const { return m_InstanceOwner; }

    // The collider's own copy of the material (null: of the default values),
    // made on first use and answered as it is afterwards.
    static PhysicMaterial* CreateInstanceForCollider(PhysicMaterial* material, const Object* collider);

private:
    void UpdateKitMaterialZeroWhenDefault() const;

    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0.0f;
    PxMaterial* m_KitMaterial = nullptr;
    int32_t m_InstanceOwner = 0;
};
