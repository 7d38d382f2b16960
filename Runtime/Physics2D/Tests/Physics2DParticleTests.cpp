/*
 * Checks the physics queries that serve particles: rays that return collision hits, blocks that
 * flag particles inside triggers, and the lookup of the body that carries an emitter. Rays and
 * blocks hold four particles side by side, one per lane, and each lane carries its particle's
 * index. Ray hits come back as a list in which a particle appears at most once, while trigger
 * results are written into the block itself. Expected values follow from the box sizes and
 * positions set in each test.
 */
#include <cmath>
#include <limits>

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Four lanes of the same ray; the caller changes the lanes it needs.
ParticleRayGroup Rays(const Vector2f& start, const Vector2f& end, float radius, int firstIndex = 0)
{
    ParticleRayGroup group;
    for (int lane = 0; lane < 4; ++lane)
    {
        // Indices run on from firstIndex, so a first index of 10 gives the lanes 10, 11, 12 and
        // 13.
        group.indices[lane] = firstIndex + lane;
        group.startX[lane] = start.x;
        group.startY[lane] = start.y;
        // The 2D query does not use z, but hits must hand it back. The non-zero 7 makes a lost z
        // visible.
        group.startZ[lane] = 7.0f;
        group.endX[lane] = end.x;
        group.endY[lane] = end.y;
        group.endZ[lane] = 7.0f;
        group.radius[lane] = radius;
    }
    return group;
}

class Physics2DParticleTest : public Physics2DTest
{
protected:
    BoxCollider2D& MakeBox(const char* name, const Vector3f& position, const Vector2f& size)
    {
        BoxCollider2D& box = Add<BoxCollider2D>(Make(name, position));
        box.SetSize(size);
        return box;
    }
    // Passes a single group. The default mask of -1 has all bits set and so covers every layer.
    std::vector<CollisionHit> Collide(const ParticleRayGroup& group, int particleCount, int32_t mask = -1,
                                      int maxShapes = 8)
    {
        std::vector<CollisionHit> hits;
        GetPhysics2DManager()->CollideParticles(&group, 1, particleCount, hits, mask, maxShapes);
        return hits;
    }
};

