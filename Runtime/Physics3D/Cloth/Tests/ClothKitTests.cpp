/*
 * Tests the cloth kit on its own, without components or game objects. MakeGrid builds the
 * particles and triangles, Cook turns them into a fabric, and each simulation test puts a PxCloth
 * of that fabric into a scene of its own, steps it and measures the particles. Particles are read
 * in the cloth's local frame, so the pose matters wherever world positions are meant. Each cloth
 * is released before its scene.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Physics3D/Cloth/ClothKit.h"

namespace
{
// A grid of n x n particles spacing apart in the plane spanned by across and
// down from origin, with its triangles (two per cell).
struct Grid
{
    std::vector<PxClothParticle> particles;
    std::vector<uint16_t> triangles;
    int n = 0;
    uint16_t At(int row, int column) const { return uint16_t(row * n + column); }
};

// Particles are stored row by row with an inverse weight of 1. Callers pin some by setting that
// weight to 0, and have to do so before Cook, which reads the weights to place the tethers.
Grid MakeGrid(int n, float spacing, const PxVec3& origin, const PxVec3& across, const PxVec3& down)
{
    Grid g;
    g.n = n;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            g.particles.push_back({origin + across * (c * spacing) + down * (r * spacing), 1});
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c)
            for (uint16_t i :
                 {g.At(r, c), g.At(r + 1, c), g.At(r, c + 1), g.At(r, c + 1), g.At(r + 1, c), g.At(r + 1, c + 1)})
                g.triangles.push_back(i);
    return g;
}

// The gravity given here only sorts edges into vertical and horizontal phases; the scene has its
// own. The descriptor points into the grid and copies nothing, so the grid has to live through the
// call.
PxClothFabric* Cook(const Grid& g, const PxVec3& gravity = PxVec3(0, -9.81f, 0))
{
    PxClothMeshDesc desc;
    // Positions and inverse weights sit side by side in each particle, so both use the particle's
    // size as their stride.
    desc.points = {&g.particles[0].pos, sizeof(PxClothParticle), uint32_t(g.particles.size())};
    desc.invMasses = {&g.particles[0].invWeight, sizeof(PxClothParticle), uint32_t(g.particles.size())};
    // Six bytes per triangle: three 16-bit indices.
    desc.triangles = {g.triangles.data(), 6, uint32_t(g.triangles.size() / 3)};
    return PxClothFabricCreate(nullptr, desc, gravity, true);
}

// The longest edge of the grid over its rest length (0.1 apart).
float WorstStretch(const PxCloth& cloth, const Grid& g, float spacing)
{
    // Only right and lower neighbours are compared, which visits each grid edge once and leaves
    // out the diagonals, whose rest length differs.
    float worst = 0;
    const PxClothParticle* p = cloth.getParticles();
    for (int r = 0; r < g.n; ++r)
        for (int c = 0; c < g.n; ++c)
        {
            if (c + 1 < g.n)
                worst = std::max(worst, (p[g.At(r, c + 1)].pos - p[g.At(r, c)].pos).magnitude() / spacing);
            if (r + 1 < g.n)
                worst = std::max(worst, (p[g.At(r + 1, c)].pos - p[g.At(r, c)].pos).magnitude() / spacing);
        }
    return worst;
}

void StepFrames(PxClothScene& scene, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        scene.simulate(1.0f / 60.0f);
        // Waits for the step to finish, so the next simulate never starts on top of a running one.
        scene.fetchResults(true);
    }
}

// A folder of its own under the temporary folder, removed at the end.
struct ScratchFolder
{
    std::filesystem::path path;
    ScratchFolder()
    {
        // The process id and the test's name keep runs side by side out of each other's folders.
        // The name is available only while a test is running.
        path =
            std::filesystem::temp_directory_path() / ("sorvi-cloth-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // The overload with an error code does not throw, which matters in a destructor.
        std::filesystem::remove_all(path, ignored);
    }
};

void WriteObj(const std::filesystem::path& file, const PxCloth& cloth, const Grid& g)
{
    std::ofstream out(file);
    for (uint32_t i = 0; i < cloth.getNbParticles(); ++i)
    {
        // Particles are local, so the pose is applied to write world positions.
        const PxVec3 p = cloth.getGlobalPose().transform(cloth.getParticles()[i].pos);
        out << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    for (size_t t = 0; t + 2 < g.triangles.size(); t += 3)
        out << "f " << g.triangles[t] + 1 << ' ' << g.triangles[t + 1] + 1 << ' ' << g.triangles[t + 2] + 1 << '\n';
}
} // namespace

TEST(ClothKit, FabricHasStretchBendingAndGeodesicTethers)
{
    Grid g = MakeGrid(3, 0.1f, PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, -1, 0));
    // Particle 2 is the top right corner, the only anchor the tethers can choose.
    g.particles[2].invWeight = 0;
    PxClothFabric* fabric = Cook(g);
    ASSERT_NE(fabric, nullptr);
    // 12 grid edges and 4 diagonals; vertical edges point along gravity.
    EXPECT_EQ(fabric->phases[PxClothFabricPhaseType::eVERTICAL].size(), 6u);
    EXPECT_EQ(fabric->phases[PxClothFabricPhaseType::eHORIZONTAL].size(), 10u);
    EXPECT_FALSE(fabric->phases[PxClothFabricPhaseType::eBENDING].empty());
    ASSERT_EQ(fabric->tethers.size(), 9u);
    // The far corner is reached along the two diagonals; the straight line
    // to the nearer corner would be shorter.
    EXPECT_EQ(fabric->tethers[6].anchor, 2);
    // From particle 2 through 4 to 6 there are two diagonals of 0.1 x √2 each, about 0.283 in all.
    EXPECT_NEAR(fabric->tethers[6].length, 0.2f * std::sqrt(2.0f), 1e-5f);
    // Particle 8 lies straight below the anchor, two edges of 0.1 away.
    EXPECT_NEAR(fabric->tethers[8].length, 0.2f, 1e-5f);
    fabric->release();

    // With no fixed particle there is nothing to tether to.
    Grid free = MakeGrid(2, 0.1f, PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, -1, 0));
    PxClothFabric* untethered = Cook(free);
    EXPECT_TRUE(untethered->tethers.empty());
    untethered->release();

    Grid bad = free;
    // The grid has four particles, so index 9 is out of range and cooking has to fail with null.
    bad.triangles[0] = 9;
    EXPECT_EQ(Cook(bad), nullptr);
}

TEST(ClothKit, PinnedEdgeHangsWithoutStretching)
{
    for (const float damping : {0.0f, 0.2f})
    {
        SCOPED_TRACE(damping);
        Grid g = MakeGrid(11, 0.1f, PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, -1, 0));
        for (int c = 0; c < 11; ++c)
            g.particles[g.At(0, c)].invWeight = 0;
        PxClothScene* scene = PxCreateClothScene(PxVec3(0, -9.81f, 0));
        auto* cloth = new PxCloth(PxTransform(), *Cook(g), g.particles.data(), 0);
        cloth->setSolverFrequency(120);
        cloth->setDampingCoefficient(PxVec3(damping));
        scene->addActor(*cloth);
        StepFrames(*scene, 300);
        // 120 solver steps a second over a frame of 1/60 second make 2 iterations.
        EXPECT_EQ(cloth->getLastIterationCount(), 2u);
        EXPECT_LE(WorstStretch(*cloth, g, 0.1f), 1.1f);
        for (int c = 0; c < 11; ++c)
        {
            EXPECT_FLOAT_EQ(cloth->getParticles()[g.At(0, c)].pos.y, 0.0f);
            // Ten rows of 0.1 put the bottom edge 1 below the pinned one.
            EXPECT_NEAR(cloth->getParticles()[g.At(10, c)].pos.y, -1.0f, 0.05f);
        }
        cloth->release();
        scene->release();
    }
}

TEST(ClothKit, ClothFallsOntoSphereAndStaysOutside)
{
    ScratchFolder folder;
    // A level sheet from -0.5 to 0.5 in x and z, held at the two corners of its z = -0.5 edge.
    Grid g = MakeGrid(11, 0.1f, PxVec3(-0.5f, 0, -0.5f), PxVec3(1, 0, 0), PxVec3(0, 0, 1));
    g.particles[g.At(0, 0)].invWeight = 0;
    g.particles[g.At(0, 10)].invWeight = 0;
    PxClothScene* scene = PxCreateClothScene(PxVec3(0, -9.81f, 0));
    auto* cloth = new PxCloth(PxTransform(), *Cook(g), g.particles.data(), PxClothFlag::eSWEPT_CONTACT);
    cloth->setSolverFrequency(120);
    cloth->setFrictionCoefficient(0.5f);
    // The top of the sphere is at -0.4 + 0.3 = -0.1, so the sheet falls 0.1 before it touches.
    const PxClothCollisionSphere sphere{PxVec3(0, -0.4f, 0.1f), 0.3f};
    cloth->setCollisionSpheres(&sphere, 1);
    scene->addActor(*cloth);
    StepFrames(*scene, 300);
    float deepest = 0, lowest = 0;
    for (uint32_t i = 0; i < cloth->getNbParticles(); ++i)
    {
        const PxVec3 p = cloth->getParticles()[i].pos;
        // Positive inside the sphere and negative outside; starting from 0 means a sheet that
        // stays outside reports 0.
        deepest = std::max(deepest, sphere.radius - (p - sphere.pos).magnitude());
        lowest = std::min(lowest, p.y);
    }
    EXPECT_LE(deepest, 0.001f);
    EXPECT_LT(lowest, -0.4f); // it fell past the sphere's centre height around it
    const std::filesystem::path obj = folder.path / "cloth.obj";
    WriteObj(obj, *cloth, g);
    EXPECT_GT(std::filesystem::file_size(obj), 0u);
    cloth->release();
    scene->release();
}

TEST(ClothKit, TargetPoseMovesClothByInertiaScale)
{
    Grid g = MakeGrid(2, 0.1f, PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, -1, 0));
    for (const auto& [inertia, expectedX] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, -1.0f}})
    {
        // No gravity in the scene, so the change of pose is all that can move the particles.
        PxClothScene* scene = PxCreateClothScene(PxVec3(0, 0, 0));
        auto* cloth = new PxCloth(PxTransform(), *Cook(g, PxVec3(0, -1, 0)), g.particles.data(), 0);
        cloth->setInertiaScale(inertia);
        scene->addActor(*cloth);
        cloth->setTargetPose(PxTransform(PxVec3(1, 0, 0)));
        // The pose goes from x = 0 to x = 1 in this one step. At inertia 1 a particle keeps its
        // world place and so reads -1 locally; at 0 it is carried along and still reads 0.
        scene->simulate(1.0f / 60.0f);
        // Local positions: with inertia the particles stay where they were in world space.
        EXPECT_NEAR(cloth->getParticles()[0].pos.x, expectedX, 1e-4f) << inertia;
        cloth->release();
        scene->release();
    }
}

TEST(ClothKit, MotionConstraintsHoldAndSleepStopsSteps)
{
    Grid g = MakeGrid(2, 0.1f, PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, -1, 0));
    PxClothScene* scene = PxCreateClothScene(PxVec3(0, -9.81f, 0));
    auto* cloth = new PxCloth(PxTransform(), *Cook(g), g.particles.data(), 0);
    std::vector<PxClothParticleMotionConstraint> motion;
    for (const PxClothParticle& p : g.particles)
        motion.push_back({p.pos, 0.05f});
    cloth->setMotionConstraints(motion.data());
    // Held at the edge of their constraints, the particles slow to below this speed and the cloth
    // falls asleep.
    cloth->setSleepLinearVelocity(0.5f);
    scene->addActor(*cloth);
    StepFrames(*scene, 60);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_LE((cloth->getParticles()[i].pos - g.particles[i].pos).magnitude(), 0.05f + 1e-5f);
    EXPECT_TRUE(cloth->isSleeping());
    cloth->release();
    // Releasing the cloth also takes it out of its scene.
    EXPECT_EQ(scene->getNbActors(), 0u);
    scene->release();
}
