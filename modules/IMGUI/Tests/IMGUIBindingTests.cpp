// The GUI bindings run as script cases: the event queue, style cursors and
// the skins.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The event queue is shared by the whole process, so it is emptied before and after each test. An
// event left over from elsewhere would otherwise upset the size check below.
class IMGUIBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        GetGUIEventManager().Clear();
    }
    void TearDown() override { GetGUIEventManager().Clear(); }

    // An empty string is what the tests expect from a passing case. A null result becomes "null",
    // so it cannot be mistaken for a pass, and an exception fails the test under the case's name.
    static std::string RunCase(const char* name)
    {
        ManagedCall call(
            FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "IMGUIBindingCases"), name, 0));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
    }
};

// The event is pushed natively and taken by the script, so the final size of 0 shows that both
// sides work on the same queue.
TEST_F(IMGUIBindingTest, ScriptsCountAndTakeTheQueuedEvents)
{
    InputEventRecord press;
    press.Init(0);
    press.type = 4; // a key press
    GetGUIEventManager().Push(press);
    EXPECT_EQ(RunCase("EventQueue"), "");
    EXPECT_EQ(GetGUIEventManager().Size(), 0u);
}

TEST_F(IMGUIBindingTest, StyleCursorsWithoutAFontAreEmpty)
{
    LogCapture log;
    EXPECT_EQ(RunCase("StyleCursors"), "");
    EXPECT_EQ(log.Count("GUIContent is null. Use GUIContent.none."), 1u);
}

TEST_F(IMGUIBindingTest, OnlyTheFirstBuiltinSkinIndexNamesASkin)
{
    EXPECT_EQ(RunCase("Skins"), "");
}
} // namespace
