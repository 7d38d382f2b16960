// Scene and geometry queries of the kit: candidates from Bullet's broadphase,
// then each shape is filtered and tested on its own.

#include <algorithm>
#include <type_traits>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "Runtime/Physics3D/Kit/KitInternal.h"

namespace
{
// The hit of a ray or sweep against one shape, or false.
struct ShapeHit
{
    // Measured from the start of the ray or sweep along its unit direction, in the same units as
    // the caller's distance. The position and normal below are in world space.
    float distance;
    PxVec3 position, normal;
    // The triangle of a triangle mesh that was hit, and the point in it.
    uint32_t face = 0xFFFFFFFF;
    float u = 0, v = 0;
};

// The closest ray hit that remembers the triangle it met.
struct ClosestTriangleRay final : btCollisionWorld::ClosestRayResultCallback
{
    using ClosestRayResultCallback::ClosestRayResultCallback;
    // Bullet hands over a result when it is nearer than the closest one so far, so the index
    // stored last belongs to the hit the base class ends up keeping. The index is taken first, and
    // the base class then records the hit and lowers the closest fraction.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        if (result.m_localShapeInfo != nullptr)
            m_triangle = result.m_localShapeInfo->m_triangleIndex;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    // Stays -1 when no result carried shape info. Bullet also puts the child number of a compound
    // shape in this field, so the value names a mesh triangle only when the tested shape is a
    // mesh, which RayAgainst checks.
    int m_triangle = -1;
};

// Barycentric coordinates (of the second and third corner) of a point in a
// triangle mesh's triangle, placed at the pose with the geometry's scale.
void TriangleCoordinates(const KitGeometry& g, const PxTransform& pose, uint32_t face, const PxVec3& point, float& u,
                         float& v)
{
    // The geometry must be a triangle mesh and the face must lie inside its index list. Nothing is
    // checked here; RayAgainst does both checks before the call.
    const KitTriangleMesh& mesh = *g.triangleMesh;
    PxVec3 corner[3];
    for (int k = 0; k < 3; ++k)
    {
        const PxVec3& p = mesh.m_Vertices[mesh.m_Indices[size_t(face) * 3 + k]];
        corner[k] =
            pose.transform(PxVec3(p.x * g.meshScale.scale.x, p.y * g.meshScale.scale.y, p.z * g.meshScale.scale.z));
    }
    // With the first corner as origin, the point is d = u * e1 + v * e2. Taking the dot product
    // with each edge gives two linear equations, solved below by Cramer's rule. For corners
    // (0,0,0), (2,0,0), (0,4,0) and point (1,1,0): d11 = 4, d12 = 0, d22 = 16, dp1 = 2, dp2 = 4
    // and det = 64, so u = 32 / 64 = 0.5 and v = 16 / 64 = 0.25.
    const btVector3 a = ToBt(corner[0]), e1 = ToBt(corner[1]) - a, e2 = ToBt(corner[2]) - a, d = ToBt(point) - a;
    const btScalar d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), dp1 = d.dot(e1), dp2 = d.dot(e2);
    const btScalar det = d11 * d22 - d12 * d12;
    // The determinant is 0 for a triangle without area, whose corners coincide or lie on one line.
    // Both coordinates are then 0, which names the first corner, instead of the result of a
    // division by zero.
    u = det != 0 ? float((d22 * dp1 - d12 * dp2) / det) : 0.0f;
    v = det != 0 ? float((d11 * dp2 - d12 * dp1) / det) : 0.0f;
}

// Casts the segment from origin to origin + dir * length at one shape placed at the pose. The
// length must be finite, since the end point is computed from it; the callers cut an infinite
// distance down first. On a miss the hit is left as it was.
bool RayAgainst(const KitShape& shape, const PxTransform& pose, const PxVec3& origin, const PxVec3& dir, float length,
                ShapeHit& hit)
{
    // The thread's one stand-in object, given the shape and pose of each
    // test (making one per shape cost more than many a box test itself).
    static thread_local btCollisionObject object;
    object.setCollisionShape(shape.m_Bullet);
    object.setWorldTransform(ToBt(pose));
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    ClosestTriangleRay result(from, to);
    btTransform tf, tt;
    tf.setIdentity(), tt.setIdentity();
    tf.setOrigin(from), tt.setOrigin(to);
    btCollisionWorld::rayTestSingle(tf, tt, &object, shape.m_Bullet, object.getWorldTransform(), result);
    if (!result.hasHit())
        return false;
    // Bullet gives the hit as a fraction of the segment: with a length of 20 and a fraction of
    // 0.25 the distance is 5. The position is then computed from the ray itself, so it lies on the
    // ray.
    hit.distance = result.m_closestHitFraction * length;
    hit.position = origin + dir * hit.distance;
    btVector3 n = result.m_hitNormalWorld;
    // A zero normal is passed on as zero, because normalizing it would divide by zero.
    if (n.length2() > 0)
        n.normalize();
    hit.normal = ToPx(n);
    // Other shape types may report an index that is no triangle of a mesh, so the type is checked
    // first. The range check keeps TriangleCoordinates inside the index list; for any other hit
    // the face stays 0xFFFFFFFF and u and v stay 0.
    if (shape.m_Geometry.type == PxGeometryType::eTRIANGLEMESH && result.m_triangle >= 0 &&
        size_t(result.m_triangle) < shape.m_Geometry.triangleMesh->m_Indices.size() / 3)
    {
        hit.face = uint32_t(result.m_triangle);
        TriangleCoordinates(shape.m_Geometry, pose, hit.face, hit.position, hit.u, hit.v);
    }
    return true;
}

