/*
 * Drives a character controller with scripted moves and compares its position, its returned
 * collision flags and its log messages with worked values. The fixture lays a floor at y = 0, puts
 * boxes on it and settles a character on the floor before a test walks it. In the flags, 1 means a
 * touch at the sides and 4 a touch below, the kit's own bits. A counting component plays the
 * script in the message tests, and a clock stepped by hand replaces the real one where a speed has
 * to become a distance.
 */
#include <gtest/gtest.h>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"

// Character controllers in a scene of the test's own: walking into steps and
// walls, grounding, the setters' clamps and the hit messages.
namespace
{
// Counts "OnControllerColliderHit" messages, like a script would; with
// disableOnHit set it switches the character's controller off at the first.
class HitCounter : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(HitCounter, Component)
    HitCounter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t QueryHandledMessages() const override { return kOnControllerColliderHit.GetMaskBit(); }

    static void InitializeClass()
    {
        GetMessageDispatchTable().SetMessageHandler(
            TypeOf<HitCounter>(), kOnControllerColliderHit,
            [](Object* receiver, int, MessagePayload&)
            {
                HitCounter* counter = static_cast<HitCounter*>(receiver);
                ++counter->received;
                // Runs inside the controller's own Move, so switching it off here takes the
                // controller away while that Move is still delivering hits. The lookup is not
                // checked: the counter must sit on an object with a CharacterController whenever
                // the flag is set.
                if (counter->disableOnHit)
                    counter->GetGameObject()->FindComponent<CharacterController>()->SetEnabled(false);
            },
            TypeOf<MonoObjectValueType>());
    }
    int received = 0;
    bool disableOnHit = false;
};

const RegisterTestClass s_HitCounter(
    [](TypeRegistry& registry)
    {
        ObjectClassInfo info{990385, "HitCounter"};
        info.initCallback = &HitCounter::InitializeClass;
        RegisterObjectClass<HitCounter>(registry, info);
    });

class CharacterControllerTest : public FallingBodyTest
{
protected:
    // A floor whose top is at y = 0.
    void Floor() { Add<BoxCollider>(Make(Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40))); }
    // A box standing on the floor in front of the character (x from 1 to 2).
    void Step(float height) { Add<BoxCollider>(Make(Vector3f(1.5f, height * 0.5f, 0), Vector3f(1, height, 4))); }
    // A standing character whose capsule bottom is just above the floor at x.
    CharacterController& Character(float x = 0.0f)
    {
        // Height 2 puts the capsule's bottom at 1.2 - 1.0 = 0.2, so the push of 0.5 below is cut
        // short by the floor and must answer with bit 4. Tests thus start from a grounded
        // character.
        CharacterController& controller = Add<CharacterController>(Make(Vector3f(x, 1.2f, 0), Vector3f(1, 1, 1)));
        EXPECT_NE(controller.GetController(), nullptr);
        EXPECT_EQ(controller.Move(Vector3f(0, -0.5f, 0)) & 4u, 4u);
        return controller;
    }
    static Vector3f PositionOf(const Component& component) { return component.GetTransform()->GetPosition(); }
    // The capsule's lowest point.
    static float Bottom(const CharacterController& c) { return PositionOf(c).y - c.GetHeight() * 0.5f; }
    uint32_t Walk(CharacterController& c, int steps)
    {
        // Keeps the last step's flags, not a union, so the result tells what the character touches
        // at the end of the walk. The small downward part presses it to the floor; 20 steps ask
        // for 2.0 along x.
        uint32_t flags = 0;
        for (int i = 0; i < steps; ++i)
            flags = c.Move(Vector3f(0.1f, -0.05f, 0));
        return flags;
    }
};

