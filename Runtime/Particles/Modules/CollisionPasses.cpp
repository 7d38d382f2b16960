// The collision module's passes: planes from Transforms, world collision
// through the physics modules' particle queries (with the ray window and
// the cache of medium and low quality), and the response to the hits.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/Physics2DInterface.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

namespace
{
// The next float above 100: the particle dies at the end of the step.
constexpr float kDeadAgePercent = 100.00001f;

Vector3f Read3(const ParticleChannel<float> (&channel)[3], size_t i)
{
    return Vector3f(channel[0][i], channel[1][i], channel[2][i]);
}

void Write3(ParticleChannel<float> (&channel)[3], size_t i, const Vector3f& v)
{
    channel[0][i] = v.x;
    channel[1][i] = v.y;
    channel[2][i] = v.z;
}

// The velocity that moves a particle is the sum of its own and the animated one. ApplyHits
// reflects this sum and then takes the animated part off again before storing.
Vector3f TotalVelocity(const ParticleBuffer& particles, size_t i)
{
    return Read3(particles.velocity, i) + Read3(particles.animatedVelocity, i);
}

// The size acts as a diameter: callers pass half the radius scale, so size 2 at scale 1 gives
// radius 1. With 3D sizes the largest axis counts.
float CollisionRadius(const ParticleBuffer& particles, size_t i, float radiusFactor)
{
    float size = particles.size[0][i];
    if (particles.usesSize3D)
        size = std::max(size, std::max(particles.size[1][i], particles.size[2][i]));
    return size * radiusFactor;
}

// Dividing the distance by the same length keeps the plane where it is: normal (0, 2, 0) with
// distance -4 becomes (0, 1, 0) with -2. A zero normal is left as it is.
void NormalizePlane(CollisionPlane& plane)
{
    const float length = Magnitude(plane.normal);
    if (length > 0.0f)
    {
        plane.normal = plane.normal / length;
        plane.distance /= length;
    }
}

bool SimulatesInWorld(const ParticleUpdateContext& context)
{
    return context.settings->simulationSpace == kSimulationSpaceWorld;
}

void Set3(float* x, float* y, float* z, int lane, const Vector3f& v)
{
    x[lane] = v.x;
    y[lane] = v.y;
    z[lane] = v.z;
}

// The rotation part of a matrix: its first two columns normalised and made
// orthogonal, the third their cross product.
Vector3f RotateByOrthonormalPart(const Matrix4x4f& m, const Vector3f& v)
{
    Vector3f x = Normalize(m.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f)));
    Vector3f y = m.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
    // Removing the part of y along x undoes any shear, and the cross product ignores the matrix's
    // own third column. The result keeps the length of v whatever scale the matrix has.
    y = Normalize(y - x * Dot(x, y));
    const Vector3f z = Cross(x, y);
    return x * v.x + y * v.y + z * v.z;
}

