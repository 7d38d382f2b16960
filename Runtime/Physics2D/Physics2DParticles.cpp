// Particles against the 2D colliders: the world collision of the particles'
// collision pass and the inside test of their trigger pass.

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using namespace Physics2DBox2D;

namespace
{
// Strict lower bound: a particle of exactly this radius is skipped as well.
constexpr float kMinimumParticleRadius = 0.0001f;
constexpr float kQueryMargin = 0.00001f;
// A contact separated by this much or more leaves its hit point where it was found; only closer or
// overlapping ones are considered for the push.
constexpr float kSeparationTolerance = 1.1920929e-6f;
constexpr float kLinearSlop = 0.005f;
constexpr float kTravelEpsilon = 0.00001f;

bool Finite(float value)
{
    return std::isfinite(value);
}

// A lane the query answers: a particle of the range, of a radius that can
// touch, with finite values (nothing else reaches Box2D).
bool IsLiveLane(const ParticleRayGroup& group, int lane, int particleCount)
{
    // With a particleCount of 6, a lane holding index 6 or 7 is left out. A NaN radius already
    // fails the greater-than test. endZ is not checked because the collision never reads it.
    return group.indices[lane] < particleCount && group.radius[lane] > kMinimumParticleRadius &&
           Finite(group.radius[lane]) && Finite(group.startX[lane]) && Finite(group.startY[lane]) &&
           Finite(group.startZ[lane]) && Finite(group.endX[lane]) && Finite(group.endY[lane]);
}

// Starts inside out, so the first Add sets both corners whatever its coordinates. Touching edges
// count as overlapping, and a box nothing was added to overlaps nothing.
struct Box
{
    Vector2f lower{3.4028235e38f, 3.4028235e38f};
    Vector2f upper{-3.4028235e38f, -3.4028235e38f};
    bool empty = true;

    void Add(float x, float y, float grow)
    {
        lower.x = std::min(lower.x, x - grow);
        lower.y = std::min(lower.y, y - grow);
        upper.x = std::max(upper.x, x + grow);
        upper.y = std::max(upper.y, y + grow);
        empty = false;
    }
    bool Overlaps(const Vector2f& otherLower, const Vector2f& otherUpper) const
    {
        return !empty && lower.x <= otherUpper.x && otherLower.x <= upper.x && lower.y <= otherUpper.y &&
               otherLower.y <= upper.y;
    }
};

struct CandidateSearch
{
    bool hitTriggers = true;
    uint32_t layerMask = 0;
    // Counts fixtures, not colliders, so one collider with several fixtures can use up several
    // places.
    int capacity = 0;
    std::vector<b2Fixture*> fixtures;
};

// Filters each fixture of the world query. Returning true skips a rejected one and carries on;
// false, once the list is full, ends a Box2D query. With more candidates than capacity, the first
// ones met are kept, not the nearest.
bool CollectCandidate(void* userData, b2Fixture* fixture)
{
    CandidateSearch& search = *static_cast<CandidateSearch*>(userData);
    Collider2D* collider = static_cast<Collider2D*>(GetFixtureUserData(fixture));
    if (collider == nullptr || !IsQueryFixture(fixture))
        return true;
    if (IsFixtureSensor(fixture) && !search.hitTriggers)
        return true;
    const GameObject* gameObject = collider->GetGameObject();
    if (gameObject == nullptr || (search.layerMask & (1u << gameObject->GetLayer())) == 0)
        return true;
    search.fixtures.push_back(fixture);
    return static_cast<int>(search.fixtures.size()) < search.capacity;
}

// The attached rigidbody stands for all its colliders; a collider without one is its own receiver.
int ReceiverInstanceID(const Collider2D& collider)
{
    if (const Rigidbody2D* rigidbody = collider.GetAttachedRigidbody(true))
        return rigidbody->GetInstanceID();
    return collider.GetInstanceID();
}
} // namespace

