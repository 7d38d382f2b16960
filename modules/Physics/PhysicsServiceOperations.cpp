// The physics service's operations, slot by slot (PhysicsServiceOperations.def).
#include "modules/Physics/PhysicsServiceOperations.h"

#include <algorithm>
#include <iterator>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "modules/Physics/PhysicsServiceInterface.h"

namespace PhysicsServiceOperations
{
// Returns 1 on a hit and 0 otherwise; without a physics manager it returns 0 and leaves hit
// untouched. The query takes maxDistance before hit, the reverse of this signature.
int Raycast(const Vector3f& origin, const Vector3f& direction, PhysicsRaycastHit& hit, float maxDistance,
            uint32_t layerMask, int32_t triggerInteraction)
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetPhysicsQuery().Raycast(origin, direction, maxDistance, hit, layerMask,
                                                                    triggerInteraction)
               ? 1
               : 0;
}

bool DescribeColliderShape(Object* collider, ColliderShapeDescription& description)
{
    return PhysicsServiceInterface::DescribeColliderShape(collider, description);
}

namespace
{
// Walks depth first: a GameObject's own colliders are appended before those of its children.
// Enabled state is not looked at here, since CollectColliders filters afterwards.
void CollectFrom(const GameObject& gameObject, bool children, std::vector<Collider*>& out)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Collider* collider = ObjectCast<Collider>(gameObject.GetComponentAtIndex(i)))
            out.push_back(collider);
    const Transform* transform = children ? gameObject.GetTransform() : nullptr;
    for (size_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
        if (const GameObject* child = transform->GetChild(i)->GetGameObject())
            CollectFrom(*child, true, out);
}
} // namespace

// Appends to out without clearing it, yet the filter runs over the whole vector, so entries the
// caller put there earlier are filtered too. Unless keepAll is true, the order may change.
void CollectColliders(GameObject& gameObject, bool children, std::vector<Collider*>& out, bool keepAll)
{
    CollectFrom(gameObject, children, out);
    if (keepAll)
        return;
    // Disabled colliders leave by the last element taking their place.
    for (size_t i = 0; i < out.size();)
    {
        if (out[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        // The index stays put so that the moved element is tested next. With [A, B, C, D] and B
        // disabled, D moves to index 1, giving [A, D, C], and D is checked before C.
        out[i] = out.back();
        out.pop_back();
    }
}

void SetRigidbodyState(Rigidbody& rigidbody, const PhysicsServiceBodyState& state)
{
    rigidbody.SetPosition(state.position);
    rigidbody.SetRotation(state.rotation);
    rigidbody.SetVelocity(state.velocity);
    rigidbody.SetAngularVelocity(state.angularVelocity);
}

void GetRigidbodyState(const Rigidbody& rigidbody, PhysicsServiceBodyState& state)
{
    state.position = rigidbody.GetPosition();
    state.rotation = rigidbody.GetRotation();
    state.velocity = rigidbody.GetVelocity();
    state.angularVelocity = rigidbody.GetAngularVelocity();
}

Vector3f GetRigidbodyVelocity(const Rigidbody& rigidbody)
{
    return rigidbody.GetVelocity();
}

Vector3f GetGravity()
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}

bool GetIsKinematic(const Rigidbody& rigidbody)
{
    return rigidbody.GetIsKinematic();
}

// A collider other than a capsule is ignored, and an unchanged height is skipped by exact
// comparison to spare the rebuild.
void SetCapsuleColliderHeight(Component& collider, float height)
{
    // The collider rebuilds its shape from the new sizing and updates its body.
    if (CapsuleCollider* capsule = CapsuleColliderCast(&collider))
        if (capsule->GetHeight() != height)
            capsule->SetHeight(height);
}

void ConvertCollision(ScriptingObjectPtr& out, const Collision& collision)
{
    PhysicsInterface* service = GetPhysicsInterface();
    // With no service installed, out becomes null instead of keeping its old value.
    out = service != nullptr ? service->ConvertCollisionToScripting(collision) : nullptr;
}

void GetColliderReference(Object* object, Collider*& out)
{
    out = ObjectCast<Collider>(object);
}

void GetAttachedRigidbodyReference(const Collider& collider, Rigidbody*& out)
{
    out = collider.GetAttachedRigidbody();
}

namespace
{
// Allocates a result that the caller owns and must release. Sorting is by ascending instance ID,
// so 40, 7, 12 come out as 7, 12, 40; the comparison dereferences its pointers, so a list to be
// sorted must hold no null.
PhysicsServiceQueryResult* ResultOf(const std::vector<Collider*>& colliders, bool sorted)
{
    PhysicsServiceQueryResult* result = new PhysicsServiceQueryResult();
    result->colliders = colliders;
    if (sorted)
        std::sort(result->colliders.begin(), result->colliders.end(),
                  [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return result;
}
} // namespace

PhysicsServiceQueryResult* OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                      const Quaternionf& orientation, uint32_t layerMask, int32_t triggerInteraction,
                                      bool sorted)
{
    PhysicsManager* manager = GetPhysicsManager();
    // A missing manager gives an empty result and not null, so the caller can read and release it
    // as usual.
    if (manager == nullptr)
        return ResultOf({}, false);
    return ResultOf(
        manager->GetPhysicsQuery().OverlapBox(center, halfExtents, orientation, layerMask, triggerInteraction), sorted);
}

PhysicsServiceQueryResult* OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask,
                                         int32_t triggerInteraction, bool sorted)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return ResultOf({}, false);
    return ResultOf(manager->GetPhysicsQuery().OverlapSphere(center, radius, layerMask, triggerInteraction), sorted);
}

