#pragma once

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

// Systems on active game objects with a manager of the test's own: a fixed
// seed generator (seeded with kSeedTime) and a clock the test sets. The
// process's manager is put back afterwards.
class ParticleSystemTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kSeedTime = 1234567;

    void SetUp() override
    {
        s_Now = 0.0;
        m_Install.emplace(ParticleSystemManagerSeam(), &m_Manager);
        m_Manager.SetClock([] { return s_Now; });
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHierarchy(*gameObject);
        m_Install.reset();
    }

    // A new system plays on awake (play mode is on in tests); unless asked
    // to keep playing, it is stopped again, ready to restart.
    ParticleSystem& MakeSystem(const char* name = "Particles", Transform* parent = nullptr, bool keepPlaying = false)
    {
        const char* classes[] = {"Transform", "ParticleSystem", nullptr};
        GameObject* gameObject = CreateGameObjectFromList(name, true, 0, classes);
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent, false);
        else
            m_Objects.push_back(gameObject);
        ParticleSystem& system = *gameObject->FindComponent<ParticleSystem>();
        if (!keepPlaying)
            system.Stop();
        return system;
    }
    static void GiveParticles(ParticleSystem& system, size_t count) { system.GetParticles().Resize(count); }

    static inline double s_Now = 0.0;
    ParticleSystemManager m_Manager{kSeedTime};
    std::optional<ScopedSeamInstall<ParticleSystemManager, ModuleInterfaceSeam>> m_Install;
    std::vector<GameObject*> m_Objects;
};

// A playing system stepped directly with known times.
class ParticleSimulationTest : public ParticleSystemTest
{
protected:
    // A playing system with a fixed seed, no shape and no emission unless
    // the test asks for them.
    ParticleSystem& MakePlaying(const char* name = "Particles")
    {
        ParticleSystem& system = MakeSystem(name);
        system.SetRandomSeed(7);
        ParticleSystemModules& modules = system.GetModules();
        modules.ShapeModule_.enabled = false;
        modules.EmissionModule_.enabled = false;
        system.Play();
        system.GetState().firstUpdatePending = false;
        system.GetState().delayRemaining = 0.0f;
        return system;
    }
    static void Step(ParticleSystem& system, float dt, int flags = 0)
    {
        ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
        ParticleSystem::UpdateStep(context, dt, flags, 0);
    }
    static void SubSteps(ParticleSystem& system, float owed, float dt)
    {
        ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
        system.GetState().accumulatedTime = owed;
        ParticleSystem::SimulateSubSteps(context, system.GetParticles(), dt, 0);
    }
    static int Emit(ParticleSystem& system, int count)
    {
        ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
        ParticleSystem::EmitParticles(context, system.GetParticles(), 0.0f, 0.0f, 0.0f, 0, count, 0.0f);
        return int(system.GetParticleCount());
    }
};
