/*
 * Turns a triangle mesh into distance links and tethers, and moves particles under those, gravity
 * and colliders by correcting positions directly. PxClothFabricCreate measures the rest lengths
 * once; a PxCloth then keeps current and previous particle positions, whose difference serves as
 * the velocity. PxClothScene::simulate passes its cloths to Simulate, which takes over the target
 * pose, splits the time into sub-steps and lets SubStep integrate and then solve the constraints
 * in a fixed order. Collision spheres have to be set before the capsules that refer to them by
 * index.
 */
#include "Runtime/Physics3D/Cloth/ClothKit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>

namespace
{
const PxVec3& PointAt(const PxClothStridedData& d, uint32_t i)
{
    // The stride is in bytes, so points may sit inside larger vertex records. Nothing here
    // compares i with the count; the callers' loops keep it in range.
    return *reinterpret_cast<const PxVec3*>(static_cast<const uint8_t*>(d.data) + size_t(i) * d.stride);
}
float FloatAt(const PxClothStridedData& d, uint32_t i)
{
    return *reinterpret_cast<const float*>(static_cast<const uint8_t*>(d.data) + size_t(i) * d.stride);
}
const uint16_t* TriangleAt(const PxClothStridedData& d, uint32_t i)
{
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(d.data) + size_t(i) * d.stride);
}

using EdgeKey = std::pair<uint16_t, uint16_t>;
EdgeKey MakeEdge(uint16_t a, uint16_t b)
{
    // Sorting the ends gives both directions of an edge one key: (5, 2) and (2, 5) both become (2,
    // 5). Equal ends are kept, so callers must test for them.
    return a < b ? EdgeKey(a, b) : EdgeKey(b, a);
}

// Geodesic (along edges) or straight tether lengths from every particle to
// its nearest fixed particle; none when nothing is fixed.
void BuildTethers(PxClothFabric& fabric, const std::vector<PxVec3>& points, const std::vector<float>& invMasses,
                  const std::map<EdgeKey, int>& edges, bool geodesic)
{
    const uint32_t n = uint32_t(points.size());
    std::vector<uint16_t> fixedList;
    for (uint32_t i = 0; i < n; ++i)
        if (invMasses[i] == 0)
            fixedList.push_back(uint16_t(i));
    // With no fixed particle the tether list stays empty, which SolveTethers takes as nothing to
    // do.
    if (fixedList.empty())
        return;
    // 0xFFFF marks a particle without an anchor. It cannot clash with a real index, because
    // PxClothFabricCreate accepts at most 0xFFFF points and the highest index is therefore 0xFFFE.
    fabric.tethers.assign(n, {0xFFFF, 0});
    if (!geodesic)
    {
        // Compares every particle with every fixed one, so the cost grows with the product of both
        // counts. On equal distances the lower fixed index stays, since only a strictly shorter
        // one replaces it.
        for (uint32_t i = 0; i < n; ++i)
            for (uint16_t f : fixedList)
            {
                const float d = (points[i] - points[f]).magnitude();
                if (fabric.tethers[i].anchor == 0xFFFF || d < fabric.tethers[i].length)
                    fabric.tethers[i] = {f, d};
            }
        return;
    }
    std::vector<std::vector<std::pair<uint16_t, float>>> adjacency(n);
    for (const auto& [edge, count] : edges)
    {
        (void)count;
        const float d = (points[edge.first] - points[edge.second]).magnitude();
        adjacency[edge.first].emplace_back(edge.second, d);
        adjacency[edge.second].emplace_back(edge.first, d);
    }
    using Item = std::pair<float, uint16_t>;
    // Dijkstra's search; std::greater turns the queue into a min-heap, so the particle with the
    // shortest known path comes out first.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    // All fixed particles start at distance 0 in the same search, so each reached particle ends
    // with its nearest anchor after one run instead of one run per anchor.
    for (uint16_t f : fixedList)
    {
        fabric.tethers[f] = {f, 0};
        open.emplace(0.0f, f);
    }
    while (!open.empty())
    {
        const auto [dist, at] = open.top();
        open.pop();
        // A shorter path queues the particle again and leaves the old entry in place. If it was
        // queued at 3 and later at 2, the 2 is handled first and the 3 is dropped here.
        if (dist > fabric.tethers[at].length)
            continue;
        for (const auto& [to, length] : adjacency[at])
        {
            const float d = dist + length;
            if (fabric.tethers[to].anchor == 0xFFFF || d < fabric.tethers[to].length)
            {
                // The anchor is handed on along the path. In a chain 0-1-2 with unit edges and 0
                // fixed, particle 2 gets anchor 0 and length 2. Particles with no path to a fixed
                // one keep 0xFFFF.
                fabric.tethers[to] = {fabric.tethers[at].anchor, d};
                open.emplace(d, to);
            }
        }
    }
}
} // namespace

