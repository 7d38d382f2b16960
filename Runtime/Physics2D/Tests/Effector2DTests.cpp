/*
 * Runs the area, point, buoyancy, platform and surface effectors in a stepped world and checks the
 * velocities and positions they give to bodies. A zone collider marked as used by an effector
 * gathers contacts in one step, and the forces from them act in the next, so most tests step at
 * least twice before they read a velocity. The random sequence and the submerged-area functions
 * are tested directly, without a world.
 */
#include <cmath>
#include <vector>

#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
class Effector2DTest : public Physics2DTest
{
protected:
    // A static zone of the effector: a trigger box used by it.
    template <class T> T& Zone(const Vector3f& position, const Vector2f& size, bool trigger = true)
    {
        GameObject& gameObject = Make("Zone", position);
        BoxCollider2D& box = Add<BoxCollider2D>(gameObject);
        box.SetSize(size);
        box.SetIsTrigger(trigger);
        // The collider carries this flag before the effector is added to the same object.
        box.SetUsedByEffector(true);
        T& effector = Add<T>(gameObject);
        // Replaced by each call, so the member refers to the box of the latest zone.
        m_ZoneCollider = &box;
        return effector;
    }
    // A dynamic body without gravity.
    Rigidbody2D& Floating(const Vector3f& position)
    {
        Rigidbody2D& body = MakeBody("Body", position);
        // Without gravity, a change of velocity can be put down to the effector.
        body.SetGravityScale(0.0f);
        return body;
    }
    BoxCollider2D* m_ZoneCollider = nullptr;
};

// Expected speeds are computed with this value, so it has to equal the time that one Step
// advances.
constexpr float kStep = 0.02f;

TEST(EffectorRandomTest, EveryInstanceDrawsTheSameSequenceFromZero)
{
    EffectorRandom random;
    EXPECT_EQ(random.Next(), 0x714AC516u);
    EXPECT_EQ(random.Next(), 0x714AC336u);
    // A new instance starts over instead of continuing the first one's sequence.
    EffectorRandom fractions;
    // Adding 10 coarsens the comparison: floats near 10.5 lie about 1e-6 apart, which hides the
    // last digits of the fraction. The two expected values differ by about 6e-5 and are still told
    // apart.
    EXPECT_FLOAT_EQ(10.0f + fractions.Fraction(), 10.0f + 0.58413965f);
    EXPECT_FLOAT_EQ(10.0f + fractions.Fraction(), 10.0f + 0.58408242f);
}

TEST_F(Effector2DTest, AnAreaEffectorTurnedAboutZPushesEachBodyOncePerStep)
{
    AreaEffector2D& area = Zone<AreaEffector2D>(Vector3f(), Vector2f(4.0f, 4.0f));
    // A quaternion holds half the angle, so 0.25π, or 45 degrees, describes a turn of 90 degrees.
    // The push along the zone's own x axis then points along world y.
    area.GetTransform()->SetRotation(
        Quaternionf(0.0f, 0.0f, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)));
    Rigidbody2D& body = Floating(Vector3f());
    // A capsule is three fixtures: one force all the same.
    Add<CapsuleCollider2D>(*body.GetGameObject());
    // With a single fixture the test could not tell one force per body from one force per contact.
    ASSERT_GE(Physics2DBox2D::GetFixtureCount(body.GetBody()), 3);
    Step(); // the contacts begin; the forces act in the next step
    ASSERT_EQ(area.GetContacts().Size(), 3u);
    Step();
    const Vector2f v = body.GetVelocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    // Speed gained is force × time / mass, here 10 × 0.02 / m = 0.2 / m. A force for each of the
    // three contacts would give 0.6 / m.
    EXPECT_NEAR(v.y, 10.0f * kStep / Physics2DBox2D::GetMass(body.GetBody()), 1e-4f);
}

// Taken off the manager's list, an effector no longer acts in the step; its
// attached body answers its collider once.
TEST_F(Effector2DTest, AnEffectorRemovedFromTheManagerPushesNoMore)
{
    AreaEffector2D& area = Zone<AreaEffector2D>(Vector3f(), Vector2f(4.0f, 4.0f));
    Rigidbody2D& body = Floating(Vector3f());
    CircleCollider2D& circle = Add<CircleCollider2D>(*body.GetGameObject());
    // The vector starts with one entry to show that the call appends; the returned 1 counts the
    // new collider alone.
    std::vector<Collider2D*> attached{m_ZoneCollider};
    EXPECT_EQ(body.GetAttachedColliders(attached), 1u);
    EXPECT_EQ(attached, (std::vector<Collider2D*>{m_ZoneCollider, &circle})) << "appended after what was there";
    Step(2);
    ASSERT_GT(body.GetVelocity().x, 0.0f);
    ASSERT_NE(GetPhysics2DManager(), nullptr);
    GetPhysics2DManager()->RemoveEffector(area);
    Step(); // the force of the last step still reaches the body
    const float pushed = body.GetVelocity().x;
    Step(3);
    // Exact equality is fair here: with neither gravity nor effector, nothing alters the speed
    // between the two readings.
    EXPECT_EQ(body.GetVelocity().x, pushed);
}

