/*
 * Runs the particle modules on small systems and compares the results with values worked out by
 * hand. The fixture emits particles, puts them to rest and runs the first module pass, where
 * forces build up in the velocity while the animated velocity is cleared and rebuilt each time.
 * Tests that need a value the pass would clear, or a stage outside it, call the module directly.
 * The noise tests add a fixture with particles spread over known points, and the load tests give a
 * module bad settings and check what CheckConsistency turns them into.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Particles/Modules/ModuleLanes.h"
#include "Runtime/Particles/Values/PackedGradient.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

// The per-step module passes on the particles of a playing system, with
// worked values.
namespace
{
constexpr float kPi = 3.14159265f;

// Two constants lo and hi (the constants are the curves' first keys).
void SetTwoConstants(MinMaxCurve& curve, float lo, float hi)
{
    AnimationCurve low, high;
    low.AddKey(Keyframe(0.0f, lo));
    high.AddKey(Keyframe(0.0f, hi));
    curve.minMaxState = MinMaxCurve::kCurveModeTwoConstants;
    curve.SetMinCurve(low);
    curve.SetMaxCurve(high);
    // A scalar of 1 leaves the two keys unscaled, so the limits are exactly lo and hi.
    SetCurveScalar(curve, 1.0f);
}

// Positive angles turn x towards y: 90 degrees takes (1, 0, 0) to (0, 1, 0), within float
// rounding.
Matrix4x4f RotationAboutZ(float degrees)
{
    Matrix3x3f rotation;
    rotation.SetAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), degrees * kPi / 180.0f);
    Matrix4x4f m;
    m.SetFromMatrix3x3(rotation);
    return m;
}

class ModulePassTest : public ParticleSimulationTest
{
protected:
    // A playing system with count particles at rest at the origin.
    ParticleSystem& MakeResting(size_t count = 4, const char* name = "Particles")
    {
        // The particles are emitted normally, which gives them their seeds and lifetimes, and are
        // then stopped. Whatever velocity a test reads later therefore comes from the module it
        // switched on.
        ParticleSystem& system = MakePlaying(name);
        Emit(system, int(count));
        ParticleBuffer& buffer = system.GetParticles();
        for (size_t i = 0; i < buffer.Count(); ++i)
            for (int a = 0; a < 3; ++a)
                buffer.position[a][i] = buffer.velocity[a][i] = buffer.animatedVelocity[a][i] = 0.0f;
        return system;
    }
    // Both matrices are written together because modules use either direction, and they have to
    // stay inverses of each other.
    static void SetEmitterRotation(ParticleSystem& system, float degrees)
    {
        system.GetState().localToWorld = RotationAboutZ(degrees);
        system.GetState().worldToLocal = RotationAboutZ(-degrees);
    }
    // Runs the first pass over all particles with the same time step in each of the four lanes.
    // Wind zones are gathered into the context and the channels are prepared before the pass reads
    // them, and the context's data is released once the pass is done. Ages stay as the test set
    // them, so a test that needs a particle to grow older calls Step instead.
    static void Pass1(ParticleSystem& system, float dt)
    {
        ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
        if (system.GetModules().ExternalForcesModule_.enabled)
            ExternalForcesModule::GatherWindZones(context);
        const float lanes[4] = {dt, dt, dt, dt};
        system.PrepareChannels();
        ParticleSystem::ModulePass1(context, system.GetParticles(), 0, system.GetParticleCount(), lanes);
        context.ReleaseUpdateData();
    }
    static Vector3f Velocity(const ParticleSystem& system, size_t i = 0)
    {
        return ModuleLanes::Get(system.GetParticles().velocity, i);
    }
    static Vector3f Animated(const ParticleSystem& system, size_t i = 0)
    {
        return ModuleLanes::Get(system.GetParticles().animatedVelocity, i);
    }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what = "")
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(actual[a], expected[a], tolerance) << what << " axis " << a;
}

// ---- Order

TEST_F(ModulePassTest, PassOneRunsTheModulesInTheirFixedOrderAfterClearingTheAnimatedVelocity)
{
    DynamicArray<const char*> names(kMemTempAlloc);
    ParticleSystem::GetModulePass1Order(names);
    const std::vector<std::string> expected = {"InitialModule",        "RotationModule",        "VelocityModule",
                                               "NoiseModule",          "InheritVelocityModule", "ForceModule",
                                               "ExternalForcesModule", "ClampVelocityModule",   "RotationBySpeedModule",
                                               "CustomDataModule"};
    ASSERT_EQ(names.Size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(names[i], expected[i]) << i;

    // The velocity over lifetime adds to a cleared animated velocity: two
    // steps leave one step's worth.
    ParticleSystem& system = MakeResting();
    VelocityModule& velocity = system.GetModules().VelocityModule_;
    velocity.enabled = true;
    SetCurveConstant(velocity.x, 2.0f);
    Pass1(system, 0.02f);
    Pass1(system, 0.02f);
    // The curve's value is a velocity and is not multiplied by the time step: the result is 2, not
    // 0.04. Without the clearing, the second pass would leave 4.
    ExpectNear(Animated(system), Vector3f(2.0f, 0.0f, 0.0f), 0.0f);
}

// ---- Forces

TEST_F(ModulePassTest, ConstantForcesAccelerateInTheSimulationSpace)
{
    ParticleSystem& system = MakeResting();
    ForceModule& force = system.GetModules().ForceModule_;
    force.enabled = true;
    SetCurveConstant(force.y, -9.81f);
    Pass1(system, 0.02f);
    // Force times step: -9.81 × 0.02 = -0.1962. The velocity is kept between passes, so the second
    // one doubles it.
    EXPECT_NEAR(Velocity(system).y, -0.1962f, 1e-6f);
    Pass1(system, 0.02f);
    EXPECT_NEAR(Velocity(system).y, -0.3924f, 1e-6f);
    ExpectNear(Animated(system), Vector3f(0.0f, 0.0f, 0.0f), 0.0f, "animated velocity untouched");

    // A local force in a world-space system turned 90 degrees about z.
    ParticleSystem& turned = MakeResting(4, "Turned");
    turned.GetSettings().simulationSpace = kSimulationSpaceWorld;
    SetEmitterRotation(turned, 90.0f);
    ForceModule& local = turned.GetModules().ForceModule_;
    local.enabled = true;
    SetCurveConstant(local.x, 1.0f);
    Pass1(turned, 1.0f);
    // The emitter's x axis points along world y, so a local force of (1, 0, 0) over one second
    // gives a world velocity of (0, 1, 0).
    ExpectNear(Velocity(turned), Vector3f(0.0f, 1.0f, 0.0f), 1e-6f);
}

TEST_F(ModulePassTest, MixedAxisModesEvaluateEachAxisByItsOwnMode)
{
    ParticleSystem& system = MakeResting();
    ForceModule& force = system.GetModules().ForceModule_;
    force.enabled = true;
    SetCurveConstant(force.x, 3.0f);
    SetCurveLine(force.y, 4.0f);
    // With equal limits the random pick between them does not matter, and the axis still takes the
    // two-constants path.
    SetTwoConstants(force.z, 1.0f, 1.0f);
    // Ages are percentages, so 50 is halfway along the line from 0 to 4 and y reads 2. With a step
    // of 1 s the velocity equals the force.
    system.GetParticles().agePercent[0] = 50.0f;
    Pass1(system, 1.0f);
    ExpectNear(Velocity(system), Vector3f(3.0f, 2.0f, 1.0f), 1e-4f);
}

TEST_F(ModulePassTest, ParticlesBornWithinAStepGetTheForceIntegratedOverTheirAge)
{
    struct Case
    {
        const char* name;
        bool line;
        Vector3f velocity, position;
    } const cases[] = {
        // 0.01 s old under a constant (2, 0, 0): F·a and F·a²/2.
        {"constant", false, {0.02f, 0.0f, 0.0f}, {0.0001f, 0.0f, 0.0f}},
        // Under the line 2·t of the age (lifetime 1): 2·t²/2 and 2·t³/6.
        {"curve", true, {0.0001f, 0.0f, 0.0f}, {2.0f * 1e-6f / 6.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeResting(4, c.name);
        ParticleBuffer& buffer = system.GetParticles();
        // One percent of a lifetime of 1 s makes each particle 0.01 s old.
        for (size_t i = 0; i < 4; ++i)
            buffer.invStartLifetime[i] = 1.0f, buffer.agePercent[i] = 1.0f;
        ForceModule& force = system.GetModules().ForceModule_;
        if (c.line)
            SetCurveLine(force.x, 2.0f);
        else
            SetCurveConstant(force.x, 2.0f);
        // Covers the part of the step a particle has already lived when it is emitted. Velocity
        // gets the first integral of the force over that age and position the second: for the
        // constant, 2 × 0.01 = 0.02 and 2 × 0.0001 / 2 = 0.0001.
        force.IntegrateNewParticles(system.GetSettings(), system.GetState(), buffer, 0, 4);
        ExpectNear(Velocity(system), c.velocity, 1e-7f, c.name);
        // The curve case moves a particle by only about 3.3e-7, so the position needs a much
        // tighter tolerance than the velocity.
        ExpectNear(ModuleLanes::Get(buffer.position, 0), c.position, 1e-9f, c.name);
    }
}

// The scene's wind zones as a test gives them.
class FixedWind final : public WindInterface
{
public:
    // Hands out a copy of the current list, so a test can replace the zones between two passes.
    void GetActiveWindZones(std::vector<WindZoneSample>& out) override { out = zones; }
    std::vector<WindZoneSample> zones;
};

TEST_F(ModulePassTest, WindZonesPushAlongTheirAxisOrTowardsTheirCentre)
{
    FixedWind wind;
    // Declared after the wind it points to, so the installation ends before the wind is destroyed.
    ScopedSeamInstall<WindInterface, ModuleInterfaceSeam> install(WindSeam(), &wind);
    WindZoneSample directional;
    directional.forward = Vector3f(0.0f, 0.0f, 1.0f);
    directional.windMain = 2.0f;
    wind.zones = {directional};
    ParticleSystem& system = MakeResting();
    system.GetSettings().simulationSpace = kSimulationSpaceWorld;
    ExternalForcesModule& external = system.GetModules().ExternalForcesModule_;
    external.enabled = true;
    external.multiplier = 0.5f;
    Pass1(system, 0.1f);
    // Main force 2 × multiplier 0.5 × step 0.1 = 0.1 along the zone's forward axis.
    ExpectNear(Velocity(system), Vector3f(0.0f, 0.0f, 0.1f), 1e-6f);

    // A spherical zone reaches only systems its sphere touches; a particle
    // at its centre is not pushed.
    WindZoneSample sphere;
    sphere.mode = 1;
    sphere.radius = 4.0f;
    sphere.windMain = 1.0f;
    sphere.position = Vector3f(2.0f, 0.0f, 0.0f);
    wind.zones = {sphere};
    // Particle 1 moves to the sphere's centre, while particle 0 stays at the origin, 2 units away.
    system.GetParticles().position[0][1] = 2.0f;
    // The bounds decide whether a sphere reaches the system at all, so they are set by hand to
    // span both particles.
    system.GetState().bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f));
    // Clears the push of the directional zone from particle 0. Particle 1 keeps its 0.1, which is
    // why that value is expected again below.
    ModuleLanes::Set(system.GetParticles().velocity, 0, Vector3f(0.0f, 0.0f, 0.0f));
    Pass1(system, 1.0f);
    // At distance 2 of 4: 0.5 × (1 − 0.25) towards +x.
    ExpectNear(Velocity(system, 0), Vector3f(0.375f, 0.0f, 0.0f), 1e-5f, "half-way");
    ExpectNear(Velocity(system, 1), Vector3f(0.0f, 0.0f, 0.1f), 1e-6f, "at the centre");
    // The sphere covers x from -2 to 6 and the new bounds begin at 10. Particle 0 itself is still
    // inside the sphere, but the zone is skipped for the whole system, so its velocity stays at
    // 0.375 and does not double.
    system.GetState().bounds = MinMaxAABB(Vector3f(10.0f, 0.0f, 0.0f), Vector3f(12.0f, 0.0f, 0.0f));
    Pass1(system, 1.0f);
    ExpectNear(Velocity(system, 0), Vector3f(0.375f, 0.0f, 0.0f), 1e-5f, "a sphere that misses the bounds");
}

TEST(WindZoneRecordTest, ThePulseScalesTheMainForce)
{
    WindZoneSample zone;
    zone.windMain = 1.0f;
    zone.pulseMagnitude = 1.0f;
    zone.pulseFrequency = 0.5f;
    // At time 0 a pulse of magnitude 1 adds 0.999 of the main force, which gives 1.999. With a
    // magnitude of 0 the strength is the main force, whatever the time and frequency.
    EXPECT_FLOAT_EQ(ExternalForcesModule::MakeWindZoneRecord(zone, 0.0).strength, 1.999f);
    zone.pulseMagnitude = 0.0f;
    EXPECT_FLOAT_EQ(ExternalForcesModule::MakeWindZoneRecord(zone, 7.0).strength, 1.0f);
}

// ---- Speed limit

TEST_F(ModulePassTest, TheSpeedLimitRemovesTheDampedExcess)
{
    // The limit applies to the sum of velocity and animated velocity, but the correction goes into
    // the velocity alone. An animated 8 under a limit of 5 therefore leaves a velocity of -3.
    // Damping is scaled to steps of 1/30 s: the excess kept is (1 - dampen) to the power 30 × dt,
    // so at 0.5 and 1/60 s it is 5 × 0.7071 = 3.5355, and 10 becomes 8.5355. A per-axis limit
    // keeps the sign, so -5 becomes -1.
    struct Case
    {
        const char* name;
        bool separateAxis;
        Vector3f limit; // x, y, z limits, or the speed limit in x
        float dampen, dt;
        Vector3f velocity, animated, expected;
    } const cases[] = {
        {"whole excess", false, {5, 0, 0}, 1.0f, 0.02f, {10, 0, 0}, {0, 0, 0}, {5, 0, 0}},
        {"half per 1/30 s", false, {5, 0, 0}, 0.5f, 1.0f / 30.0f, {10, 0, 0}, {0, 0, 0}, {7.5f, 0, 0}},
        {"half a 1/30 s", false, {5, 0, 0}, 0.5f, 1.0f / 60.0f, {10, 0, 0}, {0, 0, 0}, {8.5355339f, 0, 0}},
        {"no damping", false, {5, 0, 0}, 0.0f, 0.02f, {10, 0, 0}, {0, 0, 0}, {10, 0, 0}},
        {"per axis", true, {1, 100, 100}, 1.0f, 0.02f, {-5, 0, 0}, {0, 0, 0}, {-1, 0, 0}},
        {"a tiny total stops", false, {5, 0, 0}, 1.0f, 0.02f, {0, 0, 0}, {0.001f, 0, 0}, {-0.001f, 0, 0}},
        {"animated alone too fast", false, {5, 0, 0}, 1.0f, 0.02f, {0, 0, 0}, {8, 0, 0}, {-3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeResting(4, c.name);
        ClampVelocityModule& clamp = system.GetModules().ClampVelocityModule_;
        clamp.separateAxis = c.separateAxis;
        clamp.dampen = c.dampen;
        SetCurveConstant(clamp.x, c.limit.x), SetCurveConstant(clamp.y, c.limit.y);
        // The x limit also serves as the speed limit, and separateAxis decides which of the two is
        // read.
        SetCurveConstant(clamp.z, c.limit.z), SetCurveConstant(clamp.magnitude, c.limit.x);
        ParticleBuffer& buffer = system.GetParticles();
        ModuleLanes::Set(buffer.velocity, 0, c.velocity);
        ModuleLanes::Set(buffer.animatedVelocity, 0, c.animated);
        const float lanes[4] = {c.dt, c.dt, c.dt, c.dt};
        // Called directly because the full pass would clear the animated velocity set above before
        // the clamp could read it.
        clamp.Update(system.GetSettings(), system.GetState(), buffer, 0, 4, lanes);
        ExpectNear(Velocity(system), c.expected, 1e-5f, c.name);
    }
}

TEST_F(ModulePassTest, PerAxisLimitsInAnotherSpaceClampThereAndComeBack)
{
    struct Case
    {
        bool limitsInWorld;
        Vector3f expected;
    } const cases[] = {
        {false, {5, 0, 0}}, // local limits: x is below 100
        {true, {1, 0, 0}},  // world limits: local x is world y, limited to 1
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeResting(4, c.limitsInWorld ? "World limits" : "Local limits");
        // With a quarter turn the local velocity (5, 0, 0) is (0, 5, 0) in the world. World limits
        // cut its y to 1, and turning back gives the local (1, 0, 0). Local limits compare 5 with
        // 100 and change nothing.
        SetEmitterRotation(system, 90.0f);
        ClampVelocityModule& clamp = system.GetModules().ClampVelocityModule_;
        clamp.separateAxis = true;
        clamp.inWorldSpace = c.limitsInWorld;
        SetCurveConstant(clamp.x, 100.0f), SetCurveConstant(clamp.y, 1.0f), SetCurveConstant(clamp.z, 100.0f);
        ModuleLanes::Set(system.GetParticles().velocity, 0, Vector3f(5.0f, 0.0f, 0.0f));
        const float lanes[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        clamp.Update(system.GetSettings(), system.GetState(), system.GetParticles(), 0, 4, lanes);
        ExpectNear(Velocity(system), c.expected, 1e-5f, c.limitsInWorld ? "world" : "local");
    }
}

TEST(ClampVelocityModuleTest, LoadLimits)
{
    ClampVelocityModule clamp;
    // The dampen value is the share of the excess that is removed, so it is cut to 1, and a
    // negative speed limit is raised to 0.
    clamp.dampen = 2.0f;
    SetCurveScalar(clamp.magnitude, -3.0f);
    clamp.CheckConsistency();
    EXPECT_EQ(clamp.dampen, 1.0f);
    EXPECT_EQ(clamp.magnitude.scalar, 0.0f);
}

// ---- Noise

TEST(NoiseJobsTest, RangesHoldAtMost500ParticlesInWholeGroups)
{
    // The number of jobs is the count divided by 500, rounded up. Each job takes an even share
    // rounded up to a multiple of 4, and the last takes the rest. For 1001 particles that is 3
    // jobs: 334 rounds up to 336, twice, and 329 remain. An empty range makes no jobs.
    struct Case
    {
        size_t count;
        std::vector<size_t> sizes;
    } const cases[] = {
        {1, {1}}, {500, {500}}, {501, {252, 249}}, {999, {500, 499}}, {1001, {336, 336, 329}}, {0, {}},
    };
    for (const Case& c : cases)
    {
        DynamicArray<NoiseJobRange> ranges(kMemTempAlloc);
        // Starting at 8 rather than 0 shows that the ranges are offset by the first index, and the
        // loop below checks that they join without gaps.
        NoiseModule::SplitIntoJobs(8, 8 + c.count, ranges);
        ASSERT_EQ(ranges.Size(), c.sizes.size()) << c.count;
        size_t next = 8;
        for (size_t k = 0; k < ranges.Size(); ++k)
        {
            EXPECT_EQ(ranges[k].first, next) << c.count;
            EXPECT_EQ(ranges[k].end - ranges[k].first, c.sizes[k]) << c.count << " job " << k;
            next = ranges[k].end;
        }
    }
}

class NoiseTest : public ModulePassTest
{
protected:
    // Particles spread over a few units, with the noise on and its
    // strength 1, undamped.
    ParticleSystem& MakeNoisy(const char* name, uint32_t seed = 7, size_t count = 8)
    {
        ParticleSystem& system = MakeResting(count, name);
        system.SetRandomSeed(seed);
        ParticleBuffer& buffer = system.GetParticles();
        // The positions follow a fixed formula, so particle i is at the same point in each system
        // and results can be compared between systems. Particle 1, for example, is at (0.37, 0.98,
        // 1.59).
        for (size_t i = 0; i < buffer.Count(); ++i)
            for (int a = 0; a < 3; ++a)
                buffer.position[a][i] = 0.37f * float(i) + 0.61f * float(a);
        NoiseModule& noise = system.GetModules().NoiseModule_;
        noise.enabled = true;
        noise.damping = false;
        return system;
    }
    // Noise goes into the animated velocity, which the pass clears first, so the value returned is
    // the noise of this pass alone and does not add up over calls.
    static Vector3f Noise(ParticleSystem& system, size_t i = 0)
    {
        Pass1(system, 0.02f);
        return Animated(system, i);
    }
};

TEST_F(NoiseTest, AnUnknownQualityLogsAndMovesNothing)
{
    ParticleSystem& system = MakeNoisy("Quality");
    system.GetModules().NoiseModule_.quality = 3;
    // The capture has to exist before the pass runs. One message is expected for the whole pass,
    // not one for each of the eight particles.
    LogCapture log;
    ExpectNear(Noise(system), Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(log.Count("Unexpected number of dimensions passed to particle noise"), 1u);
}

TEST_F(NoiseTest, DampingDividesTheStrengthByTheFrequency)
{
    ParticleSystem& system = MakeNoisy("Damping");
    NoiseModule& noise = system.GetModules().NoiseModule_;
    noise.frequency = 2.0f;
    const Vector3f undamped = Noise(system);
    // Half of zero is zero, so without this check the comparison below would also pass for noise
    // that did nothing.
    ASSERT_GT(std::fabs(undamped.x) + std::fabs(undamped.y) + std::fabs(undamped.z), 0.0f);
    noise.damping = true;
    // A frequency of 2 scales the strength by 1/2. The frequency was set before the first sample,
    // so both samples read the same field.
    ExpectNear(Noise(system), undamped * 0.5f, 1e-5f);
}

TEST_F(NoiseTest, FurtherOctavesOfNoAmplitudeChangeNothing)
{
    ParticleSystem& system = MakeNoisy("Octaves");
    NoiseModule& noise = system.GetModules().NoiseModule_;
    const Vector3f one = Noise(system, 5);
    noise.octaves = 3;
    noise.octaveMultiplier = 0.0f;
    // The tolerance is 0: octaves with no amplitude must neither add anything nor rescale the
    // first one.
    ExpectNear(Noise(system, 5), one, 0.0f);
    noise.octaveMultiplier = 0.5f;
    const Vector3f more = Noise(system, 5);
    EXPECT_NE(more.x, one.x) << "amplitudes above 0 add octaves";
}

TEST_F(NoiseTest, EqualSeedsMoveAlikeAndOtherSeedsElsewhere)
{
    ParticleSystem& first = MakeNoisy("First", 7);
    ParticleSystem& second = MakeNoisy("Second", 7);
    ParticleSystem& other = MakeNoisy("Other", 8);
    // Equal seeds have to agree exactly, while for the other seed a difference in x is enough.
    const Vector3f a = Noise(first, 3), b = Noise(second, 3), c = Noise(other, 3);
    ExpectNear(a, b, 0.0f);
    EXPECT_NE(a.x, c.x);
}

TEST_F(NoiseTest, OneDimensionalNoiseReadsOneCoordinatePerAxis)
{
    ParticleSystem& system = MakeNoisy("1D");
    system.GetModules().NoiseModule_.quality = 0;
    const Vector3f base = Noise(system);
    // x follows y', y follows z', z follows x'.
    const int follows[3] = {1, 2, 0};
    // Moves one coordinate of particle 0 at a time and puts it back afterwards. The one axis that
    // reads this coordinate must change and the other two must match the base exactly, which works
    // because the pass leaves the positions alone.
    for (int moved = 0; moved < 3; ++moved)
    {
        system.GetParticles().position[moved][0] += 0.23f;
        const Vector3f shifted = Noise(system);
        system.GetParticles().position[moved][0] -= 0.23f;
        for (int axis = 0; axis < 3; ++axis)
            if (follows[axis] == moved)
                EXPECT_NE(shifted[axis], base[axis]) << "axis " << axis << " moved " << moved;
            else
                EXPECT_EQ(shifted[axis], base[axis]) << "axis " << axis << " moved " << moved;
    }
}

// Ranges below one job run on the calling thread (the emission passes its
// groups of four); they give what the jobs give for the same particles.
TEST_F(NoiseTest, RangesRunHereMatchTheJobsOnWorkers)
{
    // A job system that already exists is used as it is, and the test shuts down only one it
    // created itself.
    const bool created = IsJobSystemCreated();
    if (!created)
        InitializeJobSystem(4);
    ParticleSystem& jobs = MakeNoisy("Jobs", 7, 1000);
    ParticleSystem& here = MakeNoisy("Here", 7, 1000);
    ASSERT_EQ(jobs.GetParticleCount(), 1000u);
    Pass1(jobs, 0.02f);
    ParticleUpdateContext context(here, here.GetSettings(), here.GetState());
    const float lanes[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    here.PrepareChannels();
    // The ranges cover all 1000 particles, start at multiples of 4 and hold at most 496, so each
    // fits in a single job. The other system passes 1000 at once, which splits into two jobs of
    // 500.
    const size_t ranges[][2] = {{0, 4}, {4, 500}, {500, 996}, {996, 1000}};
    for (const auto& range : ranges)
        ParticleSystem::ModulePass1(context, here.GetParticles(), range[0], range[1], lanes);
    // The four calls share one context, so its data is released once, after the last of them.
    context.ReleaseUpdateData();
    // Shows that the noise reached the last particle, since two systems without any noise would
    // match as well.
    ASSERT_NE(Animated(jobs, 999), Vector3f(0.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(Animated(here, i), Animated(jobs, i)) << "particle " << i;
    if (!created)
        ShutdownJobSystem();
}

TEST(NoiseKernelTest, TheDerivativeMatchesTheNoiseSlope)
{
    // At a lattice point the fade and its slope are 0, so the derivative is
    // the corner's gradient times the 1D scale 2f.
    const float c0[4] = {0.0f, 1.0f, 2.0f, 3.0f}, zero[4] = {0, 0, 0, 0};
    float d0[4], d1[4];
    NoiseDerivative1D(c0, 1.0f, d0, d1);
    for (int lane = 0; lane < 4; ++lane)
    {
        // At the whole coordinates 0 to 3 with a frequency of 1, lane n reads entry n of the
        // permutation table. The entry's lowest bit picks the sign: an even entry gives a gradient
        // of 1 and a slope of 2, an odd one -1 and -2.
        const float g = (kPerlinPermutation[lane] & 1) == 0 ? 1.0f : -1.0f;
        EXPECT_EQ(d0[lane], 2.0f * g) << lane;
        EXPECT_EQ(d1[lane], 0.0f);
    }
    NoiseDerivative2D(zero, zero, 1.0f, d0, d1);
    EXPECT_TRUE(std::isfinite(d0[0]) && std::isfinite(d1[0]));
}

// One octave of the fractal sum is the kernel itself, in three dimensions too.
TEST(NoiseKernelTest, OneOctaveOfThreeDimensionalNoiseIsTheKernel)
{
    const float c0[4] = {0.1f, 1.7f, -2.3f, 5.5f}, c1[4] = {0.4f, -0.9f, 3.2f, 0.0f}, c2[4] = {2.2f, 0.6f, -1.1f, 7.9f};
    float d0[4], d1[4], f0[4], f1[4];
    NoiseDerivative3D(c0, c1, c2, 1.5f, d0, d1);
    // With a single octave, the 0.5 and 2 that shape the further octaves have no effect, so the
    // sum must equal the plain kernel at the same frequency of 1.5.
    FractalNoise(3, c0, c1, c2, 1.5f, 1, 0.5f, 2.0f, f0, f1);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_TRUE(std::isfinite(d0[lane]) && std::isfinite(d1[lane])) << lane;
        EXPECT_NEAR(d0[lane], f0[lane], 1e-5f) << lane;
        EXPECT_NEAR(d1[lane], f1[lane], 1e-5f) << lane;
    }
    EXPECT_NE(d0[0], d0[1]) << "different points, different slopes";
}

// ---- Inherited and lifetime velocity

TEST_F(ModulePassTest, InheritedVelocity)
{
    // Local space inherits nothing.
    ParticleSystem& local = MakeResting(4, "Local");
    local.GetState().emitterVelocity = Vector3f(4.0f, 0.0f, 0.0f);
    InheritVelocityModule& localInherit = local.GetModules().InheritVelocityModule_;
    localInherit.enabled = true;
    localInherit.m_Mode = InheritVelocityModule::kInheritModeCurrent;
    SetCurveConstant(localInherit.m_Curve, 1.0f);
    Pass1(local, 0.02f);
    ExpectNear(Animated(local), Vector3f(0.0f, 0.0f, 0.0f), 0.0f, "local");

    // Current mode in world space adds the share of this step's velocity.
    local.GetSettings().simulationSpace = kSimulationSpaceWorld;
    // The system is the same apart from its space. The share is 1 × 4 and is not multiplied by the
    // step, so the animated velocity is 4.
    Pass1(local, 0.02f);
    ExpectNear(Animated(local), Vector3f(4.0f, 0.0f, 0.0f), 0.0f, "current");

    // Initial mode with a constant adds its share once, at birth.
    ParticleSystem& born = MakePlaying("Born");
    born.GetSettings().simulationSpace = kSimulationSpaceWorld;
    // The emitter's velocity has to be set before the emission, because particles take their share
    // when they are born. MakeResting would not do here, since it sets the velocity back to 0
    // afterwards.
    born.GetState().emitterVelocity = Vector3f(4.0f, 0.0f, 0.0f);
    InheritVelocityModule& inherit = born.GetModules().InheritVelocityModule_;
    inherit.enabled = true;
    SetCurveConstant(inherit.m_Curve, 0.5f);
    Emit(born, 4);
    const float atBirth = Velocity(born).x;
    // Half of the emitter's 4 is 2. The mode was left at its default, and the pass that follows
    // adds nothing more to either velocity.
    EXPECT_NEAR(atBirth, 2.0f, 1e-5f);
    Pass1(born, 0.02f);
    EXPECT_EQ(Velocity(born).x, atBirth);
    EXPECT_EQ(Animated(born).x, 0.0f);
}

TEST_F(ModulePassTest, VelocityOverLifetimeInWorldSpaceTurnsIntoALocalSystem)
{
    ParticleSystem& system = MakeResting();
    SetEmitterRotation(system, 90.0f);
    VelocityModule& velocity = system.GetModules().VelocityModule_;
    velocity.enabled = true;
    velocity.inWorldSpace = true;
    SetCurveConstant(velocity.x, 2.0f);
    Pass1(system, 0.02f);
    // The world velocity (2, 0, 0) is turned back by the emitter's 90 degrees, which gives (0, -2,
    // 0) in local space.
    ExpectNear(Animated(system), Vector3f(0.0f, -2.0f, 0.0f), 1e-6f);

    // Two constants on every axis: three randoms of one particle, the same
    // ones every step.
    SetTwoConstants(velocity.x, 0.0f, 1.0f), SetTwoConstants(velocity.y, 0.0f, 1.0f);
    SetTwoConstants(velocity.z, 0.0f, 1.0f);
    velocity.inWorldSpace = false;
    Pass1(system, 0.02f);
    const Vector3f first = Animated(system);
    Pass1(system, 0.02f);
    ExpectNear(Animated(system), first, 0.0f);
    // One random shared by the three axes would give equal values here, since all of them have the
    // limits 0 and 1.
    EXPECT_NE(first.x, first.y);
    EXPECT_NE(first.y, first.z);
}

TEST(VelocityModuleTest, BoundsOffsetSpansTheCurvesRange)
{
    VelocityModule velocity;
    SetTwoConstants(velocity.x, -1.0f, 3.0f);
    const MinMaxAABB box = velocity.GetBoundsOffset(IdentityMatrix4(), 2.0f);
    // Velocities from -1 to 3 carried for 2 s reach from -2 to 6.
    EXPECT_FLOAT_EQ(box.m_Min.x, -2.0f);
    EXPECT_FLOAT_EQ(box.m_Max.x, 6.0f);
}

TEST_F(ModulePassTest, AProceduralSystemsBoundsHoldWhatVelocityAndForcesCarry)
{
    ParticleSystem& system = MakePlaying();
    InitialModule& initial = system.GetModules().InitialModule_;
    SetCurveConstant(initial.startLifetime, 2.0f);
    // With no start speed and no size, only the velocity and force modules can widen the bounds
    // after the first update.
    SetCurveConstant(initial.startSpeed, 0.0f);
    SetCurveConstant(initial.startSize, 0.0f);
    system.UpdateBounds();
    // This is a copy, because the second UpdateBounds writes to the same field. Comparing with it
    // leaves out what the emitter itself contributes.
    const MinMaxAABB still = system.GetState().bounds;
    VelocityModule& velocity = system.GetModules().VelocityModule_;
    velocity.enabled = true;
    SetTwoConstants(velocity.x, -1.0f, 3.0f);
    ForceModule& force = system.GetModules().ForceModule_;
    force.enabled = true;
    SetCurveConstant(force.y, 1.0f);
    system.UpdateBounds();
    // x: [−1, 3] × 2 s; y: 1/2 × 2² of the force.
    EXPECT_FLOAT_EQ(system.GetState().bounds.m_Min.x, still.m_Min.x - 2.0f);
    EXPECT_FLOAT_EQ(system.GetState().bounds.m_Max.x, still.m_Max.x + 6.0f);
    EXPECT_FLOAT_EQ(system.GetState().bounds.m_Max.y, still.m_Max.y + 2.0f);
}

// ---- Rotation and size

TEST_F(ModulePassTest, RotationSpinsByItsCurveAndTheFlipShare)
{
    // The threshold is the share of particles that spin backwards. At 0 none of the 64 flips, at 1
    // all of them do, and at 0.5 both directions must occur.
    for (float threshold : {0.0f, 0.5f, 1.0f})
    {
        ParticleSystem& system = MakeResting(64, "Spin");
        system.GetModules().RotationModule_.enabled = true;
        system.GetModules().InitialModule_.randomizeRotationDirection = threshold;
        Pass1(system, 0.02f);
        const ParticleBuffer& buffer = system.GetParticles();
        int flipped = 0;
        for (size_t i = 0; i < buffer.Count(); ++i)
        {
            // Works out the module's own random choice again from the particle's seed. The
            // constant must match the one the module uses, or the expected signs would not fit.
            // The curve is left at its default, which spins at a quarter of pi per second.
            const bool flip = !(threshold < ParticleRandom01(buffer.randomSeed[i], 0xFF2BB1A4u));
            EXPECT_FLOAT_EQ(buffer.rotationalSpeed[2][i], flip ? -kPi / 4.0f : kPi / 4.0f) << i;
            flipped += flip ? 1 : 0;
        }
        if (threshold == 0.0f)
            EXPECT_EQ(flipped, 0);
        else if (threshold == 1.0f)
            EXPECT_EQ(flipped, 64);
        else
            EXPECT_TRUE(flipped > 0 && flipped < 64) << flipped;
    }
}

TEST_F(ModulePassTest, AParticleAQuarterIntoItsLifeHasTurnedByItsSpinTimesItsAge)
{
    ParticleSystem& system = MakePlaying();
    SetCurveConstant(system.GetModules().InitialModule_.startLifetime, 2.0f);
    RotationModule& rotation = system.GetModules().RotationModule_;
    rotation.enabled = true;
    SetCurveConstant(rotation.curve, 1.0f);
    Emit(system, 1);
    // A full step is needed here, since it also advances the age and integrates the rotation: 0.5
    // s of 2 s is 25 percent, and 1 radian per second over 0.5 s is 0.5.
    Step(system, 0.5f);
    EXPECT_NEAR(system.GetParticles().agePercent[0], 25.0f, 1e-3f);
    EXPECT_NEAR(system.GetParticles().rotation[2][0], 0.5f, 1e-5f);
}

TEST(RotationBySpeedModuleTest, AnEmptyRangeLoadsOpenedUp)
{
    RotationBySpeedModule module;
    module.range = Vector2f(0.0f, 0.0f);
    module.CheckConsistency();
    EXPECT_EQ(module.range.x, 0.0f);
    // The upper end is raised by 0.001 so that the range has a width, because mapping a speed to a
    // curve time divides by that width. ColorBySpeedModule lowers its lower end instead.
    EXPECT_EQ(module.range.y, 0.001f);
}

TEST_F(ModulePassTest, RotationBySpeedMapsTheSpeedThroughItsRange)
{
    ParticleSystem& system = MakeResting();
    RotationBySpeedModule& bySpeed = system.GetModules().RotationBySpeedModule_;
    bySpeed.enabled = true;
    bySpeed.range = Vector2f(1.0f, 5.0f);
    SetCurveLine(bySpeed.curve, 2.0f);
    // A speed of 3 in the range 1 to 5 gives (3 - 1) / 4 = 0.5, and the line up to 2 reads 1
    // there. Particle 0 is at rest, below the range, so its time is held at 0.
    ModuleLanes::Set(system.GetParticles().velocity, 1, Vector3f(3.0f, 0.0f, 0.0f));
    Pass1(system, 0.02f);
    const ParticleBuffer& buffer = system.GetParticles();
    EXPECT_EQ(std::fabs(buffer.rotationalSpeed[2][0]), 0.0f) << "at rest: t = 0";
    EXPECT_NEAR(std::fabs(buffer.rotationalSpeed[2][1]), 1.0f, 1e-5f) << "speed 3 of 1..5: t = 0.5";
}

TEST_F(ModulePassTest, SizeCurvesNeverGiveNegativeSizes)
{
    ParticleSystem& system = MakeResting();
    SizeModule& size = system.GetModules().SizeModule_;
    SetCurveConstant(size.curve, -1.0f);
    float x[4] = {2, 2, 2, 2}, y[4] = {2, 2, 2, 2}, z[4] = {2, 2, 2, 2};
    float* const sizes[3] = {x, y, z};
    size.ApplyToRenderSizes(system.GetParticles(), sizes);
    // The curve multiplies the size, so -1 would turn 2 into -2. The result is held at 0 instead.
    EXPECT_EQ(x[0], 0.0f);
    SetCurveLine(size.curve, 1.0f);
    Particle particle{};
    // The age fraction is normally taken over the start lifetime, so 0 needs a case of its own.
    // Time 0 on a line from 0 to 1 reads 0, and the size of 3 becomes 0.
    particle.startLifetime = 0.0f;
    particle.remainingLifetime = 1.0f;
    float one = 3.0f;
    size.ComputeParticleSize(particle, false, &one);
    EXPECT_EQ(one, 0.0f) << "a start lifetime of 0 reads the curve at time 0";
}

// ---- Colour

TEST_F(ModulePassTest, ColourOverLifetimeMultipliesRenderedAndQueriedColours)
{
    // The two paths round differently. For 3 and 254 the exact product is 3 × 254 / 255 = 2.99,
    // which is rendered as 3 but queried as 2. For 128 and 128 it is 64.25, and both give 64.
    struct Case
    {
        uint8_t colour, gradient, rendered, queried;
    } const cases[] = {{128, 128, 64, 64}, {3, 254, 3, 2}, {200, 255, 200, 200}, {200, 0, 0, 0}};
    ParticleSystem& system = MakeResting();
    ColorModule& module = system.GetModules().ColorModule_;
    module.gradient.minMaxState = MinMaxGradient::kGradientModeColor;
    for (const Case& c : cases)
    {
        const float g = c.gradient / 255.0f;
        module.gradient.maxColor = ColorRGBA(g, g, g, g);
        ColorRGBA32 colours[4];
        for (ColorRGBA32& colour : colours)
            colour = ColorRGBA32(c.colour, c.colour, c.colour, c.colour);
        module.UpdateColors(system.GetParticles(), colours);
        EXPECT_EQ(colours[0].r, c.rendered) << int(c.colour) << " x " << int(c.gradient);
        Particle particle{};
        particle.startLifetime = 1.0f;
        ColorRGBA32 queried(c.colour, c.colour, c.colour, c.colour);
        module.ApplyToParticle(particle, queried);
        EXPECT_EQ(queried.a, c.queried) << int(c.colour) << " x " << int(c.gradient);
    }
}

TEST_F(ModulePassTest, ColourBySpeedSamplesItsGradientAtTheMappedSpeed)
{
    ParticleSystem& system = MakeResting();
    ColorBySpeedModule& module = system.GetModules().ColorBySpeedModule_;
    // Speeds map to (speed - 2) / 2, held between 0 and 1: speed 0 gives 0, 3 gives 0.5 and 10
    // gives 1.
    module.range = Vector2f(2.0f, 4.0f);
    const GradientColorKey colours[2] = {{ColorRGBA(0, 0, 0, 1), 0.0f}, {ColorRGBA(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    module.gradient.maxGradient.SetKeys(colours, 2, alphas, 2);
    module.gradient.minMaxState = MinMaxGradient::kGradientModeGradient;
    const float speeds[4] = {0.0f, 3.0f, 10.0f, 2.0f};
    // Times 0, 0.5 and 1 on the black-to-white table: bytes 0, 127, 254.
    const uint8_t expected[4] = {0, 127, 254, 0};
    for (size_t i = 0; i < 4; ++i)
        ModuleLanes::Set(system.GetParticles().velocity, i, Vector3f(0.0f, speeds[i], 0.0f));
    ColorRGBA32 out[4];
    // White leaves the gradient's own bytes unchanged by the multiplication. The top value is 254
    // because blending bytes stops one short of the end colour, as the packed colour test below
    // also shows.
    for (ColorRGBA32& colour : out)
        colour = ColorRGBA32(255, 255, 255, 255);
    module.UpdateColors(system.GetParticles(), out);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(out[i].g, expected[i]) << "speed " << speeds[i];
}

TEST(ColorBySpeedModuleTest, RangesLoadStrictlyIncreasing)
{
    struct Case
    {
        // The upper end is kept and the lower one is moved to 0.001 below it when the two are
        // equal or reversed: (2, 1) loads as (0.999, 1). A range already in order is left alone.
        Vector2f stored, loaded;
    } const cases[] = {{{5, 5}, {4.999f, 5}}, {{2, 1}, {0.999f, 1}}, {{0, 1}, {0, 1}}};
    for (const Case& c : cases)
    {
        ColorBySpeedModule module;
        module.range = c.stored;
        module.CheckConsistency();
        EXPECT_FLOAT_EQ(module.range.x, c.loaded.x) << c.stored.x;
        EXPECT_EQ(module.range.y, c.loaded.y);
    }
}

TEST(PackedColourTest, LerpAndMultiplyStayInBytes)
{
    // At the highest weight, 255, the result stays one step short of the second colour, 254 for
    // 255 and 1 for 0, while a channel equal in both stays 10. Weight 0 returns the first colour
    // exactly.
    EXPECT_EQ(LerpColor32(ColorRGBA32(0, 255, 10, 0), ColorRGBA32(255, 0, 10, 255), 255), ColorRGBA32(254, 1, 10, 254));
    EXPECT_EQ(LerpColor32(ColorRGBA32(0, 255, 10, 0), ColorRGBA32(255, 0, 10, 255), 0), ColorRGBA32(0, 255, 10, 0));
    // A factor of 255 leaves a channel unchanged, so 77 stays 77, and 128 × 128 gives 64.
    EXPECT_EQ(MultiplyColor32(ColorRGBA32(255, 0, 128, 77), ColorRGBA32(255, 255, 128, 255)),
              ColorRGBA32(255, 0, 64, 77));
}

// ---- Custom data

TEST_F(ModulePassTest, CustomDataStreams)
{
    ParticleSystem& system = MakeResting();
    CustomDataModule& custom = system.GetCustomDataModule();
    custom.enabled = true;
    custom.mode[0] = CustomDataModule::kModeVector;
    custom.vectorComponentCount[0] = 2;
    SetCurveConstant(custom.vector[0][0], 5.0f);
    SetCurveConstant(custom.vector[0][1], 6.0f);
    custom.mode[1] = CustomDataModule::kModeColor;
    const GradientColorKey colours[2] = {{ColorRGBA(1, 0, 0, 1), 0.0f}, {ColorRGBA(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    custom.color[1].maxGradient.SetKeys(colours, 2, alphas, 2);
    custom.color[1].minMaxState = MinMaxGradient::kGradientModeGradient;
    // The modes have to be set before this call, which prepares the channels the test then writes
    // to directly.
    system.PrepareChannels();
    ParticleBuffer& buffer = system.GetParticles();
    // The indices are stream, component and particle. Components 2 and 3 lie past the count of 2,
    // so these marks must survive both the pass and the second PrepareChannels inside Pass1.
    buffer.customData[0][2][0] = 7.0f;
    buffer.customData[0][3][0] = 8.0f;
    // Ages 0 and 100 percent put particles 0 and 1 at the two ends of the gradient, red and blue.
    // The tiny step keeps them there.
    buffer.agePercent[0] = 0.0f;
    buffer.agePercent[1] = 100.0f;
    Pass1(system, 0.0001f);
    EXPECT_EQ(buffer.customData[0][0][0], 5.0f);
    EXPECT_EQ(buffer.customData[0][1][0], 6.0f);
    EXPECT_EQ(buffer.customData[0][2][0], 7.0f) << "past the component count";
    EXPECT_EQ(buffer.customData[0][3][0], 8.0f);
    const float birth[4] = {1, 0, 0, 1}, end[4] = {0, 0, 1, 1};
    for (int channel = 0; channel < 4; ++channel)
    {
        EXPECT_NEAR(buffer.customData[1][channel][0], birth[channel], 1e-4f) << channel;
        EXPECT_NEAR(buffer.customData[1][channel][1], end[channel], 1e-3f) << channel;
    }
}

TEST(CustomDataModuleTest, ComponentCountsLoadWithinOneToFour)
{
    CustomDataModule custom;
    // A stream has four components, so a count of 7 is cut to 4, and 0 is raised to 1.
    custom.vectorComponentCount[0] = 0;
    custom.vectorComponentCount[1] = 7;
    custom.CheckConsistency();
    EXPECT_EQ(custom.vectorComponentCount[0], 1);
    EXPECT_EQ(custom.vectorComponentCount[1], 4);
}
} // namespace
