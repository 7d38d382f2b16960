/*
 * Checks how a parent particle system finds its sub-emitters and spawns particles in them when its
 * own particles are born or die. The first two tests work on the module's entry list alone: which
 * entries count as active, in what order, and how they are addressed by type. The other tests use
 * two fixtures that wire a playing parent to a playing child. In both, PrepareSubEmitters must run
 * on an update context before any kill or birth emission, because it carries the module's entries
 * into that context. The result is then read as growth of the child's particle count.
 */
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
using SubEmitterTest = ParticleSystemTest;

constexpr int kBirth = SubEmitterData::kSubEmitterBirth;
constexpr int kCollision = SubEmitterData::kSubEmitterCollision;
constexpr int kDeath = SubEmitterData::kSubEmitterDeath;

TEST_F(SubEmitterTest, ActiveSubEmittersAreOrderedByTypeOnceEachAndOnlyWhenLive)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    ParticleSystem& p = MakeSystem("P");
    SubModule& sub = parent.GetModules().SubModule_;
    sub.enabled = true;
    // The entries go in out of type order, with a repeated birth entry and one with instance ID 0.
    // Five entries therefore give three results: b (birth), p (collision), a (death). The repeat
    // and the zero ID are dropped.
    sub.AddSubEmitter(a.GetInstanceID(), kDeath, 0);
    sub.AddSubEmitter(b.GetInstanceID(), kBirth, SubEmitterData::kInheritColor);
    sub.AddSubEmitter(b.GetInstanceID(), kBirth, SubEmitterData::kInheritColor);
    sub.AddSubEmitter(p.GetInstanceID(), kCollision, SubEmitterData::kInheritSize);
    sub.AddSubEmitter(0, kDeath, 0);

    ParticleSystem* systems[5] = {};
    int32_t properties[5] = {};
    int births = -1, collisions = -1, deaths = -1;
    ASSERT_EQ(ParticleSystem::GetActiveSubEmitters(sub, systems, properties, &births, &collisions, &deaths), 3);
    EXPECT_EQ(systems[0], &b);
    EXPECT_EQ(systems[1], &p);
    EXPECT_EQ(systems[2], &a);
    EXPECT_EQ(properties[0], SubEmitterData::kInheritColor);
    EXPECT_EQ(properties[1], SubEmitterData::kInheritSize);
    EXPECT_EQ(births, 1);
    EXPECT_EQ(collisions, 1);
    EXPECT_EQ(deaths, 1);

    // An inactive sub-emitter never emits; a disabled module has none.
    p.GetGameObject()->SetActive(false);
    // The properties array is optional, so null is passed here. With p inactive the result closes
    // up, and a moves from index 2 to index 1.
    ASSERT_EQ(ParticleSystem::GetActiveSubEmitters(sub, systems, nullptr, &births, &collisions, &deaths), 2);
    EXPECT_EQ(systems[1], &a);
    EXPECT_EQ(collisions, 0);
    EXPECT_EQ(deaths, 1);
    sub.enabled = false;
    EXPECT_EQ(ParticleSystem::GetActiveSubEmitters(sub, systems, nullptr, &births, &collisions, &deaths), 0);
    EXPECT_EQ(births + collisions + deaths, 0);
}

