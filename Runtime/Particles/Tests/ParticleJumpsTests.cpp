/*
 * Checks that jumping a particle system in time gives the state that stepping through that time
 * would give. Simulate, prewarming and the catch-up after culling are covered, along with the
 * emission records from which the procedural update computes particles directly. Most cases start
 * from one system with 10 births a second and a lifetime of 1 s, so about 10 particles alive is
 * the usual expected number. Systems that cannot be computed directly are told apart by
 * DetermineSupportsProcedural. The culling case moves the shared clock s_Now by hand, so the order
 * of its calls matters.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
// A system that emits 10 particles a second, each living 1 s.
class ParticleJumpTest : public ParticleSimulationTest
{
protected:
    // Changes rate and lifetime only. Tests that need another length, looping or speed set it
    // before they simulate.
    ParticleSystem& MakeEmitting(const char* name = "Jumps")
    {
        ParticleSystem& system = MakePlaying(name);
        EmissionModule& emission = system.GetModules().EmissionModule_;
        emission.enabled = true;
        SetCurveScalar(emission.rateOverTime, 10.0f);
        SetCurveScalar(system.GetModules().InitialModule_.startLifetime, 1.0f);
        return system;
    }
};

// Simulate leaves the system paused and out of the manager, where an index of -1 means not
// managed. Play then has to go on from the same time with the same particles.
TEST_F(ParticleJumpTest, SimulateWithoutRestartPausesAndPlayResumes)
{
    ParticleSystem& system = MakeEmitting();
    system.Simulate(0.5f, kSimulateFixedTimeStep);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(system.GetManagerIndex(), -1);
    const float time = system.GetTime();
    // Whole fixed steps need not land exactly on 0.5, so the time may be off by about a step.
    EXPECT_NEAR(time, 0.5f, 0.021f);
    const size_t count = system.GetParticleCount();
    EXPECT_GT(count, 0u);
    system.Play();
    EXPECT_TRUE(system.IsPlaying());
    // An exact comparison, since resuming must not advance the time at all.
    EXPECT_EQ(system.GetTime(), time) << "resumed, not restarted";
    EXPECT_EQ(system.GetParticleCount(), count);
}

// Emission ends at 2 s and the last particle dies at 3 s at the latest, so at 3.5 s the system is
// finished. This is an ordinary end and must log nothing.
TEST_F(ParticleJumpTest, ARestartPastTheLastParticleEndsStoppedAndEmptyWithoutAMessage)
{
    ParticleSystem& system = MakeEmitting();
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 2.0f;
    LogCapture log;
    system.Simulate(3.5f, kSimulateRestart | kSimulateFixedTimeStep);
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(ParticleJumpTest, ARestartConsumesTheStartDelayFirst)
{
    ParticleSystem& system = MakeEmitting();
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 5.0f;
    system.SetStartDelay(2.0f);
    // One second uses up half of the delay of 2, so 1 remains and the system's own time has not
    // begun.
    system.Simulate(1.0f, kSimulateRestart | kSimulateFixedTimeStep);
    EXPECT_NEAR(system.GetState().delayRemaining, 1.0f, 1e-5f);
    EXPECT_EQ(system.GetTime(), 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    // The restart brings back the full delay of 2 s, so 3 s leave 1 s of emission and about 10
    // particles. Continuing from the remaining delay of 1 would give a time of 2 instead.
    system.Simulate(3.0f, kSimulateRestart | kSimulateFixedTimeStep);
    EXPECT_EQ(system.GetState().delayRemaining, 0.0f);
    EXPECT_NEAR(system.GetTime(), 1.0f, 1e-3f);
    EXPECT_NEAR(double(system.GetParticleCount()), 10.0, 1.0);
}

TEST_F(ParticleJumpTest, AWindowStartBeyondTheFloatStepIsAPrecisionError)
{
    ParticleSystem& system = MakeEmitting();
    system.GetSettings().looping = false;
    // Near 1e9 neighbouring floats are 64 apart, so adding a small time step to such a time
    // changes nothing and stepping could never finish.
    system.GetSettings().lengthInSec = 1e9f;
    LogCapture log;
    system.Simulate(1e9f, kSimulateRestart | kSimulateFixedTimeStep);
    EXPECT_EQ(log.Count("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a "
                        "too large value."),
              1u);
    // After the error the system is left stopped and empty, not half simulated.
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(system.GetParticleCount(), 0u);
}

// Times the float clock cannot step through return at once, with the cycle's
// phase and one lifetime of particles (a finished system empty at its end).
TEST_F(ParticleJumpTest, HugeSimulateTimesReturnWithTheCyclePhase)
{
    struct Case
    {
        float t;
        uint32_t flags;
        bool looping;
    };
    // At 16777216 (2 to the 24th) adding 1 to a float is already lost, and at 33554436 the spacing
    // is 4. FLT_MAX is the far end. The rows mix restarting, continuing and running without fixed
    // steps.
    const Case cases[] = {
        {FLT_MAX, kSimulateFixedTimeStep, true},
        {FLT_MAX, kSimulateRestart | kSimulateFixedTimeStep, true},
        {FLT_MAX, 0, true},
        {33554436.0f, kSimulateFixedTimeStep, true},
        {16777216.0f, kSimulateRestart | kSimulateFixedTimeStep, true},
        {FLT_MAX, kSimulateFixedTimeStep, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.t << " flags " << c.flags << " looping " << c.looping);
        ParticleSystem& system = MakeEmitting();
        system.GetSettings().looping = c.looping;
        system.GetSettings().lengthInSec = 5.0f;
        system.Simulate(c.t, c.flags);
        // A system that does not loop ends at its length of 5 and has outlived its last particle
        // long before.
        if (!c.looping)
        {
            EXPECT_EQ(system.GetParticleCount(), 0u);
            EXPECT_EQ(system.GetTime(), 5.0f);
            continue;
        }
        EXPECT_TRUE(system.IsPaused());
        // The phase is worked out in double, which holds every float exactly.
        const double phase = std::fmod(double(c.t), 5.0);
        // The distance between time and phase around a cycle of 5, in the range -2.5 to 2.5. For
        // time 0.01 and phase 4.99 it is fmod(2.52, 5) - 2.5 = 0.02, not -4.98. Adding 7.5 keeps
        // the fmod argument positive.
        const double off = std::fmod(double(system.GetTime()) - phase + 7.5, 5.0) - 2.5;
        EXPECT_NEAR(off, 0.0, 0.03);
        EXPECT_NEAR(double(system.GetParticleCount()), 10.0, 1.0);
        // The time left over for the next step must stay small, or the next update would have to
        // work off the rest of the jump.
        EXPECT_LT(system.GetState().accumulatedTime, 0.03f);
        // The skipped cycles are still counted; even the shortest time here holds over three
        // million of them.
        EXPECT_GT(system.GetState().loopCount, 1000);
    }
}

// Prewarm returns how much time has to be simulated and sets the system's time to the start of
// that window.
TEST_F(ParticleJumpTest, PrewarmWindowsFollowTheLongestLifetimeAndTheSpeed)
{
    ParticleSystem& system = MakeEmitting();
    system.GetSettings().looping = true;
    system.GetSettings().lengthInSec = 3.0f;
    float window = 0.0f;
    ASSERT_TRUE(system.Prewarm(window, 0.5f));
    EXPECT_NEAR(window, 0.5f, 1e-5f) << "without prewarm the span since the restart";
    // A speed of 0 would mean dividing by zero. With the lower limit the window is 0.5 / 0.001 =
    // 500.
    system.GetSettings().simulationSpeed = 0.0f;
    ASSERT_TRUE(system.Prewarm(window, 0.5f));
    EXPECT_NEAR(window, 500.0f, 0.01f) << "speed counts as at least 0.001";
    system.GetSettings().simulationSpeed = 1.0f;
    system.GetSettings().prewarm = true;
    // The loop is 3 s long and the longest lifetime 1 s, so the window starts at 3 - 1 = 2 and
    // runs up to the loop's end, which is time 0 of the next one.
    ASSERT_TRUE(system.Prewarm(window, 0.0f));
    EXPECT_NEAR(window, 1.0f, 1e-5f) << "the longest lifetime before time 0";
    EXPECT_NEAR(system.GetTime(), 2.0f, 1e-5f);
}

TEST_F(ParticleJumpTest, APrewarmedLoopStartsFullAtTimeZero)
{
    ParticleSystem& system = MakeEmitting();
    system.GetSettings().looping = true;
    system.GetSettings().prewarm = true;
    // MakeEmitting returns a system that is already playing, so it is stopped first to make Play a
    // fresh start, which is when prewarming happens.
    system.Stop();
    system.Play();
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_EQ(system.GetTime(), 0.0f);
    EXPECT_NEAR(double(system.GetParticleCount()), 10.0, 1.0) << "one lifetime of particles at 10 a second";
    EXPECT_GE(system.GetManagerIndex(), 0);
}

// Root starts A, A starts B and B starts C, so the chain below the root can last 2 + 3 + 1 = 6 s
// after a root particle.
TEST_F(ParticleJumpTest, SubEmitterChainsLengthenTheLongestLifetimeAndCyclesEnd)
{
    ParticleSystem& root = MakePlaying("Root");
    ParticleSystem* chain[3] = {&MakePlaying("A"), &MakePlaying("B"), &MakePlaying("C")};
    const float lifetimes[3] = {2.0f, 3.0f, 1.0f};
    ParticleSystem* parent = &root;
    for (int i = 0; i < 3; ++i)
    {
        SetCurveScalar(chain[i]->GetModules().InitialModule_.startLifetime, lifetimes[i]);
        SubModule& sub = parent->GetModules().SubModule_;
        sub.enabled = true;
        sub.AddSubEmitter(chain[i]->GetInstanceID(), SubEmitterData::kSubEmitterDeath, 0);
        parent = chain[i];
    }
    EXPECT_FLOAT_EQ(root.GetDescendantLifetime(0.0f), 6.0f);
    // C back to A: the walk stops at a system already on the chain.
    SubModule& last = chain[2]->GetModules().SubModule_;
    last.enabled = true;
    // Closes the loop from C to A. Without the stop at a known system the walk would never end;
    // with it the sum stays 6.
    last.AddSubEmitter(chain[0]->GetInstanceID(), SubEmitterData::kSubEmitterBirth, 0);
    EXPECT_FLOAT_EQ(root.GetDescendantLifetime(0.0f), 6.0f);
}

// ---- Culling and the procedural update

struct ProceduralBlocker
{
    // Doubles as the system's name and as the text shown when the check fails.
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*apply)(ParticleSystem&);
};

TEST_F(ParticleJumpTest, ModulesThatNeedStepsKeepASystemFromCulling)
{
// Builds one table entry from a module name: #Module turns it into the label and Module##_ into
// the member, so NoiseModule gives "NoiseModule" and NoiseModule_.
#define BLOCK_MODULE(Module)                                                                                           \
    {                                                                                                                  \
#Module, [](ParticleSystem & s) { s.GetModules().Module##_.enabled = true; }                                   \
    }
    const ProceduralBlocker blockers[] = {
        BLOCK_MODULE(NoiseModule),
        BLOCK_MODULE(CollisionModule),
        BLOCK_MODULE(TriggerModule),
        BLOCK_MODULE(SubModule),
        BLOCK_MODULE(TrailModule),
        BLOCK_MODULE(ExternalForcesModule),
        BLOCK_MODULE(ClampVelocityModule),
        BLOCK_MODULE(RotationBySpeedModule),
        {"world space", [](ParticleSystem& s) { s.GetSettings().simulationSpace = kSimulationSpaceWorld; }},
        {"rate over distance",
         [](ParticleSystem& s) { SetCurveScalar(s.GetModules().EmissionModule_.rateOverDistance, 1.0f); }},
        {"rotation curve of nine segments",
         [](ParticleSystem& s)
         {
             RotationModule& rotation = s.GetModules().RotationModule_;
             rotation.enabled = true;
             AnimationCurve curve;
             // Ten keys make nine segments. The values alternate between 0 and 1, so neighbouring
             // segments differ.
             for (int k = 0; k <= 9; ++k)
                 curve.AddKey(KeyframeTpl<float>(float(k) / 9.0f, float(k % 2)));
             rotation.curve.SetMode(MinMaxCurve::kCurveModeCurve);
             rotation.curve.SetMaxCurve(curve);
         }},
    };
#undef BLOCK_MODULE
    // The plain emitter does qualify, which shows that each refusal below comes from the one
    // change applied to it.
    EXPECT_TRUE(MakeEmitting("Plain").DetermineSupportsProcedural());
    for (const ProceduralBlocker& blocker : blockers)
    {
        // A fresh system for each entry keeps one blocker from hiding the effect of the next.
        ParticleSystem& system = MakeEmitting(blocker.name);
        blocker.apply(system);
        EXPECT_FALSE(system.DetermineSupportsProcedural()) << blocker.name;
    }
}

// While culled the system takes no steps. On becoming visible it makes up the missed time, but
// emits only up to the moment it was stopped.
TEST_F(ParticleJumpTest, ACulledSystemIsCaughtUpWithEmissionOnlyUntilItsStop)
{
    ParticleSystem& system = MakeEmitting();
    // A lifetime of 10 s outlasts the whole test, so no deaths disturb the count of births.
    SetCurveScalar(system.GetModules().InitialModule_.startLifetime, 10.0f);
    system.GetSettings().lengthInSec = 20.0f;
    // Set by hand because the test calls RendererBecameInvisible directly and expects culling,
    // which needs a system that supports the procedural update.
    system.GetState().supportsProcedural = true;
    Step(system, 0.5f);
    const double before = double(system.GetParticleCount());
    system.RendererBecameInvisible();
    ASSERT_TRUE(system.GetState().culled);
    EXPECT_EQ(system.GetManagerIndex(), -1);
    // Just asks whether the system would still be alive at 100 s. The clock then goes back to 1,
    // and nothing has been simulated in between.
    s_Now = 100.0;
    EXPECT_TRUE(system.IsCulledSystemAlive(s_Now)) << "looping and never stopped";
    s_Now = 1.0;
    system.Stop(kStopEmitting);
    s_Now = 3.0;
    system.RendererBecameVisible();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_TRUE(system.IsPlaying());
    // One second with 10 a second, then none.
    EXPECT_NEAR(double(system.GetParticleCount()), before + 10.0, 1.0);
    EXPECT_TRUE(system.GetState().stopEmitting);
}

// With a maximum of 10, the first record takes 8, the second is cut from 6 to 2, and the third
// finds no room and is not stored.
TEST_F(ParticleJumpTest, RecordsAreCappedByTheMaximum)
{
    ParticleSystem& system = MakeEmitting();
    system.GetModules().InitialModule_.maxNumParticles = 10;
    ParticleBuffer& buffer = system.GetParticles();
    for (int count : {8, 6, 3})
        ParticleSystem::AddProceduralEmission(system, buffer, 0.0f, 0.1f, 0.1f, count, count, 0.0f);
    const DynamicArray<ProceduralEmission>& records = system.GetState().proceduralEmissions;
    ASSERT_EQ(records.Size(), 2u);
    EXPECT_EQ(records[0].count, 8u);
    EXPECT_EQ(records[1].count, 2u);
    // A lowered maximum records nothing more.
    system.GetModules().InitialModule_.maxNumParticles = 5;
    ParticleSystem::AddProceduralEmission(system, buffer, 0.0f, 0.1f, 0.1f, 4, 4, 0.0f);
    EXPECT_EQ(records.Size(), 2u);
}

// A particle is computed from its record's age in one go. After 1 s at speed 2 it is 2 along z and
// has dropped by half of g, and 1 s of a 5 s lifetime is 20 percent.
TEST_F(ParticleJumpTest, AProceduralParticleFallsByHalfGTSquared)
{
    ParticleSystem& system = MakeEmitting();
    InitialModule& initial = system.GetModules().InitialModule_;
    SetCurveConstant(initial.gravityModifier, 1.0f);
    SetCurveScalar(initial.startSpeed, 2.0f);
    SetCurveScalar(initial.startLifetime, 5.0f);
    ProceduralEmission record;
    record.time = 0.0f;
    record.age = 1.0f;
    record.count = 1;
    system.GetState().proceduralEmissions.PushBack(record);
    // A newer record whose particles all outlived their lifetime adds none and goes.
    ProceduralEmission expired = record;
    // An age of 6 is beyond the lifetime of 5, so these five particles must not appear and the
    // record is removed.
    expired.age = 6.0f;
    expired.count = 5;
    system.GetState().proceduralEmissions.PushBack(expired);
    ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
    // Marks the gravity warning as already given and keeps the old flag, which is put back after
    // the update so that other tests find it unchanged.
    const bool warned = InitialModule::ExchangeGravityWarned(true);
    ParticleSystem::UpdateProcedural(context, system.GetParticles());
    InitialModule::ExchangeGravityWarned(warned);
    ParticleBuffer& buffer = system.GetParticles();
    ASSERT_EQ(buffer.Count(), 1u);
    EXPECT_EQ(system.GetState().proceduralEmissions.Size(), 1u);
    const Vector3f g = initial.GetGravity();
    EXPECT_NEAR(buffer.position[2][0], 2.0f, 1e-4f) << "the start direction at the start speed";
    EXPECT_NEAR(buffer.position[1][0], 0.5f * g.y, 1e-4f);
    EXPECT_NEAR(buffer.agePercent[0], 20.0f, 1e-3f);
}

// Runs the same emitter both ways to the same moment and compares where the particles are.
TEST_F(ParticleJumpTest, AProceduralSimulationMatchesPlainSteps)
{
    ParticleSystem& plain = MakeEmitting("Plain");
    ParticleSystem& procedural = MakeEmitting("Procedural");
    for (ParticleSystem* system : {&plain, &procedural})
    {
        system->GetSettings().lengthInSec = 10.0f;
        SetCurveScalar(system->GetModules().InitialModule_.startSpeed, 3.0f);
        SetCurveScalar(system->GetModules().InitialModule_.startLifetime, 0.7f);
    }
    // Births every 0.1 s; at 1.55 s none is being born or dying.
    procedural.Simulate(1.55f, kSimulateRestart | kSimulateFixedTimeStep);
    plain.Simulate(1.55f, kSimulateFixedTimeStep);
    // Asserts that the restarted system really qualified, without which the comparison would say
    // nothing about the procedural update.
    ASSERT_TRUE(procedural.GetState().supportsProcedural);

    // Equal counts are also what allows one index to run through both buffers below.
    ASSERT_EQ(plain.GetParticleCount(), procedural.GetParticleCount());
    // The same set of distances along the start direction.
    std::vector<float> a, b;
    for (size_t i = 0; i < plain.GetParticleCount(); ++i)
    {
        a.push_back(plain.GetParticles().position[2][i]);
        b.push_back(procedural.GetParticles().position[2][i]);
    }
    // The two ways may store their particles in a different order, so the distances are sorted
    // before they are compared pair by pair.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-3f) << i;
}
} // namespace
