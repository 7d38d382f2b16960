#include "Runtime/Physics3D/PhysicsClasses.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModuleInterface.h"

bool Collider::IsIgnoringCollisionWith(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
}

void Collider::SetIgnoreCollisionWith(Collider* other, bool ignore)
{
    if (other == this)
        return;
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = it != m_IgnoredColliders.end() && *it == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(it, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(it);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

namespace
{
constexpr float kMinimumBoxHalfExtent = 1.1920929e-7f; // 2^-23
constexpr float kMinimumRoundSize = 0.00001f;

Vector3f LossyScaleOf(const Component& component)
{
    const Transform* transform = component.GetTransform();
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

Vector3f WorldPointOf(const Component& component, const Vector3f& local)
{
    const Transform* transform = component.GetTransform();
    return transform != nullptr ? transform->TransformPoint(local) : local;
}

float Component3(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
} // namespace

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (IsTypeTreeReadTransfer<TransferFunction>() && !transfer.IsCurrentVersion())
    {
        // Older data stores half sizes.
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
    {
        transfer.Transfer(m_Size, "m_Size");
    }
    transfer.Transfer(m_Center, "m_Center");
}

Vector3f BoxCollider::ComputeScaledHalfExtents(const Vector3f& factor) const
{
    const Vector3f s = LossyScaleOf(*this);
    Vector3f h((s.x * factor.x) * m_Size.x * 0.5f, (s.y * factor.y) * m_Size.y * 0.5f,
               (s.z * factor.z) * m_Size.z * 0.5f);
    for (float* c : {&h.x, &h.y, &h.z})
    {
        *c = std::fabs(*c);
        if (!(*c > kMinimumBoxHalfExtent))
            *c = kMinimumBoxHalfExtent;
    }
    return h;
}

Vector3f BoxCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

float SphereCollider::ComputeScaledRadius(const Vector3f& factor) const
{
    const Vector3f s = LossyScaleOf(*this);
    const float m = std::max({std::fabs(s.x * factor.x), std::fabs(s.y * factor.y), std::fabs(s.z * factor.z)});
    const float r = std::fabs(m_Radius * m);
    return r < kMinimumRoundSize ? kMinimumRoundSize : r;
}

Vector3f SphereCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

CapsuleCollider::RadiusAndLength CapsuleCollider::ComputeScaledRadiusAndLength(const Vector3f& factor) const
{
    const Vector3f s = LossyScaleOf(*this);
    const Vector3f v(s.x * factor.x, s.y * factor.y, s.z * factor.z);
    const int d = AxisIndex();
    float height = std::fabs(Component3(v, d) * m_Height);
    if (height < kMinimumRoundSize)
        height = kMinimumRoundSize;
    // Keeps its sign: a negative radius clamps below rather than flipping.
    const float radius =
        m_Radius * std::max(std::fabs(Component3(v, (d + 1) % 3)), std::fabs(Component3(v, (d + 2) % 3)));
    const float length = height - 2.0f * radius;
    return {radius < kMinimumRoundSize ? kMinimumRoundSize : radius,
            length < kMinimumRoundSize ? kMinimumRoundSize : length};
}

Quaternionf CapsuleCollider::GetAxisRotation() const
{
    const float half = 0.70710678f; // sin and cos of 45 degrees
    switch (AxisIndex())
    {
    case 1:
        return Quaternionf(0.0f, 0.0f, -half, half);
    case 2:
        return Quaternionf(0.0f, half, 0.0f, half);
    default:
        return Quaternionf::Identity();
    }
}

Vector3f CapsuleCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

void PhysicsInterface::SetCapsuleColliderHeight(Component& collider, float height)
{
    if (CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(&collider))
        capsule->SetHeight(height);
}

namespace
{
PhysicsInterface s_PhysicsInterface;

void InstallPhysicsInterfaceCallback()
{
    InstallPhysicsInterface();
}

void RemovePhysicsInterfaceCallback()
{
    RemovePhysicsInterface();
}
} // namespace

void InstallPhysicsInterface()
{
    SetPhysicsInterface(&s_PhysicsInterface);
}

void RemovePhysicsInterface()
{
    if (GetPhysicsInterface() == &s_PhysicsInterface)
        SetPhysicsInterface(nullptr);
}

void RegisterPhysicsModuleClasses(TypeRegistry& registry)
{
    constexpr bool kAbstract = true;
    RegisterObjectClass<Rigidbody>(registry, {54, "Rigidbody"});
    PhysicsManager::RegisterClass(registry);
    RegisterObjectClass<Collider>(registry, {56, "Collider", "", kAbstract});
    RegisterObjectClass<Joint>(registry, {57, "Joint", "", kAbstract});
    RegisterObjectClass<HingeJoint>(registry, {59, "HingeJoint"});
    RegisterObjectClass<MeshCollider>(registry, {64, "MeshCollider"});
    RegisterObjectClass<BoxCollider>(registry, {65, "BoxCollider"});
    RegisterObjectClass<ConstantForce>(registry, {75, "ConstantForce"});
    PhysicMaterial::RegisterClass(registry);
    RegisterObjectClass<SphereCollider>(registry, {135, "SphereCollider"});
    RegisterObjectClass<CapsuleCollider>(registry, {136, "CapsuleCollider"});
    RegisterObjectClass<FixedJoint>(registry, {138, "FixedJoint"});
    RegisterObjectClass<CharacterController>(registry, {143, "CharacterController"});
    RegisterObjectClass<CharacterJoint>(registry, {144, "CharacterJoint"});
    RegisterObjectClass<SpringJoint>(registry, {145, "SpringJoint"});
    RegisterObjectClass<ConfigurableJoint>(registry, {153, "ConfigurableJoint"});
}

// The module's registration: its classes, then its lifecycle steps.
void RegisterPhysicsModule(TypeRegistry& registry)
{
    RegisterPhysicsModuleClasses(registry);
    AddModuleInitializeStep(&InstallPhysicsInterfaceCallback);
    GetModuleCallbacks().cleanup.Register(&RemovePhysicsInterfaceCallback);
}
