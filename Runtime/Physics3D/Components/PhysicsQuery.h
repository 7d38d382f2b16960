#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics3D/PhysicsKit.h"

class Collider;
class Rigidbody;

// One hit of a query as scripts receive it: the face is -1 except on
// triangle meshes; the barycentric coordinates are 0 for sweeps.
struct PhysicsRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceID = -1;
    float distance = 0.0f;
    Vector2f barycentric;
    Collider* collider = nullptr;
};

// How a query treats trigger colliders: 0 as the physics settings say,
// 1 never hit, 2 always hit.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// The kit's filter of every query: the ignored actor, triggers, bodies that
// detect no collisions, ignored collider pairs and the layer mask decide
// which shapes count; a ray's hit at distance 0 (it starts inside) does not.
class PhysicsQueryFilter final : public PxQueryFilterCallback
{
public:
    PhysicsQueryFilter(PxQueryHitType::Enum hitType, uint32_t layerMask, bool hitTriggers,
                       const PxRigidActor* ignoredActor = nullptr)
        : m_HitType(hitType), m_IgnoredActor(ignoredActor), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& queryFlags) override;
    PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) override;

private:
    PxQueryHitType::Enum m_HitType;
    const PxRigidActor* m_IgnoredActor;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// The scene queries of scripts and other modules, against the one scene;
// the all-hits and overlap forms answer in vectors this object reuses.
class PhysicsQuery
{
public:
    static constexpr uint32_t kTouchBatch = 128;

    PhysicsQuery();

    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, PhysicsRaycastHit& hit,
                 uint32_t layerMask, int32_t triggerInteraction);
    bool RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                     int32_t triggerInteraction);
    const std::vector<PhysicsRaycastHit>& RaycastAll(const Vector3f& origin, const Vector3f& direction,
                                                     float maxDistance, uint32_t layerMask, int32_t triggerInteraction);
    // Stops when the caller's buffer is full; the count written.
    int RaycastNonAlloc(const Vector3f& origin, const Vector3f& direction, PhysicsRaycastHit* results, int capacity,
                        float maxDistance, uint32_t layerMask, int32_t triggerInteraction);

    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     PhysicsRaycastHit& hit, float maxDistance, uint32_t layerMask, int32_t triggerInteraction);
    const std::vector<PhysicsRaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                         const Vector3f& direction, float maxDistance,
                                                         uint32_t layerMask, int32_t triggerInteraction);
    int CapsuleCastNonAlloc(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                            PhysicsRaycastHit* results, int capacity, float maxDistance, uint32_t layerMask,
                            int32_t triggerInteraction);
    bool BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                 const Vector3f& direction, PhysicsRaycastHit& hit, float maxDistance, uint32_t layerMask,
                 int32_t triggerInteraction);
    const std::vector<PhysicsRaycastHit>& BoxCastAll(const Vector3f& center, const Vector3f& halfExtents,
                                                     const Quaternionf& orientation, const Vector3f& direction,
                                                     float maxDistance, uint32_t layerMask, int32_t triggerInteraction);
    int BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                        const Vector3f& direction, PhysicsRaycastHit* results, int capacity, float maxDistance,
                        uint32_t layerMask, int32_t triggerInteraction);

    const std::vector<Collider*>& OverlapSphere(const Vector3f& position, float radius, uint32_t layerMask,
                                                int32_t triggerInteraction);
    const std::vector<Collider*>& OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                             const Quaternionf& orientation, uint32_t layerMask,
                                             int32_t triggerInteraction);
    const std::vector<Collider*>& OverlapCapsule(const Vector3f& point0, const Vector3f& point1, float radius,
                                                 uint32_t layerMask, int32_t triggerInteraction);
    int OverlapSphereNonAlloc(const Vector3f& position, float radius, Collider** results, int capacity,
                              uint32_t layerMask, int32_t triggerInteraction);
    int OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                           Collider** results, int capacity, uint32_t layerMask, int32_t triggerInteraction);
    int OverlapCapsuleNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius, Collider** results,
                               int capacity, uint32_t layerMask, int32_t triggerInteraction);
    bool CheckSphere(const Vector3f& position, float radius, uint32_t layerMask, int32_t triggerInteraction);
    bool CheckBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                  uint32_t layerMask, int32_t triggerInteraction);
    bool CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, uint32_t layerMask,
                      int32_t triggerInteraction);

    // The closest point on the collider placed at the position and rotation;
    // the point itself inside it, without a shape, or (logged) for a kind
    // of collider that has no closest point.
    Vector3f ClosestPoint(const Vector3f& point, Collider& collider, const Vector3f& position,
                          const Quaternionf& rotation);
    // Whether the two placed colliders overlap; then the direction to move
    // the first one apart and the distance.
    bool ComputePenetration(Collider& colliderA, const Vector3f& positionA, const Quaternionf& rotationA,
                            Collider& colliderB, const Vector3f& positionB, const Quaternionf& rotationB,
                            Vector3f& direction, float& distance);

    // The body's shapes swept from where they are; never hits the body itself.
    bool SweepTest(Rigidbody& body, const Vector3f& direction, float maxDistance, PhysicsRaycastHit& hit,
                   int32_t triggerInteraction);
    const std::vector<PhysicsRaycastHit>& SweepTestAll(Rigidbody& body, const Vector3f& direction, float maxDistance,
                                                       int32_t triggerInteraction);

    // The texture coordinate at a hit on a mesh collider whose mesh can be
    // read: the hit face's coordinates of the first set (the second with
    // channel 1, when the mesh has it), blended by the barycentric
    // coordinate; on a terrain collider the hit's place across the terrain
    // (x and z as fractions of its size); (0, 0) for anything else.
    static Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric,
                                             const Vector3f& point, int32_t faceIndex, int32_t channel);

    // The capsule of two end points and a radius: centre, half height and
    // the turn of the kit's X-aligned capsule.
    static PxTransform CapsulePose(const Vector3f& point1, const Vector3f& point2, float& halfHeight);

private:
    std::vector<PhysicsRaycastHit> m_Hits;
    std::vector<Collider*> m_Colliders;
};
