/*
 * Exercises Rigidbody2D through its public calls and compares the component, its Transform and the
 * Box2D body behind it. Most tests follow one path: make a body, change it, run Step and check the
 * numbers, because moves and forces take effect in the step and not in the call. Refused calls are
 * checked through the captured log, and the first test feeds stored bytes to the reader without
 * any step.
 */
#include <cmath>

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
using Rigidbody2DTest = Physics2DTest;

TEST_F(Rigidbody2DTest, Version1DataTurnsFixedAngleAndIsKinematicIntoTheirFields)
{
    TypeTreeBuilder tree("Rigidbody2D");
    // The tree describes the bytes written below, so fields and data have to keep the same order
    // and sizes.
    tree.Version(1)
        .Field("m_Mass", "float", 4)
        .Field("m_FixedAngle", "bool", 1)
        .Field("m_IsKinematic", "bool", 1)
        .Align();
    ByteWriter data;
    data.WriteFloat(2.5f);
    data.WriteU8(1);
    data.WriteU8(1);
    // Pads the two bools to the boundary that Align declares: 4 + 1 + 1 + 2 = 8 bytes.
    data.WriteZeros(2);
    const TypeTree& stored = tree.Finish();
    Rigidbody2D* body = Object::Produce<Rigidbody2D>();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    body->TransferTypeTreeRead(reader);
    EXPECT_FALSE(reader.IsCorrupt());
    EXPECT_EQ(body->GetMass(), 2.5f);
    // Neither old field exists under its name in the class any more: a true m_FixedAngle arrives
    // as a rotation constraint and a true m_IsKinematic as the body type.
    EXPECT_EQ(body->GetConstraints(), Rigidbody2D::kFreezeRotation);
    EXPECT_EQ(body->GetBodyType(), Rigidbody2D::kKinematic);
    // The body was produced without a game object, so the test destroys it itself.
    DestroyObjectInstance(body);
}