// The unit direction of travel of the cached path's probe (0 for none).
Vector3f ProbeDirection(const Vector3f& d)
{
    const float lengthSquared = SqrMagnitude(d);
    // Without the zero case a resting particle would divide by zero; with it, its probe ray ends
    // where it starts.
    return lengthSquared > 0.0f ? d * (1.0f / std::sqrt(lengthSquared)) : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

// Keeps the divisions in the cell key away from zero and NaN. Applying it twice changes nothing,
// so callers may pass a raw or an already sanitized size and reach the same cell.
float SanitizeVoxelSize(float voxelSize)
{
    return std::isfinite(voxelSize) && voxelSize > 0.0f ? voxelSize : 0.0001f;
}

uint64_t CollisionCache::MakeKey(const Vector3f& start, const Vector3f& direction, float voxelSize)
{
    return MakeCellDirectionKey(start, direction, SanitizeVoxelSize(voxelSize));
}

void CollisionCache::Insert(const Vector3f& start, const Vector3f& direction, float voxelSize, const CollisionHit& hit)
{
    const Vector3f normal(hit.normal[0], hit.normal[1], hit.normal[2]);
    const Vector3f point(hit.point[0], hit.point[1], hit.point[2]);
    // The normal goes in as the first vector and the point as the second; Find has to read them
    // back in that order. An existing entry for the same key is overwritten.
    m_Map.Set(start, direction, normal, point, hit.colliderInstanceID, hit.receiverInstanceID,
              SanitizeVoxelSize(voxelSize));
}

// On a miss hit is left untouched. On success its particle index, start and direction still hold
// what the caller put there.
bool CollisionCache::Find(const Vector3f& start, const Vector3f& direction, float voxelSize, CollisionHit& hit) const
{
    Vector3f normal, point;
    if (!m_Map.Find(start, direction, &normal, &point, &hit.colliderInstanceID, &hit.receiverInstanceID,
                    SanitizeVoxelSize(voxelSize)))
        return false;
    for (int axis = 0; axis < 3; ++axis)
    {
        hit.normal[axis] = normal[axis];
        hit.point[axis] = point[axis];
    }
    return true;
}

void CollisionModule::PreparePlanes(ParticleUpdateContext& context)
{
    // Created once and then kept. The later passes test this pointer, not the quality, to choose
    // between casting rays for all particles and using the ray window with cached hits.
    if (cache == nullptr && type == kTypeWorld && quality > 0)
        cache = std::make_unique<CollisionCache>();
    // Cleared before the early return, so that a module set to world collision keeps no planes
    // from an earlier update.
    context.worldPlanes.Clear();
    if (type == kTypeWorld)
        return;
    for (const PPtr<Transform>& pointer : planes)
    {
        Transform* transform = pointer.Resolve();
        if (transform == nullptr)
            continue;
        CollisionPlane plane;
        plane.normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        // Makes the plane pass through the Transform's position, with its up axis as the normal.
        // An unrotated Transform at height 3 gives distance -3, and a point at height 5 is then 2
        // above the plane.
        plane.distance = -Dot(plane.normal, transform->GetPosition());
        plane.id = transform->GetInstanceID();
        NormalizePlane(plane);
        context.worldPlanes.PushBack(plane);
    }
}

void CollisionModule::TransformPlanes(ParticleUpdateContext& context) const
{
    // Each step starts again from worldPlanes, so transforms do not pile up over several steps and
    // the current worldToLocal is used.
    context.collisionPlanes.Clear();
    for (const CollisionPlane& plane : context.worldPlanes)
        context.collisionPlanes.PushBack(plane);
    if (type == kTypeWorld || SimulatesInWorld(context))
        return;
    const Matrix4x4f& worldToLocal = context.state->worldToLocal;
    for (CollisionPlane& plane : context.collisionPlanes)
    {
        // The point of the plane nearest the origin, which holds only for a unit normal: (0, 1, 0)
        // with distance -3 gives (0, 3, 0). This point and the normal are transformed separately,
        // and the distance is then rebuilt from both.
        const Vector3f point = plane.normal * -plane.distance;
        Vector3f normal = worldToLocal.MultiplyVector3(plane.normal);
        const float length = Magnitude(normal);
        // A matrix that squashes the normal to almost nothing would make the division blow up; the
        // z axis stands in for it.
        normal = length > 1e-5f ? normal / length : Vector3f(0.0f, 0.0f, 1.0f);
        plane.normal = normal;
        plane.distance = -Dot(normal, worldToLocal.MultiplyPoint3(point));
        NormalizePlane(plane);
    }
}

void CollisionModule::ReleasePlanes(ParticleUpdateContext& context)
{
    context.worldPlanes.ClearDealloc();
    context.collisionPlanes.ClearDealloc();
}

void CollisionModule::Update(ParticleUpdateContext& context, ParticleBuffer& particles, size_t first, float dt,
                             FireSubEmittersFunction fire)
{
    // The passes below rely on first being a valid index, as CollideWorld may start its ray window
    // there.
    if (first >= particles.Count())
        return;
    particles.SetCollectsCollisionEvents(collisionMessages);
    std::vector<CollisionHit> hits;
    hits.reserve(std::min<size_t>(particles.Count(), 32));
    if (type == kTypePlanes)
        CollidePlanes(context, particles, first, hits);
    else
        CollideWorld(context, particles, first, dt, hits);
    if (hits.empty())
        return;
    ApplyHits(context, particles, hits, dt, fire);
    // Brings the events of one component next to each other. The sort is not stable, so the order
    // of events within a component is not kept.
    if (particles.collectsCollisionEvents)
        std::sort(particles.collisionEvents.begin(), particles.collisionEvents.end(),
                  [](const StoredParticleCollision& a, const StoredParticleCollision& b)
                  { return a.componentInstanceId < b.componentInstanceId; });
}

void CollisionModule::CollidePlanes(ParticleUpdateContext& context, ParticleBuffer& particles, size_t first,
                                    std::vector<CollisionHit>& hits) const
{
    const float radiusFactor = radiusScale * 0.5f;
    for (size_t i = first; i < particles.Count(); ++i)
    {
        const Vector3f p = Read3(particles.position, i), v = TotalVelocity(particles, i);
        const float r = CollisionRadius(particles, i, radiusFactor);
        for (const CollisionPlane& plane : context.collisionPlanes)
        {
            // Signed distance of the particle's centre from the plane. It is negative behind the
            // plane, so particles already past it count as touching.
            const float s = Dot(plane.normal, p) + plane.distance;
            const float u = Dot(plane.normal, v);
            // With no speed along the normal the division below would be by zero, so a particle
            // sliding parallel to the plane is skipped.
            if (s > r || u == 0.0f)
                continue;
            // Moves the centre along its velocity to where it is exactly r from the plane. With
            // the plane at height 0, centre at 0.2, r = 0.5 and speed -3, the time is -(0.2 - 0.5)
            // / -3 = -0.1, which puts the point back at height 0.5.
            const Vector3f point = p + v * (-(s - r) / u);
            CollisionHit hit = {int32_t(i),
                                {p.x, p.y, p.z},
                                {v.x, v.y, v.z},
                                {plane.normal.x, plane.normal.y, plane.normal.z},
                                {point.x, point.y, point.z},
                                plane.id,
                                plane.id};
            hits.push_back(hit);
            // One hit per particle: the first touching plane in slot order wins, even if another
            // is nearer.
            break;
        }
    }
}

void CollisionModule::CollideWorld(ParticleUpdateContext& context, ParticleBuffer& particles, size_t first, float dt,
                                   std::vector<CollisionHit>& hits)
{
    RaycastInterface* physics3D = collisionMode == 0 ? GetRaycastInterface() : nullptr;
    Physics2DInterface* physics2D = collisionMode == 1 ? GetPhysics2DInterface() : nullptr;
    // This return also skips the cache, so without the physics interface for the mode there are no
    // hits at all.
    if (physics3D == nullptr && physics2D == nullptr)
        return;
    ParticleSystemState& state = *context.state;
    const size_t end = particles.Count();
    size_t start = first, stop = end;
    const float voxel = SanitizeVoxelSize(voxelSize);
    if (cache != nullptr)
    {
        const int budget = std::max(state.raycastBudget, 0);
        // A saved start outside the live range falls back to first. A negative one becomes a huge
        // size_t and fails the second test.
        start = size_t(state.raycastWindowStart) >= first && size_t(state.raycastWindowStart) < end
                    ? size_t(state.raycastWindowStart)
                    : first;
        stop = std::min(end, start + size_t(budget));
        state.raycastWindowStart = int32_t(start + size_t(budget));
        const int used = int(stop - start);
        // Budget left over at the end of the buffer is kept, rounded up to whole groups of four,
        // so a later call can go on from first. With 100 particles, start 80 and budget 30, 20
        // rays are used, the saved start is 110 and the 10 left become 12. Otherwise the budget is
        // spent and becomes 0.
        state.raycastBudget = stop == end && used < budget ? (budget - used + 3) / 4 * 4 : 0;
    }
    const bool toWorld = !SimulatesInWorld(context);
    const Matrix4x4f& localToWorld = state.localToWorld;
    const float radiusFactor = radiusScale * 0.5f;
    // The rays, four particles to a group; spare lanes copy lane 0.
    std::vector<ParticleRayGroup> groups((stop - start + 3) / 4);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        ParticleRayGroup& group = groups[g];
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = start + g * 4 + size_t(lane);
            if (i >= stop)
            {
                // An index of end marks a lane without a particle. Lane 0 is already filled here,
                // because the group count is rounded up from the number of rays.
                group.indices[lane] = int32_t(end);
                Set3(group.startX, group.startY, group.startZ, lane,
                     Vector3f(group.startX[0], group.startY[0], group.startZ[0]));
                Set3(group.endX, group.endY, group.endZ, lane, Vector3f(group.endX[0], group.endY[0], group.endZ[0]));
                group.radius[lane] = group.radius[0];
                continue;
            }
            const Vector3f position = Read3(particles.position, i);
            // Steps back over this step's movement to get the start of the ray. LookUpCache
            // derives its start the same way, which it must do to arrive at the same cell.
            Vector3f from = position - TotalVelocity(particles, i) * dt;
            // With a cache the ray reaches four cells from its start, so its hit can also serve
            // later particles in that cell; a size of 0.5 gives a length of 2. The length is
            // measured in simulation space, before the matrix is applied. ApplyHits later drops
            // surfaces the particle does not reach in this step.
            Vector3f to = cache != nullptr ? from + ProbeDirection(position - from) * (4.0f * voxel) : position;
            if (toWorld)
            {
                from = localToWorld.MultiplyPoint3(from);
                to = localToWorld.MultiplyPoint3(to);
            }
            group.indices[lane] = int32_t(i);
            Set3(group.startX, group.startY, group.startZ, lane, from);
            Set3(group.endX, group.endY, group.endZ, lane, to);
            group.radius[lane] = CollisionRadius(particles, i, radiusFactor);
        }
    }
    // Hits already in the list belong to the caller; only those added from here on are converted
    // and cached.
    const size_t before = hits.size();
    if (physics2D != nullptr)
    {
        physics2D->CollideParticles(groups.data(), int(groups.size()), int(end), hits, int32_t(collidesWith.m_Bits),
                                    maxCollisionShapes);
    }
    else if (!groups.empty())
    {
        std::vector<Vector3f> previous, next;
        std::vector<float> radii;
        std::vector<int32_t> indices;
        for (const ParticleRayGroup& group : groups)
            for (int lane = 0; lane < 4; ++lane)
            {
                // The 3D query takes flat arrays, so spare lanes are dropped here. Its records
                // then count within these arrays, and indices leads back to the particle.
                if (size_t(group.indices[lane]) >= end)
                    continue;
                previous.emplace_back(group.startX[lane], group.startY[lane], group.startZ[lane]);
                next.emplace_back(group.endX[lane], group.endY[lane], group.endZ[lane]);
                radii.push_back(group.radius[lane]);
                indices.push_back(group.indices[lane]);
            }
        const ParticleCollisionInput input{previous.data(), next.data(), radii.data(), previous.size()};
        std::vector<ParticleCollisionRecord> records;
        // Dynamic colliders are requested only at quality 0, whatever collidesWithDynamic says. At
        // other qualities a hit may be reused from the cache, where its point and normal stay
        // fixed until the entry is overwritten.
        physics3D->CollideParticlesWithWorld(input, collidesWith.m_Bits, quality == 0 && collidesWithDynamic,
                                             maxCollisionShapes, interiorCollisions, records);
        for (const ParticleCollisionRecord& record : records)
        {
            // Normalizing does not disturb the cache key, which depends only on the largest
            // component and its sign.
            const Vector3f direction = Normalize(record.segment);
            hits.push_back(CollisionHit{indices[size_t(record.particleIndex)],
                                        {record.start.x, record.start.y, record.start.z},
                                        {direction.x, direction.y, direction.z},
                                        {record.normal.x, record.normal.y, record.normal.z},
                                        {record.point.x, record.point.y, record.point.z},
                                        record.colliderInstanceID,
                                        record.bodyInstanceID});
        }
    }
    // The hits back into simulation space; the rays stay in world space.
    if (toWorld)
        for (size_t h = before; h < hits.size(); ++h)
        {
            CollisionHit& hit = hits[h];
            const Vector3f point =
                state.worldToLocal.MultiplyPoint3(Vector3f(hit.point[0], hit.point[1], hit.point[2]));
            // Uses the rotation alone, so that a scaled system does not change the normal's
            // length; the response formulas need a unit normal.
            const Vector3f normal =
                RotateByOrthonormalPart(state.worldToLocal, Vector3f(hit.normal[0], hit.normal[1], hit.normal[2]));
            for (int axis = 0; axis < 3; ++axis)
            {
                hit.point[axis] = point[axis];
                hit.normal[axis] = normal[axis];
            }
        }
    if (cache == nullptr)
        return;
    // Runs after the conversion, so an entry is keyed by a world-space start but holds its point
    // and normal in simulation space. LookUpCache relies on this and does not convert what it
    // finds.
    for (size_t h = before; h < hits.size(); ++h)
    {
        const CollisionHit& hit = hits[h];
        cache->Insert(Vector3f(hit.start[0], hit.start[1], hit.start[2]),
                      Vector3f(hit.direction[0], hit.direction[1], hit.direction[2]), voxel, hit);
    }
    // Particles outside the ray window take their hits from the cache. Doing this after the
    // insertions lets them use this step's rays. With a budget of 0 the window is empty and these
    // two calls cover all particles from first.
    LookUpCache(context, particles, first, start, dt, hits);
    LookUpCache(context, particles, stop, end, dt, hits);
}

