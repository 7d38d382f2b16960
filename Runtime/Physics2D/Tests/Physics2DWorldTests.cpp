/*
 * Checks the class table, start-up, stepping and interpolation of the 2D physics module against
 * worked numbers. The step tests make bodies through the shared fixture, run Step and compare what
 * the body and its Transform then read. The interpolation test also puts a time manager with a
 * hand-driven clock into the manager slot, so that the part of a step left over after a frame
 * comes from known times. Both fixtures work on engine-wide state, so what a test installs has to
 * be taken out again before it ends.
 */
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/Tests/RegisteredClassExpectations.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
TEST(Physics2DModuleTest, RegistersItsClassesInTheModuleOrder)
{
    // A row holds the class ID, the name, the name of the base class and a flag. The flag is true
    // for just those rows that another row names as its base, and such a base stands above the
    // rows that use it.
    const RegisteredClassExpectation cases[] = {
        {19, "Physics2DSettings", "GlobalGameManager", false},
        {50, "Rigidbody2D", "Component", false},
        {62, "PhysicsMaterial2D", "NamedObject", false},
        {53, "Collider2D", "Behaviour", true},
        {58, "CircleCollider2D", "Collider2D", false},
        {70, "CapsuleCollider2D", "Collider2D", false},
        {60, "PolygonCollider2D", "Collider2D", false},
        {61, "BoxCollider2D", "Collider2D", false},
        {68, "EdgeCollider2D", "Collider2D", false},
        {66, "CompositeCollider2D", "Collider2D", false},
        {230, "Joint2D", "Behaviour", true},
        {229, "AnchoredJoint2D", "Joint2D", true},
        {232, "DistanceJoint2D", "AnchoredJoint2D", false},
        {256, "FrictionJoint2D", "AnchoredJoint2D", false},
        {233, "HingeJoint2D", "AnchoredJoint2D", false},
        {254, "RelativeJoint2D", "Joint2D", false},
        {234, "SliderJoint2D", "AnchoredJoint2D", false},
        {231, "SpringJoint2D", "AnchoredJoint2D", false},
        {257, "TargetJoint2D", "Joint2D", false},
        {255, "FixedJoint2D", "AnchoredJoint2D", false},
        {235, "WheelJoint2D", "AnchoredJoint2D", false},
        {246, "PhysicsUpdateBehaviour2D", "Behaviour", true},
        {247, "ConstantForce2D", "PhysicsUpdateBehaviour2D", false},
        {248, "Effector2D", "Behaviour", true},
        {249, "AreaEffector2D", "Effector2D", false},
        {253, "BuoyancyEffector2D", "Effector2D", false},
        {250, "PointEffector2D", "Effector2D", false},
        {251, "PlatformEffector2D", "Effector2D", false},
        {252, "SurfaceEffector2D", "Effector2D", false},
    };
    for (const RegisteredClassExpectation& c : cases)
        ExpectRegisteredClass(c);
}

TEST(Physics2DModuleTest, StartUpMakesTheWorldInstallsTheManagerAndFillsPhases41And46)
{
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    // The cast turns the manager pointer into a pointer to its interface base, so both sides have
    // the same type and an address offset between the two cannot upset the comparison.
    EXPECT_EQ(static_cast<Physics2DInterface*>(GetPhysics2DManager()), GetPhysics2DInterface());
    EXPECT_NE(GetPhysics2DGroundBody(), nullptr);
    EXPECT_EQ(Physics2DBox2D::GetBodyType(GetPhysics2DGroundBody()), Physics2DBox2D::kBody2DStatic);
    // Function addresses are compared, so a wrapper that merely calls the same code would fail
    // here.
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kPhysics2DSimulationStep), &Physics2DFixedUpdatePhase);
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kPhysics2DAfterFixedSteps), &Physics2DInterpolationPhase);
}

using Physics2DStepTest = Physics2DTest;

TEST_F(Physics2DStepTest, ABodyWithoutColliderFallsOneStep)
{
    Rigidbody2D& body = MakeBody("Falling");
    Step();
    // Gravity of -9.81 over a step of 0.02 s gives -9.81 * 0.02 = -0.1962.
    EXPECT_NEAR(body.GetVelocity().y, -0.1962f, 1e-6f);
    // The position moves with the velocity already updated in this step: -0.1962 * 0.02 =
    // -0.003924. Moving first and accelerating afterwards would leave it at 0.
    EXPECT_NEAR(body.GetTransform()->GetPosition().y, -0.003924f, 1e-7f);
    EXPECT_EQ(body.GetTransform()->GetPosition().x, 0.0f);
}

