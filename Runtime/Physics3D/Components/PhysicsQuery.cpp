/*
 * Runs ray, sweep, overlap and placed-collider queries through PhysX and turns the results into
 * engine types. A scene query builds a PhysicsQueryFilter from a layer mask and trigger setting,
 * then either takes one blocking hit or lets a TouchCollector pass touches to a sink that fills a
 * vector or a caller's buffer. Methods that return a vector share m_Hits or m_Colliders, so a
 * returned reference keeps its contents only until the next such call on the same object. Scene
 * queries report nothing when there is no scene. ClosestPoint and ComputePenetration work on
 * geometry alone, and CalculateRaycastTexCoord works from the data of an earlier hit.
 */
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "Runtime/Physics3D/Components/TerrainCollider.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
constexpr float kLargestDistance = 3.4028235e38f;
// Half the square root of the largest float: the radius squared is then a quarter of that float,
// and even the squared diameter stays about at the limit instead of becoming infinite.
const float kLargestRadius = 0.5f * std::sqrt(3.4028235e38f);
// PhysX calls preFilter only when ePREFILTER is set; without it the layer mask, the trigger
// setting and the ignored actor would have no effect.
constexpr PxQueryFlags kFilteredShapes = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
// Rays also run postFilter, which drops hits at distance zero. Sweeps and overlaps must not use
// this set: a sweep keeps its starting overlaps, and an overlap hit has no distance to read.
constexpr PxQueryFlags kFilteredRays = kFilteredShapes | PxQueryFlag::ePOSTFILTER;

// Ignore and Collide decide by themselves; any other value defers to the manager's global setting,
// and with no manager triggers are hit.
bool HitsTriggers(int32_t interaction)
{
    if (interaction == kQueryTriggerIgnore)
        return false;
    if (interaction == kQueryTriggerCollide)
        return true;
    const PhysicsManager* manager = GetPhysicsManager();
    return manager == nullptr || manager->GetQueriesHitTriggers();
}

// With the backface setting on, eMESH_BOTH_SIDES makes mesh triangles count from behind as well;
// otherwise PhysX applies its usual culling of single-sided triangles.
PxHitFlags QueryHitFlags()
{
    const PhysicsManager* manager = GetPhysicsManager();
    const PxHitFlags flags = PxHitFlag::ePOSITION | PxHitFlag::eIMPACT | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    return manager != nullptr && manager->GetQueriesHitBackfaces() ? PxHitFlags(flags | PxHitFlag::eMESH_BOTH_SIDES)
                                                                   : flags;
}

// PhysX wants a finite length, so positive infinity becomes the largest float. Other values pass
// through unchanged.
float KitDistance(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? kLargestDistance : distance;
}

// Shared by rays and sweeps; the sweep flag matters only for the point, and the barycentric and
// face fields are filled only for ray hits. The cast of userData is unchecked, so every shape in
// the scene must store its Collider there, typed as Collider.
template <class Hit> PhysicsRaycastHit ToHit(const Hit& kit, bool sweep)
{
    PhysicsRaycastHit hit;
    // A sweep that starts overlapping reports no point.
    hit.point = sweep && kit.distance <= 0.0f ? Vector3f() : FromKit(kit.position);
    hit.normal = FromKit(kit.normal);
    hit.distance = kit.distance;
    hit.collider = kit.shape != nullptr ? static_cast<Collider*>(kit.shape->userData) : nullptr;
    if constexpr (std::is_same_v<Hit, PxRaycastHit>)
    {
        hit.barycentric = Vector2f(kit.u, kit.v);
        // PhysX marks a hit without a face as 0xFFFFFFFF. It becomes -1, which
        // CalculateRaycastTexCoord turns away with its test for a negative index.
        hit.faceID = kit.faceIndex == 0xFFFFFFFFu ? -1 : int32_t(kit.faceIndex);
    }
    return hit;
}