TEST_F(Physics2DParticleTest, AFallingParticleHitsTheTopOfABox)
{
    BoxCollider2D& box = MakeBox("Floor", Vector3f(), Vector2f(4.0f, 1.0f));
    // The particle count is 1, so only lane 0 is live and the four equal lanes give one hit.
    const std::vector<CollisionHit> hits = Collide(Rays(Vector2f(0.0f, 2.0f), Vector2f(0.0f, 0.0f), 0.1f), 1);
    ASSERT_EQ(hits.size(), 1u);
    const CollisionHit& hit = hits[0];
    EXPECT_EQ(hit.particleIndex, 0);
    EXPECT_FLOAT_EQ(hit.start[1], 2.0f);
    EXPECT_FLOAT_EQ(hit.start[2], 7.0f);
    EXPECT_FLOAT_EQ(hit.direction[0], 0.0f);
    // The direction has unit length: the particle travels 2 units down, yet y is -1.
    EXPECT_FLOAT_EQ(hit.direction[1], -1.0f);
    EXPECT_FLOAT_EQ(hit.direction[2], 0.0f);
    EXPECT_NEAR(hit.normal[0], 0.0f, 1e-5f);
    EXPECT_NEAR(hit.normal[1], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(hit.normal[2], 0.0f);
    EXPECT_NEAR(hit.point[0], 0.0f, 1e-4f);
    // The box is 1 high around the origin, so its top is at 0.5. The point lies on that surface,
    // not at the particle's centre, which is 0.1 higher on impact.
    EXPECT_NEAR(hit.point[1], 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(hit.point[2], 7.0f);
    EXPECT_EQ(hit.colliderInstanceID, box.GetInstanceID());
    // This box has no rigidbody, so the collider is its own receiver.
    EXPECT_EQ(hit.receiverInstanceID, box.GetInstanceID());

    // A particle that does not move has no direction and still hits what it
    // overlaps; the receiver of a collider on a body is the body.
    Rigidbody2D& body = MakeBody("Body", Vector3f(10.0f, 0.0f, 0.0f), Rigidbody2D::kKinematic);
    BoxCollider2D& onBody = Add<BoxCollider2D>(*body.GetGameObject());
    const std::vector<CollisionHit> still = Collide(Rays(Vector2f(10.0f, 0.0f), Vector2f(10.0f, 0.0f), 0.1f), 1);
    ASSERT_EQ(still.size(), 1u);
    EXPECT_FLOAT_EQ(still[0].direction[0], 0.0f);
    EXPECT_FLOAT_EQ(still[0].direction[1], 0.0f);
    EXPECT_EQ(still[0].colliderInstanceID, onBody.GetInstanceID());
    EXPECT_EQ(still[0].receiverInstanceID, body.GetInstanceID());
}

TEST_F(Physics2DParticleTest, TheEarliestImpactWinsPerParticle)
{
    // The far box is created first, so an answer that followed the order of creation would be
    // wrong. The ray from y = 2 to y = -5 meets the near top at 0.5 before the far top at -2.5.
    MakeBox("Far", Vector3f(0.0f, -3.0f, 0.0f), Vector2f(4.0f, 1.0f));
    BoxCollider2D& near = MakeBox("Near", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 1.0f));
    ParticleRayGroup group = Rays(Vector2f(0.0f, 2.0f), Vector2f(0.0f, -5.0f), 0.1f);
    // Lane 1 passes beside both boxes.
    group.startX[1] = group.endX[1] = 8.0f;
    const std::vector<CollisionHit> hits = Collide(group, 4);
    // Lanes 0, 2 and 3 each cross both boxes but give one hit apiece, so there are three hits and
    // not six.
    ASSERT_EQ(hits.size(), 3u);
    for (const CollisionHit& hit : hits)
    {
        EXPECT_NE(hit.particleIndex, 1);
        EXPECT_EQ(hit.colliderInstanceID, near.GetInstanceID());
    }
}

TEST_F(Physics2DParticleTest, LanesAndCollidersTheQuerySkips)
{
    BoxCollider2D& box = MakeBox("Floor", Vector3f(), Vector2f(4.0f, 1.0f));
    // The lanes carry the indices 10 to 13. A count of 12 leaves 10 and 11 live, a count of 10
    // leaves none, and 14 covers all four.
    const ParticleRayGroup falling = Rays(Vector2f(0.0f, 2.0f), Vector2f(0.0f, 0.0f), 0.1f, 10);

    // Lanes of indices at or past the particle count are spare lanes.
    EXPECT_EQ(Collide(falling, 12).size(), 2u);
    EXPECT_TRUE(Collide(falling, 10).empty());
    // No room for shapes, or a mask without the collider's layer.
    EXPECT_TRUE(Collide(falling, 14, -1, 0).empty());
    // ~1 has every bit but the lowest, so it leaves out layer 0, the layer of the box.
    EXPECT_TRUE(Collide(falling, 14, ~1, 8).empty());

    // Radii that cannot touch and values that are not finite.
    ParticleRayGroup odd = falling;
    // Each lane gets one defect and is otherwise a ray that hits, so an empty result shows that
    // all four defects are caught.
    odd.radius[0] = 0.0f;
    odd.radius[1] = 0.00005f;
    odd.startY[2] = kNaN;
    odd.endX[3] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(Collide(odd, 14).empty());

    // Triggers only while queries hit triggers.
    box.SetIsTrigger(true);
    m_Settings->SetQueriesHitTriggers(false);
    EXPECT_TRUE(Collide(falling, 14).empty());
    m_Settings->SetQueriesHitTriggers(true);
    // The same box and rays give all four hits again, so the empty result before came from the
    // setting alone.
    EXPECT_EQ(Collide(falling, 14).size(), 4u);
}

TEST_F(Physics2DParticleTest, TriggerBlocksMarkParticlesInsideOrPassingThrough)
{
    // The box is only 0.05 high. Lane 1 goes from y = 1 to y = -1, and both ends are much farther
    // away than its radius of 0.1, so only a test along the path can find it.
    BoxCollider2D& thin = MakeBox("Thin", Vector3f(), Vector2f(4.0f, 0.05f));
    CircleCollider2D& circle = Add<CircleCollider2D>(Make("Circle", Vector3f(10.0f, 0.0f, 0.0f)));
    ParticleTriggerBlock block = {};
    const float previous[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 3.0f}, {10.0f, 0.2f}};
    // Lane 0 rests inside the box, lane 2 stays at y = 2 or higher and touches nothing, and lane 3
    // rests 0.2 from the circle's centre.
    const float position[4][2] = {{0.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 2.0f}, {10.0f, 0.2f}};
    for (int lane = 0; lane < 4; ++lane)
    {
        block.indices[lane] = lane;
        block.previousX[lane] = previous[lane][0];
        block.previousY[lane] = previous[lane][1];
        block.positionX[lane] = position[lane][0];
        block.positionY[lane] = position[lane][1];
        block.radius[lane] = 0.1f;
    }
    block.result[2] = 1; // set by an earlier test: never cleared
    Component* colliders[2] = {&thin, &circle};
    // Results are only ever raised to 1. Lane 2 meets neither collider and keeps the 1 it came
    // with.
    GetPhysics2DManager()->OverlapParticles(&block, 1, colliders, 2);
    EXPECT_EQ(block.result[0], 1); // inside
    EXPECT_EQ(block.result[1], 1); // moved through within the step
    EXPECT_EQ(block.result[2], 1);
    EXPECT_EQ(block.result[3], 1); // inside the circle

    ParticleTriggerBlock outside = block;
    // The copy keeps the lanes but needs its flags cleared by hand, since the query would leave
    // the old ones set.
    outside.result[0] = outside.result[1] = outside.result[2] = outside.result[3] = 0;
    // A collider count of 1 passes only the thin box, so lane 3 in the circle is no longer marked.
    // Lane 2 stays 0 now that it starts at 0.
    GetPhysics2DManager()->OverlapParticles(&outside, 1, colliders, 1);
    EXPECT_EQ(outside.result[3], 0);
    EXPECT_EQ(outside.result[2], 0);
}
} // namespace