// Signed distance between two convex shapes (below 0 when they overlap),
// the normal from b to a and the point on b.
float ConvexDistance(const btConvexShape& a, const PxTransform& poseA, const btConvexShape& b, const PxTransform& poseB,
                     btVector3* normalOnB = nullptr, btVector3* pointOnB = nullptr)
{
    // GJK finds the distance between separated shapes, and the EPA solver takes over for the depth
    // once they overlap. The simplex solver holds the working state of one run, so a new one is
    // made for each call.
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(&a, &b, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ToBt(poseA);
    input.m_transformB = ToBt(poseB);
    btPointCollector output;
    detector.getClosestPoints(input, output, nullptr);
    // Without a result the distance is the largest float, so callers that compare with 0 see the
    // shapes as apart. The two optional outputs are not written in that case.
    if (!output.m_hasResult)
        return PX_MAX_F32;
    if (normalOnB != nullptr)
        *normalOnB = output.m_normalOnBInWorld;
    if (pointOnB != nullptr)
        *pointOnB = output.m_pointInWorld;
    return output.m_distance;
}

// Whether a convex query shape overlaps a shape of any kind: for a triangle
// mesh, whether it overlaps one of the triangles near it.
bool ShapesOverlap(const btConvexShape& query, const PxTransform& queryPose, const btCollisionShape& shape,
                   const PxTransform& shapePose)
{
    // A distance of exactly 0 counts as overlap, so shapes that just touch overlap.
    if (shape.isConvex())
        return ConvexDistance(query, queryPose, static_cast<const btConvexShape&>(shape), shapePose) <= 0;
    if (shape.isCompound())
    {
        // A height field's wrapper: its children where it places them.
        const btCompoundShape& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
        {
            const btTransform& child = compound.getChildTransform(i);
            const btQuaternion r = child.getRotation();
            const PxTransform local(ToPx(child.getOrigin()), PxQuat(r.x(), r.y(), r.z(), r.w()));
            // The child's pose is relative to the compound, so it is appended to the compound's
            // own pose. The call recurses, which lets a child be convex, concave or another
            // compound, and the first child that overlaps ends the search.
            if (ShapesOverlap(query, queryPose, *compound.getChildShape(i), shapePose * local))
                return true;
        }
        return false;
    }
    // A shape that is neither convex, compound nor concave has no test here and counts as not
    // overlapping.
    if (!shape.isConcave())
        return false;
    struct Triangles final : btTriangleCallback
    {
        const btConvexShape* query;
        PxTransform queryPose, shapePose;
        bool hit = false;
        void processTriangle(btVector3* corners, int, int) override
        {
            // Bullet's traversal has no way to stop early, so after the first hit the remaining
            // triangles are passed over without a distance test. This also keeps a later miss from
            // overwriting the hit.
            if (hit)
                return;
            // The corners arrive in the mesh's frame, which is why the triangle is placed at the
            // mesh's pose in the distance test.
            btTriangleShape triangle(corners[0], corners[1], corners[2]);
            // Bullet gives new convex shapes a default collision margin. Left in place it would
            // thicken the triangle and report overlaps for queries that only come close to it.
            triangle.setMargin(0);
            hit = ConvexDistance(*query, queryPose, triangle, shapePose) <= 0;
        }
    } triangles;
    triangles.query = &query, triangles.queryPose = queryPose, triangles.shapePose = shapePose;
    // The query's bounds in the mesh's frame.
    btVector3 low, high;
    // The bounds only choose which triangles are visited. They have to be in the mesh's frame
    // because the mesh's triangle tree is, hence the query's pose relative to the mesh.
    query.getAabb(ToBt(shapePose.getInverse() * queryPose), low, high);
    static_cast<const btConcaveShape&>(shape).processAllTriangles(&triangles, low, high);
    return triangles.hit;
}

// A convex cast against one shape. Unless told to assume none, a cast that
// overlaps the shape where it starts hits it there, at distance 0, facing
// back along the cast.
bool SweepAgainst(const btConvexShape& cast, const PxTransform& castPose, const KitShape& shape,
                  const PxTransform& pose, const PxVec3& dir, float length, PxHitFlags hitFlags, ShapeHit& hit)
{
    // The overlap test runs before the cast and decides the result alone when it succeeds. There
    // is no single contact point in that case, so the hit position is the origin of the cast
    // shape's pose.
    if (!(hitFlags & PxHitFlag::eASSUME_NO_INITIAL_OVERLAP) && ShapesOverlap(cast, castPose, *shape.m_Bullet, pose))
    {
        hit.distance = 0.0f;
        hit.position = castPose.p;
        hit.normal = -dir;
        return true;
    }
    btCollisionObject object;
    object.setCollisionShape(shape.m_Bullet);
    object.setWorldTransform(ToBt(pose));
    const btTransform from = ToBt(castPose);
    // Only the origin moves; the rotation is the same at both ends, so the cast shape slides
    // without turning.
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(dir * length));
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    btCollisionWorld::objectQuerySingle(&cast, from, to, &object, shape.m_Bullet, object.getWorldTransform(), result,
                                        0);
    if (!result.hasHit())
        return false;
    // The fraction is of the whole path, as for rays. The position here is the contact point
    // Bullet found, not the place where the cast shape's origin stops.
    hit.distance = result.m_closestHitFraction * length;
    hit.position = ToPx(result.m_hitPointWorld);
    btVector3 n = result.m_hitNormalWorld;
    if (n.length2() > 0)
        n.normalize();
    hit.normal = ToPx(n);
    return true;
}

// A vector of the thread's, lent to one query at a time and kept with its
// capacity for the next, so that a ray makes no allocation for its
// candidates. A query run from inside another's filter gets one of its own.
template <class T> class ScratchVector
{
public:
    ScratchVector()
    {
        Pool& pool = ThreadPool();
        if (!pool.lent)
        {
            pool.lent = true;
            m_Pool = &pool;
            m_Vector = &pool.vector;
            // The last borrower's elements are still there. Clearing drops them but keeps the
            // capacity.
            m_Vector->clear();
        }
    }
    ~ScratchVector()
    {
        // Only the object that took the pool gives it back. A nested one has no pool pointer and
        // leaves the flag alone, since the outer query is still using the vector.
        if (m_Pool != nullptr)
            m_Pool->lent = false;
    }
    // A copy would point into the original's vector and would mark the pool as free a second time,
    // so copying is ruled out.
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;
    std::vector<T>& operator*() { return *m_Vector; }

private:
    struct Pool
    {
        std::vector<T> vector;
        bool lent = false;
    };
    static Pool& ThreadPool()
    {
        static thread_local Pool pool;
        return pool;
    }
    Pool* m_Pool = nullptr;
    std::vector<T> m_Own;
    // Points at the object's own vector unless the constructor redirects it to the pool's.
    std::vector<T>* m_Vector = &m_Own;
};