// Takes the touches of a query a batch at a time; the sink answers false to
// stop the query.
template <class Hit> struct TouchCollector : PxHitCallback<Hit>
{
    // The base class keeps the address of m_Batch, which lies inside this object. A collector must
    // therefore stay where it was built for the whole query; a copy would still point at the first
    // one's batch.
    explicit TouchCollector(std::function<bool(const Hit&)> sink)
        : PxHitCallback<Hit>(m_Batch, PhysicsQuery::kTouchBatch), m_Sink(std::move(sink))
    {
    }
    bool processTouches(const Hit* buffer, uint32_t count) override
    {
        // The touches go to the sink one by one. At the first refusal the rest of the batch is
        // skipped, m_Stopped is set, and the false return tells PhysX to end the query.
        for (uint32_t i = 0; i < count; ++i)
            if (!m_Sink(buffer[i]))
                return m_Stopped = true, false;
        return true;
    }
    // The last batch stays in the buffer when the query ends.
    void Drain()
    {
        // After a stop the batch has already been offered to the sink, so it must not be offered
        // again. When no touches are left, nbTouches is 0 and the call does nothing.
        if (!m_Stopped)
            processTouches(this->touches, this->nbTouches);
    }
    Hit m_Batch[PhysicsQuery::kTouchBatch];
    std::function<bool(const Hit&)> m_Sink;
    bool m_Stopped = false;
};

// A sink that appends to a vector, or fills a caller buffer and stops.
template <class Hit> std::function<bool(const Hit&)> IntoVector(std::vector<PhysicsRaycastHit>& out, bool sweep)
{
    // The vector is held by reference and must outlive the query. This sink always answers true,
    // so the query runs to its end however many touches there are.
    return [&out, sweep](const Hit& hit)
    {
        out.push_back(ToHit(hit, sweep));
        return true;
    };
}

template <class Hit>
std::function<bool(const Hit&)> IntoBuffer(PhysicsRaycastHit* out, int capacity, int& count, bool sweep)
{
    // The count is the caller's variable, held by reference, and doubles as the next free slot.
    // With capacity 2, the first touch goes to slot 0 and asks for more; the second goes to slot
    // 1, makes the count 2 and stops the query. PhysX gives touches in no fixed order, so a full
    // buffer need not hold the nearest ones.
    return [out, capacity, &count, sweep](const Hit& hit)
    {
        if (count >= capacity)
            return false;
        out[count++] = ToHit(hit, sweep);
        return count < capacity;
    };
}

PxVec3 UnitDirection(const Vector3f& direction)
{
    // Sweep distances are measured along a unit vector: (0, 0, 5) becomes (0, 0, 1). A zero vector
    // is passed on as it is, since dividing by its length would give NaN.
    const float length = Magnitude(direction);
    return length > 0.0f ? ToKit(direction / length) : ToKit(direction);
}

// A sweep of any geometry: the closest block, or the touches.
bool SweepBlock(const PxGeometry& geometry, const PxTransform& pose, const Vector3f& direction, float maxDistance,
                PhysicsRaycastHit& hit, uint32_t layerMask, int32_t triggerInteraction)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    // With eBLOCK every accepted shape blocks, so PhysX shortens the sweep as it finds hits and
    // ends with the closest one. The caller's hit is written only on success.
    PhysicsQueryFilter filter(PxQueryHitType::eBLOCK, layerMask, HitsTriggers(triggerInteraction));
    PxSweepBuffer result;
    if (!scene->sweep(geometry, pose, UnitDirection(direction), KitDistance(maxDistance), result, QueryHitFlags(),
                      PxQueryFilterData(kFilteredShapes), &filter) ||
        !result.hasBlock)
        return false;
    hit = ToHit(result.block, true);
    return true;
}

void SweepTouches(const PxGeometry& geometry, const PxTransform& pose, const Vector3f& direction, float maxDistance,
                  uint32_t layerMask, int32_t triggerInteraction, std::function<bool(const PxSweepHit&)> sink)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // With eTOUCH no shape stops the sweep, so shapes behind the first one are reported too.
    PhysicsQueryFilter filter(PxQueryHitType::eTOUCH, layerMask, HitsTriggers(triggerInteraction));
    TouchCollector<PxSweepHit> collector(std::move(sink));
    scene->sweep(geometry, pose, UnitDirection(direction), KitDistance(maxDistance), collector, QueryHitFlags(),
                 PxQueryFilterData(kFilteredShapes), &filter);
    // Has to follow the scene call: it hands over what is still in the batch, before the collector
    // goes out of scope.
    collector.Drain();
}

// The colliders of the shapes that overlap the geometry.
void OverlapTouches(const PxGeometry& geometry, const PxTransform& pose, uint32_t layerMask, int32_t triggerInteraction,
                    std::function<bool(const PxOverlapHit&)> sink)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    PhysicsQueryFilter filter(PxQueryHitType::eTOUCH, layerMask, HitsTriggers(triggerInteraction));
    TouchCollector<PxOverlapHit> collector(std::move(sink));
    scene->overlap(geometry, pose, collector, PxQueryFilterData(kFilteredShapes), &filter);
    // Overlaps use the same order as SweepTouches: query first, then the remaining batch.
    collector.Drain();
}