TEST_F(Physics2DStepTest, OutsidePlayModeThePhasesStepNothing)
{
    Rigidbody2D& body = MakeBody("Still");
    ASSERT_FALSE(IsPlayModeThisFrame());
    // The phase functions are called directly here, because the play mode test under examination
    // sits in them.
    Physics2DFixedUpdatePhase();
    Physics2DInterpolationPhase();
    EXPECT_EQ(body.GetVelocity().y, 0.0f);
    EXPECT_EQ(body.GetTransform()->GetPosition().y, 0.0f);
}

// Records the order of the write-back.
void RecordWriteBack(void* userData, Rigidbody2D& rigidbody)
{
    // userData is the vector that was handed to SetWriteBackObserver together with this function.
    static_cast<std::vector<Rigidbody2D*>*>(userData)->push_back(&rigidbody);
}

TEST_F(Physics2DStepTest, WriteBackGoesByDepthWithStaticBodiesOnlyBelowAParent)
{
    // A chain of 71 game objects: depth 70 is filed with depth 63.
    Transform* parent = nullptr;
    std::vector<GameObject*> chain;
    // The first pass has no parent and makes the root, so chain[n] lies at depth n.
    for (int depth = 0; depth <= 70; ++depth)
    {
        chain.push_back(&Make("Link", Vector3f(), parent));
        parent = chain.back()->FindComponent<Transform>();
    }
    // The deepest body joins before the one at depth 63. Both land in list 63, so the order
    // expected below can come from joining alone and not from the real depth.
    Rigidbody2D& deep = Add<Rigidbody2D>(*chain[70]);
    Rigidbody2D& at63 = Add<Rigidbody2D>(*chain[63]);
    Rigidbody2D& at62 = Add<Rigidbody2D>(*chain[62]);
    Rigidbody2D& rootStatic = MakeBody("RootStatic", Vector3f(), Rigidbody2D::kStatic);
    Rigidbody2D& childStatic = Add<Rigidbody2D>(*chain[1]);
    // This static body hangs below a parent, at depth 1, and is therefore written back, unlike
    // rootStatic.
    childStatic.SetBodyType(Rigidbody2D::kStatic, false);
    Physics2DManager& manager = *GetPhysics2DManager();
    EXPECT_EQ(manager.GetDepthListOf(deep), 63);
    EXPECT_EQ(manager.GetDepthListOf(at63), 63);
    // The root static body is filed in list 0 all the same, yet it is the one of the five bodies
    // missing from the write-back.
    EXPECT_EQ(manager.GetDepthListOf(rootStatic), 0);

    std::vector<Rigidbody2D*> order;
    manager.SetWriteBackObserver(&RecordWriteBack, &order);
    for (int step = 0; step < 2; ++step)
    {
        order.clear();
        Step();
        // Stops the test before the indexing below could run past a shorter list.
        ASSERT_EQ(order.size(), 4u) << "step " << step;
        EXPECT_EQ(order[0], &childStatic);
        EXPECT_EQ(order[1], &at62);
        // The two of list 63 in the order they joined.
        EXPECT_EQ(order[2], &deep);
        EXPECT_EQ(order[3], &at63);
    }
    // The observer holds a pointer to the local vector, so it has to go before that vector does.
    manager.SetWriteBackObserver(nullptr, nullptr);
}

TEST_F(Physics2DStepTest, UnloadingAfterAnEmptySceneMakesANewWorldWithTheProjectGravity)
{
    // The project gravity of -2 differs from the -7 put straight into the old world further down.
    // Reading -2 at the end thus shows a world built anew from the settings.
    m_Settings->SetGravity(Vector2f(0.0f, -2.0f));
    b2World* before = World();
    MakeBody("Body");
    ResetEmptyPhysics2DWorld();
    EXPECT_EQ(World(), before) << "a world with a second body stays";
    // The pointer leaves the fixture's list along with the object, so the list keeps no entry for
    // something destroyed. The ground body is then alone in the world, which is what lets the
    // world be replaced.
    Destroy(m_Objects.back());
    m_Objects.pop_back();
    // The old world's own gravity goes with it. What the unused-asset
    // collector runs once it has deleted:
    Physics2DBox2D::SetWorldGravity(World(), Vector2f(0.0f, -7.0f));
    GetGlobalCallbacks().unusedAssetsUnloaded.Invoke();
    EXPECT_EQ(Physics2DBox2D::GetBodyCount(World()), 1);
    EXPECT_EQ(Physics2DBox2D::GetWorldGravity(World()).y, -2.0f);
    // The ground body lives in the world, so the module's pointer has to follow to the new one.
    EXPECT_EQ(GetPhysics2DGroundBody(), Physics2DBox2D::GetGroundBody(World()));
}
} // namespace