// Collects the collision objects whose broadphase boxes the segment crosses. The boxes are only a
// rough test, so an object in the list may still be missed by the ray. The results go into the
// caller's vector, which has to outlive this object.
struct Candidates final : btBroadphaseRayCallback
{
    // The slab test's inverse direction, signs and reach, as Bullet's traversal reads them.
    Candidates(const btVector3& from, const btVector3& to, std::vector<btCollisionObject*>& into) : objects(into)
    {
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i)
        {
            // A direction component of 0 gets a very large inverse instead of a division by zero.
            // For a segment from (0,0,0) to (6,0,-8) the direction is (0.6, 0, -0.8), the inverses
            // are about 1.67, BT_LARGE_FLOAT and -1.25, and the signs are 0, 0 and 1.
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // The direction has unit length here, so this is the segment's length: 0.6 * 6 + 0.8 * 8 =
        // 10 in the example above. Boxes that begin farther along the ray are not visited.
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<btCollisionObject*>& objects;
};

// The same collection for a box instead of a ray, used by sweeps and overlaps. It owns its list.
struct AabbCandidates final : btBroadphaseAabbCallback
{
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<btCollisionObject*> objects;
};

// The scene's actors a query may meet, each once, from the broadphase candidates.
void ActorsOf(const std::vector<btCollisionObject*>& objects, std::vector<KitActorCore*>& actors)
{
    for (btCollisionObject* o : objects)
    {
        // The user index tells what the user pointer refers to: the actor itself for a compound
        // body, or one shape for a trigger, which leads to its actor. Objects with another tag are
        // left out.
        KitActorCore* a = o->getUserIndex() == kKitCompoundTag  ? static_cast<KitActorCore*>(o->getUserPointer())
                          : o->getUserIndex() == kKitTriggerTag ? static_cast<KitShape*>(o->getUserPointer())->m_Actor
                                                                : nullptr;
        // One actor can appear through several collision objects. The queries walk through all
        // shapes of an actor they are given, so a duplicate would test its shapes and report its
        // touches twice. The search is linear, and actors stay in the order they were first met.
        if (a != nullptr && std::find(actors.begin(), actors.end(), a) == actors.end())
            actors.push_back(a);
    }
}

// The form for callers without a scratch vector; it returns a list of its own.
std::vector<KitActorCore*> ActorsOf(const std::vector<btCollisionObject*>& objects)
{
    std::vector<KitActorCore*> actors;
    ActorsOf(objects, actors);
    return actors;
}

// The kit's filter order: query shapes only, actor kind, then the
// pre-filter or, without one, the default word test (a nonzero query's words
// must share a bit with the shape's), then (for hits) the post-filter.
PxQueryHitType::Enum PreFilter(const KitShape& shape, const PxQueryFilterData& filter, PxQueryFilterCallback* call,
                               PxHitFlags& hitFlags, PxQueryHitType::Enum defaultType)
{
    // The cheap flag tests come first, so a shape that is no query shape, or of a kind not asked
    // for, does not reach the user's callback.
    if ((shape.m_Flags & PxShapeFlag::eSCENE_QUERY_SHAPE) == 0)
        return PxQueryHitType::eNONE;
    const bool dynamic = shape.m_Actor->m_Dynamic;
    if (!(filter.flags & (dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)))
        return PxQueryHitType::eNONE;
    const PxFilterData& q = filter.data;
    const bool preFilter = (filter.flags & PxQueryFlag::ePREFILTER) && call != nullptr;
    // Words are compared position by position. With a query word0 of 6, a shape word0 of 4 passes
    // because 6 & 4 = 4, while 9 gives 0 and needs a match in another word. A query whose words
    // are all 0 skips the test and accepts any shape.
    if (!preFilter && (q.word0 | q.word1 | q.word2 | q.word3))
    {
        const PxFilterData& s = shape.m_QueryFilter;
        if (((q.word0 & s.word0) | (q.word1 & s.word1) | (q.word2 & s.word2) | (q.word3 & s.word3)) == 0)
            return PxQueryHitType::eNONE;
    }
    // The callback's answer replaces the default type, and it may change the hit flags through the
    // reference. It is called before any geometry test, so it cannot know whether the shape will
    // be hit.
    if (preFilter)
        return call->preFilter(q, &shape, &shape.m_Actor->m_Self, hitFlags);
    return defaultType;
}

// Hands the collected hits to the caller's callback object. Touches come in the order they were
// found, not by distance. A touch exactly as far as the block is kept.
template <typename Hit>
bool Report(PxHitCallback<Hit>& call, std::vector<Hit>& touches, bool hasBlock, const Hit& block)
{
    call.hasBlock = hasBlock;
    if (hasBlock)
        call.block = block;
    // Touches behind the block are dropped.
    if (hasBlock)
        touches.erase(
            std::remove_if(touches.begin(), touches.end(), [&](const Hit& h) { return h.distance > block.distance; }),
            touches.end());
    size_t next = 0;
    call.nbTouches = 0;
    if (call.maxNbTouches > 0)
    {
        // Full buffers are passed on only while more touches remain than fit; the rest stays in
        // the buffer for the caller. With room for 4 and 10 touches, two rounds of 4 go through
        // processTouches and nbTouches ends as 2. With exactly 4 touches processTouches is not
        // called and nbTouches is 4.
        while (touches.size() - next > call.maxNbTouches)
        {
            std::copy(touches.begin() + next, touches.begin() + next + call.maxNbTouches, call.touches);
            next += call.maxNbTouches;
            // A false answer stops the delivery. The query is still finalized, and nbTouches stays
            // 0 because the buffer's contents were already handed over.
            if (!call.processTouches(call.touches, call.maxNbTouches))
            {
                call.finalizeQuery();
                return call.hasAnyHits();
            }
        }
        std::copy(touches.begin() + next, touches.end(), call.touches);
        call.nbTouches = uint32_t(touches.size() - next);
    }
    call.finalizeQuery();
    return call.hasAnyHits();
}

// Runs one located query (raycast or sweep) over the candidate actors.
template <typename Hit, typename Test>
bool LocatedQuery(const std::vector<KitActorCore*>& actors, PxHitCallback<Hit>& call, PxHitFlags hitFlags,
                  const PxQueryFilterData& filter, PxQueryFilterCallback* filterCall, Test&& test)
{
    call.hasBlock = false;
    call.nbTouches = 0;
    std::vector<Hit> touches;
    Hit block;
    bool hasBlock = false;
    const bool anyHit = (filter.flags & PxQueryFlag::eANY_HIT) != 0;
    for (KitActorCore* actor : actors)
    {
        const PxTransform actorPose = actor->GetGlobalPose();
        for (KitShape* shape : actor->m_Shapes)
        {
            // A fresh copy for each shape, so flags changed by the pre-filter for one shape do not
            // carry over to the next.
            PxHitFlags flags = hitFlags;
            PxQueryHitType::Enum type = PreFilter(*shape, filter, filterCall, flags, PxQueryHitType::eBLOCK);
            if (type == PxQueryHitType::eNONE)
                continue;
            ShapeHit sh;
            if (!test(*shape, actorPose * shape->m_LocalPose, sh))
                continue;
            Hit hit;
            hit.actor = &actor->m_Self;
            hit.shape = shape;
            hit.faceIndex = sh.face;
            hit.flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
            hit.position = sh.position;
            hit.normal = sh.normal;
            hit.distance = sh.distance;
            if constexpr (std::is_same_v<Hit, PxRaycastHit>)
                hit.u = sh.u, hit.v = sh.v;
            if ((filter.flags & PxQueryFlag::ePOSTFILTER) && filterCall != nullptr)
                type = filterCall->postFilter(filter.data, hit);
            // This comes after the post-filter so that a block decided there becomes a touch as
            // well. Under this flag no block can arise, so the early return for any hit is not
            // taken either.
            if (filter.flags & PxQueryFlag::eNO_BLOCK && type == PxQueryHitType::eBLOCK)
                type = PxQueryHitType::eTOUCH;
            if (type == PxQueryHitType::eTOUCH)
                touches.push_back(hit);
            else if (type == PxQueryHitType::eBLOCK && (!hasBlock || hit.distance < block.distance))
            {
                block = hit, hasBlock = true;
                // Any block will do for such a query, so it ends at the first one, which need not
                // be the nearest.
                if (anyHit)
                    return Report(call, touches, hasBlock, block);
            }
        }
    }
    return Report(call, touches, hasBlock, block);
}

// Makes the Bullet shape for a query geometry, or returns null when the geometry is rejected. The
// caller owns the shape.
btConvexShape* QueryShape(const PxGeometry& geometry, const char* call)
{
    KitGeometry g;
    if (!ReadGeometry(geometry, g, call))
        return nullptr;
    btConvexShape* shape = MakeBulletShape(g);
    return shape;
}

bool ValidRay(const PxVec3& origin, const PxVec3& dir, float distance, const char* call)
{
    // The tolerance applies to the squared length: a direction of length 1.0004 gives about 1.0008
    // and passes, while 1.001 gives about 1.002 and is refused.
    if (!origin.isFinite() || !dir.isFinite() || std::fabs(dir.magnitudeSquared() - 1) > 1e-3f ||
        !(distance >= 0)) // NaN fails too; +infinity is allowed
    {
        KIT_INVALID("%s: origin, direction or distance is not valid", call);
        return false;
    }
    return true;
}
} // namespace