TEST_F(Effector2DTest, AnAreaEffectorDampsAndUsesItsOwnMask)
{
    AreaEffector2D& area = Zone<AreaEffector2D>(Vector3f(), Vector2f(4.0f, 4.0f));
    // No push is left, so the loss of speed below comes from the drag alone.
    area.m_ForceMagnitude = 0.0f;
    area.SetDrag(1.0f);
    Rigidbody2D& body = Floating(Vector3f());
    Add<CircleCollider2D>(*body.GetGameObject());
    body.SetVelocity(Vector2f(1.0f, 0.0f));
    Step(2);
    EXPECT_LT(body.GetVelocity().x, 1.0f);
    // Outside the mask the body no longer touches the zone.
    area.SetColliderMask(~1u);
    Step(2);
    EXPECT_TRUE(area.GetContacts().Empty());
}

TEST_F(Effector2DTest, APointEffectorFallsOffWithTheSquareOfTheScaledDistance)
{
    PointEffector2D& point = Zone<PointEffector2D>(Vector3f(), Vector2f(12.0f, 12.0f));
    // In this mode the force is divided by the square of the distance.
    point.m_ForceMode = 2;
    Rigidbody2D& far = Floating(Vector3f(4.0f, 0.0f, 0.0f));
    Add<CircleCollider2D>(*far.GetGameObject());
    // At distance 0.5 a plain inverse square would give four times the force; the distance counts
    // as at least 1.
    Rigidbody2D& near = Floating(Vector3f(0.0f, 0.5f, 0.0f));
    Add<CircleCollider2D>(*near.GetGameObject());
    // The first step only begins the contacts, so two steps amount to exactly one push.
    Step(2);
    const float full = 10.0f * kStep / Physics2DBox2D::GetMass(far.GetBody());
    // The body is 4 away, so it gets 1/16 of the full speed, directed back to the centre.
    EXPECT_NEAR(far.GetVelocity().x, -full / 16.0f, 1e-4f); // attracted: magnitude -10
    EXPECT_NEAR(near.GetVelocity().y, -full, 1e-4f);        // within distance 1: the full force
}

