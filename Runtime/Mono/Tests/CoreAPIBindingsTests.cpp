#include <gtest/gtest.h>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/ManagedCall.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
class CoreAPIBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }

    static ScriptingObjectPtr Call(const char* method)
    {
        ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ApiProbe"), method, 0));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }
    static int CallInt(const char* method)
    {
        ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ApiProbe"), method, 0));
        ScriptingExceptionPtr exception = nullptr;
        const int result = call.InvokeInt(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }
};

TEST_F(CoreAPIBindingsTest, DebugLogWritesTheMessageOrNull)
{
    LogCapture log;
    Call("LogHello");
    Call("LogNull");
    EXPECT_EQ(log.Count("hello 42"), 1u);
    EXPECT_EQ(log.Count("Null"), 1u);
}

TEST_F(CoreAPIBindingsTest, QuitAsksThePlayerThroughTheInputManager)
{
    // Without managers the calls answer the defaults.
    EXPECT_EQ(CallInt("FrameCount"), 0);
    EXPECT_EQ(CallInt("SpaceDown"), 0);
    Call("Quit");

    InputManager* input = Object::Produce<InputManager>();
    GlobalManagerSlots::SetManager(kInputManagerSlot, input);
    Call("Quit");
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->IsQuitPending());
    GlobalManagerSlots::SetManager(kInputManagerSlot, nullptr);
    DestroyObjectInstance(input);
}
} // namespace
