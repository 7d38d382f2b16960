/*
 * Covers how joint components create, configure, break and lose their Box2D joints. Most tests add
 * a joint to a body, change it through its setters and then read the Box2D joint itself, so stored
 * settings and simulated values are compared separately. A recorder component registered for the
 * tests counts break messages and notes the state of the joint at that moment. Setters may replace
 * the Box2D joint or leave none, which is why it is often fetched and checked anew.
 */
#include <cmath>
#include <limits>

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
// Counts the "OnJointBreak2D" messages its game object receives.
class JointBreakRecorder : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(JointBreakRecorder, Component)
    JointBreakRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int breaks = 0;
    // The joint is destroyed after its message, so outside the handler this is only an address and
    // must not be dereferenced.
    Joint2D* lastJoint = nullptr;
    // Noted inside the handler, as the joint can no longer be asked once it is destroyed.
    bool jointHadGameObject = false;

    static void OnJointBreak(Object* receiver, int, MessagePayload& data)
    {
        // The cast holds because the handler is registered for this class alone.
        auto* self = static_cast<JointBreakRecorder*>(receiver);
        ++self->breaks;
        self->lastJoint = data.GetPointer<Joint2D>();
        self->jointHadGameObject = self->lastJoint != nullptr && self->lastJoint->GetGameObject() != nullptr;
    }
    static void InitializeClass()
    {
        // The last argument names the payload type and has to agree with the GetPointer<Joint2D>
        // in the handler.
        GetMessageDispatchTable().SetMessageHandler(TypeOf<JointBreakRecorder>(), kOnJointBreak2D, &OnJointBreak,
                                                    TypeOf<Joint2D>());
    }
};

// A namespace-scope object, so the class is handed over during static initialization, before the
// tests run.
const RegisterTestClass s_Recorder(
    [](TypeRegistry& registry)
    {
        ObjectClassInfo info{990089, "JointBreakRecorder"};
        // Has to be set before the registration, which takes the callback from this info.
        info.initCallback = &JointBreakRecorder::InitializeClass;
        RegisterObjectClass<JointBreakRecorder>(registry, info);
    });

using Joint2DTest = Physics2DTest;

TEST_F(Joint2DTest, AJointOnItsOwnBodyWarnsAndMakesNothing)
{
    Rigidbody2D& body = MakeBody("Name");
    HingeJoint2D& hinge = Add<HingeJoint2D>(*body.GetGameObject());
    // Capturing starts after the hinge was added, so only messages from the connection are
    // counted.
    LogCapture log;
    hinge.SetConnectedBody(&body);
    EXPECT_EQ(log.Count("Cannot create 2D joint on 'Name' as it connects to itself.\n"), 1u);
    // A hinge without a connected body is tied to the ground, so refusing the connection also
    // means that the earlier joint is gone.
    EXPECT_EQ(hinge.GetBox2DJoint(), nullptr);
}

TEST_F(Joint2DTest, AJointWithoutConnectedBodyHoldsOnToTheGroundAtItsAnchor)
{
    Rigidbody2D& body = MakeBody("Hung", Vector3f(2.0f, 3.0f, 0.0f));
    HingeJoint2D& hinge = Add<HingeJoint2D>(*body.GetGameObject());
    ASSERT_NE(hinge.GetBox2DJoint(), nullptr);
    // The hinge's own body is A and the ground is B; the target joint further down has its own
    // body as B.
    EXPECT_EQ(Physics2DBox2D::GetJointBodyA(hinge.GetBox2DJoint()), body.GetBody());
    EXPECT_EQ(Physics2DBox2D::GetJointBodyB(hinge.GetBox2DJoint()), GetPhysics2DGroundBody());
    EXPECT_FALSE(Physics2DBox2D::GetJointCollideConnected(hinge.GetBox2DJoint()));
    // The ground stands for world space, so the connected anchor equals the position of the body,
    // (2, 3).
    EXPECT_EQ(hinge.GetConnectedAnchor().x, 2.0f);
    EXPECT_EQ(hinge.GetConnectedAnchor().y, 3.0f);
    Step(20);
    EXPECT_NEAR(body.GetPosition().y, 3.0f, 1e-3f) << "the hinge holds the body up";
}

