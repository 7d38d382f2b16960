/*
 * Takes particle systems through play, pause, stop, clear, culling and removal, and checks their
 * own state together with their place on the manager's update list. The fixture's manager hands
 * out seeds from a known start and reads its clock from s_Now, so seeds and stop times can be
 * compared exactly. GetManagerIndex ties the two sides together: it gives the system's slot while
 * it is listed and -1 otherwise. The first test uses no fixture and looks at process-wide
 * registration instead.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/Tests/RegisteredClassExpectations.h"
#include "Runtime/Particles/System/ParticleCollisionEvent.h"
#include "Runtime/Particles/System/ParticlePropertyBindings.h"
#include "Runtime/Particles/System/ParticleSystemRegistration.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// The words XorShift128::Seed gives.
void ExpectSeeded(const XorShift128& random, uint32_t seed)
{
    // Each word is the one before times 1812433253 plus 1, wrapping at 32 bits. Seed 0 gives y = 1
    // and z = 1812433254, so the state is not all zero even then.
    const uint32_t y = seed * 1812433253u + 1u, z = y * 1812433253u + 1u;
    EXPECT_EQ(random.x, seed);
    EXPECT_EQ(random.y, y);
    EXPECT_EQ(random.z, z);
    EXPECT_EQ(random.w, z * 1812433253u + 1u);
}

TEST(ParticleSystemClassTest, RegisteredWithTheRendererAndTheFrameSlots)
{
    ExpectRegisteredClass({198, "ParticleSystem", "Component", false});
    ExpectRegisteredClass({199, "ParticleSystemRenderer", "Renderer", false});
    // The cast gives the function the slot's own pointer type, so two pointers of the same type
    // are compared.
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kParticleSystemUpdate),
              static_cast<PlayerLoopFunction>(&UpdateParticlesPhase));
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kParticleRendererPreparation),
              static_cast<PlayerLoopFunction>(&ParticleSystemManager::SyncAllAndRemoveFinished));
    EXPECT_NE(GetParticleSystemManager(), nullptr);
    // The animation area installs its module at start-up: the binding table exists.
    EXPECT_NE(GetAnimationInterface(), nullptr);
    EXPECT_NE(GetParticlePropertyBindings(), nullptr);
    // Both sizes are checked while compiling, so a changed member stops the build. The stored form
    // is four bytes larger than the event.
    static_assert(sizeof(ParticleCollisionEvent) == 40);
    static_assert(sizeof(StoredParticleCollision) == 44);
}

TEST_F(ParticleSystemTest, NewSystemHasTheDefaultSettingsAndPlaysOnAwake)
{
    // Passing true skips the fixture's Stop, which leaves the state that waking produced open to
    // inspection.
    ParticleSystem& system = MakeSystem("Particles", nullptr, true);
    const ParticleSystemSettings& settings = system.GetSettings();
    EXPECT_EQ(settings.lengthInSec, 5.0f);
    EXPECT_EQ(settings.simulationSpeed, 1.0f);
    EXPECT_TRUE(settings.looping && settings.playOnAwake && settings.autoRandomSeed);
    EXPECT_FALSE(settings.prewarm);
    EXPECT_EQ(settings.scalingMode, kScalingModeLocal);
    const ParticleSystemModules& modules = system.GetModules();
    EXPECT_TRUE(modules.InitialModule_.enabled);
    EXPECT_TRUE(modules.EmissionModule_.enabled);
    EXPECT_FALSE(modules.CollisionModule_.enabled);
    EXPECT_EQ(modules.EmissionModule_.rateOverTime.scalar, 10.0f);
    EXPECT_EQ(modules.InitialModule_.startLifetime.scalar, 5.0f);
    EXPECT_EQ(modules.RotationModule_.curve.scalar, 0.7853982f);
    EXPECT_EQ(modules.ColorModule_.gradient.minMaxState, MinMaxGradient::kGradientModeGradient);
    EXPECT_EQ(system.GetCustomDataModule().vectorComponentCount[1], 4);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_EQ(system.GetManagerIndex(), 0);
    system.Stop();
    EXPECT_TRUE(system.IsStopped());
    EXPECT_FALSE(system.IsAlive());
    // A reset adds the renderer, whose sorting fudge starts at 0.
    ParticleSystemRenderer* renderer = system.GetGameObject()->FindComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSortingFudge(), 0.0f);
    renderer->m_SortingFudge = -2.5f;
    EXPECT_EQ(renderer->GetSortingFudge(), -2.5f);
}

TEST_F(ParticleSystemTest, PlayRestartsOnlyWhenAsked)
{
    ParticleSystem& system = MakeSystem();
    // A copy, taken after MakeSystem because the play on awake can draw from the manager's
    // generator as well. Calling Next on the copy then foretells the next seed without advancing
    // the manager.
    XorShift128 generator = m_Manager.GetSeedGenerator();
    system.Play();
    const uint32_t first = generator.Next();
    EXPECT_EQ(system.GetSettings().randomSeed, first);
    ExpectSeeded(system.GetState().emissionState.random, first);
    EXPECT_TRUE(system.IsPlaying() && system.IsEmitting() && system.IsAlive());
    EXPECT_EQ(system.GetManagerIndex(), 0);

    // A time other than 0 makes a restart visible, since restarting sets it back to 0.
    system.SetTime(2.0f);
    system.Play(); // already playing: no restart
    EXPECT_EQ(system.GetSettings().randomSeed, first);
    EXPECT_EQ(system.GetTime(), 2.0f);

    system.Stop();
    system.Play(); // after Stop: a new seed
    // The second value of the copy matches the third Play. Had the second Play drawn a seed, the
    // manager would be one value ahead here.
    EXPECT_EQ(system.GetSettings().randomSeed, generator.Next());
    EXPECT_EQ(system.GetTime(), 0.0f);

    system.SetRandomSeed(77); // turns the automatic seed off
    EXPECT_FALSE(system.GetSettings().autoRandomSeed);
    system.Stop();
    system.Play();
    EXPECT_EQ(system.GetSettings().randomSeed, 77u);
    ExpectSeeded(system.GetState().emissionState.random, 77);
}

// Pausing takes the system off the update list but keeps its time and particles. Play then lists
// it again without the restart that follows a Stop.
TEST_F(ParticleSystemTest, PauseThenPlayResumesAtTheSameTime)
{
    ParticleSystem& system = MakeSystem();
    system.Play();
    GiveParticles(system, 4);
    system.SetTime(1.5f);
    system.Pause();
    EXPECT_TRUE(system.IsPaused());
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.GetManagerIndex(), -1);
    system.Play();
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_EQ(system.GetTime(), 1.5f);
    EXPECT_EQ(system.GetParticleCount(), 4u);
    EXPECT_EQ(system.GetManagerIndex(), 0);
}

TEST_F(ParticleSystemTest, StopKeepingParticlesPlaysOutUntilTheLastIsGone)
{
    ParticleSystem& system = MakeSystem();
    system.Play();
    GiveParticles(system, 3);
    // Set before Stop, which records the manager's clock as the stop time.
    s_Now = 4.0;
    system.Stop(kStopEmitting);
    // Playing and emitting are separate: with three particles left the system still counts as
    // playing although it gives out no more.
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_FALSE(system.IsEmitting());
    EXPECT_EQ(system.GetState().stopTime, 4.0);
    ParticleSystemManager::SyncAllAndRemoveFinished();
    EXPECT_EQ(system.GetManagerIndex(), 0); // particles left: stays listed
    GiveParticles(system, 0);
    // An empty buffer alone does not take the system off the list; this pass finds it finished,
    // stops it and removes it.
    ParticleSystemManager::SyncAllAndRemoveFinished();
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(system.GetManagerIndex(), -1);
}

TEST_F(ParticleSystemTest, StopAndClearEmptyTheBuffer)
{
    ParticleSystem& system = MakeSystem();
    system.Play();
    GiveParticles(system, 3);
    system.Clear(); // still emitting: keeps playing
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(system.IsPlaying());
    GiveParticles(system, 3);
    system.Stop(kStopEmittingAndClear);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(system.IsStopped());
    EXPECT_FALSE(system.IsAlive());
    // The third round leaves two particles with emission stopped. Clear removes them and stops the
    // system at once, with no pass of the manager in between.
    system.Play();
    GiveParticles(system, 2);
    system.Stop(kStopEmitting);
    system.Clear(); // no longer emitting: stops
    EXPECT_TRUE(system.IsStopped());
}

TEST_F(ParticleSystemTest, StartDelayIsDrawnUnlessPrewarming)
{
    ParticleSystem& system = MakeSystem();
    system.SetStartDelay(2.0f);
    system.Play();
    EXPECT_EQ(system.GetState().delayRemaining, 2.0f);
    system.Stop();
    system.GetSettings().prewarm = true;
    // 0.25 is neither 0 nor the configured 2, so a Play that reset the delay or drew a new one
    // would show.
    system.GetState().delayRemaining = 0.25f;
    system.Play(false);
    EXPECT_EQ(system.GetState().delayRemaining, 0.25f);
}

TEST_F(ParticleSystemTest, CulledSystemsExpireByTheClock)
{
    ParticleSystem& system = MakeSystem();
    system.Play();
    ParticleSystemState& state = system.GetState();
    state.culled = true;
    state.culledTime = 10.0;
    s_Now = 1000.0;
    EXPECT_TRUE(system.IsPlaying()); // looping, never stopped: alive forever
    system.GetSettings().looping = false;
    state.time = 1.0f;
    // lifetime 5 + duration 5 = 10: alive while now - 10 + 1 <= 10.
    EXPECT_TRUE(system.IsCulledSystemAlive(19.0));
    // At 19.0 the sum is 19 - 10 + 1 = 10, just on the limit and still alive. At 19.5 it is 10.5,
    // which is past it.
    EXPECT_FALSE(system.IsCulledSystemAlive(19.5));
    // IsPlaying goes by the manager's clock, still at 1000: 1000 - 10 + 1 = 991, far beyond 10.
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_TRUE(system.IsStopped());
    EXPECT_FALSE(system.IsAlive());
    // With the flag gone the system plays again, so expiry is worked out when asked and did not
    // stop the system for good.
    state.culled = false;
    EXPECT_TRUE(system.IsPlaying());
}

TEST_F(ParticleSystemTest, RemovingASystemMovesTheLastIntoItsPlace)
{
    ParticleSystem* systems[5];
    for (ParticleSystem*& system : systems)
    {
        system = &MakeSystem();
        system->Play();
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(systems[i]->GetManagerIndex(), i);
    // Slots run from 0 to 4. Taking out slot 2 moves the system of slot 4 there, so the list has
    // no gap but does not keep its order, and an index read earlier may be out of date after a
    // removal.
    systems[2]->Pause();
    EXPECT_EQ(systems[2]->GetManagerIndex(), -1);
    EXPECT_EQ(m_Manager.GetCount(), 4u);
    EXPECT_EQ(m_Manager.GetSystem(2), systems[4]);
    EXPECT_EQ(systems[4]->GetManagerIndex(), 2);
    systems[2]->RemoveFromManager(); // not listed: nothing
    EXPECT_EQ(m_Manager.GetCount(), 4u);
}

// Joining the update list reserves what the system is expected to hold:
// the smallest of its maximum, its estimate (here its bursts within one
// lifetime; the rate's part is 0) and 50000, rounded up to 32.
TEST_F(ParticleSystemTest, JoiningTheListReservesTheEstimatedCount)
{
    struct Case
    {
        int maximum, burst;
        size_t capacity;
    };
    // 90 rounds up to 96. A maximum of 40 wins over 90 and gives 64. 60000 is cut to 50000, which
    // rounds up to 1563 * 32 = 50016. No burst reserves nothing.
    const Case cases[] = {{1000, 90, 96}, {40, 90, 64}, {100000, 60000, 50016}, {1000, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "maximum " << c.maximum << " burst " << c.burst);
        ParticleSystem& system = MakeSystem();
        system.GetModules().InitialModule_.maxNumParticles = c.maximum;
        EmissionModule& emission = system.GetModules().EmissionModule_;
        // Equal lower and upper counts fix the burst's size, so the estimate is exact.
        emission.cnt[0] = emission.cntmax[0] = c.burst;
        emission.time[0] = 0.0f;
        emission.SetBurstCount(c.burst > 0 ? 1 : 0);
        // The reservation belongs to joining. A system still on the list would keep the capacity
        // worked out from the settings it woke with.
        system.RemoveFromManager(); // listed since it woke
        system.Play();
        ASSERT_GE(system.GetManagerIndex(), 0);
        EXPECT_EQ(system.GetParticles().Capacity(), c.capacity);
    }
}

TEST_F(ParticleSystemTest, PlayOnAwakeIsSetOnTheConnectedSystems)
{
    ParticleSystem& top = MakeSystem("Top");
    // A child is destroyed along with its parent, so the fixture records the top object alone for
    // TearDown.
    ParticleSystem& child = MakeSystem("Child", top.GetTransform());
    ParticleSystem& grandchild = MakeSystem("Grandchild", child.GetTransform());
    // Called on the lowest system, yet the flag reaches the top and the one between.
    grandchild.SetPlayOnAwakeHierarchy(false);
    EXPECT_FALSE(top.GetSettings().playOnAwake);
    EXPECT_FALSE(child.GetSettings().playOnAwake);
    EXPECT_FALSE(grandchild.GetSettings().playOnAwake);
    EXPECT_EQ(grandchild.FindTopSystem(), &top);
    // A moved transform (flag 0x40 without 0x10) takes the top's value.
    top.GetSettings().playOnAwake = true;
    // The message goes to the middle system, and the one below it takes the top's value too.
    child.OnTransformMessage(0x40);
    EXPECT_TRUE(grandchild.GetSettings().playOnAwake);
}

TEST_F(ParticleSystemTest, PlayOnAnInactiveGameObjectDoesNothing)
{
    ParticleSystem& system = MakeSystem();
    system.GetGameObject()->Deactivate(kNormalDeactivate);
    system.Play();
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(system.GetManagerIndex(), -1);
}

TEST_F(ParticleSystemTest, LoopedTimeWrapsOnlyWhenLooping)
{
    ParticleSystem& system = MakeSystem();
    // The default length is 5 seconds, so 12 - 2 * 5 = 2. Without looping the time passes through
    // unchanged.
    EXPECT_FLOAT_EQ(system.GetLoopedTime(12.0f), 2.0f);
    system.GetSettings().looping = false;
    EXPECT_EQ(system.GetLoopedTime(12.0f), 12.0f);
}
} // namespace
