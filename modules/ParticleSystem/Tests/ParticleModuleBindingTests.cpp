// The module struct bindings and the particle copies, called from scripts.
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/Modules/OutputModules.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "modules/ParticleSystem/ParticleSystemBindings.h"
#include "modules/ParticleSystem/Tests/ParticleBindingCaseRunner.h"

namespace
{
// Single keys at time 0 with the values 1 and 3. They are named objects because AssignKeys is
// given a first and a past-the-end pointer.
const Keyframe kKeyOne(0.0f, 1.0f);
const Keyframe kKeyThree(0.0f, 3.0f);

class ParticleModuleBindingTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        ParticleSystemTest::SetUp();
    }
};

TEST_F(ParticleModuleBindingTest, AModuleStructWithoutASystem)
{
    // Reading enabled answers False without raising, while later calls raise with a message. The
    // case catches those exceptions and prints them, so a changed message shows up as a text
    // difference.
    EXPECT_EQ(RunParticleBindingCase("ModuleWithoutSystem", {}),
              "enabled False\n"
              "NullReferenceException Do not create your own module instances, get them from a ParticleSystem "
              "instance\n"
              "NullReferenceException Do not create your own module instances, get them from a ParticleSystem "
              "instance\n"
              "IndexOutOfRangeException stream (2) is out of bounds (0-1)\n"
              "null reference\n");
}

TEST_F(ParticleModuleBindingTest, ModuleValuesCrossInTheirScriptForms)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystem& sub = MakeSystem("Sub");
    // Cleared here so that the check at the end shows that the script's writes set it.
    system.GetState().proceduralInvalid = false;
    // Two constants 1 and 3 as stored data holds them: keys 1 and 3, scalar 1.
    MinMaxCurve& lifetime = system.GetModules().InitialModule_.startLifetime;
    lifetime.minMaxState = MinMaxCurve::kCurveModeTwoConstants;
    lifetime.minCurve.AssignKeys(&kKeyOne, &kKeyOne + 1);
    lifetime.maxCurve.AssignKeys(&kKeyThree, &kKeyThree + 1);
    // The scalar starts at 1 and the script is expected to leave it at 2. The keys 1 and 3 times 2
    // are the 2 and 6 in the first line of the answer.
    lifetime.SetScalar(1.0f);
    // The index errors name the last valid index: with 3 sub-emitters, index 3 is outside 0-2.
    // Component 4 is likewise outside 0-3, so the upper bound itself is still accepted.
    EXPECT_EQ(RunParticleBindingCase("ModuleValues", {&system, system.GetGameObject()->GetTransform(), &sub}),
              "lifetime TwoConstants 2 6\n"
              "speed 4 4\n"
              "bursts 4 2 2 1 2 3\n"
              "plane True True True 6\n"
              "subs 3 IndexOutOfRangeException index (3) is out of bounds (0-2)\n"
              "removed 2 1\n"
              "NullReferenceException subEmitter is null\n"
              "range 1.999 2\n"
              "color TwoColors 1 1\n"
              "seed 77 False\n"
              "data 2 9 IndexOutOfRangeException component (4) is out of bounds (0-3)\n"
              "size Curve 2 0.5 True\n");
    const InitialModule& initial = system.GetModules().InitialModule_;
    EXPECT_EQ(initial.startLifetime.scalar, 2.0f);
    // Index 5 is the sixth plane. The reference is compared by instance ID with the transform
    // passed as the second argument.
    EXPECT_EQ(system.GetModules().CollisionModule_.planes[5].GetInstanceID(),
              system.GetGameObject()->GetTransform()->GetInstanceID());
    EXPECT_TRUE(system.GetState().proceduralInvalid);
}

TEST_F(ParticleModuleBindingTest, ModuleObjectsAndSubEmitterEntries)
{
    ParticleSystem& system = MakeSystem();
    // Child hangs under the system's transform while Sub is made without a parent, so the play on
    // awake check below looks at a system that is connected to the first.
    ParticleSystem& child = MakeSystem("Child", system.GetTransform());
    ParticleSystem& sub = MakeSystem("Sub");
    LightsModule& lights = system.GetModules().LightsModule_;
    // The field starts with a nonzero ID, which makes the 0 checked below prove that the script's
    // write reached it.
    lights.light.SetInstanceID(sub.GetInstanceID());
    system.GetState().proceduralInvalid = false;
    EXPECT_EQ(RunParticleBindingCase("ModuleObjects", {&system, sub.GetTransform(), &sub, &child}),
              "space True box 2 0 mesh True\n"
              "layers 5 collider True True 6\n"
              "subs 2 1 5 True True True IndexOutOfRangeException index (2) is out of bounds (0-1)\n"
              "moved True NullReferenceException \n"
              "light True trail True awake False True\n");
    const ParticleSystemModules& modules = system.GetModules();
    EXPECT_EQ(system.GetSettings().customSimulationSpace.GetInstanceID(), sub.GetTransform()->GetInstanceID());
    EXPECT_EQ(modules.ShapeModule_.boxZ, 3.0f);
    // 5 is the mask with bits 0 and 2 set, the same number the script prints after layers.
    EXPECT_EQ(modules.CollisionModule_.collidesWith.m_Bits, 5u);
    EXPECT_EQ(modules.TriggerModule_.collisionShapes[0].GetInstanceID(), sub.GetTransform()->GetInstanceID());
    EXPECT_EQ(lights.light.GetInstanceID(), 0);
    EXPECT_TRUE(modules.TrailModule_.clearHistory);
    // play on awake reaches the whole connected hierarchy from either end.
    EXPECT_TRUE(child.GetSettings().playOnAwake);
    EXPECT_TRUE(system.GetState().proceduralInvalid);
}