TEST_F(SubEmitterTest, EntriesOfATypeAreReadAndWrittenByTheirPositionAmongThatType)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& b = MakeSystem("B");
    ParticleSystem& p = MakeSystem("P");
    ParticleSystem& x = MakeSystem("X");
    SubModule& sub = parent.GetModules().SubModule_;
    // The placeholder of old data counts as none and is replaced.
    sub.subEmitters.PushBack(SubEmitterData{});
    EXPECT_EQ(sub.GetSubEmittersCount(), 0);
    // The first add takes over the placeholder's slot, so two adds leave two entries, with b at
    // index 0 and p at index 1.
    sub.AddSubEmitter(b.GetInstanceID(), kBirth, 0);
    sub.AddSubEmitter(p.GetInstanceID(), kCollision, 0);
    ASSERT_EQ(sub.GetSubEmittersCount(), 2);

    // The second argument counts only entries of the given type: p sits at array index 1 but is
    // collision entry 0. A position with no entry reads as instance ID 0.
    EXPECT_EQ(sub.GetSubEmitterOfType(kCollision, 0), p.GetInstanceID());
    EXPECT_EQ(sub.GetSubEmitterOfType(kCollision, 1), 0);
    EXPECT_EQ(sub.GetSubEmitterOfType(kDeath, 0), 0);

    // Writing the position just past the last entry of a type appends a new entry with no
    // inherited properties. The returned reference is the stored element itself, not a copy.
    SubEmitterData& death = sub.SetSubEmitterOfType(kDeath, 0, x.GetInstanceID());
    ASSERT_EQ(sub.subEmitters.Size(), 3u);
    EXPECT_EQ(&death, &sub.subEmitters[2]);
    EXPECT_EQ(death.emitter.GetInstanceID(), x.GetInstanceID());
    EXPECT_EQ(death.type, kDeath);
    EXPECT_EQ(death.properties, 0);

    // Birth position 0 is already taken by b, so the entry is overwritten in place and the size
    // stays 3.
    sub.SetSubEmitterOfType(kBirth, 0, x.GetInstanceID());
    EXPECT_EQ(sub.subEmitters.Size(), 3u);
    EXPECT_EQ(sub.GetSubEmitterOfType(kBirth, 0), x.GetInstanceID());
}
} // namespace

namespace
{
// A parent whose particles die into a death sub-emitter.
class DeathSubEmitterTest : public ParticleSimulationTest
{
protected:
    void SetUp() override
    {
        ParticleSimulationTest::SetUp();
        parent = &MakePlaying("Parent");
        child = &MakePlaying("Child");
        EmissionModule& emission = child->GetModules().EmissionModule_;
        emission.SetBurstCount(1);
        // The low and high ends of the burst's count range: each death should add 3, 4 or 5
        // particles.
        emission.cnt[0] = 3;
        emission.cntmax[0] = 5;
        // Short on purpose: a later test sets an accumulated time of 0.3 s, which is longer than
        // this lifetime.
        SetCurveScalar(child->GetModules().InitialModule_.startLifetime, 0.25f);
        SubModule& sub = parent->GetModules().SubModule_;
        sub.enabled = true;
        sub.AddSubEmitter(child->GetInstanceID(), kDeath, 0);
        GiveParticles(*parent, 20);
        context = std::make_unique<ParticleUpdateContext>(*parent, parent->GetSettings(), parent->GetState());
        ParticleSystem::PrepareSubEmitters(sub, *context, *parent);
    }
    // Kills the parent's particles one by one, each in a new emission state
    // of the parent (a death draws from a stream seeded by it); the child's
    // growth per death.
    std::vector<size_t> KillAll()
    {
        std::vector<size_t> grown;
        ParticleBuffer& buffer = parent->GetParticles();
        size_t count = buffer.Count();
        while (count > 0)
        {
            // Gives each death its own seed, for example 158380 at count 20 and 150461 at count
            // 19, so the drawn burst counts can differ.
            parent->GetState().emissionState.random.SetSeed(uint32_t(count * 7919));
            const size_t before = child->GetParticleCount();
            // Kills from the end. KillParticle lowers count through the reference, and the loop
            // ends only because of that.
            ParticleSystem::KillParticle(*context, buffer, count - 1, count);
            grown.push_back(child->GetParticleCount() - before);
        }
        // The loop tracks a local count, so the buffer itself is emptied here, ready for the next
        // GiveParticles.
        buffer.Resize(0);
        return grown;
    }
    void TearDown() override
    {
        // The context was built on the parent's settings and state, so it is released before the
        // base fixture tears down.
        context.reset();
        ParticleSimulationTest::TearDown();
    }