// The ray's length inside the scene's bounds, so that its end point stays
// finite and precise for any distance up to +infinity.
float KitScene::ClampedRayLength(const PxVec3& origin, float distance) const
{
    btVector3 lo, hi;
    m_Broadphase->getBroadphaseAabb(lo, hi);
    // The farthest corner takes the farther bound on each axis (the sum of
    // squares grows with each term, so this is the largest of the eight).
    const btVector3 o = ToBt(origin);
    // For bounds from -10 to 10 on each axis and an origin at (15, 0, 0), the x axis gives 25 * 25
    // = 625 and the others 100 each. The root of 825 is about 28.7, so an infinite distance
    // becomes about 29.7, while a distance of 5 stays 5.
    btScalar squared = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const btScalar toLow = lo[axis] - o[axis], toHigh = hi[axis] - o[axis];
        squared += std::max(toLow * toLow, toHigh * toHigh);
    }
    float reach = float(btSqrt(squared));
    // Very large bounds can overflow the sum of squares. The fixed length then keeps the ray
    // finite.
    if (!std::isfinite(reach))
        reach = 1e18f;
    // The extra unit puts the end of the ray beyond the farthest corner, so a surface at the very
    // edge of the bounds is not at the ray's last point.
    return std::min(distance, reach + 1);
}