// Copies and checks the mesh, sorts its edges into vertical and horizontal stretch links, adds
// bending links across shared edges and finally builds the tethers. Returns null for no points,
// more than 0xFFFF points, missing point or triangle data, a point that is not finite, or a
// triangle index out of range.
PxClothFabric* PxClothFabricCreate(PxPhysics* physics, const PxClothMeshDesc& desc, const PxVec3& gravityDirection,
                                   bool useGeodesicTether)
{
    (void)physics;
    const uint32_t n = desc.points.count;
    if (n == 0 || n > 0xFFFF || desc.points.data == nullptr || desc.triangles.data == nullptr)
        return nullptr;
    std::vector<PxVec3> points(n);
    std::vector<float> invMasses(n, 1.0f);
    for (uint32_t i = 0; i < n; ++i)
    {
        points[i] = PointAt(desc.points, i);
        if (!points[i].isFinite())
            return nullptr;
        // Particles without a supplied inverse mass keep 1 and move freely; an inverse mass of
        // exactly 0 makes one fixed.
        if (desc.invMasses.data != nullptr && i < desc.invMasses.count)
            invMasses[i] = FloatAt(desc.invMasses, i);
    }
    // Each edge with the opposite corners of the triangles that share it.
    std::map<EdgeKey, int> edgeUse;
    std::map<EdgeKey, std::vector<uint16_t>> opposite;
    for (uint32_t t = 0; t < desc.triangles.count; ++t)
    {
        const uint16_t* tri = TriangleAt(desc.triangles, t);
        for (int k = 0; k < 3; ++k)
            if (tri[k] >= n)
                return nullptr;
        for (int k = 0; k < 3; ++k)
        {
            const EdgeKey e = MakeEdge(tri[k], tri[(k + 1) % 3]);
            // A triangle that repeats a corner yields an edge from a particle to itself, which has
            // no length to hold.
            if (e.first == e.second)
                continue;
            ++edgeUse[e];
            // For triangle (4, 7, 9), edge 4-7 records corner 9. The bending links are later
            // formed from these corners.
            opposite[e].push_back(tri[(k + 2) % 3]);
        }
    }
    // Allocated only after all input checks, so the early null returns have nothing to free.
    auto* fabric = new PxClothFabric();
    fabric->particleCount = n;
    fabric->phases.resize(3);
    const float gravityLength = gravityDirection.magnitude();
    // Without gravity, -Y stands in as the down direction, so edges can still be sorted.
    const PxVec3 down = gravityLength > 0 ? gravityDirection * (1.0f / gravityLength) : PxVec3(0, -1, 0);
    for (const auto& [e, count] : edgeUse)
    {
        (void)count;
        const PxVec3 d = points[e.second] - points[e.first];
        const float length = d.magnitude();
        // True for edges less than 45 degrees from the gravity axis, up or down. For d = (1, -2,
        // 0) and down = (0, -1, 0) the dot product is 2 and the threshold about 1.58, so the edge
        // is vertical. Edges of zero length count as horizontal.
        const bool vertical = length > 0 && std::fabs(d.dot(down)) > 0.70710678f * length;
        fabric->phases[vertical ? PxClothFabricPhaseType::eVERTICAL : PxClothFabricPhaseType::eHORIZONTAL].push_back(
            {e.first, e.second, length});
    }
    std::map<EdgeKey, int> bendSeen;
    // Two triangles sharing an edge resist folding through a link between their far corners: (0,
    // 1, 2) and (2, 1, 3) share 1-2 and give link 0-3. A border edge has one corner and gives
    // none.
    for (const auto& [e, corners] : opposite)
        for (size_t i = 0; i < corners.size(); ++i)
            for (size_t j = i + 1; j < corners.size(); ++j)
            {
                const EdgeKey b = MakeEdge(corners[i], corners[j]);
                // Skips coinciding corners, pairs already held by a stretch link, and pairs found
                // before across another edge; a repeated link would be solved twice per pass and
                // act stiffer.
                if (b.first == b.second || edgeUse.count(b) != 0 || bendSeen[b]++ != 0)
                    continue;
                fabric->phases[PxClothFabricPhaseType::eBENDING].push_back(
                    {b.first, b.second, (points[b.second] - points[b.first]).magnitude()});
            }
    BuildTethers(*fabric, points, invMasses, edgeUse, useGeodesicTether);
    return fabric;
}

