// The 3D physics bindings run from scripts over a physics module of the
// test's own.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Physics/PhysicsServiceInterface.h"
#include "modules/Physics/Tests/PhysicsModuleTestFixture.h"

namespace
{
// Runs one static, parameterless script method and returns its answer as text. The tests expect an
// empty string, so other text fails the comparison and shows up in its output.
std::string RunCase(const char* name)
{
    ManagedCall call(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "PhysicsBindingCases"), name, 0));
    // Collected here so that an exception that escapes the script fails the test under the case's
    // name.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << name;
    // A null result becomes the word null, which cannot be mistaken for the empty string of a
    // passing case.
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}

class PhysicsBindingCaseTest : public PhysicsModuleTest
{
protected:
    void SetUp() override
    {
        // Fatal on purpose: without the script runtime, neither the physics setup nor the test
        // body runs.
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        PhysicsModuleTest::SetUp();
    }
};

TEST_F(PhysicsBindingCaseTest, BodyValuesAreClampedOrRefusedWithTheirMessages)
{
    // Has to exist before the case runs, or its messages would not be counted.
    LogCapture log;
    EXPECT_EQ(RunCase("BodyValues"), "");
    // Exactly one: a message that is missing or logged twice fails.
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    EXPECT_EQ(log.Count("Inertia tensor must be larger then zero in all coordinates."), 1u);
}

TEST_F(PhysicsBindingCaseTest, MaterialsExchangeCombineModesAndCopyPerCollider)
{
    LogCapture log;
    EXPECT_EQ(RunCase("Materials"), "");
    // The value is matched with its six decimals, so the number format is part of the check.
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
    // Covers the order in the sweep bindings, where the direction is checked before the body.
    EXPECT_EQ(RunCase("DestroyedBody"), "");
}
TEST_F(PhysicsBindingCaseTest, ClothValuesAreBoundedWithTheirMessages)
{
    LogCapture log;
    EXPECT_EQ(RunCase("ClothValues"), "");
    EXPECT_EQ(log.Count("value must be smaller than or equal to 1"), 1u);
    EXPECT_EQ(log.Count("value must be greater than or equal to 1"), 1u);
    EXPECT_EQ(RunCase("ClothNullColliders"), "");
}

TEST_F(PhysicsBindingCaseTest, AWheelsSteerAngleReachesItsVehicleClamped)
{
    EXPECT_EQ(RunCase("WheelSteering"), "");
}

TEST(PhysicsModuleTablesTest, TheClothAndWheelTablesHoldTheirNamesInOrder)
{
    // Both name lists end with a null pointer, which the loops count up to.
    size_t cloth = 0, wheel = 0;
    while (GetClothBindingNames()[cloth] != nullptr)
        ++cloth;
    while (GetWheelColliderBindingNames()[wheel] != nullptr)
        ++wheel;
    EXPECT_EQ(cloth, 42u);
    EXPECT_EQ(wheel, 30u);
    EXPECT_STREQ(GetClothBindingNames()[0], "SorviEngine.Cloth::get_sleepThreshold");
    // Index 41 is the last of 42 names, so the count and both ends of the list are pinned.
    EXPECT_STREQ(GetClothBindingNames()[41], "SorviEngine.Cloth::set_sphereColliders");
    EXPECT_STREQ(GetWheelColliderBindingNames()[0], "SorviEngine.WheelCollider::INTERNAL_get_center");
    EXPECT_STREQ(GetWheelColliderBindingNames()[29], "SorviEngine.WheelCollider::get_rpm");
}
} // namespace