bool KitScene::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall,
                       PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                       PxQueryFilterCallback* filterCall) const
{
    // Cleared before the checks, so a rejected call does not leave the hits of an earlier query in
    // a reused callback object.
    hitCall.hasBlock = false, hitCall.nbTouches = 0;
    if (!ValidRay(origin, unitDir, distance, "PxScene::raycast"))
        return false;
    const float length = ClampedRayLength(origin, distance);
    const btVector3 from = ToBt(origin), to = ToBt(origin + unitDir * length);
    // Both are returned to the thread when the function ends. They stay lent while the user's
    // filter runs, so a raycast made from inside a filter cannot overwrite the lists this one is
    // walking through.
    ScratchVector<btCollisionObject*> objects;
    ScratchVector<KitActorCore*> actors;
    Candidates candidates(from, to, *objects);
    // The steps depend on each other: rayTest fills the object list through the candidates,
    // ActorsOf reduces it to distinct actors, and LocatedQuery tests their shapes one by one.
    m_Broadphase->rayTest(from, to, candidates);
    ActorsOf(*objects, *actors);
    return LocatedQuery(*actors, hitCall, hitFlags, filterData, filterCall,
                        [&](const KitShape& shape, const PxTransform& pose, ShapeHit& hit)
                        { return RayAgainst(shape, pose, origin, unitDir, length, hit) && hit.distance <= distance; });
}

bool KitScene::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
                     PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                     PxQueryFilterCallback* filterCall, float inflation) const
{
    hitCall.hasBlock = false, hitCall.nbTouches = 0;
    if (!ValidRay(pose.p, unitDir, distance, "PxScene::sweep") || !pose.isValid() || !IsFinite(inflation))
        return false;
    std::unique_ptr<btConvexShape> cast(QueryShape(geometry, "PxScene::sweep"));
    if (!cast)
        return false;
    // The cast shape is thickened through its collision margin, which Bullet adds around the
    // shape. Zero or a negative value leaves the shape unchanged.
    if (inflation > 0)
        cast->setMargin(cast->getMargin() + inflation);
    const float length = ClampedRayLength(pose.p, distance);
    KitGeometry g;
    // QueryShape keeps its geometry to itself, so it is read again for the bounds. The result
    // needs no check, as the same geometry was accepted just above.
    ReadGeometry(geometry, g, "PxScene::sweep");
    const PxBounds3 start = GeometryBounds(g, pose, 1.0f);
    PxTransform endPose = pose;
    endPose.p = pose.p + unitDir * length;
    const PxBounds3 end = GeometryBounds(g, endPose, 1.0f);
    AabbCandidates candidates;
    // The shape moves in a straight line without turning, so the box around its start and end
    // bounds also covers everything between. Bounds of 0 to 1 on an axis, moved by 5, give 0 to 6.
    // A diagonal sweep covers corners it does not pass through, and SweepAgainst discards what was
    // found there.
    btVector3 lo = ToBt(start.minimum), hi = ToBt(start.maximum);
    lo.setMin(ToBt(end.minimum)), hi.setMax(ToBt(end.maximum));
    m_Broadphase->aabbTest(lo, hi, candidates);
    return LocatedQuery(ActorsOf(candidates.objects), hitCall, hitFlags, filterData, filterCall,
                        [&](const KitShape& shape, const PxTransform& shapePose, ShapeHit& hit) {
                            return SweepAgainst(*cast, pose, shape, shapePose, unitDir, length, hitFlags, hit) &&
                                   hit.distance <= distance;
                        });
}

// Follows the pattern of LocatedQuery with its own loop and its own delivery, because an overlap
// hit has no distance: blocks cannot be compared, and touches cannot be cut off behind one.
bool KitScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                       const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false, hitCall.nbTouches = 0;
    if (!pose.isValid())
    {
        KIT_INVALID("PxScene::overlap: pose is not valid");
        return false;
    }
    KitGeometry g;
    if (!ReadGeometry(geometry, g, "PxScene::overlap"))
        return false;
    std::unique_ptr<btConvexShape> query(MakeBulletShape(g));
    const PxBounds3 b = GeometryBounds(g, pose, 1.0f);
    AabbCandidates candidates;
    m_Broadphase->aabbTest(ToBt(b.minimum), ToBt(b.maximum), candidates);
    std::vector<PxOverlapHit> touches;
    PxOverlapHit block;
    bool hasBlock = false;
    for (KitActorCore* actor : ActorsOf(candidates.objects))
    {
        const PxTransform actorPose = actor->GetGlobalPose();
        for (KitShape* shape : actor->m_Shapes)
        {
            PxHitFlags flags = 0;
            PxQueryHitType::Enum type = PreFilter(*shape, filterData, filterCall, flags, PxQueryHitType::eBLOCK);
            // The filter's answer is checked first, so the costlier overlap test is skipped for a
            // shape that was filtered out.
            if (type == PxQueryHitType::eNONE ||
                !ShapesOverlap(*query, pose, *shape->m_Bullet, actorPose * shape->m_LocalPose))
                continue;
            PxOverlapHit hit;
            hit.actor = &actor->m_Self, hit.shape = shape;
            if ((filterData.flags & PxQueryFlag::ePOSTFILTER) && filterCall != nullptr)
                type = filterCall->postFilter(filterData.data, hit);
            if ((filterData.flags & PxQueryFlag::eNO_BLOCK) && type == PxQueryHitType::eBLOCK)
                type = PxQueryHitType::eTOUCH;
            if (type == PxQueryHitType::eTOUCH)
                touches.push_back(hit);
            else if (type == PxQueryHitType::eBLOCK && !hasBlock)
            {
                block = hit, hasBlock = true;
                // The query ends here with the block alone. Touches gathered so far are not
                // delivered, and nbTouches stays at the 0 set at the start.
                if (filterData.flags & PxQueryFlag::eANY_HIT)
                {
                    hitCall.hasBlock = true;
                    hitCall.block = block;
                    hitCall.finalizeQuery();
                    return true;
                }
            }
        }
    }
    // Overlaps have no distance: a block keeps every touch.
    hitCall.hasBlock = hasBlock;
    if (hasBlock)
        hitCall.block = block;
    size_t next = 0;
    // The same delivery in full buffers as in Report: a last part that fits, even one that fills
    // the buffer exactly, stays in the buffer with its count in nbTouches.
    while (hitCall.maxNbTouches > 0 && touches.size() - next > hitCall.maxNbTouches)
    {
        std::copy(touches.begin() + next, touches.begin() + next + hitCall.maxNbTouches, hitCall.touches);
        next += hitCall.maxNbTouches;
        if (!hitCall.processTouches(hitCall.touches, hitCall.maxNbTouches))
            return hitCall.hasAnyHits();
    }
    if (hitCall.maxNbTouches > 0)
    {
        std::copy(touches.begin() + next, touches.end(), hitCall.touches);
        hitCall.nbTouches = uint32_t(touches.size() - next);
    }
    hitCall.finalizeQuery();
    return hitCall.hasAnyHits();
}