// ---------------------------------------------------------------------------

PxCloth::PxCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles, uint32_t flags)
    : m_Fabric(&fabric), m_Particles(particles, particles + fabric.particleCount), m_Previous(m_Particles),
      m_GlobalPose(globalPose), m_TargetPose(globalPose), m_Flags(flags)
{
}

PxCloth::~PxCloth()
{
    // The solver reads links and tethers through this pointer in every sub-step, so the fabric has
    // to outlive the cloth's last step.
    if (m_Fabric != nullptr)
        m_Fabric->release();
}

void PxCloth::release()
{
    // Leaves the scene first, because its list holds a plain pointer that the next simulate would
    // follow. The cloth deletes itself, so callers must drop their pointers too.
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this, false);
    delete this;
}

void PxCloth::lockParticleData() const
{
    // The mutex is recursive: the thread holding it may still call setParticles or getWorldBounds,
    // which lock it again. Simulate on another thread waits until each lock has been matched by an
    // unlock.
    m_Lock.lock();
}
void PxCloth::unlockParticleData() const
{
    m_Lock.unlock();
}

void PxCloth::setParticles(const PxClothParticle* current, const PxClothParticle* previous)
{
    // Both arrays must hold one entry per particle. Without previous, the current particles are
    // copied there, which sets the velocity to zero; this is why current is stored first.
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (current != nullptr)
        std::copy(current, current + m_Particles.size(), m_Particles.begin());
    std::copy(previous != nullptr ? previous : m_Particles.data(),
              (previous != nullptr ? previous : m_Particles.data()) + m_Particles.size(), m_Previous.begin());
}

void PxCloth::setGlobalPose(const PxTransform& pose)
{
    // Setting both poses leaves no difference for ApplyFrameMotion, so the cloth jumps with its
    // frame and feels no inertia. setTargetPose leaves the difference for the next step.
    m_GlobalPose = m_TargetPose = pose;
}
void PxCloth::setTargetPose(const PxTransform& pose)
{
    m_TargetPose = pose;
}

void PxCloth::clearInterpolation()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Equal positions mean zero velocity, and a target pose not yet stepped to is dropped.
    m_Previous = m_Particles;
    m_TargetPose = m_GlobalPose;
}

void PxCloth::setMotionConstraints(const PxClothParticleMotionConstraint* constraints)
{
    // Null removes the constraints; otherwise the array must have one entry per particle, as no
    // length is passed.
    if (constraints == nullptr)
        m_Motion.clear();
    else
        m_Motion.assign(constraints, constraints + m_Particles.size());
}

bool PxCloth::getMotionConstraints(PxClothParticleMotionConstraint* out) const
{
    // Without constraints, out is left untouched. Otherwise it needs room for one entry per
    // particle.
    if (m_Motion.empty())
        return false;
    std::copy(m_Motion.begin(), m_Motion.end(), out);
    return true;
}

void PxCloth::setSeparationConstraints(const PxClothParticleMotionConstraint* constraints)
{
    if (constraints == nullptr)
        m_Separation.clear();
    else
        m_Separation.assign(constraints, constraints + m_Particles.size());
}

