#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Collider2D;

// What a query keeps of the colliders it meets: triggers, layers, the world
// z of the collider's transform and the angle of a hit's normal (degrees).
struct QueryFilter2D
{
    bool useTriggers = false;
    bool useLayerMask = false;
    bool useDepth = false;
    bool useNormalAngle = false;
    int32_t layerMask = -1;
    float minDepth = -3.4028235e38f;
    float maxDepth = 3.4028235e38f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 360.0f;

    // Infinities become the largest floats, angles wrap into [0, 360) and
    // each range is ordered.
    void Normalize();
    // Inline: each is asked of every fixture a query meets.
    bool IsFilteringDepth(float z) const { return z >= minDepth && z <= maxDepth; }
    bool IsFilteringNormalAngle(const Vector2f& normal) const { return !useNormalAngle || IsFilteringAngle(normal); }

private:
    bool IsFilteringAngle(const Vector2f& normal) const;
};

// One hit of a ray or shape cast: for shape casts the centroid is the cast
// shape's position at the hit, else it is the hit point.
struct QueryHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

using QueryHits2D = std::vector<QueryHit2D>;
using QueryColliders2D = std::vector<Collider2D*>;

// The scene queries of the 2D world. Each returns its hits in order (ray and
// shape casts by fraction, overlaps by the colliders' world z), at most one
// per collider. A non-finite argument or a NaN distance returns nothing.
namespace Physics2DQueries
{
void Raycast(const Vector2f& origin, const Vector2f& direction, float distance, QueryFilter2D filter, QueryHits2D& out,
             const Collider2D* ignored = nullptr);
void Linecast(const Vector2f& start, const Vector2f& end, QueryFilter2D filter, QueryHits2D& out);
void CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, QueryFilter2D filter,
                QueryHits2D& out);
void BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
             QueryFilter2D filter, QueryHits2D& out);
void CapsuleCast(const Vector2f& origin, const Vector2f& size, int capsuleDirection, float angle,
                 const Vector2f& direction, float distance, QueryFilter2D filter, QueryHits2D& out);
void OverlapPoint(const Vector2f& point, QueryFilter2D filter, QueryColliders2D& out);
void OverlapCircle(const Vector2f& point, float radius, QueryFilter2D filter, QueryColliders2D& out);
void OverlapBox(const Vector2f& point, const Vector2f& size, float angle, QueryFilter2D filter, QueryColliders2D& out);
void OverlapArea(const Vector2f& pointA, const Vector2f& pointB, QueryFilter2D filter, QueryColliders2D& out);
void OverlapCapsule(const Vector2f& point, const Vector2f& size, int capsuleDirection, float angle,
                    QueryFilter2D filter, QueryColliders2D& out);
// A 3D ray through the 2D colliders at their transforms' depths.
void GetRayIntersection(const Ray& ray, float distance, int32_t layerMask, QueryHits2D& out);
// A cast of the collider's own shapes, the collider itself ignored.
void CastCollider(const Collider2D& collider, const Vector2f& direction, float distance, QueryFilter2D filter,
                  QueryHits2D& out);

// The three result forms: the first hit (false when none), at most the
// capacity of the caller's array, and every hit.
bool First(const QueryHits2D& hits, QueryHit2D& out);
size_t CopyLimited(const QueryHits2D& hits, QueryHit2D* out, size_t capacity);
} // namespace Physics2DQueries