// ---------------------------------------------------------------------------
// Batched raycasts.

namespace
{
// Queues rays and runs them together in execute, which writes the results to the caller's buffers.
// The scene is held by reference, so it has to outlive the batch.
class KitBatchQuery final : public PxBatchQuery, public KitAllocated
{
public:
    KitBatchQuery(KitScene& scene, const PxBatchQueryDesc& desc) : m_Scene(scene), m_Desc(desc) {}
    void release() override { delete this; }
    void raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, uint16_t maxTouchHits,
                 PxHitFlags hitFlags, const PxQueryFilterData& filterData, void* userData) override
    {
        // The ray is only stored; its values are checked when execute passes it to the scene. Its
        // place in the queue is the index of its result.
        m_Rays.push_back({origin, unitDir, distance, maxTouchHits, hitFlags, filterData, userData});
    }
    void execute() override;
    PxBatchQueryPreFilterShader getPreFilterShader() const override { return m_Desc.preFilterShader; }
    PxBatchQueryPostFilterShader getPostFilterShader() const override { return m_Desc.postFilterShader; }
    const void* getFilterShaderData() const override { return m_Desc.filterShaderData; }
    uint32_t getFilterShaderDataSize() const override { return m_Desc.filterShaderDataSize; }
    const PxBatchQueryDesc& getDesc() const override { return m_Desc; }

private:
    struct Ray
    {
        PxVec3 origin, dir;
        float distance;
        uint16_t maxTouches;
        PxHitFlags hitFlags;
        PxQueryFilterData filter;
        void* userData;
    };
    // The batch's shaders as the scene query's filter callback.
    struct ShaderFilter final : PxQueryFilterCallback
    {
        // Must be set before the filter is used; execute points it at the batch's own description.
        const PxBatchQueryDesc* desc;
        PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor*,
                                       PxHitFlags& flags) override
        {
            if (desc->preFilterShader == nullptr)
                return PxQueryHitType::eBLOCK;
            return desc->preFilterShader(data, shape->getQueryFilterData(), desc->filterShaderData,
                                         desc->filterShaderDataSize, flags);
        }
        PxQueryHitType::Enum postFilter(const PxFilterData& data, const PxQueryHit& hit) override
        {
            if (desc->postFilterShader == nullptr)
                return PxQueryHitType::eBLOCK;
            return desc->postFilterShader(data, hit.shape->getQueryFilterData(), desc->filterShaderData,
                                          desc->filterShaderDataSize, &hit);
        }
    };

    KitScene& m_Scene;
    PxBatchQueryDesc m_Desc;
    std::vector<Ray> m_Rays;
};

// Runs the rays in the order they were queued and empties the queue, so the batch can be filled
// again. Result i belongs to ray i, and the touches of all rays share one buffer, packed one after
// another.
void KitBatchQuery::execute()
{
    const PxBatchQueryMemory& memory = m_Desc.queryMemory;
    // The result buffer is checked before the first ray runs, so either all rays run or none does.
    // The queue is emptied on failure too, and no result is written.
    if (m_Rays.size() > memory.raycastResultBufferSize || memory.userRaycastResultBuffer == nullptr)
    {
        KIT_INVALID_OPERATION("PxBatchQuery::execute: the raycast result buffer is too small");
        m_Rays.clear();
        return;
    }
    ShaderFilter filter;
    filter.desc = &m_Desc;
    uint32_t touchesUsed = 0;
    for (size_t i = 0; i < m_Rays.size(); ++i)
    {
        // A reference into the queue, so no ray may be added to this batch while it runs, for
        // example from a filter shader: a growing vector would move its elements.
        const Ray& ray = m_Rays[i];
        PxRaycastQueryResult& result = memory.userRaycastResultBuffer[i];
        // A ray gets at most what the earlier ones left. With a buffer of 10 and rays allowed 8
        // touches each, a first ray that finds 6 leaves room for 4, starting at slot 6. The
        // subtraction cannot wrap, because a ray adds no more to touchesUsed than its room.
        const uint32_t room = std::min<uint32_t>(ray.maxTouches, memory.raycastTouchBufferSize - touchesUsed);
        PxRaycastHit* touches =
            memory.userRaycastTouchBuffer != nullptr ? memory.userRaycastTouchBuffer + touchesUsed : nullptr;
        struct Overflow final : PxRaycastCallback
        {
            using PxRaycastCallback::PxRaycastCallback;
            // Report calls this only when a ray has more touches than its room. Refusing them ends
            // the delivery with nbTouches at 0, so an overflowing ray reports no touches and the
            // next one starts at the same slot.
            bool processTouches(const PxRaycastHit*, uint32_t) override
            {
                overflowed = true;
                return false;
            }
            bool overflowed = false;
        } call(touches, touches != nullptr ? room : 0);
        PxQueryFilterData data = ray.filter;
        // The pre-filter flag sends the shapes through ShaderFilter whatever the ray asked for.
        // The post-filter flag is added only when there is a shader to call.
        data.flags |= PxQueryFlag::ePREFILTER | (m_Desc.postFilterShader ? PxQueryFlag::ePOSTFILTER : 0);
        m_Scene.raycast(ray.origin, ray.dir, ray.distance, call, ray.hitFlags, data, &filter);
        result.hasBlock = call.hasBlock;
        // Copied in either case; it means something only when hasBlock is set.
        result.block = call.block;
        result.touches = call.nbTouches > 0 ? touches : nullptr;
        result.nbTouches = call.nbTouches;
        result.userData = ray.userData;
        result.queryStatus = call.overflowed ? PxBatchQueryStatus::eOVERFLOW : PxBatchQueryStatus::eSUCCESS;
        touchesUsed += call.nbTouches;
    }
    m_Rays.clear();
}
} // namespace