void Physics2DManager::CollideParticles(const ParticleRayGroup* groups, int groupCount, int particleCount,
                                        std::vector<CollisionHit>& hits, int32_t layerMask, int maxCollisionShapes)
{
    Physics2DWorld* holder = GetPhysics2DWorld();
    b2World* world = holder != nullptr ? holder->GetWorld() : nullptr;
    // A limit of zero has to leave here: CollectCandidate compares the count only after adding, so
    // it would still let one fixture in.
    if (maxCollisionShapes <= 0 || world == nullptr || groups == nullptr || groupCount <= 0)
        return;

    // One world query over the box of every ray, grown by the largest radius.
    Box all;
    float largestRadius = 0.0f;
    for (int g = 0; g < groupCount; ++g)
        for (int lane = 0; lane < 4; ++lane)
            if (IsLiveLane(groups[g], lane, particleCount))
                largestRadius = std::max(largestRadius, groups[g].radius[lane]);
    // A second pass, because every box is grown by the largest radius, which is known only after
    // all lanes have been read.
    for (int g = 0; g < groupCount; ++g)
        for (int lane = 0; lane < 4; ++lane)
            if (IsLiveLane(groups[g], lane, particleCount))
            {
                // The box of both ends holds the whole path between them. A ray from (0, 0) to (3,
                // 1) with a largest radius of 0.5 gives about (-0.5, -0.5) to (3.5, 1.5).
                all.Add(groups[g].startX[lane], groups[g].startY[lane], largestRadius + kQueryMargin);
                all.Add(groups[g].endX[lane], groups[g].endY[lane], largestRadius + kQueryMargin);
            }
    if (all.empty)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    CandidateSearch search;
    search.hitTriggers = settings == nullptr || settings->GetQueriesHitTriggers();
    search.layerMask = static_cast<uint32_t>(layerMask);
    search.capacity = maxCollisionShapes;
    QueryWorldBox(world, all.lower, all.upper, &CollectCandidate, &search);
    if (search.fixtures.empty())
        return;

    // Read once per candidate and shared by all groups; index i matches search.fixtures[i].
    std::vector<Vector2f> lowers(search.fixtures.size()), uppers(search.fixtures.size());
    for (size_t i = 0; i < search.fixtures.size(); ++i)
        GetFixtureBounds(search.fixtures[i], lowers[i], uppers[i]);

    const SolverTuning& tuning = GetSolverTuning();
    for (int g = 0; g < groupCount; ++g)
    {
        const ParticleRayGroup& group = groups[g];
        // One box for the group's live lanes, a cheap test before the exact one. A lane may
        // therefore still be tested against a fixture that only a neighbouring lane comes near.
        Box swept;
        for (int lane = 0; lane < 4; ++lane)
            if (IsLiveLane(group, lane, particleCount))
            {
                swept.Add(group.startX[lane], group.startY[lane], group.radius[lane]);
                swept.Add(group.endX[lane], group.endY[lane], group.radius[lane]);
            }
        if (swept.empty)
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            if (!IsLiveLane(group, lane, particleCount))
                continue;
            const Vector2f start(group.startX[lane], group.startY[lane]);
            const Vector2f end(group.endX[lane], group.endY[lane]);
            const float radius = group.radius[lane];
            b2Fixture* best = nullptr;
            ParticleContact2D bestContact;
            for (size_t i = 0; i < search.fixtures.size(); ++i)
            {
                if (!swept.Overlaps(lowers[i], uppers[i]))
                    continue;
                ParticleContact2D contact;
                // The earliest contact wins. The strict comparison keeps the first candidate found
                // when two times are equal.
                if (CollideParticleWithFixture(start, end, radius, search.fixtures[i], contact) &&
                    (best == nullptr || contact.time < bestContact.time))
                {
                    best = search.fixtures[i];
                    bestContact = contact;
                }
            }
            if (best == nullptr)
                continue;
            Vector2f point = bestContact.point;
            if (bestContact.separation < kSeparationTolerance)
            {
                // Moves the point out along the normal by a share of the overlap beyond the slop,
                // capped by maxLinearCorrection. With a baumgarte of 0.2, a separation of -0.025
                // gives 0.02 * 0.2 = 0.004; an overlap of 0.005 or less gives no push.
                const float push = std::min(tuning.maxLinearCorrection,
                                            std::max(0.0f, -(bestContact.separation + kLinearSlop) * tuning.baumgarte));
                point.x += bestContact.normal.x * push;
                point.y += bestContact.normal.y * push;
            }
            // Not null here, since CollectCandidate rejects fixtures without a collider.
            const Collider2D& collider = *static_cast<Collider2D*>(GetFixtureUserData(best));
            CollisionHit hit;
            hit.particleIndex = group.indices[lane];
            hit.start[0] = start.x;
            hit.start[1] = start.y;
            hit.start[2] = group.startZ[lane];
            const float tx = end.x - start.x, ty = end.y - start.y;
            const float travel = std::sqrt(tx * tx + ty * ty);
            // A path from (0, 0) to (3, 4) has travel 5 and direction (0.6, 0.8). A particle that
            // hardly moved gets a zero direction instead of a division by nearly zero.
            hit.direction[0] = travel > kTravelEpsilon ? tx / travel : 0.0f;
            hit.direction[1] = travel > kTravelEpsilon ? ty / travel : 0.0f;
            hit.direction[2] = 0.0f;
            hit.normal[0] = bestContact.normal.x;
            hit.normal[1] = bestContact.normal.y;
            hit.normal[2] = 0.0f;
            hit.point[0] = point.x;
            hit.point[1] = point.y;
            // The collision is flat, so the hit stays at the depth the particle started from.
            hit.point[2] = group.startZ[lane];
            hit.colliderInstanceID = collider.GetInstanceID();
            hit.receiverInstanceID = ReceiverInstanceID(collider);
            // Appended after whatever the caller's list already holds, at most one hit per lane.
            hits.push_back(hit);
        }
    }
}

// Tests the segment from the previous to the current position, so a particle that crossed a thin
// collider within the step also counts as inside. The caller's collider list is the only
// selection: layers and the trigger setting play no part.
void Physics2DManager::OverlapParticles(ParticleTriggerBlock* blocks, int blockCount, Component* const* colliders,
                                        int colliderCount)
{
    if (blocks == nullptr || colliders == nullptr)
        return;
    for (int b = 0; b < blockCount; ++b)
    {
        ParticleTriggerBlock& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector2f previous(block.previousX[lane], block.previousY[lane]);
            const Vector2f position(block.positionX[lane], block.positionY[lane]);
            bool inside = false;
            for (int c = 0; c < colliderCount && !inside; ++c)
            {
                Component* component = colliders[c];
                // The type check has to come before the downcast, as the list holds plain
                // components and may have null entries.
                if (component == nullptr || !component->Is<Collider2D>())
                    continue;
                Collider2D& collider = static_cast<Collider2D&>(*component);
                for (b2Fixture* fixture : collider.GetFixtures())
                    if (!inside)
                        inside = FixtureShapeTouchesSegment(fixture, previous, position);
            }
            // Only sets bit 0. The other bits are kept, and a lane that touches nothing keeps the
            // value it came with.
            if (inside)
                block.result[lane] |= 1;
        }
    }
}