bool OverlapAny(const PxGeometry& geometry, const PxTransform& pose, uint32_t layerMask, int32_t triggerInteraction)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    PhysicsQueryFilter filter(PxQueryHitType::eBLOCK, layerMask, HitsTriggers(triggerInteraction));
    PxOverlapBuffer result;
    // Only a yes or no is needed, so eANY_HIT lets PhysX stop at the first accepted shape instead
    // of visiting them all.
    return scene->overlap(geometry, pose, result, PxQueryFilterData(kFilteredShapes | PxQueryFlag::eANY_HIT),
                          &filter) &&
           result.hasAnyHits();
}

std::function<bool(const PxOverlapHit&)> CollidersInto(std::vector<Collider*>& out)
{
    return [&out](const PxOverlapHit& hit)
    {
        // One entry is added per overlapping shape, without sorting or removing duplicates.
        out.push_back(static_cast<Collider*>(hit.shape->userData));
        return true;
    };
}

std::function<bool(const PxOverlapHit&)> CollidersInto(Collider** out, int capacity, int& count)
{
    return [out, capacity, &count](const PxOverlapHit& hit)
    {
        // Checked before the write, so that nothing lands past the end even if a touch arrives
        // when the buffer is full; the test after the write stops the query as soon as the last
        // slot is taken.
        if (count >= capacity)
            return false;
        out[count++] = static_cast<Collider*>(hit.shape->userData);
        return count < capacity;
    };
}

PxSphereGeometry SphereOf(float radius)
{
    // Only the upper end is limited. A radius of infinity becomes kLargestRadius, while zero or
    // negative values go to PhysX as given.
    return PxSphereGeometry(std::min(radius, kLargestRadius));
}

PxTransform BoxPose(const Vector3f& center, const Quaternionf& orientation)
{
    return PxTransform(ToKit(center), ToKit(orientation));
}

// The pose a ClosestPoint or ComputePenetration places a collider at: its
// centre moved by the position (not turned), turned by the rotation.
bool PlacedShape(Collider& collider, const Vector3f& position, const Quaternionf& rotation, PxGeometryHolder& geometry,
                 PxTransform& pose)
{
    // A collider without a shape cannot be placed, and both callers then give up. The geometry is
    // taken from the live shape, but its pose in the scene is not used.
    PxShape* shape = collider.GetShape();
    if (shape == nullptr)
        return false;
    geometry = shape->getGeometry();
    Vector3f center;
    // PhysX capsules lie along X, so a capsule's axis rotation is multiplied on the right: the
    // capsule is first turned to its own axis, then by the caller's rotation. Boxes and spheres
    // need only the latter.
    PxQuat turn = ToKit(rotation);
    if (const BoxCollider* box = ObjectCast<BoxCollider>(&collider))
        center = box->GetCenter();
    else if (const SphereCollider* sphere = ObjectCast<SphereCollider>(&collider))
        center = sphere->GetCenter();
    else if (const CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(&collider))
        center = capsule->GetCenter(), turn = turn * ToKit(capsule->GetAxisRotation());
    // For position (10, 0, 0) and centre (0, 1, 0) the pose sits at (10, 1, 0), whatever the
    // rotation.
    pose = PxTransform(ToKit(position + center), turn);
    return true;
}

bool HasClosestPoint(const Collider& collider)
{
    return ObjectCast<BoxCollider>(&collider) != nullptr || ObjectCast<SphereCollider>(&collider) != nullptr ||
           ObjectCast<CapsuleCollider>(&collider) != nullptr;
}

// Body sweeps take no mask from the caller; the collision row of the body's layer serves as the
// mask, where bit n lets in shapes on layer n.
uint32_t SweepLayerMask(const Rigidbody& body)
{
    const GameObject* gameObject = body.GetGameObject();
    const PhysicsManager* manager = GetPhysicsManager();
    const int layer = gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : -1;
    // Without a manager or a valid layer there is no row to look up, and the mask becomes
    // 0xFFFFFFFB: every layer except 2.
    if (manager == nullptr || layer < 0 || layer >= PhysicsManager::kLayerCount)
        return ~(1u << 2);
    return manager->GetLayerCollisionRow(layer);
}
} // namespace

