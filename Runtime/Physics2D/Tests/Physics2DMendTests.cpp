/*
 * Feeds NaN, infinite and extreme values to 2D bodies, joints, settings and shapes, and checks
 * that the simulation still steps with usable numbers. Each child process ends with code 3 when a
 * value is wrong and with code 0 through the shared finishing helper. That helper copies the
 * captured log to the error stream, where the parent matches it against the expected warnings.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

// Each case runs in a child process: Box2D keeps its assertions, so a value
// that reached one would end the child instead of returning. The child prints
// what was logged and exits normally.
namespace
{
// NaN compares unequal to everything, itself included, so the cases below test for it with
// std::isnan or with negated comparisons.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Physics2DMendTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        // In this style the child starts the test program again and runs only the current test, so
        // the fixture is set up afresh in the child. The style must be chosen before EXPECT_EXIT
        // runs.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Physics2DTest::SetUp();
    }
    // Must be the last call of a case. std::_Exit runs no destructors or exit handlers, so the
    // scene is not torn down, and the stream is flushed by hand first.
    static void Finish(LogCapture& log)
    {
        for (const std::string& message : log.Messages())
            std::fprintf(stderr, "[logged] %s\n", message.c_str());
        std::fflush(stderr);
        std::_Exit(0);
    }
};

TEST_F(Physics2DMendTest, ANonFiniteTransformPoseStartsTheBodyAtTheOrigin)
{
    // The pose has a NaN x and an infinite y. Only x is compared with 0, because gravity can move
    // y during the two steps.
    EXPECT_EXIT(
        {
            LogCapture log;
            GameObject& gameObject = Make("Lost", Vector3f(kNaN, kInfinity, 0.0f));
            Rigidbody2D& body = Add<Rigidbody2D>(gameObject);
            Step(2);
            if (body.GetBody() == nullptr || std::isnan(body.GetPosition().x) || body.GetPosition().x != 0.0f)
                std::_Exit(3);
            Finish(log);
        },
        ::testing::ExitedWithCode(0), "");
}

// A refused vector is refused as a whole: the velocity stays (1, 2) although only x was NaN. Joint
// limits differ from the other values, since infinity is accepted as a break torque while NaN is
// refused as a break force. The step at the end shows that nothing harmful was stored on the way.
TEST_F(Physics2DMendTest, SettersKeepTheirValueForNonFiniteInput)
{
    // The pattern expects the warnings in the order of the calls, with any text between them.
    // Reordering the setters means reordering the pattern.
    EXPECT_EXIT(
        {
            LogCapture log;
            Rigidbody2D& body = MakeBody("Body");
            body.SetVelocity(Vector2f(1.0f, 2.0f));
            body.SetVelocity(Vector2f(kNaN, 0.0f));
            if (body.GetVelocity().x != 1.0f)
                std::_Exit(3);
            body.SetRotation(kInfinity);
            body.MovePosition(Vector2f(kInfinity, 0.0f));
            body.AddForce(Vector2f(kNaN, kNaN), 0);
            HingeJoint2D& hinge = Add<HingeJoint2D>(*body.GetGameObject());
            hinge.SetBreakForce(kNaN);
            hinge.SetBreakTorque(kInfinity);
            m_Settings->SetGravity(Vector2f(kNaN, 0.0f));
            m_Settings->SetTuning(Physics2DSettings::kBaumgarteScale, kNaN);
            Step();
            if (hinge.GetBreakTorque() != kInfinity || std::isnan(body.GetPosition().x))
                std::_Exit(3);
            Finish(log);
        },
        ::testing::ExitedWithCode(0),
        "Rigidbody2D.velocity must be a finite number; the value is unchanged.(.|\n)*"
        "Rigidbody2D.rotation must be a finite number(.|\n)*"
        "Rigidbody2D.MovePosition must be a finite number(.|\n)*"
        "HingeJoint2D.breakForce must be a finite number(.|\n)*"
        "Physics2D gravity must be finite(.|\n)*"
        "A Physics2D setting cannot be NaN");
}

TEST_F(Physics2DMendTest, LoadedNonFiniteValuesTakeTheirResetValues)
{
    // The tree describes two floats of 4 bytes each, so the values must be written in the order of
    // the fields: NaN for the mass, infinity for the gravity scale. After the read, the
    // consistency check and the load callback, both must be 1. The y position is tested because
    // gravity acts along it, so a bad mass or scale would show there.
    EXPECT_EXIT(
        {
            LogCapture log;
            TypeTreeBuilder tree("Rigidbody2D");
            tree.Version(4).Field("m_Mass", "float", 4).Field("m_GravityScale", "float", 4);
            ByteWriter data;
            data.WriteFloat(kNaN);
            data.WriteFloat(kInfinity);
            const TypeTree& stored = tree.Finish();
            Rigidbody2D& body = MakeBody("Body");
            BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
            TypeTreeReadTransfer reader;
            reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
            reader.GetCachedReader().InitRead(cache, 0, data.Size());
            body.TransferTypeTreeRead(reader);
            body.CheckConsistency();
            body.OnCreatedOrLoaded(0);
            Step();
            if (body.GetMass() != 1.0f || body.GetGravityScale() != 1.0f || std::isnan(body.GetPosition().y))
                std::_Exit(3);
            Finish(log);
        },
        ::testing::ExitedWithCode(0), "");
}

// Finite but huge boxes (a stored half extent of FLT_MAX, a scale of 1e30)
// are left without their shape, with a warning naming the collider; a normal
// box beside them still falls.
TEST_F(Physics2DMendTest, ShapesBeyondTheRangeOfBox2DAreLeftOut)
{
    // The bodies stand 10 apart along x, so the normal box falls on its own. The negated
    // comparison also fails for a NaN position, which a plain test for y at or above 0 would let
    // through. The warnings are expected in the order in which the colliders are added.
    EXPECT_EXIT(
        {
            LogCapture log;
            Rigidbody2D& stored = MakeBody("Stored");
            Add<BoxCollider2D>(*stored.GetGameObject()).SetSize(Vector2f(std::numeric_limits<float>::max(), 1.0f));
            Rigidbody2D& scaled = MakeBody("Scaled", Vector3f(10.0f, 0.0f, 0.0f));
            scaled.GetTransform()->SetLocalScale(Vector3f(1e30f, 1e30f, 1.0f));
            Add<BoxCollider2D>(*scaled.GetGameObject());
            Rigidbody2D& normal = MakeBody("Normal", Vector3f(-10.0f, 0.0f, 0.0f));
            Add<BoxCollider2D>(*normal.GetGameObject());
            Step(3);
            if (!(normal.GetPosition().y < 0.0f))
                std::_Exit(3);
            Finish(log);
        },
        ::testing::ExitedWithCode(0),
        "The BoxCollider2D of 'Stored' is larger than 2D physics can simulate(.|\n)*"
        "The BoxCollider2D of 'Scaled' is larger than 2D physics can simulate");
}

TEST_F(Physics2DMendTest, MassDataAlwaysLeavesAPositiveInertia)
{
    // The numbers make the inertia vanish in rounding. The centre offset contributes mass times
    // squared distance, 1e6 * 2e6 = 2e12, and in float 2e12 + 0.0001 is still 2e12. Taking the
    // offset off again would leave 0, and Box2D asserts that the inertia about the centre is
    // positive. Automatic mass is switched on only after the fixture exists, so that there is a
    // shape to compute it from.
    EXPECT_EXIT(
        {
            LogCapture log;
            Rigidbody2D& body = MakeBody("Body");
            body.SetMass(1000000.0f);
            body.SetCenterOfMass(Vector2f(1000.0f, -1000.0f));
            body.SetInertia(0.0001f);
            Physics2DBox2D::FixtureDefinition box;
            Physics2DBox2D::CreateBoxFixture(body.GetBody(), Vector2f(0.5f, 0.5f), Vector2f(), box);
            body.SetUseAutoMass(true);
            body.SetAngularVelocity(100.0f);
            Step(3);
            if (!(Physics2DBox2D::GetInertia(body.GetBody()) > 0.0f) && body.GetInertia() <= 0.0f)
                std::_Exit(3);
            Finish(log);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
