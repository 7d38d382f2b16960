/*
 * Drives the particle collision and trigger modules by hand and compares positions, velocities,
 * ages, events and messages with worked numbers. The fixtures build on one another: the base one
 * places a single moving particle and runs one collision step, and the derived ones add a flat
 * ground at y = 0 through replacement physics interfaces. Those interfaces are global pointers, so
 * each fixture that swaps one saves the old pointer in SetUp and puts it back in TearDown. A step
 * reads planes, budgets and matrices from the system's settings and state, so a test must set
 * these before it runs the step. Hits land in the particle buffer as events or trigger lists,
 * which the message tests then send and find emptied or counted.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/Physics2DInterface.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Particles/System/ParticleCollisionEvent.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

// The collision module's plane response, its cache keys and the world
// collision's ray window, with worked values.
namespace
{
// Base for the collision tests: it builds planes and a one-particle system, then runs the module's
// steps directly instead of playing the system, so nothing but the collision changes the particle.
class CollisionTest : public ParticleSimulationTest
{
protected:
    // A plane through the origin, facing along the rotation of (0, 1, 0).
    Transform* MakePlane(const Quaternionf& rotation = Quaternionf::Identity())
    {
        // The class list ends at the nullptr, so a new entry has to go before it.
        const char* classes[] = {"Transform", nullptr};
        GameObject* gameObject = CreateGameObjectFromList("Plane", true, 0, classes);
        m_Objects.push_back(gameObject);
        gameObject->GetTransform()->SetRotation(rotation);
        return gameObject->GetTransform();
    }
    // One particle of size 0 at p moving with v, half way through its life.
    ParticleSystem& MakeMoving(const Vector3f& p, const Vector3f& v)
    {
        ParticleSystem& system = MakePlaying();
        // World space lets the tests compare particle positions with plane positions directly. A
        // test that wants local space overrides this after the call.
        system.GetSettings().simulationSpace = kSimulationSpaceWorld;
        ParticleBuffer& buffer = system.GetParticles();
        buffer.Resize(1);
        for (int a = 0; a < 3; ++a)
        {
            buffer.position[a][0] = p[a];
            buffer.velocity[a][0] = v[a];
            // With no animated velocity the particle's whole motion is v, which the expected
            // bounces rely on.
            buffer.animatedVelocity[a][0] = 0.0f;
        }
        // Size 0 makes the particle a point, so it touches a plane exactly where its centre
        // crosses.
        buffer.size[0][0] = 0.0f;
        buffer.agePercent[0] = 50.0f;
        CollisionModule& collision = system.GetModules().CollisionModule_;
        collision.enabled = true;
        return system;
    }
    // Runs one collision step in the order the module needs: collect the planes, bring them into
    // simulation space, collide, release. The default dt of 0.02 moves a particle of speed 5 by
    // 0.1.
    static void Collide(ParticleSystem& system, float dt = 0.02f)
    {
        ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
        // Update is handed FireSubEmitters as its callback, so the sub-emitters have to be
        // prepared in the same context before the first hit can fire them.
        if (system.GetModules().SubModule_.enabled)
            ParticleSystem::PrepareSubEmitters(system.GetModules().SubModule_, context, system);
        CollisionModule& collision = system.GetModules().CollisionModule_;
        collision.PreparePlanes(context);
        collision.TransformPlanes(context);
        collision.Update(context, system.GetParticles(), 0, dt, &ParticleSystem::FireSubEmitters);
        // PreparePlanes filled the context's plane list, so it is released before the context goes
        // out of scope.
        CollisionModule::ReleasePlanes(context);
    }
    static Vector3f Position(const ParticleBuffer& b)
    {
        return Vector3f(b.position[0][0], b.position[1][0], b.position[2][0]);
    }
    static Vector3f Velocity(const ParticleBuffer& b)
    {
        return Vector3f(b.velocity[0][0], b.velocity[1][0], b.velocity[2][0]);
    }
};

// The particle sits 0.1 below the plane and moves down at 5. Full bounce mirrors both to 0.1 and
// 5. A bounce of 0.5 halves them to 0.05 and 2.5, and so does a dampen of 0.5 with full bounce,
// since the motion is purely along the normal.
TEST_F(CollisionTest, APlaneReflectsThePenetrationAndTheNormalSpeedByBounceAndDampen)
{
    struct Case
    {
        float bounce, dampen, y, vy;
    };
    const Case cases[] = {{1.0f, 0.0f, 0.1f, 5.0f}, {0.5f, 0.0f, 0.05f, 2.5f}, {1.0f, 0.5f, 0.05f, 2.5f}};
    for (const Case& c : cases)
    {
        // Every case gets a system of its own, so no result carries over into the next row.
        ParticleSystem& system = MakeMoving(Vector3f(0.0f, -0.1f, 0.0f), Vector3f(0.0f, -5.0f, 0.0f));
        CollisionModule& collision = system.GetModules().CollisionModule_;
        collision.planes[0] = MakePlane();
        SetCurveScalar(collision.m_Bounce, c.bounce);
        SetCurveScalar(collision.m_Dampen, c.dampen);
        collision.radiusScale = 0.0f;
        Collide(system);
        const ParticleBuffer& buffer = system.GetParticles();
        EXPECT_NEAR(Position(buffer).y, c.y, 1e-5f) << c.bounce << " " << c.dampen;
        EXPECT_NEAR(Velocity(buffer).y, c.vy, 1e-5f) << c.bounce << " " << c.dampen;
        // A bounce without lifetime loss or kill speed leaves the age where it was.
        EXPECT_EQ(buffer.agePercent[0], 50.0f);
    }
}

// Loss is a share of the whole lifetime, not of what is left, and a kill pushes the age just past
// 100 percent.
TEST_F(CollisionTest, LifetimeLossAndKillSpeedsAgeOrKillTheParticle)
{
    struct Case
    {
        float startAge, loss, minKillSpeed, speed, age;
    };
    // Row by row: 50 + 0.25 * 100 = 75; 80 + 25 = 105 is capped at 100.00001, the next float above
    // 100; speed 0.5 is under the kill speed of 1, so the particle dies; speed 2 is above it, so
    // the age stays 50.
    const Case cases[] = {{50.0f, 0.25f, 0.0f, 5.0f, 75.0f},
                          {80.0f, 0.25f, 0.0f, 5.0f, 100.00001f},
                          {50.0f, 0.0f, 1.0f, 0.5f, 100.00001f},
                          {50.0f, 0.0f, 1.0f, 2.0f, 50.0f}};
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeMoving(Vector3f(0.0f, -0.001f, 0.0f), Vector3f(0.0f, -c.speed, 0.0f));
        CollisionModule& collision = system.GetModules().CollisionModule_;
        collision.planes[0] = MakePlane();
        SetCurveScalar(collision.m_EnergyLossOnCollision, c.loss);
        collision.minKillSpeed = c.minKillSpeed;
        // Replaces the age of 50 that MakeMoving set, and so must come after it.
        system.GetParticles().agePercent[0] = c.startAge;
        Collide(system);
        EXPECT_FLOAT_EQ(system.GetParticles().agePercent[0], c.age) << c.startAge << " " << c.loss << " " << c.speed;
    }
}

// The particle is 0.1 behind both planes, yet just the one in the lower slot reflects it. Y flips
// from -0.1 to 0.1 and from -5 to 5, while x keeps -0.1 and -5.
TEST_F(CollisionTest, OnlyTheFirstTouchedPlaneActsAndMissingPlanesLeaveNoGap)
{
    ParticleSystem& system = MakeMoving(Vector3f(-0.1f, -0.1f, 0.0f), Vector3f(-5.0f, -5.0f, 0.0f));
    CollisionModule& collision = system.GetModules().CollisionModule_;
    // The sine and cosine of 45 degrees, the half angle of a quarter turn. With z = -h the turn
    // about z is clockwise and takes (0, 1, 0) to (1, 0, 0).
    const float h = std::sqrt(0.5f);
    collision.planes[2] = MakePlane();                               // faces +y
    collision.planes[4] = MakePlane(Quaternionf(0.0f, 0.0f, -h, h)); // faces +x
    collision.radiusScale = 0.0f;
    // A context of its own to look at the prepared planes. Slots 2 and 4 are packed into entries 0
    // and 1 in slot order, so code that indexes worldPlanes must not use slot numbers.
    ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
    collision.PreparePlanes(context);
    // ASSERT stops the test here if the size is wrong, because the next line indexes entry 1.
    ASSERT_EQ(context.worldPlanes.Size(), 2u);
    EXPECT_NEAR(context.worldPlanes[1].normal.x, 1.0f, 1e-6f);
    // Collide prepares its own planes in another context, so these are released first.
    CollisionModule::ReleasePlanes(context);
    Collide(system);
    EXPECT_NEAR(Position(system.GetParticles()).x, -0.1f, 1e-5f);
    EXPECT_NEAR(Position(system.GetParticles()).y, 0.1f, 1e-5f);
    EXPECT_NEAR(Velocity(system.GetParticles()).x, -5.0f, 1e-5f);
    EXPECT_NEAR(Velocity(system.GetParticles()).y, 5.0f, 1e-5f);
}

// Local y = -1.1 is world y = -0.1, which is 0.1 below the plane. The bounce ends 0.1 above it, at
// local -1 + 0.1 = -0.9.
TEST_F(CollisionTest, APlaneInALocalSystemIsMetInSimulationSpace)
{
    // The emitter sits 1 above the world plane: locally the plane is at y = -1.
    ParticleSystem& system = MakeMoving(Vector3f(0.0f, -1.1f, 0.0f), Vector3f(0.0f, -5.0f, 0.0f));
    system.GetSettings().simulationSpace = kSimulationSpaceLocal;
    // The two matrices are set by hand and must stay inverses of each other: one takes the plane
    // into simulation space, the other takes the event back to the world.
    system.GetState().worldToLocal.SetTranslate(Vector3f(0.0f, -1.0f, 0.0f));
    system.GetState().localToWorld.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
    CollisionModule& collision = system.GetModules().CollisionModule_;
    collision.planes[0] = MakePlane();
    collision.radiusScale = 0.0f;
    collision.collisionMessages = true;
    Collide(system);
    const ParticleBuffer& buffer = system.GetParticles();
    EXPECT_NEAR(Position(buffer).y, -0.9f, 1e-5f);
    // The size is asserted before entry 0 is read. Its intersection is at world y = 0, where a
    // local value would have been -1.
    ASSERT_EQ(buffer.collisionEvents.Size(), 1u);
    EXPECT_NEAR(buffer.collisionEvents[0].intersection.y, 0.0f, 1e-5f) << "events are in world space";
}

// Two rays share a cached hit when their keys match, so these cases fix which differences a key
// ignores and which it keeps.
TEST(CollisionCacheTest, KeysJoinStartsOfOneCellByTheirDominantDirection)
{
    // With cells of 0.5, a and b share a cell in x (0.1 and 0.4) and in z (0.3 and 0.45) but not
    // in y (0.2 and 1.9). For rays that run mainly along +x the keys are equal all the same.
    const Vector3f a(0.1f, 0.2f, 0.3f), b(0.4f, 1.9f, 0.45f);
    EXPECT_EQ(CollisionCache::MakeKey(a, Vector3f(1.0f, 0.2f, 0.0f), 0.5f),
              CollisionCache::MakeKey(b, Vector3f(0.9f, -0.5f, 0.1f), 0.5f));
    // The sign of the dominant axis counts: +x and -x from the same start are different keys.
    EXPECT_NE(CollisionCache::MakeKey(a, Vector3f(1.0f, 0.2f, 0.0f), 0.5f),
              CollisionCache::MakeKey(a, Vector3f(-1.0f, 0.0f, 0.0f), 0.5f));
    // x = 0.6 lies in the next cell after 0.1, so the start matters along the dominant axis.
    EXPECT_NE(CollisionCache::MakeKey(a, Vector3f(1.0f, 0.0f, 0.0f), 0.5f),
              CollisionCache::MakeKey(Vector3f(0.6f, 0.2f, 0.3f), Vector3f(1.0f, 0.0f, 0.0f), 0.5f));
    // A cell size that is not a positive finite number is 0.0001.
    const float bad[] = {0.0f, -1.0f, NAN, INFINITY};
    // NAN makes every ordered comparison false and INFINITY is greater than 0, so a single test
    // for size <= 0 would catch neither. Both have to end up at the fallback size.
    for (float size : bad)
        EXPECT_EQ(CollisionCache::MakeKey(a, Vector3f(1.0f, 0.0f, 0.0f), size),
                  CollisionCache::MakeKey(a, Vector3f(1.0f, 0.0f, 0.0f), 0.0001f))
            << size;

    CollisionCache cache;
    CollisionHit hit = {};
    hit.normal[1] = 1.0f;
    hit.point[1] = 2.0f;
    hit.colliderInstanceID = 5;
    hit.receiverInstanceID = 6;
    // The hit is stored under the key of start a and must be found again from start b, whose key
    // is the same.
    cache.Insert(a, Vector3f(1.0f, 0.2f, 0.0f), 0.5f, hit);
    CollisionHit found = {};
    ASSERT_TRUE(cache.Find(b, Vector3f(0.9f, -0.5f, 0.1f), 0.5f, found));
    EXPECT_EQ(found.point[1], 2.0f);
    EXPECT_EQ(found.receiverInstanceID, 6);
    // From the same start a ray along +z has another key, so the lookup misses.
    EXPECT_FALSE(cache.Find(a, Vector3f(0.0f, 0.0f, 1.0f), 0.5f, found));
}
} // namespace

// World collision, the ray budget, triggers and their messages against test
// doubles of the physics modules: the ground is y < 0.
namespace
{
// Hits every segment that ends below y = 0, reporting the given collider.
class GroundRaycast final : public RaycastInterface
{
public:
    // Counts the rays before colliding, so particles that miss are charged as well. The layer,
    // quality and cache arguments have no effect here.
    size_t CollideParticlesWithWorld(const ParticleCollisionInput& particles, uint32_t, bool, int, bool,
                                     std::vector<ParticleCollisionRecord>& out) override
    {
        rays += particles.count;
        return Collide(particles, out);
    }
    // Uses the same ground rule but leaves the ray count alone, and ignores the collider list it
    // is given.
    size_t CollideParticlesWithColliders(const ParticleCollisionInput& particles, const int32_t*, size_t, bool,
                                         std::vector<ParticleCollisionRecord>& out) override
    {
        return Collide(particles, out);
    }
    // The ray queries report no hit, since the tests here reach the ground through the particle
    // methods alone.
    bool Raycast(const Vector3f&, const Vector3f&, float, uint32_t, int32_t, RaycastHit*) override { return false; }
    size_t RaycastAll(const Vector3f&, const Vector3f&, float, uint32_t, int32_t, std::vector<RaycastHit>&) override
    {
        return 0;
    }
    int32_t GetHitGameObject(const RaycastHit&) override { return 0; }

    // Appends to out and returns just the number added, so records already in the vector are kept
    // and not counted twice.
    size_t Collide(const ParticleCollisionInput& particles, std::vector<ParticleCollisionRecord>& out) const
    {
        const size_t before = out.size();
        for (size_t i = 0; i < particles.count; ++i)
            if (particles.next[i].y < 0.0f)
            {
                ParticleCollisionRecord record;
                // The index counts within the particles handed in, not within any larger buffer
                // they were taken from.
                record.particleIndex = int32_t(i);
                record.start = particles.previous[i];
                record.segment = particles.next[i] - particles.previous[i];
                record.normal = Vector3f(0.0f, 1.0f, 0.0f);
                // The contact is the segment's end moved onto y = 0. For the vertical falls of
                // these tests that is also where the segment crosses the ground.
                record.point = Vector3f(particles.next[i].x, 0.0f, particles.next[i].z);
                // One ID serves as collider and body, so events and messages resolve to the same
                // ground object.
                record.colliderInstanceID = record.bodyInstanceID = collider;
                out.push_back(record);
            }
        return out.size() - before;
    }
    int32_t collider = 0;
    // Grows with every world query; a test that wants the rays of one frame sets it to 0 first.
    size_t rays = 0;
};

// Puts GroundRaycast in place of the global ray-cast interface for the length of one test.
class WorldCollisionTest : public CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        // Read before the swap, otherwise the pointer to restore would be lost.
        m_PreviousRaycast = GetRaycastInterface();
        SetRaycastInterface(&m_Ground);
        const char* classes[] = {"Transform", nullptr};
        GameObject* ground = CreateGameObjectFromList("Ground", true, 0, classes);
        m_Objects.push_back(ground);
        // The ground has no real collider, so its Transform lends its ID. It has to be the ID of a
        // live component because the tests look it up again to find the game object.
        m_Ground.collider = ground->GetTransform()->GetInstanceID();
    }
    void TearDown() override
    {
        // m_Ground dies with the fixture, so leaving it installed would leave the global pointer
        // dangling.
        SetRaycastInterface(m_PreviousRaycast);
        CollisionTest::TearDown();
    }
    // count particles falling through the ground at (i, -0.05, 0).
    ParticleSystem& MakeFalling(size_t count)
    {
        ParticleSystem& system = MakeMoving(Vector3f(0.0f, -0.05f, 0.0f), Vector3f(0.0f, -5.0f, 0.0f));
        ParticleBuffer& buffer = system.GetParticles();
        // MakeMoving filled particle 0 only, so after growing the buffer the loop writes the
        // fields for all of them.
        buffer.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            buffer.position[0][i] = float(i);
            // At speed 5 a step of 0.02 covers 0.1, so each particle came from y = 0.05 and its
            // segment crosses the ground.
            buffer.position[1][i] = -0.05f;
            buffer.position[2][i] = buffer.velocity[0][i] = buffer.velocity[2][i] = 0.0f;
            buffer.velocity[1][i] = -5.0f;
            for (int a = 0; a < 3; ++a)
                buffer.animatedVelocity[a][i] = 0.0f;
            buffer.size[0][i] = 0.0f;
            buffer.agePercent[i] = 10.0f;
        }
        CollisionModule& collision = system.GetModules().CollisionModule_;
        // MakeMoving has already enabled the module; this switches it from planes to the ray-cast
        // interface.
        collision.type = CollisionModule::kTypeWorld;
        return system;
    }
    GroundRaycast m_Ground;
    RaycastInterface* m_PreviousRaycast = nullptr;
};

// With 1000 particles and a budget of 100, one frame can test a tenth of them. The window start
// lives in the state and moves to 100, 200 and 300, so later frames reach other particles instead
// of testing the first 100 again.
TEST_F(WorldCollisionTest, MediumQualityCastsTheBudgetInAWindowThatWalksThroughTheParticles)
{
    ParticleSystem& system = MakeFalling(1000);
    CollisionModule& collision = system.GetModules().CollisionModule_;
    collision.quality = 1;
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Ground.rays = 0;
        // The budget is given per frame, so it is set anew before each step, as is the ray
        // counter.
        system.GetState().raycastBudget = 100;
        Collide(system, 0.02f);
        EXPECT_EQ(m_Ground.rays, 100u) << frame;
        EXPECT_EQ(system.GetState().raycastWindowStart, 100 * (frame + 1)) << frame;
    }
    // The cache pointer can be null, so it is asserted before it is dereferenced.
    ASSERT_NE(collision.GetCache(), nullptr);
    EXPECT_GT(collision.GetCache()->Size(), 0u);
}

// Thirty hits with a burst of two each make 60 sparks, so hits are neither merged nor dropped even
// though they share one collider.
TEST_F(WorldCollisionTest, EveryHitStartsTheCollisionSubEmitters)
{
    ParticleSystem& system = MakeFalling(30);
    ParticleSystem& spark = MakeSystem("Spark");
    EmissionModule& burst = spark.GetModules().EmissionModule_;
    burst.SetBurstCount(1);
    // Equal lower and upper counts leave no random spread, which lets the test expect an exact
    // number.
    burst.cnt[0] = burst.cntmax[0] = 2;
    SubModule& sub = system.GetModules().SubModule_;
    // Collide prepares the sub-emitters only if this module is enabled.
    sub.enabled = true;
    sub.AddSubEmitter(spark.GetInstanceID(), SubEmitterData::kSubEmitterCollision, 0);
    // The particles bounce from -0.05 to 0.05, and that height is what the sparks are checked
    // against, not the contact at y = 0.
    Collide(system);
    EXPECT_EQ(spark.GetParticleCount(), 60u);
    // The sparks start at the hits, in the world.
    EXPECT_NEAR(spark.GetParticles().position[1][0], 0.05f, 1e-4f);
}

// Checks the events of the hits and how they are filtered by game object. How messages are grouped
// is checked by CollisionMessageTest.
TEST_F(WorldCollisionTest, HitsOfOneColliderGiveOneMessagePairAndAnEventEach)
{
    ParticleSystem& system = MakeFalling(30);
    system.GetModules().CollisionModule_.collisionMessages = true;
    Collide(system);
    const ParticleBuffer& buffer = system.GetParticles();
    ASSERT_EQ(buffer.collisionEvents.Size(), 30u);
    // A depth of 0.05 is mirrored to 0.05 above the ground.
    EXPECT_NEAR(buffer.position[1][3], 0.05f, 1e-5f);
    EXPECT_EQ(system.GetSafeCollisionEventSize(), 30u);
    // There is room for more than 30, so a result of 30 is the true number and not the array's
    // limit.
    ParticleCollisionEvent events[40];
    // Events hold component IDs while GetCollisionEvents is asked by game object, so the test goes
    // from the component to its owner first.
    GameObject* ground = ObjectCast<Component>(Object::FindByInstanceID(m_Ground.collider))->GetGameObject();
    EXPECT_EQ(system.GetCollisionEvents(ground->GetInstanceID(), events, 40), 30u);
    EXPECT_EQ(events[0].colliderInstanceID, m_Ground.collider);
    // The emitter's own object was not hit, so asking for it gives 0 even though events exist.
    EXPECT_EQ(system.GetCollisionEvents(system.GetGameObject()->GetInstanceID(), events, 40), 0u);
}

TEST_F(WorldCollisionTest, WithoutThePhysicsModuleWorldCollisionIsInert)
{
    ParticleSystem& system = MakeFalling(4);
    // A null interface means there is no physics module. The step must still run through and leave
    // the particle at -0.05. TearDown puts the earlier pointer back.
    SetRaycastInterface(nullptr);
    Collide(system);
    EXPECT_EQ(system.GetParticles().position[1][0], -0.05f);
}

// Qualities 1 and 2 draw from one common budget, while quality 0 gets a ray for each of its
// particles whatever the budget is.
TEST_F(CollisionTest, TheRayBudgetIsSharedByTheLowerQualitiesAndLowQualityCastsOneFrameInFive)
{
    struct Row
    {
        int quality;
        size_t particles;
        bool world, enabled, active;
    };
    // Builds one system per row. Particles need no positions here because the budgets depend on
    // their number, not on where they are.
    const auto make = [&](const Row& row) -> ParticleSystem&
    {
        ParticleSystem& system = MakeMoving(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        system.GetParticles().Resize(row.particles);
        CollisionModule& collision = system.GetModules().CollisionModule_;
        collision.type = row.world ? CollisionModule::kTypeWorld : CollisionModule::kTypePlanes;
        collision.quality = row.quality;
        collision.enabled = row.enabled;
        system.GetGameObject()->SetActive(row.active);
        return system;
    };
    ParticleSystem& small = make({1, 10, true, true, true});
    ParticleSystem& large = make({1, 500, true, true, true});
    ParticleSystem& high = make({0, 70, true, true, true});
    ParticleSystem& planes = make({1, 70, false, true, true});
    ParticleSystem& disabled = make({1, 70, true, false, true});
    ParticleSystem& inactive = make({1, 70, true, true, false});
    // The static budget update takes no systems as arguments, so each one must be in the manager.
    // Adding the inactive one too shows that its budget is 0 because of its state and not because
    // it is absent.
    for (ParticleSystem* system : {&small, &large, &high, &planes, &disabled, &inactive})
        if (system->GetManagerIndex() < 0)
            system->AddToManager();
    // An equal split of 100 would be 50 each. The small system needs 10, so the rest, 90, goes to
    // the large one, which could use 500. The high quality system's 70 are not taken from the 100.
    ParticleSystem::UpdateRaycastBudgets(100);
    EXPECT_EQ(small.collisionRaycastBudget, 10);
    EXPECT_EQ(large.collisionRaycastBudget, 90);
    EXPECT_EQ(high.collisionRaycastBudget, 70);
    for (ParticleSystem* system : {&planes, &disabled, &inactive})
        EXPECT_EQ(system->collisionRaycastBudget, 0);
    // An empty budget stops the shared qualities and leaves quality 0 with its 70.
    ParticleSystem::UpdateRaycastBudgets(0);
    EXPECT_EQ(small.collisionRaycastBudget, 0);
    EXPECT_EQ(high.collisionRaycastBudget, 70);

    // At quality 2 the system gets rays on the fifth and tenth update and none in between. Frames
    // are counted by calls to UpdateRaycastBudgets, so calling it more than once a frame would
    // upset the rhythm.
    small.GetModules().CollisionModule_.quality = 2;
    std::vector<int> budgets;
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticleSystem::UpdateRaycastBudgets(100);
        budgets.push_back(small.collisionRaycastBudget);
    }
    EXPECT_EQ(budgets, (std::vector<int>{0, 0, 0, 0, 10, 0, 0, 0, 0, 10}));
}
} // namespace

namespace
{
// 2D physics whose colliders are every live slot's component and whose
// trigger test finds the particles below y = 0.
class GroundPhysics2D final : public Physics2DInterface
{
public:
    void FixedUpdate() override {}
    void Interpolate() override {}
    void CreateCollision2D(ScriptingObjectPtr&, const void*) override {}
    bool RaycastForCamera(const Ray&, float, int32_t, QueryHit2D&) override { return false; }
    GameObject* GetHitGameObject(const QueryHit2D&) override { return nullptr; }
    void CollideParticles(const ParticleRayGroup*, int, int, std::vector<CollisionHit>&, int32_t, int) override {}
    // Packs the components it finds to the front of out and skips IDs that no longer resolve, so
    // the result can be smaller than count and out needs room for count entries.
    int GetCollidersFromInstanceIDs(const int32_t* ids, Component** out, int count) override
    {
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (Component* c = ObjectCast<Component>(Object::FindByInstanceID(ids[i])))
                out[found++] = c;
        return found;
    }
    // Looks at four particles per block and ORs the lowest bit into the lane's result, leaving
    // other bits as they are. The collider list is not consulted.
    void OverlapParticles(ParticleTriggerBlock* blocks, int blockCount, Component* const*, int) override
    {
        for (int b = 0; b < blockCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                if (blocks[b].positionY[lane] < 0.0f)
                    blocks[b].result[lane] |= 1;
    }
    // The carrying body (a stand-in component the test names) moves at
    // (5, -1).
    void GetRigidbodyVelocity(Vector2f& out, Component&) override { out = Vector2f(5.0f, -1.0f); }
    // Writes the kinematic flag even when body is null, so a caller has to check the returned
    // pointer first.
    Component* FindRigidbodyInParents(GameObject&, bool& isKinematic) override
    {
        isKinematic = kinematic;
        return body;
    }
    Component* body = nullptr;
    bool kinematic = false;
};

// Installs the 2D physics and removes the 3D interface, so every trigger answer in these tests
// comes from GroundPhysics2D.
class TriggerTest : public CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        m_Previous2D = GetPhysics2DInterface();
        m_Previous3D = GetRaycastInterface();
        SetPhysics2DInterface(&m_Physics);
        SetRaycastInterface(nullptr);
        // A Transform is enough as a collider because the lookup accepts any live component.
        m_Collider = MakePlane();
    }
    void TearDown() override
    {
        SetPhysics2DInterface(m_Previous2D);
        SetRaycastInterface(m_Previous3D);
        CollisionTest::TearDown();
    }
    // Four resting particles, the first two below the ground.
    ParticleSystem& MakeTriggered()
    {
        ParticleSystem& system = MakeMoving(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        ParticleBuffer& buffer = system.GetParticles();
        buffer.Resize(4);
        for (size_t i = 0; i < 4; ++i)
        {
            for (int a = 0; a < 3; ++a)
                buffer.position[a][i] = buffer.velocity[a][i] = buffer.animatedVelocity[a][i] = 0.0f;
            buffer.size[0][i] = 0.0f;
            buffer.position[1][i] = i < 2 ? -1.0f : 1.0f;
            buffer.agePercent[i] = 10.0f;
        }
        // MakeMoving turned plane collision on; it is switched off so that the trigger module
        // alone can change the particles.
        system.GetModules().CollisionModule_.enabled = false;
        TriggerModule& trigger = system.GetModules().TriggerModule_;
        trigger.enabled = true;
        // The remaining slots stay empty, so this is the one collider the module finds.
        trigger.collisionShapes[0] = m_Collider;
        return system;
    }
    // Runs one trigger step directly. The entered and inside state carries over from one call to
    // the next, so the number of calls matters.
    static void Test(ParticleSystem& system)
    {
        ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
        system.GetModules().TriggerModule_.Update(context, system.GetParticles(), 0, 0.02f);
    }
    GroundPhysics2D m_Physics;
    Physics2DInterface* m_Previous2D = nullptr;
    RaycastInterface* m_Previous3D = nullptr;
    Transform* m_Collider = nullptr;
};

// Without a 3D body the 2D physics names the body that carries a world
// system; a kinematic one does not drive it.
TEST_F(TriggerTest, ANonKinematic2DBodyAboveAWorldSystemDrivesIt)
{
    const char* classes[] = {"Transform", nullptr};
    GameObject* carrier = CreateGameObjectFromList("Carrier", true, 0, classes);
    m_Objects.push_back(carrier);
    carrier->GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 0.0f));
    ParticleSystem& system = MakeSystem("Carried", carrier->GetTransform());
    system.GetSettings().simulationSpace = kSimulationSpaceWorld;
    m_Physics.body = carrier->GetTransform();
    for (const bool kinematic : {false, true})
    {
        m_Physics.kinematic = kinematic;
        // Set again in each round, so that both kinds of body are met as on a first update.
        system.GetState().firstUpdatePending = true;
        system.CaptureEmitterVelocity();
        EXPECT_EQ(system.GetState().rigidbodyDriven, !kinematic);
    }
    // The loop ended with a kinematic body, which does not drive the system, so the flag is
    // cleared before the velocity is read.
    m_Physics.kinematic = false;
    system.CaptureEmitterVelocity();
    // The 2D velocity (5, -1) is widened with z = 0, and the position is the carrier's own.
    EXPECT_EQ(system.GetState().rigidbodyVelocity, Vector3f(5.0f, -1.0f, 0.0f));
    EXPECT_EQ(system.GetState().rigidbodyPosition, Vector3f(1.0f, 2.0f, 0.0f));
    // The physics object holds a plain pointer into the carrier, so it is dropped before teardown.
    m_Physics.body = nullptr;
}

// Without any action set, the particles below the ground die and the others keep their age. A
// trigger kill sets exactly 100, unlike the 100.00001 of a collision kill.
TEST_F(TriggerTest, TheDefaultsKillTheParticlesInside)
{
    ParticleSystem& system = MakeTriggered();
    Test(system);
    const ParticleBuffer& buffer = system.GetParticles();
    EXPECT_EQ(buffer.agePercent[0], 100.0f);
    EXPECT_EQ(buffer.agePercent[1], 100.0f);
    EXPECT_EQ(buffer.agePercent[2], 10.0f);
}

TEST_F(TriggerTest, EnterIsListedOnceAndEmptySlotsMakeTheInsideParticlesExit)
{
    ParticleSystem& system = MakeTriggered();
    TriggerModule& trigger = system.GetModules().TriggerModule_;
    // The default would kill the particles in the first step, and then there would be nothing left
    // to enter or exit.
    trigger.inside = TriggerModule::kTriggerActionIgnore;
    trigger.enter = TriggerModule::kTriggerActionCallback;
    std::vector<size_t> entered;
    for (int step = 0; step < 3; ++step)
    {
        Test(system);
        entered.push_back(system.GetSafeTriggerParticlesSize(kTriggerEventEnter));
        // Sending the messages empties the lists, so each step's count is that of new entries
        // alone. Particles 0 and 1 enter in the first step and are merely inside afterwards, which
        // gives 2, 0, 0.
        system.SendCollisionAndTriggerMessages();
        EXPECT_EQ(system.GetParticles().triggerParticles[kTriggerEventEnter].Size(), 0u);
    }
    EXPECT_EQ(entered, (std::vector<size_t>{2, 0, 0}));

    trigger.enter = TriggerModule::kTriggerActionIgnore;
    trigger.exit = TriggerModule::kTriggerActionKill;
    // One more step with the collider in place kills nothing, as the particles are still inside.
    // They leave in the step after the slots are cleared.
    Test(system);
    for (PPtr<Component>& slot : trigger.collisionShapes)
        slot = PPtr<Component>();
    // With no colliders left, the particles that were inside count as having left and are killed.
    // Particle 2 was never inside, so it has nothing to exit and keeps its age.
    Test(system);
    EXPECT_EQ(system.GetParticles().agePercent[0], 100.0f);
    EXPECT_EQ(system.GetParticles().agePercent[2], 10.0f);
}

TEST_F(TriggerTest, ALocalSystemIsTestedAtWorldPositions)
{
    ParticleSystem& system = MakeTriggered();
    system.GetSettings().simulationSpace = kSimulationSpaceLocal;
    // Turned half round about x and raised by 5: local y = -1 is world y = 6.
    Matrix4x4f m;
    m.SetIdentity();
    // Negating y and z together is a half turn about x, so world y is 5 minus local y: -1 becomes
    // 6 and 1 becomes 4. Testing local positions would wrongly kill particle 0.
    m.Get(1, 1) = m.Get(2, 2) = -1.0f;
    m.Get(1, 3) = 5.0f;
    system.GetState().localToWorld = m;
    Test(system);
    EXPECT_EQ(system.GetParticles().agePercent[0], 10.0f) << "world y = 6 is outside";
    EXPECT_EQ(system.GetParticles().agePercent[2], 10.0f) << "world y = 4 is outside";
    // World y is now 0.5 minus local y, so particle 2 at local 1 comes to -0.5 and falls inside.
    m.Get(1, 3) = 0.5f;
    system.GetState().localToWorld = m;
    Test(system);
    EXPECT_EQ(system.GetParticles().agePercent[2], 100.0f) << "world y = -0.5 is inside";
}

// A list is filled only for an event type whose action is Callback. In the first step the same two
// particles count as entering and as inside, so the two actions can be told apart.
TEST_F(TriggerTest, ScriptsReadAndWriteTheCallbackListsOnly)
{
    ParticleSystem& system = MakeTriggered();
    TriggerModule& trigger = system.GetModules().TriggerModule_;
    trigger.inside = TriggerModule::kTriggerActionCallback;
    trigger.enter = TriggerModule::kTriggerActionKill;
    Test(system);
    EXPECT_EQ(system.GetSafeTriggerParticlesSize(kTriggerEventEnter), 0u) << "Enter is Kill, not Callback";
    EXPECT_EQ(system.GetSafeTriggerParticlesSize(kTriggerEventInside), 2u);
    // An event type out of range gives 0 rather than an out-of-bounds read.
    EXPECT_EQ(system.GetSafeTriggerParticlesSize(7), 0u);
    Particle records[3];
    ASSERT_EQ(system.GetTriggerParticles(kTriggerEventInside, records, 3), 2u);
    records[0].position = Vector3f(3.0f, -2.0f, 0.0f);
    records[1].position = Vector3f(4.0f, -2.0f, 0.0f);
    {
        LogCapture log;
        // The offset shifts the place in the list, not in the array: records[0] goes to list entry
        // 1, which is particle 1 and so gets x = 3. The next entry would be 2, past the end, so it
        // logs the error once.
        system.SetTriggerParticles(kTriggerEventInside, records, 1, 2);
        EXPECT_EQ(log.Count("Assigning trigger particles to the wrong event type!"), 1u);
    }
    EXPECT_EQ(system.GetParticles().position[0][1], 3.0f) << "the record before the end is written";
    EXPECT_EQ(system.GetParticles().position[0][0], 0.0f);
    {
        LogCapture log;
        // With offset -1 the first record would go to entry -1, so it is refused with the same
        // error.
        system.SetTriggerParticles(kTriggerEventInside, records, -1, 1);
        EXPECT_EQ(log.Count("Assigning trigger particles to the wrong event type!"), 1u);
    }
    EXPECT_EQ(system.GetParticles().position[0][0], 0.0f) << "a negative offset writes nothing";
    // An entry left beyond a shrunk count is neither read nor written.
    system.GetParticles().Resize(1);
    EXPECT_EQ(system.GetTriggerParticles(kTriggerEventInside, records, 3), 1u);
    // List entry 1 still names particle 1, which the shrunk buffer no longer holds, so nothing is
    // written for it.
    system.SetTriggerParticles(kTriggerEventInside, records, 1, 1);
    // Scripts can write any age, so sending the messages brings 250 back to 100.00001. The
    // comparison is exact, so a plain 100 would fail.
    system.GetParticles().agePercent[0] = 250.0f;
    system.SendCollisionAndTriggerMessages();
    EXPECT_EQ(system.GetParticles().agePercent[0], 100.00001f);
    EXPECT_EQ(system.GetSafeTriggerParticlesSize(kTriggerEventInside), 0u);
}
} // namespace

namespace
{
// Records the collision and trigger messages its game object receives.
class ParticleMessageProbe : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleMessageProbe, Component)

public:
    ParticleMessageProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // Kept in order of arrival, so a test can check the sequence as well as the number of
    // messages.
    std::vector<GameObject*> collisions;
    int triggers = 0;

    // Hooks the probe into the dispatch table. The collision handler declares a GameObject
    // payload, the other side of the hit, and the trigger handler declares none. The handlers are
    // registered for the probe's own type, which is what makes their static_cast valid.
    static void InitializeClass()
    {
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.SetMessageHandler(
            TypeOf<ParticleMessageProbe>(), kOnParticleCollision,
            [](Object* receiver, int, MessagePayload& data)
            { static_cast<ParticleMessageProbe*>(receiver)->collisions.push_back(data.GetPointer<GameObject>()); },
            TypeOf<GameObject>());
        table.SetMessageHandler(
            TypeOf<ParticleMessageProbe>(), kOnParticleTrigger,
            [](Object* receiver, int, MessagePayload&) { static_cast<ParticleMessageProbe*>(receiver)->triggers++; },
            nullptr);
    }
};

// Makes the class known to the type registry. The name has to match the string in the class lists,
// because CreateGameObjectFromList finds the class by it.
const TypeSystemTestRegistration s_ProbeClass(
    [](TypeRegistry& registry)
    {
        ObjectClassInfo info{93251, "ParticleMessageProbe"};
        info.initCallback = &ParticleMessageProbe::InitializeClass;
        RegisterObjectClass<ParticleMessageProbe>(registry, info);
    });

class CollisionMessageTest : public CollisionTest
{
protected:
    GameObject* MakeReceiver(const char* name)
    {
        const char* classes[] = {"Transform", "ParticleMessageProbe", nullptr};
        GameObject* gameObject = CreateGameObjectFromList(name, true, 0, classes);
        m_Objects.push_back(gameObject);
        return gameObject;
    }
    // Dereferences the result without a check, so the object must have been created with a probe.
    static ParticleMessageProbe& Probe(GameObject& gameObject)
    {
        return *gameObject.FindComponent<ParticleMessageProbe>();
    }
    // Writes an event straight into the buffer, with the receiver's Transform as component and
    // collider, so the sending can be tested without a collision step.
    static void AddEvent(ParticleSystem& system, GameObject& receiver)
    {
        StoredParticleCollision event = {};
        event.componentInstanceId = receiver.GetTransform()->GetInstanceID();
        event.colliderInstanceId = event.componentInstanceId;
        system.GetParticles().collisionEvents.PushBack(event);
    }
};

// The events a, a, b, a form three runs, so three pairs are sent. Only neighbours are merged: a
// hears from the emitter twice, b once, and the emitter hears a, b, a.
TEST_F(CollisionMessageTest, RunsOfOneReceiverSendOnePairAndTriggersReachTheSystem)
{
    // The emitter carries a probe too, because one half of each message pair goes to the system's
    // own object.
    const char* classes[] = {"Transform", "ParticleSystem", "ParticleMessageProbe", nullptr};
    GameObject& emitter = *CreateGameObjectFromList("Emitter", true, 0, classes);
    m_Objects.push_back(&emitter);
    ParticleSystem& system = *emitter.FindComponent<ParticleSystem>();
    system.GetModules().CollisionModule_.enabled = true;
    GameObject* a = MakeReceiver("A");
    GameObject* b = MakeReceiver("B");
    CollisionModule& collision = system.GetModules().CollisionModule_;
    collision.collisionMessages = true;
    for (GameObject* receiver : {a, a, b, a})
        AddEvent(system, *receiver);
    system.SendCollisionAndTriggerMessages();
    EXPECT_EQ(Probe(*a).collisions, (std::vector<GameObject*>{&emitter, &emitter}));
    EXPECT_EQ(Probe(*b).collisions, (std::vector<GameObject*>{&emitter}));
    EXPECT_EQ(Probe(emitter).collisions, (std::vector<GameObject*>{a, b, a}));
    // The trigger module is not enabled yet, so no trigger message has been sent.
    EXPECT_EQ(Probe(emitter).triggers, 0);

    // Without the setting nothing is sent; the trigger module sends its one message.
    collision.collisionMessages = false;
    system.GetModules().TriggerModule_.enabled = true;
    system.SendCollisionAndTriggerMessages();
    // Still the 3 from the first call, as the probe never clears its list.
    EXPECT_EQ(Probe(emitter).collisions.size(), 3u);
    EXPECT_EQ(Probe(emitter).triggers, 1);
}
} // namespace
