#pragma once
// The physics service's operation table (PhysicsServiceOperations.def): one
// function per slot, each forwarding to the 3D physics subsystem except the
// shape description, which the service decides itself.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class Collider;
class Component;
class GameObject;
class Object;
class Rigidbody;
struct Collision;
struct ColliderShapeDescription;
struct PhysicsRaycastHit;

// A rigidbody's pose and motion, read and written as one record.
struct PhysicsServiceBodyState
{
    Vector3f position;
    Quaternionf rotation = Quaternionf::Identity();
    Vector3f velocity;
    Vector3f angularVelocity;
};

// A world query's result object: the query's colliders, released through its
// own first operation.
class PhysicsServiceQueryResult
{
public:
    virtual void Release() { delete this; }
    virtual ~PhysicsServiceQueryResult() = default;
    std::vector<Collider*> colliders;
};

// The ray of the filtered query; "all" selects every hit instead of the first.
struct PhysicsServiceRay
{
    Vector3f origin;
    Vector3f direction;
    float maxDistance = 0.0f;
};

struct PhysicsServiceQueryFilter
{
    uint32_t layerMask = ~0u;
    int32_t triggerInteraction = 0;
};

namespace PhysicsServiceOperations
{
int Raycast(const Vector3f& origin, const Vector3f& direction, PhysicsRaycastHit& hit, float maxDistance,
            uint32_t layerMask, int32_t triggerInteraction);
bool DescribeColliderShape(Object* collider, ColliderShapeDescription& description);
void CollectColliders(GameObject& gameObject, bool children, std::vector<Collider*>& out, bool keepAll);
void SetRigidbodyState(Rigidbody& rigidbody, const PhysicsServiceBodyState& state);
void GetRigidbodyState(const Rigidbody& rigidbody, PhysicsServiceBodyState& state);
Vector3f GetRigidbodyVelocity(const Rigidbody& rigidbody);
Vector3f GetGravity();
bool GetIsKinematic(const Rigidbody& rigidbody);
void SetCapsuleColliderHeight(Component& collider, float height);
void ConvertCollision(ScriptingObjectPtr& out, const Collision& collision);
void GetColliderReference(Object* object, Collider*& out);
void GetAttachedRigidbodyReference(const Collider& collider, Rigidbody*& out);
PhysicsServiceQueryResult* OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                      const Quaternionf& orientation, uint32_t layerMask, int32_t triggerInteraction,
                                      bool sorted);
PhysicsServiceQueryResult* OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask,
                                         int32_t triggerInteraction, bool sorted);
void ReleaseQueryResult(PhysicsServiceQueryResult* result);
uint32_t GetSceneGeneration();
void ReleaseOverlapResult(PhysicsServiceQueryResult* result);
void ReleaseSweepResult(PhysicsServiceQueryResult* result);
int FilteredRaycast(bool all, const PhysicsServiceRay& ray, const PhysicsServiceQueryFilter& filter);
void FreeBlock(void* block);
} // namespace PhysicsServiceOperations

// One slot of the table: its operation's name and function.
struct PhysicsServiceOperation
{
    const char* name;
    const void* function;
};

constexpr size_t kPhysicsServiceOperationCount = 20;
// The table in slot order.
const PhysicsServiceOperation* GetPhysicsServiceOperations();
