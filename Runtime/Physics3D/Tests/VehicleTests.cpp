#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Physics3D/Components/PhysicsStartupObjects.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"
#include "Runtime/Physics3D/Vehicles/VehicleModule.h"
#include "Runtime/Physics3D/Vehicles/WheelCollider.h"

// Wheel colliders as slots of their body's vehicle, the vehicle registry and
// the engine's tyre function.
namespace
{
struct TireCase
{
    float longSlip, latSlip, load, radius;
    float longForce, latForce, torque;
};

TEST(WheelTireForceTest, DefaultCurvesOnTheFrictionEllipse)
{
    const WheelFrictionCurve curves[2] = {{0.4f, 1, 0.8f, 0.5f, 1}, {0.2f, 1, 0.5f, 0.75f, 1}};
    const TireCase cases[] = {
        {0.4f, 0.2f, 1000, 0.5f, 707.107f, -707.107f, -353.553f}, // both at their extremum: k = 2
        {0, 0, 1000, 0.5f, 0, 0, 0},
        {0.4f, 0, 1000, 0.5f, 1000, 0, -500},
        {-0.4f, 0, 1000, 0.5f, -1000, 0, 500},
        {2.0f, 0, 1000, 0.5f, 500, 0, -250}, // past the asymptote
        {0, -0.5f, 200, 0.5f, 0, 150, 0},
    };
    for (const TireCase& c : cases)
    {
        float torque = 1, longForce = 1, latForce = 1, align = 1;
        WheelTireForce(curves, 1, c.longSlip, c.latSlip, 0, 0, c.radius, 1 / c.radius, c.load, 1, c.load, 9.81f,
                       1 / 9.81f, torque, longForce, latForce, align);
        EXPECT_NEAR(longForce, c.longForce, 1e-3f) << c.longSlip << " " << c.latSlip;
        EXPECT_NEAR(latForce, c.latForce, 1e-3f) << c.longSlip << " " << c.latSlip;
        EXPECT_NEAR(torque, c.torque, 1e-3f) << c.longSlip << " " << c.latSlip;
        EXPECT_EQ(align, 0.0f);
    }
    // Curves that give no finite force give none at all.
    const WheelFrictionCurve flat[2] = {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}};
    float torque, longForce, latForce, align;
    WheelTireForce(flat, 1, 0.3f, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0.5f, 2, 1000, 1, 1000, 9.81f, 0.1f,
                   torque, longForce, latForce, align);
    EXPECT_EQ(longForce, 0.0f);
    EXPECT_EQ(latForce, 0.0f);
    EXPECT_EQ(torque, 0.0f);
}

class VehicleTest : public FallingBodyTest
{
protected:
    // A 2 x 0.5 x 4 box body of the mass with a wheel at each corner below it.
    GameObject& Car(const Vector3f& position, float mass, WheelCollider* wheels[4])
    {
        GameObject& body = Make(position, Vector3f(1, 1, 1));
        Add<BoxCollider>(body).SetSize(Vector3f(2, 0.5f, 4));
        Rigidbody& rigidbody = Add<Rigidbody>(body);
        rigidbody.SetMass(mass);
        const float corners[4][2] = {{-1, 1.5f}, {1, 1.5f}, {-1, -1.5f}, {1, -1.5f}};
        for (int i = 0; i < 4; ++i)
        {
            GameObject& wheel = Make(position + Vector3f(corners[i][0], -0.25f, corners[i][1]), Vector3f(1, 1, 1));
            wheel.GetTransform()->SetParent(body.GetTransform());
            WheelCollider& collider = Add<WheelCollider>(wheel);
            if (wheels != nullptr)
                wheels[i] = &collider;
        }
        return body;
    }
    void Ground() { Add<BoxCollider>(Make(Vector3f(0, -0.5f, 0), Vector3f(100, 1, 100))); }
};

