#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/RegisteredClassExpectations.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Particles/System/ParticleSystemRegistration.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
const TypeSystemTestRegistration s_Classes(
    [](TypeRegistry& registry)
    {
        Renderer::RegisterClass(registry);
        GameManager::RegisterClass(registry);
        TimeManager::RegisterClass(registry);
        RegisterLegacyParticlesModule(registry);
        RegisterParticleSystemModule(registry);
        ParticleSystemRenderer::RegisterClass(registry);
    });

TEST(LegacyParticlesTest, ClassesAreRegisteredWithTheirIdsAndBases)
{
    const RegisteredClassExpectation cases[] = {
        {12, "ParticleAnimator", "Component", false},
        {15, "EllipsoidParticleEmitter", "ParticleEmitter", false},
        {26, "ParticleRenderer", "Renderer", false},
        {76, "WorldParticleCollider", "Component", false},
        {87, "MeshParticleEmitter", "ParticleEmitter", false},
        {88, "ParticleEmitter", "Component", true},
    };
    for (const RegisteredClassExpectation& c : cases)
        ExpectRegisteredClass(c);
    EXPECT_TRUE(TypeOf<MeshParticleEmitter>()->IsDerivedFrom(TypeOf<ParticleEmitter>()));
}

} // namespace
