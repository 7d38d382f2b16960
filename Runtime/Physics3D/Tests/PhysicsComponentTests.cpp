/*
 * Drives physics components in a small scene and checks them from two sides: the value a component
 * reports, and the state of the PhysX actor or shape behind it. Make places a game object, Add
 * puts a component on it, and most setters are expected to reach the PhysX object at once. Forces,
 * falling and queued warnings need m_Manager->FixedUpdate(), while InterpolatePoses rewrites
 * transforms from poses stored by earlier steps. Where input is refused or corrected, a LogCapture
 * opened beforehand counts the messages.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Physics3D/Components/PhysicsModuleInterface.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"

// Rigidbody, the collider base and the primitives in a scene of the test's
// own: shapes, filter words, settings, the fixed step's write-back and
// interpolation.
namespace
{
// Handles "OnCollisionStay" (its mask only), like a script would.
class StayHandler : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(StayHandler, Component)
    StayHandler(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t QueryHandledMessages() const override { return kOnCollisionStay.GetMaskBit(); }
};

// A namespace-scope object, so the registration function is handed over before main starts and
// StayHandler can be added by a test like a built-in component.
const RegisterTestClass s_StayHandler(
    [](TypeRegistry& registry) {
        RegisterObjectClass<StayHandler>(registry, {990321, "StayHandler"});
    });

using PhysicsComponentTest = FallingBodyTest;
// Second argument to Make for plain objects. With it a default box reaches 0.5 from its centre,
// which the expected distances and extents below rely on.
const Vector3f kOne(1, 1, 1);

TEST_F(PhysicsComponentTest, FilterWordsCarryLayerReportsCollisionBitsAndTheCollider)
{
    GameObject& ground = Make(Vector3f(0, -1, 0), Vector3f(10, 1, 10));
    ground.SetLayer(9);
    BoxCollider& box = Add<BoxCollider>(ground);
    Add<StayHandler>(ground);
    // Read after StayHandler was added to an object that already had its shape, so the handler's
    // arrival has to refresh the words. PxFilterData is returned by value: this is a snapshot, and
    // later checks must ask the shape again.
    const PxFilterData words = box.GetShape()->getSimulationFilterData();
    // The layer sits in the low eight bits and the report bits start above it, so layer 9 gives
    // 138240 + 9 = 138249.
    EXPECT_EQ(words.word0, (540u << 8) | 9u);
    EXPECT_EQ(words.word2, 1u);
    EXPECT_EQ(ReadColliderFromFilterData(words), &box);
    // The simulation and the query record both lead back to the component, so code that holds
    // nothing but filter data can find its collider.
    EXPECT_EQ(ReadColliderFromFilterData(box.GetShape()->getQueryFilterData()), &box);

    // A layer change keeps the report bits and reaches both records.
    ground.SetLayer(4);
    box.OnLayersChanged();
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word0, (540u << 8) | 4u);
    EXPECT_EQ(box.GetShape()->getQueryFilterData().word0, (540u << 8) | 4u);

    // A body's shapes: dynamic, then continuous dynamic and not detecting.
    GameObject& ball = Make(Vector3f(0, 3, 0), kOne);
    // The collider comes first and the body second, so adding the body has to take over a collider
    // that is already there and rewrite its words.
    SphereCollider& sphere = Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &body);
    // The static ground had 1 in word2 and a dynamic body's shape has 2. Continuous mode raises
    // that to 14 (2 + 12), and switching detection off adds 16 to make 30, leaving the earlier
    // bits in place.
    EXPECT_EQ(sphere.GetShape()->getSimulationFilterData().word2, 2u);
    body.SetCollisionDetectionMode(2);
    EXPECT_EQ(sphere.GetShape()->getSimulationFilterData().word2, 14u);
    // PhysX needs this flag on the actor as well as the request made through filtering; with one
    // of the two missing, no continuous detection takes place.
    EXPECT_NE(body.GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_CCD, 0);
    body.SetDetectCollisions(false);
    EXPECT_EQ(sphere.GetShape()->getSimulationFilterData().word2, 30u);
}

TEST_F(PhysicsComponentTest, ChildCollidersRideTheNearestBodyAndMoveOnWhenItGoes)
{
    GameObject& parent = Make(Vector3f(0, 5, 0), kOne);
    GameObject& child = Make(Vector3f(0, 0, 0), kOne);
    child.FindComponent<Transform>()->SetParent(parent.FindComponent<Transform>());
    // Set after parenting, so the offset from the parent is exactly (1, 0, 0). With the parent at
    // (0, 5, 0) the child's world position is (1, 5, 0), where the static actor must stand at the
    // end.
    child.FindComponent<Transform>()->SetLocalPosition(Vector3f(1, 0, 0));
    Rigidbody& body = Add<Rigidbody>(parent);
    SphereCollider& sphere = Add<SphereCollider>(child);
    ASSERT_NE(sphere.GetShape(), nullptr);
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &body);
    EXPECT_EQ(sphere.GetShape()->getLocalPose().p, PxVec3(1, 0, 0));
    // The parent has no collider of its own, so the single shape on its actor is the child's.
    EXPECT_EQ(body.GetActor()->getNbShapes(), 1u);

    // Released with re-attach and skipping itself: the collider turns static.
    body.ReleaseActor(true, &body);
    // The Rigidbody component is still on the parent, so a plain search upwards would pick it
    // again; skipping it is what makes the attached body null here.
    ASSERT_NE(sphere.GetShape(), nullptr);
    EXPECT_EQ(sphere.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(sphere.GetShape()->getActor()->getGlobalPose().p, PxVec3(1, 5, 0));
}

TEST_F(PhysicsComponentTest, BodiesAreWrittenBackByDepthSoChildrenFollowTheirParents)
{
    GameObject& parent = Make(Vector3f(0, 5, 0), kOne);
    Add<SphereCollider>(parent);
    Rigidbody& outer = Add<Rigidbody>(parent);
    GameObject& child = Make(Vector3f(3, 5, 0), kOne);
    child.FindComponent<Transform>()->SetParent(parent.FindComponent<Transform>());
    Add<SphereCollider>(child);
    Rigidbody& inner = Add<Rigidbody>(child);
    // The lists are intrusive: the head's next points at the link inside the body. The body at the
    // root is first in list 0, the one nested below it first in list 1.
    EXPECT_EQ(m_Manager->GetDepthList(0).next, &outer.GetDepthLink());
    EXPECT_EQ(m_Manager->GetDepthList(1).next, &inner.GetDepthLink());
    // Order matters because moving a parent transform carries its children. If both fell by 0.1
    // and the child were written first, it would go to 4.9 and then be dragged to 4.8 by the
    // parent's write.
    for (int step = 0; step < 10; ++step)
        m_Manager->FixedUpdate();
    // Both fell alike; the child's world pose is its own body's.
    const Vector3f top = parent.FindComponent<Transform>()->GetPosition();
    const Vector3f below = child.FindComponent<Transform>()->GetPosition();
    EXPECT_LT(top.y, 5.0f);
    EXPECT_NEAR(below.y, FromKit(inner.GetActor()->getGlobalPose().p).y, 1e-4f);
    EXPECT_NEAR(below.x, 3.0f, 1e-4f);

    LogCapture log;
    RigidbodyDepthLink deep;
    // A depth of 70 is reported but not refused: the link ends up in list 63, so such a body still
    // takes part in the write-back.
    m_Manager->SetRigidbodyDepth(70, deep);
    EXPECT_EQ(log.Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 1u);
    EXPECT_EQ(m_Manager->GetDepthList(63).next, &deep);
    // The link is a local variable. Taking it out here means list 63 keeps no pointer to it after
    // the test returns.
    deep.RemoveFromList();
}

TEST_F(PhysicsComponentTest, RigidbodySettingsAreCheckedAndKeptByTheKit)
{
    GameObject& ball = Make(Vector3f(0, 10, 0), kOne);
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    // Masses are clamped to the range 1e-7 to 1e9, and the component and the actor must agree on
    // the result. Zero may not get through, since PhysX reads a mass of 0 as infinite.
    const struct
    {
        float given, stored;
    } masses[] = {{0.0f, 1e-7f}, {1e12f, 1e9f}, {2.0f, 2.0f}};
    for (const auto& m : masses)
    {
        body.SetMass(m.given);
        EXPECT_EQ(body.GetMass(), m.stored) << m.given;
        EXPECT_FLOAT_EQ(body.GetActor()->getMass(), m.stored) << m.given;
    }

    LogCapture log;
    // A length of 1.02 is refused with a message and the old rotation stays. The count runs on for
    // the whole test, so its staying at 1 below shows that lengths 1.005, 1.009 and 0.991 were
    // accepted silently.
    body.SetRotation(Quaternionf(0, 0, 0, 1.02f));
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    EXPECT_EQ(body.GetActor()->getGlobalPose().q.w, 1.0f);
    body.MoveRotation(Quaternionf(0, 0, 0, 1.005f));
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    // Accepted lengths near 1 are applied normalised, by both setters.
    body.SetRotation(Quaternionf(0, 0.6f * 1.009f, 0, 0.8f * 1.009f));
    EXPECT_NEAR(body.GetActor()->getGlobalPose().q.y, 0.6f, 1e-5f);
    EXPECT_NEAR(body.GetActor()->getGlobalPose().q.w, 0.8f, 1e-5f);
    body.MoveRotation(Quaternionf(0.8f * 0.991f, 0, 0, 0.6f * 0.991f));
    EXPECT_NEAR(body.GetActor()->getGlobalPose().q.x, 0.8f, 1e-5f);
    EXPECT_NEAR(body.GetActor()->getGlobalPose().q.w, 0.6f, 1e-5f);
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    body.SetRotation(Quaternionf::Identity());

    body.SetConstraints(Rigidbody::kFreezePositionY);
    body.SetVelocity(Vector3f(1, 2, 3));
    // The frozen axis is dropped without a step in between: (1, 2, 3) reads back as (1, 0, 3).
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 0, 3));

    // Zero vectors leave a sleeping body asleep; a kinematic body takes nothing.
    body.Sleep();
    body.AddForce(Vector3f(0, 0, 0));
    EXPECT_TRUE(body.IsSleeping());
    body.SetIsKinematic(true);
    body.AddForce(Vector3f(0, 0, 5), 1);
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
    body.SetIsKinematic(false);
    // The body was put to sleep above; after going kinematic and back it has to be awake.
    EXPECT_FALSE(body.IsSleeping());

    // An acceleration ignores the mass: 5 x 0.02 s of 10 per second squared.
    body.SetConstraints(0);
    body.SetVelocity(Vector3f(0, 0, 0));
    body.SetUseGravity(false);
    // The mass is still 2 from the loop above, so a force divided by mass would give 0.1 instead
    // of 0.2. Constraints, velocity and gravity were cleared first to leave this as the sole
    // influence, and the step is needed before the velocity shows it.
    body.AddForce(Vector3f(10, 0, 0), 5);
    m_Manager->FixedUpdate();
    EXPECT_NEAR(body.GetVelocity().x, 0.2f, 1e-4f);
}

TEST_F(PhysicsComponentTest, AnimatorRootMotionMovesKinematicBodiesAndSteersDynamicOnes)
{
    // sqrt(0.5) is the sine and cosine of 45 degrees, so (0, h, 0, h) is a quarter turn about the
    // y axis.
    const float h = std::sqrt(0.5f);
    GameObject& ball = Make(Vector3f(0, 10, 0), kOne);
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetUseGravity(false);
    // The payload carries the address of the caller's record, so the receiver can set didApply in
    // it and the test can read that afterwards.
    const auto send = [&](RootMotionData& motion)
    { ball.SendMessage(kOnAnimatorMoveBuiltin, MessagePayload::WithObject<RootMotionData>(&motion)); };

    // Kinematic: moved by the delta and turned; an applied motion is left.
    body.SetIsKinematic(true);
    RootMotionData motion;
    motion.deltaPosition = Vector3f(1, 0, 0);
    motion.targetRotation = Quaternionf(0, h, 0, h);
    send(motion);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(body.GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(body.GetRotation().y, h, 1e-5f);
    // didApply is now true, so the same record must not move the body again: x stays at 1 and does
    // not become 2.
    send(motion);
    EXPECT_NEAR(body.GetPosition().x, 1.0f, 1e-5f);

    // Dynamic, standing still in the motion: no horizontal speed, half the
    // current fall by the gravity weight.
    body.SetIsKinematic(false);
    body.SetVelocity(Vector3f(2, -3, 0));
    // A fresh record is needed, because the first one is already marked as applied and would be
    // ignored. Its deltaPosition is left at the default, so the old x speed of 2 must go, while -3
    // x 0.5 gives the -1.5 expected for y.
    RootMotionData still;
    still.targetRotation = Quaternionf(0, h, 0, h);
    still.gravityWeight = 0.5f;
    send(still);
    EXPECT_TRUE(still.didApply);
    const Vector3f velocity = body.GetVelocity();
    EXPECT_NEAR(velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(velocity.y, -1.5f, 1e-5f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-5f);
}

TEST_F(PhysicsComponentTest, ExplosionsPushAwayFromTheCentreOrUp)
{
    GameObject& ball = Make(Vector3f(2, 0, 0), kOne);
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetUseGravity(false);
    // Radius 0: the full force along the line from the centre.
    body.AddExplosionForce(10, Vector3f(0, 0, 0), 0, 0, 2);
    m_Manager->FixedUpdate();
    // The ball is at x = 2 and the centre at the origin, so the push points along +x. It passes
    // through the middle of the sphere and therefore adds no spin.
    EXPECT_NEAR(body.GetVelocity().x, 10.0f, 1e-3f);
    EXPECT_NEAR(body.GetAngularVelocity().y, 0.0f, 1e-5f);
    // Bounds and centre both at the explosion: straight up.
    body.SetVelocity(Vector3f(0, 0, 0));
    // The centre is read from the actor because the first push has already moved the ball away
    // from x = 2. With both points equal there is no direction to normalise, which is why a
    // fallback direction is needed.
    body.AddExplosionForce(4, FromKit(body.GetActor()->getGlobalPose().p), 0, 0, 2);
    m_Manager->FixedUpdate();
    EXPECT_NEAR(body.GetVelocity().y, 4.0f, 1e-3f);
    EXPECT_NEAR(body.GetVelocity().x, 0.0f, 1e-3f);
}

TEST_F(PhysicsComponentTest, InterpolationStartsAfterTheNextStepAndBlendsFromTheStoredPose)
{
    GameObject& ball = Make(Vector3f(0, 10, 0), kOne);
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetInterpolation(Rigidbody::kInterpolate);
    ASSERT_NE(body.GetInterpolationRecord(), nullptr);
    // No step has stored a pose yet. While skip is set, InterpolatePoses must leave the transform
    // where it is.
    EXPECT_TRUE(body.GetInterpolationRecord()->skip);
    Transform& transform = *ball.FindComponent<Transform>();
    m_Manager->InterpolatePoses();
    EXPECT_EQ(transform.GetPosition(), Vector3f(0, 10, 0));
    m_Manager->FixedUpdate();
    m_Manager->FixedUpdate();
    const Vector3f stored = body.GetInterpolationRecord()->previousPosition;
    EXPECT_FALSE(body.GetInterpolationRecord()->skip);
    // FixedUpdate has written the newest pose to the transform, while the record holds the one
    // from before that step. The ball is falling, so the stored pose is the higher one.
    EXPECT_GT(stored.y, transform.GetPosition().y);
    // No frame time has passed since the step: the pose before the step.
    m_Manager->InterpolatePoses();
    EXPECT_EQ(transform.GetPosition(), stored);
    body.SetInterpolation(Rigidbody::kInterpolateNone);
    EXPECT_EQ(body.GetInterpolationRecord(), nullptr);
}

TEST_F(PhysicsComponentTest, EnablingTriggersAndOffsetsWaitForTheShape)
{
    GameObject& zone = Make(Vector3f(0, 0, 0), kOne);
    BoxCollider& box = Add<BoxCollider>(zone);
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    // With no shape the two setters behave differently: the trigger flag is remembered and appears
    // on the shape built by SetEnabled(true), whereas the contact offset does not read back as
    // 0.5.
    box.SetIsTrigger(true);
    box.SetContactOffset(0.5f);
    EXPECT_NE(box.GetContactOffset(), 0.5f);
    box.SetEnabled(true);
    ASSERT_NE(box.GetShape(), nullptr);
    // PhysX does not allow a shape to be trigger and simulation shape at once, so one flag has to
    // replace the other. The mask keeps unrelated flags, such as the scene query one, out of the
    // comparison.
    EXPECT_EQ(box.GetShape()->getFlags() & (PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSIMULATION_SHAPE),
              PxShapeFlag::eTRIGGER_SHAPE);

    LogCapture log;
    // PhysX requires a positive contact offset, so 0 is stopped with a message; 0.25 then goes
    // straight to the live shape.
    box.SetContactOffset(0.0f);
    EXPECT_EQ(log.Count("Contact offset must be greater than zero"), 1u);
    box.SetContactOffset(0.25f);
    EXPECT_EQ(box.GetShape()->getContactOffset(), 0.25f);
    // Deactivating the game object removes the shape just as disabling the collider does.
    zone.SetActive(false);
    EXPECT_EQ(box.GetShape(), nullptr);
}

TEST_F(PhysicsComponentTest, ANegativeBoxSizeWarnsOnceAtTheNextStep)
{
    GameObject& crate = Make(Vector3f(0, 0, 0), kOne);
    BoxCollider& box = Add<BoxCollider>(crate);
    const char* const text = "BoxColliders does not support negative scale or size.";
    LogCapture log;
    box.SetSize(Vector3f(-2, 1, 1));
    // SetSize just queues the collider; the message waits for the next fixed step, so several
    // changes before it need no more than one warning.
    EXPECT_TRUE(box.GetNegativeSizeRecord().IsInList());
    EXPECT_EQ(log.Count(text), 0u);
    PxBoxGeometry geometry;
    ASSERT_TRUE(box.GetShape()->getBoxGeometry(geometry));
    // The shape is built from the absolute size, since PhysX needs positive half extents: |-2| / 2
    // = 1 and 1 / 2 = 0.5.
    EXPECT_EQ(geometry.halfExtents, PxVec3(1, 0.5f, 0.5f));
    m_Manager->FixedUpdate();
    // A second negative size on the same collider, followed by another step, must not add a second
    // message.
    box.SetSize(Vector3f(-2, 2, 1));
    m_Manager->FixedUpdate();
    size_t warnings = 0;
    for (const std::string& message : log.Messages())
        warnings += message.find(text) != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1u);
    // Without a shape nothing stays queued.
    box.SetSize(Vector3f(-2, 1, 1));
    // Cleanup has to leave the record out of the list, or the next step would come upon a collider
    // that has no shape.
    box.Cleanup();
    EXPECT_FALSE(box.GetNegativeSizeRecord().IsInList());
}

TEST_F(PhysicsComponentTest, CapsuleBoundsMeasureAlongTheAxisTheSizesUse)
{
    GameObject& pill = Make(Vector3f(0, 0, 0), kOne);
    CapsuleCollider& capsule = Add<CapsuleCollider>(pill);
    capsule.SetHeight(4.0f);
    // Height 4 gives a half length of 2 along the chosen axis and the radius 0.5 across it.
    // Direction 7 is not an axis number and ends up as x, in the component's bounds and in the
    // shape alike.
    const struct
    {
        int32_t direction;
        Vector3f extents;
    } cases[] = {{1, Vector3f(0.5f, 2, 0.5f)}, {2, Vector3f(0.5f, 0.5f, 2)}, {7, Vector3f(2, 0.5f, 0.5f)}};
    for (const auto& c : cases)
    {
        capsule.SetDirection(c.direction);
        EXPECT_EQ(capsule.GetBounds().m_Extent, c.extents) << c.direction;
        // A PhysX capsule lies along its local x axis, so the other directions depend on a rotated
        // shape pose. Comparing with the shape's own bounds catches a rotation that disagrees with
        // GetBounds.
        const AABB kit = Collider::GetShapeWorldBounds(*capsule.GetShape());
        EXPECT_NEAR(kit.m_Extent.x, c.extents.x, 1e-5f) << c.direction;
        EXPECT_NEAR(kit.m_Extent.y, c.extents.y, 1e-5f) << c.direction;
    }
}

TEST_F(PhysicsComponentTest, ValuesTheKitRefusesAreReportedOncePerObject)
{
    GameObject& first = Make(Vector3f(0, 0, 0), kOne);
    SphereCollider& a = Add<SphereCollider>(first);
    GameObject& second = Make(Vector3f(5, 0, 0), kOne);
    SphereCollider& b = Add<SphereCollider>(second);
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three refused calls on two colliders give two messages, as the second NaN on the same
    // collider stays silent.
    a.SetRadius(nan);
    a.SetRadius(nan);
    b.SetRadius(nan);
    // The component keeps the NaN it was given while the shape stays at its last valid radius,
    // 0.5. NaN never equals itself, hence isnan.
    EXPECT_TRUE(std::isnan(a.GetRadius()));
    EXPECT_EQ(log.Messages().size(), 2u);
    PxSphereGeometry geometry;
    ASSERT_TRUE(a.GetShape()->getSphereGeometry(geometry));
    EXPECT_EQ(geometry.radius, 0.5f);
}

TEST_F(PhysicsComponentTest, RaysAndBoundsOfOneCollider)
{
    GameObject& crate = Make(Vector3f(0, 0, 5), kOne);
    BoxCollider& box = Add<BoxCollider>(crate);
    RaycastHit hit;
    EXPECT_TRUE(box.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), std::numeric_limits<float>::infinity(), hit));
    // The box is centred at z = 5 and its near face is at 5 - 0.5 = 4.5. An infinite ray length is
    // accepted.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_EQ(hit.colliderInstanceID, box.GetInstanceID());
    // This ray starts at the centre of the box, and a start inside the collider counts as a miss.
    EXPECT_FALSE(box.Raycast(Vector3f(0, 0, 5), Vector3f(0, 0, 1), 10.0f, hit));
    float squared = 0;
    // The point is clamped to the box: x goes from 3 to 0.5, a distance of 2.5, so the squared
    // distance is 6.25.
    EXPECT_EQ(box.ClosestPointOnBounds(Vector3f(3, 0, 5), &squared), Vector3f(0.5f, 0, 5));
    EXPECT_FLOAT_EQ(squared, 6.25f);
    box.SetEnabled(false);
    // Without a shape there are no bounds to clamp to, and the answer is the object's position.
    // The squared distance is an optional output.
    EXPECT_EQ(box.ClosestPointOnBounds(Vector3f(3, 0, 5)), Vector3f(0, 0, 5));
}

TEST_F(PhysicsComponentTest, DestroyingAColliderLeavesTheIgnoreSetsOfOthers)
{
    GameObject& one = Make(Vector3f(0, 0, 0), kOne);
    BoxCollider& a = Add<BoxCollider>(one);
    GameObject& two = Make(Vector3f(3, 0, 0), kOne);
    BoxCollider& b = Add<BoxCollider>(two);
    GameObject& three = Make(Vector3f(6, 0, 0), kOne);
    SphereCollider& c = Add<SphereCollider>(three);
    // Ignoring is recorded on both sides, so b and c hold a reference to a. Destroying a must
    // remove it from both sets, or they would keep a pointer to a dead collider.
    m_Manager->IgnoreCollision(a, b, true);
    m_Manager->IgnoreCollision(a, c, true);
    EXPECT_TRUE(b.IsIgnoringCollisionWith(&a));
    EXPECT_TRUE(c.IsIgnoringCollisionWith(&a));
    // The collider was added last, so it has the last index. It is detached before being destroyed
    // so that the game object does not keep a pointer to it.
    one.DetachComponentAt(one.GetComponentCount() - 1);
    DestroyObjectInstance(&a);
    EXPECT_EQ(b.GetIgnoredColliderCount(), 0u);
    EXPECT_EQ(c.GetIgnoredColliderCount(), 0u);
}

TEST_F(PhysicsComponentTest, AColliderAskedForItsMaterialTwiceGetsOneCopy)
{
    GameObject& crate = Make(Vector3f(0, 0, 0), kOne);
    BoxCollider& box = Add<BoxCollider>(crate);
    // The first request makes the copy and assigns it to the collider, so the second call, the
    // shared material and the shape must all lead to that same object.
    PhysicMaterial* copy = box.GetMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Default (Instance)");
    EXPECT_EQ(box.GetMaterial(), copy);
    EXPECT_EQ(box.GetSharedMaterial(), copy);
    PxMaterial* onShape = nullptr;
    ASSERT_EQ(box.GetShape()->getMaterials(&onShape, 1), 1u);
    EXPECT_EQ(onShape, copy->GetKitMaterial());
    // The collider lets go of the copy before the copy is destroyed; in the other order it would
    // still refer to a dead material.
    box.SetMaterial(nullptr);
    DestroyObjectInstance(copy);
}
} // namespace

namespace
{
TEST_F(PhysicsComponentTest, OldBodiesFreezeRotationAsConstraintsAndOthersAskTheirVelocity)
{
    GameObject& ball = Make(Vector3f(0, 10, 0), Vector3f(1, 1, 1));
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    TypeTreeBuilder tree("Rigidbody");
    // The bytes must match this layout: a four-byte float, a one-byte bool and three bytes of
    // padding for Align, eight in all.
    tree.Version(1).Field("m_Mass", "float", 4).Field("m_FreezeRotation", "bool", 1).Align();
    ByteWriter data;
    data.WriteFloat(3.0f);
    data.WriteU8(1);
    data.WriteZeros(3);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    body.TransferTypeTreeRead(reader);
    ASSERT_FALSE(reader.IsCorrupt());
    // The stored bool has no field of its own any more: true has to arrive as the freeze-rotation
    // constraint, through which GetFreezeRotation then answers.
    EXPECT_EQ(body.GetConstraints(), Rigidbody::kFreezeRotation);
    EXPECT_TRUE(body.GetFreezeRotation());
    EXPECT_EQ(body.GetMass(), 3.0f);

    // The physics interface answers a body's velocity, and zero for others.
    body.SetVelocity(Vector3f(1, 2, 3));
    PhysicsModuleInterface physics;
    EXPECT_EQ(physics.GetRigidbodyVelocity(body), Vector3f(1, 2, 3));
    // The collider sits on the same game object as the moving body and still gets zero, so the
    // answer depends on the component passed in and not on its object.
    EXPECT_EQ(physics.GetRigidbodyVelocity(*ball.FindComponent<SphereCollider>()), Vector3f());
}
} // namespace

namespace
{
TEST_F(PhysicsComponentTest, TheInterfaceFindsTheNearestBodyAboveAndItsKinematicFlag)
{
    GameObject& carrier = Make(Vector3f(0, 10, 0), Vector3f(1, 1, 1));
    Rigidbody& body = Add<Rigidbody>(carrier);
    GameObject& rider = Make(Vector3f(0, 11, 0), Vector3f(1, 1, 1));
    GameObject& loose = Make(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    rider.GetTransform()->SetParent(carrier.GetTransform(), true);
    PhysicsModuleInterface physics;
    // Starts as true so that the false expected below proves the call wrote to it.
    bool kinematic = true;
    EXPECT_EQ(physics.FindRigidbodyInParents(rider, kinematic), &body);
    EXPECT_FALSE(kinematic);
    body.SetIsKinematic(true);
    // The search begins at the object itself: the carrier finds its own body, just as the rider
    // found it one level up.
    EXPECT_EQ(physics.FindRigidbodyInParents(carrier, kinematic), &body);
    EXPECT_TRUE(kinematic);
    EXPECT_EQ(physics.FindRigidbodyInParents(loose, kinematic), nullptr);
    // The flag was true from the previous call, so a search that finds nothing must also reset it.
    EXPECT_FALSE(kinematic);
    rider.GetTransform()->SetParent(nullptr, true);
}
} // namespace