// ---- filter ---------------------------------------------------------------------------

PxQueryHitType::Enum PhysicsQueryFilter::preFilter(const PxFilterData& filterData, const PxShape* shape,
                                                   const PxRigidActor* actor, PxHitFlags&)
{
    // The layer mask first: it turns away most shapes of a masked query.
    const PxFilterData words = shape->getQueryFilterData();
    // The low byte of word0 is the shape's layer. The & 31 keeps the shift within 32 bits, but
    // would also fold layer 40 onto bit 8, so the second test refuses layers of 32 and above.
    if ((m_LayerMask & (1u << (words.word0 & 31))) == 0 || (words.word0 & 0xFF) >= 32)
        return PxQueryHitType::eNONE;
    // The null test keeps a filter without an ignored actor from matching a null actor. Body
    // sweeps pass their own actor here so that they do not hit themselves.
    if (actor == m_IgnoredActor && m_IgnoredActor != nullptr)
        return PxQueryHitType::eNONE;
    if (!m_HitTriggers && (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
        return PxQueryHitType::eNONE;
    // An actor's userData must be either null or a Rigidbody, as the cast is unchecked. Null means
    // there is no body to ask, and the shape goes on to the next test.
    if (const Rigidbody* body = actor != nullptr ? static_cast<const Rigidbody*>(actor->userData) : nullptr)
        if (!body->GetAppliedDetectCollisions())
            return PxQueryHitType::eNONE;
    // A shape that passes every test gets the hit type chosen when the filter was built, so one
    // filter class serves both closest-hit and collect-all queries.
    return CollidersIgnoreEachOther(filterData, words) ? PxQueryHitType::eNONE : m_HitType;
}

PxQueryHitType::Enum PhysicsQueryFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    // PhysX reports a ray that starts inside a solid shape as a hit at distance 0; dropping it
    // lets the ray go on to what lies beyond. The cast holds because only ray queries ask for this
    // step, and their hits derive from PxLocationHit.
    return static_cast<const PxLocationHit&>(hit).distance <= 0.0f ? PxQueryHitType::eNONE : m_HitType;
}

// ---- rays -------------------------------------------------------------------------------

PhysicsQuery::PhysicsQuery()
{
    // Room for one full batch up front, so that small results need no allocation. Clearing the
    // vectors later keeps this capacity.
    m_Hits.reserve(kTouchBatch);
    m_Colliders.reserve(kTouchBatch);
}

bool PhysicsQuery::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, PhysicsRaycastHit& hit,
                           uint32_t layerMask, int32_t triggerInteraction)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    PhysicsQueryFilter filter(PxQueryHitType::eBLOCK, layerMask, HitsTriggers(triggerInteraction));
    PxRaycastBuffer result;
    // The direction is passed on unscaled, unlike in the sweeps, and PhysX expects unit length, so
    // callers of the ray methods must normalise it.
    if (!scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), result, QueryHitFlags(),
                        PxQueryFilterData(kFilteredRays), &filter) ||
        !result.hasBlock)
        return false;
    hit = ToHit(result.block, false);
    return true;
}

bool PhysicsQuery::RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                               int32_t triggerInteraction)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    PhysicsQueryFilter filter(PxQueryHitType::eBLOCK, layerMask, HitsTriggers(triggerInteraction));
    PxRaycastBuffer result;
    // With eANY_HIT the hit found may not be the closest, which is why only its existence is
    // returned.
    return scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), result, QueryHitFlags(),
                          PxQueryFilterData(kFilteredRays | PxQueryFlag::eANY_HIT), &filter) &&
           result.hasAnyHits();
}

const std::vector<PhysicsRaycastHit>& PhysicsQuery::RaycastAll(const Vector3f& origin, const Vector3f& direction,
                                                               float maxDistance, uint32_t layerMask,
                                                               int32_t triggerInteraction)
{
    // Cleared before the scene test, so that without a scene the caller gets an empty list and not
    // the hits of an earlier query.
    m_Hits.clear();
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return m_Hits;
    PhysicsQueryFilter filter(PxQueryHitType::eTOUCH, layerMask, HitsTriggers(triggerInteraction));
    TouchCollector<PxRaycastHit> collector(IntoVector<PxRaycastHit>(m_Hits, false));
    scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), collector, QueryHitFlags(),
                   PxQueryFilterData(kFilteredRays), &filter);
    collector.Drain();
    return m_Hits;
}