// The body that carries a particle emitter: the nearest Rigidbody2D up the
// hierarchy, with its body type and velocity; another component has none.
TEST_F(Physics2DParticleTest, TheCarryingBodyIsTheNearestRigidbody2DUpTheHierarchy)
{
    Physics2DManager& physics = *GetPhysics2DManager();
    Rigidbody2D& carrier = MakeBody("Carrier", Vector3f(), Rigidbody2D::kDynamic);
    carrier.SetVelocity(Vector2f(3.0f, -2.0f));
    GameObject& rider = Make("Rider", Vector3f(), carrier.GetGameObject()->GetTransform());
    // The emitter sits two levels below the carrier, so the search must go past the rider, which
    // has no body.
    GameObject& emitter = Make("Emitter", Vector3f(), rider.GetTransform());
    Rigidbody2D& kinematic = MakeBody("Kinematic", Vector3f(5.0f, 0.0f, 0.0f), Rigidbody2D::kKinematic);
    GameObject& loose = Make("Loose");

    // Starts as true so that the false expected after the first lookup must have been written by
    // it.
    bool isKinematic = true;
    EXPECT_EQ(physics.FindRigidbodyInParents(emitter, isKinematic), &carrier);
    EXPECT_FALSE(isKinematic);
    // The search begins at the object itself, not at its parent.
    EXPECT_EQ(physics.FindRigidbodyInParents(*carrier.GetGameObject(), isKinematic), &carrier);
    EXPECT_EQ(physics.FindRigidbodyInParents(*kinematic.GetGameObject(), isKinematic), &kinematic);
    EXPECT_TRUE(isKinematic);
    EXPECT_EQ(physics.FindRigidbodyInParents(loose, isKinematic), nullptr);
    // The previous lookup left true here, so finding no body must also reset the flag.
    EXPECT_FALSE(isKinematic);

    Vector2f velocity;
    physics.GetRigidbodyVelocity(velocity, carrier);
    EXPECT_EQ(velocity, Vector2f(3.0f, -2.0f));
    // A transform is not a rigidbody. The velocity still holds (3, -2) from the call before, so
    // the zero shows that the output is overwritten and not left alone.
    physics.GetRigidbodyVelocity(velocity, *loose.GetTransform());
    EXPECT_EQ(velocity, Vector2f(0.0f, 0.0f));
}