void PxCloth::setCollisionSpheres(const PxClothCollisionSphere* spheres, uint32_t count)
{
    m_Spheres.assign(spheres, spheres + count);
    // Capsules are index pairs into the sphere list, so a new list makes the old pairs
    // meaningless. Add capsules again after each call.
    m_Capsules.clear();
}

void PxCloth::addCollisionCapsule(uint32_t first, uint32_t second)
{
    // Pairs with an unknown index or twice the same sphere are ignored silently, so the solver can
    // index the spheres without checks.
    if (first < m_Spheres.size() && second < m_Spheres.size() && first != second)
        m_Capsules.emplace_back(first, second);
}

void PxCloth::setVirtualParticles(uint32_t count, const uint32_t* indices, uint32_t weightCount, const PxVec3* weights)
{
    m_Virtual.clear();
    m_VirtualWeights.assign(weights, weights + weightCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t* v = indices + size_t(i) * 4;
        // Each group of four is three corner particles and an index into the weights. Groups with
        // an index out of range are dropped here, which lets SolveVirtualCollisions read without
        // checks.
        if (v[0] < m_Particles.size() && v[1] < m_Particles.size() && v[2] < m_Particles.size() && v[3] < weightCount)
            m_Virtual.insert(m_Virtual.end(), v, v + 4);
    }
}

void PxCloth::setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config)
{
    if (type >= 0 && type < 4)
        m_Stretch[type] = config;
}

PxClothStretchConfig PxCloth::getStretchConfig(PxClothFabricPhaseType::Enum type) const
{
    return type >= 0 && type < 4 ? m_Stretch[type] : PxClothStretchConfig();
}

void PxCloth::setClothFlag(PxClothFlag::Enum flag, bool value)
{
    m_Flags = value ? m_Flags | flag : m_Flags & ~uint32_t(flag);
}

void PxCloth::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    m_ActorFlags = uint8_t(value ? m_ActorFlags | flag : m_ActorFlags & ~flag);
}

void PxCloth::wakeUp()
{
    m_Sleeping = false;
    // Clearing the count as well means a full run of slow steps is needed before the cloth sleeps
    // again.
    m_SleepSteps = 0;
}

PxBounds3 PxCloth::getWorldBounds(float inflation) const
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    PxBounds3 b{PxVec3(PX_MAX_F32), PxVec3(-PX_MAX_F32)};
    for (const PxClothParticle& p : m_Particles)
    {
        const PxVec3 w = m_GlobalPose.transform(p.pos);
        b.minimum = {std::min(b.minimum.x, w.x), std::min(b.minimum.y, w.y), std::min(b.minimum.z, w.z)};
        b.maximum = {std::max(b.maximum.x, w.x), std::max(b.maximum.y, w.y), std::max(b.maximum.z, w.z)};
    }
    // Without particles the box would still be inverted, with its minimum above its maximum, so an
    // empty box at the origin is returned.
    if (m_Particles.empty())
        return {PxVec3(0), PxVec3(0)};
    const PxVec3 c = (b.minimum + b.maximum) * 0.5f;
    // The inflation scales the box about its centre: 1 gives the exact box, 1.1 one that is 10%
    // larger along each axis.
    const PxVec3 e = (b.maximum - b.minimum) * (0.5f * inflation);
    return {c - e, c + e};
}

// Moves the particles by the frame's motion from the global to the target
// pose, by the part (1 - inertia scale) that the cloth follows rigidly; the
// rest stays behind in world space, which the solver then feels as inertia.
void PxCloth::ApplyFrameMotion()
{
    const PxTransform toTarget = m_TargetPose.getInverse() * m_GlobalPose; // old local -> new local
    const float follow = std::clamp(m_InertiaScale, 0.0f, 1.0f);
    for (size_t i = 0; i < m_Particles.size(); ++i)
    {
        // Fixed particles keep their local position and so move rigidly with the frame.
        if (m_Particles[i].invWeight == 0)
            continue;
        const PxVec3 moved = toTarget.transform(m_Particles[i].pos);
        const PxVec3 movedPrev = toTarget.transform(m_Previous[i].pos);
        // At an inertia scale of 1 the particle keeps its world position and gets new local
        // coordinates; at 0 it keeps its local coordinates and is carried along. The previous
        // position is shifted the same way, or the frame's motion would show up as velocity.
        m_Particles[i].pos = m_Particles[i].pos + (moved - m_Particles[i].pos) * follow;
        m_Previous[i].pos = m_Previous[i].pos + (movedPrev - m_Previous[i].pos) * follow;
    }
    m_GlobalPose = m_TargetPose;
}