TEST_F(Joint2DTest, CoincidentAnchorsGiveTheSmallestDistance)
{
    Rigidbody2D& a = MakeBody("A", Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D& b = MakeBody("B", Vector3f(1.0f, 1.0f, 0.0f));
    DistanceJoint2D& joint = Add<DistanceJoint2D>(*a.GetGameObject());
    joint.SetConnectedBody(&b);
    ASSERT_NE(joint.GetBox2DJoint(), nullptr);
    // Both anchors lie at (1, 1), so the measured distance is 0 and is raised to the minimum.
    EXPECT_EQ(joint.GetDistance(), 0.005f);
    // Maximum distance only: a rope of that length.
    joint.SetMaxDistanceOnly(true);
    // The joint is asked for again, since the switch changes the kind of Box2D joint.
    ASSERT_NE(joint.GetBox2DJoint(), nullptr);
    EXPECT_EQ(Physics2DBox2D::GetJointKind(joint.GetBox2DJoint()), Physics2DBox2D::kJoint2DRope);
    joint.SetDistance(2.0f);
    EXPECT_EQ(Physics2DBox2D::GetJointValue(joint.GetBox2DJoint(), Physics2DBox2D::kJointMaxLength), 2.0f);
    EXPECT_LT(Physics2DBox2D::GetJointValue(joint.GetBox2DJoint(), Physics2DBox2D::kJointMinLength), 0.01f);
}

TEST_F(Joint2DTest, HingeLimitsAreStoredAsGivenAndReachBox2DInOrder)
{
    Rigidbody2D& body = MakeBody("Door");
    HingeJoint2D& hinge = Add<HingeJoint2D>(*body.GetGameObject());
    JointAngleLimits2D limits;
    // Deliberately the wrong way round: the component keeps 90 and -90, while Box2D gets the
    // smaller angle as lower limit, -π/2 and π/2 in radians.
    limits.m_LowerAngle = 90.0f;
    limits.m_UpperAngle = -90.0f;
    hinge.SetLimits(limits);
    EXPECT_EQ(hinge.GetLimits().m_LowerAngle, 90.0f);
    EXPECT_EQ(hinge.GetLimits().m_UpperAngle, -90.0f);
    // Setting limits also switches them on.
    EXPECT_TRUE(hinge.GetUseLimits());
    // The motor check below reads this same pointer, so SetLimits and SetMotor have to alter the
    // joint in place. Were they to create a new one, the pointer would dangle.
    b2Joint* joint = hinge.GetBox2DJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_NEAR(Physics2DBox2D::GetJointValue(joint, Physics2DBox2D::kJointLower), -1.5707963f, 1e-6f);
    EXPECT_NEAR(Physics2DBox2D::GetJointValue(joint, Physics2DBox2D::kJointUpper), 1.5707963f, 1e-6f);
    EXPECT_EQ(hinge.GetLimitState(), 0);
    // Equal limits read state 3.
    limits.m_LowerAngle = limits.m_UpperAngle = 10.0f;
    hinge.SetLimits(limits);
    EXPECT_EQ(hinge.GetLimitState(), 3);
    // A motor of 360 degrees per second gives 2π to Box2D and turns the motor on.
    JointMotor2D motor;
    motor.m_MotorSpeed = 360.0f;
    hinge.SetMotor(motor);
    EXPECT_TRUE(hinge.GetUseMotor());
    EXPECT_NEAR(Physics2DBox2D::GetJointValue(joint, Physics2DBox2D::kJointMotorSpeed), 6.2831853f, 1e-5f);
    // For a time step this short the torque is reported as 0.
    EXPECT_EQ(hinge.GetMotorTorque(0.00005f), 0.0f);
}

TEST_F(Joint2DTest, AReactionAboveTheBreakForceBreaksTheJointAfterItsMessage)
{
    Rigidbody2D& body = MakeBody("Hanging", Vector3f(0.0f, -1.0f, 0.0f));
    JointBreakRecorder& recorder = Add<JointBreakRecorder>(*body.GetGameObject());
    DistanceJoint2D& joint = Add<DistanceJoint2D>(*body.GetGameObject());
    ASSERT_NE(joint.GetBox2DJoint(), nullptr);
    // A few steps let the solver build up the reaction that carries the weight.
    Step(5);
    const float dt = 0.02f;
    Vector2f reaction = joint.GetReactionForce(dt);
    float magnitude = std::sqrt(reaction.x * reaction.x + reaction.y * reaction.y);
    ASSERT_GT(magnitude, 1.0f) << "the rope carries the body's weight";
    // The threshold is exactly the measured magnitude, and only a larger reaction breaks the
    // joint.
    joint.SetBreakForce(magnitude);
    joint.TestBreak(dt);
    EXPECT_EQ(recorder.breaks, 0) << "a reaction equal to the threshold survives";
    EXPECT_NE(joint.GetBox2DJoint(), nullptr);

    // Taken while the joint still exists; after the second TestBreak the reference is dead and
    // only the ID can be looked up.
    const int32_t jointID = joint.GetInstanceID();
    // The nearest float below the magnitude, so the smallest possible lowering of the threshold is
    // enough to break the joint.
    joint.SetBreakForce(std::nextafter(magnitude, 0.0f));
    joint.TestBreak(dt);
    EXPECT_EQ(recorder.breaks, 1);
    EXPECT_TRUE(recorder.jointHadGameObject) << "the message comes before the destruction";
    EXPECT_EQ(Object::FindByInstanceID(jointID), nullptr);
    EXPECT_EQ(body.GetGameObject()->FindComponent<DistanceJoint2D>(), nullptr);
}

TEST_F(Joint2DTest, TheBreakingPassRunsInTheFixedStep)
{
    Rigidbody2D& body = MakeBody("Hanging", Vector3f(0.0f, -1.0f, 0.0f));
    JointBreakRecorder& recorder = Add<JointBreakRecorder>(*body.GetGameObject());
    HingeJoint2D& hinge = Add<HingeJoint2D>(*body.GetGameObject());
    // With a threshold of 0, the reaction to the body's weight is already too much. TestBreak is
    // not called here, so the break has to come from the step.
    hinge.SetBreakForce(0.0f);
    Step();
    EXPECT_EQ(recorder.breaks, 1);
    EXPECT_EQ(body.GetGameObject()->FindComponent<HingeJoint2D>(), nullptr);
}

TEST_F(Joint2DTest, DestroyingABodyForgetsItsJoints)
{
    Rigidbody2D& a = MakeBody("A", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& b = MakeBody("B", Vector3f(1.0f, 0.0f, 0.0f));
    FixedJoint2D& weld = Add<FixedJoint2D>(*a.GetGameObject());
    weld.SetConnectedBody(&b);
    ASSERT_NE(weld.GetBox2DJoint(), nullptr);
    // Only the Box2D body of B goes; its component stays. Box2D destroys the joints of a body
    // along with it, so the weld on A has to drop its pointer or it would dangle.
    b.DestroyBody(0);
    EXPECT_EQ(weld.GetBox2DJoint(), nullptr);
    EXPECT_EQ(Physics2DBox2D::GetJointCount(World()), 0);
}

TEST_F(Joint2DTest, AWheelNeedsAConnectedBody)
{
    Rigidbody2D& car = MakeBody("Car");
    WheelJoint2D& wheel = Add<WheelJoint2D>(*car.GetGameObject());
    // Unlike the hinge, the wheel does not fall back on the ground. Without a joint its speed
    // reads 0.
    EXPECT_EQ(wheel.GetBox2DJoint(), nullptr);
    EXPECT_EQ(wheel.GetJointSpeed(), 0.0f);
    Rigidbody2D& tyre = MakeBody("Tyre", Vector3f(0.0f, -1.0f, 0.0f));
    wheel.SetConnectedBody(&tyre);
    ASSERT_NE(wheel.GetBox2DJoint(), nullptr);
    // The frequency and damping ratio are the component's defaults, as the test sets neither. The
    // stiffness must come out positive for the spring to work.
    EXPECT_EQ(Physics2DBox2D::GetJointValue(wheel.GetBox2DJoint(), Physics2DBox2D::kJointFrequency), 2.0f);
    EXPECT_EQ(Physics2DBox2D::GetJointValue(wheel.GetBox2DJoint(), Physics2DBox2D::kJointDampingRatio), 0.7f);
    EXPECT_GT(Physics2DBox2D::GetJointValue(wheel.GetBox2DJoint(), Physics2DBox2D::kJointStiffness), 0.0f);
}

TEST_F(Joint2DTest, ATargetJointPullsItsAnchorOnBodyB)
{
    Rigidbody2D& body = MakeBody("Pulled", Vector3f(1.0f, 0.0f, 0.0f));
    body.SetGravityScale(0.0f);
    TargetJoint2D& target = Add<TargetJoint2D>(*body.GetGameObject());
    target.SetAnchor(Vector2f(0.5f, 0.0f));
    // Fetched after SetAnchor, so it is the joint that holds the new anchor.
    b2Joint* joint = target.GetBox2DJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(Physics2DBox2D::GetJointBodyB(joint), body.GetBody());
    EXPECT_NEAR(Physics2DBox2D::GetJointValue(joint, Physics2DBox2D::kJointLocalAnchorBX), 0.5f, 1e-6f);
    // The body is at x = 1 and its anchor at 1.5; the target takes the object's position and not
    // the anchor's, so the joint pulls from the start.
    EXPECT_EQ(Physics2DBox2D::GetJointValue(joint, Physics2DBox2D::kJointTargetX), 1.0f)
        << "the target starts at the object";
    LogCapture log;
    target.SetConnectedBody(&body);
    EXPECT_EQ(log.Count("The connected body for the 'TargetJoint2D' type cannot be set."), 1u);
}
} // namespace

namespace
{
TEST_F(Joint2DTest, ARelativeJointKeepsTheBodiesWhereTheyAre)
{
    Rigidbody2D& a = MakeBody("A", Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D& b = MakeBody("B", Vector3f(1.0f, 3.0f, 0.0f));
    // The turn comes before the joint is added, because the automatic offset is measured from the
    // poses at that time.
    a.SetRotation(90.0f);
    RelativeJoint2D& joint = Add<RelativeJoint2D>(*a.GetGameObject());
    joint.SetConnectedBody(&b);
    ASSERT_NE(joint.GetBox2DJoint(), nullptr);
    // B is 2 above A; in A's frame (turned by 90 degrees) that is +x.
    EXPECT_NEAR(joint.GetLinearOffset().x, 2.0f, 1e-5f);
    EXPECT_NEAR(joint.GetLinearOffset().y, 0.0f, 1e-5f);
    // B's angle minus A's: 0 - 90 = -90.
    EXPECT_NEAR(joint.GetAngularOffset(), -90.0f, 1e-3f);
    joint.SetAngularOffset(90.0f);
    EXPECT_NEAR(Physics2DBox2D::GetJointValue(joint.GetBox2DJoint(), Physics2DBox2D::kJointAngularOffset), 1.5707963f,
                1e-6f);
    // Enabling again makes a new joint. With automatic offsets still on, it would measure -90
    // degrees anew and lose the 90 set above.
    joint.SetAutoConfigureOffset(false);
    joint.SetEnabled(false);
    joint.SetEnabled(true);
    ASSERT_NE(joint.GetBox2DJoint(), nullptr);
    EXPECT_NEAR(Physics2DBox2D::GetJointValue(joint.GetBox2DJoint(), Physics2DBox2D::kJointAngularOffset), 1.5707963f,
                1e-6f);
}
} // namespace
