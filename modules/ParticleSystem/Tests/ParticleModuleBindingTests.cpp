// The module struct bindings and the particle copies, called from scripts.
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "modules/ParticleSystem/ParticleSystemBindings.h"
#include "modules/ParticleSystem/Tests/ParticleBindingCaseRunner.h"

namespace
{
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
    system.GetState().proceduralInvalid = false;
    // Two constants 1 and 3 as stored data holds them: keys 1 and 3, scalar 1.
    MinMaxCurve& lifetime = system.GetModules().InitialModule_.startLifetime;
    lifetime.minMaxState = MinMaxCurve::kCurveModeTwoConstants;
    lifetime.minCurve.AssignKeys(&kKeyOne, &kKeyOne + 1);
    lifetime.maxCurve.AssignKeys(&kKeyThree, &kKeyThree + 1);
    lifetime.SetScalar(1.0f);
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
    EXPECT_EQ(system.GetModules().CollisionModule_.planes[5].GetInstanceID(),
              system.GetGameObject()->GetTransform()->GetInstanceID());
    EXPECT_TRUE(system.GetState().proceduralInvalid);
}

TEST_F(ParticleModuleBindingTest, ParticlesAreCopiedOutAndReplaced)
{
    ParticleSystem& system = MakeSystem();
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
    while (names[count] != nullptr)
        ++count;
    EXPECT_EQ(count, 75);
}
} // namespace