TEST(BuoyancyAreaTest, ACircleHalfUnderHasHalfItsAreaBelowItsCentre)
{
    BodyPose2D pose;
    pose.position = Vector2f(1.0f, 3.0f);
    // The last argument is the fluid level. At 3 it passes through the centre of this circle of
    // radius 2.
    const SubmergedArea2D half = ComputeCircleSubmergedArea(pose, Vector2f(), 2.0f, 3.0f);
    EXPECT_NEAR(half.area, 3.1415927f * 4.0f * 0.5f, 1e-4f);
    EXPECT_NEAR(half.centroid.x, 1.0f, 1e-6f);
    // The centroid of a half disc lies 4/(3π) ≈ 0.4244 radii from the centre, so 3 - 0.849 =
    // 2.151.
    EXPECT_NEAR(half.centroid.y, 3.0f - 0.42441318f * 2.0f, 1e-4f);
    // The circle spans y from 1 to 5: level 0 leaves it dry and level 10 covers it.
    EXPECT_EQ(ComputeCircleSubmergedArea(pose, Vector2f(), 2.0f, 0.0f).area, 0.0f);
    EXPECT_NEAR(ComputeCircleSubmergedArea(pose, Vector2f(), 2.0f, 10.0f).area, 3.1415927f * 4.0f, 1e-4f);
    // A unit box half under: area 0.5, centroid a quarter below the centre.
    const Vector2f box[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    BodyPose2D origin;
    const SubmergedArea2D part = ComputePolygonSubmergedArea(origin, 4, box, 1.0f, Vector2f(), 0.0f);
    EXPECT_NEAR(part.area, 0.5f, 1e-5f);
    EXPECT_NEAR(part.centroid.y, -0.25f, 1e-5f);
    // The box spans y from -0.5 to 0.5, so these two levels lie wholly below and wholly above it.
    EXPECT_EQ(ComputePolygonSubmergedArea(origin, 4, box, 1.0f, Vector2f(), -1.0f).area, 0.0f);
    EXPECT_EQ(ComputePolygonSubmergedArea(origin, 4, box, 1.0f, Vector2f(), 1.0f).area, 1.0f);
    // A capsule counts as its bounding rectangle.
    const SubmergedArea2D capsule =
        ComputeCapsuleSubmergedArea(origin, Vector2f(0.0f, -0.5f), Vector2f(0.0f, 0.5f), 0.5f, 1.0f, Vector2f(), 0.0f);
    // The rectangle is 1 wide and 2 high, and half of it is 1. The true half capsule would have
    // only about 0.89.
    EXPECT_NEAR(capsule.area, 1.0f, 1e-5f);
}

TEST_F(Effector2DTest, ABuoyancyEffectorHoldsABodyUpAgainstGravity)
{
    BuoyancyEffector2D& water = Zone<BuoyancyEffector2D>(Vector3f(0.0f, -5.0f, 0.0f), Vector2f(10.0f, 10.0f));
    // Drag would also change the velocity and hide whether the lift alone balances the weight.
    water.m_LinearDrag = 0.0f;
    water.m_AngularDrag = 0.0f;
    Rigidbody2D& body = MakeBody("Box", Vector3f(0.0f, -7.0f, 0.0f));
    // Needed for the density to decide the mass; otherwise the balance with the fluid would not
    // follow from it.
    body.SetUseAutoMass(true);
    Add<BoxCollider2D>(*body.GetGameObject()).SetDensity(2.0f);
    // Density 2 against a fluid of density 2: weightless when wholly under.
    Step(2);
    // Gravity already moved the body before the lift began, so the speed is compared with itself
    // and not with 0.
    const float before = body.GetVelocity().y;
    Step();
    EXPECT_NEAR(body.GetVelocity().y, before, 1e-3f);
}

TEST_F(Effector2DTest, APlatformLetsBodiesThroughFromBelowAndCatchesThemFromAbove)
{
    PlatformEffector2D& platform = Zone<PlatformEffector2D>(Vector3f(), Vector2f(4.0f, 0.2f), false);
    Rigidbody2D& ball = MakeBody("Ball", Vector3f(0.0f, -1.0f, 0.0f));
    Add<CircleCollider2D>(*ball.GetGameObject()).SetRadius(0.25f);
    ball.SetVelocity(Vector2f(0.0f, 6.0f));
    // Lies below the start of the ball, so the first step replaces it.
    float highest = -10.0f;
    for (int i = 0; i < 200; ++i)
    {
        Step();
        highest = std::max(highest, ball.GetPosition().y);
    }
    EXPECT_GT(highest, 0.5f);
    // The platform is 0.2 thick, so its top is at 0.1 and the ball's centre rests one radius
    // above, at 0.35.
    EXPECT_NEAR(ball.GetPosition().y, 0.1f + 0.25f, 0.03f); // at rest on top
    // An arc of 0 disables every new contact: the ball falls through.
    platform.SetSurfaceArc(0.0f);
    ball.SetPosition(Vector2f(0.0f, 1.0f));
    ball.SetVelocity(Vector2f());
    Step(60);
    EXPECT_LT(ball.GetPosition().y, -1.0f);
}

TEST_F(Effector2DTest, ASurfaceEffectorWithFullForceScaleSetsTheTangentialSpeed)
{
    // The top of the slab is at -0.5 + 0.5 = 0, exactly where the underside of the crate starts.
    SurfaceEffector2D& surface = Zone<SurfaceEffector2D>(Vector3f(0.0f, -0.5f, 0.0f), Vector2f(20.0f, 1.0f), false);
    surface.SetForceScale(1.0f);
    surface.SetSpeed(2.0f);
    Rigidbody2D& crate = MakeBody("Crate", Vector3f(0.0f, 0.5f, 0.0f));
    Add<BoxCollider2D>(*crate.GetGameObject());
    Step(5);
    ASSERT_FALSE(surface.GetContacts().Empty());
    EXPECT_NEAR(crate.GetVelocity().x, 2.0f, 1e-5f);
    // Without friction new contacts start with none.
    surface.SetUseFriction(false);
    for (size_t i = 0; i < surface.GetContacts().Size(); ++i)
        EXPECT_EQ(Physics2DBox2D::GetContactFriction(surface.GetContacts()[i].contact), 0.0f);
}
} // namespace