void CollisionModule::LookUpCache(ParticleUpdateContext& context, ParticleBuffer& particles, size_t from, size_t to,
                                  float dt, std::vector<CollisionHit>& hits) const
{
    const bool toWorld = !SimulatesInWorld(context);
    const Matrix4x4f& localToWorld = context.state->localToWorld;
    for (size_t i = from; i < to; ++i)
    {
        Vector3f position = Read3(particles.position, i);
        Vector3f start = position - TotalVelocity(particles, i) * dt;
        if (toWorld)
        {
            start = localToWorld.MultiplyPoint3(start);
            position = localToWorld.MultiplyPoint3(position);
        }
        // Only the dominant axis of the travel enters the key, so it need not have unit length.
        const Vector3f travel = position - start;
        CollisionHit hit = {int32_t(i), {start.x, start.y, start.z}, {travel.x, travel.y, travel.z}, {}, {}, 0, 0};
        // A match is only a candidate, as another particle may have produced it; ApplyHits checks
        // that this one crosses the surface.
        if (cache->Find(start, travel, voxelSize, hit))
            hits.push_back(hit);
    }
}

void CollisionModule::ApplyHits(ParticleUpdateContext& context, ParticleBuffer& particles,
                                std::vector<CollisionHit>& hits, float dt, FireSubEmittersFunction fire)
{
    // Per hit: the share of the normal speed lost, the lifetime lost and
    // the share of the speed kept, drawn four hits at a time.
    const size_t n = hits.size();
    std::vector<float> bounceLoss(n), lifetimeLoss(n), kept(n);
    const float zeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t g = 0; g < n; g += 4)
    {
        float r[3][4], values[3][4];
        // Each group draws three full sets of four, even when fewer hits remain, so 5 hits advance
        // the generator as far as 8 do.
        for (float(&draw)[4] : r)
            random.NextFloat(draw);
        m_Bounce.Evaluate4(zeros, r[0], values[0]);
        m_EnergyLossOnCollision.Evaluate4(zeros, r[1], values[1]);
        m_Dampen.Evaluate4(zeros, r[2], values[2]);
        // The bound keeps the spare lanes of the last group from writing past the arrays.
        for (size_t k = g; k < std::min(n, g + 4); ++k)
        {
            bounceLoss[k] = 1.0f - values[0][k - g];
            lifetimeLoss[k] = values[1][k - g];
            kept[k] = 1.0f - values[2][k - g];
        }
    }
    // Comparing squares avoids a root per hit. The limits are squared in double because a large
    // one, such as 1e20, would overflow a float.
    const double minSquared = double(minKillSpeed) * minKillSpeed;
    const double maxSquared = double(maxKillSpeed) * maxKillSpeed;
    const bool toWorld = !SimulatesInWorld(context);
    const Matrix4x4f& localToWorld = context.state->localToWorld;
    // Counts down from n - 1 and also copes with n = 0, although h is unsigned. If two hits name
    // the same particle, the later one in the list is applied first and the other works on the
    // changed position and velocity.
    for (size_t h = n; h-- > 0;)
    {
        const CollisionHit& hit = hits[h];
        const size_t i = size_t(hit.particleIndex);
        // Drops indices that name no particle, such as the end mark of a spare lane.
        if (i >= particles.Count())
            continue;
        const Vector3f normal(hit.normal[0], hit.normal[1], hit.normal[2]);
        Vector3f point(hit.point[0], hit.point[1], hit.point[2]);
        const Vector3f position = Read3(particles.position, i);
        const Vector3f v = TotalVelocity(particles, i);
        if (cache != nullptr)
        {
            // The crossing of the cached surface within this step.
            const Vector3f m = v * dt, previous = position - m;
            const float c = Dot(normal, m);
            // The particle must move against the normal. Movement along the surface or away from
            // it is no hit, and a tiny c would make the division below unstable.
            if (std::fabs(c) < 1.1920929e-7f || c >= 0.0f)
                continue;
            // The fraction of this step's movement at which the plane is crossed. From height 0.3
            // with movement -0.4 to a plane at 0, f = -0.3 / -0.4 = 0.75. Outside 0 to 1 the
            // surface is not reached in this step.
            const float f = -(Dot(previous, normal) - Dot(point, normal)) / c;
            if (f < 0.0f || f > 1.0f)
                continue;
            // The stored point only places the plane; the particle's own crossing point replaces
            // it.
            point = previous + m * f;
        }
        float& age = particles.agePercent[i];
        // The loss is a share of the lifetime while the age is in percent, so a loss of 0.25 adds
        // 25.
        age += lifetimeLoss[h] * 100.0f;
        const double speedSquared = double(SqrMagnitude(v));
        // A particle marked dead here still goes through the rest of the loop: it bounces, starts
        // its sub-emitters and can record an event.
        if (age > 100.0f || speedSquared < minSquared || speedSquared > maxSquared)
            age = kDeadAgePercent;
        const Vector3f o = position - point;
        // Mirrors the overshoot past the surface, scales it, then shortens its normal part. With
        // normal (0, 1, 0), overshoot (0.3, -0.2, 0), kept 0.5 and bounce loss 0.3, o1 is (0.15,
        // 0.1, 0) and the particle ends at (0.15, 0.07, 0) from the point.
        const Vector3f o1 = (o - normal * (2.0f * Dot(o, normal))) * kept[h];
        Write3(particles.position, i, point + o1 - normal * (bounceLoss[h] * Dot(o1, normal)));
        const Vector3f w1 = (v - normal * (2.0f * Dot(v, normal))) * kept[h];
        const Vector3f w2 = w1 - normal * (bounceLoss[h] * Dot(w1, normal));
        // The animated velocity is added again whenever the total is formed, so it is taken off
        // here; the total after the bounce is then exactly w2.
        Write3(particles.velocity, i, w2 - Read3(particles.animatedVelocity, i));
        // Fired after the writes above, so sub-emitters see the position and velocity after the
        // bounce, and before the event test, so they also start for hits that record no event.
        fire(context, particles, SubEmitterData::kSubEmitterCollision, i);
        if (!particles.collectsCollisionEvents || hit.colliderInstanceID == 0)
            continue;
        // The event carries v, the total velocity before the bounce, and is given in world space
        // whatever the simulation space.
        StoredParticleCollision event = {point, normal, v, hit.colliderInstanceID, hit.receiverInstanceID};
        if (toWorld)
        {
            event.intersection = localToWorld.MultiplyPoint3(point);
            event.normal = localToWorld.MultiplyVector3(normal);
            event.velocity = localToWorld.MultiplyVector3(v);
        }
        particles.collisionEvents.PushBack(event);
    }
}
