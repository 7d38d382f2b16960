/*
 * Checks when the trail module records a point, how the point rings grow and expire, and how long
 * a dead particle stays for the sake of its trail. Give lays out particles with empty rings, and
 * Update runs the trail module alone for a chosen dt, so tests write positions and ages straight
 * into the buffer between updates. The last test uses Step on the system instead, because it needs
 * dead particles to be removed.
 */
#include <gtest/gtest.h>

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
// A playing system with trails whose particles the test places by hand.
class ParticleTrailTest : public ParticleSimulationTest
{
protected:
    void SetUp() override
    {
        ParticleSimulationTest::SetUp();
        system = &MakePlaying("Trails");
        trails = &system->GetModules().TrailModule_;
        trails->enabled = true;
        // Has to follow the enabling: the first test expects trail storage with four slots right
        // after SetUp.
        system->PrepareChannels();
    }
    // n particles at the origin, alive (age 10 %) with a start lifetime of 2 s.
    ParticleBuffer& Give(size_t n)
    {
        ParticleBuffer& buffer = system->GetParticles();
        buffer.Reserve(32);
        buffer.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                buffer.position[axis][i] = buffer.velocity[axis][i] = buffer.animatedVelocity[axis][i] = 0.0f;
            buffer.agePercent[i] = 10.0f;
            buffer.invStartLifetime[i] = 0.5f;
            buffer.randomSeed[i] = uint32_t(1000 + i * 77);
            buffer.size[0][i] = 1.0f;
            // Empties the ring so that counts start at 0 and the first update records a point
            // whatever the distance.
            buffer.trailStore.EmptyRing(i);
        }
        return buffer;
    }
    void Update(float dt)
    {
        ParticleUpdateContext context(*system, system->GetSettings(), system->GetState());
        trails->Update(context, system->GetParticles(), 0, dt);
    }

    ParticleSystem* system = nullptr;
    TrailModule* trails = nullptr;
};

TEST_F(ParticleTrailTest, EnablingGivesFourEmptySlotsPerParticleAndMinusOneKeepsTheMaximum)
{
    TrailStore& store = system->GetParticles().trailStore;
    EXPECT_TRUE(system->GetParticles().usesTrails);
    EXPECT_EQ(store.GetMax(), 4);
    store.Resize(store.GetParticleCount(), 8);
    store.Resize(store.GetParticleCount() + 32, -1);
    EXPECT_EQ(store.GetMax(), 8);
    const size_t last = store.GetParticleCount() - 1;
    EXPECT_EQ(store.Count(last), 0);
    EXPECT_EQ(store.Start(last), 0);
    // In an empty ring the head lies one slot before the start, wrapped round: (0 + 8 - 1) % 8 =
    // 7.
    EXPECT_EQ(store.Head(last), 7);
}

TEST_F(ParticleTrailTest, RatioDecidesWhoRecords)
{
    ParticleBuffer& buffer = Give(8);
    trails->ratio = 0.0f;
    Update(0.1f);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(buffer.trailStore.Count(i), 0);
    trails->ratio = 1.0f;
    Update(0.1f);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(buffer.trailStore.Count(i), 1);
    // A dead particle records nothing.
    buffer.agePercent[0] = 100.0f;
    // Both particles move well beyond the minimum distance, so age alone explains why only
    // particle 1 gains a point.
    buffer.position[0][0] = buffer.position[0][1] = 5.0f;
    Update(0.1f);
    EXPECT_EQ(buffer.trailStore.Count(0), 1);
    EXPECT_EQ(buffer.trailStore.Count(1), 2);
}

