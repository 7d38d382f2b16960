// The transport bindings run as script cases over the process-wide
// transport, which every case leaves stopped.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
class NetworkTransportBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        SNetShutdown();
    }
    void TearDown() override { SNetShutdown(); }

    static std::string RunCase(const char* name)
    {
        ManagedCall call(FindScriptingMethodByName(
            GetScriptingType("Game.dll", "GameCode", "NetworkTransportBindingCases"), name, 0));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
    }
};

TEST_F(NetworkTransportBindingTest, OperationsBeforeInitRaiseTheStartMessage)
{
    EXPECT_EQ(RunCase("BeforeInit"), "");
    EXPECT_FALSE(SNetIsStarted());
}

TEST_F(NetworkTransportBindingTest, ConfigRecordsKeepTheirLimits)
{
    LogCapture log;
    EXPECT_EQ(RunCase("Configs"), "");
    EXPECT_EQ(log.Count("exceeded channel limit, maximum allowed channels is 255"), 1u);
    EXPECT_EQ(log.Count("Packet size {29} is too small, min MTU {30}"), 1u);
}

TEST_F(NetworkTransportBindingTest, ScriptsConnectTwoHostsAndExchangeAMessage)
{
    LogCapture log;
    EXPECT_EQ(RunCase("Loopback"), "");
    EXPECT_EQ(log.Count("network simulation allowed only for editor or developer build or in debug mode only"), 1u);
    EXPECT_FALSE(SNetIsStarted());
}
} // namespace