// Release deletes the object, so the pointer is dead after this call and must not be released
// twice. Null is accepted.
void ReleaseQueryResult(PhysicsServiceQueryResult* result)
{
    if (result != nullptr)
        result->Release();
}

uint32_t GetSceneGeneration()
{
    return GetPhysicsSceneGeneration();
}

void ReleaseOverlapResult(PhysicsServiceQueryResult* result)
{
    ReleaseQueryResult(result);
}

void ReleaseSweepResult(PhysicsServiceQueryResult* result)
{
    ReleaseQueryResult(result);
}

// The meaning of the result depends on all: the number of hits when true, otherwise 1 or 0. Three
// hits along the ray give 3 in the first mode and 1 in the second.
int FilteredRaycast(bool all, const PhysicsServiceRay& ray, const PhysicsServiceQueryFilter& filter)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return 0;
    PhysicsQuery& query = manager->GetPhysicsQuery();
    if (all)
        return int(
            query.RaycastAll(ray.origin, ray.direction, ray.maxDistance, filter.layerMask, filter.triggerInteraction)
                .size());
    return query.RaycastTest(ray.origin, ray.direction, ray.maxDistance, filter.layerMask, filter.triggerInteraction)
               ? 1
               : 0;
}

// Frees raw storage without running a destructor, so the block must come from ::operator new.
// Query results go through Release instead.
void FreeBlock(void* block)
{
    ::operator delete(block);
}
} // namespace PhysicsServiceOperations

const PhysicsServiceOperation* GetPhysicsServiceOperations()
{
    // Functions are stored as untyped pointers, so a caller must cast back to the exact signature,
    // and the compiler will not notice if the two drift apart.
    static const PhysicsServiceOperation kOperations[] = {
#define SORVI_PHYSICS_SERVICE_OPERATION(slot, name)                                                                    \
    {#name, reinterpret_cast<const void*>(&PhysicsServiceOperations::name)},
#include "modules/Physics/PhysicsServiceOperations.def"
#undef SORVI_PHYSICS_SERVICE_OPERATION
    };
    static_assert(std::size(kOperations) == kPhysicsServiceOperationCount);
    // Each row's slot is its place in the list.
    static constexpr int kSlots[] = {
#define SORVI_PHYSICS_SERVICE_OPERATION(slot, name) slot,
#include "modules/Physics/PhysicsServiceOperations.def"
#undef SORVI_PHYSICS_SERVICE_OPERATION
    };
    // Stops the build when a row is out of place: with rows 3 and 4 swapped, kSlots[3] would be 4
    // and the check would fail.
    static_assert(
        []
        {
            for (size_t i = 0; i < std::size(kSlots); ++i)
                if (kSlots[i] != int(i))
                    return false;
            return true;
        }());
    return kOperations;
}