    ParticleSystem* parent = nullptr;
    ParticleSystem* child = nullptr;
    std::unique_ptr<ParticleUpdateContext> context;
};

TEST_F(DeathSubEmitterTest, EveryDeathEmitsTheFirstBurstsCountRange)
{
    // These flags are in place after SetUp, yet deaths still add particles to the child:
    // stopEmitting does not block emission triggered by the parent.
    ASSERT_EQ(context->subEmitterSet.deathCount, 1);
    EXPECT_TRUE(child->GetState().isSubEmitter);
    EXPECT_TRUE(child->GetState().stopEmitting);
    const std::vector<size_t> grown = KillAll();
    ASSERT_EQ(grown.size(), 20u);
    std::set<size_t> seen(grown.begin(), grown.end());
    // The set is sorted, so its first and last elements are the smallest and largest growth.
    EXPECT_GE(*seen.begin(), 3u);
    EXPECT_LE(*seen.rbegin(), 5u);
    EXPECT_GT(seen.size(), 1u) << "the count is drawn per death";
}

TEST_F(DeathSubEmitterTest, TheEmissionTurnsUpTowardsTheParentsMotion)
{
    // A box of height 2 only: the new particles lie along the emission's up axis.
    ShapeModule& shape = child->GetModules().ShapeModule_;
    shape.enabled = true;
    shape.type = kShapeBox;
    shape.boxX = shape.boxZ = 0.0f;
    shape.boxY = 2.0f;
    SetCurveScalar(child->GetModules().InitialModule_.startLifetime, 5.0f);
    // Each case pairs a parent velocity with the axis the box height should follow. Motion along X
    // keeps Y as up; motion along Y itself needs another axis, and Z is expected.
    const std::pair<Vector3f, Vector3f> cases[] = {{Vector3f(0.0f, 4.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)},
                                                   {Vector3f(4.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)}};
    for (const auto& [velocity, up] : cases)
    {
        child->GetParticles().Resize(0);
        GiveParticles(*parent, 1);
        ParticleBuffer& buffer = parent->GetParticles();
        for (int a = 0; a < 3; ++a)
        {
            // Position and animated velocity are cleared so that velocity alone sets the direction
            // and the expected line passes through the origin.
            buffer.position[a][0] = buffer.animatedVelocity[a][0] = 0.0f;
            buffer.velocity[a][0] = velocity[a];
        }
        size_t count = 1;
        ParticleSystem::KillParticle(*context, buffer, 0, count);
        const ParticleBuffer& emitted = child->GetParticles();
        ASSERT_GE(emitted.Count(), 3u);
        for (size_t i = 0; i < emitted.Count(); ++i)
        {
            const Vector3f p(emitted.position[0][i], emitted.position[1][i], emitted.position[2][i]);
            // The dot product is the distance along up, and subtracting that part leaves the
            // sideways offset. For p = (0, 0, 0.7) and up = (0, 0, 1), along is 0.7 and nothing
            // remains.
            const float along = p.x * up.x + p.y * up.y + p.z * up.z;
            EXPECT_NEAR(SqrMagnitude(p - up * along), 0.0f, 1e-6f) << i;
        }
    }
}

TEST_F(DeathSubEmitterTest, NoBurstOrAFrameOwedBeyondTheLifetimeEmitsNothing)
{
    // 0.3 s owed exceeds the child's 0.25 s lifetime, so the new particles would already have
    // expired.
    parent->GetState().accumulatedTime = 0.3f;
    for (size_t grown : KillAll())
        EXPECT_EQ(grown, 0u);
    // Cleared so that the second half depends on the missing burst alone.
    parent->GetState().accumulatedTime = 0.0f;
    child->GetModules().EmissionModule_.SetBurstCount(0);
    // Prepared again after the child's emission changed; the parent also needs new particles
    // because KillAll emptied it.
    ParticleSystem::PrepareSubEmitters(parent->GetModules().SubModule_, *context, *parent);
    GiveParticles(*parent, 4);
    for (size_t grown : KillAll())
        EXPECT_EQ(grown, 0u);
}
} // namespace

