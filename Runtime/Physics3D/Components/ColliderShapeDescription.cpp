// Colliders described as simple world-space shapes for code outside the module.
#include "Runtime/Physics3D/Components/ColliderShapeDescription.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsModuleInterface.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"

namespace
{
// The rotation turning the local up axis onto a capsule's axis.
Quaternionf CapsuleAxisRotation(int direction)
{
    // Sine and cosine of 45 degrees, the half angle of a quarter turn. A direction of 0 turns by
    // -90 degrees about Z, which takes (0, 1, 0) to (1, 0, 0).
    const float half = 0.70710678f;
    if (direction == 0)
        return Quaternionf(0.0f, 0.0f, -half, half);
    // A quarter turn about X takes (0, 1, 0) to (0, 0, 1).
    if (direction == 2)
        return Quaternionf(half, 0.0f, 0.0f, half);
    // Direction 1, like any other value, keeps the capsule upright along local Y.
    return Quaternionf::Identity();
}

// Signs are dropped, so a mirrored axis counts by its size: (-3, 1, 2) gives 3.
float LargestAbsolute(const Vector3f& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}
} // namespace

// Only a true result makes the description usable. On false it may be untouched, or already partly
// filled when the collider is known but its shape is not.
bool DescribeColliderShapeOf(Component& component, ColliderShapeDescription& description)
{
    Collider* collider = ObjectCast<Collider>(&component);
    const Transform* transform = collider != nullptr ? collider->GetTransform() : nullptr;
    if (transform == nullptr)
        return false;
    // Starts from defaults because each branch sets only its own fields; a mesh left from an
    // earlier call would otherwise survive into a box.
    description = ColliderShapeDescription();
    description.collider = collider;
    description.rotation = transform->GetRotation();
    if (MeshCollider* mesh = ObjectCast<MeshCollider>(collider))
    {
        description.mesh = mesh->GetSharedMesh();
        if (description.mesh == nullptr)
            return false;
        const Matrix3x3f scale = transform->GetWorldScaleMatrix();
        description.type = 0;
        description.position = transform->GetPosition();
        // For a mesh the size holds scale factors, the diagonal of the world scale matrix, and not
        // extents as for the other shapes.
        description.size = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        return true;
    }
    if (BoxCollider* box = ObjectCast<BoxCollider>(collider))
    {
        const Vector3f half = box->ComputeScaledHalfExtents(Vector3f(1.0f, 1.0f, 1.0f));
        description.type = 1;
        description.position = box->GetWorldCenter();
        // Half extents of (0.5, 1, 2) give a size of (1, 2, 4).
        description.size = Vector3f(2.0f * half.x, 2.0f * half.y, 2.0f * half.z);
        return true;
    }
    if (const SphereCollider* sphere = ObjectCast<SphereCollider>(collider))
    {
        // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 with
        // scale (1, -3, 2) gives a diameter of 3.
        const float diameter = 2.0f * std::fabs(sphere->GetRadius()) * LargestAbsolute(transform->GetLossyScale());
        description.type = 2;
        description.position = sphere->GetWorldCenter();
        description.size = Vector3f(diameter, diameter, diameter);
        return true;
    }
    if (const CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(collider))
    {
        const CapsuleCollider::RadiusAndLength scaled =
            capsule->ComputeScaledRadiusAndLength(Vector3f(1.0f, 1.0f, 1.0f));
        description.type = 3;
        description.position = capsule->GetWorldCenter();
        // The size is that of an upright capsule, its length excluding the two round ends: radius
        // 0.5 and length 1 give (1, 2, 1).
        description.size = Vector3f(2.0f * scaled.radius, scaled.length + 2.0f * scaled.radius, 2.0f * scaled.radius);
        // The axis turn is on the right so that it applies first, in the collider's local space,
        // before the transform's rotation.
        description.rotation = description.rotation * CapsuleAxisRotation(capsule->GetDirection());
        return true;
    }
    return false;
}

bool PhysicsModuleInterface::DescribeColliderShape(Component& collider, ColliderShapeDescription& out)
{
    return DescribeColliderShapeOf(collider, out);
}

void PhysicsModuleInterface::OverlapBoxColliders(const Vector3f& center, const Vector3f& halfExtents,
                                                 const Quaternionf& rotation, uint32_t layerMask,
                                                 int32_t triggerInteraction, std::vector<Component*>& out)
{
    // Cleared before the manager is checked, so a caller gets an empty list and no earlier results
    // when there is no manager.
    out.clear();
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    for (Collider* collider :
         manager->GetPhysicsQuery().OverlapBox(center, halfExtents, rotation, layerMask, triggerInteraction))
        out.push_back(collider);
}
