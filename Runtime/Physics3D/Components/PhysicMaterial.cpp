/*
 * Holds the friction and bounce settings of a surface and mirrors them into a PhysX material.
 * Setters store the value and pass it to the live material if there is one, while loading creates
 * that material or refreshes it through ApplyTo. Combine modes are stored in PhysX numbering and
 * converted on the way in and out. If this object is the manager's default material, some changes
 * are also copied to the first material PhysX holds. Colliders can get their own copy through
 * CreateInstanceForCollider.
 */
#include "Runtime/Physics3D/Components/PhysicMaterial.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

namespace
{
// Scripts' numbering and the kit's differ by a swap of multiply and minimum;
// the swap goes both ways.
int32_t SwapCombineNumbering(int32_t mode)
{
    // Applying it twice restores a valid mode: 1 becomes 2 and then 1 again. Anything unknown,
    // such as 7, becomes 0, so the result can be cast to the PhysX enum.
    switch (mode)
    {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

float ClampBounciness(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

void RegisterPhysicMaterialRenames()
{
    // Data saved under the old spelling still loads into the field that Transfer names
    // "bounciness".
    RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness");
}
} // namespace

PhysicMaterial::PhysicMaterial(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void PhysicMaterial::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{134, "PhysicMaterial"};
    info.initCallback = &RegisterPhysicMaterialRenames;
    RegisterObjectClass<PhysicMaterial>(registry, info);
}

// Sets the fields without touching the PhysX material; OnCreatedOrLoaded or ApplyTo has to carry
// them over.
void PhysicMaterial::Reset()
{
    Super::Reset();
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
}

template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction");
    transfer.Transfer(m_StaticFriction, "staticFriction");
    transfer.Transfer(m_Bounciness, "bounciness");
    // The modes are saved as stored, in PhysX numbering, not in the numbering scripts use.
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

void PhysicMaterial::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // The PhysX material is created once. Later calls update the same object, so shapes that refer
    // to it see the new values.
    if (m_KitMaterial == nullptr)
    {
        // createMaterial takes static friction before dynamic, the reverse of the order in
        // Transfer.
        if (PxPhysics* physics = GetPhysicsObject())
            m_KitMaterial = physics->createMaterial(m_StaticFriction, m_DynamicFriction, ClampBounciness(m_Bounciness));
        if (m_KitMaterial == nullptr)
            ErrorStringObject(
                "Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.",
                this);
    }
    // Needed right after creation too, because createMaterial does not take the combine modes.
    if (m_KitMaterial != nullptr)
        ApplyTo(m_KitMaterial);
    UpdateKitMaterialZeroWhenDefault();
}

void PhysicMaterial::BeforeDestroy()
{
    ReleaseKitMaterial();
    Super::BeforeDestroy();
}

void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_KitMaterial != nullptr)
        m_KitMaterial->release();
    // With the pointer cleared, a second release does nothing and the setters change just the
    // fields.
    m_KitMaterial = nullptr;
}

MaterialCombineMode PhysicMaterial::GetFrictionCombine() const
{
    // Undoes the conversion made by the setter: a script's 1 is stored as 2 and returned as 1.
    return static_cast<MaterialCombineMode>(SwapCombineNumbering(m_FrictionCombine));
}

MaterialCombineMode PhysicMaterial::GetBounceCombine() const
{
    return static_cast<MaterialCombineMode>(SwapCombineNumbering(m_BounceCombine));
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    // A negative value is reported and replaced by 0, so -0.5 stores 0. There is no upper limit,
    // and 1.5 is kept.
    if (value < 0.0f)
    {
        ErrorStringObject(
            FormatString("Physics material %s cannot have dynamicFriction = %f", GetName(), static_cast<double>(value)),
            this);
        value = 0.0f;
    }
    m_DynamicFriction = value;
    if (m_KitMaterial != nullptr)
    {
        PhysicsReportContext context(this);
        m_KitMaterial->setDynamicFriction(value);
    }
}

void PhysicMaterial::SetStaticFriction(float value)
{
    if (value < 0.0f)
    {
        ErrorStringObject(
            FormatString("Physics material %s cannot have staticFriction = %f", GetName(), static_cast<double>(value)),
            this);
        value = 0.0f;
    }
    m_StaticFriction = value;
    if (m_KitMaterial != nullptr)
    {
        PhysicsReportContext context(this);
        m_KitMaterial->setStaticFriction(value);
    }
}