int PhysicsQuery::RaycastNonAlloc(const Vector3f& origin, const Vector3f& direction, PhysicsRaycastHit* results,
                                  int capacity, float maxDistance, uint32_t layerMask, int32_t triggerInteraction)
{
    int count = 0;
    PxScene* scene = GetPhysicsScene();
    // With no slot to fill, the scene query is skipped altogether, and the results pointer is
    // never touched.
    if (scene == nullptr || capacity <= 0)
        return 0;
    PhysicsQueryFilter filter(PxQueryHitType::eTOUCH, layerMask, HitsTriggers(triggerInteraction));
    TouchCollector<PxRaycastHit> collector(IntoBuffer<PxRaycastHit>(results, capacity, count, false));
    scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), collector, QueryHitFlags(),
                   PxQueryFilterData(kFilteredRays), &filter);
    collector.Drain();
    return count;
}

// ---- sweeps -------------------------------------------------------------------------------

PxTransform PhysicsQuery::CapsulePose(const Vector3f& point1, const Vector3f& point2, float& halfHeight)
{
    // PhysX capsules run along X, so the pose turns X onto the line between the points. For (0, 0,
    // 0) and (0, 2, 0) the half height is 1, the centre is (0, 1, 0), and the rotation is a
    // quarter turn about Z, which takes X to Y.
    const Vector3f axis = point2 - point1;
    const float length = Magnitude(axis);
    halfHeight = length * 0.5f;
    const PxVec3 center = ToKit((point1 + point2) * 0.5f);
    // Coinciding points, or an axis along -X: the half turn about Z.
    if (length + axis.x < 1e-4f)
        return PxTransform(center, PxQuat(0, 0, 1, 0));
    // The shortest turn from X to n is the quaternion (X cross n, 1 + X dot n), which gives (0,
    // -n.z, n.y, 1 + n.x) before normalising. It shrinks to zero length as n nears -X, so the
    // branch above must catch that case first.
    const Vector3f n = axis / length;
    const Quaternionf shortest = Normalize(Quaternionf(0.0f, -n.z, n.y, 1.0f + n.x));
    return PxTransform(center, ToKit(shortest));
}

bool PhysicsQuery::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                               PhysicsRaycastHit& hit, float maxDistance, uint32_t layerMask,
                               int32_t triggerInteraction)
{
    float halfHeight = 0;
    // The pose is computed in its own statement because it also sets halfHeight, which the
    // geometry below reads.
    const PxTransform pose = CapsulePose(point1, point2, halfHeight);
    return SweepBlock(PxCapsuleGeometry(radius, halfHeight), pose, direction, maxDistance, hit, layerMask,
                      triggerInteraction);
}

const std::vector<PhysicsRaycastHit>& PhysicsQuery::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                                   float radius, const Vector3f& direction,
                                                                   float maxDistance, uint32_t layerMask,
                                                                   int32_t triggerInteraction)
{
    // Empties the list shared with the other hit-collecting methods, so a reference returned by an
    // earlier one changes here.
    m_Hits.clear();
    float halfHeight = 0;
    const PxTransform pose = CapsulePose(point1, point2, halfHeight);
    SweepTouches(PxCapsuleGeometry(radius, halfHeight), pose, direction, maxDistance, layerMask, triggerInteraction,
                 IntoVector<PxSweepHit>(m_Hits, true));
    return m_Hits;
}

int PhysicsQuery::CapsuleCastNonAlloc(const Vector3f& point1, const Vector3f& point2, float radius,
                                      const Vector3f& direction, PhysicsRaycastHit* results, int capacity,
                                      float maxDistance, uint32_t layerMask, int32_t triggerInteraction)
{
    int count = 0;
    if (capacity <= 0)
        return 0;
    float halfHeight = 0;
    const PxTransform pose = CapsulePose(point1, point2, halfHeight);
    // The sink writes to the local count by reference, so the count is complete once SweepTouches
    // returns.
    SweepTouches(PxCapsuleGeometry(radius, halfHeight), pose, direction, maxDistance, layerMask, triggerInteraction,
                 IntoBuffer<PxSweepHit>(results, capacity, count, true));
    return count;
}

bool PhysicsQuery::BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                           const Vector3f& direction, PhysicsRaycastHit& hit, float maxDistance, uint32_t layerMask,
                           int32_t triggerInteraction)
{
    // The extents are half sizes: a box 2 wide, 1 high and 4 deep is given as (1, 0.5, 2).
    return SweepBlock(PxBoxGeometry(ToKit(halfExtents)), BoxPose(center, orientation), direction, maxDistance, hit,
                      layerMask, triggerInteraction);
}

