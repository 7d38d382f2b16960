/*
 * Tests particle simulation at three levels: emission arithmetic on a bare module and state,
 * single steps with given times, and whole frames through the manager, with jobs run inline or on
 * workers. The random streams live in the system's state, so comparing a generator before and
 * after a step tells how many draws it took. Tests that swap a process-wide object, such as the
 * time manager or the physics interface, put the former one back. Mesh shapes take their data in
 * PrepareMeshData and hold it until the step ends, so the order of preparing, emitting and
 * stepping matters.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/Testing/IdlePhysicsInterface.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

// The simulation step, the emission counts and the start pipeline of a
// system on an active game object, stepped directly with known times.
namespace
{

// How many float draws took a copy of the generator to reach its state.
int DrawsBetween(XorShift128 before, const XorShift128& after)
{
    // The comparison comes before the first draw, so equal states give 0. The generator is taken
    // by value and can be stepped freely; -1 means the target was not met within 2000 draws.
    for (int n = 0; n < 2000; ++n, before.NextFloat())
        if (before.x == after.x && before.y == after.y && before.z == after.z && before.w == after.w)
            return n;
    return -1;
}

TEST_F(ParticleSimulationTest, SubStepLengthSplitsLongFramesEvenly)
{
    TimeManager* previous = GetTimeManager();
    TimeManager* time = Object::Produce<TimeManager>();
    time->Reset();
    GlobalManagerSlots::SetManager(kTimeManagerSlot, time);
    time->SetMaximumParticleDeltaTime(0.1f);
    // 0.25 s does not fit into two steps of at most 0.1 s, so it becomes three equal ones of
    // 0.0833 s, rather than two full steps and a short rest. A frame of exactly the maximum stays
    // whole.
    EXPECT_NEAR(ParticleSystem::GetSubStepLength(0.25f, false), 0.083333f, 1e-6f);
    EXPECT_EQ(ParticleSystem::GetSubStepLength(0.1f, false), 0.1f);
    // The slot gets its former manager back before the temporary one is destroyed, so it never
    // refers to a dead object.
    GlobalManagerSlots::SetManager(kTimeManagerSlot, previous);
    DestroyObjectInstance(time);
}

// Each sub-step of an emitting system draws once from the emission stream,
// so the draws count the sub-steps.
TEST_F(ParticleSimulationTest, LargeDebtsAreCaughtUpInLongSubSteps)
{
    struct Case
    {
        float owed;
        int lowest, highest;
    } cases[] = {
        {12.0f, 256, 258}, // seven of 1 s, then 250 of 0.02 s
        {7.0f, 251, 260},  // ten of 0.2 s (eleven when the float debt stays above 5), then 0.02 s
    };
    // Both rows are first brought down to a debt of 5 s. From 12 s that takes 7 long steps, and
    // 250 short ones follow, 257 in all. From 7 s it takes 10 and then 250, or 11 and then 240
    // when rounding leaves the debt just above 5, hence 251 to 260.
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakePlaying();
        system.GetModules().EmissionModule_.enabled = true;
        // Emission has to be on for the draws to happen, but at this rate 12 s make only 0.0012 of
        // a particle.
        SetCurveScalar(system.GetModules().EmissionModule_.rateOverTime, 0.0001f);
        const XorShift128 before = system.GetState().emissionState.random;
        SubSteps(system, c.owed, 0.02f);
        const int steps = DrawsBetween(before, system.GetState().emissionState.random);
        EXPECT_GE(steps, c.lowest) << c.owed;
        EXPECT_LE(steps, c.highest) << c.owed;
    }
}

TEST_F(ParticleSimulationTest, StartDelayHoldsTheClockAndEmission)
{
    ParticleSystem& system = MakePlaying();
    system.GetModules().EmissionModule_.enabled = true;
    SetCurveScalar(system.GetModules().EmissionModule_.rateOverTime, 100.0f);
    // Four steps of 0.5 s use up the delay exactly. Only the fifth moves the clock, and it emits
    // 100 * 0.5 = 50 particles, so nothing was saved up during the delay.
    system.GetState().delayRemaining = 2.0f;
    for (int i = 0; i < 4; ++i)
    {
        SubSteps(system, 0.5f, 0.5f);
        EXPECT_EQ(system.GetParticleCount(), 0u) << i;
        EXPECT_EQ(system.GetTime(), 0.0f) << i;
    }
    SubSteps(system, 0.5f, 0.5f);
    EXPECT_EQ(system.GetTime(), 0.5f);
    EXPECT_EQ(system.GetParticleCount(), 50u);
}

TEST_F(ParticleSimulationTest, NonLoopingSystemStopsAtItsEnd)
{
    ParticleSystem& empty = MakePlaying("Empty");
    empty.GetSettings().looping = false;
    empty.SetTime(4.9f);
    SubSteps(empty, 0.1f, 0.1f);
    // The step reaches the 5 s end with no particles alive, so the system stops at once.
    EXPECT_EQ(empty.GetState().playState, kParticleSystemStopped);

    ParticleSystem& alive = MakePlaying("Alive");
    alive.GetSettings().looping = false;
    alive.GetModules().EmissionModule_.enabled = true;
    SubSteps(alive, 0.1f, 0.1f);
    ASSERT_GT(alive.GetParticleCount(), 0u);
    alive.SetTime(4.95f);
    SubSteps(alive, 0.1f, 0.1f);
    // The step would lead to 5.05 s, but the clock is held at the end. With particles still alive
    // only the emission stops, and the system goes on playing until they are gone.
    EXPECT_EQ(alive.GetTime(), 5.0f);
    EXPECT_TRUE(alive.GetState().stopEmitting);
    EXPECT_EQ(alive.GetState().playState, kParticleSystemPlaying);
}

TEST_F(ParticleSimulationTest, NegativeSimulationSpeedStepsNothing)
{
    ParticleSystem& system = MakePlaying();
    system.GetSettings().simulationSpeed = -1.0f;
    // A box that no update would produce: finding it unchanged shows that the bounds were not
    // recalculated either.
    const MinMaxAABB marker(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    system.GetState().bounds = marker;
    Step(system, 0.1f);
    EXPECT_EQ(system.GetTime(), 0.0f);
    EXPECT_EQ(system.GetState().accumulatedTime, 0.0f);
    EXPECT_EQ(system.GetState().bounds.m_Min, marker.m_Min);
}

// ---- Emission counts

TEST(EmissionCountTest, RateCarriesFractionsBetweenSteps)
{
    EmissionModule module;
    EmissionState state;
    state.Restart(1);
    // The default rate of 10 a second adds 0.16 in each 0.016 s step. Six steps make 0.96 and emit
    // nothing; the seventh reaches 1.12, emits one and carries 0.12 on, which is not enough for
    // another by the tenth.
    const int expected[10] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
    {
        int rate = 0;
        EXPECT_EQ(EmissionModule::CalculateTimeEmission(state, rate, module, i * 0.016f, (i + 1) * 0.016f, 5.0f),
                  expected[i])
            << i;
    }
}

TEST(EmissionCountTest, AWrappedStepCountsBothEndsOfTheLoop)
{
    EmissionModule module;
    EmissionState state;
    state.Restart(1);
    int rate = 0;
    // From 4.9 s over the end at 5 s to 0.1 s is 0.2 s, or 2 particles at the default rate.
    // Rounding may leave one of them almost whole in the accumulator, so the count and the carry
    // are checked as a sum.
    const int count = EmissionModule::CalculateTimeEmission(state, rate, module, 4.9f, 0.1f, 5.0f);
    EXPECT_NEAR(float(count) + state.accumulator, 2.0f, 1e-5f);
}

TEST(EmissionCountTest, BurstSlots)
{
    EmissionModule module;
    module.cnt[0] = module.cntmax[0] = 5;
    module.cnt[1] = module.cntmax[1] = 7;
    module.time[1] = 0.0f;
    // Two slots are filled but only one is counted as in use, so the result is 5 and not 12.
    module.m_BurstCount = 1;
    EmissionState state;
    state.Restart(3);
    XorShift128 expected = state.random;
    EXPECT_EQ(EmissionModule::CountBursts(state, module, 0.0f, 0.1f), 5);
    // Stepping the copy once and finding no draws between the two states proves that exactly one
    // draw was taken, even though the least and greatest counts are equal.
    expected.Next();
    EXPECT_EQ(DrawsBetween(expected, state.random), 0) << "a fixed count still takes one draw";
    EXPECT_EQ(EmissionModule::CountBursts(state, module, 0.1f, 1.0f), 0) << "the burst time lies outside";
}

TEST(EmissionCountTest, DistanceRateFollowsTheEmitterSpeed)
{
    EmissionModule module;
    SetCurveScalar(module.rateOverDistance, 3.0f);
    EmissionState state;
    state.Restart(1);
    EXPECT_EQ(EmissionModule::CalculateDistanceEmission(state, module, Vector3f(0, 0, 0), 0.0f, 0.5f, 5.0f), 0);
    // A speed of 2 m/s for 0.5 s covers 1 m, which at 3 a metre makes 3 particles.
    EXPECT_EQ(EmissionModule::CalculateDistanceEmission(state, module, Vector3f(2, 0, 0), 0.0f, 0.5f, 5.0f), 3);
}

// An amount past the int range fills the buffer once and leaves no carry
// behind: the ordinary rate afterwards emits as it would have.
TEST_F(ParticleSimulationTest, HugeEmissionAmountsFillTheBufferAndLeaveNoCarry)
{
    for (const bool distance : {false, true})
    {
        SCOPED_TRACE(distance ? "rate over distance" : "rate over time");
        ParticleSystem& system = MakePlaying(distance ? "Distance" : "Time");
        InitialModule& initial = system.GetModules().InitialModule_;
        initial.maxNumParticles = 100;
        // With 10 s to live no particle dies during the test, so the counts show emission alone.
        SetCurveScalar(initial.startLifetime, 10.0f);
        EmissionModule& emission = system.GetModules().EmissionModule_;
        emission.enabled = true;
        // The time rate is cleared first so that the distance case is not mixed with it; in the
        // time case the reference below sets the same curve again.
        SetCurveScalar(emission.rateOverTime, 0.0f);
        MinMaxCurve& rate = distance ? emission.rateOverDistance : emission.rateOverTime;
        // In the first step of 0.02 s this asks for 2e10 particles, far above the int limit of
        // about 2.1e9.
        SetCurveScalar(rate, 1e12f);
        if (distance)
            system.GetSettings().simulationSpace = kSimulationSpaceWorld;
        // The emitter moves at 1 m/s: it was dt metres back one step ago.
        const auto step = [&](float dt)
        {
            system.GetState().previousEmitterPosition = Vector3f(-dt, 0.0f, 0.0f);
            Step(system, dt);
        };
        step(0.02f);
        EXPECT_EQ(system.GetParticleCount(), 100u);
        // Raising the maximum makes room for 900 more, so a carry left over from the huge amount
        // would show up as a flood instead of the expected 10.
        initial.maxNumParticles = 1000;
        SetCurveScalar(rate, 100.0f);
        for (int i = 0; i < 4; ++i)
            step(0.025f);
        // 10 more in 0.1 s, give or take the clock's float rounding.
        EXPECT_NEAR(double(system.GetParticleCount()), 110.0, 1.0);
    }
}

// ---- Slots and start values

TEST_F(ParticleSimulationTest, SlotsAreCappedByTheMaximum)
{
    ParticleSystem& system = MakePlaying();
    system.GetModules().InitialModule_.maxNumParticles = 12;
    ParticleBuffer& buffer = system.GetParticles();
    GiveParticles(system, 5);
    for (size_t i = 0; i < 5; ++i)
        buffer.position[0][i] = 100.0f + float(i);
    // Emit returns the new total: of the 10 asked for only 7 fit beside the 5 already there. The
    // marked positions show that those 5 are not written over.
    EXPECT_EQ(Emit(system, 10), 12);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(buffer.position[0][i], 100.0f + float(i));
    for (size_t i = 5; i < 12; ++i)
        EXPECT_EQ(buffer.agePercent[i], 0.0f) << i;

    // A buffer above a lowered maximum emits nothing and keeps its particles.
    system.GetModules().InitialModule_.maxNumParticles = 8;
    EXPECT_EQ(Emit(system, 3), 12);
}

TEST_F(ParticleSimulationTest, StartValues)
{
    ParticleSystem& system = MakePlaying();
    InitialModule& initial = system.GetModules().InitialModule_;
    SetCurveScalar(initial.startLifetime, 0.0f);
    SetCurveScalar(initial.startRotation, 1.0f);
    initial.randomizeRotationDirection = 1.0f;
    initial.startTint = 0xFFFFFF00u; // red byte 0
    ASSERT_EQ(Emit(system, 8), 8);
    const ParticleBuffer& buffer = system.GetParticles();
    for (size_t i = 0; i < 8; ++i)
    {
        // A start lifetime of 0 is treated as 0.00001 s, which keeps the inverse finite at 100000.
        EXPECT_NEAR(buffer.invStartLifetime[i], 100000.0f, 1.0f) << i;
        // At a randomised direction of 1 every particle is turned the other way, so the start
        // rotation of 1 becomes -1.
        EXPECT_EQ(buffer.rotation[2][i], -1.0f) << i;
        EXPECT_EQ(buffer.color[i].r, 0) << i;
        EXPECT_EQ(buffer.color[i].g, 255) << i;
    }
}

TEST_F(ParticleSimulationTest, StrippedPhysicsGravityWarnsOnceInAll)
{
    PhysicsInterface* physics = GetPhysicsInterface();
    SetPhysicsInterface(nullptr);
    // The warning is given once per process and remembered in a flag. Clearing it here makes the
    // count independent of earlier tests, and its old value is put back at the end.
    const bool warned = InitialModule::ExchangeGravityWarned(false);
    const char* const kWarning = "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so "
                                 "using a default value  of 9.81m/sec/sec for gravity. Disable stripping in Player "
                                 "Settings to fix this.";
    LogCapture log;
    ParticleSystem& still = MakePlaying("Still");
    Emit(still, 4);
    Step(still, 0.1f);
    EXPECT_EQ(log.Count(kWarning), 0u) << "a modifier of 0 never asks for gravity";
    for (const char* name : {"First", "Second"})
    {
        ParticleSystem& system = MakePlaying(name);
        SetCurveScalar(system.GetModules().InitialModule_.gravityModifier, 1.0f);
        Emit(system, 4);
        Step(system, 0.1f);
        // Without the physics interface the fallback gravity acts: -9.81 * 0.1 s = -0.981. Both
        // systems must fall alike, though only the first of them logs the warning.
        EXPECT_NEAR(system.GetParticles().velocity[1][0], -0.981f, 1e-5f) << name;
    }
    EXPECT_EQ(log.Count(kWarning), 1u);
    InitialModule::ExchangeGravityWarned(warned);
    SetPhysicsInterface(physics);
}

// ---- Shapes

TEST_F(ParticleSimulationTest, DefaultConeStartsOnTheDiscWithinItsAngle)
{
    ParticleSystem& system = MakePlaying();
    system.GetModules().ShapeModule_.enabled = true;
    ASSERT_EQ(Emit(system, 200), 200);
    const ParticleBuffer& buffer = system.GetParticles();
    // The default cone has a half angle of 25 degrees. A direction lies inside it when its z part
    // divided by its length is at least this cosine, which avoids taking an arc cosine for each
    // particle.
    const float cosine = std::cos(25.0f * 0.01745329f);
    for (size_t i = 0; i < 200; ++i)
    {
        const Vector3f p(buffer.position[0][i], buffer.position[1][i], buffer.position[2][i]);
        const Vector3f v(buffer.velocity[0][i], buffer.velocity[1][i], buffer.velocity[2][i]);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LE(p.x * p.x + p.y * p.y, 1.0f + 1e-5f);
        EXPECT_GE(v.z / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), cosine - 1e-4f);
    }
}

TEST_F(ParticleSimulationTest, SphereVolumeKeepsAwayFromTheCentre)
{
    ParticleSystem& system = MakePlaying();
    ShapeModule& shape = system.GetModules().ShapeModule_;
    shape.enabled = true;
    shape.type = kShapeSphere;
    shape.radius = 2.0f;
    ASSERT_EQ(Emit(system, 400), 400);
    const ParticleBuffer& buffer = system.GetParticles();
    for (size_t i = 0; i < 400; ++i)
    {
        const float d =
            std::sqrt(buffer.position[0][i] * buffer.position[0][i] + buffer.position[1][i] * buffer.position[1][i] +
                      buffer.position[2][i] * buffer.position[2][i]);
        // The inner limit scales with the radius: at radius 2 no particle may start nearer than
        // 0.342 to the centre.
        EXPECT_GE(d, 0.171f * 2.0f);
        EXPECT_LE(d, 2.0f + 1e-4f);
    }
}

// ---- The body that carries the emitter

// The physics module's answer: one body (the carrier's transform stands in
// for it) with a kinematic flag the test sets, moving at (0, 0, 34).
class OneBody final : public IdlePhysicsInterface
{
public:
    Component* FindRigidbodyInParents(GameObject&, bool& isKinematic) override
    {
        // The answer is the same for every object asked about, and the kinematic flag goes out
        // through the reference parameter.
        isKinematic = kinematic;
        return body;
    }
    Vector3f GetRigidbodyVelocity(Component&) override { return Vector3f(0.0f, 0.0f, 34.0f); }
    Component* body = nullptr;
    bool kinematic = false;
};

TEST_F(ParticleSimulationTest, ANonKinematicRigidbodyAboveAWorldSystemDrivesIt)
{
    const char* classes[] = {"Transform", nullptr};
    GameObject* carrier = CreateGameObjectFromList("Carrier", true, 0, classes);
    m_Objects.push_back(carrier);
    carrier->GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    ParticleSystem& system = MakeSystem("Particles", carrier->GetTransform());
    OneBody bodies;
    bodies.body = carrier->GetTransform();
    // Declared after the bodies object, so it is destroyed first and the physics slot is no longer
    // tied to that object when its life ends.
    ScopedSeamInstall<PhysicsInterface, ModuleInterfaceSeam> install(PhysicsSeam(), &bodies);
    struct Case
    {
        int space;
        bool kinematic;
        bool driven;
    } const cases[] = {
        {kSimulationSpaceWorld, false, true},
        {kSimulationSpaceWorld, true, false},
        {kSimulationSpaceLocal, false, false},
    };
    // Only the first combination lets the body drive the system: world space with a body that is
    // not kinematic. A kinematic body or local space is enough to rule it out.
    for (const Case& c : cases)
    {
        system.GetSettings().simulationSpace = c.space;
        bodies.kinematic = c.kinematic;
        system.GetState().firstUpdatePending = true;
        system.CaptureEmitterVelocity();
        EXPECT_EQ(system.GetState().rigidbodyDriven, c.driven) << c.space << c.kinematic;
    }
    // The first update takes the body's position as its previous one too.
    system.GetSettings().simulationSpace = kSimulationSpaceWorld;
    bodies.kinematic = false;
    system.GetState().firstUpdatePending = true;
    system.CaptureEmitterVelocity();
    EXPECT_EQ(system.GetState().rigidbodyVelocity, Vector3f(0.0f, 0.0f, 34.0f));
    EXPECT_EQ(system.GetState().previousRigidbodyPosition, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(system.GetState().rigidbodyPosition, Vector3f(1.0f, 2.0f, 3.0f));
    // Once the first update is over, each capture moves the old current position into the previous
    // one, so after the carrier's move the two differ by the 3 m travelled along x.
    system.GetState().firstUpdatePending = false;
    carrier->GetTransform()->SetPosition(Vector3f(4.0f, 2.0f, 3.0f));
    system.CaptureEmitterVelocity();
    EXPECT_EQ(system.GetState().previousRigidbodyPosition, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(system.GetState().rigidbodyPosition, Vector3f(4.0f, 2.0f, 3.0f));
}

TEST(ShapeModuleTest, LoadLimitsOfRadiusAndAngle)
{
    ShapeModule shape;
    shape.radius = 0.0f;
    shape.angle = 120.0f;
    // Values outside the limits are moved to the nearest one: a radius of 0 rises to 0.01 and an
    // angle of 120 falls to 90.
    shape.CheckConsistency();
    EXPECT_EQ(shape.radius, 0.01f);
    EXPECT_EQ(shape.angle, 90.0f);
}

// ---- Bounds

TEST_F(ParticleSimulationTest, BoundsPadTheBufferWithTheLastParticle)
{
    ParticleSystem& system = MakePlaying();
    system.GetState().proceduralInvalid = true;
    ASSERT_EQ(Emit(system, 5), 5);
    ParticleBuffer& buffer = system.GetParticles();
    buffer.position[0][4] = 42.0f;
    buffer.agePercent[4] = 17.0f;
    system.UpdateBounds();
    EXPECT_EQ(buffer.Count(), 5u);
    // Five particles are filled up to eight slots, a multiple of four, with copies of the last
    // one. Lanes read past the count then hold a real position and cannot widen the box. Count
    // stays 5, so the padding is looked at through Data.
    for (size_t i = 5; i < 8; ++i)
    {
        EXPECT_EQ(buffer.position[0].Data()[i], 42.0f) << i;
        EXPECT_EQ(buffer.agePercent.Data()[i], 17.0f) << i;
    }
}

TEST_F(ParticleSimulationTest, BoundsMargins)
{
    ParticleSystem& system = MakePlaying();
    system.GetState().proceduralInvalid = true;
    InitialModule& initial = system.GetModules().InitialModule_;
    SetCurveScalar(initial.startSize, 2.0f);
    system.UpdateBounds();
    // The margin is 0.71 for each unit of size, slightly more than half the diagonal of a unit
    // square. Size 2 gives 1.42 around the emitter, with no particles present.
    EXPECT_NEAR(system.GetState().bounds.m_Max.x, 1.42f, 1e-5f);
    EXPECT_NEAR(system.GetState().bounds.m_Min.y, -1.42f, 1e-5f);

    SetCurveScalar(initial.startSize, 1.0f);
    SetCurveScalar(initial.startSizeY, 4.0f);
    SetCurveScalar(initial.startSizeZ, 2.0f);
    initial.size3D = true;
    // The channels are prepared again after each change of size3D and before the bounds are taken.
    system.PrepareChannels();
    system.UpdateBounds();
    // With separate axes the largest one counts for every direction: sizes 1, 4 and 2 give 4 *
    // 0.71 = 2.84 along z too.
    EXPECT_NEAR(system.GetState().bounds.m_Max.z, 2.84f, 1e-5f);

    // The size modules scale the margin by the largest size their curves give.
    initial.size3D = false;
    SetCurveScalar(initial.startSize, 2.0f);
    system.PrepareChannels();
    SizeModule& size = system.GetModules().SizeModule_;
    size.enabled = true;
    SetCurveConstant(size.curve, 0.5f);
    system.UpdateBounds();
    // The factors multiply: 2 * 0.5 * 0.71 = 0.71 here, and with the size by speed curve at 3 the
    // margin below becomes 2.13.
    EXPECT_NEAR(system.GetState().bounds.m_Max.x, 0.71f, 1e-5f);
    SizeBySpeedModule& bySpeed = system.GetModules().SizeBySpeedModule_;
    bySpeed.enabled = true;
    SetCurveConstant(bySpeed.curve, 3.0f);
    system.UpdateBounds();
    EXPECT_NEAR(system.GetState().bounds.m_Max.x, 2.13f, 1e-5f);
}

TEST_F(ParticleSimulationTest, StretchedParticlesAddTheirTail)
{
    ParticleSystem& system = MakePlaying();
    system.GetState().proceduralInvalid = true;
    GameObject& gameObject = *system.GetGameObject();
    ParticleSystemRenderer* renderer = gameObject.FindComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    renderer->m_RenderMode = 1;
    renderer->m_LengthScale = 2.0f;
    renderer->m_VelocityScale = 0.1f;
    // A start size of 0 removes the ordinary margin, so the box shows the tail alone. The
    // particle's own size is set to 1 further down.
    SetCurveScalar(system.GetModules().InitialModule_.startSize, 0.0f);
    ASSERT_EQ(Emit(system, 1), 1);
    ParticleBuffer& buffer = system.GetParticles();
    // The particle sits at the origin and moves along z at 10, with no animated velocity added.
    for (int a = 0; a < 3; ++a)
        buffer.position[a][0] = buffer.animatedVelocity[a][0] = 0.0f, buffer.velocity[a][0] = a == 2 ? 10.0f : 0.0f;
    buffer.size[0][0] = 1.0f;
    system.UpdateBounds();
    // The tail is size times length scale plus speed times velocity scale: 1 * 2 + 10 * 0.1 = 3.
    // It trails behind the motion, so only the lower z bound moves.
    EXPECT_NEAR(system.GetState().bounds.m_Min.z, -3.0f, 1e-5f);
    EXPECT_NEAR(system.GetState().bounds.m_Max.z, 0.0f, 1e-5f);
    renderer->m_RenderMode = 0;
}
} // namespace

// ---- The per-frame update through the manager and the job system

namespace
{
class ParticleUpdateTest : public ParticleSimulationTest
{
protected:
    void SetUp() override
    {
        ParticleSimulationTest::SetUp();
        // The frame time is static and outlives a test, so it is set again here; one test leaves
        // it at 0. Being static, it can be read by the lambda without a capture.
        s_Delta = 0.1f;
        m_Manager.SetDeltaSource([] { return s_Delta; });
    }
    // An emitting looping system with a fixed seed.
    ParticleSystem& MakeEmitting(const char* name)
    {
        ParticleSystem& system = MakePlaying(name);
        system.GetModules().EmissionModule_.enabled = true;
        system.GetModules().ShapeModule_.enabled = true;
        SetCurveScalar(system.GetModules().InitialModule_.gravityModifier, 0.0f);
        return system;
    }
    // One whole frame: UpdateAll schedules the systems' jobs, then the sync waits for them and
    // takes finished systems off the list. Results may be read after it returns.
    static void Frame()
    {
        ParticleSystemManager::UpdateAll();
        ParticleSystemManager::SyncAllAndRemoveFinished();
    }
    static inline float s_Delta = 0.1f;
};

TEST_F(ParticleUpdateTest, APausedFrameSchedulesNothing)
{
    ParticleSystem& system = MakeEmitting("Paused");
    // The system has to be in the manager's list, or the missing job below would prove nothing
    // about the zero frame time.
    ASSERT_GE(system.GetManagerIndex(), 0);
    s_Delta = 0.0f;
    ParticleSystemManager::UpdateAll();
    EXPECT_FALSE(system.IsUpdateJobPending());
    ParticleSystemManager::SyncAll();
    EXPECT_EQ(system.GetTime(), 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 0u);
}

TEST_F(ParticleUpdateTest, ACollidingSystemHasFinishedWhenTheUpdateReturns)
{
    ParticleSystem& system = MakeEmitting("Colliding");
    system.GetModules().CollisionModule_.enabled = true;
    ParticleSystemManager::UpdateAll();
    // The job still counts as pending until SyncAll, yet the clock and the particle count already
    // show the frame's result. One particle is what 10 a second gives in 0.1 s.
    EXPECT_TRUE(system.IsUpdateJobPending());
    EXPECT_NEAR(system.GetTime(), 0.1f, 1e-6f);
    EXPECT_EQ(system.GetParticleCount(), 1u);
    ParticleSystemManager::SyncAll();
    EXPECT_FALSE(system.IsUpdateJobPending());
}

TEST_F(ParticleUpdateTest, AFinishedSystemLeavesTheListInTheSameFrame)
{
    ParticleSystem& system = MakeEmitting("Finishing");
    system.GetModules().EmissionModule_.enabled = false;
    Emit(system, 1);
    // At a lifetime of 1 s the 0.1 s frame adds 10 percent of age, which takes the particle from
    // 99 past 100, so it dies in this frame.
    system.GetParticles().agePercent[0] = 99.0f;
    system.GetParticles().invStartLifetime[0] = 1.0f;
    // Only the emission is stopped, so the system stays in the list for as long as its last
    // particle lives.
    system.Stop(kStopEmitting);
    ASSERT_GE(system.GetManagerIndex(), 0);
    Frame();
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_EQ(system.GetManagerIndex(), -1);
    EXPECT_EQ(system.GetState().playState, kParticleSystemStopped);
}

TEST_F(ParticleUpdateTest, InlineAndWorkerJobsGiveTheSameParticles)
{
    const bool created = IsJobSystemCreated();
    // A job system is created only when there is none, and only that one is shut down at the end;
    // one found running is left alone.
    if (!created)
        InitializeJobSystem(9);
    const auto run = [&](bool inlineJobs, const char* name)
    {
        m_Manager.SetRunJobsInline(inlineJobs);
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 6; ++i)
        {
            ParticleSystem& system = MakeEmitting(name);
            // Enough particles for the noise to run both here and in jobs.
            SetCurveScalar(system.GetModules().EmissionModule_.rateOverTime, 400.0f);
            // Each run makes six systems that take 20 frames of 0.1 s, so at 400 a second they
            // emit throughout 2 s with noise applied to every particle.
            SetCurveScalar(system.GetModules().InitialModule_.gravityModifier, 0.0f);
            system.GetModules().NoiseModule_.enabled = true;
            systems.push_back(&system);
        }
        for (int frame = 0; frame < 20; ++frame)
            Frame();
        std::vector<float> values;
        for (ParticleSystem* system : systems)
        {
            const ParticleBuffer& buffer = system->GetParticles();
            for (size_t i = 0; i < buffer.Count(); ++i)
                for (int a = 0; a < 3; ++a)
                    values.push_back(buffer.position[a][i]), values.push_back(buffer.velocity[a][i]);
            // The first run's systems are stopped so that they do not go on updating beside those
            // of the second.
            system->Stop();
        }
        return values;
    };
    const std::vector<float> inlineRun = run(true, "Inline");
    const std::vector<float> workerRun = run(false, "Workers");
    m_Manager.SetRunJobsInline(false);
    // Two empty lists would compare as equal, so there must be particles. The comparison after it
    // is exact: neither the thread a job ran on nor the order of jobs may change a single value.
    EXPECT_FALSE(inlineRun.empty());
    EXPECT_EQ(inlineRun, workerRun);
    if (!created)
        ShutdownJobSystem();
}
} // namespace

namespace
{
// Sub-emitter entries that lead back to a system scheduled this frame stop
// there; every system of the chain is still updated once.
TEST_F(ParticleUpdateTest, ASubEmitterCycleBelowARootIsScheduledOnce)
{
    ParticleSystem& root = MakeEmitting("Root");
    ParticleSystem& first = MakeEmitting("First");
    ParticleSystem& second = MakeEmitting("Second");
    const auto link = [](ParticleSystem& from, ParticleSystem& to)
    {
        from.GetModules().SubModule_.enabled = true;
        from.GetModules().SubModule_.AddSubEmitter(to.GetInstanceID(), SubEmitterData::kSubEmitterBirth, 0);
    };
    // The links run from root to first, on to second and back to first, so following them without
    // a check would never end.
    link(root, first);
    link(first, second);
    link(second, first);
    Frame();
    EXPECT_FALSE(root.GetState().isSubEmitter);
    EXPECT_TRUE(first.GetState().isSubEmitter);
    EXPECT_TRUE(second.GetState().isSubEmitter);
    // A system scheduled twice would show 0.2 s here. The root has nothing pointing at it, so it
    // alone is not marked as a sub-emitter.
    EXPECT_NEAR(first.GetTime(), 0.1f, 1e-6f);
    EXPECT_NEAR(second.GetTime(), 0.1f, 1e-6f);
}
} // namespace

// ---- Mesh shapes

namespace
{
const TypeSystemTestRegistration s_MeshClass(
    [](TypeRegistry& registry) {
        RegisterMissingTestClasses(registry, {{"Mesh", &Mesh::RegisterClass}});
    });

// Two submeshes: a small triangle near the origin and a large one at x = 10.
Mesh& MakeTwoTriangleMesh(int secondTopology)
{
    // The caller owns the mesh and must destroy it. The triangles have areas of 0.005 and 2, far
    // enough apart to make sorting and weighting by area visible.
    Mesh& mesh = *Object::Produce<Mesh>();
    const Vector3f positions[6] = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}, {10, 0, 0}, {12, 0, 0}, {10, 2, 0}};
    mesh.SetVertices(positions, 6);
    mesh.SetSubMeshCount(2, false);
    const uint32_t first[3] = {0, 1, 2}, second[3] = {3, 4, 5};
    mesh.SetIndices32(first, 3, 0, kPrimitiveTriangles, false);
    // Lines take only the first two of the three indices, since they come in pairs.
    mesh.SetIndices32(second, secondTopology == kPrimitiveLines ? 2 : 3, 1, secondTopology, false);
    return mesh;
}

TEST(ShapeMeshTest, ASubmeshOfLinesLeavesNoTriangleTable)
{
    Mesh& mesh = MakeTwoTriangleMesh(kPrimitiveLines);
    ShapeModule shape;
    shape.type = kShapeMesh;
    shape.m_Mesh = &mesh;
    shape.ResolveMeshSource();
    // One submesh that is not made of triangles empties the whole table, even though the first
    // submesh has a usable triangle, and the shape reports no mesh.
    EXPECT_TRUE(shape.GetTriangleTable().Empty());
    EXPECT_EQ(shape.GetShapeMesh(), nullptr);
    DestroyObjectInstance(&mesh);
}

TEST(ShapeMeshTest, TheTableIsSortedByAreaAndClampsTheMaterialIndex)
{
    Mesh& mesh = MakeTwoTriangleMesh(kPrimitiveTriangles);
    ShapeModule shape;
    shape.type = kShapeMesh;
    shape.m_Mesh = &mesh;
    shape.ResolveMeshSource();
    ASSERT_EQ(shape.GetTriangleTable().Size(), 2u);
    // The largest area comes first, so the second submesh's triangle, starting at vertex 3, heads
    // the table.
    EXPECT_FLOAT_EQ(shape.GetTriangleTable()[0].area, 2.0f);
    EXPECT_EQ(shape.GetTriangleTable()[0].index[0], 3u);

    // An index past the last submesh (set by a script) samples the last one.
    shape.m_UseMeshMaterialIndex = true;
    shape.m_MeshMaterialIndex = 5;
    shape.ResolveMeshSource();
    // The clamped index is written back to the module: 5 becomes 1, the last of two submeshes. The
    // table then holds that submesh's triangle only, still with indices into the whole mesh.
    EXPECT_EQ(shape.m_MeshMaterialIndex, 1);
    ASSERT_EQ(shape.GetTriangleTable().Size(), 1u);
    EXPECT_EQ(shape.GetTriangleTable()[0].index[1], 4u);
    DestroyObjectInstance(&mesh);
}

TEST_F(ParticleSimulationTest, TrianglePlacementLandsOnTheMesh)
{
    Mesh& mesh = MakeTwoTriangleMesh(kPrimitiveTriangles);
    ParticleSystem& system = MakePlaying();
    ShapeModule& shape = system.GetModules().ShapeModule_;
    shape.enabled = true;
    shape.type = kShapeMesh;
    shape.placementMode = 2;
    shape.m_Mesh = &mesh;
    // Emit samples the triangle table, so the mesh data has to be prepared before it.
    shape.PrepareMeshData();
    ASSERT_EQ(Emit(system, 100), 100);
    const ParticleBuffer& buffer = system.GetParticles();
    int onLarge = 0;
    for (size_t i = 0; i < 100; ++i)
    {
        const float x = buffer.position[0][i], y = buffer.position[1][i];
        // Each triangle has a right angle at its lowest corner, so a point is inside when both
        // offsets from that corner are not negative and their sum is at most the side length: 2
        // for the large one, 0.1 for the small one.
        const bool large = x >= 10.0f - 1e-4f && y >= -1e-4f && (x - 10.0f) + y <= 2.0f + 1e-4f;
        const bool small = x >= -1e-4f && y >= -1e-4f && x + y <= 0.1f + 1e-4f;
        EXPECT_TRUE(large || small) << x << ", " << y;
        onLarge += large ? 1 : 0;
    }
    // The large triangle has 2 of the 2.005 total area, about 99.8 percent. An even choice between
    // the two would put only about half of the particles there.
    EXPECT_GT(onLarge, 90) << "area-weighted";
    DestroyObjectInstance(&mesh);
}
} // namespace

namespace
{
TEST_F(ParticleSimulationTest, TheStepReleasesTheMeshDataItsShapeTook)
{
    Mesh& first = MakeTwoTriangleMesh(kPrimitiveTriangles);
    Mesh& second = MakeTwoTriangleMesh(kPrimitiveLines);
    ParticleSystem& system = MakePlaying();
    ShapeModule& shape = system.GetModules().ShapeModule_;
    shape.enabled = true;
    shape.type = kShapeMesh;
    shape.m_Mesh = &first;
    shape.PrepareMeshData();
    ASSERT_EQ(shape.GetTriangleTable().Size(), 2u);
    shape.m_Mesh = &second;
    // While the first mesh's data is held, this call changes nothing, although the shape now
    // points at another mesh. The particles of one step are thus placed from one consistent table.
    shape.PrepareMeshData();
    EXPECT_EQ(shape.GetTriangleTable().Size(), 2u) << "held until the step ends";
    Step(system, 0.1f);
    // The step has given the data up, so the next preparation reads the mesh again and finds its
    // submesh of lines, which leaves the table empty.
    EXPECT_FALSE(shape.shapeMeshDataHeld);
    shape.PrepareMeshData();
    EXPECT_TRUE(shape.GetTriangleTable().Empty()) << "the next step sees the new mesh";
    DestroyObjectInstance(&first);
    DestroyObjectInstance(&second);
}

TEST(ShapeMeshTest, AChangedMeshIsTabledAgainAtTheNextPreparation)
{
    Mesh& mesh = MakeTwoTriangleMesh(kPrimitiveTriangles);
    ShapeModule shape;
    shape.type = kShapeMesh;
    shape.m_Mesh = &mesh;
    shape.PrepareMeshData();
    ASSERT_EQ(shape.GetTriangleTable().Size(), 2u);
    const uint32_t lines[2] = {3, 4};
    mesh.SetIndices32(lines, 2, 1, kPrimitiveLines, false);
    // The mesh changed in place and the shape's pointer is still the same, so the table has to be
    // dropped explicitly; the next preparation then builds it from the new indices.
    shape.ClearMeshReference();
    EXPECT_TRUE(shape.GetTriangleTable().Empty());
    shape.PrepareMeshData();
    EXPECT_TRUE(shape.GetTriangleTable().Empty()) << "the mesh now has a submesh of lines";
    DestroyObjectInstance(&mesh);
}
} // namespace