void PxCloth::Simulate(float dt, const PxVec3& gravity)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Returning before ApplyFrameMotion keeps the pending pose change for the next step with a
    // positive time.
    if (dt <= 0 || m_Particles.empty())
        return;
    // Comes before the sleep test, so the pose of a sleeping cloth still follows its target.
    ApplyFrameMotion();
    if (m_Sleeping)
        return;
    const float frequency = std::max(m_SolverFrequency, 1.0f);
    // The small bias absorbs rounding: 120 Hz over 1/60 s should give 2 sub-steps, but a product
    // just above 2 would be rounded up to 3.
    const uint32_t iterations = std::max<uint32_t>(1, uint32_t(std::ceil(frequency * dt - 1e-4f)));
    m_LastIterations = iterations;
    const float h = dt / float(iterations);
    // Particles live in cloth space, so world gravity is rotated into it below. The external
    // acceleration is added as it stands and must already be in cloth space.
    PxVec3 acceleration = m_ExternalAcceleration;
    if ((m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY) == 0)
        acceleration += m_GlobalPose.q.rotateInv(gravity);
    // Damping is given per 1/60 s; the sub-step keeps the same decay per second.
    const float damping = std::clamp((m_Damping.x + m_Damping.y + m_Damping.z) / 3.0f, 0.0f, 1.0f);
    // With damping 0.19 and 120 Hz sub-steps the exponent is 0.5, so each keeps 0.9 of the
    // velocity and two together keep 0.81, as one step of 1/60 s would.
    const float keep = std::pow(1.0f - damping, h * 60.0f);
    for (uint32_t i = 0; i < iterations; ++i)
        SubStep(h, acceleration, keep, float(i) / float(iterations), float(i + 1) / float(iterations));
    float fastest = 0;
    // The previous positions date from the start of the last sub-step, hence the division by h and
    // not by dt.
    for (size_t i = 0; i < m_Particles.size(); ++i)
        fastest = std::max(fastest, (m_Particles[i].pos - m_Previous[i].pos).magnitude() / h);
    // One faster step restarts the count, so the cloth must be slow for five steps in a row. A
    // sleep velocity of 0 prevents sleeping, as no speed is below it.
    m_SleepSteps = fastest < m_SleepVelocity ? m_SleepSteps + 1 : 0;
    if (m_SleepSteps >= 5)
        m_Sleeping = true;
}

void PxCloth::SubStep(float h, const PxVec3& acceleration, float keep, float t0, float t1)
{
    (void)t0;
    const size_t n = m_Particles.size();
    std::vector<PxVec3> start(n);
    for (size_t i = 0; i < n; ++i)
    {
        PxClothParticle& p = m_Particles[i];
        start[i] = p.pos;
        if (p.invWeight == 0)
        {
            // Fixed particles get no velocity, even if they were moved from outside since the last
            // sub-step.
            m_Previous[i].pos = p.pos;
            continue;
        }
        // Verlet integration: the velocity is the distance moved in the last sub-step, including
        // what the constraints corrected, so the solvers below change the velocity simply by
        // moving particles.
        const PxVec3 velocity = (p.pos - m_Previous[i].pos) * keep;
        m_Previous[i].pos = p.pos;
        p.pos = p.pos + velocity + acceleration * (h * h);
    }
    // Each solver runs once, and a later one may undo part of an earlier one. Collisions come
    // last, so staying outside the colliders takes precedence over link lengths and motion
    // spheres.
    for (int type : {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL})
        SolveLinks(m_Fabric->phases[type], m_Stretch[type].stiffness * m_Stretch[type].stiffnessMultiplier);
    SolveLinks(m_Fabric->phases[PxClothFabricPhaseType::eBENDING],
               m_Stretch[PxClothFabricPhaseType::eBENDING].stiffness);
    SolveTethers();
    SolveMotionAndSeparation(t1);
    SolveCollisions(start);
    SolveVirtualCollisions();
}

