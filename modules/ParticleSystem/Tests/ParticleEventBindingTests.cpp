// The collision event and trigger particle queries, called from scripts on a
// system whose last update left known records.
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "modules/ParticleSystem/Tests/ParticleBindingCaseRunner.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
class ParticleEventBindingTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without the script runtime
        // no case is called. The base SetUp comes after the check and is then skipped as well.
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        ParticleSystemTest::SetUp();
    }
    GameObject& MakeObject(const char* name)
    {
        const char* classes[] = {"Transform", nullptr};
        GameObject* gameObject = CreateGameObjectFromList(name, true, 0, classes);
        m_Objects.push_back(gameObject);
        return *gameObject;
    }
    static std::string Run(const char* method, std::initializer_list<Object*> arguments)
    {
        return RunParticleBindingCase(method, arguments);
    }
};

TEST_F(ParticleEventBindingTest, CollisionEventsOfOneObjectLeaveTheListHoldingWhatWasCopied)
{
    ParticleSystem& system = MakeSystem();
    GameObject& ground = MakeObject("Ground");
    GameObject& other = MakeObject("Other");
    // The records below carry the ID of the object's Transform, while the script case is handed
    // the GameObject, so the query has to get from one to the other.
    const int32_t groundID = ground.GetTransform()->GetInstanceID();
    const int32_t otherID = other.GetTransform()->GetInstanceID();
    DynamicArray<StoredParticleCollision>& events = system.GetParticles().collisionEvents;
    events.PushBack({{0, 1, 0}, {0, 1, 0}, {0, -5, 0}, groundID, groundID});
    events.PushBack({{0, 2, 0}, {0, 1, 0}, {0, -4, 0}, groundID, groundID});
    events.PushBack({{0, 3, 0}, {1, 0, 0}, {0, -3, 0}, otherID, otherID});

    // Size 3 matches all the stored records, Other's included, while the list ends up with the two
    // that carry Ground's ID. An event line shows the y parts of the record's three vectors, then
    // the object's name: the first record gives 1, 1 and -5.
    EXPECT_EQ(Run("CollisionEvents", {&system, &ground, &other}), "size 3\n"
                                                                  "list 2 2\n"
                                                                  "event 1 1 -5 Ground\n"
                                                                  "event 2 1 -4 Ground\n"
                                                                  "array 1 2 2\n"
                                                                  "null object null reference 3\n"
                                                                  "null array object null reference\n");
    events.Clear();
    // The first 15 characters are exactly the size and list lines; the rest of the answer is not
    // compared.
    EXPECT_EQ(Run("CollisionEvents", {&system, &ground, &other}).substr(0, 15), "size 0\nlist 0 0");
}

TEST_F(ParticleEventBindingTest, TriggerParticlesAreReadAndWrittenBackThroughTheCallbackList)
{
    ParticleSystem& system = MakeSystem();
    ParticleBuffer& buffer = system.GetParticles();
    buffer.Resize(3);
    for (size_t i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a)
        {
            // Particle i sits at x = i, so the numbers 2 and 0 in the script's answer tell which
            // particles it read.
            buffer.position[a][i] = a == 0 ? float(i) : 0.0f;
            buffer.velocity[a][i] = 0.0f;
        }
    TriggerModule& trigger = system.GetModules().TriggerModule_;
    trigger.enabled = true;
    trigger.inside = TriggerModule::kTriggerActionCallback;
    // The list holds particle indexes, here not in rising order: the script is expected to meet 2
    // and then 0, as pushed.
    buffer.triggerParticles[kTriggerEventInside].PushBack(2);
    buffer.triggerParticles[kTriggerEventInside].PushBack(0);
    // Particle 1 is in the outside list, yet no size in the answer is 1: the test sets only the
    // inside action to callback and leaves the outside one at its default.
    buffer.triggerParticles[kTriggerEventOutside].PushBack(1);

    // Capture begins before the script runs, so that its message can be counted at the end.
    LogCapture log;
    EXPECT_EQ(Run("TriggerParticles", {&system}), "sizes 2 0 0\ninside 2 2\nparticle 2\nparticle 0\n");
    // Index 1 is the y axis. The script's 7 must arrive in particles 2 and 0 through the list's
    // indexes, not in the first two particles; particle 1 stays at 0.
    EXPECT_EQ(buffer.velocity[1][2], 7.0f);
    EXPECT_EQ(buffer.velocity[1][0], 7.0f);
    EXPECT_EQ(buffer.velocity[1][1], 0.0f);
    // Offset 1 with two records reaches past the two-entry list once.
    EXPECT_EQ(log.Count("Assigning trigger particles to the wrong event type!"), 1u);
}

TEST_F(ParticleEventBindingTest, ScriptsEmitReadAndReplaceParticles)
{
    ParticleSystem& system = MakeSystem();
    // With shape and emission off, the three particles read back are the ones the script emits
    // itself.
    system.GetModules().ShapeModule_.enabled = false;
    system.GetModules().EmissionModule_.enabled = false;
    // The emission record's layout, flags after the particle, is the engine's.
    EXPECT_EQ(Run("ScriptAccess", {&system}), "emitted 3 read 3 y 2 life 2\n"
                                              "set 1\n"
                                              "single 2\n"
                                              "custom 2 2 8\n"
                                              "NullReferenceException customData is null\n"
                                              "IndexOutOfRangeException streamIndex (2) is out of range (0-1)\n"
                                              "simulated False\n");
}

TEST_F(ParticleEventBindingTest, AMissingSystemRaisesANullReference)
{
    // The case reports its exceptions as text; one that escaped it would be counted as a failure
    // by the runner.
    EXPECT_EQ(Run("MissingSystem", {}), "null reference null reference");
}
TEST_F(ParticleEventBindingTest, LegacyColourKeysNeedFiveColoursAndParticlesCrossInDegrees)
{
    const char* classes[] = {"Transform", "EllipsoidParticleEmitter", "ParticleAnimator", nullptr};
    GameObject* gameObject = CreateGameObjectFromList("Legacy", true, 0, classes);
    m_Objects.push_back(gameObject);
    // The arguments go in the case method's order, animator before emitter, which differs from the
    // order in the class list.
    EXPECT_EQ(Run("LegacyBindings",
                  {gameObject->FindComponent<ParticleAnimator>(), gameObject->FindComponent<ParticleEmitter>()}),
              "SorviException ' Array needs to contain exactly 5 Colors for colorAnimation.'\n"
              "keys 5 0.039\n"
              "first 0\n"
              "particles 1 2 90");
}
} // namespace
