/*
 * Finds where the straight paths of particles over one step meet physics colliders. Candidates are
 * gathered first, by a scene query or from given instance IDs, using one box around all the paths.
 * CollideParticleSegments then tests each path against the candidates and appends a record for the
 * closest hit. Nothing is kept between calls, and the candidate lists hold plain pointers, so the
 * colliders must stay alive until the segments have been tested.
 */
#include "Runtime/Physics3D/Components/ParticleCollision.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"

namespace
{
// Keeps the query box from being flat: a single resting particle of radius zero still gets half
// extents of about 1e-5.
constexpr float kBoundsGrowth = 1e-5f;
// Lifts a reported point slightly off the surface along the normal.
constexpr float kPointLift = 1e-6f;
// Hit flags of the segment rays: position, normal, face (and distance unless both sides are asked for).
constexpr PxHitFlags kSegmentFlags = 515;
constexpr PxHitFlags kSegmentFlagsOneSide = 519;

struct Box
{
    Vector3f low, high;
    // The comparisons include equality, so boxes that just share a face touch. This matters for
    // segment boxes, which can have no thickness on an axis.
    bool Touches(const PxBounds3& b) const
    {
        return low.x <= b.maximum.x && high.x >= b.minimum.x && low.y <= b.maximum.y && high.y >= b.minimum.y &&
               low.z <= b.maximum.z && high.z >= b.minimum.z;
    }
};

Box SegmentBox(const Vector3f& a, const Vector3f& b, float grow)
{
    return {Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)) - Vector3f(grow, grow, grow),
            Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)) + Vector3f(grow, grow, grow)};
}

// The box of every segment, grown by the largest radius and a little more.
Box ParticlesBox(const ParticleCollisionInput& particles)
{
    // Reads the first particle, so the count must be at least 1. Both callers return early when it
    // is 0.
    Box box = SegmentBox(particles.previous[0], particles.next[0], 0);
    float radius = 0;
    for (size_t i = 0; i < particles.count; ++i)
    {
        const Box one = SegmentBox(particles.previous[i], particles.next[i], 0);
        box.low =
            Vector3f(std::min(box.low.x, one.low.x), std::min(box.low.y, one.low.y), std::min(box.low.z, one.low.z));
        box.high = Vector3f(std::max(box.high.x, one.high.x), std::max(box.high.y, one.high.y),
                            std::max(box.high.z, one.high.z));
        radius = std::max(radius, particles.radii != nullptr ? particles.radii[i] : 0.0f);
    }
    // One growth serves the whole box: radii of 0.1 and 0.5 grow each side by 0.50001. That may
    // admit colliders no particle reaches, which the segment test sorts out later.
    const float grow = radius + kBoundsGrowth;
    box.low = box.low - Vector3f(grow, grow, grow);
    box.high = box.high + Vector3f(grow, grow, grow);
    return box;
}

// Whether the segment starts inside a solid shape. The kit measures point
// distances to convex shapes only; triangle meshes and height fields are
// surfaces that only the ray meets.
bool StartsInside(const Vector3f& start, const PxGeometryHolder& geometry, const PxTransform& pose)
{
    // pointDistance gives a squared distance outside the shape and 0 within it, so the comparison
    // with 0 is exact and needs no tolerance.
    switch (geometry.getType())
    {
    case PxGeometryType::eBOX:
    case PxGeometryType::eSPHERE:
    case PxGeometryType::eCAPSULE:
    case PxGeometryType::eCONVEXMESH:
        return PxGeometryQuery::pointDistance(ToKit(start), geometry.any(), pose) == 0;
    default:
        return false;
    }
}

// The factor 1.0 asks for bounds without PhysX's usual slight inflation. The shape must be
// attached to an actor, as the actor is dereferenced.
PxBounds3 ShapeBounds(const PxShape& shape)
{
    return PxShapeExt::getWorldBounds(shape, *shape.getActor(), 1.0f);
}

// A collider without a rigidbody reports its own ID, so both IDs in its record are equal.
int32_t BodyOrColliderID(Collider& collider)
{
    Rigidbody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? body->GetInstanceID() : collider.GetInstanceID();
}
} // namespace

