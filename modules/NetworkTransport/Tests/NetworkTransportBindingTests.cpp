// The transport bindings run as script cases over the process-wide
// transport, which every case leaves stopped.
#include <gtest/gtest.h>

#include <cstring>
#include <netinet/in.h>
#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Net/Transport/SNetConfig.h"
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

    // The case's answer object (a text or a configuration object).
    static ScriptingObjectPtr Invoke(const char* name, ScriptingObjectPtr argument = nullptr)
    {
        ManagedCall call(
            FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "NetworkTransportBindingCases"), name,
                                      argument != nullptr ? 1 : 0));
        if (argument != nullptr)
            call.AddObject(argument);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
    static std::string Text(ScriptingObjectPtr text)
    {
        return text != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(text)).CStr() : "null";
    }
    // The native record a configuration object keeps in its first field.
    template <class Record> static const Record& RecordOf(ScriptingObjectPtr object)
    {
        const Record* record = nullptr;
        std::memcpy(&record, reinterpret_cast<const char*>(object) + ScriptingObjectHeaderSize(), sizeof(record));
        return *record;
    }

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

// Announcements go to loopback only, as the transport's own discovery tests send them.
TEST_F(NetworkTransportBindingTest, ScriptsDiscoverAHostMulticastAndReachTheRelayAndWebSocketCalls)
{
    SNetInit();
    sockaddr_in loopback = {};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    GetSNetManager()->SetBroadcastAddresses({loopback});
    LogCapture log;
    EXPECT_EQ(RunCase("DiscoveryMulticastAndRelay"), "");
    EXPECT_EQ(log.Count("No Multicast operation was invoked"), 1u);
    EXPECT_EQ(log.Count("Wrong ip address {no such address} or port {9}"), 1u);
}

TEST_F(NetworkTransportBindingTest, ANewConnectionConfigHoldsTheDefaults)
{
    const SNetConnectionConfig& config = RecordOf<SNetConnectionConfig>(Invoke("NewConfig"));
    EXPECT_EQ(config.PacketSize, 1500);
    EXPECT_EQ(config.FragmentSize, 500);
    EXPECT_EQ(config.AckDelay, 33u);
    EXPECT_EQ(config.InitialBandwidth, 150000u);
    EXPECT_EQ(config.BandwidthPeakFactor, 2.0f);
    EXPECT_TRUE(config.Channels.empty());
}

TEST_F(NetworkTransportBindingTest, ChannelsAndPacketSizesRefuseWhatTheRecordCannotHold)
{
    ScriptingObjectPtr managed = Invoke("LongAcksConfig");
    ManagedHandle keep;
    keep.AcquireStrong(managed);
    LogCapture log;
    EXPECT_EQ(Text(Invoke("Channels", managed)), "IndexOutOfRangeException PacketSize is too small\n"
                                                 "kinds 0 3 4\n"
                                                 "IndexOutOfRangeException requested channel greater than channel "
                                                 "size\n");
    EXPECT_EQ(log.Count("Packet size {29} is too small, min MTU {30}"), 1u);
    const SNetConnectionConfig& config = RecordOf<SNetConnectionConfig>(managed);
    EXPECT_EQ(config.PacketSize, 1500);
    EXPECT_EQ(config.AckWindowKind, 2u); // reliable channels with long acks
    keep.Release();
}

// The transport's copy keeps the default bandwidth when it has no update time-out to divide by.
TEST_F(NetworkTransportBindingTest, ATopologyOfZeroBandwidthAndNoUpdateTimeOutKeepsTheDefaultBandwidth)
{
    const SNetHostTopology& topology = RecordOf<SNetHostTopology>(Invoke("ZeroBandwidthTopology"));
    EXPECT_EQ(topology.DefaultConfig.InitialBandwidth, 150000u);
    EXPECT_EQ(topology.DefaultConnectionCount, 4);
}

TEST_F(NetworkTransportBindingTest, ADisposedConfigurationIsGone)
{
    EXPECT_EQ(RunCase("Disposed"), "NullReferenceException GetRef\n"
                                   "NullReferenceException GetRef\n"
                                   "NullReferenceException GetRef\n");
}

// The statistics the transport does not keep answer 0 even without it.
TEST_F(NetworkTransportBindingTest, SceneIdsFollowTheLargestAddedAndUnkeptFiguresAreZero)
{
    EXPECT_EQ(RunCase("SceneIds"), "6 6 7 0\n"
                                   "zero 0 0 0 ''\n");
}

TEST_F(NetworkTransportBindingTest, BufferSizesOutsideTheArrayAreRefusedAndStatisticsNeedTheTransport)
{
    EXPECT_EQ(RunCase("ShortBuffers"),
              "ArgumentOutOfRangeException size 5 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size -1 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size 5 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size -2 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size 5 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size -1 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size 5 is outside the buffer's 4 bytes\n"
              "NullReferenceException Before using the library you should call Init() and do not forget to call "
              "Shutdown() afterwards\n"
              "started False\n");
}
} // namespace
