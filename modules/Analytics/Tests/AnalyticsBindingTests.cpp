// The analytics bindings called from scripts: a handler without analytics,
// one over a session service of the test's own, custom event parameters and
// remote settings without a service.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsHandler.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"

namespace
{
// Calls a static case of the script class by name, with one argument or none; the argument count
// takes part in the lookup. An exception that escapes the script fails the test but does not stop
// it, so cases that expect exceptions must catch them in the script and return them as text.
ScriptingObjectPtr Invoke(const char* name, ScriptingObjectPtr argument = nullptr)
{
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "AnalyticsBindingCases"), name,
                                               argument != nullptr ? 1 : 0));
    if (argument != nullptr)
        call.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << name;
    return result;
}

// A null result becomes the word "null", so a failed call shows up as a readable mismatch in the
// comparison.
std::string Text(ScriptingObjectPtr text)
{
    return text != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(text)).CStr() : "null";
}

class AnalyticsBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        // The tests rely on there being no analytics manager: NewHandler then gets a managed
        // handler whose native slot is null, which the second test fills itself.
        ASSERT_EQ(GetSorviAnalyticsManager(), nullptr);
        m_Handler = Invoke("NewHandler");
        // The fixture holds a bare pointer that the garbage collector does not know of. The strong
        // handle keeps the object alive between the script calls.
        m_Keep.AcquireStrong(m_Handler);
    }
    void TearDown() override { m_Keep.Release(); }

    ScriptingObjectPtr m_Handler = nullptr;
    ManagedHandle m_Keep;
};

// The first line holds the result codes of calls on an empty handler, which return 1 quietly. The
// three lines after it show that missing arguments and a destroyed event raise all the same, as
// those checks do not depend on the handler.
TEST_F(AnalyticsBindingTest, AHandlerWithoutAnalyticsAnswersOneAndRaisesOnlyForMissingArguments)
{
    EXPECT_EQ(Text(Invoke("WithoutAnalytics", m_Handler)),
              "1 1 1 1 1\n"
              "NullReferenceException userId is null\n"
              "NullReferenceException UserCustomEvent is null\n"
              "NullReferenceException UserCustomEvent has already been destroyed\n");
}

// The managed handler given a session handler over a service that has not
// started: its events wait in the service's pending list.
TEST_F(AnalyticsBindingTest, AHandlerOverASessionSendsUserInfoChecksTransactionsAndKeepsFirstParameters)
{
    ScopedAnalyticsPreferences preferences;
    ScopedAnalyticsClock clock(1700000000000);
    AnalyticsSessionService service;
    AnalyticsHandler* handler = new AnalyticsHandler(service);
    // Writes the native pointer into the first field after the object header, the place where the
    // bindings look for it. This stands in for InternalCreate, which would need a manager.
    std::memcpy(reinterpret_cast<char*>(m_Handler) + ScriptingObjectHeaderSize(), &handler, sizeof(handler));
    EXPECT_EQ(Text(Invoke("WithAnalytics", m_Handler)), "gender 0\n"
                                                        "currency 6\n"
                                                        "NullReferenceException currency is null\n"
                                                        "twice True False\n"
                                                        "kinds True True True\n"
                                                        "sent 0\n");
    std::vector<std::string> events;
    for (const String& text : service.GetPendingTexts())
        events.push_back(text.CStr());
    // Two events are expected, for the user info and the custom event. The transaction refused
    // with code 6 and the one that raised leave nothing in the list.
    ASSERT_EQ(events.size(), 2u);
    // The time stamp is the fixed value of the test clock, which makes the whole text comparable.
    EXPECT_EQ(events[0], "{\"type\":\"userInfo\",\"ts\":1700000000000,\"sex\":\"U\"}");
    EXPECT_EQ(events[1], "{\"type\":\"custom\",\"ts\":1700000000000,\"name\":\"level\",\"custom_params\":{\"score\":7,"
                         "\"s\":-1,\"b\":255,\"t\":\"x\"}}");
    // The test's handler leaves the managed one before it goes.
    AnalyticsHandler* none = nullptr;
    // The slot is cleared before the release, so a later InternalDestroy of the managed handler
    // finds null and does not release the same handler again. All this happens while the service,
    // a local of this test, still exists.
    std::memcpy(reinterpret_cast<char*>(m_Handler) + ScriptingObjectHeaderSize(), &none, sizeof(none));
    handler->Release();
}

TEST_F(AnalyticsBindingTest, RemoteSettingsWithoutAServiceGiveTheDefaults)
{
    // With no service the getters hand back the fallback given by the script, and the assertion
    // makes sure that this is the path under test.
    ASSERT_EQ(GetAnalyticsSessionService(), nullptr);
    EXPECT_EQ(Text(Invoke("Remote")), "4 0 False\n");
    EXPECT_EQ(Text(Invoke("CrashCapture")), "False\n");
}
} // namespace