TEST_F(Rigidbody2DTest, MovePositionOnAKinematicBodyArrivesAfterOneStep)
{
    Rigidbody2D& body = MakeBody("Mover", Vector3f(1.0f, 1.0f, 3.0f), Rigidbody2D::kKinematic);
    body.SetVelocity(Vector2f(0.5f, 0.0f));
    // Within Box2D's compiled cap of 2 units per step.
    body.MovePosition(Vector2f(2.0f, 0.5f));
    // Until the step the velocity reads the one from before the call.
    EXPECT_EQ(body.GetVelocity().x, 0.5f);
    EXPECT_EQ(body.GetVelocity().y, 0.0f);
    Step();
    EXPECT_NEAR(body.GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(body.GetPosition().y, 0.5f, 1e-5f);
    EXPECT_NEAR(body.GetTransform()->GetPosition().x, 2.0f, 1e-5f);
    EXPECT_EQ(body.GetTransform()->GetPosition().z, 3.0f);
    // The move needed (2 - 1) / 0.02 = 50 units a second, but that speed lasts for the one step
    // and the earlier 0.5 comes back. The body's own 0.5 * 0.02 = 0.01 is not added to the target
    // either.
    EXPECT_EQ(body.GetVelocity().x, 0.5f);
}

TEST_F(Rigidbody2DTest, MoveRotationTakesTheShortTurn)
{
    Rigidbody2D& body = MakeBody("Turner", Vector3f(), Rigidbody2D::kKinematic);
    body.SetRotation(170.0f);
    body.MoveRotation(-170.0f);
    Step();
    // From 170 to -170 the short way is +20 degrees, and the angle runs on to 190 without being
    // wrapped. The long way would be -340 degrees.
    EXPECT_NEAR(body.GetRotation(), 190.0f, 1e-3f);
}

TEST_F(Rigidbody2DTest, StaticBodiesRefuseMovesAndVelocities)
{
    Rigidbody2D& body = MakeBody("Ground", Vector3f(), Rigidbody2D::kStatic);
    // The capture has to exist before the calls whose messages it counts.
    LogCapture log;
    body.MovePosition(Vector2f(1.0f, 1.0f));
    body.MoveRotation(10.0f);
    body.SetVelocity(Vector2f(1.0f, 0.0f));
    body.SetAngularVelocity(5.0f);
    for (const char* message :
         {"Cannot use 'MovePosition' on a static body.", "Cannot use 'MoveRotation' on a static body.",
          "Cannot use 'velocity' on a static body.", "Cannot use 'angularVelocity' on a static body."})
        EXPECT_EQ(log.Count(message), 1u) << message;
    body.WakeUp();
    EXPECT_TRUE(body.IsSleeping()) << "a static body stays asleep";
}

TEST_F(Rigidbody2DTest, MassFollowsTheMassRules)
{
    Rigidbody2D& body = MakeBody("Heavy");
    body.SetMass(3.0f);
    EXPECT_EQ(Physics2DBox2D::GetMass(body.GetBody()), 3.0f);
    body.SetMass(0.0f);
    // A mass of zero is raised to this smallest value instead of being stored.
    EXPECT_EQ(body.GetMass(), 0.0001f);
    // Two boxes of density 2 and 1 (areas 1 and 4): auto-mass reads 6.
    Physics2DBox2D::FixtureDefinition dense;
    dense.density = 2.0f;
    // The sizes are half extents: this box is 1 by 1 and weighs 2, the next one is 2 by 2, weighs
    // 4 and sits at x = 3.
    Physics2DBox2D::CreateBoxFixture(body.GetBody(), Vector2f(0.5f, 0.5f), Vector2f(), dense);
    Physics2DBox2D::FixtureDefinition light;
    light.density = 1.0f;
    Physics2DBox2D::CreateBoxFixture(body.GetBody(), Vector2f(1.0f, 1.0f), Vector2f(3.0f, 0.0f), light);
    Physics2DBox2D::FixtureDefinition sensor;
    sensor.isSensor = true;
    // A sensor of 10 by 10 lies on top; the total of 6 below holds only if sensors add no mass.
    Physics2DBox2D::CreateBoxFixture(body.GetBody(), Vector2f(5.0f, 5.0f), Vector2f(), sensor);
    body.SetUseAutoMass(true);
    EXPECT_NEAR(body.GetMass(), 6.0f, 1e-5f);
    EXPECT_NEAR(body.GetCenterOfMass().x, 2.0f, 1e-5f) << "(2·0 + 4·3) / 6";
    LogCapture log;
    body.SetMass(10.0f);
    EXPECT_EQ(log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."), 1u);
    // The refused call leaves the computed mass in place.
    EXPECT_NEAR(body.GetMass(), 6.0f, 1e-5f);
    // Without fixtures that have mass the computed mass is 1 and the inertia 1.
    Rigidbody2D& bare = MakeBody("Bare");
    EXPECT_EQ(bare.GetInertia(), 1.0f);
    bare.SetUseAutoMass(true);
    EXPECT_EQ(bare.GetMass(), 1.0f);
}

TEST_F(Rigidbody2DTest, ConstantForceAddsItsTorqueInRadiansEveryFixedStep)
{
    Rigidbody2D& body = MakeBody("Spinner");
    // Gravity and angular drag are switched off so that the constant force alone changes the
    // velocities.
    body.SetGravityScale(0.0f);
    body.SetAngularDrag(0.0f);
    ConstantForce2D& force = Add<ConstantForce2D>(*body.GetGameObject());
    force.SetTorque(180.0f);
    force.SetRelativeForce(Vector2f(1.0f, 0.0f));
    body.SetRotation(90.0f);
    // The manager reaches the force through its fixed list, so without this entry the update below
    // would add nothing.
    ASSERT_TRUE(force.IsInFixedList());
    // The behaviours have to add their forces before the step that uses them up.
    GetFixedBehaviourManager()->Update();
    Step();
    // Inertia 1, one step of 0.02 s: the angular velocity is pi·0.02 rad/s.
    EXPECT_NEAR(body.GetAngularVelocity() * 0.01745329f, 3.1415927f * 0.02f, 1e-6f);
    // The body-space force (1, 0) on a body turned by 90 degrees pushes toward +y.
    EXPECT_NEAR(body.GetVelocity().x, 0.0f, 1e-6f);
    // A force of 1 over 0.02 s gives 0.02, which means that the body weighs 1.
    EXPECT_NEAR(body.GetVelocity().y, 0.02f, 1e-6f);
}

TEST_F(Rigidbody2DTest, FreezingPositionXKeepsTheBodyOnItsColumn)
{
    Rigidbody2D& body = MakeBody("Column", Vector3f(2.0f, 0.0f, 0.0f));
    body.SetConstraints(Rigidbody2D::kFreezePositionX);
    body.SetVelocity(Vector2f(3.0f, 0.0f));
    // Unfrozen, the velocity of 3 would carry the body 3 * 0.02 * 10 = 0.6 along x. It still
    // falls, because y is free.
    Step(10);
    EXPECT_NEAR(body.GetPosition().x, 2.0f, 1e-4f);
    EXPECT_LT(body.GetPosition().y, -0.01f);
    Rigidbody2D& ground = MakeBody("Ground", Vector3f(), Rigidbody2D::kStatic);
    LogCapture log;
    ground.SetConstraints(Rigidbody2D::kFreezeRotation);
    EXPECT_EQ(log.Count("Cannot use 'constraints' on a static body."), 1u);
}
} // namespace

namespace
{
TEST_F(Rigidbody2DTest, AScriptMovingTheTransformTeleportsTheBody)
{
    Rigidbody2D& body = MakeBody("Teleported");
    // Left pending on purpose, so that the Transform change has a move to cancel.
    body.MovePosition(Vector2f(1.0f, 0.0f));
    body.GetTransform()->SetPosition(Vector3f(4.0f, 5.0f, 1.0f));
    EXPECT_EQ(body.GetPosition().x, 4.0f);
    EXPECT_EQ(body.GetPosition().y, 5.0f);
    // The pending move is cancelled: the step only falls from the new place.
    Step();
    EXPECT_EQ(body.GetPosition().x, 4.0f);
    EXPECT_NEAR(body.GetTransform()->GetPosition().y, 5.0f - 0.003924f, 1e-5f);
    EXPECT_EQ(body.GetTransform()->GetPosition().z, 1.0f);
}
} // namespace

namespace
{
TEST_F(Rigidbody2DTest, ADraggedBodyActsKinematicAndKeepsItsType)
{
    Add<BoxCollider2D>(Make("Ledge", Vector3f(0.0f, -1.0f, 0.0f)));
    // The ledge is the last object of the fixture only until the next one is made, so it is
    // fetched before the crate.
    const Collider2D& ledge = *m_Objects.back()->FindComponent<Collider2D>();
    Rigidbody2D& body = MakeBody("Crate", Vector3f(0.0f, 0.0f, 0.0f));
    Add<BoxCollider2D>(*body.GetGameObject());
    Step(20);
    ASSERT_TRUE(body.IsTouching(&ledge));

    body.SetDragBehaviour(true);
    EXPECT_EQ(body.GetBodyType(), Rigidbody2D::kDynamic);
    // The drag changes the Box2D body alone; the component goes on reporting the type that was
    // set.
    EXPECT_EQ(Physics2DBox2D::GetBodyType(body.GetBody()), Physics2DBox2D::kBody2DKinematic);
    // A kinematic body keeps moving with its velocity, so it is stopped first and gravity is the
    // one thing left that could change y.
    body.SetVelocity(Vector2f());
    const float y = body.GetPosition().y;
    Step(5);
    EXPECT_EQ(body.GetPosition().y, y) << "no gravity while dragged";
    EXPECT_FALSE(body.IsTouching(&ledge)) << "the contact ends with the change";

    // Lifted clear of the ledge, so that nothing holds the crate once it is dynamic again.
    body.SetPosition(Vector2f(0.0f, 3.0f));
    body.SetDragBehaviour(false);
    EXPECT_EQ(Physics2DBox2D::GetBodyType(body.GetBody()), Physics2DBox2D::kBody2DDynamic);
    // Box2D gives a kinematic body no mass, so the component's mass has to be back once the drag
    // ends.
    EXPECT_FLOAT_EQ(Physics2DBox2D::GetMass(body.GetBody()), body.GetMass());
    Step();
    EXPECT_LT(body.GetPosition().y, 3.0f);

    // Only dynamic bodies are dragged.
    Rigidbody2D& still = MakeBody("Still", Vector3f(5.0f, 0.0f, 0.0f), Rigidbody2D::kStatic);
    still.SetDragBehaviour(true);
    EXPECT_EQ(Physics2DBox2D::GetBodyType(still.GetBody()), Physics2DBox2D::kBody2DStatic);
}

TEST_F(Rigidbody2DTest, PointsAndVectorsBetweenWorldAndBodySpace)
{
    Rigidbody2D& body = MakeBody("Turned", Vector3f(1.0f, 2.0f, 0.0f));
    body.SetRotation(90.0f);
    body.SetAngularVelocity(90.0f);
    struct Case
    {
        Vector2f got;
        Vector2f expected;
    };
    // The body stands at (1, 2), turned by 90 degrees. World point (1, 3) is (0, 1) away from it,
    // and turning that back gives (1, 0) in body space; the second row goes the other way. For the
    // velocity, 90 degrees a second is pi / 2, and the arm points to world +y, so the point moves
    // toward -x.
    const Case cases[] = {
        {body.GetPoint(Vector2f(1.0f, 3.0f)), Vector2f(1.0f, 0.0f)},
        {body.GetRelativePoint(Vector2f(1.0f, 0.0f)), Vector2f(1.0f, 3.0f)},
        {body.GetVector(Vector2f(0.0f, 1.0f)), Vector2f(1.0f, 0.0f)},
        {body.GetRelativeVector(Vector2f(1.0f, 0.0f)), Vector2f(0.0f, 1.0f)},
        // A quarter turn a second at one unit from the centre.
        {body.GetRelativePointVelocity(Vector2f(1.0f, 0.0f)), Vector2f(-1.5707964f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.got.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(c.got.y, c.expected.y, 1e-4f);
    }

    Rigidbody2D& fixed = MakeBody("Fixed", Vector3f(), Rigidbody2D::kStatic);
    // A static body does not move, so the velocity of its points reads zero.
    EXPECT_EQ(fixed.GetRelativePointVelocity(Vector2f(1.0f, 0.0f)).x, 0.0f);
}
} // namespace