std::vector<Collider*> CollidersNearParticles(const ParticleCollisionInput& particles, uint32_t layerMask,
                                              bool includeDynamic, int maxColliders)
{
    // Rejecting limits below 1 also protects the size_t cast below, where a negative value would
    // turn into a huge one.
    if (particles.count == 0 || maxColliders < 1)
        return {};
    const Box box = ParticlesBox(particles);
    PhysicsQuery query;
    // The query takes a centre and half extents: a box from (0, 0, 0) to (4, 2, 2) becomes centre
    // (2, 1, 1) and half extents (2, 1, 1).
    std::vector<Collider*> found = query.OverlapBox((box.low + box.high) * 0.5f, (box.high - box.low) * 0.5f,
                                                    Quaternionf::Identity(), layerMask, kQueryTriggerIgnore);
    std::vector<Collider*> kept;
    for (Collider* collider : found)
    {
        // Once the limit is reached the rest are dropped, so the survivors are the first in query
        // order, not the nearest. Colliders filtered out do not use up the limit.
        if (collider->GetIsTrigger() || size_t(maxColliders) <= kept.size())
            continue;
        Rigidbody* body = collider->GetAttachedRigidbody();
        if (!includeDynamic && body != nullptr && !body->GetIsKinematic())
            continue;
        kept.push_back(collider);
    }
    return kept;
}

std::vector<Collider*> GivenCollidersNearParticles(const ParticleCollisionInput& particles, const int32_t* colliders,
                                                   size_t count)
{
    std::vector<Collider*> kept;
    if (particles.count == 0)
        return kept;
    const Box box = ParticlesBox(particles);
    // Keeps the caller's order and does not filter by layer, trigger or body type. IDs that yield
    // no collider are skipped.
    for (size_t i = 0; i < count; ++i)
    {
        Collider* collider = ObjectCast<Collider>(Object::FindByInstanceID(colliders[i]));
        GameObject* gameObject = collider != nullptr ? collider->GetGameObject() : nullptr;
        PxShape* shape = collider != nullptr ? collider->GetShape() : nullptr;
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && shape != nullptr &&
            box.Touches(ShapeBounds(*shape)))
            kept.push_back(collider);
    }
    return kept;
}

size_t CollideParticleSegments(const ParticleCollisionInput& particles, const std::vector<Collider*>& colliders,
                               bool bothSides, std::vector<ParticleCollisionRecord>& out)
{
    // The vector may already hold records; only those added here are counted in the result.
    const size_t before = out.size();
    for (size_t i = 0; i < particles.count; ++i)
    {
        const Vector3f start = particles.previous[i], segment = particles.next[i] - start;
        const float length = Magnitude(segment);
        const float radius = particles.radii != nullptr ? particles.radii[i] : 0.0f;
        const Box box = SegmentBox(start, particles.next[i], 0);
        Collider* best = nullptr;
        PxRaycastHit bestHit;
        // Starting at the largest float lets any real hit win.
        bestHit.distance = PX_MAX_F32;
        for (Collider* collider : colliders)
        {
            PxShape* shape = collider->GetShape();
            if (shape == nullptr || !box.Touches(ShapeBounds(*shape)))
                continue;
            const PxTransform pose = PxShapeExt::getGlobalPose(*shape, *shape->getActor());
            const PxGeometryHolder geometry = shape->getGeometry();
            // A start inside a solid sets only the distance, leaving position and normal unfilled.
            // A particle that did not move can be caught only this way, since the length test
            // comes before the division by length.
            PxRaycastHit hit;
            // A segment that starts inside meets the shape at once.
            if (StartsInside(start, geometry, pose))
                hit.distance = 0;
            else if (length <= 0 ||
                     PxGeometryQuery::raycast(ToKit(start), ToKit(segment / length), geometry.any(), pose, length,
                                              bothSides ? kSegmentFlags : kSegmentFlagsOneSide, 1, &hit) == 0)
                continue;
            // Hits at 0.8 and then 0.3 leave 0.3. On a tie the earlier collider in the list stays.
            if (hit.distance < bestHit.distance)
                best = collider, bestHit = hit;
        }
        if (best == nullptr)
            continue;
        ParticleCollisionRecord record;
        record.particleIndex = int32_t(i);
        record.start = start;
        record.segment = segment;
        // There is no usable surface normal here, so one is made at right angles to the path: a
        // segment along (1, 0, 0) gives (0, 0, 1). A vertical or zero segment makes the cross
        // product zero, and the up axis is used to avoid dividing by zero.
        if (bestHit.distance <= 0)
        {
            Vector3f normal = Cross(segment, Vector3f(0, 1, 0));
            const float n = Magnitude(normal);
            normal = n > 0 ? normal / n : Vector3f(0, 1, 0);
            record.normal = normal;
            record.point = start - normal * radius;
        }
        else
        {
            record.normal = FromKit(bestHit.normal);
            // The ray has no thickness, so the radius is added afterwards: with radius 0.5 on a
            // floor at height 0, the point lies at 0.500001.
            record.point = FromKit(bestHit.position) + record.normal * (radius + kPointLift);
        }
        record.colliderInstanceID = best->GetInstanceID();
        record.bodyInstanceID = BodyOrColliderID(*best);
        out.push_back(record);
    }
    return out.size() - before;
}
