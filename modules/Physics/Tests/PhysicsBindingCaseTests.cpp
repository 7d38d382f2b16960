// The 3D physics bindings run from scripts over a physics module of the
// test's own.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Physics/Tests/PhysicsModuleTestFixture.h"

namespace
{
std::string RunCase(const char* name)
{
    ManagedCall call(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "PhysicsBindingCases"), name, 0));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << name;
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}

class PhysicsBindingCaseTest : public PhysicsModuleTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        PhysicsModuleTest::SetUp();
    }
};

TEST_F(PhysicsBindingCaseTest, BodyValuesAreClampedOrRefusedWithTheirMessages)
{
    LogCapture log;
    EXPECT_EQ(RunCase("BodyValues"), "");
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    EXPECT_EQ(log.Count("Inertia tensor must be larger then zero in all coordinates."), 1u);
}

TEST_F(PhysicsBindingCaseTest, MaterialsExchangeCombineModesAndCopyPerCollider)
{
    LogCapture log;
    EXPECT_EQ(RunCase("Materials"), "");
    EXPECT_EQ(log.Count("Physics material M cannot have dynamicFriction = -1.000000"), 1u);
    EXPECT_EQ(log.Count("Physics material M cannot have bounciness = 1.500000"), 1u);
}

TEST_F(PhysicsBindingCaseTest, AStepOffsetAboveTheHeightBecomesTheHeight)
{
    LogCapture log;
    EXPECT_EQ(RunCase("ControllerStepOffset"), "");
    EXPECT_EQ(log.Count("Step offset can't be greater than the height of the character controller"), 1u);
}

TEST_F(PhysicsBindingCaseTest, ADestroyedBodyRaisesExceptForAShortSweep)
{
    EXPECT_EQ(RunCase("DestroyedBody"), "");
}
} // namespace
