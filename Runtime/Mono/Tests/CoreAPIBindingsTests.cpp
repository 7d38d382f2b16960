/*
 * Calls engine functions from managed code and checks their effect on the native side. The tests
 * run static methods of GameCode.ApiProbe, through Call and CallInt when there are no arguments
 * and directly when there is one. Native state such as the log, the input manager or a transform
 * is then read back.
 */
#include <gtest/gtest.h>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
class CoreAPIBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }

    // A managed exception is caught in the local variable and fails the test under the method's
    // name, but the test goes on and gets the result as it is.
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
    // Starts capturing before the calls, since the counts below cover only what is logged while it
    // lives.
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
    // With no input manager in the slot this call only has to return without an exception. The
    // same call below, with a manager set, must leave a quit requested and pending.
    Call("Quit");

    InputManager* input = Object::Produce<InputManager>();
    GlobalManagerSlots::SetManager(kInputManagerSlot, input);
    Call("Quit");
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->IsQuitPending());
    // The slot is emptied before the manager is destroyed; otherwise it would keep a pointer to a
    // dead object for later tests.
    GlobalManagerSlots::SetManager(kInputManagerSlot, nullptr);
    DestroyObjectInstance(input);
}
TEST_F(CoreAPIBindingsTest, TransformPositionAndRotationThroughAComponent)
{
    GameObject* hero = CreateGameObjectWithTransform("Hero");
    Transform* transform = hero->GetTransform();
    transform->SetPosition(Vector3f(1, 1, 1));
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ApiProbe"), "MoveAndTurn", 1));
    call.AddObject(GetScriptingWrapper(transform));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    const Vector3f position = transform->GetPosition();
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    EXPECT_FLOAT_EQ(position.y, 3.0f);
    EXPECT_FLOAT_EQ(position.z, 4.0f);
    const Quaternionf rotation = transform->GetRotation();
    // A turn of 90 degrees about the y axis: y is sin(45°) and w is cos(45°), both about 0.7071.
    EXPECT_NEAR(rotation.y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(rotation.w, 0.70710677f, 1e-6f);
    // Ends the life of the transform as well, so position and rotation were copied out first.
    DestroyObjectHierarchy(*hero);

    // A wrapper whose object is gone raises instead of crashing.
    ManagedCall stale(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ApiProbe"), "MoveAndTurn", 1));
    stale.AddObject(nullptr);
    // Reset because the variable is shared with the call above, and the last check must see only
    // what this call raised.
    exception = nullptr;
    {
        LogCapture log;
        stale.Invoke(&exception);
    }
    EXPECT_NE(exception, nullptr);
}
} // namespace