namespace
{
// A time manager of the test's own on a manual clock, in the slot for the
// life of the fixture; the previous one is put back.
class Physics2DInterpolationTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        // The old manager is fetched before the slot is overwritten, since TearDown needs it.
        m_PreviousTime = GlobalManagerSlots::GetManager(kTimeManagerSlot);
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        m_Time->CheckConsistency();
        m_Time->OnCreatedOrLoaded(kAwakeModeLoaded);
        GlobalManagerSlots::SetManager(kTimeManagerSlot, m_Time);
        // The clock reads m_Now through the user pointer and the second callback does nothing, so
        // time stands still unless Frame moves it.
        m_Time->SetClock({[](void* self) { return *static_cast<double*>(self); }, [](double, void*) {}, &m_Now});
        m_Time->ResetTime(true);
    }
    void TearDown() override
    {
        // The slot gets its old manager back before m_Time is destroyed, so it never points to a
        // dead object.
        GlobalManagerSlots::SetManager(kTimeManagerSlot, m_PreviousTime);
        DestroyObjectInstance(m_Time);
        Physics2DTest::TearDown();
    }
    // Real time passes; a frame with its fixed steps, then interpolation.
    void Frame(double seconds)
    {
        // The clock has to move before Update reads it; the fixed steps follow from the new time,
        // and Interpolate needs the last of them done.
        m_Now += seconds;
        m_Time->Update();
        while (m_Time->FixedTimeStep())
            Step();
        GetPhysics2DManager()->Interpolate();
    }
    float Fraction() const
    {
        // With a current time of 0.05, a fixed time of 0.04 and a step of 0.02 this gives 0.5.
        return float((m_Time->GetCurTime() - m_Time->GetFixedTime()) / m_Time->GetFixedDeltaTime());
    }

    double m_Now = 10.0;
    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
};

TEST_F(Physics2DInterpolationTest, InterpolationBlendsTheLastTwoStepsAndExtrapolationRunsAhead)
{
    Rigidbody2D& blended = MakeBody("Blended", Vector3f(0.0f, 0.0f, 5.0f));
    Rigidbody2D& ahead = MakeBody("Ahead", Vector3f(0.0f, 3.0f, -2.0f));
    blended.SetInterpolation(Rigidbody2D::kInterpolate);
    ahead.SetInterpolation(Rigidbody2D::kExtrapolate);
    for (Rigidbody2D* body : {&blended, &ahead})
    {
        body->SetGravityScale(0.0f);
        body->SetVelocity(Vector2f(10.0f, 0.0f));
    }
    Frame(0.0);
    Frame(0.02);
    Frame(0.05);
    const float t = Fraction();
    // Near 0 or 1 a blended position could hardly be told from a plain step position.
    ASSERT_GT(t, 0.05f);
    ASSERT_LT(t, 0.95f);
    // The bodies stepped 0.2 a step; the blended one shows the part t of
    // the last step, the other runs ahead of the body by the same time.
    const float last = blended.GetPosition().x;
    const Vector3f shown = blended.GetTransform()->GetPosition();
    // With last = 0.6 and t = 0.5 the Transform shows 0.6 - 0.2 + 0.1 = 0.5, while the
    // extrapolated body below would show 0.7.
    EXPECT_NEAR(shown.x, last - 0.2f + 0.2f * t, 1e-4f);
    EXPECT_EQ(shown.z, 5.0f);
    const Vector3f runs = ahead.GetTransform()->GetPosition();
    EXPECT_NEAR(runs.x, ahead.GetPosition().x + 0.2f * t, 1e-4f);
    EXPECT_EQ(runs.y, 3.0f);
    EXPECT_EQ(runs.z, -2.0f);

    // Setting the position between steps leaves the body where it was put
    // until the next step.
    blended.SetPosition(Vector2f(-4.0f, 0.0f));
    blended.GetTransform()->SetPosition(Vector3f(-4.0f, 0.0f, 5.0f));
    GetPhysics2DManager()->Interpolate();
    EXPECT_EQ(blended.GetTransform()->GetPosition().x, -4.0f);
}
} // namespace
