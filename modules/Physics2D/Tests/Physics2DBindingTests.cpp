// The 2D physics settings bindings run from scripts over a settings object
// of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
std::string RunCase(const char* name)
{
    ManagedCall call(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "Physics2DBindingCases"), name, 0));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << name;
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}

TEST(Physics2DSettingsBindingTest, SettingsClampAndLayersPast31AreRefused)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    Object* previous = GlobalManagerSlots::GetManager(kPhysics2DSettingsSlot);
    Physics2DSettings* settings = Object::Produce<Physics2DSettings>();
    settings->Reset();
    GlobalManagerSlots::SetManager(kPhysics2DSettingsSlot, settings);
    {
        LogCapture log;
        EXPECT_EQ(RunCase("Settings"), "");
        EXPECT_EQ(log.Count("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);
    }
    GlobalManagerSlots::SetManager(kPhysics2DSettingsSlot, previous);
    DestroyObjectInstance(settings);
}
} // namespace
