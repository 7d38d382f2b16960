/*
 * Drives PhysX directly, behind callbacks that a test can inspect. KitFixture hands its allocator
 * and error recorder to the foundation, makes the physics object on top of it and gives each scene
 * the same dispatcher, which starts a thread for every task. Callbacks can therefore run on
 * several threads at once, so the block counts are atomic and the report and thread lists are
 * changed under locks. A test makes a scene, adds actors and steps it; TearDown then releases
 * everything before it checks the block count.
 */
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Physics3D/PhysicsKit.h"

// Memory under the physics label, with a count of the blocks still out.
class LabelAllocator3D : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char* file, int line) override
    {
        // PhysX requires 16-byte alignment from its allocator. A null result stays uncounted,
        // since no block went out.
        void* p = GetMemorySystem()->Allocate(size, 16, kMemPhysics, 0, file, line);
        if (p != nullptr)
            ++outstanding, ++total;
        return p;
    }
    void deallocate(void* p) override
    {
        --outstanding;
        GetMemorySystem()->Deallocate(p, kMemPhysics);
    }
    std::atomic<int> outstanding{0};
    std::atomic<int> total{0};
};

struct KitReportRecord
{
    PxErrorCode::Enum code;
    std::string message;
};

class RecordingErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        reports.push_back({code, message});
    }
    std::vector<KitReportRecord> Take()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::vector<KitReportRecord> out;
        // The swap empties the list, so the next Take returns only later reports.
        out.swap(reports);
        return out;
    }
    std::vector<KitReportRecord> reports;

private:
    std::mutex m_Lock;
};

// Runs every task on a thread of its own, as job workers would.
class ThreadDispatcher : public PxCpuDispatcher
{
public:
    ~ThreadDispatcher() override { Join(); }
    void submitTask(PxBaseTask& task) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The task is held by reference and must live until its release, which comes after run and
        // lets the tasks waiting on it start.
        m_Threads.emplace_back(
            [&task]
            {
                task.run();
                task.release();
            });
    }
    uint32_t getWorkerCount() const override { return 1; }
    void Join()
    {
        // The threads are joined outside the lock: a running task may submit another, and
        // submitTask would wait for the lock while Join waited for that task.
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            threads.swap(m_Threads);
        }
        for (std::thread& t : threads)
            t.join();
    }

private:
    std::mutex m_Lock;
    std::vector<std::thread> m_Threads;
};

// The foundation and physics object of one test, released at its end with
// every block of memory given back.
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Foundation = PxCreateFoundation(PX_PHYSICS_VERSION, m_Allocator, m_Errors);
        // A failed assertion leaves SetUp here, but TearDown still runs, so it checks both
        // pointers for null.
        ASSERT_NE(nullptr, m_Foundation);
        m_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, *m_Foundation, PxTolerancesScale());
        ASSERT_NE(nullptr, m_Physics);
        m_Material = m_Physics->createMaterial(0.6f, 0.6f, 0);
    }
    void TearDown() override
    {
        // Task threads may still be returning from their last call, so they finish before the
        // objects they use go away.
        m_Dispatcher.Join();
        if (m_Physics != nullptr)
            m_Physics->release();
        m_Dispatcher.Join();
        if (m_Foundation != nullptr)
            m_Foundation->release();
        // The material and any scenes left over go with the physics object, so the count has to be
        // 0 only after both releases.
        EXPECT_EQ(0, m_Allocator.outstanding.load());
    }
    PxScene* MakeScene(PxSimulationFilterShader shader = &PxDefaultSimulationFilterShader,
                       PxSimulationEventCallback* events = nullptr, PxVec3 gravity = PxVec3(0, -9.81f, 0))
    {
        PxSceneDesc desc(m_Physics->getTolerancesScale());
        desc.gravity = gravity;
        desc.filterShader = shader;
        desc.cpuDispatcher = &m_Dispatcher;
        desc.simulationEventCallback = events;
        desc.flags = PxSceneFlag::eENABLE_CCD | PxSceneFlag::eENABLE_PCM;
        return m_Physics->createScene(desc);
    }
    void Step(PxScene& scene, int steps = 1, float dt = 0.02f)
    {
        for (int i = 0; i < steps; ++i)
        {
            scene.simulate(dt);
            scene.fetchResults(true);
            m_Dispatcher.Join();
        }
    }
    // With half extents (5, 0.5, 5) at y -0.5 the box measures 10 x 1 x 10 and its top face lies
    // at y 0.
    PxRigidStatic* AddStaticBox(PxScene& scene, const PxVec3& position, const PxVec3& halfExtents,
                                PxMaterial* material = nullptr)
    {
        PxRigidStatic* actor = m_Physics->createRigidStatic(PxTransform(position));
        actor->createShape(PxBoxGeometry(halfExtents), material != nullptr ? *material : *m_Material);
        scene.addActor(*actor);
        return actor;
    }
    PxRigidDynamic* AddDynamic(PxScene& scene, const PxVec3& position, const PxGeometry& geometry,
                               PxMaterial* material = nullptr, float mass = 1)
    {
        PxRigidDynamic* actor = m_Physics->createRigidDynamic(PxTransform(position));
        actor->createShape(geometry, material != nullptr ? *material : *m_Material);
        // The inertia is computed from the attached shapes, so the shape has to be created first.
        PxRigidBodyExt::setMassAndUpdateInertia(*actor, mass);
        scene.addActor(*actor);
        return actor;
    }

    LabelAllocator3D m_Allocator;
    RecordingErrors m_Errors;
    ThreadDispatcher m_Dispatcher;
    PxFoundation* m_Foundation = nullptr;
    PxPhysics* m_Physics = nullptr;
    PxMaterial* m_Material = nullptr;
};
