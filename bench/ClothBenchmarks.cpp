// A 32 x 32 cloth pinned at two corners, 300 frames of 1/60 s at solver
// frequency 120 (two iterations a frame), in the kit's cloth scene against
// the same grid as a Bullet soft body of distance links with as many
// position iterations.

#include <BulletSoftBody/btDefaultSoftBodySolver.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Runtime/Physics3D/Cloth/ClothKit.h"
#include "bench/BenchSupport.h"

namespace
{
// Each body builds a fresh scene per iteration, times only the frame loop and reports that time
// itself, so building and teardown are not measured. Both grids lie flat at y = 0, hang from the
// same two corners and must end with their lowest point below -0.5, which shows that the
// simulation really ran.
constexpr int kSide = 32;
// The grid has 31 gaps a side, so it measures 31 x 0.05 = 1.55 across.
constexpr float kSpacing = 0.05f;
constexpr int kFrames = 300;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kIterations = 2; // ceil(120 x 1/60)

// Row-major index: At(1, 0) is 32 and the last particle is 1023, which fits the 16-bit triangle
// indices.
int At(int row, int column)
{
    return row * kSide + column;
}

void ClothOurs(benchmark::State& state)
{
    std::vector<PxClothParticle> particles;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            particles.push_back({PxVec3(c * kSpacing, 0, r * kSpacing), 1});
    // A zero inverse weight makes a particle immovable. These are the corners at x = 0 and x =
    // 1.55 of the row z = 0.
    particles[size_t(At(0, 0))].invWeight = 0;
    particles[size_t(At(0, kSide - 1))].invWeight = 0;
    std::vector<uint16_t> triangles;
    // Two triangles per cell, sharing a diagonal: cell (0, 0) gives 0, 32, 1 and 1, 32, 33. The
    // loops stop one short because a cell reaches into the next row and column; 31 x 31 cells make
    // 1922 triangles.
    for (int r = 0; r + 1 < kSide; ++r)
        for (int c = 0; c + 1 < kSide; ++c)
            for (int i : {At(r, c), At(r + 1, c), At(r, c + 1), At(r, c + 1), At(r + 1, c), At(r + 1, c + 1)})
                triangles.push_back(uint16_t(i));
    PxClothMeshDesc desc;
    // The descriptor holds pointers into the vectors, stepping over whole particles to reach one
    // field, so the vectors must stay alive and unresized while it is used. The triangle stride of
    // 6 is three 16-bit indices.
    desc.points = {&particles[0].pos, sizeof(PxClothParticle), uint32_t(particles.size())};
    desc.invMasses = {&particles[0].invWeight, sizeof(PxClothParticle), uint32_t(particles.size())};
    desc.triangles = {triangles.data(), 6, uint32_t(triangles.size() / 3)};
    float lowest = 0;
    for (auto _ : state)
    {
        PxClothScene* scene = PxCreateClothScene(PxVec3(0, -9.81f, 0));
        PxClothFabric* fabric = PxClothFabricCreate(nullptr, desc, PxVec3(0, -1, 0), true);
        auto* cloth = new PxCloth(PxTransform(), *fabric, particles.data(), 0);
        cloth->setSolverFrequency(120);
        cloth->setTetherConfig({0, 1}); // distance links only, as the peer has
        scene->addActor(*cloth);
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
        {
            scene->simulate(kFrame);
            // Blocks until the step is done, so the next simulate starts on a finished one and the
            // clock covers all the work.
            scene->fetchResults(true);
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Read before the cloth is released; the check after the loop sees the last iteration's
        // value.
        lowest = cloth->getWorldBounds(1).minimum.y;
        cloth->release();
        scene->release();
    }
    // Written as a negation so that a NaN from an unstable simulation fails too.
    if (!(lowest < -0.5f))
        Bench::Fail(state, "our cloth did not fall");
}

void ClothBullet(benchmark::State& state)
{
    float lowest = 0;
    for (auto _ : state)
    {
        btSoftBodyRigidBodyCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDefaultSoftBodySolver softSolver;
        btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration, &softSolver);
        world.setGravity(btVector3(0, -9.81f, 0));
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        // Bullet's soft bodies take gravity from this info, not from the world's own setting, so
        // it is set in both places.
        info.m_gravity = btVector3(0, -9.81f, 0);
        info.m_sparsesdf.Initialize();
        const float size = (kSide - 1) * kSpacing;
        // The flags 1 + 2 pin the first two corners given, (0, 0, 0) and (size, 0, 0), the same
        // ones as in our cloth. The last argument adds diagonal links.
        btSoftBody* body =
            btSoftBodyHelpers::CreatePatch(info, btVector3(0, 0, 0), btVector3(size, 0, 0), btVector3(0, 0, size),
                                           btVector3(size, 0, size), kSide, kSide, 1 + 2, true);
        body->m_cfg.piterations = kIterations;
        body->m_cfg.collisions = 0;
        body->getCollisionShape()->setMargin(0.01f);
        // Spreads 1024 x 0.01 = 10.24 over the nodes; the pinned ones keep their zero inverse
        // mass.
        body->setTotalMass(float(kSide * kSide) * 0.01f);
        world.addSoftBody(body);
        const auto start = std::chrono::steady_clock::now();
        // With the fixed step equal to the frame and at most one substep, each call advances
        // exactly one step.
        for (int f = 0; f < kFrames; ++f)
            world.stepSimulation(kFrame, 1, kFrame);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        btVector3 minimum, maximum;
        body->getAabb(minimum, maximum);
        lowest = float(minimum.y());
        // The body leaves the world before it is deleted, since the world keeps a pointer to it
        // and is destroyed later, at the end of the iteration.
        world.removeSoftBody(body);
        delete body;
    }
    if (!(lowest < -0.5f))
        Bench::Fail(state, "Bullet's soft body did not fall");
}

const bool s_Registered = []
{
    const std::string name = "Cloth: 32 x 32 grid pinned at two corners, 300 frames at solver frequency 120";
    Bench::Register(name, Bench::kOurs, &ClothOurs, "", true)->Unit(benchmark::kMillisecond);
    Bench::Register(name, "Bullet soft body with distance links", &ClothBullet, "<= 1.2", true)
        ->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