const std::vector<PhysicsRaycastHit>& PhysicsQuery::BoxCastAll(const Vector3f& center, const Vector3f& halfExtents,
                                                               const Quaternionf& orientation,
                                                               const Vector3f& direction, float maxDistance,
                                                               uint32_t layerMask, int32_t triggerInteraction)
{
    m_Hits.clear();
    // The list holds the touches in the order PhysX gave them; a caller that needs them by
    // distance has to sort.
    SweepTouches(PxBoxGeometry(ToKit(halfExtents)), BoxPose(center, orientation), direction, maxDistance, layerMask,
                 triggerInteraction, IntoVector<PxSweepHit>(m_Hits, true));
    return m_Hits;
}

int PhysicsQuery::BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                                  const Vector3f& direction, PhysicsRaycastHit* results, int capacity,
                                  float maxDistance, uint32_t layerMask, int32_t triggerInteraction)
{
    int count = 0;
    // A capacity of zero or less returns before any geometry is built.
    if (capacity <= 0)
        return 0;
    SweepTouches(PxBoxGeometry(ToKit(halfExtents)), BoxPose(center, orientation), direction, maxDistance, layerMask,
                 triggerInteraction, IntoBuffer<PxSweepHit>(results, capacity, count, true));
    return count;
}

// ---- overlaps and checks --------------------------------------------------------------------

const std::vector<Collider*>& PhysicsQuery::OverlapSphere(const Vector3f& position, float radius, uint32_t layerMask,
                                                          int32_t triggerInteraction)
{
    // The collider list is separate from m_Hits, so an overlap leaves the results of an earlier
    // ray or sweep intact.
    m_Colliders.clear();
    OverlapTouches(SphereOf(radius), PxTransform(ToKit(position)), layerMask, triggerInteraction,
                   CollidersInto(m_Colliders));
    return m_Colliders;
}

const std::vector<Collider*>& PhysicsQuery::OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                                       const Quaternionf& orientation, uint32_t layerMask,
                                                       int32_t triggerInteraction)
{
    m_Colliders.clear();
    OverlapTouches(PxBoxGeometry(ToKit(halfExtents)), BoxPose(center, orientation), layerMask, triggerInteraction,
                   CollidersInto(m_Colliders));
    return m_Colliders;
}

const std::vector<Collider*>& PhysicsQuery::OverlapCapsule(const Vector3f& point0, const Vector3f& point1, float radius,
                                                           uint32_t layerMask, int32_t triggerInteraction)
{
    m_Colliders.clear();
    float halfHeight = 0;
    // Equal points give a half height of 0, which makes the capsule a sphere of the given radius.
    const PxTransform pose = CapsulePose(point0, point1, halfHeight);
    OverlapTouches(PxCapsuleGeometry(radius, halfHeight), pose, layerMask, triggerInteraction,
                   CollidersInto(m_Colliders));
    return m_Colliders;
}

int PhysicsQuery::OverlapSphereNonAlloc(const Vector3f& position, float radius, Collider** results, int capacity,
                                        uint32_t layerMask, int32_t triggerInteraction)
{
    int count = 0;
    // The count stays 0 when there is no room or no scene, and it never exceeds the capacity.
    if (capacity > 0)
        OverlapTouches(SphereOf(radius), PxTransform(ToKit(position)), layerMask, triggerInteraction,
                       CollidersInto(results, capacity, count));
    return count;
}

int PhysicsQuery::OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents,
                                     const Quaternionf& orientation, Collider** results, int capacity,
                                     uint32_t layerMask, int32_t triggerInteraction)
{
    int count = 0;
    if (capacity > 0)
        OverlapTouches(PxBoxGeometry(ToKit(halfExtents)), BoxPose(center, orientation), layerMask, triggerInteraction,
                       CollidersInto(results, capacity, count));
    return count;
}

int PhysicsQuery::OverlapCapsuleNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius,
                                         Collider** results, int capacity, uint32_t layerMask,
                                         int32_t triggerInteraction)
{
    int count = 0;
    float halfHeight = 0;
    const PxTransform pose = CapsulePose(point0, point1, halfHeight);
    if (capacity > 0)
        OverlapTouches(PxCapsuleGeometry(radius, halfHeight), pose, layerMask, triggerInteraction,
                       CollidersInto(results, capacity, count));
    return count;
}