TEST_F(ParticleModuleBindingTest, TheModuleRegistersOneTableInTableOrder)
{
    const char* const* names = GetParticleBindingNames();
    // A fatal check, since the lines below read names up to index 573 and a shorter table would be
    // read past its end. The groups add up as 478 + 53 + 3 + 32 + 6 + 1 = 573.
    ASSERT_EQ(GetParticleBindingCount(), 573u);
    EXPECT_EQ(names[573], nullptr);
    // The module structs (478) first, then the system (53), its particle
    // record (3), the renderer (32), the extension calls (6) and the
    // collision event's lookup.
    const std::pair<size_t, const char*> marks[] = {
        {0, "SorviEngine.ParticleSystem/MainModule::SetEnabled"},
        {477, "SorviEngine.ParticleSystem/CustomDataModule::GetVector"},
        {478, "SorviEngine.ParticleSystem::Internal_Play"},
        {530, "SorviEngine.ParticleSystem::GetCustomParticleDataInternal"},
        {531, "SorviEngine.ParticleSystem/Particle::GetCurrentSize"},
        {534, "SorviEngine.ParticleSystemRenderer::get_renderMode"},
        {565, "SorviEngine.ParticleSystemRenderer::SetActiveVertexStreamsInternal"},
        {566, "SorviEngine.ParticleSystemExtensionsImpl::GetSafeCollisionEventSize"},
        {572, "SorviEngine.ParticleCollisionEvent::InstanceIDToColliderComponent"},
    };
    // The marks sit on the edges of the groups: 477 is the last of the 478 struct entries, 530 is
    // 478 + 53 - 1, and 565 is 534 + 32 - 1. A call added to one group shifts the marks after it,
    // and the index printed on failure shows where the shift begins.
    for (const auto& [index, name] : marks)
        EXPECT_STREQ(names[index], name) << index;
    // Building strings compares the names by text; a set of pointers could count two equal names
    // as different. A name listed twice would leave fewer than 573.
    std::set<std::string> unique(names, names + 573);
    EXPECT_EQ(unique.size(), 573u);
}

TEST_F(ParticleModuleBindingTest, ParticlesAreCopiedOutAndReplaced)
{
    ParticleSystem& system = MakeSystem();
    // The system has 25 particles but the first line expects 10, so the copy out must be able to
    // stop before the last particle.
    GiveParticles(system, 25);
    EXPECT_EQ(RunParticleBindingCase("ParticleCopies", {&system}), "get 10\n"
                                                                   "set 4\n"
                                                                   "larger 4\n"
                                                                   "lifetime 5\n"
                                                                   "none 0\n"
                                                                   "current 2 2 128 by speed 6 6\n");
}

TEST_F(ParticleModuleBindingTest, LegacyBindingsFollowTheParticleSystemsInOneTable)
{
    const char* classes[] = {"Transform", "EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer", nullptr};
    GameObject* gameObject = CreateGameObjectFromList("Legacy", true, 0, classes);
    m_Objects.push_back(gameObject);
    EXPECT_EQ(RunParticleBindingCase("LegacyValues", {gameObject->FindComponent<ParticleEmitter>(),
                                                      gameObject->FindComponent<ParticleRenderer>(),
                                                      gameObject->FindComponent<ParticleAnimator>()}),
              "energy 0 spin -1 tiles 1 NullReferenceException (null)\n");

    const char* const* names = GetLegacyParticleBindingNames();
    EXPECT_STREQ(names[0], "SorviEngine.ParticleEmitter::get_emit");
    int count = 0;
    // The legacy table comes without a count function, so its length is found by walking to the
    // null terminator. Without that terminator the loop would run past the end.
    while (names[count] != nullptr)
        ++count;
    EXPECT_EQ(count, 75);
}
} // namespace