namespace
{
// A parent with a birth sub-emitter emitting 10 per second; the parent's
// particles are aged by hand.
class BirthSubEmitterTest : public ParticleSimulationTest
{
protected:
    void SetUp() override
    {
        ParticleSimulationTest::SetUp();
        parent = &MakePlaying("Parent");
        child = &MakePlaying("Child");
        child->GetModules().EmissionModule_.enabled = true;
        SetCurveScalar(child->GetModules().EmissionModule_.rateOverTime, 10.0f);
        // Far longer than the simulated times, so child particles do not expire before they are
        // counted.
        SetCurveScalar(child->GetModules().InitialModule_.startLifetime, 100.0f);
        child->GetSettings().lengthInSec = 2.0f;
        SubModule& sub = parent->GetModules().SubModule_;
        sub.enabled = true;
        sub.AddSubEmitter(child->GetInstanceID(), kBirth, 0);
    }
    // Whether a parent particle of the given age (of a 10 s life) emits
    // during the last 0.2 s.
    bool EmitsAt(float age)
    {
        // A new context is prepared on every call, so changes a test makes to looping or start
        // delay between calls take effect.
        ParticleUpdateContext context(*parent, parent->GetSettings(), parent->GetState());
        ParticleSystem::PrepareSubEmitters(parent->GetModules().SubModule_, context, *parent);
        GiveParticles(*parent, 1);
        ParticleBuffer& buffer = parent->GetParticles();
        // Age is stored as a percentage of the lifetime: 0.5 s of a 10 s life is 5. The inverse
        // lifetime of 0.1 matches that life.
        buffer.agePercent[0] = age * 10.0f;
        buffer.invStartLifetime[0] = 0.1f;
        child->GetParticles().Resize(0);
        // The same 0.2 s step for a group of four particles, although only index 0 is in range. At
        // 10 per second it is worth about two particles, enough to tell emitting from silent.
        const float lanes[4] = {0.2f, 0.2f, 0.2f, 0.2f};
        ParticleSystem::EmitBirthSubEmitters(context, buffer, 0, 1, lanes);
        return child->GetParticleCount() > 0;
    }

    ParticleSystem* parent = nullptr;
    ParticleSystem* child = nullptr;
};

TEST_F(BirthSubEmitterTest, ALoopingSubEmitterRunsForTheParentsWholeLife)
{
    child->GetSettings().looping = true;
    // Ages beyond the child's 2 s length still emit, because looping restarts it.
    for (float age : {0.5f, 1.9f, 5.0f, 9.9f})
        EXPECT_TRUE(EmitsAt(age)) << age;
}

TEST_F(BirthSubEmitterTest, AOneShotSubEmitterRunsForItsDurationAfterItsDelay)
{
    child->GetSettings().looping = false;
    // The age itself decides: at 2.1 s nothing is emitted, although the 0.2 s step began at 1.9 s,
    // inside the 2 s duration.
    for (auto [age, emits] : {std::pair{0.5f, true}, std::pair{1.9f, true}, std::pair{2.1f, false}})
        EXPECT_EQ(EmitsAt(age), emits) << age;
    // The delay shifts the whole window instead of shortening it: emission now runs from 0.5 s to
    // 2.5 s.
    child->SetStartDelay(0.5f);
    for (auto [age, emits] :
         {std::pair{0.4f, false}, std::pair{1.0f, true}, std::pair{2.4f, true}, std::pair{2.6f, false}})
        EXPECT_EQ(EmitsAt(age), emits) << age;
}

TEST_F(BirthSubEmitterTest, StepsAndNewParticlesDriveTheBirthRecords)
{
    child->GetSettings().looping = true;
    EmissionModule& emission = parent->GetModules().EmissionModule_;
    emission.enabled = true;
    // With the rate at zero and equal burst bounds, the parent gains exactly four particles.
    SetCurveScalar(emission.rateOverTime, 0.0f);
    emission.SetBurstCount(1);
    emission.cnt[0] = emission.cntmax[0] = 4;
    ParticleUpdateContext context(*parent, parent->GetSettings(), parent->GetState());
    ParticleSystem::PrepareSubEmitters(parent->GetModules().SubModule_, context, *parent);
    ParticleSystem::UpdateStep(context, 1.0f, kUpdateFixedTimeStep, 0);
    EXPECT_EQ(parent->GetParticleCount(), 4u);
    // About ten per parent particle and second.
    EXPECT_NEAR(double(child->GetParticleCount()), 40.0, 6.0);
    // One birth sub-emitter gives one accumulator, however many particles the parent holds.
    EXPECT_EQ(parent->GetParticles().emitAccumulatorCount, 1);
}
} // namespace