bool PhysicsQuery::CheckSphere(const Vector3f& position, float radius, uint32_t layerMask, int32_t triggerInteraction)
{
    // Uses the same radius limit as OverlapSphere, so both test the same sphere.
    return OverlapAny(SphereOf(radius), PxTransform(ToKit(position)), layerMask, triggerInteraction);
}

bool PhysicsQuery::CheckBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                            uint32_t layerMask, int32_t triggerInteraction)
{
    return OverlapAny(PxBoxGeometry(ToKit(halfExtents)), BoxPose(center, orientation), layerMask, triggerInteraction);
}

bool PhysicsQuery::CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, uint32_t layerMask,
                                int32_t triggerInteraction)
{
    float halfHeight = 0;
    const PxTransform pose = CapsulePose(start, end, halfHeight);
    return OverlapAny(PxCapsuleGeometry(radius, halfHeight), pose, layerMask, triggerInteraction);
}

// ---- placed colliders -------------------------------------------------------------------------

Vector3f PhysicsQuery::ClosestPoint(const Vector3f& point, Collider& collider, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    // Any collider other than a box, sphere or capsule logs an error and returns the query point
    // unchanged.
    if (!HasClosestPoint(collider))
    {
        ErrorStringObject("Physics.ClosestPoint can only be used with a BoxCollider, SphereCollider, CapsuleCollider "
                          "and a convex MeshCollider.",
                          &collider);
        return point;
    }
    PxGeometryHolder geometry;
    PxTransform pose;
    if (!PlacedShape(collider, position, rotation, geometry, pose))
        return point;
    PxVec3 closest;
    // PhysX gives a positive distance only for a point outside the shape, and only then is closest
    // used. A point inside gives 0 and comes back as it was.
    return PxGeometryQuery::pointDistance(ToKit(point), geometry.any(), pose, &closest) > 0.0f ? FromKit(closest)
                                                                                               : point;
}

bool PhysicsQuery::ComputePenetration(Collider& colliderA, const Vector3f& positionA, const Quaternionf& rotationA,
                                      Collider& colliderB, const Vector3f& positionB, const Quaternionf& rotationB,
                                      Vector3f& direction, float& distance)
{
    PxGeometryHolder geometryA, geometryB;
    PxTransform poseA, poseB;
    // Both colliders are tested at the poses passed in, not where they stand in the scene, so a
    // move can be tried out before it is made.
    if (!PlacedShape(colliderA, positionA, rotationA, geometryA, poseA) ||
        !PlacedShape(colliderB, positionB, rotationB, geometryB, poseB))
        return false;
    PxVec3 kitDirection;
    // On success, moving the first collider by direction times distance separates the two. The
    // direction is written only on success, so callers should read neither output after a false
    // return.
    if (!PxGeometryQuery::computePenetration(kitDirection, distance, geometryA.any(), poseA, geometryB.any(), poseB))
        return false;
    direction = FromKit(kitDirection);
    return true;
}

// ---- body sweeps --------------------------------------------------------------------------------

bool PhysicsQuery::SweepTest(Rigidbody& body, const Vector3f& direction, float maxDistance, PhysicsRaycastHit& hit,
                             int32_t triggerInteraction)
{
    PxRigidDynamic* actor = body.GetActor();
    PxScene* scene = GetPhysicsScene();
    if (actor == nullptr || scene == nullptr)
        return false;
    // Passing the actor makes the filter skip the body's own shapes, which would otherwise be hit
    // at distance zero as the sweep starts.
    PhysicsQueryFilter filter(PxQueryHitType::eBLOCK, SweepLayerMask(body), HitsTriggers(triggerInteraction), actor);
    PxSweepHit closest;
    uint32_t shapeIndex = 0;
    // Sweeps the shapes of the actor from its current pose and keeps the closest hit among them.
    if (!PxRigidBodyExt::linearSweepSingle(*actor, *scene, UnitDirection(direction), KitDistance(maxDistance),
                                           QueryHitFlags(), closest, shapeIndex, PxQueryFilterData(kFilteredShapes),
                                           &filter))
        return false;
    hit = ToHit(closest, true);
    return true;
}