// A 1,500 kg body on four symmetric wheels settles on the ground: each wheel
// carries a quarter, stands on the ground and reports the hit; steady steps
// allocate nothing under the physics label.
TEST_F(VehicleTest, ACarRestsOnItsFourWheels)
{
    Ground();
    WheelCollider* wheels[4] = {};
    GameObject& car = Car(Vector3f(0, 1.0f, 0), 1500, wheels);
    Rigidbody& body = *car.FindComponent<Rigidbody>();
    ASSERT_NE(body.GetVehicle(), nullptr);
    EXPECT_EQ(body.GetVehicle()->getNbWheels(), 4u);
    for (WheelCollider* wheel : wheels)
    {
        ASSERT_TRUE(wheel->IsAttached());
        EXPECT_NEAR(wheel->GetSprungMass(), 375.0f, 1e-2f);
    }
    for (int step = 0; step < 150; ++step)
        m_Manager->FixedUpdate();
    LabelAllocator* physics = GetMemorySystem()->GetAllocatorForLabel(kMemPhysics);
    const size_t before = physics->GetAllocationCount();
    for (int step = 0; step < 20; ++step)
        m_Manager->FixedUpdate();
    EXPECT_EQ(physics->GetAllocationCount(), before);
    for (WheelCollider* wheel : wheels)
    {
        EXPECT_TRUE(wheel->IsGrounded());
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_NEAR(hit.point.y, 0.0f, 5e-3f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
        EXPECT_NEAR(hit.force, 375.0f * 9.81f, 375.0f * 9.81f * 0.1f);
        EXPECT_NE(hit.collider, nullptr);
    }
    // At rest the car does not slide or roll away.
    const Vector3f at = car.GetTransform()->GetPosition();
    EXPECT_NEAR(at.x, 0.0f, 0.02f);
    EXPECT_NEAR(at.z, 0.0f, 0.02f);
    EXPECT_NEAR(Magnitude(body.GetVelocity()), 0.0f, 0.05f);

    // A centre of mass moved forward puts three quarters on the front wheels.
    body.SetCenterOfMass(Vector3f(0, 0, 0.75f));
    EXPECT_NEAR(wheels[0]->GetSprungMass(), 562.5f, 0.1f);
    EXPECT_NEAR(wheels[1]->GetSprungMass(), 562.5f, 0.1f);
    EXPECT_NEAR(wheels[2]->GetSprungMass(), 187.5f, 0.1f);
}

// Motor torque on the wheels drives the car forward; brakes stop it again.
TEST_F(VehicleTest, MotorTorqueDrivesTheCarForwardAndBrakesStopIt)
{
    Ground();
    WheelCollider* wheels[4] = {};
    GameObject& car = Car(Vector3f(0, 0.8f, 0), 1500, wheels);
    for (int step = 0; step < 50; ++step)
        m_Manager->FixedUpdate();
    for (WheelCollider* wheel : wheels)
        wheel->SetMotorTorque(400);
    EXPECT_EQ(wheels[0]->GetMotorTorque(), 400.0f);
    for (int step = 0; step < 100; ++step)
        m_Manager->FixedUpdate();
    Rigidbody& body = *car.FindComponent<Rigidbody>();
    EXPECT_GT(car.GetTransform()->GetPosition().z, 1.0f);
    EXPECT_NEAR(car.GetTransform()->GetPosition().x, 0.0f, 0.1f);
    EXPECT_GT(body.GetVelocity().z, 1.0f);
    EXPECT_GT(wheels[0]->GetRpm(), 10.0f);
    for (WheelCollider* wheel : wheels)
    {
        wheel->SetMotorTorque(0);
        wheel->SetBrakeTorque(1500);
    }
    for (int step = 0; step < 150; ++step)
        m_Manager->FixedUpdate();
    EXPECT_NEAR(body.GetVelocity().z, 0.0f, 0.1f);
}

// The setters' clamps, the slot's suspension from distance and target, and
// the substep check.
TEST_F(VehicleTest, WheelSettingsAreClampedAndReachTheSlot)
{
    WheelCollider* wheels[4] = {};
    Car(Vector3f(0, 5, 0), 1000, wheels);
    WheelCollider& wheel = *wheels[0];
    const struct
    {
        float given, applied;
    } steers[] = {{400, 360}, {-400, -360}, {30, 30}, {0.000001f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : steers)
    {
        wheel.SetSteerAngle(c.given);
        EXPECT_NEAR(wheel.GetSteerAngle(), c.applied, 1e-3f) << c.given;
    }
    wheel.SetMass(0);
    EXPECT_EQ(wheel.GetMass(), 0.00001f);
    EXPECT_EQ(wheel.GetKitWheel()->mMass, 0.00001f);
    wheel.SetWheelDampingRate(0);
    EXPECT_EQ(wheel.GetWheelDampingRate(), 0.001f);
    EXPECT_EQ(wheel.GetKitWheel()->mDampingRate, 0.001f);
    JointSpring spring = wheel.GetSuspensionSpring();
    spring.targetPosition = 0.25f;
    wheel.SetSuspensionSpring(spring);
    wheel.SetSuspensionDistance(0.4f);
    EXPECT_NEAR(wheel.GetKitSuspension()->mMaxCompression, 0.3f, 1e-6f);
    EXPECT_NEAR(wheel.GetKitSuspension()->mMaxDroop, 0.1f, 1e-6f);
    // Scaled by 2 in y, the wheel's travel and radius double in the kit.
    wheel.GetTransform()->SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_NEAR(wheel.GetKitWheel()->mRadius, 1.0f, 1e-6f);
    EXPECT_NEAR(wheel.GetKitSuspension()->mMaxCompression, 0.6f, 1e-6f);
    EXPECT_EQ(wheel.GetRadius(), 0.5f);

    LogCapture log;
    wheel.ConfigureVehicleSubsteps(5, 0, 1);
    EXPECT_EQ(log.Count("Invalid configuration of vehicle substeps."), 1u);
    wheel.ConfigureVehicleSubsteps(10, 4, 2);
    float threshold = 0;
    uint32_t below = 0, above = 0;
    wheels[1]->GetAttachedRigidbody()->GetVehicle()->mWheelsSimData.getSubStepCount(threshold, below, above);
    EXPECT_EQ(threshold, 10.0f);
    EXPECT_EQ(below, 4u);
    // A detached wheel says nothing and answers zeros.
    wheel.SetEnabled(false);
    EXPECT_FALSE(wheel.IsAttached());
    wheel.ConfigureVehicleSubsteps(5, 0, 1);
    EXPECT_EQ(log.Count("Invalid configuration of vehicle substeps."), 1u);
    EXPECT_EQ(wheel.GetSteerAngle(), 0.0f);
    EXPECT_EQ(wheel.GetSprungMass(), 0.0f);
    EXPECT_FALSE(wheel.IsGrounded());
}

// At most 20 wheels per body; a freed slot is taken again before the vehicle grows.
TEST_F(VehicleTest, TwentyWheelsPerBodyAndFreedSlotsAreReused)
{
    GameObject& body = Make(Vector3f(0, 5, 0), Vector3f(1, 1, 1));
    Add<BoxCollider>(body);
    Rigidbody& rigidbody = Add<Rigidbody>(body);
    std::vector<WheelCollider*> wheels;
    for (int i = 0; i < 20; ++i)
    {
        GameObject& holder = Make(Vector3f(float(i), 5, 0), Vector3f(1, 1, 1));
        holder.GetTransform()->SetParent(body.GetTransform());
        wheels.push_back(&Add<WheelCollider>(holder));
    }
    ASSERT_EQ(rigidbody.GetVehicle()->getNbWheels(), 20u);
    WheelCollider& extra = Add<WheelCollider>(body);
    LogCapture log;
    extra.SetEnabled(false);
    extra.SetEnabled(true);
    EXPECT_EQ(log.Count("Could not create wheel collider.  Maximum number of wheels per actor is 20."), 1u);
    EXPECT_FALSE(extra.IsAttached());
    wheels[7]->SetEnabled(false);
    extra.SetEnabled(false);
    extra.SetEnabled(true);
    EXPECT_TRUE(extra.IsAttached());
    EXPECT_EQ(extra.GetWheelIndex(), 7);
    EXPECT_EQ(rigidbody.GetVehicle()->getNbWheels(), 20u);

    // Every wheel leaving frees the vehicle.
    for (WheelCollider* wheel : wheels)
        wheel->SetEnabled(false);
    extra.SetEnabled(false);
    EXPECT_EQ(rigidbody.GetVehicle(), nullptr);
    EXPECT_EQ(rigidbody.GetVehicleIndex(), -1);
    EXPECT_EQ(GetVehicleRegistry().GetVehicleCount(), 0u);
}

// Removing the first of three vehicles moves the third into its place; the
// next update writes the new index into its shapes' query words.
TEST_F(VehicleTest, RemovingAVehicleMovesTheLastIntoItsPlace)
{
    Rigidbody* bodies[3] = {};
    for (int i = 0; i < 3; ++i)
        bodies[i] = Car(Vector3f(float(i) * 10, 5, 0), 1000, nullptr).FindComponent<Rigidbody>();
    EXPECT_EQ(bodies[2]->GetVehicleIndex(), 2);
    EXPECT_EQ(GetVehicleRegistry().GetWheelSlotTotal(), 12u);
    // The registry keeps its vehicles, results and dirty list in the wheel
    // colliders' start-up objects.
    ASSERT_EQ(GetWheelVehicleList()->vehicles.Size(), 3u);
    EXPECT_EQ(GetWheelVehicleList()->vehicles[2], bodies[2]->GetVehicle());
    EXPECT_EQ(GetWheelQueryResultList()->results.Size(), 3u);
    EXPECT_EQ(GetWheelDirtyList()->indices.Size(), 3u);
    EXPECT_TRUE(GetWheelHitBuffer()->Test(2));
    GetVehicleRegistry().Update(0.02f);
    EXPECT_EQ(GetWheelDirtyList()->indices.Size(), 0u);
    EXPECT_FALSE(GetWheelHitBuffer()->Test(2));
    const Transform& first = *bodies[0]->GetGameObject()->GetTransform();
    for (size_t child = 0; child < first.GetChildrenCount(); ++child)
        first.GetChild(child)->GetGameObject()->FindComponent<WheelCollider>()->SetEnabled(false);
    EXPECT_EQ(bodies[0]->GetVehicle(), nullptr);
    EXPECT_EQ(bodies[2]->GetVehicleIndex(), 0);
    EXPECT_TRUE(GetVehicleRegistry().HasVehicles());
    GetVehicleRegistry().Update(0.02f);
    PxShape* shape = bodies[2]->GetGameObject()->FindComponent<BoxCollider>()->GetShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getQueryFilterData().word2 >> 16, 1u);
    const PxFilterData ray = bodies[2]->GetVehicle()->mWheelsSimData.getSceneQueryFilterData(0);
    EXPECT_EQ(ray.word2 >> 16, 1u);
}

TEST_F(VehicleTest, AWheelWithoutABodyWarnsAndStaysDetached)
{
    GameObject& loose = Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    WheelCollider& wheel = Add<WheelCollider>(loose);
    LogCapture log;
    wheel.SetEnabled(false);
    wheel.SetEnabled(true);
    EXPECT_EQ(log.Count("WheelCollider requires an attached Rigidbody to function."), 1u);
    EXPECT_FALSE(wheel.IsAttached());
    EXPECT_EQ(wheel.GetMotorTorque(), 0.0f);
}
} // namespace
