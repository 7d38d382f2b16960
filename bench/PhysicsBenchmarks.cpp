// The physics kit's step against Bullet driven directly: 1,000 boxes
// (10 x 10 x 10) fall onto a static floor for 300 steps of 0.02 s. Both
// use the same broadphase, solver iterations, sleep thresholds and damping;
// the kit runs its step task on the calling thread and reports nothing.

#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Runtime/Physics3D/PhysicsKit.h"
#include "bench/BenchSupport.h"
#include "bench/BulletBoxDrop.h"

namespace
{
// Each timed function lays out its grid through BoxPosition and builds a fresh world per iteration
// with the clock paused, so only the stepping is measured. StepKit holds one foundation, physics
// object and material for its whole run and one scene per iteration, while StepBullet leaves its
// world to a scoped BulletBoxDrop. Both keep the last height of box 0 and fail the case when it
// lies outside 0 to 2, as after a fall through the floor. Registration happens during static
// initialization.
constexpr int kSide = 10;
constexpr int kSteps = 300;
constexpr float kDt = 0.02f;
constexpr float kSpacing = 1.1f;
constexpr float kHalf = 0.5f;

// The index runs along x first, then up y, then along z: box 123 has x 3, y 2, z 1 and sits at
// (-2.2, 3.2, -4.4). A spacing of 1.1 leaves a gap of 0.1 between unit boxes.
PxVec3 BoxPosition(int i)
{
    const int x = i % kSide, y = (i / kSide) % kSide, z = i / (kSide * kSide);
    return PxVec3((x - kSide / 2) * kSpacing, 1 + y * kSpacing, (z - kSide / 2) * kSpacing);
}

class MallocAllocator : public PxAllocatorCallback
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: 20 bytes
    // become 32.
    void* allocate(size_t size, const char*, const char*, int) override { return aligned_alloc(16, (size + 15) & ~15); }
    void deallocate(void* p) override { free(p); }
};

class QuietErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override { ++count; }
    int count = 0;
};

class InlineDispatcher : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& task) override
    {
        // The task must finish before release, which lets the tasks waiting on it go ahead.
        task.run();
        task.release();
    }
    uint32_t getWorkerCount() const override { return 0; }
};

void StepKit(benchmark::State& state)
{
    MallocAllocator allocator;
    QuietErrors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    PxMaterial* material = physics->createMaterial(0.6f, 0.6f, 0);
    float height = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = &PxDefaultSimulationFilterShader;
        desc.cpuDispatcher = &dispatcher;
        PxScene* scene = physics->createScene(desc);
        PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        floor->createShape(PxBoxGeometry(PxVec3(100, 0.5f, 100)), *material);
        scene->addActor(*floor);
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(BoxPosition(i)));
            box->createShape(PxBoxGeometry(PxVec3(kHalf)), *material);
            // The inertia is computed from the attached shapes, so the shape has to be created
            // first.
            PxRigidBodyExt::setMassAndUpdateInertia(*box, 1);
            scene->addActor(*box);
            boxes.push_back(box);
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
        {
            scene->simulate(kDt);
            // Blocks until the step is complete; the next simulate may not start before the
            // results are fetched.
            scene->fetchResults(true);
        }
        state.PauseTiming();
        height = boxes[0]->getGlobalPose().p.y;
        // Releasing a scene only detaches its actors, so the boxes and the floor are released one
        // by one afterwards.
        scene->release();
        for (PxRigidDynamic* box : boxes)
            box->release();
        floor->release();
        state.ResumeTiming();
    }
    physics->release();
    foundation->release();
    // Written as a negated range so that a NaN height fails too.
    if (!(height > 0 && height < 2) || errors.count != 0)
        Bench::Fail(state, "the kit's boxes did not come to rest on the floor");
}

void StepBullet(benchmark::State& state)
{
    float height = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            BulletBoxDrop drop(4, kHalf, kSide * kSide * kSide, kDt,
                               [](int i)
                               {
                                   const PxVec3 p = BoxPosition(i);
                                   return btVector3(p.x, p.y, p.z);
                               });
            state.ResumeTiming();
            // With zero substeps Bullet advances by the whole kDt in one step.
            for (int s = 0; s < kSteps; ++s)
                drop.World().stepSimulation(kDt, 0, kDt);
            state.PauseTiming();
            height = drop.Boxes()[0]->getWorldTransform().getOrigin().y();
        }
        state.ResumeTiming();
    }
    if (!(height > 0 && height < 2))
        Bench::Fail(state, "Bullet's boxes did not come to rest on the floor");
}

const bool kRegistered = []
{
    const char* name = "physics: 1,000 boxes fall onto a floor, 300 steps";
    Bench::Register(name, Bench::kOurs, StepKit)->Unit(benchmark::kMillisecond);
    Bench::Register(name, "Bullet directly", StepBullet, "<= 1.15")->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
