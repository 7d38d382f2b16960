/*
 * Exercises the particle access that scripts have: copying records out and in, emitting by count,
 * by record with a flag for each field or as one single particle, and the custom data streams.
 * What goes in is read back through GetParticles, which shows the clamping and defaults applied on
 * the way. Emitting by count or as a single particle also sets a stopped system playing, without
 * switching on its own emission.
 */
#include <gtest/gtest.h>

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
using ParticleScriptAccessTest = ParticleSimulationTest;

// The remaining lifetime comes first, so MakeRecord(5, 2) has more life left than it started with
// and must be clamped to 2.
Particle MakeRecord(float remaining, float start)
{
    Particle p{};
    p.position = Vector3f(1.0f, 2.0f, 3.0f);
    p.velocity = Vector3f(0.0f, 1.0f, 0.0f);
    p.startSize = Vector3f(1.0f, 1.0f, 1.0f);
    p.startColor = ColorRGBA32(10, 20, 30, 40);
    p.randomSeed = 99;
    p.remainingLifetime = remaining;
    p.startLifetime = start;
    return p;
}

TEST_F(ParticleScriptAccessTest, GetParticlesWritesAtMostTheParticleCount)
{
    ParticleSystem& system = MakePlaying();
    Emit(system, 3);
    Particle records[5];
    // The marks lie past the three live particles. They show that the array size of 5 is only an
    // upper limit and that the unused tail is left alone.
    records[3].randomSeed = records[4].randomSeed = 12345;
    EXPECT_EQ(system.GetParticles(records, 5), 3u);
    EXPECT_EQ(records[3].randomSeed, 12345u);
    EXPECT_EQ(records[0].randomSeed, system.GetParticles().randomSeed[0]);
}

TEST_F(ParticleScriptAccessTest, SetParticlesClampsLifetimesKillsTheDeadAndEmptiesOnNone)
{
    ParticleSystem& system = MakePlaying();
    const Particle records[3] = {MakeRecord(5.0f, 2.0f), MakeRecord(-1.0f, 2.0f), MakeRecord(1.0f, 2.0f)};
    system.SetParticles(records, 3);
    // The first record is cut from 5 s to its start lifetime of 2 s, the second has -1 s and is
    // dropped, and the third keeps its 1 s. The survivors keep their order, so out[1] below is the
    // third record.
    ASSERT_EQ(system.GetParticleCount(), 2u) << "the record without lifetime dies at once";
    EXPECT_TRUE(system.GetState().proceduralInvalid);
    Particle out[2];
    system.GetParticles(out, 2);
    EXPECT_FLOAT_EQ(out[0].remainingLifetime, 2.0f);
    EXPECT_FLOAT_EQ(out[1].remainingLifetime, 1.0f);
    // The bounds hold the particles.
    EXPECT_NEAR(system.GetState().bounds.GetCenter().x, 1.0f, 1e-5f);
    system.SetParticles(records, 0);
    EXPECT_EQ(system.GetParticleCount(), 0u);
}

TEST_F(ParticleScriptAccessTest, EmitByCountPlaysAStoppedSystemWithoutItsOwnEmission)
{
    ParticleSystem& system = MakeSystem("Stopped");
    system.GetModules().ShapeModule_.enabled = false;
    // A count of zero or less must do nothing at all, not even start the system.
    for (int n : {0, -3})
    {
        system.Emit(n);
        EXPECT_EQ(system.GetParticleCount(), 0u) << n;
        EXPECT_TRUE(system.IsStopped());
    }
    system.Emit(5);
    EXPECT_EQ(system.GetParticleCount(), 5u);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_FALSE(system.IsEmitting());
    // An index of 0 or more means the system is in the manager's list, so the emitted particles
    // will be updated.
    EXPECT_GE(system.GetManagerIndex(), 0);
}