// Returns null when a data size is given without data. Otherwise the caller owns the batch and
// ends it with release.
PxBatchQuery* KitScene::createBatchQuery(const PxBatchQueryDesc& desc)
{
    if (desc.filterShaderDataSize > 0 && desc.filterShaderData == nullptr)
    {
        KIT_INVALID("PxScene::createBatchQuery: the filter shader data is not valid");
        return nullptr;
    }
    return new KitBatchQuery(*this, desc);
}

// ---------------------------------------------------------------------------
// Geometry queries.

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation)
{
    KitGeometry g;
    // Bad input gives a box without size at the pose's position instead of an error value.
    if (!pose.isValid() || !IsFinite(inflation) || !ReadGeometry(geometry, g, "PxGeometryQuery::getWorldBounds"))
        return {pose.p, pose.p};
    return GeometryBounds(g, pose, inflation);
}

// Tests one geometry without a scene, by wrapping it in a temporary shape for RayAgainst. It
// writes at most one hit, the closest, however large maxHits is, and returns the number written.
uint32_t PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                                  const PxTransform& pose, float maxDist, PxHitFlags, uint32_t maxHits,
                                  PxRaycastHit* rayHits)
{
    KitGeometry g;
    if (maxHits == 0 || rayHits == nullptr || !ValidRay(origin, unitDir, maxDist, "PxGeometryQuery::raycast") ||
        !pose.isValid() || !ReadGeometry(geometry, g, "PxGeometryQuery::raycast", true))
        return 0;
    KitShape shape;
    shape.m_Geometry = g;
    // The shape holds the mesh as long as it lives.
    HoldMesh(g);
    shape.m_Bullet = MakeShapeBullet(g);
    // The ray is cut where it has passed the geometry's bounds.
    const PxBounds3 b = GeometryBounds(g, pose, 1.0f);
    const float reach = (b.maximum - b.minimum).magnitude() + (pose.p - origin).magnitude() + 1;
    // Keeps the end point finite when maxDist is infinite.
    const float length = std::min(maxDist, reach);
    ShapeHit hit;
    if (!RayAgainst(shape, pose, origin, unitDir, length, hit) || hit.distance > maxDist)
        return 0;
    rayHits[0] = PxRaycastHit();
    rayHits[0].flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    rayHits[0].position = hit.position;
    rayHits[0].normal = hit.normal;
    rayHits[0].distance = hit.distance;
    rayHits[0].faceIndex = hit.face;
    rayHits[0].u = hit.u, rayHits[0].v = hit.v;
    return 1;
}

// Both geometries become convex Bullet shapes, so one distance test decides. Touching counts as
// overlap, and invalid input gives false.
bool PxGeometryQuery::overlap(const PxGeometry& geometry0, const PxTransform& pose0, const PxGeometry& geometry1,
                              const PxTransform& pose1)
{
    KitGeometry g0, g1;
    if (!pose0.isValid() || !pose1.isValid() || !ReadGeometry(geometry0, g0, "PxGeometryQuery::overlap") ||
        !ReadGeometry(geometry1, g1, "PxGeometryQuery::overlap"))
        return false;
    std::unique_ptr<btConvexShape> a(MakeBulletShape(g0)), b(MakeBulletShape(g1));
    return ConvexDistance(*a, pose0, *b, pose1) <= 0;
}

bool PxGeometryQuery::sweep(const PxVec3& unitDir, float maxDist, const PxGeometry& geometry0, const PxTransform& pose0,
                            const PxGeometry& geometry1, const PxTransform& pose1, PxSweepHit& sweepHit,
                            PxHitFlags hitFlags, float inflation)
{
    KitGeometry g0, g1;
    if (!ValidRay(pose0.p, unitDir, maxDist, "PxGeometryQuery::sweep") || !pose0.isValid() || !pose1.isValid() ||
        !ReadGeometry(geometry0, g0, "PxGeometryQuery::sweep") ||
        !ReadGeometry(geometry1, g1, "PxGeometryQuery::sweep"))
        return false;
    std::unique_ptr<btConvexShape> cast(MakeBulletShape(g0));
    // An inflation that is infinite or not a number is ignored here, whereas the scene's sweep
    // refuses one.
    if (inflation > 0 && IsFinite(inflation))
        cast->setMargin(cast->getMargin() + inflation);
    KitShape target;
    target.m_Geometry = g1;
    HoldMesh(g1);
    target.m_Bullet = MakeBulletShape(g1);
    const float length = std::min(maxDist, (pose1.p - pose0.p).magnitude() +
                                               (GeometryBounds(g1, pose1, 1).maximum - pose1.p).magnitude() +
                                               (GeometryBounds(g0, pose0, 1).maximum - pose0.p).magnitude() + 1);
    ShapeHit hit;
    // The hit is written to the caller's sweepHit only after a success; on a miss or invalid input
    // it is left untouched.
    if (!SweepAgainst(*cast, pose0, target, pose1, unitDir, length, hitFlags, hit) || hit.distance > maxDist)
        return false;
    sweepHit = PxSweepHit();
    sweepHit.flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    sweepHit.position = hit.position, sweepHit.normal = hit.normal, sweepHit.distance = hit.distance;
    return true;
}

