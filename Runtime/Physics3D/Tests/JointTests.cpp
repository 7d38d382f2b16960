/*
 * Builds small scenes of bodies and joints and compares what the joint components store with what
 * the PhysX joint beneath them, reached through GetKitJoint, has received. A test makes a game
 * object, gives it a collider and a joint, which brings a Rigidbody along, and then works through
 * the component's setters or feeds it stored data. Settings can be read back from the kit joint at
 * once, while motion and breaking need FixedUpdate steps and show in the Transform or in the
 * listener component. Some setters and activation replace the kit joint, so a pointer from
 * GetKitJoint holds only until such a call.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Physics3D/Components/Joints.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"

// The hinge and fixed joints on the kit: frames from anchor and axis, the
// settings as the kit gets them, and breaking with its message.
namespace
{
// Records the "OnJointBreak" messages its game object receives.
class JointBreakListener : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(JointBreakListener, Component)
    JointBreakListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // Counts deliveries, so a test can tell one break from a repeated message; force keeps just
    // the latest value.
    int breaks = 0;
    float force = 0;

    // The cast is unchecked. It holds because the handler is registered under this class's own
    // type, and GetFloat fits because the payload type is registered as float.
    static void OnJointBreak(Object* receiver, int, MessagePayload& data)
    {
        auto* self = static_cast<JointBreakListener*>(receiver);
        ++self->breaks;
        self->force = data.GetFloat();
    }
    // Runs as the class's init callback and ties kOnJointBreak to the handler above.
    static void InitializeClass()
    {
        GetMessageDispatchTable().SetMessageHandler(TypeOf<JointBreakListener>(), kOnJointBreak, &OnJointBreak,
                                                    TypeOf<float>());
    }
};

const RegisterTestClass s_Listener(
    [](TypeRegistry& registry)
    {
        ObjectClassInfo info{990187, "JointBreakListener"};
        // Without this callback the handler would not be registered here, and the tests that
        // expect one break would count 0.
        info.initCallback = &JointBreakListener::InitializeClass;
        RegisterObjectClass<JointBreakListener>(registry, info);
    });

using JointTest = FallingBodyTest;
const Vector3f kOne(1, 1, 1);

// Length of the difference, so the order of the two points doesn't matter.
float Distance(const Vector3f& a, const Vector3f& b)
{
    return Magnitude(a - b);
}

TEST_F(JointTest, AHingeHoldsItsBodyAtTheAnchorUntilPulledPastItsBreakForce)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    JointBreakListener& listener = Add<JointBreakListener>(ball);
    HingeJoint& hinge = Add<HingeJoint>(ball);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    // With the ball at the origin, the local anchor (-1, 0, 0) is also the world point (-1, 0, 0),
    // one unit to the side. Gravity then has a lever arm, and the z axis keeps the swing in the
    // x-y plane.
    hinge.SetAnchor(Vector3f(-1, 0, 0));
    hinge.SetAxis(Vector3f(0, 0, 1));
    // Without a connected body the connected anchor is the anchor's world point.
    EXPECT_EQ(hinge.GetConnectedAnchor(), Vector3f(-1, 0, 0));
    const Vector3f pivot(-1, 0, 0);
    // The Transform belongs to the ball and not to the joint, so this reference still holds after
    // the hinge has broken and gone.
    Transform& transform = *ball.FindComponent<Transform>();
    for (int step = 0; step < 25; ++step)
        m_Manager->FixedUpdate();
    // It swung down on a circle about the pivot.
    EXPECT_LT(transform.GetPosition().y, -0.3f);
    // The centre starts 1 unit from the pivot, and a rigid hinge has to keep that distance
    // wherever the swing has got to; 0.05 allows for solver drift.
    EXPECT_NEAR(Distance(transform.GetPosition(), pivot), 1.0f, 0.05f);
    Vector3f force, torque;
    hinge.GetCurrentForces(force, torque);
    // Shows that the joint already carries more than 1 before the break force is set to 1, so the
    // next step must exceed it.
    EXPECT_GT(Magnitude(force), 1.0f);
    EXPECT_EQ(listener.breaks, 0);

    // One FixedUpdate covers the whole chain: the solver breaks the joint, the message goes out
    // with the force, and the component is removed.
    hinge.SetBreakForce(1.0f);
    m_Manager->FixedUpdate();
    EXPECT_EQ(listener.breaks, 1);
    EXPECT_GT(listener.force, 1.0f);
    // The hinge reference is dead from here on, so the test asks the game object instead of the
    // joint.
    EXPECT_EQ(ball.FindComponent<HingeJoint>(), nullptr);
    // Free now, it falls away from the pivot.
    for (int step = 0; step < 25; ++step)
        m_Manager->FixedUpdate();
    EXPECT_GT(Distance(transform.GetPosition(), pivot), 1.5f);
    // The count is still 1 after 25 more steps: a break is reported once, not again on later
    // steps.
    EXPECT_EQ(listener.breaks, 1);
}

// A negative break force or torque reaches the kit as it is and breaks the
// joint at its first solved step.
TEST_F(JointTest, ANegativeBreakValueBreaksTheJointAtItsFirstStep)
{
    // The first pass sets the force and the second the torque. Each has its own ball and listener,
    // so both expect a count of exactly 1.
    for (const bool torque : {false, true})
    {
        GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
        Add<SphereCollider>(ball);
        JointBreakListener& listener = Add<JointBreakListener>(ball);
        HingeJoint& hinge = Add<HingeJoint>(ball);
        ASSERT_NE(hinge.GetKitJoint(), nullptr);
        LogCapture log;
        torque ? hinge.SetBreakTorque(-5) : hinge.SetBreakForce(-5);
        // The streamed part is evaluated only when the check fails, so front() isn't called on an
        // empty list.
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
        float linear = 0, angular = 0;
        hinge.GetKitJoint()->getConstraint()->getBreakForce(linear, angular);
        // Reads the value back before the step, because the joint is gone after it.
        EXPECT_EQ(torque ? angular : linear, -5.0f);
        m_Manager->FixedUpdate();
        EXPECT_EQ(listener.breaks, 1) << torque;
        EXPECT_EQ(ball.FindComponent<HingeJoint>(), nullptr);
    }
}

TEST_F(JointTest, ABrokenJointOnAnInactiveGameObjectGoesWithoutAMessage)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    JointBreakListener& listener = Add<JointBreakListener>(ball);
    FixedJoint& weld = Add<FixedJoint>(ball);
    weld.SetBreakForce(0.5f);
    // The joint is destroyed below, so its id is kept to look it up without touching the dead
    // reference.
    const int32_t id = weld.GetInstanceID();
    // The step breaks it; the game object goes inactive before the delivery.
    GetPhysicsScene()->simulate(0.02f);
    // Passing true waits for the step to finish, and PhysX reports broken constraints while
    // results are fetched. Stepping by hand instead of through FixedUpdate lets Deactivate come
    // between the break and ProcessJointBreaks.
    GetPhysicsScene()->fetchResults(true);
    ball.Deactivate(kNormalDeactivate);
    // The inactive object hears nothing, yet the broken joint must still be destroyed: no message
    // doesn't mean no cleanup.
    m_Manager->ProcessJointBreaks();
    EXPECT_EQ(listener.breaks, 0);
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
}

TEST_F(JointTest, DeactivatingReleasesTheKitJointAndActivatingMakesANewOne)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    HingeJoint& hinge = Add<HingeJoint>(ball);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    // The component lives on while its kit joint goes, so GetKitJoint can be null on a joint that
    // exists.
    ball.Deactivate(kNormalDeactivate);
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    ball.Activate();
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    PxRigidActor *own = nullptr, *connected = nullptr;
    // The own body is actor 0 and a null actor 1 stands for the world, as no connected body was
    // set.
    hinge.GetKitJoint()->getActors(own, connected);
    EXPECT_EQ(own, ball.FindComponent<Rigidbody>()->GetActor());
    EXPECT_EQ(connected, nullptr);
    // The new kit joint has to point back at the same component, just as the released one did.
    EXPECT_EQ(hinge.GetKitJoint()->userData, &hinge);
}

// Loaded data may hold a joint on a game object without a Rigidbody.
TEST_F(JointTest, AJointWithoutABodyOfItsOwnMakesNoKitJoint)
{
    GameObject& lone = Make(Vector3f(0, 0, 0), kOne);
    HingeJoint* hinge = Object::Produce<HingeJoint>();
    // Add would bring a Rigidbody along, so the hinge is produced, attached and woken by hand to
    // get a game object without one.
    lone.AttachComponentSilently(*hinge);
    hinge->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    // The setters have no kit joint to write to here and must neither fail nor create one.
    hinge->SetUseSpring(true);
    hinge->SetBreakForce(3);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    Vector3f force, torque;
    // With no kit joint the outputs still have to be written: the force comes back as zero, and so
    // does the angle.
    hinge->GetCurrentForces(force, torque);
    EXPECT_EQ(force, Vector3f(0, 0, 0));
    EXPECT_EQ(hinge->GetAngle(), 0.0f);
}

TEST_F(JointTest, AFixedJointHoldsTwoBodiesTogether)
{
    GameObject& top = Make(Vector3f(0, 2, 0), kOne);
    Add<SphereCollider>(top);
    Rigidbody& anchorBody = Add<Rigidbody>(top);
    // A kinematic body isn't moved by gravity or by the joint, so the upper object is a fixed
    // point to hang from.
    anchorBody.SetIsKinematic(true);
    GameObject& hung = Make(Vector3f(0, 0.5f, 0), kOne);
    Add<SphereCollider>(hung);
    FixedJoint& weld = Add<FixedJoint>(hung);
    weld.SetConnectedBody(&anchorBody);
    EXPECT_EQ(weld.GetAnchor(), Vector3f(0, 0, 0));
    for (int step = 0; step < 25; ++step)
        m_Manager->FixedUpdate();
    // The lower body started 1.5 below the kinematic one and keeps that offset; without the weld
    // it would have dropped from 0.5.
    EXPECT_NEAR(hung.FindComponent<Transform>()->GetPosition().y, 0.5f, 0.05f);

    LogCapture log;
    // Connecting a joint to its own body is refused with one logged message, and the earlier
    // connection stays.
    weld.SetConnectedBody(hung.FindComponent<Rigidbody>());
    EXPECT_EQ(log.Count("A joint can't connect the body to itself."), 1u);
    EXPECT_EQ(weld.GetConnectedBody(), &anchorBody);
}

TEST_F(JointTest, HingeSettingsReachTheKitAsTheJointKindAsks)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    HingeJoint& hinge = Add<HingeJoint>(ball);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(hinge.GetKitJoint()->getType(), PxJointType::eREVOLUTE);

    // Unbreakable is the largest finite float for the kit.
    float linear = 0, angular = 0;
    hinge.GetKitJoint()->getConstraint()->getBreakForce(linear, angular);
    EXPECT_EQ(linear, 3.4028235e38f);
    EXPECT_EQ(angular, 3.4028235e38f);

    // A zero axis acts as x; the normal falls back to a perpendicular.
    hinge.SetAxis(Vector3f(0, 0, 0));
    // The kit turns about the x axis of the joint frame, so an axis of x needs no rotation. The
    // absolute value is compared because q and -q are the same rotation and w may be 1 or -1.
    const PxQuat q = hinge.GetKitJoint()->getLocalPose(PxJointActorIndex::eACTOR0).q;
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-5f);

    // Reversed limits are ordered; beyond 177 degrees they stop there, and the
    // kit's twist runs against the hinge angle.
    JointLimits limits;
    limits.min = 30, limits.max = -30;
    hinge.SetLimits(limits);
    EXPECT_EQ(hinge.GetLimits().min, -30.0f);
    EXPECT_EQ(hinge.GetLimits().max, 30.0f);
    // The first four values are the component's, with angles in degrees; the last three are what
    // the kit should hold, in radians.
    struct Case
    {
        float min, max, bounciness, contact;
        float lower, upper, kitContact;
    };
    // The range -10 to 40 is mirrored: lower is -40 degrees (-0.6981317) and upper is 10 degrees
    // (0.17453292). The contact distance is at least 0.2, so 5 degrees (0.087) is raised while 20
    // degrees (0.349) passes, and 80 is cut to 50 degrees (0.8726646). With a bounciness of 0.5
    // the kit gets 1e-5, whatever contact distance was given.
    const Case cases[] = {
        {-200, 200, 0, 0, -3.0892327f, 3.0892327f, 0.2f},
        {-10, 40, 0.5f, 30, -0.6981317f, 0.17453292f, 1e-5f},
        // The contact distance is in degrees, held to the range of 50 degrees.
        {-10, 40, 0, 30, -0.6981317f, 0.17453292f, 0.5235988f},
        {-10, 40, 0, 20, -0.6981317f, 0.17453292f, 0.34906584f},
        {-10, 40, 0, 80, -0.6981317f, 0.17453292f, 0.87266463f},
        {-10, 40, 0, 5, -0.6981317f, 0.17453292f, 0.2f},
    };
    hinge.SetUseLimits(true);
    for (const Case& c : cases)
    {
        // Starts each row from the defaults, so nothing carries over from the row before.
        limits = JointLimits();
        limits.min = c.min, limits.max = c.max, limits.bounciness = c.bounciness, limits.contactDistance = c.contact;
        hinge.SetLimits(limits);
        // Fetched anew for each row. The cast relies on the hinge being a revolute joint, which is
        // so while the spring is off.
        auto* revolute = static_cast<PxRevoluteJoint*>(hinge.GetKitJoint());
        const PxJointAngularLimitPair pair = revolute->getLimit();
        EXPECT_NEAR(pair.lower, c.lower, 1e-6f) << c.min;
        EXPECT_NEAR(pair.upper, c.upper, 1e-6f) << c.max;
        EXPECT_NEAR(pair.contactDistance, c.kitContact, 1e-6f) << c.contact;
        EXPECT_NE(revolute->getRevoluteJointFlags() & PxRevoluteJointFlag::eLIMIT_ENABLED, 0);
    }

    // A spring without the motor needs the D6 kind; with the motor it is a
    // revolute joint again. A switched joint still has its break values.
    hinge.SetBreakForce(50);
    // Changing the kind means a new kit joint, so everything set earlier has to be applied again;
    // the break force of 50 and userData stand as proof.
    hinge.SetUseSpring(true);
    EXPECT_EQ(hinge.GetKitJoint()->getType(), PxJointType::eD6);
    hinge.GetKitJoint()->getConstraint()->getBreakForce(linear, angular);
    EXPECT_EQ(linear, 50.0f);
    EXPECT_EQ(hinge.GetKitJoint()->userData, &hinge);
    hinge.SetUseMotor(true);
    EXPECT_EQ(hinge.GetKitJoint()->getType(), PxJointType::eREVOLUTE);
    hinge.SetUseMotor(false);
    EXPECT_EQ(hinge.GetKitJoint()->getType(), PxJointType::eD6);
    // Equal limits on a D6 hinge lock the twist.
    limits = JointLimits();
    limits.min = limits.max = 10;
    hinge.SetLimits(limits);
    // The cast to PxD6Joint holds because the motor was switched off above while the spring stayed
    // on.
    EXPECT_EQ(static_cast<PxD6Joint*>(hinge.GetKitJoint())->getMotion(PxD6Axis::eTWIST), PxD6Motion::eLOCKED);
}

TEST_F(JointTest, OldHingeLimitsTakeTheLargerBounceAndNaNPlacesAreRefused)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    HingeJoint& hinge = Add<HingeJoint>(ball);
    // Describes just the limits in their older layout, with two bounce values where JointLimits
    // now has one bounciness.
    TypeTreeBuilder tree("HingeJoint");
    tree.Begin("m_Limits", "JointLimits");
    for (const char* name : {"min", "max", "minBounce", "maxBounce"})
        tree.Field(name, "float", 4);
    tree.End();
    ByteWriter data;
    // The floats must come in the order of the fields above, since the reader matches bytes to the
    // tree by position: min -10, max 20, then bounces of 0.3 and 0.5, of which 0.5 is kept.
    for (float v : {-10.0f, 20.0f, 0.3f, 0.5f})
        data.WriteFloat(v);
    // A reference to the builder's result, so the builder has to outlive the reader.
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    hinge.TransferTypeTreeRead(reader);
    // An assertion, because values from a corrupt read would say nothing about the conversion.
    ASSERT_FALSE(reader.IsCorrupt());
    EXPECT_EQ(hinge.GetLimits().min, -10.0f);
    EXPECT_EQ(hinge.GetLimits().max, 20.0f);
    EXPECT_EQ(hinge.GetLimits().bounciness, 0.5f);

    // A NaN anchor or axis leaves the joint's frames as they were.
    hinge.SetAnchor(Vector3f(0, 1, 0));
    const PxTransform before = hinge.GetKitJoint()->getLocalPose(PxJointActorIndex::eACTOR0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    hinge.SetAnchor(Vector3f(nan, 0, 0));
    hinge.SetAxis(Vector3f(0, nan, 0));
    EXPECT_EQ(hinge.GetAnchor(), Vector3f(0, 1, 0));
    EXPECT_EQ(hinge.GetAxis(), Vector3f(1, 0, 0));
    const PxTransform after = hinge.GetKitJoint()->getLocalPose(PxJointActorIndex::eACTOR0);
    // Compared exactly: a NaN that got through would fail here, since NaN equals nothing.
    EXPECT_EQ(after.p.y, before.p.y);
    EXPECT_EQ(after.q.w, before.q.w);
}

TEST_F(JointTest, TheHingeAngleFollowsTheOwnBodyAboutTheAxis)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetIsKinematic(true);
    // Added while the body is unturned, so this pose is where the angle reads 0.
    HingeJoint& hinge = Add<HingeJoint>(ball);
    EXPECT_NEAR(hinge.GetAngle(), 0.0f, 1e-4f);
    Quaternionf turn;
    // Half of 90 degrees in radians, as a quaternion holds the sine and cosine of the half angle.
    // The turn is about x, the hinge's default axis.
    const float half = 0.7853982f;
    turn = Quaternionf(std::sin(half), 0, 0, std::cos(half));
    // The pose goes straight to the kit actor and no step follows, so GetAngle has to work from
    // the actor's present pose.
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, 0, 0), ToKit(turn)));
    EXPECT_NEAR(hinge.GetAngle(), 90.0f, 1e-3f);
    // The opposite turn checks the sign: the angle is signed and grows with the own body's
    // rotation about the axis, although the kit's twist limits are mirrored.
    turn = Quaternionf(-std::sin(half), 0, 0, std::cos(half));
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, 0, 0), ToKit(turn)));
    EXPECT_NEAR(hinge.GetAngle(), -90.0f, 1e-3f);
}
TEST_F(JointTest, ASpringJointGivesTheKitItsSortedBandAndPullsTheBodyBack)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    SpringJoint& spring = Add<SpringJoint>(ball);
    auto* distance = static_cast<PxDistanceJoint*>(spring.GetKitJoint());
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->getType(), PxJointType::eDISTANCE);
    EXPECT_EQ(distance->getMinDistance(), 0.0f);
    EXPECT_EQ(distance->getMaxDistance(), 0.0f);
    EXPECT_EQ(distance->getStiffness(), 10.0f);
    EXPECT_EQ(distance->getDamping(), 0.2f);
    EXPECT_EQ(distance->getTolerance(), 0.025f);
    EXPECT_EQ(distance->getDistanceJointFlags(), PxDistanceJointFlag::eMAX_DISTANCE_ENABLED |
                                                     PxDistanceJointFlag::eMIN_DISTANCE_ENABLED |
                                                     PxDistanceJointFlag::eSPRING_ENABLED);
    spring.SetTolerance(0);
    // A tolerance of 0 is raised to a tiny positive value, which the getter returns too.
    EXPECT_EQ(spring.GetTolerance(), 1e-20f);
    // The component keeps 2 and 1 as they were given, and sorting happens on the way to the kit:
    // min 1, max 2. Neither setter may alter the other's value, or the order of the calls would
    // matter.
    spring.SetMinDistance(2);
    spring.SetMaxDistance(1);
    EXPECT_EQ(spring.GetMinDistance(), 2.0f);
    EXPECT_EQ(distance->getMinDistance(), 1.0f);
    EXPECT_EQ(distance->getMaxDistance(), 2.0f);

    // Hung from its starting point, it settles where the spring carries its weight.
    spring.SetMinDistance(0);
    spring.SetMaxDistance(0);
    // The default damping of 0.2 would leave the body bobbing for a long time; 5 lets it come to
    // rest within the 250 steps.
    spring.SetDamper(5);
    for (int step = 0; step < 250; ++step)
        m_Manager->FixedUpdate();
    // A weight of 9.81 on a stiffness of 10 stretches the spring by 0.981.
    EXPECT_NEAR(ball.FindComponent<Transform>()->GetPosition().y, -0.981f, 0.03f);
}

TEST_F(JointTest, ACharacterJointLimitsTwistAndSwingOnTheKit)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    CharacterJoint& joint = Add<CharacterJoint>(ball);
    auto* d6 = static_cast<PxD6Joint*>(joint.GetKitJoint());
    ASSERT_NE(d6, nullptr);
    const PxJointAngularLimitPair twist = d6->getTwistLimit();
    // The defaults are -20 and 70 degrees of twist and 40 degrees for both swings. Unlike the
    // hinge's limits, the twist isn't mirrored: low goes to lower and high to upper.
    EXPECT_NEAR(twist.lower, -20 * 0.017453292f, 1e-6f);
    EXPECT_NEAR(twist.upper, 70 * 0.017453292f, 1e-6f);
    const PxJointLimitCone cone = d6->getSwingLimit();
    EXPECT_NEAR(cone.yAngle, 40 * 0.017453292f, 1e-6f);
    EXPECT_NEAR(cone.zAngle, 40 * 0.017453292f, 1e-6f);
    // Projection is off by default, yet its tolerances are already on the kit: 0.1 in distance and
    // 180 degrees as 3.1415927.
    EXPECT_EQ(joint.GetKitJoint()->getConstraint()->getFlags() & PxConstraintFlag::ePROJECTION, 0);
    EXPECT_NEAR(d6->getProjectionLinearTolerance(), 0.1f, 1e-7f);
    EXPECT_NEAR(d6->getProjectionAngularTolerance(), 3.1415927f, 1e-6f);
    for (PxD6Axis::Enum axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ})
        EXPECT_EQ(d6->getMotion(axis), PxD6Motion::eLOCKED);
    for (PxD6Axis::Enum axis : {PxD6Axis::eTWIST, PxD6Axis::eSWING1, PxD6Axis::eSWING2})
        EXPECT_EQ(d6->getMotion(axis), PxD6Motion::eLIMITED);

    // A swing limit of 1 is raised to 3; 0 locks that swing.
    SoftJointLimit limit;
    limit.limit = 1;
    joint.SetSwing1Limit(limit);
    EXPECT_EQ(joint.GetSwing1Limit().limit, 3.0f);
    limit.limit = 0;
    joint.SetSwing2Limit(limit);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eSWING2), PxD6Motion::eLOCKED);
    // The low twist never passes the high one; equal ends lock the twist.
    limit.limit = 100;
    // The high limit is still 70, so a low limit of 100 is cut to 70. Both ends are then equal,
    // which leaves no room to twist.
    joint.SetLowTwistLimit(limit);
    EXPECT_EQ(joint.GetLowTwistLimit().limit, 70.0f);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eTWIST), PxD6Motion::eLOCKED);

    // Held at the world point of its anchor, the body stays there.
    for (int step = 0; step < 25; ++step)
        m_Manager->FixedUpdate();
    EXPECT_NEAR(ball.FindComponent<Transform>()->GetPosition().y, 0.0f, 0.02f);
}

// Reads type-tree data (the tree and the bytes that match it) into an object.
template <class T> void ReadStored(T& object, TypeTreeBuilder& tree, const ByteWriter& data)
{
    // Finish closes the description, so the caller must have added every field by now. The tree
    // and the bytes are matched by order and size.
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    object.TransferTypeTreeRead(reader);
    // A failed assertion in a helper returns from the helper alone; the calling test is marked as
    // failed but runs on.
    ASSERT_FALSE(reader.IsCorrupt());
}

// Version 1 kept a spring in each limit: each pair becomes one spring of
// the larger values and two limits without contact distance.
TEST_F(JointTest, OldCharacterAndConfigurableLimitPairsGiveOneSpringEach)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    CharacterJoint& character = Add<CharacterJoint>(ball);
    const char* pairs[4] = {"m_LowTwistLimit", "m_HighTwistLimit", "m_Swing1Limit", "m_Swing2Limit"};
    // Each row is limit, bounciness, spring, damper for the pair of the same index. Spring and
    // damper are chosen separately: twist takes 5 from the low limit and 3 from the high one,
    // swing takes 7 from the first and 9 from the second.
    const float values[4][4] = {{-30, 0.1f, 5, 1}, {60, 0.2f, 2, 3}, {20, 0, 7, 0}, {25, 0.4f, 1, 9}};
    {
        TypeTreeBuilder tree("CharacterJoint");
        // The version is what marks this data as the older layout with springs inside the limits.
        tree.Version(1);
        ByteWriter data;
        for (int i = 0; i < 4; ++i)
        {
            tree.Begin(pairs[i], "SoftJointLimit");
            for (const char* field : {"limit", "bounciness", "spring", "damper"})
                tree.Field(field, "float", 4);
            tree.End();
            for (float v : values[i])
                data.WriteFloat(v);
        }
        ReadStored(character, tree, data);
    }
    EXPECT_EQ(character.GetLowTwistLimit().limit, -30.0f);
    EXPECT_EQ(character.GetHighTwistLimit().bounciness, 0.2f);
    EXPECT_EQ(character.GetHighTwistLimit().contactDistance, 0.0f);
    EXPECT_EQ(character.GetTwistLimitSpring().spring, 5.0f);
    EXPECT_EQ(character.GetTwistLimitSpring().damper, 3.0f);
    EXPECT_EQ(character.GetSwing1Limit().limit, 20.0f);
    EXPECT_EQ(character.GetSwing2Limit().bounciness, 0.4f);
    EXPECT_EQ(character.GetSwingLimitSpring().spring, 7.0f);
    EXPECT_EQ(character.GetSwingLimitSpring().damper, 9.0f);

    ConfigurableJoint& configurable = Add<ConfigurableJoint>(ball);
    {
        TypeTreeBuilder tree("ConfigurableJoint");
        tree.Version(1);
        ByteWriter data;
        // The linear limit has no partner, so its spring of 4 and damper of 6 move to the limit
        // spring unchanged.
        tree.Begin("m_LinearLimit", "SoftJointLimit");
        for (const char* field : {"limit", "bounciness", "spring", "damper"})
            tree.Field(field, "float", 4);
        tree.End();
        for (float v : {2.0f, 0.5f, 4.0f, 6.0f})
            data.WriteFloat(v);
        // A drive of version 1 had no force limit.
        tree.Begin("m_XDrive", "JointDrive").Version(1);
        for (const char* field : {"positionSpring", "positionDamper", "maximumForce"})
            tree.Field(field, "float", 4);
        tree.End();
        for (float v : {10.0f, 1.0f, 5.0f})
            data.WriteFloat(v);
        ReadStored(configurable, tree, data);
    }
    EXPECT_EQ(configurable.GetLinearLimit().limit, 2.0f);
    EXPECT_EQ(configurable.GetLinearLimit().bounciness, 0.5f);
    EXPECT_EQ(configurable.GetLinearLimitSpring().spring, 4.0f);
    EXPECT_EQ(configurable.GetLinearLimitSpring().damper, 6.0f);
    EXPECT_EQ(configurable.GetDrive(0).positionSpring, 10.0f);
    // The stored 5 is dropped in favour of the largest float, so an old drive stays unlimited.
    EXPECT_EQ(configurable.GetDrive(0).maximumForce, 3.4028235e38f);
}

// With every motion free the joint holds nothing; the stored values are
// clamped as the setters say and the kit gets locks where a limit is 0.
TEST_F(JointTest, AConfigurableJointsSettingsReachTheKitClamped)
{
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    ConfigurableJoint& joint = Add<ConfigurableJoint>(ball);
    auto* d6 = static_cast<PxD6Joint*>(joint.GetKitJoint());
    ASSERT_NE(d6, nullptr);
    // The kit numbers its axes X, Y, Z, twist, swing 1, swing 2, so 0 to 5 covers them all.
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(d6->getMotion(PxD6Axis::Enum(axis)), PxD6Motion::eFREE) << axis;
    EXPECT_EQ(d6->getDrive(PxD6Drive::eX).forceLimit, PX_MAX_F32);

    SoftJointLimit limit;
    // 0 is kept as it is, since it later means locked. Other values are raised to at least 0.001
    // for the linear limit and 3 degrees for the swing, negatives included; only the swing has a
    // ceiling, so 200 stays 200 for one and becomes 177 for the other.
    const struct
    {
        float given;
        float linear;
        float swing;
    } cases[] = {{0, 0, 0}, {0.0005f, 0.001f, 3}, {1, 1, 3}, {200, 200, 177}, {-5, 0.001f, 3}};
    for (const auto& c : cases)
    {
        limit.limit = c.given;
        joint.SetLinearLimit(limit);
        joint.SetAngularYLimit(limit);
        EXPECT_EQ(joint.GetLinearLimit().limit, c.linear) << c.given;
        EXPECT_EQ(joint.GetAngularYLimit().limit, c.swing) << c.given;
    }
    limit.limit = 250;
    joint.SetHighAngularXLimit(limit);
    EXPECT_EQ(joint.GetHighAngularXLimit().limit, 177.0f);
    limit.limit = -30;
    joint.SetHighAngularXLimit(limit);
    EXPECT_EQ(joint.GetHighAngularXLimit().limit, 0.0f); // not below the low limit

    // Limited motions with limits of 0 are locked; equal twist ends lock the twist.
    limit.limit = 0;
    // The last row above left 0.001 and 3 behind, so both limits go back to 0 before the motions
    // are set to limited.
    joint.SetLinearLimit(limit);
    joint.SetAngularYLimit(limit);
    for (int which = 0; which < 6; ++which)
        joint.SetMotion(which, ConfigurableJoint::kLimited);
    for (PxD6Axis::Enum axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ, PxD6Axis::eSWING1, PxD6Axis::eTWIST})
        EXPECT_EQ(d6->getMotion(axis), PxD6Motion::eLOCKED) << axis;
    EXPECT_EQ(d6->getMotion(PxD6Axis::eSWING2), PxD6Motion::eLOCKED); // Z limit is 0 too
    // The kit's limit cone needs angles above 0, so a swing limit of 0 is sent as 90 degrees, and
    // the locked motion does the holding.
    EXPECT_NEAR(d6->getSwingLimit().yAngle, 1.5707964f, 1e-6f);
    limit.limit = 0.5f;
    joint.SetLinearLimit(limit);
    // The motion setting was not touched again: changing the limit from 0 to 0.5 is enough to turn
    // the lock into a limit.
    EXPECT_EQ(d6->getMotion(PxD6Axis::eX), PxD6Motion::eLIMITED);
    EXPECT_EQ(d6->getLinearLimit().value, 0.5f);

    // A NaN target rotation becomes the identity; NaN positions change nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    joint.SetTargetRotation(Quaternionf(nan, 0, 0, 1));
    EXPECT_EQ(joint.GetTargetRotation().w, 1.0f);
    EXPECT_EQ(d6->getDrivePosition().q.w, 1.0f);
    joint.SetTargetPosition(Vector3f(1, 2, 3));
    // The whole vector is refused, not just its NaN part, so y stays 2 on the kit too.
    joint.SetTargetPosition(Vector3f(nan, 0, 0));
    EXPECT_EQ(joint.GetTargetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(d6->getDrivePosition().p.y, 2.0f);
    joint.SetTargetVelocity(Vector3f(0, 4, 0));
    PxVec3 linear, angular;
    d6->getDriveVelocity(linear, angular);
    EXPECT_EQ(linear.y, 4.0f);

    // Switching to the slerp drive leaves the twist and swing drives as they were.
    JointDrive drive;
    drive.positionSpring = 50;
    // Index 4 reaches the kit's twist drive and index 5 the slerp drive.
    joint.SetDrive(4, drive);
    EXPECT_EQ(d6->getDrive(PxD6Drive::eTWIST).stiffness, 50.0f);
    drive.positionSpring = 70;
    joint.SetDrive(5, drive);
    joint.SetRotationDriveMode(ConfigurableJoint::kDriveSlerp);
    EXPECT_EQ(d6->getDrive(PxD6Drive::eSLERP).stiffness, 70.0f);
    EXPECT_EQ(d6->getDrive(PxD6Drive::eTWIST).stiffness, 50.0f);
    // A negative spring is stored as 0.
    drive.positionSpring = -1;
    joint.SetDrive(0, drive);
    EXPECT_EQ(joint.GetDrive(0).positionSpring, 0.0f);
}

// A body on a joint with its linear Y motion locked does not fall; with it
// free it does.
TEST_F(JointTest, AConfigurableJointWithALockedAxisHoldsItsBody)
{
    for (const int32_t motion : {ConfigurableJoint::kLocked, ConfigurableJoint::kFree})
    {
        GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
        Add<SphereCollider>(ball);
        ConfigurableJoint& joint = Add<ConfigurableJoint>(ball);
        // Motion index 1 is linear Y, the direction of gravity.
        joint.SetMotion(1, motion);
        for (int step = 0; step < 25; ++step)
            m_Manager->FixedUpdate();
        const float y = ball.FindComponent<Transform>()->GetPosition().y;
        if (motion == ConfigurableJoint::kLocked)
            EXPECT_NEAR(y, 0.0f, 0.02f);
        else
            EXPECT_LT(y, -0.5f);
        // The first ball is held at the origin, where the second one starts, so it has to go
        // before the next pass. It is also the last entry of m_Objects, and popping it keeps a
        // pointer to a destroyed object out of the list.
        DestroyTestObject(&ball);
        m_Objects.pop_back();
    }
}

// Swapped, the own body is the kit joint's actor 1, and each pose is on the
// body it was computed for: both frames still meet at the anchor's world point.
TEST_F(JointTest, ASwappedConfigurableJointKeepsEachPoseOnItsBody)
{
    GameObject& own = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(own);
    GameObject& other = Make(Vector3f(3, 0, 0), kOne);
    Add<SphereCollider>(other);
    Add<Rigidbody>(other);
    ConfigurableJoint& joint = Add<ConfigurableJoint>(own);
    joint.SetConnectedBody(other.FindComponent<Rigidbody>());
    // The anchor's world point is x = 1. Seen from the other body at x = 3 that is -2, so the two
    // local poses differ; put on the wrong bodies they would give 4 and -2 instead of 1 twice.
    joint.SetAnchor(Vector3f(1, 0, 0));
    joint.SetSwapBodies(true);
    // Fetched after the swap, which changes the order of the kit joint's actors.
    PxJoint* kit = joint.GetKitJoint();
    ASSERT_NE(kit, nullptr);
    PxRigidActor *actor0 = nullptr, *actor1 = nullptr;
    kit->getActors(actor0, actor1);
    EXPECT_EQ(actor1, own.FindComponent<Rigidbody>()->GetActor());
    EXPECT_EQ(actor0, other.FindComponent<Rigidbody>()->GetActor());
    // Actor pose times local pose gives the joint frame in the world, for the actor at the same
    // index.
    auto worldPoint = [&](int index)
    {
        PxRigidActor* actor = index == 0 ? actor0 : actor1;
        return (actor->getGlobalPose() * kit->getLocalPose(PxJointActorIndex::Enum(index))).p;
    };
    for (int index = 0; index < 2; ++index)
        EXPECT_NEAR(worldPoint(index).x, 1.0f, 1e-5f) << index;
    // A setter that computes the frames again keeps them on their bodies.
    joint.SetAnchor(Vector3f(2, 0, 0));
    for (int index = 0; index < 2; ++index)
        EXPECT_NEAR(worldPoint(index).x, 2.0f, 1e-5f) << index;
    // A setting that has nothing to do with the frames must leave both where they are.
    joint.SetTargetAngularVelocity(Vector3f(0, 1, 0));
    for (int index = 0; index < 2; ++index)
        EXPECT_NEAR(worldPoint(index).x, 2.0f, 1e-5f) << index;
}
} // namespace