TEST_F(ParticleScriptAccessTest, EmitWithEveryFieldSetWritesTheRecord)
{
    ParticleSystem& system = MakePlaying();
    EmitParams params{};
    params.particle = MakeRecord(7.0f, 3.0f);
    params.particle.rotation = Vector3f(0.0f, 0.0f, 0.5f);
    params.positionSet = params.velocitySet = params.axisOfRotationSet = params.rotationSet = true;
    params.angularVelocitySet = params.startSizeSet = params.startColorSet = params.randomSeedSet = true;
    params.startLifetimeSet = true;
    // With the shape on, the position and velocity checks show that fields flagged as set win over
    // what the shape would choose.
    system.GetModules().ShapeModule_.enabled = true;
    system.EmitWithParams(params, 2);
    ASSERT_EQ(system.GetParticleCount(), 2u);
    Particle out[2];
    system.GetParticles(out, 2);
    for (const Particle& p : out)
    {
        EXPECT_EQ(p.position, params.particle.position);
        EXPECT_EQ(p.velocity, params.particle.velocity);
        EXPECT_FLOAT_EQ(p.rotation.z, 0.5f);
        EXPECT_EQ(p.startSize, params.particle.startSize);
        EXPECT_EQ(p.startColor, params.particle.startColor);
        EXPECT_EQ(p.randomSeed, 99u);
        EXPECT_FLOAT_EQ(p.startLifetime, 3.0f);
        EXPECT_FLOAT_EQ(p.remainingLifetime, 3.0f) << "clamped to the start lifetime";
    }
    // Size counts as 3D only once a particle's axes differ: (1, 1, 1) leaves the flag off, (1, 2,
    // 1) turns it on. The largest axis, 2, is kept as the script particle size.
    EXPECT_FALSE(system.GetParticles().usesSize3D);
    params.particle.startSize = Vector3f(1.0f, 2.0f, 1.0f);
    system.EmitWithParams(params, 1);
    EXPECT_TRUE(system.GetParticles().usesSize3D);
    EXPECT_TRUE(system.GetState().hasSize3D);
    EXPECT_FLOAT_EQ(system.GetState().maxScriptParticleSize, 2.0f);
}

TEST_F(ParticleScriptAccessTest, UnsetFieldsComeFromTheStartValues)
{
    ParticleSystem& system = MakePlaying();
    InitialModule& initial = system.GetModules().InitialModule_;
    SetCurveScalar(initial.startLifetime, 4.0f);
    SetCurveScalar(initial.startSize, 0.25f);
    SetCurveScalar(initial.startSpeed, 2.0f);
    EmitParams params{};
    // The record is filled in but no flag is set, so none of its values may come through: the
    // position is the origin rather than (1, 2, 3), and the lifetime is 4 rather than 1.
    params.particle = MakeRecord(1.0f, 1.0f);
    system.EmitWithParams(params, 3);
    ASSERT_EQ(system.GetParticleCount(), 3u);
    Particle out[3];
    system.GetParticles(out, 3);
    for (const Particle& p : out)
    {
        EXPECT_EQ(p.position, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(p.velocity.z, 2.0f, 1e-5f) << "the emitter's z axis at the start speed";
        EXPECT_FLOAT_EQ(p.startSize.x, 0.25f);
        EXPECT_FLOAT_EQ(p.startLifetime, 4.0f);
        EXPECT_FLOAT_EQ(p.remainingLifetime, 4.0f);
    }
    EXPECT_NE(out[0].randomSeed, out[1].randomSeed);
}

TEST_F(ParticleScriptAccessTest, ASingleParticleNeedsLifetimeAndRoom)
{
    ParticleSystem& system = MakeSystem("Single");
    system.GetModules().InitialModule_.maxNumParticles = 1;
    // A particle without remaining lifetime is refused before the system is started. The next one
    // has 0.5 s and is taken, which fills the single slot, so the third is dropped.
    system.EmitParticle(MakeRecord(0.0f, 1.0f));
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(system.IsStopped());
    system.EmitParticle(MakeRecord(0.5f, 1.0f));
    EXPECT_EQ(system.GetParticleCount(), 1u);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_FALSE(system.IsEmitting());
    system.EmitParticle(MakeRecord(0.5f, 1.0f));
    EXPECT_EQ(system.GetParticleCount(), 1u) << "at the maximum";
}

TEST_F(ParticleScriptAccessTest, CustomDataStreamsAreCreatedOnFirstUse)
{
    ParticleSystem& system = MakePlaying();
    Emit(system, 2);
    const Vector4f values[2] = {Vector4f(1.0f, 2.0f, 3.0f, 4.0f), Vector4f(5.0f, 6.0f, 7.0f, 8.0f)};
    EXPECT_EQ(system.SetCustomParticleData(values, 2, 1), 2u);
    Vector4f out[3];
    // The result is the number of particles copied, not the room for three. Stream 2 was never
    // written and so gives 0 below.
    EXPECT_EQ(system.GetCustomParticleData(out, 3, 1), 2u);
    EXPECT_EQ(out[1].z, 7.0f);
    EXPECT_EQ(system.GetCustomParticleData(out, 3, 2), 0u);
}
} // namespace