TEST_F(ParticleTrailTest, APointIsRecordedOnlyBeyondTheMinimumDistanceAndRingsGrowOldestFirst)
{
    ParticleBuffer& buffer = Give(2);
    TrailStore& store = buffer.trailStore;
    for (int k = 0; k < 3; ++k)
        Update(0.01f);
    EXPECT_EQ(store.Count(0), 1) << "standing still";
    buffer.position[0][0] = 0.1f; // within 0.2
    Update(0.01f);
    EXPECT_EQ(store.Count(0), 1);
    for (int k = 1; k <= 4; ++k)
    {
        // Each move is at least 0.9 and so records. With the first point that makes five, one more
        // than the four slots hold, which forces the growth to 8.
        buffer.position[0][0] = float(k);
        Update(0.01f);
    }
    ASSERT_EQ(store.Count(0), 5);
    EXPECT_EQ(store.GetMax(), 8);
    EXPECT_EQ(store.Start(0), 0);
    EXPECT_EQ(store.Head(0), 4);
    const float expected[5] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    // Point counts from the oldest. The position 0.1 is absent because it was never recorded.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(store.Point(0, k).x, expected[k]) << k;
    EXPECT_EQ(store.Count(1), 1) << "the other ring moved with the growth";
    trails->CountVertices(buffer);
    // Two vertices per point, with two points added per trail: 2 * 7 + 2 * 3 = 20.
    EXPECT_EQ(trails->lastVertexCount, 2 * (5 + 2) + 2 * (1 + 2));
}

TEST_F(ParticleTrailTest, PointsExpireAfterTheirShareOfTheStartLifetime)
{
    ParticleBuffer& buffer = Give(1);
    // Half of the 2 s start lifetime, so a point lives for 1 s.
    SetCurveScalar(trails->lifetime, 0.5f);
    Update(0.5f); // recorded at clock 0.5
    buffer.position[0][0] = 10.0f;
    Update(1.0f); // clock 1.5: exactly 1 s past the first point, which stays
    EXPECT_EQ(buffer.trailStore.Count(0), 2);
    buffer.position[0][0] = 20.0f;
    Update(0.01f); // clock 1.51
    // The first point, now 1.01 s old, goes while the one at 20 arrives, so the count stays at 2.
    ASSERT_EQ(buffer.trailStore.Count(0), 2);
    EXPECT_EQ(buffer.trailStore.Oldest(0).x, 10.0f);
}

TEST_F(ParticleTrailTest, TogglingWorldSpaceEmptiesEveryTrail)
{
    ParticleBuffer& buffer = Give(3);
    Update(0.1f);
    trails->SetWorldSpace(true);
    // Setting the same value again must not cancel the clearing.
    trails->SetWorldSpace(true);
    for (size_t i = 0; i < 3; ++i)
        buffer.agePercent[i] = 100.0f; // records nothing after the clear
    Update(0.1f);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(buffer.trailStore.Count(i), 0);
}

TEST_F(ParticleTrailTest, StoredValuesAreKeptInRange)
{
    trails->ratio = 1.5f;
    trails->minVertexDistance = -2.0f;
    trails->CheckConsistency();
    EXPECT_EQ(trails->ratio, 1.0f);
    EXPECT_EQ(trails->minVertexDistance, 0.0f);
}

TEST_F(ParticleTrailTest, AParticleWhoseTrailOutlivesItRestsUntilTheTrailIsEmpty)
{
    trails->dieWithParticles = false;
    SetCurveScalar(trails->lifetime, 0.25f); // 0.5 s of a 2 s particle
    ParticleBuffer& buffer = Give(1);
    buffer.velocity[0][0] = 1.0f;
    Update(0.01f);
    // Leaves 0.002 s of life, so the next step of 0.02 s kills the particle.
    buffer.agePercent[0] = 99.9f;
    Step(*system, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 1u) << "dead but its trail holds points";
    const float restX = buffer.position[0][0];
    EXPECT_EQ(buffer.velocity[0][0], 0.0f);
    // The points are now little more than 0.2 s old, short of their 0.5 s, so the particle has to
    // stay, and stay still.
    Step(*system, 0.2f);
    EXPECT_EQ(system->GetParticleCount(), 1u);
    EXPECT_EQ(buffer.position[0][0], restX);
    // Even a point recorded in the first step is now 0.6 s old, past its 0.5 s.
    Step(*system, 0.4f);
    EXPECT_EQ(system->GetParticleCount(), 0u) << "removed once its trail is empty";
}
} // namespace