const std::vector<PhysicsRaycastHit>& PhysicsQuery::SweepTestAll(Rigidbody& body, const Vector3f& direction,
                                                                 float maxDistance, int32_t triggerInteraction)
{
    m_Hits.clear();
    PxRigidDynamic* actor = body.GetActor();
    PxScene* scene = GetPhysicsScene();
    if (actor == nullptr || scene == nullptr)
        return m_Hits;
    PhysicsQueryFilter filter(PxQueryHitType::eTOUCH, SweepLayerMask(body), HitsTriggers(triggerInteraction), actor);
    // One call fills these fixed arrays, so the result holds at most kTouchBatch hits. The filter
    // never answers eBLOCK, so the block variables exist only because the call requires them.
    PxSweepHit touches[kTouchBatch];
    uint32_t indices[kTouchBatch];
    PxSweepHit block;
    int32_t blockIndex = -1;
    bool overflow = false;
    const uint32_t count = PxRigidBodyExt::linearSweepMultiple(
        *actor, *scene, UnitDirection(direction), KitDistance(maxDistance), QueryHitFlags(), touches, indices,
        kTouchBatch, block, blockIndex, overflow, PxQueryFilterData(kFilteredShapes), &filter);
    // Several shapes of the body may touch the same collider, so it can appear more than once in
    // the list.
    for (uint32_t i = 0; i < count; ++i)
        m_Hits.push_back(ToHit(touches[i], true));
    return m_Hits;
}

Vector2f PhysicsQuery::CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric,
                                                const Vector3f& point, int32_t faceIndex, int32_t channel)
{
    // A terrain's coordinate is the hit's place across the terrain's size.
    if (const TerrainCollider* terrain = ObjectCast<TerrainCollider>(const_cast<Collider*>(collider)))
    {
        const Transform* transform = terrain->GetTransform();
        if (transform == nullptr)
            return Vector2f(0, 0);
        // For a terrain at (100, 0, 50) that is 200 wide and deep, the inverse is 0.005 on both
        // axes, and a hit at x 150, z 100 gives (0.25, 0.25). Height plays no part, and neither
        // does the transform's rotation.
        const Vector3f origin = transform->GetPosition();
        const Vector3f& inverse = terrain->GetInvTerrainSize();
        return Vector2f((point.x - origin.x) * inverse.x, (point.z - origin.z) * inverse.z);
    }
    const MeshCollider* meshCollider = ObjectCast<MeshCollider>(const_cast<Collider*>(collider));
    const Mesh* mesh = meshCollider != nullptr ? meshCollider->GetSharedMesh() : nullptr;
    uint32_t corners[3];
    // Vertex data can be read only from a readable mesh that still holds it. A hit without a face,
    // a collider that is no mesh collider, or a failed triangle lookup all give (0, 0), which is
    // also a valid coordinate, so callers cannot tell the two apart.
    if (mesh == nullptr || !mesh->IsReadable() || !mesh->HasVertexData() || faceIndex < 0 ||
        !mesh->GetTriangle(uint32_t(faceIndex), corners))
        return Vector2f(0, 0);
    const VertexData& data = mesh->GetVertexData();
    int uvChannel = kShaderChannelTexCoord0;
    // The second channel is used only when it is asked for and present; any other request falls
    // back to the first.
    if (channel == 1 && data.GetChannelPointer(kShaderChannelTexCoord1) != nullptr)
        uvChannel = kShaderChannelTexCoord1;
    if (data.GetChannelPointer(uvChannel) == nullptr)
        return Vector2f(0, 0);
    // The mesh may store coordinates in another format, so the channel is copied into plain pairs
    // of floats. The array must be sized before the view takes its address, and must outlive the
    // copy.
    DynamicArray<Vector2f> uvs(kMemTempAlloc);
    if (!uvs.Resize(data.GetVertexCount()))
        return Vector2f(0, 0);
    VertexData view;
    view.AttachExternal(uvs.Data(), data.GetVertexCount(), uvChannel, {kChannelFormatFloat, 2});
    // The mask picks the one channel, but the copy covers all vertices, so the cost grows with the
    // mesh and not with the triangle.
    CopyChannels(data.GetVertexCount(), 1u << uvChannel, data, view);
    const float u = barycentric.x, v = barycentric.y;
    // The weights sum to 1: with u 0.25 and v 0.5 the corners count 0.25, 0.25 and 0.5. At u and v
    // 0 the result is exactly the first corner's coordinate.
    return uvs[corners[0]] * (1.0f - u - v) + uvs[corners[1]] * u + uvs[corners[2]] * v;
}