void PxCloth::SolveLinks(const std::vector<PxClothFabric::Link>& links, float stiffness)
{
    if (stiffness <= 0)
        return;
    stiffness = std::min(stiffness, 1.0f);
    for (const PxClothFabric::Link& link : links)
    {
        PxClothParticle& a = m_Particles[link.a];
        PxClothParticle& b = m_Particles[link.b];
        const float w = a.invWeight + b.invWeight;
        // Both ends are fixed; going on would divide by zero.
        if (w <= 0)
            continue;
        const PxVec3 d = b.pos - a.pos;
        const float length = d.magnitude();
        if (length < 1e-9f)
            continue;
        // Ends share the correction by inverse weight. With length 1.2, rest length 1, full
        // stiffness and equal weights, each end moves 0.1; if one is fixed, the other moves the
        // whole 0.2.
        const PxVec3 correction = d * (stiffness * (length - link.restLength) / (length * w));
        a.pos += correction * a.invWeight;
        b.pos = b.pos - correction * b.invWeight;
    }
}

void PxCloth::SolveTethers()
{
    const std::vector<PxClothFabric::Tether>& tethers = m_Fabric->tethers;
    if (tethers.empty() || m_Tether.stiffness <= 0)
        return;
    const float stiffness = std::min(m_Tether.stiffness, 1.0f);
    for (size_t i = 0; i < tethers.size() && i < m_Particles.size(); ++i)
    {
        PxClothParticle& p = m_Particles[i];
        if (tethers[i].anchor == 0xFFFF || p.invWeight == 0)
            continue;
        const PxVec3 d = p.pos - m_Particles[tethers[i].anchor].pos;
        const float length = d.magnitude();
        const float limit = tethers[i].length * m_Tether.stretchLimit;
        // Tethers only pull inwards and move only the particle, as the anchor is fixed. With
        // length 1.5, limit 1.1 and stiffness 0.5, the particle moves 0.2 closer.
        if (length > limit && length > 0)
            p.pos = p.pos - d * (stiffness * (length - limit) / length);
    }
}

// Keeps each particle within its motion sphere and outside its separation
// sphere; the sphere centres move with the target across the step.
void PxCloth::SolveMotionAndSeparation(float blend)
{
    (void)blend;
    for (size_t i = 0; i < m_Motion.size() && i < m_Particles.size(); ++i)
    {
        PxClothParticle& p = m_Particles[i];
        const PxClothParticleMotionConstraint& c = m_Motion[i];
        if (p.invWeight == 0 || !(c.radius < PX_MAX_F32))
            continue;
        const PxVec3 d = p.pos - c.pos;
        const float length = d.magnitude();
        // A negative radius acts like 0 and holds the particle at the centre.
        const float radius = std::max(c.radius, 0.0f);
        if (length > radius)
            p.pos = length > 0 ? c.pos + d * (radius / length) : c.pos;
    }
    // Runs after the motion spheres, so where the two conflict the separation sphere wins.
    for (size_t i = 0; i < m_Separation.size() && i < m_Particles.size(); ++i)
    {
        PxClothParticle& p = m_Particles[i];
        const PxClothParticleMotionConstraint& c = m_Separation[i];
        if (p.invWeight == 0 || !(c.radius < PX_MAX_F32) || c.radius <= 0)
            continue;
        const PxVec3 d = p.pos - c.pos;
        const float length = d.magnitude();
        if (length < c.radius && length > 0)
            p.pos = c.pos + d * (c.radius / length);
    }
}

