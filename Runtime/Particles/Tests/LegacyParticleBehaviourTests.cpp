/*
 * Drives the legacy particle components directly: a test builds a game object, sets public fields,
 * calls one step method with a chosen delta and compares the resulting particles, vertices or
 * bounds with worked-out numbers. The fixture re-seeds the random generators before each test and
 * destroys the created game objects afterwards. The collider tests also replace the global raycast
 * interface with a floor at y = 0 and put the old one back. Logged lines and received collision
 * messages are kept in static lists shared by the tests, so a test clears them before the calls it
 * checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

namespace
{
// Legacy components on active game objects, the class generators re-seeded
// as a scene load does it: list 9 (one more step of the emitters), then list 0.
class LegacyParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both callbacks run before the test creates anything, so the extra emitter step cannot
        // touch its objects. Seeding comes last, so random numbers drawn by that step do not shift
        // the sequence the test sees.
        GetGlobalCallbacks().afterPreviousScenesUnloaded.Invoke();
        GetGlobalCallbacks().singleSceneLoaded.Invoke();
    }
    void TearDown() override
    {
        // Each listed object is destroyed here, so a test that loses one earlier must take it out
        // of m_Objects first.
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHierarchy(*gameObject);
    }
    // Builds an active game object with a Transform followed by the named components, and hands it
    // to m_Objects for destruction in TearDown.
    GameObject& Make(std::vector<const char*> classes, const char* name = "Legacy")
    {
        classes.insert(classes.begin(), "Transform");
        // The factory receives a bare pointer without a count, so the null marks the end of the
        // list.
        classes.push_back(nullptr);
        GameObject* gameObject = CreateGameObjectFromList(name, true, 0, classes.data());
        m_Objects.push_back(gameObject);
        return *gameObject;
    }
    EllipsoidParticleEmitter& MakeEmitter(std::vector<const char*> more = {})
    {
        // The emitter goes in front of the extra components, so it is created before an animator
        // or renderer on the same object.
        more.insert(more.begin(), "EllipsoidParticleEmitter");
        return *Make(more).FindComponent<EllipsoidParticleEmitter>();
    }
    static LegacyParticle Particle(const Vector3f& position, const Vector3f& velocity, float energy, float size = 1.0f)
    {
        LegacyParticle p{};
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        // Equal energy and startEnergy put the particle at its birth. Tests that need a later age
        // lower energy alone.
        p.energy = p.startEnergy = energy;
        p.color = ColorRGBA32(255, 255, 255, 255);
        return p;
    }
    std::vector<GameObject*> m_Objects;
};

// Errors logged while alive.
class ErrorLog
{
public:
    // The registered function is static and writes to a static list, so lines outlive the object.
    // Tests clear the list after constructing a log to start from zero.
    ErrorLog() { GetGlobalCallbacks().logMessage.Register(&Record); }
    ~ErrorLog() { GetGlobalCallbacks().logMessage.Unregister(&Record); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    // Stores each message it is called with and does not look at the type, so an unexpected
    // warning would also change the counts that tests compare.
    static void Record(const char* message, const char*, int, bool) { Lines().emplace_back(message); }
};

// ---- emitter ----

TEST_F(LegacyParticleTest, AOneShotBurstsItsCountAgainOnlyOnceEveryParticleDied)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.oneShot = true;
    emitter.minEmission = emitter.maxEmission = 100.0f;
    // The emission value is a burst count in one-shot mode. As a rate, 100 per second over 0.1
    // seconds would have given 10 particles, not 100.
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(emitter.GetParticles().size(), 100u);
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(emitter.GetParticles().size(), 100u);
    // Emptying the list stands for all particles having died, which is the condition for the next
    // burst.
    emitter.GetParticles().clear();
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(emitter.GetParticles().size(), 100u);
}

TEST_F(LegacyParticleTest, FractionsOfAParticleAccumulateAcrossFrames)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.minEmission = emitter.maxEmission = 10.0f;
    std::vector<size_t> counts;
    for (int frame = 0; frame < 100; ++frame)
    {
        emitter.UpdateParticleSystem(0.02f);
        counts.push_back(emitter.GetParticles().size());
    }
    // At 10 per second a 0.02 second frame adds 0.2. After four frames the sum is 0.8 and nothing
    // has appeared; the fifth brings it to 1 and the first particle.
    EXPECT_EQ(counts[3], 0u);
    EXPECT_EQ(counts[4], 1u);
    // 0.2 a frame in floats: the carried fraction loses no particle beyond rounding.
    EXPECT_GE(counts[99], 19u);
    // 100 frames of 0.2 make 20. A sum that rounds to just under 20 still holds the last particle
    // back, so 19 is accepted too.
    EXPECT_LE(counts[99], 20u);
}

TEST_F(LegacyParticleTest, AFullEmitterEmitsNothingMore)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    // Fills the list to its limit with particles at the origin, so that a later arrival would be
    // recognisable by its position.
    emitter.GetParticles().assign(kMaxLegacyParticles, Particle({0, 0, 0}, {0, 0, 0}, 5.0f));
    emitter.UpdateParticleSystem(1.0f);
    EXPECT_EQ(emitter.GetParticles().size(), size_t(kMaxLegacyParticles));
    emitter.EmitParticle({1, 2, 3}, {0, 0, 0}, 1.0f, 1.0f, ColorRGBA32(), 0.0f, 0.0f);
    EXPECT_EQ(emitter.GetParticles().size(), size_t(kMaxLegacyParticles));
    // The last particle is still a filler at the origin, so the refused one at (1, 2, 3) did not
    // replace it either.
    EXPECT_EQ(emitter.GetParticles().back().position, Vector3f(0, 0, 0));
}

TEST_F(LegacyParticleTest, WrittenParticlesAreCappedAndTheDeadDroppedInOrder)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    // More than the 16250 limit, so the write has to cut the input as well as drop the dead.
    std::vector<LegacyScriptParticle> in(20000);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = LegacyScriptParticle{};
        in[i].position = Vector3f(float(i), 0, 0);
        // Indices 0, 3, 6 and so on have no energy left and count as dead.
        in[i].energy = i % 3 == 0 ? 0.0f : 1.0f;
        in[i].rotation = 90.0f;
        in[i].color[0] = 0.5f;
        // Out of range on purpose: 2.0 has to be clamped to 255 and not wrap when it becomes a
        // byte.
        in[i].color[3] = 2.0f;
    }
    {
        ErrorLog log;
        ErrorLog::Lines().clear();
        emitter.WriteParticles(in.data(), int(in.size()));
        // One line for the whole write, not one for each particle over the limit.
        ASSERT_EQ(ErrorLog::Lines().size(), 1u);
        EXPECT_NE(ErrorLog::Lines()[0].find("You are assigning more than 16250 particles"), std::string::npos);
    }
    const LegacyParticleArray& particles = emitter.GetParticles();
    // The dead indices run from 0 to 16248 in steps of 3, which is 16250 / 3 + 1 = 5417, leaving
    // 10833. The cut comes before the dead are dropped; the other way round the list could be full
    // again.
    EXPECT_EQ(particles.size(), 16250u - 16250u / 3 - 1); // every third of the first 16250 is dead
    // The survivors keep their input order 1, 2, 4. Filling a gap with the last particle would
    // break this.
    EXPECT_EQ(particles[0].position.x, 1.0f);
    EXPECT_EQ(particles[1].position.x, 2.0f);
    EXPECT_EQ(particles[2].position.x, 4.0f);
    // Scripts use degrees and the stored particles radians, so 90 becomes half of pi.
    EXPECT_FLOAT_EQ(particles[0].rotation, 3.1415927f / 2.0f);
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(particles[0].color.r, 128);
    EXPECT_EQ(particles[0].color.a, 255);

    // Read back: degrees and colours 0..1; out of range nothing and an error.
    LegacyScriptParticle out[2];
    EXPECT_TRUE(emitter.ReadParticles(out, 0, 2));
    EXPECT_FLOAT_EQ(out[0].rotation, 90.0f);
    // The byte's rounding is not undone: the script wrote 0.5 and reads back about 0.502.
    EXPECT_FLOAT_EQ(out[0].color[0], 128.0f / 255.0f);
    ErrorLog log;
    ErrorLog::Lines().clear();
    // Starting at the last particle and asking for two reaches one past the end. The whole read is
    // refused, not shortened, and each refused call logs one line.
    EXPECT_FALSE(emitter.ReadParticles(out, int(particles.size()) - 1, 2));
    EXPECT_FALSE(emitter.ReadParticles(out, -1, 1));
    ASSERT_EQ(ErrorLog::Lines().size(), 2u);
    EXPECT_NE(ErrorLog::Lines()[0].find("Reading out of bounds particles"), std::string::npos);
}

TEST_F(LegacyParticleTest, EmittersStepInTheOrderTheyWereListed)
{
    EllipsoidParticleEmitter& a = MakeEmitter();
    EllipsoidParticleEmitter& b = MakeEmitter();
    // Picks the two emitters of this test out of the global list, so other emitters in it cannot
    // disturb the comparison.
    auto order = [&]
    {
        std::vector<ParticleEmitter*> listed;
        for (ParticleEmitter* e : GetLegacyParticleEmitters())
            if (e == &a || e == &b)
                listed.push_back(e);
        return listed;
    };
    EXPECT_EQ(order(), (std::vector<ParticleEmitter*>{&a, &b}));
    a.GetGameObject()->SetActive(false);
    EXPECT_FALSE(a.IsInEmitterList());
    // Reactivation appends the emitter at the end and does not restore its old place, so the order
    // becomes b, a.
    a.GetGameObject()->SetActive(true);
    EXPECT_EQ(order(), (std::vector<ParticleEmitter*>{&b, &a}));
    // Stepping lets an emitter leave the list during its own step.
    UpdateLegacyParticleEmitters(0.02f);
}

// ---- ellipsoid and mesh ----

TEST_F(LegacyParticleTest, EllipsoidPlacementAndTangentVelocity)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.GetGameObject()->GetTransform()->SetPosition(Vector3f(1, 2, 3));
    // With no extent, each particle has to start exactly at the emitter's position, which shows
    // the transform at work without any randomness.
    emitter.ellipsoid = Vector3f(0, 0, 0);
    emitter.Emit(20, 1.0f);
    for (const LegacyParticle& p : emitter.GetParticles())
        EXPECT_EQ(p.position, Vector3f(1, 2, 3));

    emitter.GetParticles().clear();
    emitter.ellipsoid = Vector3f(2, 2, 2);
    // A minimum range of 1 leaves no inner part, so points lie on the surface itself. The distance
    // check of 2 below depends on this.
    emitter.minEmitterRange = 1.0f;
    emitter.tangentVelocity = Vector3f(5, 0, 0);
    emitter.Emit(50, 1.0f);
    // A point on the Y axis (a flat ellipsoid along it) gets no tangent part.
    emitter.GetParticles().clear();
    // On the Y axis there is no horizontal offset from which to build a tangent direction. The
    // result must be zero and not the outcome of normalising a zero vector.
    emitter.ellipsoid = Vector3f(0, 2, 0);
    emitter.Emit(5, 1.0f);
    for (const LegacyParticle& p : emitter.GetParticles())
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
    emitter.GetParticles().clear();
    emitter.ellipsoid = Vector3f(2, 2, 2);
    emitter.Emit(50, 1.0f);
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        const Vector3f offset = p.position - Vector3f(1, 2, 3);
        EXPECT_NEAR(Magnitude(offset), 2.0f, 1e-4f);
        // The tangent part circles the Y axis: at right angles to the offset.
        EXPECT_NEAR(Dot(p.velocity, Vector3f(offset.x, 0, offset.z)), 0.0f, 1e-3f);
        // The speed is the full tangent velocity at any height on the sphere; it does not shrink
        // with the distance from the axis.
        EXPECT_NEAR(Magnitude(p.velocity), 5.0f, 1e-3f);
    }
}

TEST_F(LegacyParticleTest, ASystematicMeshEmitterWalksTheVertices)
{
    GameObject& object = Make({"MeshParticleEmitter"});
    MeshParticleEmitter& emitter = *object.FindComponent<MeshParticleEmitter>();
    // The mesh is not part of m_Objects, so this test has to destroy it itself at the end.
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f vertices[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    mesh->SetVertices(vertices, 4);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices16(triangles, 6, 0, kPrimitiveTriangles, true);
    emitter.mesh = mesh;
    emitter.systematic = true;
    // Six particles over four vertices wrap around: 0, 1, 2, 3, 0, 1. The index is left at 2,
    // where the next emission would continue.
    emitter.Emit(6, 1.0f);
    std::vector<float> xs;
    for (const LegacyParticle& p : emitter.GetParticles())
        xs.push_back(p.position.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(emitter.systematicIndex, 2);

    // A strip whose joins are degenerate never emits from them; one with no
    // whole triangle emits at the emitter.
    const Vector3f strip[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {10, 10, 10}, {20, 0, 0}, {20, 1, 0}};
    mesh->SetVertices(strip, 6);
    // Seven strip indices form five triangles: (0, 1, 2), (1, 2, 2), (2, 2, 4), (2, 4, 4) and (4,
    // 4, 5). All but the first repeat an index and have no area.
    const uint16_t stripIndices[7] = {0, 1, 2, 2, 4, 4, 5};
    mesh->SetIndices16(stripIndices, 7, 0, kPrimitiveTriangleStrip, true);
    emitter.systematic = false;
    emitter.interpolateTriangles = true;
    emitter.GetParticles().clear();
    emitter.Emit(200, 1.0f);
    // Triangle (0, 1, 2) spans x from 0 to 1, while the vertices used by the joins reach x = 20.
    // Picking a join would usually show as a larger x.
    for (const LegacyParticle& p : emitter.GetParticles())
        EXPECT_LT(p.position.x, 1.0001f) << "only triangle (0, 1, 2) is whole";
    // Both triangles, (0, 0, 1) and (0, 1, 1), are degenerate. The emitter must neither search for
    // a whole one forever nor emit fewer than the five particles asked for.
    const uint16_t degenerate[4] = {0, 0, 1, 1};
    mesh->SetIndices16(degenerate, 4, 0, kPrimitiveTriangleStrip, true);
    emitter.GetParticles().clear();
    emitter.Emit(5, 1.0f);
    ASSERT_EQ(emitter.GetParticles().size(), 5u);
    for (const LegacyParticle& p : emitter.GetParticles())
        EXPECT_EQ(p.position, Vector3f(0, 0, 0));
    DestroyObjectInstance(mesh);
}

// ---- animator ----

TEST_F(LegacyParticleTest, TheAnimatorAgesColoursDampsAndRemoves)
{
    ParticleAnimator& animator = *Make({"ParticleAnimator"}).FindComponent<ParticleAnimator>();
    // The animator works on the array and info passed to it, so these tests need no emitter and
    // control each energy themselves.
    LegacyParticleInfo info;
    info.useWorldSpace = true;
    LegacyParticleArray particles{Particle({0, 0, 0}, {0, 0, 0}, 3.0f)};
    // Energy 3 drops to 2 and then 1, so the particle survives both steps. The third step brings
    // it to 0, which already counts as dead.
    for (int step = 0; step < 2; ++step)
    {
        animator.UpdateAnimator(particles, info, 1.0f);
        EXPECT_EQ(particles.size(), 1u);
    }
    animator.UpdateAnimator(particles, info, 1.0f);
    EXPECT_TRUE(particles.empty());

    // A particle whose energy is not a number is dead.
    particles = {Particle({0, 0, 0}, {0, 0, 0}, std::nanf(""))};
    // Comparisons with such a value are false, so a plain test for energy at or below zero would
    // keep the particle forever.
    animator.UpdateAnimator(particles, info, 0.1f);
    EXPECT_TRUE(particles.empty());

    // At birth the first key.
    animator.colorAnimation[0] = ColorRGBA32(200, 100, 50, 20);
    LegacyParticleArray one{Particle({0, 0, 0}, {0, 0, 0}, 2.0f)};
    // A zero delta still applies the colour but does not age the particle, so it is exactly at the
    // first key. The tolerance of 1 allows for rounding in the blend.
    animator.UpdateAnimator(one, info, 0.0f);
    EXPECT_NEAR(one[0].color.r, 200, 1);
    EXPECT_NEAR(one[0].color.g, 100, 1);
    EXPECT_NEAR(one[0].color.a, 20, 1);

    // Damping 0.5 halves the speed over one second at any frame rate.
    animator.damping = 0.5f;
    // The factor for one step is 0.5 raised to the step's length. Ten steps of 0.1 multiply by
    // about 0.933 each, which together is 0.5 again, so 4 becomes 2. Scaling by a fixed factor per
    // step would depend on the step count.
    for (int steps : {1, 10, 50})
    {
        LegacyParticleArray moving{Particle({0, 0, 0}, {4, 0, 0}, 100.0f)};
        for (int k = 0; k < steps; ++k)
            animator.UpdateAnimator(moving, info, 1.0f / float(steps));
        EXPECT_NEAR(moving[0].velocity.x, 2.0f, 1e-4f) << steps;
    }
}

TEST_F(LegacyParticleTest, FirstAndLastDeadLeaveTheMiddleOne)
{
    ParticleAnimator& animator = *Make({"ParticleAnimator"}).FindComponent<ParticleAnimator>();
    LegacyParticleInfo info;
    // The dead ones sit at both ends. If removal moves the last particle into the freed first
    // slot, that slot has to be examined again, or a dead particle would stay.
    LegacyParticleArray particles{Particle({1, 0, 0}, {0, 0, 0}, 0.5f), Particle({2, 0, 0}, {0, 0, 0}, 5.0f),
                                  Particle({3, 0, 0}, {0, 0, 0}, 0.5f)};
    animator.UpdateAnimator(particles, info, 1.0f);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].position.x, 2.0f);
}

TEST_F(LegacyParticleTest, AutodestructAfterAOneShotBurstDestroysTheGameObject)
{
    // The animator sits on the emitter's game object, so stepping the emitter also ages the
    // particles through it.
    EllipsoidParticleEmitter& emitter = MakeEmitter({"ParticleAnimator"});
    ParticleAnimator& animator = *emitter.GetGameObject()->FindComponent<ParticleAnimator>();
    animator.SetAutodestruct(true);
    emitter.oneShot = true;
    emitter.minEmission = emitter.maxEmission = 3.0f;
    // A life of 0.5 seconds ends well within the ten further steps of 0.1 below.
    emitter.minEnergy = emitter.maxEnergy = 0.5f;
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(emitter.GetParticles().size(), 3u);
    // State 2 is reached once the burst has been emitted. From then on an empty list means
    // finished and not merely that nothing has started yet.
    EXPECT_EQ(animator.autodestructState, 2);
    for (int k = 0; k < 10; ++k)
        emitter.UpdateParticleSystem(0.1f);
    // A plain one-shot emitter would burst again on an empty list. With autodestruct on, the list
    // has to stay empty.
    EXPECT_TRUE(emitter.GetParticles().empty());
    LegacyParticleInfo info = emitter.GetInfo();
    EXPECT_TRUE(animator.ShouldAutoDestruct(info));
    // The next step with no particles asks for the game object's destruction
    // at the delayed-call manager's next pass.
    Object* previous = GlobalManagerSlots::GetManager(kDelayedCallManagerSlot);
    // A fresh manager takes the slot for this part, so the call count below holds just the request
    // made by this test. The previous one is put back afterwards.
    DelayedCallManager* delayed = Object::Produce<DelayedCallManager>();
    ASSERT_NE(delayed, nullptr);
    GlobalManagerSlots::SetManager(kDelayedCallManagerSlot, delayed);
    GameObject* gameObject = emitter.GetGameObject();
    // Kept because the pointer may not be followed once the object is destroyed; the id can still
    // be looked up.
    const int32_t id = gameObject->GetInstanceID();
    emitter.UpdateParticleSystem(0.1f);
    // The request is only queued at this point. The emitter is part of the object to be destroyed,
    // so destroying it at once would pull it away during its own step.
    EXPECT_EQ(delayed->GetCallCount(), 1u);
    delayed->Update(~0u);
    const bool destroyed = Object::FindByInstanceID(id) == nullptr;
    EXPECT_TRUE(destroyed);
    // Searches by pointer value alone and does not touch the object. Without the removal, TearDown
    // would destroy it a second time.
    if (destroyed)
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), gameObject));
    DestroyObjectInstance(delayed);
    GlobalManagerSlots::SetManager(kDelayedCallManagerSlot, previous);

    // Never emitting: nothing to destroy.
    EllipsoidParticleEmitter& quiet = MakeEmitter({"ParticleAnimator"});
    ParticleAnimator& quietAnimator = *quiet.GetGameObject()->FindComponent<ParticleAnimator>();
    quietAnimator.SetAutodestruct(true);
    // Switched off before the first step, so no particle ever exists. The empty list alone must
    // not count as a finished burst.
    quiet.SetEmit(false);
    quiet.UpdateParticleSystem(0.1f);
    EXPECT_FALSE(quietAnimator.ShouldAutoDestruct(quiet.GetInfo()));
}

// ---- renderer ----

TEST_F(LegacyParticleTest, UVTilesRunLeftToRightThenTopToBottom)
{
    ParticleRenderer& renderer = *Make({"ParticleRenderer"}).FindComponent<ParticleRenderer>();
    renderer.SetXTile(4);
    renderer.SetYTile(2);
    const std::vector<Rectf>& tiles = renderer.GetUVTiles();
    ASSERT_EQ(tiles.size(), 8u);
    // Texture v runs upwards, so the first row has y = 0.5. With 4 columns and 2 rows a tile is
    // 0.25 wide and 0.5 high; tile 5 is column 1 of the lower row, at (0.25, 0).
    EXPECT_EQ(tiles[0], Rectf(0, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(tiles[5], Rectf(0.25f, 0, 0.25f, 0.5f));
    renderer.SetXTile(0);
    // Zero is raised to 1, which keeps later divisions by the tile count valid. One tile by one
    // needs no rectangles, so the list is then empty.
    EXPECT_EQ(renderer.xTile, 1);
    renderer.SetYTile(1);
    EXPECT_TRUE(renderer.GetUVTiles().empty());
    // Too many tiles (computed in 64 bits): none, the whole texture.
    renderer.SetXTile(1 << 20);
    // 2^20 times 2^20 is 2^40, which would wrap to 0 in 32 bits.
    renderer.SetYTile(1 << 20);
    EXPECT_TRUE(renderer.GetUVTiles().empty());
}

// Calls the static quad generator with hand-made draw data, so the vertex layout can be checked
// without a renderer component or a camera.
struct Quads
{
    LegacyParticleDrawData data;
    std::vector<LegacyParticleVertex> vertices;
    int Generate(std::vector<LegacyParticle> particles, const Rectf* tiles = nullptr)
    {
        data.particleCount = int(particles.size());
        // Four vertices for each particle, sized before the call because the generator writes
        // through a bare pointer. Assigning also clears what an earlier call left.
        vertices.assign(particles.size() * 4, LegacyParticleVertex{});
        return ParticleRenderer::GenerateParticleQuads(vertices.data(), data, particles.data(), tiles);
    }
    Quads()
    {
        data.localToWorld.SetIdentity();
        data.worldToCamera.SetIdentity(); // camera at the origin looking down -z
        // Set high so that the size limit does not enter into the expected positions.
        data.maxSizeConstant = 1000.0f;
        data.lengthScale = 2.0f;
    }
};

TEST_F(LegacyParticleTest, BillboardQuadsFaceTheCamera)
{
    Quads q;
    LegacyParticle p = Particle({0, 0, -5}, {0, 0, 0}, 1.0f);
    ASSERT_EQ(q.Generate({p}), 4);
    // Size 1 gives half extents of 0.5. The corners run clockwise from the top left as seen by the
    // camera: top left, top right, bottom right, bottom left. The texture coordinates checked
    // below follow the same order, with (0, 1) at the top left.
    const Vector3f expected[4] = {{-0.5f, 0.5f, -5}, {0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(q.vertices[size_t(k)].position, expected[k]) << k;
    EXPECT_EQ(q.vertices[0].uv[0], 0.0f);
    EXPECT_EQ(q.vertices[0].uv[1], 1.0f);
    EXPECT_EQ(q.vertices[0].normal, Vector3f(0, 0, 1));

    // A quarter turn clockwise: corner 1 moves from the top right to the bottom right and corner 2
    // from there to the bottom left. A turn the other way would leave corner 1 at the top.
    p.rotation = 3.1415927f / 2.0f;
    q.Generate({p});
    EXPECT_LT(q.vertices[1].position.y, -0.4f);
    EXPECT_LT(q.vertices[2].position.y, -0.4f);

    // Half way through its life, 8 frames over 4 tiles: rectangle 0.
    const Rectf tiles[4] = {{0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}};
    // With half the energy left, frame 4 of 8 is due, and 4 modulo 4 tiles gives tile 0. The
    // frames thus run through the tiles twice in one lifetime.
    q.data.uvTileCount = 4;
    q.data.uvFrameCount = 8;
    LegacyParticle half = Particle({0, 0, -5}, {0, 0, 0}, 2.0f);
    half.energy = 1.0f;
    q.Generate({half}, tiles);
    EXPECT_EQ(q.vertices[0].uv[0], 0.0f);
    EXPECT_EQ(q.vertices[0].uv[1], 1.0f);
    // Corner 2 is the bottom right, so it takes the right and lower edges of tile 0, which covers
    // x from 0 to 0.5 and y from 0.5 to 1.
    EXPECT_EQ(q.vertices[2].uv[0], 0.5f);
    EXPECT_EQ(q.vertices[2].uv[1], 0.5f);

    // A mode outside 0 to 5 writes nothing.
    q.data.renderMode = 6;
    EXPECT_EQ(q.Generate({p}), 0);
}

TEST_F(LegacyParticleTest, SortedAndStretchedQuads)
{
    Quads q;
    q.data.renderMode = kLegacySortedBillboard;
    // Given near before far, so the order has to change. The far one comes out first, which
    // blending back to front needs.
    q.Generate({Particle({0, 0, -2}, {0, 0, 0}, 1.0f), Particle({0, 0, -10}, {0, 0, 0}, 1.0f)});
    EXPECT_EQ(q.vertices[0].position.z, -10.0f);
    EXPECT_EQ(q.vertices[4].position.z, -2.0f);

    // Moving straight at the camera: the in-screen direction falls back to (1, 0).
    q.data.renderMode = kLegacyScreenStretched;
    // The velocity has no part across the screen, so normalising it would divide by zero. With (1,
    // 0) as the direction and no stretch along it, the size of 1 lies across it and gives y = 0.5
    // and -0.5.
    q.Generate({Particle({0, 0, -5}, {0, 0, 3}, 1.0f)});
    EXPECT_NEAR(q.vertices[0].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.vertices[0].position.y, 0.5f, 1e-5f);
    EXPECT_NEAR(q.vertices[3].position.y, -0.5f, 1e-5f);
}

// ---- collider ----

// A floor at y = 0 under every ray that crosses it.
class FloorRaycast final : public RaycastInterface
{
public:
    // The batch queries of the interface report no hits; Raycast below is the one that answers.
    size_t CollideParticlesWithWorld(const ParticleCollisionInput&, uint32_t, bool, int, bool,
                                     std::vector<ParticleCollisionRecord>&) override
    {
        return 0;
    }
    size_t CollideParticlesWithColliders(const ParticleCollisionInput&, const int32_t*, size_t, bool,
                                         std::vector<ParticleCollisionRecord>&) override
    {
        return 0;
    }
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask, int32_t,
                 RaycastHit* hit) override
    {
        // Rays that do not go down, or that start under the floor, miss. The zero mask matters for
        // the test with no layers, which expects the particle to pass through.
        if (layerMask == 0 || direction.y >= 0.0f || origin.y < 0.0f)
            return false;
        // Steps along the ray until y is 0: from y = 0.1 with direction (0, -1, 0), t is 0.1. It
        // is a distance only for a direction of unit length, which the comparison with maxDistance
        // relies on.
        const float t = -origin.y / direction.y;
        if (t > maxDistance)
            return false;
        hit->point = origin + direction * t;
        hit->normal = Vector3f(0, 1, 0);
        hit->distance = t;
        hit->colliderInstanceID = collider;
        return true;
    }
    size_t RaycastAll(const Vector3f&, const Vector3f&, float, uint32_t, int32_t, std::vector<RaycastHit>&) override
    {
        return 0;
    }
    int32_t GetHitGameObject(const RaycastHit&) override { return 0; }
    int32_t collider = 0;
};

class LegacyColliderTest : public LegacyParticleTest
{
protected:
    // The base runs first, so the generators are seeded before the ground and the collider are
    // created.
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        m_Previous = GetRaycastInterface();
        SetRaycastInterface(&m_Floor);
        GameObject& ground = Make({}, "Ground");
        // The id of the ground's Transform serves as the collider id, since a component is enough
        // to lead back to its game object.
        m_Floor.collider = ground.GetTransform()->GetInstanceID();
        m_Collider = Make({"WorldParticleCollider"}).FindComponent<WorldParticleCollider>();
    }
    void TearDown() override
    {
        // m_Floor is a member of the fixture and dies with it, so the global pointer must not stay
        // on it.
        SetRaycastInterface(m_Previous);
        LegacyParticleTest::TearDown();
    }
    FloorRaycast m_Floor;
    RaycastInterface* m_Previous = nullptr;
    WorldParticleCollider* m_Collider = nullptr;
};

TEST_F(LegacyColliderTest, AParticleBouncesOffTheFloor)
{
    WorldParticleCollider& collider = *m_Collider;
    LegacyParticleInfo info;
    info.useWorldSpace = true;
    collider.bounceFactor = 1.0f;
    // The particle is given as already moved: at -2 per second over 0.1 seconds it came from y =
    // 0.1 to -0.1, so its path crosses the floor. Traced from its current position alone, no hit
    // would be found.
    LegacyParticleArray particles{Particle({0, -0.1f, 0}, {0, -2, 0}, 5.0f, 0.2f)};
    collider.UpdateParticleCollider(particles, info, 0.1f);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_FLOAT_EQ(particles[0].velocity.y, 2.0f);
    // It is placed 0.51 times its size above the hit point, a little more than its radius, so the
    // next step does not begin in contact. For size 0.2 that is 0.102.
    EXPECT_NEAR(particles[0].position.y, 0.51f * 0.2f, 1e-6f);

    // minKillVelocity 2 removes a bounced speed of 1.9 and keeps 2.
    collider.minKillVelocity = 2.0f;
    // Both cross the floor, from y = 0.09 and y = 0.1. The limit is compared with the speed after
    // the bounce, and a speed equal to it survives.
    particles = {Particle({0, -0.1f, 0}, {0, -1.9f, 0}, 5.0f), Particle({0, -0.1f, 0}, {0, -2.0f, 0}, 5.0f)};
    collider.UpdateParticleCollider(particles, info, 0.1f);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_FLOAT_EQ(particles[0].velocity.y, 2.0f);

    // No layers: nothing is hit.
    collider.collidesWith = 0;
    particles = {Particle({0, -0.1f, 0}, {0, -2, 0}, 5.0f)};
    collider.UpdateParticleCollider(particles, info, 0.1f);
    EXPECT_EQ(particles[0].velocity.y, -2.0f);
}

TEST_F(LegacyColliderTest, ALocalSpaceEmitterBouncesLikeAWorldSpaceOne)
{
    WorldParticleCollider& collider = *m_Collider;
    collider.bounceFactor = 1.0f;
    Transform& transform = *collider.GetGameObject()->GetTransform();
    // An offset and a rotation together reveal a conversion that leaves out either one.
    transform.SetPosition(Vector3f(5, 1, 0));
    transform.SetRotation(Quaternionf(0, 0, 0.70710677f, 0.70710677f)); // 90° about z
    LegacyParticleInfo info;
    info.useWorldSpace = false;
    // Local (−1.1, 0, 0) is world (5, −0.1, 0); local velocity (2, 0, 0) is world (0, −2 ... rotated).
    const Vector3f localVelocity = transform.InverseTransformDirection(Vector3f(0, -2, 0));
    const Vector3f localPosition = transform.InverseTransformPoint(Vector3f(5, -0.1f, 0));
    LegacyParticleArray particles{Particle(localPosition, localVelocity, 5.0f, 0.2f)};
    collider.UpdateParticleCollider(particles, info, 0.1f);
    // Converted back to world space, the results must match the numbers of the world-space test: y
    // = 0.102 and an upward speed of 2.
    const Vector3f world = transform.TransformPoint(particles[0].position);
    const Vector3f velocity = transform.TransformDirection(particles[0].velocity);
    EXPECT_NEAR(world.y, 0.51f * 0.2f, 1e-5f);
    EXPECT_NEAR(world.x, 5.0f, 1e-5f);
    EXPECT_NEAR(velocity.y, 2.0f, 1e-5f);
}
} // namespace

namespace
{
// Records, in one list for all probes, who received a collision message and with whom.
class LegacyCollisionProbe : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(LegacyCollisionProbe, Component)

public:
    LegacyCollisionProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // One list for all probes, because the order of messages across different objects is what the
    // test checks.
    static std::vector<std::pair<GameObject*, GameObject*>>& Received()
    {
        static std::vector<std::pair<GameObject*, GameObject*>> received;
        return received;
    }
    static void InitializeClass()
    {
        // The handler is registered for the class with a GameObject as payload. The receiver is
        // the probe component, so its game object is looked up to make both halves of the pair
        // comparable.
        GetMessageDispatchTable().SetMessageHandler(
            TypeOf<LegacyCollisionProbe>(), kOnParticleCollision,
            [](Object* receiver, int, MessagePayload& data)
            {
                Received().emplace_back(static_cast<LegacyCollisionProbe*>(receiver)->GetGameObject(),
                                        data.GetPointer<GameObject>());
            },
            TypeOf<GameObject>());
    }
};

// Registers the additional types through a static object, before the tests create components by
// class name.
const TypeSystemTestRegistration s_Probe(
    [](TypeRegistry& registry)
    {
        // The autodestruct test produces a manager of this type, so the type has to be registered
        // as well.
        DelayedCallManager::RegisterType(registry);
        ObjectClassInfo info{93252, "LegacyCollisionProbe"};
        // Set before the registration call that receives the info, since this callback installs
        // the message handler.
        info.initCallback = &LegacyCollisionProbe::InitializeClass;
        RegisterObjectClass<LegacyCollisionProbe>(registry, info);
    });

TEST_F(LegacyColliderTest, EachBounceTellsBothGameObjectsOwnFirst)
{
    GameObject& ground = Make({"LegacyCollisionProbe"}, "Floor");
    // Replaces the ground from SetUp, which has no probe, so that hits lead to an object able to
    // record them.
    m_Floor.collider = ground.GetTransform()->GetInstanceID();
    GameObject& self = Make({"WorldParticleCollider", "LegacyCollisionProbe"}, "Particles");
    WorldParticleCollider& collider = *self.FindComponent<WorldParticleCollider>();
    collider.sendCollisionMessage = true;
    collider.collisionEnergyLoss = 1.0f;
    LegacyParticleInfo info;
    info.useWorldSpace = true;
    // The first and third particles cross the floor. The second came from y = 1.2 to 1 and must
    // cause no message.
    LegacyParticleArray particles{Particle({0, -0.1f, 0}, {0, -2, 0}, 5.0f), Particle({3, 1, 0}, {0, -2, 0}, 5.0f),
                                  Particle({1, -0.1f, 0}, {0, -2, 0}, 0.5f)};
    LegacyCollisionProbe::Received().clear();
    collider.UpdateParticleCollider(particles, info, 0.1f);
    using Pair = std::pair<GameObject*, GameObject*>;
    // Two hits with two messages each. Within a hit the particle object is told about the floor
    // first and then the floor about the particle object, and one hit is completed before the
    // next.
    EXPECT_EQ(LegacyCollisionProbe::Received(),
              (std::vector<Pair>{{&self, &ground}, {&ground, &self}, {&self, &ground}, {&ground, &self}}));
    // The energy loss took the last one's remaining energy: removed.
    ASSERT_EQ(particles.size(), 2u);
    // 5 - 1 leaves 4. The third particle went from 0.5 to -0.5 and was removed, yet its two
    // messages are in the list above.
    EXPECT_EQ(particles[0].energy, 4.0f);
}

// ---- stored forms ----

void ReadStored(Object& object, TypeTreeBuilder& tree, const ByteWriter& data)
{
    // The tree describes the stored fields and the writer holds their bytes, so both must list the
    // same fields in the same order and sizes. Whatever is not in the tree is simply absent from
    // the stored form.
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    object.TransferTypeTreeRead(reader);
}

TEST_F(LegacyParticleTest, OlderStoredFormsLoadInTodaysTerms)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter({"ParticleAnimator", "ParticleRenderer"});
    {
        TypeTreeBuilder tree("EllipsoidParticleEmitter");
        // Marked as version 1, the stored 2.0 loads as 0.05. The version selects the conversion;
        // the number alone does not show its unit.
        tree.Version(1).Field("emitterVelocityScale", "float", 4);
        ByteWriter data;
        data.WriteFloat(2.0f);
        ReadStored(emitter, tree, data);
        EXPECT_FLOAT_EQ(emitter.emitterVelocityScale, 0.05f);
    }
    {
        ParticleRenderer& renderer = *emitter.GetGameObject()->FindComponent<ParticleRenderer>();
        TypeTreeBuilder tree("ParticleRenderer");
        // The older form has a single count under another name, which has to arrive in xTile.
        tree.Version(1).Field("m_AnimatedTextureCount", "int", 4);
        ByteWriter data;
        data.WriteI32(4);
        ReadStored(renderer, tree, data);
        EXPECT_EQ(renderer.xTile, 4);
    }
    {
        // Damping is clamped after reading; a stored autodestruct switches it on.
        ParticleAnimator& animator = *emitter.GetGameObject()->FindComponent<ParticleAnimator>();
        TypeTreeBuilder tree("ParticleAnimator");
        // The bool takes one byte and follows the float directly, matching the two writes below.
        tree.Field("damping", "float", 4).Field("autodestruct", "bool", 1);
        ByteWriter data;
        data.WriteFloat(2.0f);
        data.WriteU8(1);
        ReadStored(animator, tree, data);
        EXPECT_EQ(animator.damping, 1.0f);
        // State 1 means switched on with no burst seen yet. State 2 follows only after particles
        // were emitted.
        EXPECT_EQ(animator.autodestructState, 1);
    }
}

TEST_F(LegacyParticleTest, SceneLoadStepsTheEmittersThenReseedsTheGenerators)
{
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kLegacyParticleUpdate), nullptr);
    // The first number of a generator seeded with 5 serves as the reference for a freshly seeded
    // one.
    const uint32_t first = XorShift128(5).Next();
    // SetUp has already seeded the generator, so without these draws the comparison could succeed
    // even if the callback did nothing.
    GetLegacyEmitterRandom().Next();
    GetLegacyEmitterRandom().Next();
    GetGlobalCallbacks().singleSceneLoaded.Invoke();
    EXPECT_EQ(GetLegacyEmitterRandom().Next(), first);
}
} // namespace

namespace
{
TEST_F(LegacyParticleTest, RendererBoundsFollowTheParticlesAndTheirTails)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter({"ParticleRenderer"});
    ParticleRenderer& renderer = *emitter.GetGameObject()->FindComponent<ParticleRenderer>();
    emitter.useWorldSpace = false;
    // The particles are put in by hand without an emitter step, so the box and the largest size in
    // the info must be filled in to match.
    emitter.GetParticles() = {Particle({1, 0, 0}, {0, 0, 0}, 1.0f), Particle({3, 0, 0}, {2, 0, 0}, 1.0f)};
    LegacyParticleInfo& info = emitter.GetInfo();
    info.aabb = MinMaxAABB(Vector3f(1, 0, 0), Vector3f(3, 0, 0));
    info.maxParticleSize = 1.0f;
    // Half the diagonal of a unit quad, the square root of 0.5 * 0.5 + 0.5 * 0.5. Growing by this
    // and not by 0.5 keeps a quad turned by any angle inside, so the box runs from about 0.293 to
    // 3.707.
    const float m = 0.70710677f;
    renderer.UpdateTransformInfo(1);
    AABB box = renderer.GetLocalAABB();
    EXPECT_NEAR(box.GetMin().x, 1.0f - m, 1e-5f);
    EXPECT_NEAR(box.GetMax().x, 3.0f + m, 1e-5f);
    // Stretched: the moving particle's tail, 2 × size behind it, too.
    renderer.renderMode = kLegacyStretched;
    // The tail of the particle at x = 3 ends at 3 - 2 = 1, where the other particle already is, so
    // the lower bound does not move yet.
    renderer.UpdateTransformInfo(2);
    box = renderer.GetLocalAABB();
    EXPECT_NEAR(box.GetMin().x, 1.0f - m, 1e-5f);
    // With the resting particle moved to x = 5, the tail alone can account for the lower bound of
    // 1 - m. Without it the minimum would be 3 - m, about 2.293.
    emitter.GetParticles()[0].position = Vector3f(5, 0, 0);
    info.aabb = MinMaxAABB(Vector3f(3, 0, 0), Vector3f(5, 0, 0));
    renderer.UpdateTransformInfo(3);
    EXPECT_NEAR(renderer.GetLocalAABB().GetMin().x, 1.0f - m, 1e-5f);
    // No particles: a zero box.
    emitter.GetParticles().clear();
    // The info still holds the box from 3 to 5, so the renderer has to look at the particle count
    // and not just at that box.
    renderer.UpdateTransformInfo(4);
    box = renderer.GetLocalAABB();
    EXPECT_EQ(box.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(LegacyParticleTest, SwitchingEmitOnForgetsWhereTheEmitterWentMeanwhile)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    // No extent, so a particle shows exactly where on the emitter's path it was placed.
    emitter.ellipsoid = Vector3f(0, 0, 0);
    emitter.minEmission = emitter.maxEmission = 100.0f;
    emitter.UpdateParticleSystem(0.1f);
    emitter.SetEmit(false);
    emitter.GetParticles().clear();
    // Moved while switched off. Remembering the origin would spread the next particles along the
    // way from 0 to 10.
    emitter.GetGameObject()->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    emitter.UpdateParticleSystem(0.1f);
    emitter.SetEmit(true);
    emitter.UpdateParticleSystem(0.1f);
    // Without this the loop below would succeed on an empty list.
    ASSERT_FALSE(emitter.GetParticles().empty());
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        EXPECT_EQ(p.position, Vector3f(10, 0, 0));
        // A jump of 10 units taken as motion within one 0.1 second step would be a speed of 100,
        // and none of it may reach the particles.
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
    }
}
} // namespace