void PhysicMaterial::SetBounciness(float value)
{
    // Values outside 0 to 1 are reported and clamped, so 1.4 stores 1.
    if (value < 0.0f || value > 1.0f)
    {
        ErrorStringObject(
            FormatString("Physics material %s cannot have bounciness = %f", GetName(), static_cast<double>(value)),
            this);
        value = ClampBounciness(value);
    }
    m_Bounciness = value;
    if (m_KitMaterial != nullptr)
        m_KitMaterial->setRestitution(value);
    UpdateKitMaterialZeroWhenDefault();
}

void PhysicMaterial::SetFrictionCombine(int32_t mode)
{
    // The argument is in script numbering. Passing an already stored value would swap 1 and 2 by
    // mistake.
    m_FrictionCombine = SwapCombineNumbering(mode);
    if (m_KitMaterial != nullptr)
        m_KitMaterial->setFrictionCombineMode(static_cast<PxCombineMode::Enum>(m_FrictionCombine));
    UpdateKitMaterialZeroWhenDefault();
}

void PhysicMaterial::SetBounceCombine(int32_t mode)
{
    m_BounceCombine = SwapCombineNumbering(mode);
    if (m_KitMaterial != nullptr)
        m_KitMaterial->setRestitutionCombineMode(static_cast<PxCombineMode::Enum>(m_BounceCombine));
    UpdateKitMaterialZeroWhenDefault();
}

// Null means this object's own PhysX material; if that is missing as well, nothing happens.
// Another material can be passed to receive the same settings, as is done for the default.
void PhysicMaterial::ApplyTo(PxMaterial* material) const
{
    if (material == nullptr)
        material = m_KitMaterial;
    if (material == nullptr)
        return;
    PhysicsReportContext context(this);
    material->setDynamicFriction(m_DynamicFriction);
    material->setStaticFriction(m_StaticFriction);
    // Clamped again because a loaded m_Bounciness has not gone through SetBounciness.
    material->setRestitution(ClampBounciness(m_Bounciness));
    material->setFrictionCombineMode(static_cast<PxCombineMode::Enum>(m_FrictionCombine));
    material->setRestitutionCombineMode(static_cast<PxCombineMode::Enum>(m_BounceCombine));
}

void PhysicMaterial::UpdateKitMaterialZeroWhenDefault() const
{
    const PhysicsManager* manager = GetPhysicsManager();
    PxPhysics* physics = GetPhysicsObject();
    if (manager == nullptr || physics == nullptr || manager->GetCachedDefaultMaterial() != this)
        return;
    PxMaterial* material0 = nullptr;
    // Asks for one material starting at index 0. A count other than 1 means PhysX holds none yet,
    // and material0 is still null.
    if (physics->getMaterials(&material0, 1, 0) == 1)
        ApplyTo(material0);
}

PhysicMaterial* PhysicMaterial::CreateInstanceForCollider(PhysicMaterial* material, const Object* collider)
{
    const int32_t owner = collider != nullptr ? collider->GetInstanceID() : 0;
    // A material already made for this collider is handed back, so repeated calls do not pile up
    // copies. One owned by collider 42 is returned for 42 but copied for 43.
    if (material != nullptr && material->m_InstanceOwner == owner)
        return material;
    PhysicMaterial* copy = Object::Produce<PhysicMaterial>();
    if (copy == nullptr)
        return nullptr;
    // Supplies the defaults, such as friction 0.6, that remain when there is no source material.
    copy->Reset();
    if (material != nullptr)
    {
        copy->SetName(FormatString("%s (Instance)", material->GetName()).CStr());
        // Stored values are copied directly. Going through SetFrictionCombine would convert the
        // numbering a second time.
        copy->m_FrictionCombine = material->m_FrictionCombine;
        copy->m_BounceCombine = material->m_BounceCombine;
        copy->m_DynamicFriction = material->m_DynamicFriction;
        copy->m_StaticFriction = material->m_StaticFriction;
        copy->m_Bounciness = material->m_Bounciness;
    }
    else
    {
        copy->SetName("Default (Instance)");
    }
    copy->m_InstanceOwner = owner;
    // Must come after the fields are filled in, since this creates the PhysX material from them.
    copy->OnCreatedOrLoaded(kAwakeModeDefault);
    return copy;
}
