// The 2D physics bindings run from scripts over a 2D world and a settings
// object of the test's own; what a script makes is destroyed after its case.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
// Runs named script cases inside the managed runtime and treats an empty returned string as
// success. RunCase is the one path into the scripts, while the fixture records which objects exist
// before a case and destroys the newcomers afterwards. Some tests also count the log lines a case
// leaves.
std::string RunCase(const char* name)
{
    ManagedCall call(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "Physics2DBindingCases"), name, 0));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << name;
    // A null result becomes the text "null", so a case that returns nothing cannot pass for the
    // empty string of success.
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}

std::vector<Object*> ObjectsOf(const TypeDescriptor* type)
{
    DynamicArray<Object*> found;
    Object::FindObjectsOfType(type, found);
    return std::vector<Object*>(found.Data(), found.Data() + found.Size());
}

class Physics2DBindingTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        Physics2DTest::SetUp();
        m_Settings->Reset();
        // These snapshots follow the base SetUp, so objects it made count as already there and
        // survive the sweep in TearDown.
        m_Before = ObjectsOf(TypeOf<GameObject>());
        m_MaterialsBefore = ObjectsOf(TypeOf<PhysicsMaterial2D>());
    }
    void TearDown() override
    {
        for (Object* object : ObjectsOf(TypeOf<GameObject>()))
            if (std::find(m_Before.begin(), m_Before.end(), object) == m_Before.end())
                DestroyObjectHierarchy(*static_cast<GameObject*>(object));
        // Materials are not part of any GameObject hierarchy, so they need a sweep of their own.
        for (Object* object : ObjectsOf(TypeOf<PhysicsMaterial2D>()))
            if (std::find(m_MaterialsBefore.begin(), m_MaterialsBefore.end(), object) == m_MaterialsBefore.end())
                DestroyObjectInstance(object);
        Physics2DTest::TearDown();
    }

private:
    std::vector<Object*> m_Before, m_MaterialsBefore;
};

TEST_F(Physics2DBindingTest, SettingsClampAndLayersPast31AreRefused)
{
    // Capture has to begin before the case runs, and the count of exactly one also catches a
    // message logged twice.
    LogCapture log;
    EXPECT_EQ(RunCase("Settings"), "");
    EXPECT_EQ(log.Count("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);
}

TEST_F(Physics2DBindingTest, QueriesFillTheScriptsArraysOnlyAsFarAsTheyFit)
{
    EXPECT_EQ(RunCase("Queries"), "");
    // Both cases share one fixture run, so objects Queries leaves alive are still present during
    // Contacts.
    EXPECT_EQ(RunCase("Contacts"), "");
}

TEST_F(Physics2DBindingTest, MissingPathsRaiseAndPrimitivesNeedThreeSides)
{
    LogCapture log;
    EXPECT_EQ(RunCase("Paths"), "");
    EXPECT_EQ(log.Count("Cannot create a 2D polygon primitive collider with less than two sides."), 1u);
}

TEST_F(Physics2DBindingTest, AStaticBodyRefusesVelocityAndValuesClamp)
{
    LogCapture log;
    EXPECT_EQ(RunCase("Bodies"), "");
    EXPECT_EQ(log.Count("Cannot use 'velocity' on a static body."), 1u);
}

TEST_F(Physics2DBindingTest, JointsEffectorsAndMaterialsStoreClampedValues)
{
    EXPECT_EQ(RunCase("Components"), "");
}
} // namespace