// The normal points from geometry1 to geometry0, so moving geometry0 along the direction by the
// depth separates the two. Direction and depth are written only when the function returns true.
bool PxGeometryQuery::computePenetration(PxVec3& direction, float& depth, const PxGeometry& geometry0,
                                         const PxTransform& pose0, const PxGeometry& geometry1,
                                         const PxTransform& pose1)
{
    KitGeometry g0, g1;
    if (!pose0.isValid() || !pose1.isValid() || !ReadGeometry(geometry0, g0, "PxGeometryQuery::computePenetration") ||
        !ReadGeometry(geometry1, g1, "PxGeometryQuery::computePenetration"))
        return false;
    std::unique_ptr<btConvexShape> a(MakeBulletShape(g0)), b(MakeBulletShape(g1));
    btVector3 normal;
    const float d = ConvexDistance(*a, pose0, *b, pose1, &normal);
    // Shapes that just touch are at distance 0 and count as penetrating, with a depth of 0.
    if (d > 0)
        return false;
    direction = ToPx(normal.length2() > 0 ? normal.normalized() : normal);
    depth = -d;
    return true;
}

// Returns the squared distance, so a point 3 units from the surface gives 9. A point inside or on
// the geometry gives 0, and so does invalid input, in which case closestPoint is not written.
float PxGeometryQuery::pointDistance(const PxVec3& point, const PxGeometry& geometry, const PxTransform& pose,
                                     PxVec3* closestPoint)
{
    KitGeometry g;
    if (!point.isFinite() || !pose.isValid() || !ReadGeometry(geometry, g, "PxGeometryQuery::pointDistance"))
        return 0;
    std::unique_ptr<btConvexShape> shape(MakeBulletShape(g));
    // A sphere of radius 0 stands for the point, which lets the convex distance test be used. The
    // shape is passed second because the point that test returns lies on its second shape.
    btSphereShape dot(0);
    btVector3 normal, onShape;
    const float d = ConvexDistance(dot, PxTransform(point), *shape, pose, &normal, &onShape);
    if (d <= 0)
    {
        // Inside the geometry the point itself is its own closest point.
        if (closestPoint != nullptr)
            *closestPoint = point;
        return 0;
    }
    if (closestPoint != nullptr)
        *closestPoint = ToPx(onShape);
    return d * d;
}

// ---------------------------------------------------------------------------
// Rigid-body sweeps.

bool PxRigidBodyExt::linearSweepSingle(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, float distance,
                                       PxHitFlags outputFlags, PxSweepHit& closestHit, uint32_t& shapeIndex,
                                       const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                                       float inflation)
{
    const KitActorCore& core = CoreOf(body);
    bool found = false;
    for (uint32_t i = 0; i < core.m_Shapes.size(); ++i)
    {
        const KitShape& shape = *core.m_Shapes[i];
        PxSweepBuffer hit;
        if (!scene.sweep(shape.getGeometry().any(), shape.GlobalPose(), unitDir, distance, hit, outputFlags, filterData,
                         filterCall, inflation) ||
            !hit.hasBlock)
            continue;
        // Strictly nearer, so at equal distances the shape with the lower index stays.
        if (!found || hit.block.distance < closestHit.distance)
        {
            closestHit = hit.block;
            shapeIndex = i;
            found = true;
        }
    }
    return found;
}

// Sweeps all shapes first and trims and copies the touches afterwards, since the nearest block is
// known only after the last shape. Touches are returned shape by shape, not by distance, and block
// is written only if there is one.
uint32_t PxRigidBodyExt::linearSweepMultiple(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, float distance,
                                             PxHitFlags outputFlags, PxSweepHit* touchHitBuffer,
                                             uint32_t* touchHitShapeIndices, uint32_t touchHitBufferSize,
                                             PxSweepHit& block, int32_t& blockingShapeIndex, bool& overflow,
                                             const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                                             float inflation)
{
    const KitActorCore& core = CoreOf(body);
    struct Collect final : PxSweepCallback
    {
        Collect(PxSweepHit* buffer, uint32_t size) : PxSweepCallback(buffer, size) {}
        bool processTouches(const PxSweepHit* hits, uint32_t count) override
        {
            // The buffer is reused for the next round, so the hits have to be copied out now.
            // Returning true asks for the rest.
            all.insert(all.end(), hits, hits + count);
            return true;
        }
        std::vector<PxSweepHit> all;
    };
    std::vector<std::pair<PxSweepHit, uint32_t>> touches;
    blockingShapeIndex = -1;
    overflow = false;
    for (uint32_t i = 0; i < core.m_Shapes.size(); ++i)
    {
        const KitShape& shape = *core.m_Shapes[i];
        PxSweepHit buffer[128];
        Collect call(buffer, 128);
        scene.sweep(shape.getGeometry().any(), shape.GlobalPose(), unitDir, distance, call, outputFlags, filterData,
                    filterCall, inflation);
        // The last part is left in the buffer and does not pass through processTouches, so it is
        // added here. For 300 touches, two rounds of 128 arrive through the callback and the last
        // 44 come from the buffer.
        call.all.insert(call.all.end(), buffer, buffer + call.nbTouches);
        for (const PxSweepHit& h : call.all)
            touches.push_back({h, i});
        if (call.hasBlock && (blockingShapeIndex < 0 || call.block.distance < block.distance))
        {
            block = call.block;
            blockingShapeIndex = int32_t(i);
        }
    }
    uint32_t n = 0;
    for (const auto& [hit, index] : touches)
    {
        // The scene trimmed the touches of a shape only against that shape's own block. If shape 0
        // has a touch at 6 and a block at 8, and shape 1 is blocked at 5, the touch at 6 is
        // dropped here.
        if (blockingShapeIndex >= 0 && hit.distance > block.distance)
            continue;
        // Checked before the write and after the distance test, so overflow is set only when a
        // touch that counts has no room. Four such touches in a buffer of four fit without
        // overflow, and a size of 0 writes nothing.
        if (n == touchHitBufferSize)
        {
            overflow = true;
            break;
        }
        touchHitBuffer[n] = hit;
        if (touchHitShapeIndices != nullptr)
            touchHitShapeIndices[n] = index;
        ++n;
    }
    return n;
}