namespace
{
// The closest point of segment a-b to p and the radius interpolated there.
void ClosestOnCapsule(const PxClothCollisionSphere& a, const PxClothCollisionSphere& b, const PxVec3& p, PxVec3& centre,
                      float& radius)
{
    const PxVec3 ab = b.pos - a.pos;
    const float len2 = ab.magnitudeSquared();
    // Two spheres at the same place leave no axis to project on, so the first one is used.
    float t = len2 > 0 ? (p - a.pos).dot(ab) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    centre = a.pos + ab * t;
    // With radii 1 and 0.5, a point halfway along meets a radius of 0.75.
    radius = a.radius + (b.radius - a.radius) * t;
}

// The first entry of the moving point from->to into the sphere, as a
// fraction of the way (false: it does not enter).
bool SweepIntoSphere(const PxVec3& from, const PxVec3& to, const PxVec3& centre, float radius, float& t)
{
    const PxVec3 d = to - from;
    const PxVec3 m = from - centre;
    const float a = d.dot(d);
    const float b = m.dot(d);
    const float c = m.dot(m) - radius * radius;
    // No entry if the point starts inside or on the sphere, does not move, or moves away from the
    // centre.
    if (c <= 0 || a <= 0 || b >= 0)
        return false;
    const float disc = b * b - a * c;
    if (disc < 0)
        return false;
    // The smaller root is the entry. From x = -2 to x = 0 against a unit sphere at the origin, a =
    // 4, b = -4 and c = 3, so t = 0.5 and contact is at x = -1.
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0 && t <= 1;
}
} // namespace

// Pushes p out of every sphere and capsule; from is where it started the
// sub-step (for swept contact). correction: the total push.
bool PxCloth::PushOutOfSpheres(PxVec3& p, const PxVec3& from, float invWeight, PxVec3& correction) const
{
    (void)invWeight;
    bool touched = false;
    correction = PxVec3();
    auto push = [&](const PxVec3& centre, float radius)
    {
        const PxVec3 d = p - centre;
        const float length = d.magnitude();
        if (length >= radius || radius <= 0)
            return;
        PxVec3 normal = length > 1e-9f ? d * (1.0f / length) : PxVec3(0, 1, 0);
        float t = 0;
        if ((m_Flags & PxClothFlag::eSWEPT_CONTACT) != 0 && SweepIntoSphere(from, p, centre, radius, t))
        {
            const PxVec3 hit = from + (p - from) * t;
            const PxVec3 n = hit - centre;
            const float nl = n.magnitude();
            // Pushes the particle back to the side it came from. Going from x = -2 to x = 0.5 in a
            // unit sphere at the origin, it entered at x = -1, so it returns there instead of
            // leaving at x = 1.
            if (nl > 1e-9f)
                normal = n * (1.0f / nl);
        }
        const float depth = radius - (p - centre).dot(normal);
        if (depth <= 0)
            return;
        p += normal * depth;
        correction += normal * depth;
        touched = true;
    };
    // p moves with each push, so later colliders see the position left by earlier ones.
    for (const PxClothCollisionSphere& s : m_Spheres)
        push(s.pos, s.radius);
    for (const auto& [first, second] : m_Capsules)
    {
        PxVec3 centre;
        float radius = 0;
        ClosestOnCapsule(m_Spheres[first], m_Spheres[second], p, centre, radius);
        push(centre, radius);
    }
    return touched;
}

void PxCloth::SolveCollisions(const std::vector<PxVec3>& start)
{
    if (m_Spheres.empty())
        return;
    const float friction = std::clamp(m_Friction, 0.0f, 1.0f);
    for (size_t i = 0; i < m_Particles.size(); ++i)
    {
        PxClothParticle& p = m_Particles[i];
        if (p.invWeight == 0)
            continue;
        PxVec3 correction;
        if (!PushOutOfSpheres(p.pos, start[i], p.invWeight, correction) || friction <= 0)
            continue;
        // Friction: take away part of the tangential motion of the sub-step.
        const float cl = correction.magnitude();
        if (cl <= 0)
            continue;
        const PxVec3 n = correction * (1.0f / cl);
        const PxVec3 motion = p.pos - m_Previous[i].pos;
        const PxVec3 tangential = motion - n * motion.dot(n);
        const float tl = tangential.magnitude();
        // Friction takes away at most friction times the push depth, and never reverses the slide.
        // With friction 0.5, a push of 0.02 and a slide of 0.05, a fifth of the slide is removed.
        if (tl > 0)
            p.pos = p.pos - tangential * std::min(1.0f, friction * cl / tl);
    }
}