TEST_F(CharacterControllerTest, StandsOnTheFloorAndAnswersGroundedWhenPushedDown)
{
    Floor();
    CharacterController& c = Character();
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_NEAR(Bottom(c), c.GetSkinWidth(), 0.01f);
    EXPECT_EQ(c.Move(Vector3f(0, -0.1f, 0)), 4u);
    EXPECT_NEAR(Bottom(c), c.GetSkinWidth(), 0.01f);
    // Added without a renderer: radius 0.5, height 2; the bounds cover the capsule.
    EXPECT_EQ(c.GetRadius(), 0.5f);
    const AABB bounds = c.GetBounds();
    EXPECT_NEAR(bounds.m_Extent.y, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Extent.x, c.GetRadius(), 1e-4f);
    // The actor belongs to the kit: no rigidbody answers for it.
    EXPECT_EQ(c.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(c.GetShape()->userData, &c);
}

TEST_F(CharacterControllerTest, ClimbsStepsUpToTheStepOffsetAndStopsAtHigherOnes)
{
    const struct
    {
        float height;
        bool climbs;
    } steps[] = {{0.2f, true}, {0.5f, false}};
    for (const auto& step : steps)
    {
        Floor();
        Step(step.height);
        CharacterController& c = Character();
        const uint32_t flags = Walk(c, 20);
        if (step.climbs)
        {
            // The step's face is at x = 1, so a centre past 1.2 stands over the box, and the
            // bottom rests a skin above its top: 0.2 plus the skin width.
            EXPECT_GT(PositionOf(c).x, 1.2f) << step.height;
            EXPECT_NEAR(Bottom(c), step.height + c.GetSkinWidth(), 0.02f) << step.height;
            EXPECT_EQ(flags & 4u, 4u);
        }
        else
        {
            // Against the step's face, at most a skin away.
            EXPECT_LE(PositionOf(c).x, 1.0f - c.GetRadius() + 1e-3f) << step.height;
            EXPECT_GE(PositionOf(c).x, 1.0f - c.GetRadius() - c.GetSkinWidth() - 0.02f) << step.height;
            EXPECT_NEAR(Bottom(c), c.GetSkinWidth(), 0.02f) << step.height;
            EXPECT_EQ(flags & 1u, 1u);
        }
        // Empties the scene for the next height, newest object first. The list has to be cleared
        // as well, since its pointers are dead after the loop.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyTestObject(*it);
        m_Objects.clear();
    }
}

TEST_F(CharacterControllerTest, SlidesAlongAWallItWalksIntoAtAnAngle)
{
    Floor();
    Step(3.0f);
    CharacterController& c = Character();
    // Asks for 2.0 along x and 2.0 along z in total; the wall takes most of the first and leaves
    // nearly all of the second.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(c.Move(Vector3f(0.1f, -0.05f, 0.1f)) & 4u, 4u);
    const Vector3f p = PositionOf(c);
    EXPECT_LT(p.x, 1.0f - c.GetRadius());
    // The part of the motion along the wall is kept.
    EXPECT_GT(p.z, 1.8f);
    EXPECT_EQ(c.GetCollisionFlags() & 1u, 1u);
}

TEST_F(CharacterControllerTest, SettersClampAndLogAsTheyShould)
{
    Floor();
    CharacterController& c = Character();
    LogCapture log;
    // The character is 2 high, so 3 is cut to 2, and the controller gets the clamped value too; -1
    // becomes 0.
    c.SetStepOffset(3.0f);
    EXPECT_EQ(log.Count("Step offset can't be greater than the height of the character controller"), 1u);
    EXPECT_EQ(c.GetStepOffset(), 2.0f);
    EXPECT_EQ(c.GetController()->getStepOffset(), 2.0f);
    c.SetStepOffset(-1.0f);
    EXPECT_EQ(log.Count("Step offset can't be negative"), 1u);
    EXPECT_EQ(c.GetStepOffset(), 0.0f);
    c.SetMinMoveDistance(-1.0f);
    EXPECT_EQ(c.GetMinMoveDistance(), 0.0f);
    c.SetSkinWidth(-1.0f);
    EXPECT_EQ(c.GetSkinWidth(), 0.0f);
    c.SetSkinWidth(0.08f);
    c.SetIsTrigger(true);
    EXPECT_EQ(log.Count("A Character Controller cannot be a trigger."), 1u);
    EXPECT_FALSE(c.GetIsTrigger());

    // Radius and height resize in place; the slope limit makes a new controller.
    PxController* before = c.GetController();
    c.SetRadius(0.5f);
    c.SetHeight(3.0f);
    EXPECT_EQ(c.GetController(), before);
    EXPECT_FLOAT_EQ(static_cast<PxCapsuleController*>(before)->getRadius(), 0.5f);
    // The kit measures a capsule between the centres of its caps: 3.0 less two radii of 0.5 is
    // 2.0.
    EXPECT_FLOAT_EQ(static_cast<PxCapsuleController*>(before)->getHeight(), 2.0f);
    c.SetSlopeLimit(30.0f);
    ASSERT_NE(c.GetController(), nullptr);
    EXPECT_NEAR(c.GetController()->getSlopeLimit(), std::cos(30.0f * float(M_PI) / 180.0f), 1e-6f);

    // A step offset above the scaled capsule refuses the creation.
    c.SetStepOffset(2.9f);
    // 2.9 passes the setter because the height is 3. Halving the y scale makes the height 1.5, and
    // 1.5 + 0.5 * 2 = 2.5 is less than 2.9; the new slope limit then asks for a controller and is
    // refused.
    c.GetTransform()->SetLocalScale(Vector3f(1, 0.5f, 1));
    c.SetSlopeLimit(45.0f);
    EXPECT_EQ(c.GetController(), nullptr);
    EXPECT_EQ(log.Count("Step Offset must be less or equal to 1.5 + 0.5 * 2"), 1u);
    EXPECT_EQ(c.Move(Vector3f(1, 0, 0)), 0u);

    // A size that takes the step makes the refused controller, which walks.
    c.GetTransform()->SetLocalScale(Vector3f(1, 1, 1));
    // Restoring the scale does not retry by itself. SetHeight does, even with the height unchanged
    // at 3: the limit is now 3 + 1 = 4, so 2.9 fits.
    EXPECT_EQ(c.GetController(), nullptr);
    c.SetHeight(3.0f);
    ASSERT_NE(c.GetController(), nullptr);
    const float x = PositionOf(c).x;
    c.Move(Vector3f(1, 0, 0));
    EXPECT_NEAR(PositionOf(c).x, x + 1.0f, 1e-4f);
    EXPECT_EQ(log.Count("Step Offset must be less or equal to 1.5 + 0.5 * 2"), 1u);
}

TEST_F(CharacterControllerTest, TellsItsScriptsWhatItTouchedAndIgnoresItsChildren)
{
    Floor();
    CharacterController& c = Character();
    // A collider below the character's own transform never stops it.
    GameObject& child = Make(Vector3f(0.6f, 1.0f, 0), Vector3f(0.2f, 0.2f, 0.2f));
    child.FindComponent<Transform>()->SetParent(c.GetTransform());
    Add<BoxCollider>(child);
    // The child box begins at x = 0.5, right at the capsule's side, so a controller that saw it
    // could not move the full 0.3.
    c.Move(Vector3f(0.3f, 0, 0));
    EXPECT_NEAR(PositionOf(c).x, 0.3f, 1e-3f);

    HitCounter& counter = Add<HitCounter>(*c.GetGameObject());
    PxController* controller = c.GetController();
    c.Move(Vector3f(0, -0.1f, 0));
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_EQ(counter.received, 1);
    // Moving the transform from outside teleports the controller.
    c.GetTransform()->SetPosition(Vector3f(-3, 1.2f, 0));
    EXPECT_NEAR(controller->getPosition().x, -3.0, 1e-4);
    EXPECT_NEAR(controller->getPosition().y, 1.2, 1e-4);
}

TEST_F(CharacterControllerTest, AHandlerThatSwitchesTheControllerOffEndsTheMove)
{
    Floor();
    Step(3.0f);
    CharacterController& c = Character();
    c.Move(Vector3f(0.3f, 0, 0));
    HitCounter& counter = Add<HitCounter>(*c.GetGameObject());
    counter.disableOnHit = true;
    // The wall and the floor are touched; the first message ends the delivery.
    const uint32_t before = c.GetCollisionFlags();
    EXPECT_EQ(c.Move(Vector3f(1, -0.1f, 0)) & 5u, 5u);
    EXPECT_EQ(counter.received, 1);
    EXPECT_EQ(c.GetController(), nullptr);
    EXPECT_EQ(c.GetShape(), nullptr);
    // The returned flags tell of both touches, yet the stored ones stay as they were before the
    // Move, because the controller went away during delivery.
    EXPECT_EQ(c.GetCollisionFlags(), before);
    EXPECT_EQ(c.Move(Vector3f(1, 0, 0)), 0u);
}

TEST_F(CharacterControllerTest, OverlapRecoveryIsTheManagersSwitch)
{
    Floor();
    CharacterController& a = Character(-2.0f);
    CharacterController& b = Character(2.0f);
    // The switch lives on the manager that both characters share: a's setter turns it off for
    // both, while b still answers with its own setting. The last setter call decides.
    a.SetEnableOverlapRecovery(false);
    EXPECT_FALSE(GetPhysicsControllerManager()->getOverlapRecoveryModule());
    EXPECT_TRUE(b.GetEnableOverlapRecovery());
    b.SetEnableOverlapRecovery(true);
    EXPECT_TRUE(GetPhysicsControllerManager()->getOverlapRecoveryModule());
    // Two characters do not walk through each other.
    for (int i = 0; i < 40; ++i)
        a.Move(Vector3f(0.1f, -0.05f, 0));
    // Unhindered, 40 steps of 0.1 would bring a from -2 to 2, the very place where b stands.
    EXPECT_LT(PositionOf(a).x, 2.0f - 0.6f);
}
// A time manager on a clock of the test's own, stepped 0.02 s a frame.
class SteppedTime
{
public:
    SteppedTime() : m_Previous(GlobalManagerSlots::GetManager(kTimeManagerSlot))
    {
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        // The clock reads m_Now through a pointer, so changing that member is enough to move time
        // on; the second callback does nothing.
        m_Time->SetClock({[](void* self) { return *static_cast<double*>(self); }, [](double, void*) {}, &m_Now});
        GlobalManagerSlots::SetManager(kTimeManagerSlot, m_Time);
        m_Time->ResetTime(true);
    }
    ~SteppedTime()
    {
        // The slot gets the earlier manager back first, so it never points at a destroyed one.
        GlobalManagerSlots::SetManager(kTimeManagerSlot, m_Previous);
        DestroyObjectInstance(m_Time);
    }
    // A copy's manager would still read the clock inside the first object, and both destructors
    // would destroy the same manager.
    SteppedTime(const SteppedTime&) = delete;
    SteppedTime& operator=(const SteppedTime&) = delete;
    void Frame()
    {
        m_Now += 0.02;
        m_Time->Update();
    }
    TimeManager& Time() { return *m_Time; }

private:
    Object* m_Previous;
    TimeManager* m_Time = nullptr;
    double m_Now = 0.0;
};

TEST_F(CharacterControllerTest, SimpleMoveWalksWithTheGroundSpeedAndGravityOnly)
{
    Floor();
    SteppedTime time;
    CharacterController& a = Character(-5.0f);
    CharacterController& b = Character(5.0f);
    for (int i = 0; i < 10; ++i)
    {
        time.Frame();
        EXPECT_TRUE(a.SimpleMove(Vector3f(1, 0, 0)));
        // b asks for an upward speed of 10 as well; it must be ignored, so both characters cover
        // the same ground. Ten frames of 0.02 s at speed 1 make about 0.2, and the check at 0.05
        // leaves wide room.
        EXPECT_TRUE(b.SimpleMove(Vector3f(1, 10, 0)));
    }
    ASSERT_GT(time.Time().GetDeltaTime(), 0.0f);
    const Vector3f pa = PositionOf(a), pb = PositionOf(b);
    EXPECT_GT(pa.x, -5.0f + 0.05f);
    EXPECT_FLOAT_EQ(pb.x - 5.0f, pa.x + 5.0f);
    EXPECT_FLOAT_EQ(pb.y, pa.y);
    // Landing each frame ends the fall.
    EXPECT_EQ(a.GetFallSpeed(), 0.0f);
    EXPECT_GT(a.GetVelocity().x, 0.5f);

    // Root motion: the horizontal delta, gravity by the weight, the rotation.
    RootMotionData motion;
    // The upward 0.5 must be dropped: the character is still grounded afterwards. The quaternion
    // is a quarter turn about y, sin 45 degrees = 0.7071.
    motion.deltaPosition = Vector3f(0.1f, 0.5f, 0);
    motion.targetRotation = Quaternionf(0, 0.70710678f, 0, 0.70710678f);
    motion.gravityWeight = 1.0f;
    const float x = PositionOf(a).x;
    a.GetGameObject()->SendMessage(kOnAnimatorMoveBuiltin, MessagePayload::WithObject<RootMotionData>(&motion));
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(PositionOf(a).x, x + 0.1f, 1e-3f);
    EXPECT_TRUE(a.IsGrounded());
    EXPECT_NEAR(a.GetTransform()->GetRotation().y, 0.70710678f, 1e-5f);
}

TEST_F(CharacterControllerTest, OldDataLimitsTheSlopeTo45Degrees)
{
    Floor();
    CharacterController& c = Character();
    for (int version : {1, 2})
    {
        TypeTreeBuilder tree("CharacterController");
        tree.Version(version)
            .Field("m_Enabled", "bool", 1)
            .Align()
            .Field("m_Height", "float", 4)
            .Field("m_Radius", "float", 4)
            .Field("m_SlopeLimit", "float", 4);
        // Follows the tree field by field: one byte for the bool, three of padding for Align, then
        // three floats, 16 bytes in all.
        ByteWriter data;
        data.WriteU8(1);
        data.WriteZeros(3);
        data.WriteFloat(2.0f);
        data.WriteFloat(0.5f);
        data.WriteFloat(60.0f);
        const TypeTree& stored = tree.Finish();
        BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, data.Size());
        c.TransferTypeTreeRead(reader);
        ASSERT_FALSE(reader.IsCorrupt());
        EXPECT_EQ(c.GetSlopeLimit(), version == 1 ? 45.0f : 60.0f) << version;
    }
}
} // namespace