// Each virtual particle (a weighted point of a triangle) is pushed out of
// the colliders like a particle; the push goes to its three corners.
void PxCloth::SolveVirtualCollisions()
{
    if (m_Spheres.empty() || m_Virtual.empty())
        return;
    const float massScale = 1.0f + std::max(m_CollisionMassScale, 0.0f);
    for (size_t v = 0; v + 3 < m_Virtual.size(); v += 4)
    {
        PxClothParticle* corner[3] = {&m_Particles[m_Virtual[v]], &m_Particles[m_Virtual[v + 1]],
                                      &m_Particles[m_Virtual[v + 2]]};
        const PxVec3& w = m_VirtualWeights[m_Virtual[v + 3]];
        const float weights[3] = {w.x, w.y, w.z};
        PxVec3 point = corner[0]->pos * w.x + corner[1]->pos * w.y + corner[2]->pos * w.z;
        float sum = 0;
        for (int k = 0; k < 3; ++k)
            sum += weights[k] * weights[k] * corner[k]->invWeight;
        if (sum <= 0)
            continue;
        PxVec3 correction;
        // The point is its own start, so there is no path to sweep and the push goes straight away
        // from the collider's centre.
        if (!PushOutOfSpheres(point, point, 1, correction))
            continue;
        // Dividing by sum makes the weighted point itself move by correction / massScale. With
        // equal weights of 1/3, equal masses and massScale 1, each corner moves by the full
        // correction.
        for (int k = 0; k < 3; ++k)
            corner[k]->pos += correction * (weights[k] * corner[k]->invWeight / (sum * massScale));
    }
}

// ---------------------------------------------------------------------------

PxClothScene::~PxClothScene()
{
    // The scene does not own its cloths. Clearing the pointer keeps a later release of a cloth
    // from calling into the destroyed scene.
    for (PxCloth* cloth : m_Cloths)
        cloth->m_Scene = nullptr;
}

void PxClothScene::addActor(PxCloth& cloth)
{
    if (cloth.m_Scene == this)
        return;
    // A cloth belongs to one scene at a time; being listed twice would step it twice.
    if (cloth.m_Scene != nullptr)
        cloth.m_Scene->removeActor(cloth, false);
    cloth.m_Scene = this;
    m_Cloths.push_back(&cloth);
}

void PxClothScene::removeActor(PxCloth& cloth, bool wakeOnLostTouch)
{
    (void)wakeOnLostTouch; // cloths touch nothing that sleeps
    auto it = std::find(m_Cloths.begin(), m_Cloths.end(), &cloth);
    // A cloth of another scene is left as it is, with its scene pointer intact.
    if (it == m_Cloths.end())
        return;
    m_Cloths.erase(it);
    cloth.m_Scene = nullptr;
}

uint32_t PxClothScene::getActors(PxCloth** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t written = 0;
    // Can be read in pages: with 5 cloths, a buffer of 2 and start index 4, one pointer is
    // written. A start past the end writes none.
    for (uint32_t i = startIndex; i < m_Cloths.size() && written < bufferSize; ++i)
        buffer[written++] = m_Cloths[i];
    return written;
}

void PxClothScene::simulate(float elapsedTime, PxBaseTask* completionTask)
{
    for (PxCloth* cloth : m_Cloths)
        cloth->Simulate(elapsedTime, m_Gravity);
    // Set before the task is released, so work started by it can already fetch the results.
    m_HasResults = true;
    if (completionTask != nullptr)
        completionTask->release();
}

bool PxClothScene::fetchResults(bool block)
{
    (void)block; // the step has run by the time simulate returns
    // Reading clears the flag, so several simulate calls without a fetch still give a single true.
    const bool had = m_HasResults;
    m_HasResults = false;
    return had;
}

PxClothScene* PxCreateClothScene(const PxVec3& gravity)
{
    auto* scene = new PxClothScene();
    scene->setGravity(gravity);
    return scene;
}
